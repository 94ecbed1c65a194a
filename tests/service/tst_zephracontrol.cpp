// The service's control object (faults, drops, restarts) and its store on
// disk across restarts, including a damaged user file.
#include "sessionbus.h"
#include "signalwait.h"
#include <QDBusServiceWatcher>
#include "zephraclient.h"

#include <TelepathyQt/Connection>
#include <TelepathyQt/Constants>
#include <TelepathyQt/Debug>
#include <TelepathyQt/Types>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace ZephraTest;

namespace {

// A user called ann has the file quibo-service/users/ann.json under the generic data directory.
// The test process and the service must resolve the same directory, since damagedFileIsLeftAlone()
// writes here and expects the service to meet the damage.
QString userFile(const QString &name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/quibo-service/users/") + name + QStringLiteral(".json");
}

// Blocks until the service has answered, so callers can read error() from the returned reply at
// once. Tests that need the call to be still pending send SetAliases themselves. The connection
// must be signed in and offer the aliasing interface.
QDBusPendingReply<> setAlias(const Tp::ConnectionPtr &connection, const QString &alias)
{
    auto *aliasing = connection->optionalInterface<Tp::Client::ConnectionInterfaceAliasingInterface>();
    Tp::AliasMap aliases;
    aliases.insert(connection->selfHandle(), alias);
    QDBusPendingReply<> reply = aliasing->SetAliases(aliases);
    reply.waitForFinished();
    return reply;
}

// Succeeds once the bus name no longer belongs to the process that owned it before, which does not
// mean that a new one is running. With ":1.7" as the old owner, both an empty owner and ":1.9" end
// the wait. It returns false if nobody owned the name, Exit was refused or 20 seconds passed.
bool restartService()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // Subscribed before Exit is sent, so the bus reports the change of owner however quickly the
    // service leaves.
    QDBusServiceWatcher owner(QLatin1String(BusName), QDBusConnection::sessionBus(),
                              QDBusServiceWatcher::WatchForOwnerChange);
    // The unique name differs for each process that joins the bus, so comparing it tells a
    // reactivated service from the old one, which the well-known name alone cannot do.
    const QString before = bus->serviceOwner(QLatin1String(BusName)).value();
    if (before.isEmpty() || !controlOk(QStringLiteral("Exit"), {0}))
        return false;
    // Gone, or already activated again by a client's call: another owner.
    return waitUntil(&owner, &QDBusServiceWatcher::serviceOwnerChanged,
                     [bus, before] { return bus->serviceOwner(QLatin1String(BusName)).value() != before; }, 20000);
}

} // namespace

// Each test signs in as the demo user or a user it adds, drives the service through its control
// object and checks what the Telepathy client sees. mClient is shared by the tests, but one that
// restarts the service goes on with a Client of its own.
class TestControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void failedCall_data();
    void failedCall();
    void faultCountRunsOut();
    void delayedCallStillAnswers();
    void connectionEndsDuringDelayedCall();
    void refusedRoundTrip_data();
    void refusedRoundTrip();
    void endConnections();
    void addedUserSignsIn();
    void changesSurviveRestart();
    void damagedFileIsLeftAlone();
    void exitEndsTheProcess_data();
    void exitEndsTheProcess();

private:
    // Goes through mClient, so it is not for use after restartService() within the same test.
    // Callers check connected before they touch the connection.
    Outcome signInDemo() { return mClient.connect(signInParameters(QLatin1String(DemoName), QLatin1String(DemoPassword))); }
    Client mClient;
};

void TestControl::initTestCase()
{
    // Types such as AliasMap must be registered before they can travel over D-Bus, so this
    // precedes every call. The warnings are off because the tests provoke errors on purpose.
    Tp::registerTypes();
    Tp::enableWarnings(false);
    QVERIFY(mClient.ready());
}

// Runs before each test and each data row. A failed check returns from its test at once and skips
// the disconnect at its end, so the next row depends on this reset. If the reset fails, the row is
// not run.
void TestControl::init()
{
    QVERIFY(resetService());
}

void TestControl::failedCall_data()
{
    QTest::addColumn<QString>("errorName");
    QTest::newRow("network error") << QString(TP_QT_ERROR_NETWORK_ERROR);
    QTest::newRow("service busy") << QString(TP_QT_ERROR_SERVICE_BUSY);
}

