// The setup context of a new or existing account: the exists check, the
// one-active-account rule, the start of a validation and its cancel, and the
// widget handed out for each setup type.
#include "accountsfixture.h"
#include "uidriver.h"

#include "quiboaccounteditwidget.h"
#include "quiboaccounteditwidgetmodel.h"
#include "quiboaccountsetupcontext.h"
#include "quiboaccountvalidator.h"
#include "quiboaccountwidget.h"
#include "quiboaccountwidgetmodel.h"

#include "abstractsetupcontext.h"
#include "infobanner.h"
#include "networksessionmanager.h"
#include "providerpluginprocess.h"

#include "mapplicationpage.h"
#include "mapplicationwindow.h"
#include "mbutton.h"
#include "mlocale.h"
#include "mmessagebox.h"

#include <Accounts/Account>
#include <Accounts/Manager>
#include <Accounts/Service>

#include <QGraphicsLinearLayout>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using AccountsUI::NetworkSessionManager;

namespace {
// The framework process, without its command line or event loop.
class TestProcess : public AccountsUI::ProviderPluginProcess
{
public:
    // The test class keeps the count and the argument array as members declared ahead of the
    // process, so both outlive it.
    TestProcess(int &argc, char **argv)
        : ProviderPluginProcess(argc, argv)
    {
    }
};

// A page that shows one widget, as the framework's main page does.
class HostPage : public MApplicationPage
{
public:
    explicit HostPage(QGraphicsWidget *content) : m_content(content) {}

protected:
    // Called by the toolkit when the page first appears, not from the constructor. Giving the
    // content a parent inside the page also hands over its ownership, so deleting the page deletes
    // the content; ~NewAccount() relies on that.
    void createContent() override
    {
        // Passing the central widget as parent installs the layout on it, so no separate
        // setLayout() call is needed.
        auto *layout = new QGraphicsLinearLayout(Qt::Vertical, centralWidget());
        m_content->setParentItem(centralWidget());
        layout->addItem(m_content);
    }

private:
    QGraphicsWidget *m_content;
};

// A new account's context with its sign-in widget shown on a page. The page
// (and with it the widget) goes before the context, as in the framework.
struct NewAccount {
    std::unique_ptr<QuiboAccountSetupContext> context;
    // Not owned here: it belongs to the page once the page has built its content, and must not be
    // used after the page is gone.
    QuiboAccountWidget *widget = nullptr;
    QPointer<HostPage> page;
    NewAccount() = default;
    // The user-declared destructor suppresses the implicit move and the unique_ptr rules out a
    // copy, so newAccount() could not return the struct without this line.
    NewAccount(NewAccount &&) = default;
    // The body of a destructor runs before the members are destroyed, so the page goes while the
    // context is still alive. The QPointer is null if something else deleted the page first, and
    // deleting null does nothing.
    ~NewAccount() { delete page.data(); }
};
// The network never comes up, so no validator runs: the test gives the proof
// itself, as the validator would when the service took the credentials.
void withoutValidator()
{
    // The delay is far above the longest timeout written in the tests that call this, 10000.
    // init() puts the behaviour back to Ready before the next test.
    NetworkSessionManager::setBehaviour(NetworkSessionManager::Late, 600000);
}
} // namespace

// QtTest runs each private slot as a test, apart from the set-up slots and those ending in _data,
// which supply rows. init() runs before every test and before every row of one. The tests share
// one process, one window and one account database, so whatever a test changes there has to be
// reset in init().
class TestSetupContext : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void widgetPerSetupType();
    void existingAccountValues_data();
    void existingAccountValues();

    void existsCheck_data();
    void existsCheck();
    void existsAnswer_data();
    void existsAnswer();

    void otherEnabledAccount_data();
    void otherEnabledAccount();
    void ownAccountIsNeverOther();
    void oneActiveYesDisablesOnceProved();
    void oneActiveNoChangesNothing();
    void oneActiveCancelledKeepsOther();
    void disableWithLockedDatabase_data();
    void disableWithLockedDatabase();

    void validatingOncePerValidation_data();
    void validatingOncePerValidation();
    void failingSession();
    void cancelBeforeAnyValidation();
    void cancelReusesValidator();

