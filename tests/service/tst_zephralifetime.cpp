// When the local service ends by itself: its bus has gone, or it has had no
// connection for a while.
#include "sessionbus.h"
#include "zephraclient.h"

#include <TelepathyQt/Debug>
#include <TelepathyQt/Types>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ZephraTest;

namespace {
// A bus of the test's own, with nothing to activate.
bool startBus(QProcess *daemon, const QTemporaryDir &dir, QString *address)
{
    // The configuration and the socket both live in dir, so the caller must keep it for as long as
    // the daemon runs.
    QFile config(dir.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    // With unix:dir the daemon picks the socket's name itself, so the address is only known once
    // it prints it.
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:dir="
                 + QFile::encodeName(dir.path())
                 + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   "<allow own=\"*\"/></policy></busconfig>\n");
    // Closing flushes the text to disk before the daemon reads it.
    config.close();
    // Without forking, the daemon stays the direct child of this QProcess, so terminate() and
    // kill() reach the bus itself.
    daemon->start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                   QStringLiteral("--config-file=") + config.fileName()});
    if (!daemon->waitForReadyRead(10000))
        return false;
    *address = QString::fromLocal8Bit(daemon->readLine()).trimmed();
    return !address->isEmpty();
}
} // namespace

// endsByItself() runs the service as a child process on a private bus, where it can see the exit
// code and take the bus away. idleOnlyWithoutConnection() uses the session bus instead, and
// follows the service by its name and process id.
class TestLifetime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void endsByItself_data();
    void endsByItself();
    void idleOnlyWithoutConnection();
};

void TestLifetime::initTestCase()
{
    Tp::registerTypes();
    Tp::enableWarnings(false);
}

void TestLifetime::endsByItself_data()
{
    QTest::addColumn<QByteArray>("idleMs");
    QTest::addColumn<bool>("busGoes");
    // The idle time isolates the cause. 500 ms runs out well within the 10 second wait for the
    // exit, while 600000 ms is ten minutes, so in the second row only the loss of the bus can
    // explain an exit.
    QTest::newRow("no connection for a while") << QByteArray("500") << false;
    QTest::newRow("its bus goes") << QByteArray("600000") << true;
}

void TestLifetime::endsByItself()
{
    QFETCH(QByteArray, idleMs);
    QFETCH(bool, busGoes);
    // Declared before the processes and so destroyed after them, which keeps the directory in
    // place while they use it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess daemon;
    QString address;
    QVERIFY(startBus(&daemon, dir, &address));

    QProcess service;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    // Keeps the service's stored users inside the temporary directory and away from the real data
    // directory.
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QUIBO_SERVICE_SEED"), QString());
    env.insert(QStringLiteral("QUIBO_SERVICE_IDLE_EXIT_MS"), QString::fromLatin1(idleMs));
    service.setProcessEnvironment(env);
    service.start(QStringLiteral(ZEPHRA_EXECUTABLE), QStringList());
    QVERIFY(service.waitForStarted(10000));

    if (busGoes) {
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("own"));
        QVERIFY(bus.isConnected());
        // The service must have joined the bus before it is taken away, or the row would test a
        // failed start instead.
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(QLatin1String(BusName)).value(), 10000);
        QDBusConnection::disconnectFromBus(QStringLiteral("own"));
        daemon.terminate();
        QVERIFY(daemon.waitForFinished(5000));
    }
    // Ended, and with it its hold on the output it was started with.
    QVERIFY2(service.waitForFinished(10000), "the service is still running");
    // A crash would also end the process, so a normal exit with code 0 is required.
    QCOMPARE(service.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.exitCode(), 0);
    // Stops the bus in the idle row. Where it has already been terminated, both calls do nothing.
    daemon.kill();
    daemon.waitForFinished();
}

void TestLifetime::idleOnlyWithoutConnection()
{
    // The session bus starts the service with a short idle time.
    QVERIFY(updateActivationEnvironment({{QStringLiteral("QUIBO_SERVICE_IDLE_EXIT_MS"), QStringLiteral("1000")}}));
    QVERIFY(resetService());

    Client client;
    QVERIFY(client.ready());
    Outcome o = client.connect(signInParameters(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    QVERIFY(o.connected);
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    const uint pid = bus->servicePid(QLatin1String(BusName)).value();
    QDBusServiceWatcher watcher(QLatin1String(BusName), QDBusConnection::sessionBus(),
                                QDBusServiceWatcher::WatchForUnregistration);
    QSignalSpy gone(&watcher, &QDBusServiceWatcher::serviceUnregistered);
    // Twice the idle time with a connection: still there.
    QVERIFY(!gone.wait(2000));
    QVERIFY(!processEnded(pid));

    QVERIFY(client.disconnect(o.connection));
    // The name may already have gone while disconnect() was waiting, so the recorded signals are
    // checked before waiting for one.
    QVERIFY(gone.count() || gone.wait(10000));
    // The name is released before the process is gone, so its end is polled for separately.
    QTRY_VERIFY_WITH_TIMEOUT(processEnded(pid), 5000);
}

QTEST_GUILESS_MAIN(TestLifetime)
#include "tst_zephralifetime.moc"