void TestControl::failedCall()
{
    QFETCH(QString, errorName);
    Outcome o = signInDemo();
    QVERIFY(o.connected);
    // The arguments are the method to hit, the error to answer with, its message, a delay in
    // milliseconds and how many calls are affected. A count of -1 does not run out, so both calls
    // below fail until ClearFaults.
    QVERIFY(controlOk(QStringLiteral("SetFault"), {QStringLiteral("SetAliases"), errorName, QStringLiteral("injected"), 0u, -1}));
    QCOMPARE(setAlias(o.connection, QStringLiteral("First")).error().name(), errorName);
    QCOMPARE(setAlias(o.connection, QStringLiteral("Second")).error().name(), errorName);
    QVERIFY(controlOk(QStringLiteral("ClearFaults")));
    QVERIFY(!setAlias(o.connection, QStringLiteral("Third")).isError());
    QVERIFY(mClient.disconnect(o.connection));
}

void TestControl::faultCountRunsOut()
{
    Outcome o = signInDemo();
    QVERIFY(o.connected);
    // With a count of 1 the first call uses the fault up, and the second gets through without
    // ClearFaults.
    QVERIFY(controlOk(QStringLiteral("SetFault"), {QStringLiteral("SetAliases"), QString(TP_QT_ERROR_NETWORK_ERROR), QString(), 0u, 1}));
    QVERIFY(setAlias(o.connection, QStringLiteral("First")).isError());
    QVERIFY(!setAlias(o.connection, QStringLiteral("Second")).isError());
    QVERIFY(mClient.disconnect(o.connection));
}

void TestControl::delayedCallStillAnswers()
{
    Outcome o = signInDemo();
    QVERIFY(o.connected);
    // Only a delay: the call succeeds, and the service answers others meanwhile.
    QVERIFY(controlOk(QStringLiteral("SetFault"), {QStringLiteral("SetAliases"), QString(), QString(), 300u, 1}));
    auto *aliasing = o.connection->optionalInterface<Tp::Client::ConnectionInterfaceAliasingInterface>();
    Tp::AliasMap aliases;
    aliases.insert(o.connection->selfHandle(), QStringLiteral("Slow"));
    // Sent without waiting, unlike setAlias(), so that the control call below can go out while
    // this one is held back.
    QDBusPendingCallWatcher slow(aliasing->SetAliases(aliases));
    QSignalSpy slowDone(&slow, &QDBusPendingCallWatcher::finished);
    QVERIFY(controlOk(QStringLiteral("Connections")));
    // The reply may already have been delivered during the control call. Waiting for another
    // signal would then time out, so the count is looked at first.
    QVERIFY(slowDone.count() || slowDone.wait(10000));
    QVERIFY(!slow.isError());
    QVERIFY(mClient.disconnect(o.connection));
}

// Ends the connection while one of its calls is held back for a second. Both outcomes of the race
// are allowed, so the test checks that they are consistent and not which one happens.
void TestControl::connectionEndsDuringDelayedCall()
{
    Outcome o = signInDemo();
    QVERIFY(o.connected);
    QVERIFY(controlOk(QStringLiteral("SetFault"), {QStringLiteral("SetAliases"), QString(), QString(), 1000u, 1}));
    auto *aliasing = o.connection->optionalInterface<Tp::Client::ConnectionInterfaceAliasingInterface>();
    Tp::AliasMap aliases;
    aliases.insert(o.connection->selfHandle(), QStringLiteral("Too Late"));
    QDBusPendingCallWatcher slow(aliasing->SetAliases(aliases));
    QSignalSpy slowDone(&slow, &QDBusPendingCallWatcher::finished);
    QVERIFY(controlOk(QStringLiteral("EndConnections"), {QString(TP_QT_ERROR_NETWORK_ERROR), 2u}));
    QVERIFY(slowDone.count() || slowDone.wait(10000));
    // The service may take the end before or after the slow call; either way
    // its answer and what it stored agree, and it lives on.
    const bool accepted = !slow.isError();
    if (!accepted)
        QCOMPARE(slow.error().name(), QString(TP_QT_ERROR_DISCONNECTED));
    // Signing in again shows that the service survived answering a call whose connection had
    // ended.
    o = signInDemo();
    QVERIFY(o.connected);
    const QString state = control(QStringLiteral("UserState"), {QLatin1String(DemoName)}).arguments().value(0).toString();
    // If the call succeeded, the stored state must contain the alias; if it failed with
    // Disconnected, the alias must be absent. A mismatch either way means the caller was told
    // something untrue.
    QCOMPARE(state.contains(QStringLiteral("Too Late")), accepted);
    QVERIFY(mClient.disconnect(o.connection));
}