private:
    NewAccount newAccount(const QString &name, bool registration = false);

    // The arguments come before m_process in the class, because members are destroyed in reverse
    // order and the process must not outlive them. The array ends in a null pointer, as argv does
    // in main().
    int m_argc = 1;
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<TestProcess> m_process;
    // Declared after the process, so the window is destroyed first, the reverse of the order in
    // which initTestCase() makes them.
    std::unique_ptr<MApplicationWindow> m_window;
};

void TestSetupContext::initTestCase()
{
    // Set before the process and the window exist, so that it is in place from their construction
    // on.
    qputenv("M_NO_ANIMATIONS", "1");
    QVERIFY(AccountsFixture::setUp());
    // The tests look for buttons by their translated text and compare messages such as "Network
    // Error" word for word. Without a catalogue, qtTrId() would return the bare id, so the
    // language is fixed here and does not depend on the machine.
    MLocale locale(QStringLiteral("en"));
    locale.installTrCatalog(QStringLiteral("quibo"));
    locale.installTrCatalog(QStringLiteral("common"));
    MLocale::setDefault(locale);
    m_process.reset(new TestProcess(m_argc, m_argv));
    m_window.reset(new MApplicationWindow);
    m_window->show();
}

void TestSetupContext::init()
{
    AccountsFixture::clear();
    // disableWithLockedDatabase() expects exactly one banner, so those shown in earlier tests or
    // rows must not be counted.
    AccountsUI::clearShownInfoBanners();
    NetworkSessionManager::setBehaviour(NetworkSessionManager::Ready);
    // The "continue" row of existsAnswer() leaves this flag true, and the "cancel" row that
    // follows expects false.
    m_process->setReturnToAccountsList(false);
}

void TestSetupContext::cleanup()
{
}

// Builds what a user has in front of them just before pressing the sign-in button: a context, its
// widget on a page in the window, and a name and password in the model. With `registration` the
// values go into the registration fields and the sign-in fields stay unset, so a test can fill
// those itself.
NewAccount TestSetupContext::newAccount(const QString &name, bool registration)
{
    NewAccount n;
    // The account exists only in memory: libaccounts writes it to the database on a sync, and none
    // is done here. The accounts that a test stores beforehand are therefore the ones the checks
    // can find.
    Accounts::Account *account = AccountsFixture::manager()->createAccount(QStringLiteral("quibo"));
    n.context.reset(new QuiboAccountSetupContext(account, AccountsUI::CreateNew, nullptr));
    // The static cast rests on the setup type: CreateNew hands out a QuiboAccountWidget, which
    // widgetPerSetupType() verifies with a checked cast.
    n.widget = static_cast<QuiboAccountWidget *>(n.context->widget(nullptr));
    n.page = new HostPage(n.widget);
    // KeepWhenDone stops the scene manager from deleting the page when it disappears, which leaves
    // the deletion to ~NewAccount().
    n.page->appear(m_window.get(), MSceneWindow::KeepWhenDone);
    if (registration) {
        n.widget->setRegistrationFlag(true);
        n.widget->model()->setUserNameForRegister(name);
        n.widget->model()->setPasswordForRegister(QStringLiteral("secret-1"));
    } else {
        n.widget->model()->setUserName(name);
        n.widget->model()->setPassword(QStringLiteral("secret-1"));
    }
    return n;
}

void TestSetupContext::widgetPerSetupType()
{
    Accounts::Account *account = AccountsFixture::createAccount(QStringLiteral("quibo"), QStringLiteral("alice"));
    QVERIFY(account);

    QuiboAccountSetupContext create(account, AccountsUI::CreateNew, nullptr);
    // Two calls on a context for a new account give two separate widgets. Neither has a parent, so
    // the test owns them, and as later locals they are destroyed before the context.
    std::unique_ptr<QGraphicsWidget> first(create.widget(nullptr));
    std::unique_ptr<QGraphicsWidget> second(create.widget(nullptr));
    QVERIFY(qobject_cast<QuiboAccountWidget *>(first.get()));
    QVERIFY(qobject_cast<QuiboAccountWidget *>(second.get()));
    QVERIFY(first != second);

    QuiboAccountSetupContext edit(account, AccountsUI::EditExisting, nullptr);
    QGraphicsWidget *settings = edit.widget(nullptr);
    QVERIFY(qobject_cast<QuiboAccountEditWidget *>(settings));
    // For an existing account the context remembers its widget and returns the same one again, so
    // it is deleted once, by hand, while the context is still alive.
    QCOMPARE(edit.widget(nullptr), settings);
    delete settings;

    // A setup type that is neither new nor existing yields a null widget, so a caller has to check
    // the result.
    QuiboAccountSetupContext other(account, AccountsUI::Unset, nullptr);
    QCOMPARE(other.widget(nullptr), static_cast<QGraphicsWidget *>(nullptr));
}

