// Sign-in and registration end to end, typed and clicked as a user does,
// against the local service: a stored account at the end, the banners of
// refusals, the stop button, and a sign-in after a refused registration.
#include "accountsfixture.h"
#include "signinfixture.h"
#include "uidriver.h"
#include "zephraclient.h"

#include "progressindicatorpage.h"
#include "quiboaccountplugin.h"
#include "quiboaccountregistrationpage.h"
#include "quiboaccountsetupcontext.h"
#include "quiboaccountwidget.h"
#include "termsofservicepage.h"

#include "infobanner.h"
#include "networksessionmanager.h"

#include "mapplicationwindow.h"
#include "mlabel.h"
#include "mscenemanager.h"
#include "mtextedit.h"

#include <Accounts/Account>
#include <Accounts/Manager>

#include <TelepathyQt/Account>
#include <TelepathyQt/AccountManager>
#include <TelepathyQt/PendingReady>
#include <TelepathyQt/Types>

#include <QDBusMessage>
#include <QSignalSpy>
#include <QProcess>
#include <QTest>

using namespace ZephraTest;

// Signs in and registers through the pages against the local service, then checks the events, the
// banners and the stored account. A test opens the page, acts through signIn() or
// openRegistration(), and waits with waitFor() for a name to turn up in m_run->events. That list
// grows until it is cleared, so a test with a second attempt clears it in between. storedName()
// reads the result back through a separate process. init() resets the service, the accounts and
// the banners before each test, and cleanup() destroys the run.
class TestSignInFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void signInAsDemoUser();
    void signInBeforeTheAccountExists();
    void signInRefused_data();
    void signInRefused();
    void stopDuringSignIn();
    void registerNewUser();
    void signInAfterRefusedRegistration();

private:
    bool openPage();
    bool signIn(const QString &name, const QString &password);
    QuiboAccountRegistrationPage *openRegistration();
    bool waitFor(const QString &event, int timeout = 20000);
    // The account as another reader of the database sees it.
    QString storedName();

    int m_argc = 1;
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<SignInRun> m_run;
};

void TestSignInFlow::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    QVERIFY(AccountsFixture::setUp());
    Tp::registerTypes(); // as the program's main() does
    installEnglish();
    // Set once for all tests, as none of them changes it: a sign-in here has to get through to the
    // service.
    AccountsUI::NetworkSessionManager::setBehaviour(AccountsUI::NetworkSessionManager::Ready);
}

void TestSignInFlow::init()
{
    QVERIFY(resetService());
    AccountsFixture::clear();
    AccountsUI::clearShownInfoBanners();
}

void TestSignInFlow::cleanup()
{
    m_run.reset();
}

bool TestSignInFlow::openPage()
{
    m_run.reset(new SignInRun(m_argc, m_argv));
    return m_run->open();
}

// Stops at the first step that fails. True means that the button was clicked, not that the sign-in
// worked; the outcome arrives later as events.
bool TestSignInFlow::signIn(const QString &name, const QString &password)
{
    UiDriver &ui = *m_run->ui;
    if (!ui.type(m_run->nameEdit(), name) || !ui.pressReturn() || !ui.type(m_run->passwordEdit(), password))
        return false;
    return m_run->reveal(m_run->signInButton()) && ui.click(m_run->signInButton());
}

// Gives null as soon as one step fails. The link is looked up with itemsBelow(), whether in sight
// or not, and reveal() pans to it before the click.
QuiboAccountRegistrationPage *TestSignInFlow::openRegistration()
{
    UiDriver &ui = *m_run->ui;
    MLabel *link = nullptr;
    for (MLabel *l : itemsBelow<MLabel>(m_run->widget)) {
        if (l->text() == qtTrId("qtn_acc_login_register_here"))
            link = l;
    }
    if (!m_run->reveal(link) || !ui.click(link) || !ui.waitForWindow<TermsOfServicePage>()
        || !ui.click(qtTrId("qtn_quib_tos_accept")))
        return nullptr;
    QuiboAccountRegistrationPage *page = ui.waitForWindow<QuiboAccountRegistrationPage>();
    // The page can be up while its tool bar buttons are still moving, and the caller's next click
    // may be on one of them.
    return page && waitForUi([this] { return m_run->toolBarSettled(); }) ? page : nullptr;
}

// Compares whole entries, such as "saved" or "failed:QuiboNameInUse". For an entry known only in
// part, use filter() as signInRefused() does. An older entry of the same name satisfies it too.
bool TestSignInFlow::waitFor(const QString &event, int timeout)
{
    return m_run->waitForEvents([&] { return m_run->events.contains(event); }, timeout);
}

