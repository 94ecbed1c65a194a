// The sign-in page driven as a user drives it: the button and the keyboard's
// action key follow the fields, Return walks through them, the input checks,
// the progress page and its stop button, the failure banners, the links to the
// login form and to a new account, right-to-left layout, orientation and the
// length variants of the link texts. The network session is held back, so no
// sign-in here reaches the service.
#include "accountsfixture.h"
#include "signinfixture.h"
#include "uidriver.h"

#include "progressindicatorpage.h"
#include "quiboaccountplugin.h"
#include "quiboaccountregistrationpage.h"
#include "quiboaccountsetupcontext.h"
#include "quiboaccountwidget.h"
#include "quiboaccountwidgetmodel.h"
#include "secrettext.h"
#include "quiboheaderitem.h"
#include "quibowebaddresses.h"
#include "termsofservicepage.h"

#include "abstractsetupcontext.h"
#include "infobanner.h"
#include "networksessionmanager.h"

#include "mapplicationwindow.h"
#include "mbutton.h"
#include "mimagewidget.h"
#include "minputmethodstate.h"
#include "mlabel.h"
#include "mmessagebox.h"
#include "mprogressindicator.h"
#include "mscenemanager.h"
#include "mtextedit.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using AccountsUI::NetworkSessionManager;

// Qt Test runs the private slots in order, with init() and cleanup() around every data row; a slot
// ending in _data fills the table for the slot of the same name. A typical test opens a page,
// types credentials, waits for the progress page, then emits a signal of the setup context by hand
// in place of the outcome that the held-back session never delivers. It then compares the recorded
// events, the widget's model, the fields and the banners.
class TestSignInView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void signInButtonFollowsFields_data();
    void signInButtonFollowsFields();
    void actionKeyFollowsFocusedField();
    void returnInNameMovesToPassword_data();
    void returnInNameMovesToPassword();
    void returnInPasswordSignsIn();
    void emptyFieldRefused_data();
    void emptyFieldRefused();
    void existsBoxAnsweredAtOnce_data();
    void existsBoxAnsweredAtOnce();

    void progressPageShownAndReused();
    void passwordKeptUntilStored_data();
    void passwordKeptUntilStored();
    void progressHiddenBy_data();
    void progressHiddenBy();
    void stopCancelsWithoutBanner();
    void failureBanners_data();
    void failureBanners();
    void registrationFlagSilencesView_data();
    void registrationFlagSilencesView();

    void forgotPasswordOpensLoginForm_data();
    void forgotPasswordOpensLoginForm();
    void noBrowserShowsTheAddress_data();
    void noBrowserShowsTheAddress();
    void newAccountLinkOpensTermsEachTime();
    void acceptedTermsReuseRegistrationPage();
    void registrationEntriesStartRegistration();

    void orientationPlacesFields();
    void rightToLeftLayout();
    void lengthVariantsCutLinks_data();
    void lengthVariantsCutLinks();

private:
    // The helpers report success as a bool or a pointer instead of using QVERIFY themselves:
    // QVERIFY only returns from the function it stands in, so inside a helper it would let the
    // calling test run on.
    bool openPage();
    bool signInWithTypedCredentials(const QString &name = QStringLiteral("alice"),
                                    const QString &password = QStringLiteral("secret-1"));
    ProgressIndicatorPage *waitForProgressPage();
    bool progressPageGone();
    bool revealRegistrationLink();

    // Argument count and vector in the form main() gets them: a writable name and a closing null
    // pointer. They are members declared before m_run, so they are destroyed after it and outlast
    // each run that was handed them.
    int m_argc = 1;
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
    // Null until a test calls openPage() and null again after cleanup(), so a test must open the
    // page before it uses any helper that goes through m_run.
    std::unique_ptr<SignInRun> m_run;
};

void TestSignInView::initTestCase()
{
    // Set before the first run is built, so that every run in this process finds it in the
    // environment.
    qputenv("M_NO_ANIMATIONS", "1");
    // A failure here makes Qt Test skip the test functions, as none of them can work without the
    // fixture.
    QVERIFY(AccountsFixture::setUp());
    installEnglish();
}

// Runs before each data row, not just once per test function, so rows can't see each other's
// accounts or banners. Tests that need an account create it themselves afterwards.
void TestSignInView::init()
{
    AccountsFixture::clear();
    // The list of shown banners belongs to the process and not to a run. emptyFieldRefused()
    // expects exactly one entry in it, so leftovers of an earlier row would break that count.
    AccountsUI::clearShownInfoBanners();
    // The session never comes up: a sign-in stops at the progress page.
    NetworkSessionManager::setBehaviour(NetworkSessionManager::Late, 600000);
}

// Called after a failed test too. QVERIFY and QCOMPARE leave a test in the middle, so teardown has
// to be here and not at the end of the tests.
void TestSignInView::cleanup()
{
    m_run.reset();
    // The input method state is a singleton that outlives the run. A panel left open would let the
    // visibility check in returnInPasswordSignsIn() pass without the page having opened it.
    MInputMethodState::instance()->closeSoftwareInputPanel();
}

// Call it once per test, after any change of accounts, settings or translations the page should
// start with. A second call would construct the new run while the old one still exists, because
// reset() deletes the old object only after the new one is built.
bool TestSignInView::openPage()
{
    m_run.reset(new SignInRun(m_argc, m_argv));
    return m_run->open();
}

// Stops at the first step that fails. Both fields have to be filled before the click, since the
// button is disabled while either is empty. It returns after the click without waiting for the
// progress page; callers do that with waitForProgressPage(). Two tests rely on the default
// password "secret-1" by repeating it.
bool TestSignInView::signInWithTypedCredentials(const QString &name, const QString &password)
{
    UiDriver &ui = *m_run->ui;
    return ui.type(m_run->nameEdit(), name) && ui.type(m_run->passwordEdit(), password)
           && ui.click(m_run->signInButton());
}

