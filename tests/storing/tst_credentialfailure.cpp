// A proved account whose credentials cannot be stored: signond cannot keep
// them in this session. The user is told, the framework saves nothing.
#include "signalwait.h"
#include <QDBusServiceWatcher>
#include "accountsfixture.h"
#include "sessionbus.h"
#include "storingfixture.h"
#include "zephraclient.h"

#include "quiboaccountplugin.h"
#include "quiboaccountsetupcontext.h"

#include "infobanner.h"
#include "networksessionmanager.h"

#include <Accounts/Account>
#include <Accounts/Manager>
#include <Accounts/Service>

#include <TelepathyQt/AccountManager>
#include <TelepathyQt/PendingReady>
#include <TelepathyQt/Types>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace ZephraTest;

namespace {
const QString SignOnService = QStringLiteral("com.google.code.AccountsSSO.SingleSignOn");
}

// Three ways the sign-on store can fail, one after the other in one session: signond leaves the
// bus on starting, it cannot be started, and its name is held by an object that stays silent.
// QtTest runs the slots in the order declared, and that order matters: signOnNotInstalled deletes
// the service file from which the first two cases start signond, and the last case claims the name
// that is free after that.
class TestCredentialFailure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void signOnUnavailable();
    void otherAccountGivenBack();
    void signOnNotInstalled();
    void signOnNeverAnswers();

private:
    int m_argc = 1;
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
    Tp::AccountManagerPtr m_accounts;
};

void TestCredentialFailure::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    // How long a setup context waits for the sign-on store.
    qputenv("QUIBO_CREDENTIALS_TIMEOUT_MS", "3000");
    Tp::registerTypes();
    QVERIFY(AccountsFixture::setUp());
    AccountsUI::NetworkSessionManager::setBehaviour(AccountsUI::NetworkSessionManager::Ready);
    QVERIFY(resetService());
    // Mission Control runs before any case, as on a device: started later (by
    // a case's account removal), it would end the proving connection of the
    // next case as one it does not know.
    m_accounts = Tp::AccountManager::create();
    QVERIFY(finishes(m_accounts->becomeReady()));

    // signond starts on demand in this session, but with a storage place it
    // cannot create: it leaves the bus without answering.
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // A signond already on the bus would keep the environment it was started with; the storage
    // place set next reaches services that the bus starts from then on.
    QVERIFY(!bus->isServiceRegistered(SignOnService).value());
    QVERIFY(updateActivationEnvironment({{QStringLiteral("SSO_STORAGE_PATH"), QStringLiteral("/dev/null/signond")}}));
}

