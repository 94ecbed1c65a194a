// The access control against a peer that hides its executable (not
// dumpable), as the plugin does once signond has seen it. Reader and peer
// are one ordinary user (root reads any /proc entry): the test drops to
// "nobody" when started as root. The peer is this program again, which the
// policy names, started with QUIBO_HIDDEN_PEER set:
//
//   QUIBO_HIDDEN_PEER=ADDRESS  tst_hiddenpeer before|after|never
//
// asks twice over one connection and prints each answer; it hides itself
// before the first question, between the two, or not at all.
#include "coreimages.h"
#include "signonaccesscontrol.h"
#include "signonpolicy.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
const QString Token = QStringLiteral("account-plugin-quibo::quibo-access");
const QString Interface = QStringLiteral("org.quibo.Test.Probe");

class Probe : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quibo.Test.Probe")
public:
    SignonAccessControl *control = nullptr;

public Q_SLOTS:
    bool check() { return control->isPeerAllowedToAccess(connection(), message(), Token); }
};

int runPeer(const QString &address, const QString &when)
{
    QDBusConnection peer = QDBusConnection::connectToPeer(address, QStringLiteral("peer"));
    if (!peer.isConnected())
        return 2;
    QStringList answers;
    for (int i = 0; i < 2; ++i) {
        if ((when == QLatin1String("before") && i == 0) || (when == QLatin1String("after") && i == 1))
            keepAwayFromDebuggers();
        const QDBusMessage reply = peer.call(
            QDBusMessage::createMethodCall(QString(), QStringLiteral("/Probe"), Interface, QStringLiteral("check")),
            QDBus::Block, 10000);
        answers << (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool()
                        ? QStringLiteral("granted")
                        : QStringLiteral("refused"));
    }
    std::printf("%s\n", qPrintable(answers.join(QLatin1Char(' '))));
    return 0;
}

} // namespace

class TestHiddenPeer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void seenThenHidden_data();
    void seenThenHidden();

private:
    std::unique_ptr<QDBusServer> m_server;
    Probe m_probe;
};

void TestHiddenPeer::initTestCase()
{
    // The session's own temporary folder is root's.
    m_server.reset(new QDBusServer(QStringLiteral("unix:tmpdir=/tmp")));
    QVERIFY(m_server->isConnected());
    connect(m_server.get(), &QDBusServer::newConnection, this, [this](const QDBusConnection &connection) {
        QDBusConnection(connection).registerObject(QStringLiteral("/Probe"), &m_probe, QDBusConnection::ExportAllSlots);
    });
}

void TestHiddenPeer::seenThenHidden_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("answers");
    QTest::newRow("never hidden") << "never" << true << "granted granted";
    // What the plugin does: seen first, then hidden; still the same process.
    QTest::newRow("seen, then hidden") << "after" << true << "granted granted";
    // Never seen as what it runs: nothing to keep.
    QTest::newRow("hidden before it is seen") << "before" << true << "refused refused";
    QTest::newRow("another program, seen, then hidden") << "after" << false << "refused refused";
}

void TestHiddenPeer::seenThenHidden()
{
    QFETCH(QString, when);
    QFETCH(bool, named);
    QFETCH(QString, answers);
    // As the access control reads it: an ordinary user cannot resolve a path
    // below root's home (where a build may be) by itself, nor start it by
    // that path, only through /proc/self/exe.
    const QString self = SignonPolicy::executableOf(QCoreApplication::applicationPid());
    const QString program = named ? self : QStringLiteral("/usr/bin/other");
    SignonAccessControl control(SignonPolicy::parse(program.toUtf8() + ' ' + Token.toUtf8() + '\n'));
    m_probe.control = &control;
    QProcess peer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUIBO_HIDDEN_PEER"), m_server->address());
    peer.setProcessEnvironment(env);
    peer.start(QStringLiteral("/proc/self/exe"), {when});
    QVERIFY(peer.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QProcess::NotRunning, 20000);
    QCOMPARE(peer.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(peer.readAllStandardOutput()).trimmed(), answers);
}

int main(int argc, char **argv)
{
    const QString address = qEnvironmentVariable("QUIBO_HIDDEN_PEER");
    if (geteuid() == 0 && address.isEmpty()) {
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            std::fprintf(stderr, "cannot become an ordinary user\n");
            return 1;
        }
        // As dumpable as any program after exec, which a change of user undoes.
        prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    }
    QCoreApplication app(argc, argv);
    if (!address.isEmpty())
        return runPeer(address, app.arguments().value(1));
    TestHiddenPeer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hiddenpeer.moc"