// As an outside client reads it from the database (a second manager in this
// process would disturb the first one's hold on the database).
QString TestSignInFlow::storedName()
{
    QProcess agTool;
    agTool.start(QStringLiteral("ag-tool"), {QStringLiteral("get-account"), QString::number(m_run->account->id()),
                                             QStringLiteral("string:username")});
    // A tool that does not finish within 15 seconds gives an empty name, just as output without a
    // '=' does.
    if (!agTool.waitForFinished(15000))
        return QString();
    const QString out = QString::fromUtf8(agTool.readAllStandardOutput()).trimmed();
    // Takes what follows the last '=': output ending in "= demo.user" gives "demo.user" once
    // trimmed. With no '=' the index is -1 and the name is empty.
    const int eq = out.lastIndexOf(QLatin1Char('='));
    return eq < 0 ? QString() : out.mid(eq + 1).trimmed();
}

void TestSignInFlow::signInAsDemoUser()
{
    QVERIFY(openPage());
    QVERIFY2(signIn(QString::fromLatin1(DemoName), QString::fromLatin1(DemoPassword)),
             qPrintable(m_run->ui->lastError()));
    QVERIFY(m_run->ui->waitForWindow<ProgressIndicatorPage>());
    QVERIFY2(waitFor(QStringLiteral("saved")), qPrintable(m_run->events.join(QLatin1Char(' '))));
    QCOMPARE(m_run->events.filter(QStringLiteral("error")), QStringList());
    QCOMPARE(storedName(), QString::fromLatin1(DemoName));
    QVERIFY(m_run->account->credentialsId() != 0);
    // A word of what was done, then the end.
    QCOMPARE(m_run->bannerTexts(), QStringList{QStringLiteral("Signed in to Quibo as demo.user")});
    // Together with waitForQuit() below this pins the order: the banner is up while the plugin is
    // still running, and the quit follows.
    QVERIFY(!m_run->plugin->hasQuit());
    UI_TRY_VERIFY(!qobject_cast<ProgressIndicatorPage *>(m_run->ui->currentPage()));
    QVERIFY(m_run->waitForQuit(10000));
}

// The program shows the page before it makes the account; a press that
// comes in between is acted on once the account exists, and the sign-in is
// stored and saved on the process's own account.
void TestSignInFlow::signInBeforeTheAccountExists()
{
    m_run.reset(new SignInRun(m_argc, m_argv));
    QVERIFY(m_run->openNew());
    // The provider's name read plainly, before the account database.
    QCOMPARE(m_run->window->windowTitle(), QStringLiteral("Quibo"));
    UI_TRY_VERIFY(m_run->plugin->account());
    Accounts::Account *made = m_run->plugin->account();
    QCOMPARE(m_run->context->account(), made);
    QCOMPARE(made->providerName(), QStringLiteral("quibo"));
    // storedName() takes the ID from m_run->account, so it must point at the account the process
    // made itself.
    m_run->account = made;

    // As if the press came before the first frame.
    m_run->context->setAccount(nullptr);
    QVERIFY2(signIn(QString::fromLatin1(DemoName), QString::fromLatin1(DemoPassword)),
             qPrintable(m_run->ui->lastError()));
    // Gives a sign-in that wrongly starts without an account time to show in the events, which
    // must still be empty afterwards.
    QTest::qWait(200);
    QCOMPARE(m_run->events, QStringList());
    m_run->context->setAccount(made);
    // Comes after setAccount(), because the press that was held back is acted on now and needs the
    // account in the context.
    Q_EMIT m_run->plugin->accountReady();
    QVERIFY2(waitFor(QStringLiteral("saved")), qPrintable(m_run->events.join(QLatin1Char(' '))));
    // Exactly one, so the held press is neither lost nor acted on twice.
    QCOMPARE(m_run->events.filter(QStringLiteral("validating")).size(), 1);
    QCOMPARE(m_run->events.filter(QStringLiteral("error")), QStringList());
    QCOMPARE(storedName(), QString::fromLatin1(DemoName));
    QVERIFY(made->credentialsId() != 0);
}

void TestSignInFlow::signInRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<bool>("passwordCleared");
    const QString refused = QStringLiteral("Sign-in failed. Check the name and the password you typed.");
    const QString unreachable = QStringLiteral("Could not connect to Quibo. Try again later.");
    // The rows fall into two kinds. With an empty fault the service itself refuses the name or
    // password, and the password field is cleared. With a fault the connection fails although the
    // password is right, so it stays in the field for the next attempt.
    QTest::newRow("wrong password") << DemoName << "Quibo-Demo-2" << "" << refused << true;
    QTest::newRow("unknown name") << "nobody.here" << "Whatever-1" << "" << refused << true;
    QTest::newRow("service fails the connection")
        << DemoName << DemoPassword << "org.freedesktop.Telepathy.Error.NetworkError" << unreachable << false;
    QTest::newRow("service busy") << DemoName << DemoPassword << "org.freedesktop.Telepathy.Error.ServiceBusy"
                                  << unreachable << false;
}