void TestSetupContext::existingAccountValues_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("disabled") << false;
    QTest::newRow("enabled") << true;
}

void TestSetupContext::existingAccountValues()
{
    QFETCH(bool, enabled);
    Accounts::Account *account = AccountsFixture::createAccount(QStringLiteral("quibo"), QStringLiteral("bob"), enabled);
    QVERIFY(account);
    const Accounts::ServiceList services = account->services();
    QVERIFY(!services.isEmpty());
    // Values set while a service is selected belong to that service; selecting an empty Service
    // returns to the account's global values. The uid and nickname are stored per service and the
    // credentials id globally, so the context has to read from both places.
    account->selectService(services.first());
    account->setValue(QStringLiteral("tmc-uid"), QStringLiteral("zephra/quibo/bob0"));
    account->setValue(QStringLiteral("Nickname"), QStringLiteral("Bobby"));
    account->selectService(Accounts::Service());
    account->setValue(QStringLiteral("CredentialsId"), 42);
    // Stored before the context is made, so the values it is asked for below are ones the account
    // already holds.
    QVERIFY(AccountsFixture::sync(account));

    QuiboAccountSetupContext edit(account, AccountsUI::EditExisting, nullptr);
    std::unique_ptr<QGraphicsWidget> settings(edit.widget(nullptr));
    QCOMPARE(edit.username(), QStringLiteral("bob"));
    QCOMPARE(edit.accountEnabled(), enabled);
    QCOMPARE(edit.accountId(), account->id());
    QCOMPARE(edit.tmcUid(), QStringLiteral("zephra/quibo/bob0"));
    QCOMPARE(edit.nickname(), QStringLiteral("Bobby"));
    QCOMPARE(edit.credentialsId(), 42);
    auto *widget = qobject_cast<QuiboAccountEditWidget *>(settings.get());
    // The screen name comes from the stored nickname: the model shows Bobby, although the user
    // name is bob.
    QCOMPARE(widget->model()->screenName(), QStringLiteral("Bobby"));
    QCOMPARE(widget->model()->isAccountEnabled(), enabled);
}

void TestSetupContext::otherEnabledAccount_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("found");
    // Only an enabled account of the same provider counts. The other two rows each change one of
    // these conditions, so each condition is tested by itself.
    QTest::newRow("enabled, same provider") << "quibo" << true << true;
    QTest::newRow("disabled, same provider") << "quibo" << false << false;
    QTest::newRow("enabled, other provider") << "otherim" << true << false;
}

void TestSetupContext::otherEnabledAccount()
{
    QFETCH(QString, provider);
    QFETCH(bool, enabled);
    QFETCH(bool, found);
    Accounts::Account *other =
        AccountsFixture::createAccount(provider, QStringLiteral("carol"), enabled, QStringLiteral("Carol's Quibo"));
    QVERIFY(other);
    NewAccount n = newAccount(QStringLiteral("dave"));
    QString name;
    const uint id = n.context->findOtherEnabledAccount(name);
    // An id of 0 means that no other account was found, so the comparison turns the id into the
    // yes or no of the row.
    QCOMPARE(id != 0, found);
    if (found) {
        QCOMPARE(id, other->id());
        // The name handed back is the one given as the last argument of createAccount(), not the
        // user name carol. It is what the question to the user shows.
        QCOMPARE(name, QStringLiteral("Carol's Quibo"));
    }
}

void TestSetupContext::ownAccountIsNeverOther()
{
    // createAccount() makes an enabled account unless told otherwise. This one would therefore
    // match on both provider and state, and only the fact that it is the context's own keeps it
    // out of the result.
    Accounts::Account *own = AccountsFixture::createAccount(QStringLiteral("quibo"), QStringLiteral("erin"));
    QVERIFY(own);
    QuiboAccountSetupContext edit(own, AccountsUI::EditExisting, nullptr);
    QString name;
    QCOMPARE(edit.findOtherEnabledAccount(name), 0u);
}