// The result is null when the page does not turn up, so callers check the pointer before they use
// it.
ProgressIndicatorPage *TestSignInView::waitForProgressPage()
{
    return m_run->ui->waitForWindow<ProgressIndicatorPage>();
}

// Waits for two things together: the scene manager has finished animating and the current page is
// no longer the progress page. Either one alone can hold while the change of pages is still under
// way. The idle wait then lets the remaining work finish before a test looks at the result.
bool TestSignInView::progressPageGone()
{
    return m_run->ui->waitForScene(
        [this] { return !m_run->ui->sceneManager()->isAnimating() && !qobject_cast<ProgressIndicatorPage *>(m_run->ui->currentPage()); },
        5000) && m_run->ui->waitForIdle();
}

// Finds the link by its translated text, so it works only while the label shows the whole
// translation. lengthVariantsCutLinks() searches for itself because there the label shows just a
// part. Returns false when no label matches.
bool TestSignInView::revealRegistrationLink()
{
    for (MLabel *l : itemsBelow<MLabel>(m_run->widget)) {
        if (l->text() == qtTrId("qtn_acc_login_register_here"))
            return m_run->reveal(l);
    }
    return false;
}

// emptiedAgain names the field to erase after typing, or is empty for none. In "both, then the
// name emptied", "al" and "secret" first satisfy the button, then erasing the name must disable it
// again.
void TestSignInView::signInButtonFollowsFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("emptiedAgain");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("nothing typed") << "" << "" << "" << false;
    QTest::newRow("only the name") << "alice" << "" << "" << false;
    QTest::newRow("only the password") << "" << "secret" << "" << false;
    QTest::newRow("both") << "alice" << "secret" << "" << true;
    QTest::newRow("both, then the name emptied") << "al" << "secret" << "name" << false;
    QTest::newRow("both, then the password emptied") << "alice" << "se" << "password" << false;
}

void TestSignInView::signInButtonFollowsFields()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, emptiedAgain);
    QFETCH(bool, enabled);
    QVERIFY(openPage());
    UiDriver &ui = *m_run->ui;
    // Checked in every row: the button starts disabled, so an enabled button later on is the
    // result of the typing.
    QVERIFY(!m_run->signInButton()->isEnabled());
    if (!name.isEmpty())
        UI_VERIFY(ui, type(m_run->nameEdit(), name));
    if (!password.isEmpty())
        UI_VERIFY(ui, type(m_run->passwordEdit(), password));
    if (!emptiedAgain.isEmpty()) {
        // Any value other than "name" selects the password field.
        QVERIFY(m_run->erase(emptiedAgain == QLatin1String("name") ? m_run->nameEdit() : m_run->passwordEdit()));
    }
    // In the two rows that erase a field, this shows that the button also reacts to a field
    // becoming empty and not just to one being filled.
    QCOMPARE(m_run->signInButton()->isEnabled(), enabled);
}

// The action key takes its label from the focused field (next for the name, OK for the password)
// and its enabled state from that field's text alone. The name's key is enabled after one letter
// although the password is still empty, unlike the sign-in button, which needs both.
void TestSignInView::actionKeyFollowsFocusedField()
{
    QVERIFY(openPage());
    UiDriver &ui = *m_run->ui;
    UI_VERIFY(ui, click(m_run->nameEdit()));
    QCOMPARE(m_run->actionKey("label").toString(), qtTrId("qtn_comm_next"));
    QCOMPARE(m_run->actionKey("enabled").toBool(), false);

    UI_VERIFY(ui, type(m_run->nameEdit(), QStringLiteral("a")));
    QCOMPARE(m_run->actionKey("enabled").toBool(), true);
    QCOMPARE(m_run->actionKey("highlighted").toBool(), true);
    // Removes the only letter, "a", so the field goes from one character to none and the key must
    // follow.
    UI_VERIFY(ui, pressKey(Qt::Key_Backspace));
    QCOMPARE(m_run->actionKey("enabled").toBool(), false);

    UI_VERIFY(ui, click(m_run->passwordEdit()));
    QCOMPARE(m_run->actionKey("label").toString(), qtTrId("qtn_comm_ok"));
    QCOMPARE(m_run->actionKey("enabled").toBool(), false);

    // Back to a field that holds text: its key can be used at once.
    UI_VERIFY(ui, type(m_run->nameEdit(), QStringLiteral("bob")));
    // The detour through the empty password field disables the key. Coming back must therefore
    // work out the state anew from "bob"; it can't be left over from typing.
    UI_VERIFY(ui, click(m_run->passwordEdit()));
    UI_VERIFY(ui, click(m_run->nameEdit()));
    QCOMPARE(m_run->actionKey("label").toString(), qtTrId("qtn_comm_next"));
    QCOMPARE(m_run->actionKey("enabled").toBool(), true);
}

// Both ways of confirming the name run through the same checks.
void TestSignInView::returnInNameMovesToPassword_data()
{
    QTest::addColumn<bool>("actionKey");
    QTest::newRow("Return key") << false;
    QTest::newRow("keyboard's action key") << true;
}

