// telepathy-zephra as it is started from outside: by D-Bus activation with
// nothing set by hand, and where no session bus is.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the real telepathy-zephra binary as a child process, giving each run its own environment
// and a temporary XDG_DATA_HOME, so what one run stores is not there for the next.
class TestZephraProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The path is built from QUIBO_BIN_DIR, and a missing binary fails here with the path in
        // the message instead of in each test.
        m_program = QDir(qEnvironmentVariable("QUIBO_BIN_DIR")).filePath(QStringLiteral("telepathy-zephra"));
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
    }

    // The demo users come from the data installed beside the program; an
    // empty QUIBO_SERVICE_SEED asks for none.
    void seedsFromItsInstalledData_data()
    {
        QTest::addColumn<bool>("seedUnset");
        QTest::addColumn<bool>("demoUser");
        QTest::newRow("nothing set") << true << true;
        QTest::newRow("seed set empty") << false << false;
    }

    void seedsFromItsInstalledData()
    {
        QFETCH(bool, seedUnset);
        QFETCH(bool, demoUser);
        // Declared before the process, so that when a failed check leaves the function early the
        // QProcess is destroyed, and its child killed, before the directory is removed.
        QTemporaryDir data;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        if (seedUnset)
            env.remove(QStringLiteral("QUIBO_SERVICE_SEED"));
        else
            env.insert(QStringLiteral("QUIBO_SERVICE_SEED"), QString());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(m_program, QStringList());
        QVERIFY(p.waitForStarted());
        const QString users = data.filePath(QStringLiteral("quibo-service/users"));
        // The store is made and seeded before the bus name is taken.
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        // An early exit ends the wait too, so a crash does not cost the full ten seconds;
        // waitForFinished() below then returns false, because the process has already stopped.
        QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(QStringLiteral("org.freedesktop.Telepathy.ConnectionManager.zephra"))
                                     || p.state() == QProcess::NotRunning,
                                 10000);
        QVERIFY(QDir(users).exists());
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        // Looked at after the process has ended, so nothing is still writing to the store.
        QCOMPARE(QFile::exists(QDir(users).filePath(QStringLiteral("demo.user.json"))), demoUser);
    }

    void namesAMissingBus()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removing the address alone is not enough: a D-Bus library may also look for a bus socket
        // in XDG_RUNTIME_DIR or start one through the X display, so those two routes are closed as
        // well.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir::temp().filePath(QStringLiteral("no-such-runtime")));
        env.remove(QStringLiteral("DISPLAY"));
        QTemporaryDir data;
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(m_program, QStringList());
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(QLatin1String("cannot reach the D-Bus session bus")), qPrintable(err));
        // The message has to name the unreachable bus; it must not put the failure down to a name
        // that is already taken.
        QVERIFY2(!err.contains(QLatin1String("already registered")), qPrintable(err));
    }

private:
    QString m_program;
};

QTEST_GUILESS_MAIN(TestZephraProgram)
#include "tst_zephraprogram.moc"
