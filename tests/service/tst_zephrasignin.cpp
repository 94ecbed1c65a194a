// Sign-in against the local service: what is accepted, and how each refusal
// reaches a Telepathy client.
#include "zephraclient.h"

#include <TelepathyQt/Constants>
#include <TelepathyQt/Debug>
#include <TelepathyQt/Types>

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

using namespace ZephraTest;

// Refusals come at two stages. A malformed request is turned down by the manager and gives no
// connection, while well-formed but wrong credentials give a connection that then goes to
// Disconnected. The tests share one Client, and the service is reset between them.
class TestSignIn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void acceptsDemoUser();
    void refusedAfterRoundTrip_data();
    void refusedAfterRoundTrip();
    void refusedRequest_data();
    void refusedRequest();
    void nameIsCaseInsensitive();

Q_SIGNALS:
    // Stands in as a target for the bus signal of the same name. Qt lets a receiver take fewer
    // arguments than the D-Bus signal carries, so the arguments are dropped and just the arrival
    // is counted.
    void newConnection();

private:
    Client mClient;
};

void TestSignIn::initTestCase()
{
    // The Telepathy structures must be known to Qt's D-Bus marshalling before ready() talks to the
    // manager.
    Tp::registerTypes();
    Tp::enableWarnings(false);
    QVERIFY(mClient.ready());
}

void TestSignIn::init()
{
    // QTest calls init() before each data row as well as each plain test, so no row sees what an
    // earlier one left in the service.
    QVERIFY(resetService());
}

void TestSignIn::acceptsDemoUser()
{
    // The manager announces the connection from its own object.
    QSignalSpy announced(this, &TestSignIn::newConnection);
    // Subscribed before the request is made, or the announcement could pass unseen.
    QVERIFY(QDBusConnection::sessionBus().connect(QLatin1String(BusName),
                                                  QStringLiteral("/org/freedesktop/Telepathy/ConnectionManager/zephra"),
                                                  QStringLiteral("org.freedesktop.Telepathy.ConnectionManager"),
                                                  QStringLiteral("NewConnection"), this, SIGNAL(newConnection())));
    const Outcome o = mClient.connect(signInParameters(QLatin1String(DemoName), QLatin1String(DemoPassword)),
                                      Tp::Features() << Tp::Connection::FeatureSelfContact);
    // At most one of the two texts is filled, depending on whether the request or the later
    // sign-in failed, so joining them shows whichever there is.
    QVERIFY2(o.connected, qPrintable(o.requestError + o.errorName));
    QCOMPARE(o.connection->selfContact()->id(), QStringLiteral("demo.user"));
    // The announcement may be counted already or still be waiting for the event loop; both are
    // accepted.
    QTRY_COMPARE(announced.count(), 1);
    QVERIFY(mClient.disconnect(o.connection));
}

void TestSignIn::refusedAfterRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<uint>("reason");
    QTest::addColumn<QString>("error");

    const QString auth = TP_QT_ERROR_AUTHENTICATION_FAILED;
    // The four rows expect the same reason and error, so a client cannot tell an unknown name from
    // a wrong password.
    QTest::newRow("wrong password") << "demo.user" << "Quibo-Demo-2" << 3u << auth;
    QTest::newRow("empty password") << "demo.user" << "" << 3u << auth;
    QTest::newRow("unknown name") << "no.such.user" << "Quibo-Demo-1" << 3u << auth;
    QTest::newRow("known name without account") << "anna.berg" << "Quibo-Demo-1" << 3u << auth;
}

void TestSignIn::refusedAfterRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(uint, reason);
    QFETCH(QString, error);

    const Outcome o = mClient.connect(signInParameters(name, password));
    // The request itself must succeed here; the refusal is read from the connection's status and
    // its ConnectionError.
    QVERIFY(o.requested);
    QVERIFY(!o.connected);
    QCOMPARE(o.status, uint(Tp::ConnectionStatusDisconnected));
    QCOMPARE(o.reason, reason);
    QCOMPARE(o.errorName, error);
}

void TestSignIn::refusedRequest_data()
{
    QTest::addColumn<QVariantMap>("parameters");

    const int pid = getpid();
    // Each row starts from a fresh copy of this accepted map and spoils one thing, so a refusal
    // can be put down to that change.
    const QVariantMap good = signInParameters(QLatin1String(DemoName), QLatin1String(DemoPassword));
    QVariantMap p;

    p = good;
    p.insert(QStringLiteral("password"), QString::fromLatin1(DemoPassword));
    QTest::newRow("plain password") << p;
    p = good;
    p.insert(QStringLiteral("account"), QString::fromLatin1(DemoName));
    QTest::newRow("plain account") << p;
    p = good;
    // Account and password stay sealed for the real pid, so the accid no longer agrees with them.
    // The next row does the reverse: the accid is right and the password is sealed for pid + 1.
    p.insert(QStringLiteral("accid"), pid + 1);
    QTest::newRow("other accid") << p;
    p = good;
    p.insert(QStringLiteral("password"), sealed(QLatin1String(DemoPassword), pid + 1));
    QTest::newRow("password sealed for another pid") << p;
    p = good;
    QString damaged = p.value(QStringLiteral("password")).toString();
    // Swaps the third character from the end, index 21 in a text of 24. An A becomes B and
    // anything else becomes A, so the text differs from the original whatever it held.
    damaged[damaged.size() - 3] = damaged.at(damaged.size() - 3) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    p.insert(QStringLiteral("password"), damaged);
    QTest::newRow("damaged password") << p;
    p = good;
    p.remove(QStringLiteral("password"));
    QTest::newRow("no password") << p;
    p = good;
    p.remove(QStringLiteral("account"));
    QTest::newRow("no account") << p;
    p = good;
    p.remove(QStringLiteral("accid"));
    QTest::newRow("no accid") << p;
    p = good;
    // The number is the right one but travels as a string, so the type alone is wrong.
    p.insert(QStringLiteral("accid"), QString::number(pid));
    QTest::newRow("accid of the wrong type") << p;
    p = good;
    p.insert(QStringLiteral("server"), QStringLiteral("example.org"));
    QTest::newRow("unknown parameter") << p;
    p = good;
    p.insert(QStringLiteral("register"), true);
    QTest::newRow("registration without e-mail") << p;
}

void TestSignIn::refusedRequest()
{
    QFETCH(QVariantMap, parameters);
    const Outcome o = mClient.connect(parameters);
    // False means that connect() returned before it had a connection to work with.
    QVERIFY(!o.requested);
    QCOMPARE(o.requestError, TP_QT_ERROR_INVALID_ARGUMENT);
}

void TestSignIn::nameIsCaseInsensitive()
{
    // The name is sealed in mixed case, yet the self contact's id must come back in lower case.
    const Outcome o = mClient.connect(signInParameters(QStringLiteral("Demo.User"), QLatin1String(DemoPassword)),
                                      Tp::Features() << Tp::Connection::FeatureSelfContact);
    QVERIFY(o.connected);
    QCOMPARE(o.connection->selfContact()->id(), QStringLiteral("demo.user"));
    QVERIFY(mClient.disconnect(o.connection));
}

QTEST_GUILESS_MAIN(TestSignIn)
#include "tst_zephrasignin.moc"