void TestSignInView::returnInNameMovesToPassword()
{
    QFETCH(bool, actionKey);
    QVERIFY(openPage());
    UiDriver &ui = *m_run->ui;
    UI_VERIFY(ui, type(m_run->nameEdit(), QStringLiteral("carol")));
    if (actionKey)
        UI_VERIFY(ui, clickActionKey());
    else
        UI_VERIFY(ui, pressReturn());
    QVERIFY(m_run->passwordEdit()->hasFocus());
    // The name reached the model when its field lost the focus.
    QCOMPARE(m_run->widget->model()->username(), QStringLiteral("carol"));
    QCOMPARE(m_run->actionKey("label").toString(), qtTrId("qtn_comm_ok"));
    // No event so far: Return in the name field only moves the focus and must not begin a sign-in.
    QVERIFY(m_run->events.isEmpty());
}

// The whole path by keyboard: the name, Return, the password, Return. The second Return must do
// what the button does: start validation, close the input panel, take the focus off the field and
// leave both entries in the model.
void TestSignInView::returnInPasswordSignsIn()
{
    QVERIFY(openPage());
    UiDriver &ui = *m_run->ui;
    // A registration attempt before: the sign-in must clear the flag.
    m_run->widget->setRegistrationFlag(true);
    UI_VERIFY(ui, type(m_run->nameEdit(), QStringLiteral("dave")));
    UI_VERIFY(ui, pressReturn());
    UI_VERIFY(ui, type(m_run->passwordEdit(), QStringLiteral("pa55word")));
    // Confirms that the panel is up before the second Return; otherwise the later check that it is
    // hidden would prove nothing.
    QVERIFY(MInputMethodState::instance()->isSoftwareInputPanelVisible());
    UI_VERIFY(ui, pressReturn());

    // Exactly one event: the sign-in started once, and with the session held back no outcome
    // follows it.
    QCOMPARE(m_run->events, QStringList{"validating"});
    QVERIFY(!MInputMethodState::instance()->isSoftwareInputPanelVisible());
    QVERIFY(!m_run->passwordEdit()->hasFocus());
    QCOMPARE(m_run->widget->registrationFlag(), false);
    QCOMPARE(m_run->widget->model()->username(), QStringLiteral("dave"));
    QCOMPARE(m_run->widget->model()->password(), QStringLiteral("pa55word"));
    // The registration entries stay apart.
    QCOMPARE(m_run->widget->model()->usernameForRegister(), QString());
    QCOMPARE(m_run->widget->model()->passwordForRegister(), QString());
    QVERIFY(waitForProgressPage());
}

// The banner column holds a text id, which is translated when it is compared. The row with both
// fields empty fixes the order of the checks: the name is asked for first.
void TestSignInView::emptyFieldRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<bool>("focusOnName");
    QTest::newRow("empty name") << "" << "secret" << "qtn_quib_fill_in_quibo_name" << true;
    QTest::newRow("empty password") << "erin" << "" << "qtn_acc_fill_in_password_infobanner" << false;
    QTest::newRow("both empty") << "" << "" << "qtn_quib_fill_in_quibo_name" << true;
}

void TestSignInView::emptyFieldRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, banner);
    QFETCH(bool, focusOnName);
    QVERIFY(openPage());
    UiDriver &ui = *m_run->ui;
    // The button is off with a field empty; Return in the password field is the way.
    if (!name.isEmpty())
        UI_VERIFY(ui, type(m_run->nameEdit(), name));
    // Clicked in every row, because with an empty password nothing is typed there and the field
    // would not otherwise have the focus that Return needs.
    UI_VERIFY(ui, click(m_run->passwordEdit()));
    if (!password.isEmpty())
        UI_VERIFY(ui, type(m_run->passwordEdit(), password));
    UI_VERIFY(ui, pressReturn());

    const QList<AccountsUI::ShownBanner> banners = AccountsUI::shownInfoBanners();
    // One banner even when both fields are empty: the check stops at the first empty field.
    QCOMPARE(banners.size(), 1);
    QCOMPARE(banners.first().text, qtTrId(banner.toLatin1().constData()));
    QCOMPARE(banners.first().type, 0);
    QCOMPARE(banners.first().timeout, 3000u);
    QCOMPARE(banners.first().feedback, QStringLiteral("warning_snd"));
    // The focus goes to the field that has to be filled. With an empty name, that means a move
    // from the password field, where Return was pressed, back to the name.
    QVERIFY((focusOnName ? m_run->nameEdit() : m_run->passwordEdit())->hasFocus());
    QVERIFY(!m_run->events.contains("validating"));
    QVERIFY(ui.bannerTexts().contains(qtTrId(banner.toLatin1().constData())));
}

// An answer beginning with "qtn_" is the text id of a button to click; anything else is a list of
// keys separated by spaces. Return alone acts as continue, while Tab or Shift+Tab followed by
// Return acts as cancel. Continue sets returnToList, cancel sets quit, and Escape closes the box
// with neither set.
void TestSignInView::existsBoxAnsweredAtOnce_data()
{
    QTest::addColumn<bool>("openByClick");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("returnToList");
    QTest::addColumn<bool>("quit");
    // One click or one key press answers the box, however it was opened.
    QTest::newRow("click, then click continue") << true << "qtn_comm_command_continue" << true << false;
    QTest::newRow("click, then click cancel") << true << "qtn_comm_cancel" << false << true;
    QTest::newRow("Return, then click cancel") << false << "qtn_comm_cancel" << false << true;
    QTest::newRow("click, then Return") << true << "Return" << true << false;
    QTest::newRow("click, then Tab and Return") << true << "Tab Return" << false << true;
    QTest::newRow("Return, then Shift+Tab and Return") << false << "Backtab Return" << false << true;
    QTest::newRow("click, then Escape") << true << "Escape" << false << false;
}