void TestControl::refusedRoundTrip_data()
{
    // Each row pairs an error name with the status reason that must arrive beside it. NotAvailable
    // has no reason of its own among these rows and goes with 0.
    QTest::addColumn<QString>("errorName");
    QTest::addColumn<uint>("reason");
    QTest::newRow("network error") << QString(TP_QT_ERROR_NETWORK_ERROR) << 2u;
    QTest::newRow("authentication failed") << QString(TP_QT_ERROR_AUTHENTICATION_FAILED) << 3u;
    QTest::newRow("encryption error") << QString(TP_QT_ERROR_ENCRYPTION_ERROR) << 4u;
    QTest::newRow("registration exists") << QString(TP_QT_ERROR_REGISTRATION_EXISTS) << 5u;
    QTest::newRow("other error") << QString(TP_QT_ERROR_NOT_AVAILABLE) << 0u;
}

void TestControl::refusedRoundTrip()
{
    QFETCH(QString, errorName);
    QFETCH(uint, reason);
    // The fault sits on Connect, so the request before it still succeeds and only the sign-in is
    // refused, after 50 ms. Its message must come back unchanged as the debug-message detail.
    QVERIFY(controlOk(QStringLiteral("SetFault"), {QStringLiteral("Connect"), errorName, QStringLiteral("as asked"), 50u, 1}));
    Outcome o = signInDemo();
    QVERIFY(o.requested);
    QVERIFY(!o.connected);
    QCOMPARE(o.errorName, errorName);
    QCOMPARE(o.reason, reason);
    QCOMPARE(o.details.value(QStringLiteral("debug-message")).toString(), QStringLiteral("as asked"));
    // The fault was for one attempt only.
    o = signInDemo();
    QVERIFY(o.connected);
    QVERIFY(mClient.disconnect(o.connection));
}

void TestControl::endConnections()
{
    Outcome o = signInDemo();
    QVERIFY(o.connected);
    QDBusMessage listed = control(QStringLiteral("Connections"));
    // Comparing the whole list also proves that no connection is left over from an earlier test.
    QCOMPARE(listed.arguments().value(0).toStringList(), QStringList() << o.connection->objectPath());

    // Created before EndConnections is sent, so the invalidation cannot slip past unrecorded.
    QSignalSpy invalidated(o.connection.data(), &Tp::DBusProxy::invalidated);
    QVERIFY(controlOk(QStringLiteral("EndConnections"), {QString(TP_QT_ERROR_NETWORK_ERROR), 2u}));
    QVERIFY(invalidated.wait(10000));
    QCOMPARE(o.connection->invalidationReason(), QString(TP_QT_ERROR_NETWORK_ERROR));
    {
        // Watching first: a status change after the first look is signalled.
        StatusWatch watch;
        // The client can learn of the end before the service has dropped the connection from its
        // list. The result is ignored because the comparison below decides, and prints the paths
        // still listed if it fails.
        waitUntil(&watch, &StatusWatch::changed,
                  [] { return control(QStringLiteral("Connections")).arguments().value(0).toStringList().isEmpty(); }, 5000);
    }
    QCOMPARE(control(QStringLiteral("Connections")).arguments().value(0).toStringList(), QStringList());
}

void TestControl::addedUserSignsIn()
{
    QVERIFY(controlOk(QStringLiteral("AddUser"), {QStringLiteral("test.user"), QStringLiteral("Test-Pass-1"), QStringLiteral("t@example.org")}));
    Outcome o = mClient.connect(signInParameters(QStringLiteral("test.user"), QStringLiteral("Test-Pass-1")));
    QVERIFY(o.connected);
    QVERIFY(mClient.disconnect(o.connection));
    // The name is taken now, so adding it again must be answered with an error, even with another
    // password.
    QCOMPARE(control(QStringLiteral("AddUser"), {QStringLiteral("test.user"), QStringLiteral("x"), QString()}).type(),
             QDBusMessage::ErrorMessage);
}