// Follows a failed store through the event list, the log, the banner and last the account itself.
// QCOMPARE and QVERIFY leave the function on failure, so the size checks keep at(3) and first()
// from reading past the end of a shorter list.
void TestCredentialFailure::signOnUnavailable()
{
    LogCapture log;
    FrameworkRun run(m_argc, m_argv);
    QVERIFY(run.open());
    run.signIn(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    QVERIFY(run.waitUntilDone());

    QCOMPARE(run.events.size(), 4);
    QCOMPARE(run.events.mid(0, 3), QStringList({QStringLiteral("validating"), QStringLiteral("validated"),
                                                QStringLiteral("credentialStored:0")}));
    QVERIFY(run.events.at(3).startsWith(QStringLiteral("error0:")));
    // "error0:" has seven characters, so mid(7) leaves the message: "error0:abc" gives "abc". Its
    // wording is not fixed here; it has to be non-empty and stand in the log line too.
    const QString message = run.events.at(3).mid(7);
    QVERIFY(!message.isEmpty());

    const QStringList lines = log.containing(QStringLiteral("QuiboAccountSetupContext :: Storing credentials failed :: error code"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral(" | error message: ")) && lines.first().contains(message),
             qPrintable(lines.first()));
    const QList<AccountsUI::ShownBanner> banners = AccountsUI::shownInfoBanners();
    QCOMPARE(banners.size(), 1);
    QCOMPARE(banners.first().text, qtTrId("qtn_acc_creds_store_fail"));
    QCOMPARE(banners.first().type, 0);
    QCOMPARE(banners.first().timeout, 3000u);
    QCOMPARE(banners.first().feedback, QStringLiteral("warning_snd"));

    // Nothing is stored or saved later.
    const QStringList before = run.events;
    QSignalSpy saved(run.plugin.get(), &AccountsUI::ProviderPluginProcess::accountSaved);
    // wait() runs the event loop for 1.5 s and returns false if no signal came, so a save or a
    // second error that comes late still shows in this check or in the event list compared next.
    QVERIFY(!saved.wait(1500));
    QCOMPARE(run.events, before);
    // libaccounts hands out an id when an account is first written to the database; 0 means this
    // one was not.
    QCOMPARE(run.account->id(), Accounts::AccountId(0));

    // What store() wrote stays, to be saved; the credential ids are not there.
    Accounts::Account *account = run.account;
    // The test does the write the framework left out. This puts the demo name in the database,
    // which is why a later case has to clear it before signing in again.
    QVERIFY(AccountsFixture::sync(account));
    account->selectService(Accounts::Service());
    QCOMPARE(account->displayName(), QLatin1String(DemoName));
    QCOMPARE(account->valueAsString(QStringLiteral("username")), QLatin1String(DemoName));
    QCOMPARE(account->value(QStringLiteral("CredentialsId")), QVariant());
    account->selectService(account->services().first());
    QCOMPARE(account->valueAsString(QStringLiteral("org.freedesktop.Telepathy.Account.Interface.Addressing.DRAFT.URISchemes")),
             QStringLiteral("tel;"));
    QCOMPARE(account->value(QStringLiteral("parameters/CredentialsId")), QVariant());

    QVERIFY(log.containing(QLatin1String(DemoPassword)).isEmpty());
}

void TestCredentialFailure::otherAccountGivenBack()
{
    // The user agreed to disable another account for this one.
    AccountsFixture::clear();
    AccountsUI::clearShownInfoBanners();
    Accounts::Account *other = AccountsFixture::createAccount(QStringLiteral("quibo"), QStringLiteral("mia.other"));
    QVERIFY(other);
    FrameworkRun run(m_argc, m_argv);
    QVERIFY(run.open());
    run.signIn(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    QVERIFY(run.answerBox(qtTrId("qtn_comm_yes")));
    QVERIFY(run.waitUntilDone());
    QCOMPARE(run.events.mid(0, 3), QStringList({QStringLiteral("validating"), QStringLiteral("validated"),
                                                QStringLiteral("credentialStored:0")}));
    // The new account is not stored: the other one is enabled again.
    QTRY_VERIFY_WITH_TIMEOUT(AccountsFixture::manager()->accountListEnabled().contains(other->id()), 10000);
    other->selectService(Accounts::Service());
    QVERIFY(other->enabled());
}

// With its service file gone the bus refuses to start signond, so the plugin gets an error from
// the bus itself, not from a process that started and left.
void TestCredentialFailure::signOnNotInstalled()
{
    // signond cannot be started at all.
    QVERIFY(QFile::remove(qEnvironmentVariable("QUIBO_PRIVATE_ROOT") + QStringLiteral("/services/")
                          + SignOnService + QStringLiteral(".service")));
    // The bus daemon works from what it read of its service directories; the reload makes it drop
    // the deleted entry before the sign-in asks for signond.
    const QDBusMessage reload = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
    QVERIFY2(reload.type() == QDBusMessage::ReplyMessage, qPrintable(reload.errorMessage()));
    // An instance started by an earlier case may still own the name. The watcher is there before
    // the name is looked up, so a release between the two is not missed.
    QDBusServiceWatcher signond(SignOnService, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForUnregistration);
    QVERIFY(waitUntil(&signond, &QDBusServiceWatcher::serviceUnregistered,
                      [] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(SignOnService).value(); },
                      5000));
    AccountsUI::clearShownInfoBanners();
    AccountsFixture::clear(); // the first case left the name in the database

    FrameworkRun run(m_argc, m_argv);
    QVERIFY(run.open());
    run.signIn(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    QVERIFY(run.waitUntilDone());
    QCOMPARE(run.events.mid(0, 3), QStringList({QStringLiteral("validating"), QStringLiteral("validated"),
                                                QStringLiteral("credentialStored:0")}));
    QCOMPARE(run.events.size(), 4);
    QVERIFY(run.events.at(3).startsWith(QStringLiteral("error0:")));
    QCOMPARE(AccountsUI::shownInfoBanners().size(), 1);
    QCOMPARE(AccountsUI::shownInfoBanners().first().text, qtTrId("qtn_acc_creds_store_fail"));
}

void TestCredentialFailure::signOnNeverAnswers()
{
    // A second connection makes the silent object a separate peer: Qt answers a call to a name
    // owned by the calling connection inside the process, while this one goes over the bus.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("silent"));
    SilentService silent;
    // SubPath sends calls for "/" and for paths below it to the one object, so it does not matter
    // which object the client addresses. It is registered before the name, so the first call
    // already finds it.
    QVERIFY(other.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath));
    QVERIFY(other.registerService(SignOnService));
    AccountsUI::clearShownInfoBanners();
    AccountsFixture::clear();

    LogCapture log;
    FrameworkRun run(m_argc, m_argv);
    QVERIFY(run.open());
    run.signIn(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    // The setup context gives up after the 3 s set in initTestCase; 20 s leaves room for the
    // sign-in before it.
    QVERIFY(run.waitUntilDone(20000));
    QCOMPARE(run.events, QStringList({QStringLiteral("validating"), QStringLiteral("validated"),
                                      QStringLiteral("credentialStored:0"),
                                      QStringLiteral("error0:the sign-on store did not answer")}));
    QCOMPARE(AccountsUI::shownInfoBanners().size(), 1);
    QCOMPARE(log.containing(QStringLiteral("Storing credentials failed")).size(), 1);
    other.unregisterService(SignOnService);
    QDBusConnection::disconnectFromBus(QStringLiteral("silent"));
}

QTEST_MAIN(TestCredentialFailure)
#include "tst_credentialfailure.moc"