// The click or Return that opens the box does not come back until the box has been answered. The
// answer is therefore given from a timer that fires inside the box's own loop, and the checks at
// the end run after that loop has ended.
void TestSignInView::existsBoxAnsweredAtOnce()
{
    QFETCH(bool, openByClick);
    QFETCH(QString, answer);
    QFETCH(bool, returnToList);
    QFETCH(bool, quit);
    // The account carries the same name that is typed below, which is what raises the box. It has
    // to exist before the sign-in is tried.
    QVERIFY(AccountsFixture::createAccount(QStringLiteral("quibo"), QStringLiteral("frank"), false));
    QVERIFY(openPage());
    UiDriver &ui = *m_run->ui;
    UI_VERIFY(ui, type(m_run->nameEdit(), QStringLiteral("frank")));
    UI_VERIFY(ui, type(m_run->passwordEdit(), QStringLiteral("secret-2")));

    // The box runs its own loop: it is answered from inside it, once it is up.
    QString outcome = QStringLiteral("no box");
    QTimer poll;
    poll.setInterval(20);
    // The lambda refers to locals of this test. That works because the timer is a local too,
    // declared after outcome, so it is gone before the variables it uses.
    connect(&poll, &QTimer::timeout, this, [&] {
        // While no box is open, or it is still on its way in, the timer keeps running and looks
        // again 20 ms later. Input sent before the box has appeared could miss it.
        auto *box = qobject_cast<MMessageBox *>(ui.modalWindow());
        if (!box || box->sceneWindowState() != MSceneWindow::Appeared)
            return;
        // Stopped before answering: clicks and key presses can process events, and another timeout
        // would then enter this code again and answer a second time.
        poll.stop();
        if (answer.startsWith(QLatin1String("qtn_"))) {
            if (!ui.click(ui.find<MButton>(qtTrId(answer.toLatin1().constData()))))
                outcome = ui.lastError();
        } else {
            // The keys are sent in the order written: "Tab Return" becomes Tab and then Return. A
            // name other than Return, Tab or Backtab is sent as Escape.
            for (const QString &key : answer.split(QLatin1Char(' '))) {
                if (key == QLatin1String("Return"))
                    ui.pressReturn();
                else if (key == QLatin1String("Tab"))
                    ui.pressKey(Qt::Key_Tab);
                else if (key == QLatin1String("Backtab"))
                    ui.pressKey(Qt::Key_Tab, Qt::ShiftModifier);
                else
                    ui.pressKey(Qt::Key_Escape);
            }
        }
        // A single answer must have taken the box out of its appeared state. If it is still up,
        // the outcome records that, so that the comparison below fails with a telling text.
        if (box->sceneWindowState() == MSceneWindow::Appeared) {
            outcome = QStringLiteral("the box is still up");
            box->reject(); // not answered: end its loop, the test fails below
        } else if (outcome == QLatin1String("no box")) {
            outcome = QStringLiteral("answered");
        }
    });
    // Has to start before the box is opened, as nothing below the opening call runs until the box
    // has closed.
    poll.start();
    if (openByClick)
        UI_VERIFY(ui, click(m_run->signInButton()));
    else
        UI_VERIFY(ui, pressReturn());
    // "no box" here means that the timer never saw a box that had appeared; the other texts tell
    // what went wrong while answering it.
    QCOMPARE(outcome, QStringLiteral("answered"));
    QCOMPARE(m_run->plugin->returnToAccountsList(), returnToList);
    QCOMPARE(m_run->plugin->hasQuit(), quit);
    // Holds for continue as well: no answer to the box starts a validation of the existing
    // account.
    QVERIFY(!m_run->events.contains("validating"));
    QVERIFY(ui.waitForIdle());
    QVERIFY(!ui.modalWindow());
}

// Signs in twice within one run. The first progress page has to survive being hidden and come back
// for the second sign-in, with its spinner stopped in between.
void TestSignInView::progressPageShownAndReused()
{
    QVERIFY(openPage());
    QVERIFY(signInWithTypedCredentials());
    // A QPointer, because it turns null if the page is destroyed. That is what makes the later
    // check that the page was kept meaningful.
    QPointer<ProgressIndicatorPage> first = waitForProgressPage();
    QVERIFY(first);
    // Searches the whole scene, so the count also rules out a second indicator elsewhere; the
    // ancestor check then ties the one found to the progress page.
    const QList<MProgressIndicator *> spinners = m_run->ui->findAll<MProgressIndicator>();
    QCOMPARE(spinners.size(), 1);
    MProgressIndicator *spinner = spinners.first();
    QVERIFY(first->isAncestorOf(spinner));
    QVERIFY(spinner->unknownDuration());
    UI_TRY_VERIFY(spinner->isAnimating());

    // Emitted by hand, since no real store takes place while the session is held back.
    Q_EMIT m_run->context->credentialStored(true);
    QVERIFY(progressPageGone());
    UI_TRY_VERIFY(!spinner->isAnimating());
    QVERIFY(first); // kept for the next time

    // Stored: the password is gone from the page, the name stays.
    UI_VERIFY(*m_run->ui, type(m_run->passwordEdit(), QStringLiteral("secret-1")));
    // Retyping the password was enough to enable the button, because the name typed the first time
    // is still in its field.
    UI_VERIFY(*m_run->ui, click(m_run->signInButton()));
    // The first page is still alive at this point, so a newly created one could not have the same
    // address; equal pointers mean real reuse.
    QCOMPARE(waitForProgressPage(), first.data());
    UI_TRY_VERIFY(spinner->isAnimating());
}

void TestSignInView::passwordKeptUntilStored_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("stored") << true;
    QTest::newRow("store failed") << false;
}