void TestSetupContext::validatingOncePerValidation_data()
{
    // The enum travels as an int, so it need not be known to Qt's metatype system, and is cast
    // back in the test.
    QTest::addColumn<int>("behaviour");
    QTest::newRow("session ready") << int(NetworkSessionManager::Ready);
    QTest::newRow("session late") << int(NetworkSessionManager::Late);
}

void TestSetupContext::validatingOncePerValidation()
{
    QFETCH(int, behaviour);
    // The delay matters for the late row, where the first round starts before the session is
    // there.
    NetworkSessionManager::setBehaviour(NetworkSessionManager::Behaviour(behaviour), 300);
    NewAccount n = newAccount(QStringLiteral("frank"));
    QSignalSpy validating(n.context.get(), &AccountsUI::AbstractSetupContext::validating);
    QSignalSpy error(n.context.get(), &AccountsUI::AbstractSetupContext::error);

    // Twice: the second time the session is ready and the validator exists.
    for (int round = 1; round <= 2; ++round) {
        n.context->checkAndValidate();
        // Checked straight after the call, without running the event loop: validating is emitted
        // before checkAndValidate() returns, even while the session is still on its way.
        QCOMPARE(validating.count(), round);
        // The validator reports, here a failure: no connection manager answers.
        QVERIFY(waitForCount(error, round, 20000));
        QCOMPARE(error.count(), round);
        // Counted again after the result, because a session that becomes ready late must not
        // announce the same validation a second time. After round 1 both counts are 1, after round
        // 2 both are 2.
        QCOMPARE(validating.count(), round);
    }
    // The validator is a child of the context, so a second one made in round 2 would show up here.
    QCOMPARE(n.context->findChildren<QuiboAccountValidator *>().size(), 1);
}

void TestSetupContext::failingSession()
{
    NetworkSessionManager::setBehaviour(NetworkSessionManager::Fail);
    NewAccount n = newAccount(QStringLiteral("grace"));
    QSignalSpy sessionError(n.context.get(), &QuiboAccountSetupContext::sessionError);
    QSignalSpy error(n.context.get(), &AccountsUI::AbstractSetupContext::error);
    QSignalSpy failed(n.context.get(), &QuiboAccountSetupContext::authenticationFailed);
    n.context->checkAndValidate();
    QVERIFY(waitForCount(error, 1));
    QCOMPARE(error.count(), 1);
    // A failed session is reported twice over, once by its own signal and once as a general error
    // with a readable message.
    QCOMPARE(sessionError.count(), 1);
    QCOMPARE(error.first().at(0).value<AccountsUI::ErrorCode>(), AccountsUI::ErrorCode(0));
    QCOMPARE(error.first().at(1).toString(), QStringLiteral("Network Error"));
    // The credentials were never put to the service, so this must not look like a refused sign-in.
    QCOMPARE(failed.count(), 0);
}

void TestSetupContext::cancelBeforeAnyValidation()
{
    NewAccount n = newAccount(QStringLiteral("heidi"));
    QSignalSpy error(n.context.get(), &AccountsUI::AbstractSetupContext::error);
    n.context->cancelValidation();
    // A cancel ends in the error signal even when nothing was running, so whoever waits for an end
    // gets one. The empty message sets it apart from a real failure, which carries text.
    QCOMPARE(error.count(), 1);
    QCOMPARE(error.first().at(1).toString(), QString());
}

void TestSetupContext::cancelReusesValidator()
{
    // A late session keeps the first validation waiting, so the cancel lands in it.
    NetworkSessionManager::setBehaviour(NetworkSessionManager::Late, 200);
    NewAccount n = newAccount(QStringLiteral("ivan"));
    QSignalSpy validating(n.context.get(), &AccountsUI::AbstractSetupContext::validating);
    QSignalSpy error(n.context.get(), &AccountsUI::AbstractSetupContext::error);
    QSignalSpy failed(n.context.get(), &QuiboAccountSetupContext::authenticationFailed);

    n.context->checkAndValidate();
    QCOMPARE(validating.count(), 1);
    n.context->cancelValidation();
    QCOMPARE(error.count(), 1);
    QCOMPARE(error.first().at(1).toString(), QString());

    // The stopped sign-in does not start later on its own.
    QVERIFY(!validating.wait(400));
    // The wait above lasts 400 against a session delay of 200, so a start still pending after the
    // cancel would have shown up by now. The error count stays at the one from the cancel itself.
    QCOMPARE(error.count(), 1);
    QCOMPARE(failed.count(), 0);

    // A new sign-in runs, with the same validator.
    n.context->checkAndValidate();
    QCOMPARE(validating.count(), 2);
    QVERIFY(waitForCount(error, 2, 20000));
    QCOMPARE(error.count(), 2);
    // Two errors but one failure: the cancel emits error alone, while the validator's own result
    // in the second run emits both.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(n.context->findChildren<QuiboAccountValidator *>().size(), 1);
}

