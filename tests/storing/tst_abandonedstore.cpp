// Stores that are given up on leave nothing behind: a sign-on store that
// answers after the wait ended, and a Mission Control that never answers.
#include "accountsfixture.h"
#include "sessionbus.h"
#include "signalwait.h"
#include "storingfixture.h"
#include "zephraclient.h"

#include "quiboaccountplugin.h"
#include "quiboaccountsetupcontext.h"

#include "infobanner.h"
#include "networksessionmanager.h"

#include <Accounts/Account>
#include <Accounts/Manager>

#include <SignOn/Error>
#include <SignOn/Identity>
#include <SignOn/IdentityInfo>

#include <TelepathyQt/Types>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/types.h>

using namespace ZephraTest;

namespace {
const QString SignOnService = QStringLiteral("com.google.code.AccountsSSO.SingleSignOn");
const QString AccountManager = QStringLiteral("org.freedesktop.Telepathy.AccountManager");
const QString Token = QStringLiteral("account-plugin-quibo::quibo-access");

quint32 storeProbe()
{
    return storeIdentity(Token);
}
} // namespace

class TestAbandonedStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void lateCredentialsRemoved();
    void windowClosedWhileSignOnOwes();
    void missionControlNeverAnswers();
    void accountDatabaseRefuses();

private:
    // Members, so that the argument count and strings outlive every FrameworkRun that is handed
    // them. The count is passed by reference and therefore needs a variable.
    int m_argc = 1;
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
    // Stays registered on the bus for all the cases, so it must live as long as the test object.
    SilentService m_silent;
};

void TestAbandonedStore::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    Tp::registerTypes();
    QVERIFY(AccountsFixture::setUp());
    AccountsUI::NetworkSessionManager::setBehaviour(AccountsUI::NetworkSessionManager::Ready);
    QVERIFY(resetService());
    // Mission Control is taken by a service that never answers.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("silent"));
    // SubPath makes the object take calls to every path below the root as well. The named
    // connection stays open when the local handle goes out of scope, because Qt keeps it until
    // disconnectFromBus().
    QVERIFY(other.registerVirtualObject(QStringLiteral("/"), &m_silent, QDBusConnection::SubPath));
    // The name is claimed after the object is in place, so no call can arrive before there is
    // something to swallow it.
    QVERIFY(other.registerService(AccountManager));
}