// After a successful store the password must be gone from both the field and the model; after a
// failed one it must remain in both. The user name stays in either case.
void TestSignInView::passwordKeptUntilStored()
{
    QFETCH(bool, stored);
    QVERIFY(openPage());
    QVERIFY(signInWithTypedCredentials(QStringLiteral("gina"), QStringLiteral("pw-gina-5")));
    QVERIFY(waitForProgressPage());
    // Shows that the model held the password before the signal, so that an empty one afterwards is
    // the work of the signal.
    QCOMPARE(m_run->widget->model()->password(), QStringLiteral("pw-gina-5"));
    Q_EMIT m_run->context->credentialStored(stored);
    const QuiboAccountWidgetModel *model = m_run->widget->model();
    // Neither the field nor the model holds it once it is stored; a failed
    // store is tried again with it.
    QCOMPARE(m_run->passwordEdit()->text(), stored ? QString() : QStringLiteral("pw-gina-5"));
    QCOMPARE(model->password(), stored ? QString() : QStringLiteral("pw-gina-5"));
    // Checked apart from password(): an empty string alone does not show that the stored text was
    // wiped. After a failed store this must be false.
    QCOMPARE(model->passwordText().isWiped(), stored);
    QCOMPARE(model->username(), QStringLiteral("gina"));
}

// These are labels for the test and not all of them are signal names: "credentialNotStored" stands
// for credentialStored(false).
void TestSignInView::progressHiddenBy_data()
{
    QTest::addColumn<QString>("signal");
    QTest::newRow("credentials stored") << "credentialStored";
    QTest::newRow("credentials not stored") << "credentialNotStored";
    QTest::newRow("network session error") << "sessionError";
}

void TestSignInView::progressHiddenBy()
{
    QFETCH(QString, signal);
    QVERIFY(openPage());
    QVERIFY(signInWithTypedCredentials());
    QVERIFY(waitForProgressPage());
    if (signal == QLatin1String("credentialStored"))
        Q_EMIT m_run->context->credentialStored(true);
    else if (signal == QLatin1String("credentialNotStored"))
        Q_EMIT m_run->context->credentialStored(false);
    else
        Q_EMIT m_run->context->sessionError();
    QVERIFY(progressPageGone());
    QVERIFY(m_run->ui->find<QuiboAccountWidget>(QString()) || m_run->widget->isVisible());
    // None of these three signals brings up a banner from this view, the session error included.
    QCOMPARE(m_run->bannerTexts(), QStringList());
}

// Stopping is reported as an error event after "validating", yet it must not look like a failure
// to the user: no banner is shown, and both fields keep their text for another try.
void TestSignInView::stopCancelsWithoutBanner()
{
    QVERIFY(openPage());
    QVERIFY(signInWithTypedCredentials(QStringLiteral("frank"), QStringLiteral("pw-frank")));
    ProgressIndicatorPage *progress = waitForProgressPage();
    QVERIFY(progress);
    // Connected before the click, because a spy records only what is emitted after it was created.
    QSignalSpy stop(progress, &ProgressIndicatorPage::stopClicked);
    UI_VERIFY(*m_run->ui, click(qtTrId("qtn_comm_cancel")));
    QCOMPARE(stop.count(), 1);
    QVERIFY(progressPageGone());
    QCOMPARE(m_run->events, (QStringList{"validating", "error0:"}));
    QCOMPARE(m_run->bannerTexts(), QStringList());
    QCOMPARE(m_run->nameEdit()->text(), QStringLiteral("frank"));
    QCOMPARE(m_run->passwordEdit()->text(), QStringLiteral("pw-frank"));
}

// Only the exact name "AuthenticationFailed" gets its own banner and clears the password. An empty
// name, a registration error or a different letter case falls through to the general connection
// text. The banners are spelled out rather than looked up by id, so the English wording is tested
// too.
void TestSignInView::failureBanners_data()
{
    QTest::addColumn<QString>("errorName");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<bool>("passwordCleared");
    const QString unreachable = QStringLiteral("Could not connect to Quibo. Try again later.");
    QTest::newRow("authentication failed") << "AuthenticationFailed"
                                           << "Sign-in failed. Check the name and the password you typed." << true;
    QTest::newRow("connection failed") << "connection_to_service_failed" << unreachable << false;
    QTest::newRow("empty error name") << "" << unreachable << false;
    QTest::newRow("registration error name") << "QuiboNameInUse" << unreachable << false;
    QTest::newRow("other letter case") << "authenticationfailed" << unreachable << false;
}

void TestSignInView::failureBanners()
{
    QFETCH(QString, errorName);
    QFETCH(QString, banner);
    QFETCH(bool, passwordCleared);
    QVERIFY(openPage());
    QVERIFY(signInWithTypedCredentials(QStringLiteral("grace"), QStringLiteral("pw-grace")));
    QVERIFY(waitForProgressPage());
    // What the validator reports through the setup context.
    m_run->context->reportValidationFailure(errorName);

    QVERIFY(progressPageGone());
    QCOMPARE(m_run->bannerTexts(), QStringList{banner});
    QCOMPARE(m_run->nameEdit()->text(), QStringLiteral("grace"));
    QCOMPARE(m_run->passwordEdit()->text(), passwordCleared ? QString() : QStringLiteral("pw-grace"));
    // The button follows the fields here as well: once the password is cleared, the remaining name
    // "grace" is not enough to keep it enabled.
    QCOMPARE(m_run->signInButton()->isEnabled(), !passwordCleared);
}

void TestSignInView::registrationFlagSilencesView_data()
{
    QTest::addColumn<QString>("signal");
    QTest::newRow("validating") << "validating";
    QTest::newRow("authentication failed") << "authenticationFailed";
    QTest::newRow("credentials stored") << "credentialStored";
    QTest::newRow("session error") << "sessionError";
}