void TestSignInFlow::signInRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, fault);
    QFETCH(QString, banner);
    QFETCH(bool, passwordCleared);
    // Every sign-in fails, also those of accounts stored by earlier cases that
    // Mission Control keeps bringing online.
    if (!fault.isEmpty())
        QVERIFY(controlOk(QStringLiteral("SetFault"), {QStringLiteral("Connect"), fault, QStringLiteral("test"), 0u, -1}));
    QVERIFY(openPage());
    QVERIFY2(signIn(name, password), qPrintable(m_run->ui->lastError()));
    // filter() finds entries that contain "error0:", so whatever follows the colon does not matter
    // here.
    QVERIFY(m_run->waitForEvents([this] { return !m_run->events.filter(QStringLiteral("error0:")).isEmpty(); }, 20000));
    UI_TRY_VERIFY(!qobject_cast<ProgressIndicatorPage *>(m_run->ui->currentPage()));
    QCOMPARE(m_run->bannerTexts(), QStringList{banner});
    QCOMPARE(m_run->nameEdit()->text(), name);
    QCOMPARE(m_run->passwordEdit()->text(), passwordCleared ? QString() : password);
    QVERIFY(!m_run->events.contains(QStringLiteral("stored")));

    // The page is ready for another attempt, which goes through.
    QVERIFY(controlOk(QStringLiteral("ClearFaults")));
    AccountsUI::clearShownInfoBanners();
    m_run->events.clear();
    // The refused name is still in its field, as checked above, and in two of the rows so is the
    // password. Both go before signIn() types again.
    QVERIFY(m_run->erase(m_run->nameEdit()));
    QVERIFY(m_run->erase(m_run->passwordEdit()));
    QVERIFY(signIn(QString::fromLatin1(DemoName), QString::fromLatin1(DemoPassword)));
    QVERIFY2(waitFor(QStringLiteral("saved")), qPrintable(m_run->events.join(QLatin1Char(' '))));
    QCOMPARE(storedName(), QString::fromLatin1(DemoName));
}

void TestSignInFlow::stopDuringSignIn()
{
    // The service takes its time with this sign-in.
    QVERIFY(controlOk(QStringLiteral("SetFault"), {QStringLiteral("Connect"), QString(), QString(), 1500u, -1}));
    QVERIFY(openPage());
    QVERIFY(signIn(QString::fromLatin1(DemoName), QString::fromLatin1(DemoPassword)));
    QVERIFY(m_run->ui->waitForWindow<ProgressIndicatorPage>());
    UI_VERIFY(*m_run->ui, click(qtTrId("qtn_comm_cancel")));
    UI_TRY_VERIFY(!qobject_cast<ProgressIndicatorPage *>(m_run->ui->currentPage()));
    // Stopping is recorded as an error entry with nothing after the colon, and the checks below
    // expect no banner for it.
    QCOMPARE(m_run->events, (QStringList{"validating", "error0:"}));

    // The late answer of the service changes nothing.
    QSignalSpy anything(m_run->context, &AccountsUI::AbstractSetupContext::validated);
    // The wait of 2500 is longer than the 1500 given to SetFault, so the late answer falls inside
    // it. wait() returns false when no signal came, which is what is wanted.
    QVERIFY(!anything.wait(2500));
    QCOMPARE(m_run->events, (QStringList{"validating", "error0:"}));
    QCOMPARE(m_run->bannerTexts(), QStringList());
    QCOMPARE(storedName(), QString());
}