namespace {
// Clicks `text` in the message box that is (or is about to be) on top, from the
// event loop, so that a nested exec() can be answered.
void answerLater(MApplicationWindow *window, const QString &text, bool *seen)
{
    // The timer fires on the next turn of the event loop, which for a blocking box is the loop
    // inside its exec(). It must therefore be set before the call that opens the box. `seen`
    // points to a local of the test, which stays valid because that call does not return until the
    // box is answered. With no box in time, it stays false and the test's check fails.
    QTimer::singleShot(0, window, [window, text, seen] {
        UiDriver driver(window);
        MMessageBox *box = driver.waitForWindow<MMessageBox>();
        if (!box)
            return;
        *seen = true;
        driver.click(driver.find<MButton>(text));
    });
}
} // namespace

void TestSetupContext::existsCheck_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("registration");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("exists");
    QTest::newRow("same name") << "quibo" << "jack" << false << "jack" << true;
    // The comparison of names is case sensitive: a stored jack does not block a new Jack.
    QTest::newRow("other letter case") << "quibo" << "jack" << false << "Jack" << false;
    QTest::newRow("other provider") << "otherim" << "jack" << false << "jack" << false;
    QTest::newRow("registration, same name") << "quibo" << "kate" << true << "kate" << true;
    QTest::newRow("registration, new name") << "quibo" << "kate" << true << "kate2" << false;
}

void TestSetupContext::existsCheck()
{
    QFETCH(QString, provider);
    QFETCH(QString, stored);
    QFETCH(bool, registration);
    QFETCH(QString, typed);
    QFETCH(bool, exists);
    // Disabled, so the one-active-account rule stays out of the way.
    QVERIFY(AccountsFixture::createAccount(provider, stored, false));
    NewAccount n = newAccount(typed, registration);
    // The field that is not in use gets a misleading value. For a stored jack and a typed Jack,
    // the registration name is set to jack, so a check of the wrong field would report a match;
    // for a stored and typed kate, the sign-in name kate-other would hide one.
    if (registration) // the sign-in name must not be what is checked
        n.widget->model()->setUserName(stored + QStringLiteral("-other"));
    else
        n.widget->model()->setUserNameForRegister(stored);
    QSignalSpy validating(n.context.get(), &AccountsUI::AbstractSetupContext::validating);

    bool boxShown = false;
    if (exists)
        answerLater(m_window.get(), qtTrId("qtn_comm_command_continue"), &boxShown);
    n.context->checkAndValidate();
    QCOMPARE(boxShown, exists);
    // A name that exists stops the sign-in even after Continue is pressed. Otherwise validating
    // has been emitted by the time the call returns.
    QCOMPARE(validating.count(), exists ? 0 : 1);
}

void TestSetupContext::existsAnswer_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("returnToList");
    QTest::addColumn<bool>("quit");
    // Both answers give up the sign-in and differ in what comes next: Continue sets the flag to
    // return to the accounts list and does not quit, while Cancel leaves the flag alone and asks
    // the process to quit.
    QTest::newRow("continue") << "qtn_comm_command_continue" << true << false;
    QTest::newRow("cancel") << "qtn_comm_cancel" << false << true;
}