// The flag is set only after the sign-in has begun, because signing in clears it. From then on the
// view must ignore the signals: no page change, no banner and no cleared password.
void TestSignInView::registrationFlagSilencesView()
{
    QFETCH(QString, signal);
    QVERIFY(openPage());
    QuiboAccountSetupContext *context = m_run->context;
    // "validating" is sent from the bare sign-in page to show that no progress page comes up. The
    // other signals need a progress page already there, to show that it is not taken away.
    if (signal != QLatin1String("validating")) {
        QVERIFY(signInWithTypedCredentials());
        QVERIFY(waitForProgressPage());
    }
    // A registration is running: the registration page handles the outcome.
    m_run->widget->setRegistrationFlag(true);
    // The sign-in page in the "validating" row and the progress page in the others; whichever it
    // is, it must still be current at the end.
    MApplicationPage *before = m_run->ui->currentPage();
    if (signal == QLatin1String("validating"))
        Q_EMIT context->validating();
    else if (signal == QLatin1String("authenticationFailed"))
        Q_EMIT context->authenticationFailed(QStringLiteral("AuthenticationFailed"));
    else if (signal == QLatin1String("credentialStored"))
        Q_EMIT context->credentialStored(true);
    else
        Q_EMIT context->sessionError();
    // There is no change to wait for, so all pending work is given time to run before the checks
    // that nothing happened.
    QVERIFY(m_run->ui->waitForIdle());
    QCOMPARE(m_run->ui->currentPage(), before);
    QCOMPARE(m_run->bannerTexts(), QStringList());
    // With the flag off the same error clears the password, as failureBanners() shows; here the
    // typed default must survive.
    if (signal == QLatin1String("authenticationFailed"))
        QCOMPARE(m_run->passwordEdit()->text(), QStringLiteral("secret-1"));
}

void TestSignInView::forgotPasswordOpensLoginForm_data()
{
    QTest::addColumn<QByteArray>("userSettings");
    QTest::addColumn<QString>("opened");
    QTest::newRow("deployment default") << QByteArray() << "https://login.quibo.example/account/login-form";
    QTest::newRow("user's own site") << QByteArray("[Web]\nLoginSite=https://signin.quibo.example:8443/\n")
                                     << "https://signin.quibo.example:8443/account/login-form";
    QTest::newRow("user's other keys only") << QByteArray("[Web]\nWebSite=https://elsewhere.example\n")
                                            << "https://login.quibo.example/account/login-form";
    // The form asks for the password: never over plain http.
    QTest::newRow("plain http refused") << QByteArray("[Web]\nLoginSite=http://login.quibo.example\n") << "";
    QTest::newRow("not an address") << QByteArray("[Web]\nLoginSite=login form\n") << "";
}

// An unusable LoginSite must lead to a warning and to nothing being opened. Falling back to the
// default site would fail the comparison of the address list.
void TestSignInView::forgotPasswordOpensLoginForm()
{
    QFETCH(QByteArray, userSettings);
    QFETCH(QString, opened);
    std::unique_ptr<UserWebSettings> settings;
    if (!userSettings.isEmpty())
        settings.reset(new UserWebSettings(userSettings));
    // Collects the addresses the page asks to have opened and must exist before the link is
    // clicked.
    OpenedUrls urls;
    QVERIFY(openPage());
    // Has to be announced before the click. It also works as a check: Qt Test fails the test if
    // the expected warning never arrives.
    if (opened.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no usable address for \"LoginSite\"")));
    UI_VERIFY(*m_run->ui, click(m_run->label(qtTrId("qtn_comm_forgot_cred"))));
    QCOMPARE(urls.urls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    QCOMPARE(m_run->events, QStringList());
}

void TestSignInView::noBrowserShowsTheAddress_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("login form") << "login";
    QTest::newRow("terms of service") << "terms";
}

void TestSignInView::noBrowserShowsTheAddress()
{
    QFETCH(QString, page);
    // No handler and a platform without a browser: nothing takes the address.
    QVERIFY(openPage());
    UiDriver &ui = *m_run->ui;
    // The failed attempt to open an address is expected to log this warning, and the test fails
    // without it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("openUrl")));
    QString address;
    if (page == QLatin1String("login")) {
        address = QuiboWebAddresses::loginForm().toString();
        UI_VERIFY(ui, click(m_run->label(qtTrId("qtn_comm_forgot_cred"))));
    } else {
        QVERIFY(revealRegistrationLink());
        UI_VERIFY(ui, click(m_run->label(qtTrId("qtn_acc_login_register_here"))));
        QVERIFY(ui.waitForWindow<TermsOfServicePage>());
        UI_VERIFY(ui, click(qtTrId("qtn_quib_tos")));
        // Only the path is compared, so the check does not depend on which site the terms are
        // taken from.
        address = QStringLiteral("/legal/terms/voip/");
    }
    // Retried for a while, as the banner may appear only after the click has returned.
    UI_TRY_COMPARE(ui.bannerTexts().size(), 1);
    QVERIFY2(ui.bannerTexts().first().contains(address), qPrintable(ui.bannerTexts().first()));
    // Compares the fixed beginning of the translation, up to its first percent sign: a text such
    // as "Go to %1" would give "Go to ".
    QVERIFY(ui.bannerTexts().first().startsWith(qtTrId("qtn_quib_no_browser").section(QLatin1Char('%'), 0, 0)));
}