void TestSignInFlow::registerNewUser()
{
    QVERIFY(openPage());
    QuiboAccountRegistrationPage *page = openRegistration();
    QVERIFY2(page, qPrintable(m_run->ui->lastError()));
    QVERIFY(m_run->fillRegistration(page, {"Nora Newcomer", "nora.newcomer", "Fresh-Start-9", "Fresh-Start-9",
                                           "nora@quibo.example"}));
    UI_VERIFY(*m_run->ui, click(qtTrId("qtn_quib_register_button")));
    QVERIFY(m_run->ui->waitForWindow<ProgressIndicatorPage>());
    QVERIFY2(waitFor(QStringLiteral("saved")), qPrintable(m_run->events.join(QLatin1Char(' '))));
    QCOMPARE(storedName(), QStringLiteral("nora.newcomer"));
    QCOMPARE(m_run->bannerTexts(),
             QStringList{QStringLiteral("Quibo account nora.newcomer created. You are signed in.")});
    QVERIFY(m_run->waitForQuit(10000));
    // The service knows the new user.
    const QDBusMessage state = control(QStringLiteral("UserState"), {QStringLiteral("nora.newcomer")});
    QCOMPARE(state.type(), QDBusMessage::ReplyMessage);
    QVERIFY(state.arguments().value(0).toString().contains(QStringLiteral("nora@quibo.example")));

    // Mission Control brings the new account online with what was stored:
    // the name and the sign-on credentials, no password of its own.
    Tp::AccountManagerPtr manager = Tp::AccountManager::create(QDBusConnection::sessionBus());
    Tp::PendingReady *ready = manager->becomeReady();
    // A PendingOperation reports its end through the event loop, so a spy made after becomeReady()
    // still catches the signal.
    QSignalSpy managerReady(ready, &Tp::PendingOperation::finished);
    QVERIFY(managerReady.wait(30000));
    QVERIFY(!ready->isError());
    Tp::AccountPtr account;
    // Searches all accounts on each call and keeps the match in `account`. It goes by the
    // "account" parameter, since accounts of earlier tests may be listed as well.
    const auto found = [&] {
            for (const Tp::AccountPtr &a : manager->allAccounts()) {
                if (a->parameters().value(QStringLiteral("account")).toString() == QLatin1String("nora.newcomer"))
                    account = a;
            }
            return !account.isNull();
        };
    QVERIFY(waitUntil(manager.data(), &Tp::AccountManager::newAccount, found, 20000));
    QVERIFY(!account->parameters().contains(QStringLiteral("password")));
    QVERIFY(account->parameters().value(QStringLiteral("CredentialsId")).toUInt() != 0);
    // The result is not checked here: if the wait runs out, the compare below fails and prints the
    // status that was reached as a number.
    waitUntil(account.data(), &Tp::Account::connectionStatusChanged,
              [&account] { return account->connectionStatus() == Tp::ConnectionStatusConnected; }, 30000);
    QCOMPARE(int(account->connectionStatus()), int(Tp::ConnectionStatusConnected));
    QCOMPARE(account->normalizedName(), QStringLiteral("nora.newcomer"));
}

void TestSignInFlow::signInAfterRefusedRegistration()
{
    QVERIFY(openPage());
    UiDriver &ui = *m_run->ui;
    QuiboAccountRegistrationPage *page = openRegistration();
    QVERIFY(page);
    // The Quibo name belongs to the demo user already, so the service refuses it with
    // QuiboNameInUse. The empty first text leaves the full name field alone.
    QVERIFY(m_run->fillRegistration(page, {"", QString::fromLatin1(DemoName), "Other-Pass-8", "Other-Pass-8",
                                           "again@quibo.example"}));
    UI_VERIFY(ui, click(qtTrId("qtn_quib_register_button")));
    QVERIFY(waitFor(QStringLiteral("failed:QuiboNameInUse")));
    // The registration page tells; the sign-in view keeps quiet.
    UI_TRY_COMPARE(m_run->bannerTexts(), QStringList{qtTrId("qtn_quib_name_unavailable")});
    QCOMPARE(ui.currentPage(), page);
    // The flag is still set after the refusal. The sign-in further down has to clear it, or its
    // answer would be taken for one to the registration.
    QVERIFY(m_run->widget->registrationFlag());

    UI_VERIFY(ui, click(qtTrId("qtn_comm_cancel")));
    UI_TRY_VERIFY(ui.currentPage() != page);
    AccountsUI::clearShownInfoBanners();
    m_run->events.clear();
    // A wrong password first: the sign-in view, not the registration page, answers.
    QVERIFY(signIn(QString::fromLatin1(DemoName), QStringLiteral("Not-It-1")));
    QVERIFY(waitFor(QStringLiteral("failed:AuthenticationFailed")));
    QCOMPARE(m_run->widget->registrationFlag(), false);
    UI_TRY_COMPARE(m_run->bannerTexts(), QStringList{qtTrId("qtn_acc_auth_failed_infobanner")});
    QVERIFY(m_run->passwordEdit()->text().isEmpty());

    // The refusal emptied the password field but the name is still there, so only the password is
    // typed instead of calling signIn(), which types both.
    m_run->events.clear();
    UI_VERIFY(ui, type(m_run->passwordEdit(), QString::fromLatin1(DemoPassword)));
    QVERIFY(m_run->reveal(m_run->signInButton()));
    UI_VERIFY(ui, click(m_run->signInButton()));
    QVERIFY2(waitFor(QStringLiteral("saved")), qPrintable(m_run->events.join(QLatin1Char(' '))));
    QCOMPARE(storedName(), QString::fromLatin1(DemoName));
}

QTEST_MAIN(TestSignInFlow)
#include "tst_signinflow.moc"