void TestSetupContext::existsAnswer()
{
    QFETCH(QString, button);
    QFETCH(bool, returnToList);
    QFETCH(bool, quit);
    QVERIFY(AccountsFixture::createAccount(QStringLiteral("quibo"), QStringLiteral("liam"), false));
    NewAccount n = newAccount(QStringLiteral("liam"));
    QSignalSpy quitRequested(m_process.get(), &AccountsUI::ProviderPluginProcess::quitRequested);
    QSignalSpy validating(n.context.get(), &AccountsUI::AbstractSetupContext::validating);
    bool boxShown = false;
    // The row holds the id and not the text, and it is translated here, where the English
    // catalogue is known to be installed.
    answerLater(m_window.get(), qtTrId(button.toLatin1().constData()), &boxShown);
    n.context->checkAndValidate();
    QVERIFY(boxShown);
    QCOMPARE(m_process->returnToAccountsList(), returnToList);
    QCOMPARE(quitRequested.count(), quit ? 1 : 0);
    QCOMPARE(validating.count(), 0);
}

// Follows a Yes from start to end: the question holds back the validation, Yes starts it, and only
// the proof of the new account disables the old one. Disabling earlier would leave the user
// without an active account if the new sign-in failed.
void TestSetupContext::oneActiveYesDisablesOnceProved()
{
    withoutValidator();
    Accounts::Account *other = AccountsFixture::createAccount(QStringLiteral("quibo"), QStringLiteral("mia"), true,
                                                              QStringLiteral("Mia on Quibo"));
    QVERIFY(other);
    NewAccount n = newAccount(QStringLiteral("noah"));
    QSignalSpy validating(n.context.get(), &AccountsUI::AbstractSetupContext::validating);
    QSignalSpy validated(n.context.get(), &AccountsUI::AbstractSetupContext::validated);
    // Makes sure the starting state is really on disk; otherwise the last check of this test could
    // pass without anything having been saved.
    QVERIFY(AccountsFixture::enabledOnDisk().contains(other->id()));

    n.context->checkAndValidate();
    // The box does not block; nothing starts until it is answered.
    QCOMPARE(validating.count(), 0);
    UiDriver driver(m_window.get());
    MMessageBox *box = driver.waitForWindow<MMessageBox>();
    QVERIFY(box);
    QVERIFY2(box->text().contains(QStringLiteral("Mia on Quibo")), qPrintable(box->text()));
    // The box is deleted by its own side, so it is watched through a QPointer, which turns null at
    // that moment. The raw pointer must not be used after the click.
    QPointer<MMessageBox> guard(box);
    driver.click(driver.find<MButton>(qtTrId("qtn_comm_yes")));

    // The new account is being proved; the other one is still in use.
    QVERIFY(waitForCount(validating, 1));
    QVERIFY(AccountsFixture::enabledOnDisk().contains(other->id()));
    QVERIFY(waitForDestroyed(guard)); // deleted once it has disappeared

    // Proved: the other account makes way, saved before the new one is stored.
    n.context->reportValidated();
    QVERIFY(waitForCount(validated, 1));
    // enabled() answers for whichever service is selected, so the global part is chosen before
    // asking.
    other->selectService(Accounts::Service());
    QCOMPARE(other->enabled(), false);
    // What was saved, as another reader of the database sees it.
    QVERIFY(!AccountsFixture::enabledOnDisk().contains(other->id()));
}

void TestSetupContext::oneActiveNoChangesNothing()
{
    Accounts::Account *other = AccountsFixture::createAccount(QStringLiteral("quibo"), QStringLiteral("olivia"));
    QVERIFY(other);
    NewAccount n = newAccount(QStringLiteral("paul"));
    QSignalSpy validating(n.context.get(), &AccountsUI::AbstractSetupContext::validating);
    n.context->checkAndValidate();
    UiDriver driver(m_window.get());
    QVERIFY(driver.waitForWindow<MMessageBox>());
    driver.click(driver.find<MButton>(qtTrId("qtn_comm_no")));
    // init() left the session ready, so a validation started by mistake would announce itself well
    // within this wait.
    QVERIFY(!validating.wait(300));
    other->selectService(Accounts::Service());
    QCOMPARE(other->enabled(), true);
}