// The terms page is made anew for each click on the link and destroyed after it is declined, in
// contrast to the progress and registration pages, which are kept and reused.
void TestSignInView::newAccountLinkOpensTermsEachTime()
{
    QVERIFY(openPage());
    UiDriver &ui = *m_run->ui;
    QVERIFY(revealRegistrationLink());
    UI_VERIFY(ui, click(m_run->label(qtTrId("qtn_acc_login_register_here"))));
    QPointer<TermsOfServicePage> first = ui.waitForWindow<TermsOfServicePage>();
    QVERIFY2(first, qPrintable(ui.lastError()));
    UI_VERIFY(ui, click(qtTrId("qtn_quib_tos_decline")));
    // The old page has to be gone before the link is clicked again; otherwise the next wait could
    // find the old page in place of the new one.
    QVERIFY(waitForDestroyed(first)); // destroyed once it has gone
    QVERIFY(qobject_cast<MApplicationPage *>(ui.currentPage()));
    QVERIFY(m_run->widget->isVisible());

    QVERIFY(revealRegistrationLink());
    UI_VERIFY(ui, click(m_run->label(qtTrId("qtn_acc_login_register_here"))));
    QPointer<TermsOfServicePage> second = ui.waitForWindow<TermsOfServicePage>();
    QVERIFY(second);
    // Exactly one terms page in the scene: no declined page has been left behind.
    QCOMPARE(ui.findAll<TermsOfServicePage>().size(), 1);
    QCOMPARE(m_run->events, QStringList());
}

// Goes through link, terms, accept and cancel twice. The terms page is destroyed in each round,
// while the registration page of round 1 has to be the one shown in round 2.
void TestSignInView::acceptedTermsReuseRegistrationPage()
{
    QVERIFY(openPage());
    UiDriver &ui = *m_run->ui;
    QPointer<QuiboAccountRegistrationPage> first;
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(revealRegistrationLink());
        UI_VERIFY(ui, click(m_run->label(qtTrId("qtn_acc_login_register_here"))));
        QPointer<TermsOfServicePage> terms = ui.waitForWindow<TermsOfServicePage>();
        QVERIFY(terms);
        UI_VERIFY(ui, click(qtTrId("qtn_quib_tos_accept")));
        QuiboAccountRegistrationPage *page = ui.waitForWindow<QuiboAccountRegistrationPage>();
        QVERIFY2(page, qPrintable(ui.lastError()));
        QVERIFY(waitForDestroyed(terms));
        if (round == 1)
            first = page;
        // Trivially true in round 1, where first has just been set; the comparison does its work
        // in round 2.
        QCOMPARE(page, first.data());
        // The page's own cancel takes it away; it is kept for next time.
        UI_VERIFY(ui, click(qtTrId("qtn_comm_cancel")));
        // Waits until the page has really been left, since the next round starts from the sign-in
        // page again.
        UI_TRY_VERIFY(ui.currentPage() != page);
        QVERIFY(first);
    }
}

// Different names and passwords go into the sign-in and the registration fields, so that a mix-up
// between the two sets of entries in the shared model would show.
void TestSignInView::registrationEntriesStartRegistration()
{
    QVERIFY(openPage());
    UiDriver &ui = *m_run->ui;
    UI_VERIFY(ui, type(m_run->nameEdit(), QStringLiteral("signin.name")));
    UI_VERIFY(ui, type(m_run->passwordEdit(), QStringLiteral("signin-pw")));
    QVERIFY(revealRegistrationLink());
    UI_VERIFY(ui, click(m_run->label(qtTrId("qtn_acc_login_register_here"))));
    QVERIFY(ui.waitForWindow<TermsOfServicePage>());
    UI_VERIFY(ui, click(qtTrId("qtn_quib_tos_accept")));
    QuiboAccountRegistrationPage *page = ui.waitForWindow<QuiboAccountRegistrationPage>();
    QVERIFY(page);

    // The page's fields, top to bottom: full name, name, password, retype, e-mail.
    QVERIFY(m_run->fillRegistration(page, {"Heidi Example", "heidi.new", "Heidi-pw-1", "Heidi-pw-1",
                                           "heidi@quibo.example"}));
    // The tool bar places its two buttons once the loop runs, as it does between taps.
    UI_TRY_VERIFY(m_run->toolBarSettled());
    UI_VERIFY(ui, click(qtTrId("qtn_quib_register_button")));

    // The result of the wait is not checked here: the comparison that follows fails after a
    // timeout and prints the events that did arrive.
    m_run->waitForEvents([this] { return m_run->events == QStringList{"validating"}; }, 5000);
    QCOMPARE(m_run->events, QStringList{"validating"});
    const QuiboAccountWidgetModel *model = m_run->widget->model();
    QCOMPARE(m_run->widget->registrationFlag(), true);
    QCOMPARE(model->fullname(), QStringLiteral("Heidi Example"));
    QCOMPARE(model->usernameForRegister(), QStringLiteral("heidi.new"));
    QCOMPARE(model->passwordForRegister(), QStringLiteral("Heidi-pw-1"));
    QCOMPARE(model->email(), QStringLiteral("heidi@quibo.example"));
    // The sign-in entries must come through the registration unchanged.
    QCOMPARE(model->username(), QStringLiteral("signin.name"));
    QCOMPARE(model->password(), QStringLiteral("signin-pw"));
    // Progress is shown (by the registration page: the view is silent while the flag is set).
    QVERIFY(waitForProgressPage());
}