void TestControl::changesSurviveRestart()
{
    Outcome o = signInDemo();
    QVERIFY(o.connected);
    QVERIFY(!setAlias(o.connection, QStringLiteral("Kept Alias")).isError());
    QVERIFY(mClient.disconnect(o.connection));
    QVERIFY(restartService());

    // A new client: the old proxy belongs to the service that exited.
    Client fresh;
    QVERIFY(fresh.ready());
    o = fresh.connect(signInParameters(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    QVERIFY(o.connected);
    auto *aliasing = o.connection->optionalInterface<Tp::Client::ConnectionInterfaceAliasingInterface>();
    // One handle is asked for, so a list with exactly one alias is expected. A failed call yields
    // an empty list and fails the comparison too.
    QDBusPendingReply<QStringList> got = aliasing->RequestAliases(Tp::UIntList() << o.connection->selfHandle());
    got.waitForFinished();
    QCOMPARE(got.value(), QStringList() << QStringLiteral("Kept Alias"));
    QVERIFY(fresh.disconnect(o.connection));
}

void TestControl::damagedFileIsLeftAlone()
{
    // Signs in while the file is still whole, so the damage happens under a live connection.
    Outcome o = signInDemo();
    QVERIFY(o.connected);
    QFile file(userFile(QLatin1String(DemoName)));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Cut off after a key, this is not valid JSON. The same bytes are compared later to show that
    // the service never rewrote the file.
    const QByteArray damage("{\"name\": \"demo.user\", \"alias\": ");
    file.write(damage);
    file.close();

    // The change is refused and the damaged file stays for repair.
    QCOMPARE(setAlias(o.connection, QStringLiteral("Lost")).error().name(), QString(TP_QT_ERROR_SERVICE_BUSY));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), damage);
    file.close();
    QVERIFY(mClient.disconnect(o.connection));

    // After a restart the user cannot be served, nor registered again.
    QVERIFY(restartService());
    Client fresh;
    QVERIFY(fresh.ready());
    o = fresh.connect(signInParameters(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    QVERIFY(!o.connected);
    QCOMPARE(o.errorName, QString(TP_QT_ERROR_NOT_AVAILABLE));
    // Registering the name must fail as already in use, since accepting it would overwrite the
    // damaged file.
    o = fresh.connect(registrationParameters(QLatin1String(DemoName), QStringLiteral("Fresh-Pass-9"), QStringLiteral("x@example.org")));
    QCOMPARE(o.reason, uint(Tp::ConnectionStatusReasonNameInUse));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), damage);
}

void TestControl::exitEndsTheProcess_data()
{
    // A delay or an ended connection only makes sense in rows that are connected, because both act
    // on the connection from the sign-in.
    QTest::addColumn<bool>("connected");
    QTest::addColumn<uint>("delayMs");
    QTest::addColumn<bool>("ended");
    QTest::newRow("no connection") << false << 0u << false;
    QTest::newRow("a live connection") << true << 0u << false;
    QTest::newRow("during a delayed call") << true << 1500u << false;
    QTest::newRow("during a delayed call of an ended connection") << true << 1500u << true;
}

void TestControl::exitEndsTheProcess()
{
    QFETCH(bool, connected);
    QFETCH(uint, delayMs);
    QFETCH(bool, ended);
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    Outcome o;
    if (connected) {
        o = signInDemo();
        QVERIFY(o.connected);
    }
    // Read before Exit, as the bus can no longer map the name to a process once the service has
    // left.
    const uint pid = bus->servicePid(QLatin1String(BusName)).value();
    QVERIFY(pid > 0);
    // Lives outside the block below because the pending call is looked at again after the exit.
    std::unique_ptr<QDBusPendingCallWatcher> slow;
    if (delayMs) {
        QVERIFY(controlOk(QStringLiteral("SetFault"), {QStringLiteral("SetAliases"), QString(), QString(), delayMs, 1}));
        auto *aliasing = o.connection->optionalInterface<Tp::Client::ConnectionInterfaceAliasingInterface>();
        Tp::AliasMap aliases;
        aliases.insert(o.connection->selfHandle(), QStringLiteral("Slow"));
        slow.reset(new QDBusPendingCallWatcher(aliasing->SetAliases(aliases)));
        // The call is inside its delay when Exit comes.
        QVERIFY(controlOk(QStringLiteral("Connections")));
    }
    if (ended)
        QVERIFY(controlOk(QStringLiteral("EndConnections"), {QString(TP_QT_ERROR_NETWORK_ERROR), 2u}));
    QVERIFY(controlOk(QStringLiteral("Exit"), {0}));
    QElapsedTimer since;
    since.start();
    // The process has ended, not only left the bus; the limit is far below a test's.
    QTRY_VERIFY_WITH_TIMEOUT(processEnded(pid), 8000);
    qInfo() << "exited after" << since.elapsed() << "ms";
    // The caller must not be left hanging: the call has to finish with a reply or an error, and
    // either will do.
    if (slow)
        QTRY_VERIFY_WITH_TIMEOUT(slow->isFinished(), 8000);
}

QTEST_GUILESS_MAIN(TestControl)
#include "tst_zephracontrol.moc"