void TestSetupContext::oneActiveCancelledKeepsOther()
{
    withoutValidator();
    Accounts::Account *other = AccountsFixture::createAccount(QStringLiteral("quibo"), QStringLiteral("sara"));
    QVERIFY(other);
    NewAccount n = newAccount(QStringLiteral("tom"));
    QSignalSpy validated(n.context.get(), &AccountsUI::AbstractSetupContext::validated);
    QSignalSpy validating(n.context.get(), &AccountsUI::AbstractSetupContext::validating);
    n.context->checkAndValidate();
    UiDriver driver(m_window.get());
    QVERIFY(driver.waitForWindow<MMessageBox>());
    driver.click(driver.find<MButton>(qtTrId("qtn_comm_yes")));
    QVERIFY(waitForCount(validating, 1));
    // Proved, and stopped while the other account is being disabled.
    n.context->reportValidated();
    // Called right after the proof, with no wait between, so the disabling has begun but its
    // result has not been handled yet. From here the context has to drop validated and enable the
    // other account again.
    n.context->cancelValidation();
    QVERIFY(!validated.wait(1000));
    // Polled, because putting the account back is a write of its own that may finish after the
    // cancel has returned.
    QTRY_VERIFY_WITH_TIMEOUT(AccountsFixture::enabledOnDisk().contains(other->id()), 10000);
}

void TestSetupContext::disableWithLockedDatabase_data()
{
    QTest::addColumn<bool>("newAccount");
    QTest::newRow("for a new account, once proved") << true;
    QTest::newRow("from the settings") << false;
}

void TestSetupContext::disableWithLockedDatabase()
{
    QFETCH(bool, newAccount);
    withoutValidator();
    Accounts::Account *other = AccountsFixture::createAccount(QStringLiteral("quibo"), QStringLiteral("quinn"));
    QVERIFY(other);
    // The local flag newAccount hides the member function of the same name, hence the explicit
    // this.
    NewAccount n = this->newAccount(QStringLiteral("rose"));
    QSignalSpy validated(n.context.get(), &AccountsUI::AbstractSetupContext::validated);
    QSignalSpy disabled(n.context.get(), &AbstractQuiboSetupContext::activeAccountDisabled);
    QSignalSpy error(n.context.get(), &AccountsUI::AbstractSetupContext::error);
    if (newAccount) {
        n.context->checkAndValidate();
        UiDriver driver(m_window.get());
        QVERIFY(driver.waitForWindow<MMessageBox>());
        QSignalSpy validating(n.context.get(), &AccountsUI::AbstractSetupContext::validating);
        driver.click(driver.find<MButton>(qtTrId("qtn_comm_yes")));
        QVERIFY(waitForCount(validating, 1));
    }
    // Another process holds the account database locked.
    QProcess locker;
    // Locked only at this point, because storing quinn and getting through the question need a
    // working database. What is left to fail is the save that disables the account.
    QVERIFY(AccountsFixture::lockDatabase(&locker));
    // Shortens the save timeout for this one call. It is unset as soon as the call returns, so it
    // counts only if it is read during the call, and other tests keep the normal value.
    qputenv("QUIBO_SAVE_TIMEOUT_MS", "1500");
    if (newAccount) {
        n.context->reportValidated();
    } else {
        n.context->disableAccount(other->id());
    }
    qunsetenv("QUIBO_SAVE_TIMEOUT_MS");

    // The wait ends with a word to the user, and nothing goes on.
    QTRY_COMPARE_WITH_TIMEOUT(AccountsUI::shownInfoBanners().size(), 1, 10000);
    const auto banners = AccountsUI::shownInfoBanners();
    QCOMPARE(banners.first().text, qtTrId("qtn_acc_creds_store_fail"));
    QCOMPARE(banners.first().type, 0);
    QCOMPARE(banners.first().timeout, 3000u);
    QCOMPARE(banners.first().feedback, QStringLiteral("warning_snd"));
    // Only the new account has a validation to end, so only there is an error emitted. From the
    // settings the banner is the whole report.
    QCOMPARE(error.count(), newAccount ? 1 : 0);
    QCOMPARE(validated.count(), 0);
    QCOMPARE(disabled.count(), 0);

    // The write libaccounts had queued lands when the lock goes, and is undone.
    locker.kill();
    locker.waitForFinished();
    // The account was enabled before the queued write too. Without this pause the next check could
    // pass on that old state, before the write had landed and been undone.
    QTest::qWait(1000);
    QTRY_VERIFY_WITH_TIMEOUT(AccountsFixture::enabledOnDisk().contains(other->id()), 10000);
    other->selectService(Accounts::Service());
    // The copy in memory has to agree with the disk, or a later sync could store the wrong state.
    QCOMPARE(other->enabled(), true);
}

QTEST_MAIN(TestSetupContext)
#include "tst_setupcontext.moc"