// Turns the window from landscape to portrait and back, and compares the places of the same
// widgets each time, so the page must rearrange itself in both directions without being reopened.
void TestSignInView::orientationPlacesFields()
{
    QVERIFY(openPage());
    UiDriver &ui = *m_run->ui;
    MLabel *nameLabel = m_run->label(qtTrId("qtn_quib_username"));
    MLabel *passwordLabel = m_run->label(qtTrId("qtn_acc_login_password"));
    QVERIFY(nameLabel && passwordLabel);
    MTextEdit *name = m_run->nameEdit();
    MTextEdit *password = m_run->passwordEdit();

    // Landscape: side by side, each label above its field.
    QCOMPARE(name->sceneBoundingRect().top(), password->sceneBoundingRect().top());
    QVERIFY(name->sceneBoundingRect().right() <= password->sceneBoundingRect().left());
    QVERIFY(nameLabel->sceneBoundingRect().bottom() <= name->sceneBoundingRect().top());
    QCOMPARE(passwordLabel->sceneBoundingRect().left(), password->sceneBoundingRect().left());

    m_run->window->setOrientationAngle(M::Angle90);
    UI_TRY_COMPARE(ui.sceneManager()->orientation(), M::Portrait);
    // The orientation can change before the layout has moved the items, so the first check of
    // positions is retried; the ones after it then read the finished layout.
    UI_TRY_VERIFY(name->sceneBoundingRect().bottom() <= passwordLabel->sceneBoundingRect().top());
    QVERIFY(passwordLabel->sceneBoundingRect().bottom() <= password->sceneBoundingRect().top());
    // Equal left edges show that the fields now stand in one column.
    QCOMPARE(name->sceneBoundingRect().left(), password->sceneBoundingRect().left());
    QVERIFY(password->sceneBoundingRect().width() > 300);

    m_run->window->setOrientationAngle(M::Angle0);
    UI_TRY_COMPARE(name->sceneBoundingRect().top(), password->sceneBoundingRect().top());
}

// The direction comes from the translated text of the name label, not from a setting. The
// landscape layout is mirrored, except for the header, which stays left to right.
void TestSignInView::rightToLeftLayout()
{
    // "Quibo name" in Hebrew letters: the catalogue reads right to left.
    const QString rtlName = QString::fromUtf8("\xd7\xa9\xd7\x9d \xd7\xa7\xd7\x95\xd7\x95\xd7\x99\xd7\x91\xd7\x95");
    // Installed before the page is opened, so that the page is built with this text. It has to
    // stay in scope to the end of the test.
    TestCatalogue catalogue({{QStringLiteral("qtn_quib_username"), rtlName}});
    QVERIFY(openPage());
    QCOMPARE(m_run->widget->layoutDirection(), Qt::RightToLeft);

    MLabel *nameLabel = m_run->label(rtlName);
    MLabel *passwordLabel = m_run->label(qtTrId("qtn_acc_login_password"));
    QVERIFY(nameLabel && passwordLabel);
    // The mask drops the vertical bits, so only the horizontal alignment is compared.
    QCOMPARE(nameLabel->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(passwordLabel->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // The first field is on the right.
    QVERIFY(m_run->nameEdit()->sceneBoundingRect().left() >= m_run->passwordEdit()->sceneBoundingRect().right());

    // The header keeps its logo on the left.
    QList<QuiboHeaderItem *> headers = m_run->ui->findAll<QuiboHeaderItem>();
    QCOMPARE(headers.size(), 1);
    QuiboHeaderItem *header = headers.first();
    QCOMPARE(header->layoutDirection(), Qt::LeftToRight);
    QVERIFY(header->imageWidget()->sceneBoundingRect().right() <= header->titleLabelWidget()->sceneBoundingRect().left());
    // Being left of the title is not enough, as both could sit on the right; the logo must also
    // begin in the left half of the page.
    QVERIFY(header->imageWidget()->sceneBoundingRect().left() < m_run->widget->sceneBoundingRect().center().x());
}

// A translation can hold several variants separated by the character 0x9C, and the link shows the
// part before the first separator. "Create a new account", "New account" and "New" joined this way
// give "Create a new account". A separator in first place has nothing before it, so the text is
// shown uncut, separator included.
void TestSignInView::lengthVariantsCutLinks_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QString>("shown");
    const QChar sep(0x9C);
    QTest::newRow("forgotten password, two variants")
        << "qtn_comm_forgot_cred" << QStringLiteral("Forgot your password?") + sep + QStringLiteral("Forgot?")
        << "Forgot your password?";
    QTest::newRow("register, three variants")
        << "qtn_acc_login_register_here"
        << QStringLiteral("Create a new account") + sep + QStringLiteral("New account") + sep + QStringLiteral("New")
        << "Create a new account";
    QTest::newRow("register, one variant") << "qtn_acc_login_register_here" << "Sign up now" << "Sign up now";
    QTest::newRow("separator first") << "qtn_comm_forgot_cred" << sep + QStringLiteral("Lost it?")
                                     << sep + QStringLiteral("Lost it?");
}

void TestSignInView::lengthVariantsCutLinks()
{
    QFETCH(QString, id);
    QFETCH(QString, translation);
    QFETCH(QString, shown);
    TestCatalogue catalogue({{id, translation}});
    OpenedUrls urls;
    QVERIFY(openPage());
    MLabel *link = nullptr;
    // Searches for the expected text instead of the id: the translation for the id still contains
    // all the variants and would not match a label that has been cut.
    for (MLabel *l : itemsBelow<MLabel>(m_run->widget)) {
        if (l->text() == shown)
            link = l;
    }
    QVERIFY2(link, qPrintable(shown));
    QVERIFY(m_run->reveal(link));
    // Still the link it was.
    UI_VERIFY(*m_run->ui, click(link));
    // The links are told apart by what they do: the forgotten-password link opens one address, the
    // other one brings up the terms page.
    if (id == QLatin1String("qtn_comm_forgot_cred"))
        QCOMPARE(urls.urls.size(), 1);
    else
        QVERIFY(m_run->ui->waitForWindow<TermsOfServicePage>());
}

// The class is declared in a .cpp file, so its generated .moc has to be included after it; without
// that, its meta-object is undefined at link time.
QTEST_MAIN(TestSignInView)
#include "tst_signinview.moc"
