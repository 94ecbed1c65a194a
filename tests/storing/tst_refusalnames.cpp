// A refusal is named by what the service said, every time: the connection
// proxy may miss the status change that carries the reason, but not the
// error's name.
#include "accountsfixture.h"
#include "storingfixture.h"
#include "zephraclient.h"

#include "networksessionmanager.h"

#include <TelepathyQt/Types>

#include <QTest>

using namespace ZephraTest;

// Each row is one kind of refusal, tried 50 times in a row on the same setup context, so that a
// name lost only now and then still shows up.
class TestRefusalNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void namedEveryTime_data();
    void namedEveryTime();
};

void TestRefusalNames::initTestCase()
{
    Tp::registerTypes();
    QVERIFY(AccountsFixture::setUp());
    AccountsUI::NetworkSessionManager::setBehaviour(AccountsUI::NetworkSessionManager::Ready);
    QVERIFY(resetService());
}

void TestRefusalNames::namedEveryTime_data()
{
    QTest::addColumn<Credentials>("credentials");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("errorName");
    const Credentials demo = Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword));
    // Only the name differs between registrations; the other details stay the same, so the name
    // decides the result.
    const auto registering = [](const QString &name) {
        return Credentials::registering(name, QStringLiteral("Fresh-Pass-42"), QStringLiteral("New User"),
                                        QStringLiteral("new@example.org"));
    };
    QTest::newRow("wrong password") << Credentials::signIn(QLatin1String(DemoName), QStringLiteral("Wrong-Pass-1"))
                                    << QString() << "AuthenticationFailed";
    QTest::newRow("name taken") << registering(QLatin1String(DemoName)) << QString() << "QuiboNameInUse";
    // Refused as soon as the connect arrives.
    QTest::newRow("refused at once") << demo << "org.freedesktop.Telepathy.Error.AuthenticationFailed"
                                     << "AuthenticationFailed";
    // The same expected name as for a taken name: in a registration, AlreadyConnected is reported
    // as QuiboNameInUse.
    QTest::newRow("already connected at once") << registering(QStringLiteral("fresh.one"))
                                               << "org.freedesktop.Telepathy.Error.AlreadyConnected"
                                               << "QuiboNameInUse";
}

void TestRefusalNames::namedEveryTime()
{
    QFETCH(Credentials, credentials);
    QFETCH(QString, fault);
    QFETCH(QString, errorName);
    // A fault set with count -1 does not run out, so the one from the row before has to be cleared
    // first.
    QVERIFY(controlOk(QStringLiteral("ClearFaults")));
    if (!fault.isEmpty())
        QVERIFY(setConnectFault(fault, 0, -1));
    const int rounds = 50;
    Validation v;
    QStringList wrong;
    for (int i = 0; i < rounds; ++i) {
        // Needed before each start: an "error0:" left from the last round would end
        // waitForOutcome() at once.
        v.events.clear();
        v.start(credentials);
        QVERIFY(v.waitForOutcome());
        // Rounds that differ are collected, not failed on the spot, so the final message shows how
        // many went wrong and with which events.
        if (v.events != failure(errorName))
            wrong << QStringLiteral("round %1: %2").arg(i).arg(v.events.join(QLatin1Char(' ')));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestRefusalNames)
#include "tst_refusalnames.moc"