// Order matters here: the probe gets signond running so that it has a pid, the run is opened while
// signond still works, and signond is stopped just for the sign-in. The store request then waits
// in its queue past the 1000 ms limit and is carried out after SIGCONT.
void TestAbandonedStore::lateCredentialsRemoved()
{
    const quint32 probe = storeProbe();
    QVERIFY(probe != 0);
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(SignOnService);
    QVERIFY(pid.isValid());

    // signond stands still while the store waits, and goes on after the wait ended.
    qputenv("QUIBO_CREDENTIALS_TIMEOUT_MS", "1000");
    LogCapture log;
    FrameworkRun run(m_argc, m_argv);
    QVERIFY(run.open());
    QVERIFY(kill(pid_t(pid.value()), SIGSTOP) == 0);
    run.signIn(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    // Kept in a variable and checked later, because a failing QVERIFY returns at once and would
    // leave signond stopped and the timeout variable set.
    const bool done = run.waitUntilDone();
    QVERIFY(kill(pid_t(pid.value()), SIGCONT) == 0);
    qunsetenv("QUIBO_CREDENTIALS_TIMEOUT_MS");
    QVERIFY(done);
    QCOMPARE(run.events.last(), QStringLiteral("error0:the sign-on store did not answer"));

    log.waitFor(QStringLiteral("credentials stored after the wait ended; removing them"), 20000);
    QCOMPARE(log.containing(QStringLiteral("credentials stored after the wait ended; removing them")).size(), 1);
    // The identity made after the probe went again; the probe stays.
    QTRY_COMPARE_WITH_TIMEOUT(identityAnswers(probe + 1), 0, 20000);
    // With a probe id of 1, the run's identity is 2. The probe still answering shows that the 0
    // for its neighbour does not come from a signond that refuses everything.
    QCOMPARE(identityAnswers(probe), 1);
    // Checked last, so that a save set off by the late answer would be seen too.
    QVERIFY(!run.events.contains(QStringLiteral("saved")));
}

void TestAbandonedStore::windowClosedWhileSignOnOwes()
{
    AccountsFixture::clear();
    const quint32 probe = storeProbe();
    QVERIFY(probe != 0);
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(SignOnService);
    QVERIFY(pid.isValid());

    LogCapture log;
    FrameworkRun run(m_argc, m_argv);
    QVERIFY(run.open());
    QVERIFY(kill(pid_t(pid.value()), SIGSTOP) == 0);
    run.signIn(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    const bool proved = run.waitForEvents([&run] { return run.events.contains(QStringLiteral("validated")); }, 20000);
    // The window closes while signond stands still; signond goes on later.
    run.plugin->quit();
    QTimer::singleShot(1000, [&pid] { kill(pid_t(pid.value()), SIGCONT); });
    QElapsedTimer settling;
    settling.start();
    run.context->settle();
    if (settling.elapsed() < 1000)
        kill(pid_t(pid.value()), SIGCONT);
    QVERIFY(proved);
    QVERIFY2(settling.elapsed() >= 900 && settling.elapsed() < 20000, qPrintable(QString::number(settling.elapsed())));

    // What came too late was removed before the process could end.
    QCOMPARE(log.containing(QStringLiteral("credentials stored after the wait ended; removing them")).size(), 1);
    QCOMPARE(identityAnswers(probe + 1), 0);
    QCOMPARE(identityAnswers(probe), 1);
    QVERIFY(!run.events.contains(QStringLiteral("stored")));
}

void TestAbandonedStore::missionControlNeverAnswers()
{
    AccountsUI::clearShownInfoBanners();
    AccountsFixture::clear();
    qputenv("QUIBO_LINK_TIMEOUT_MS", "1500");
    LogCapture log;
    FrameworkRun run(m_argc, m_argv);
    QVERIFY(run.open());
    uint credentialsId = 0;
    connect(run.account, &Accounts::Account::synced, this, [&run, &credentialsId] {
        run.account->selectService(Accounts::Service());
        if (!credentialsId)
            credentialsId = run.account->value(QStringLiteral("CredentialsId")).toUInt();
    });
    run.signIn(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    QVERIFY(run.waitUntilDone(30000));
    qunsetenv("QUIBO_LINK_TIMEOUT_MS");
    QCOMPARE(run.events.last(), QStringLiteral("quit"));
    QVERIFY(credentialsId != 0);
    QCOMPARE(log.containing(QStringLiteral("Mission Control did not answer within 1500 ms")).size(), 1);
    QCOMPARE(AccountsUI::shownInfoBanners().size(), 1);
    QCOMPARE(AccountsUI::shownInfoBanners().first().text, qtTrId("qtn_acc_account_not_added"));

    // No half-made account: not in the database, not in signond.
QVERIFY(waitUntil(AccountsFixture::manager(), &Accounts::Manager::accountRemoved,
                      [] { return AccountsFixture::manager()->accountList().isEmpty(); }, 10000));
    // Polled, because signond removes the identity in its own time. A -1 for no answer does not
    // pass as removed.
    QTRY_COMPARE_WITH_TIMEOUT(identityAnswers(credentialsId), 0, 20000);
}

void TestAbandonedStore::accountDatabaseRefuses()
{
    AccountsUI::clearShownInfoBanners();
    AccountsFixture::clear();
    const quint32 probe = storeProbe();
    QVERIFY(probe != 0);
    // Another process holds the account database locked for writing.
    QProcess locker;
    QVERIFY(AccountsFixture::lockDatabase(&locker));
    qputenv("QUIBO_SAVE_TIMEOUT_MS", "2000");
    LogCapture log;
    FrameworkRun run(m_argc, m_argv);
    qunsetenv("QUIBO_SAVE_TIMEOUT_MS");
    QVERIFY(run.open());
    run.signIn(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    const bool done = run.waitUntilDone(40000);
    QSignalSpy created(AccountsFixture::manager(), &Accounts::Manager::accountCreated);
    locker.kill();
    locker.waitForFinished();
    QVERIFY(done);
    QCOMPARE(run.events.last(), QStringLiteral("quit"));
    QCOMPARE(log.containing(QStringLiteral("saving the account did not finish within 2000 ms")).size(), 1);
    QCOMPARE(AccountsUI::shownInfoBanners().size(), 1);
    QCOMPARE(AccountsUI::shownInfoBanners().first().text, qtTrId("qtn_acc_account_not_added"));
    // The credentials stored for it went again, and the write libaccounts
    // still had queued does not bring the account back.
    QTRY_COMPARE_WITH_TIMEOUT(identityAnswers(probe + 1), 0, 20000);
    created.wait(3000);
QVERIFY(waitUntil(AccountsFixture::manager(), &Accounts::Manager::accountRemoved,
                      [] { return AccountsFixture::manager()->accountList().isEmpty(); }, 10000));
}

QTEST_MAIN(TestAbandonedStore)
#include "tst_abandonedstore.moc"
