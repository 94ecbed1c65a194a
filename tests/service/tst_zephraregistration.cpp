// Registration against the local service: name in use, each refusal detail,
// and a new user who can sign in afterwards.
#include "zephraclient.h"

#include <TelepathyQt/Constants>
#include <TelepathyQt/Connection>
#include <TelepathyQt/Contact>
#include <TelepathyQt/ContactManager>
#include <TelepathyQt/Debug>
#include <TelepathyQt/PendingOperation>
#include <TelepathyQt/Types>

#include <QSignalSpy>
#include <QTest>

using namespace ZephraTest;

// All tests share one client, but each test and each data row starts from a freshly reset service,
// so a name registered in one row is free again in the next.
class TestRegistration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void takenNameIsNameInUse_data();
    void takenNameIsNameInUse();
    void refusedEntries_data();
    void refusedEntries();
    void newUserCanSignIn();

private:
    Client mClient;
};

// The client is made ready once for all tests; if that fails, QtTest skips the test functions.
void TestRegistration::initTestCase()
{
    Tp::registerTypes();
    Tp::enableWarnings(false);
    QVERIFY(mClient.ready());
}

// QtTest calls this before every data row as well as before every plain test. The rows of
// refusedEntries depend on it, because many of them register the same name, new.user.
void TestRegistration::init()
{
    QVERIFY(resetService());
}

void TestRegistration::takenNameIsNameInUse_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("user with an account") << "demo.user";
    // This user cannot sign in, as the sign-in tests show, yet the name is reserved all the same.
    QTest::newRow("known name") << "anna.berg";
    // Differs from demo.user only in case, so it must count as the same name.
    QTest::newRow("other letter case") << "Demo.User";
}

// The password and e-mail address are acceptable ones, which leaves the name as the only ground
// for refusal.
void TestRegistration::takenNameIsNameInUse()
{
    QFETCH(QString, name);
    const Outcome o = mClient.connect(registrationParameters(name, QStringLiteral("Fresh-Pass-9"),
                                                             QStringLiteral("someone@example.org")));
    // The request itself is accepted. That the name is taken comes out only while connecting, as a
    // disconnect with a reason and an error name.
    QVERIFY(o.requested);
    QVERIFY(!o.connected);
    QCOMPARE(o.reason, uint(Tp::ConnectionStatusReasonNameInUse));
    QCOMPARE(o.errorName, TP_QT_ERROR_REGISTRATION_EXISTS);
    // The detail key belongs to refused entries; a taken name is told by its reason and error name
    // alone.
    QVERIFY(!o.details.contains(QStringLiteral("x-kelvo-registration")));
}

// Each row spoils one field and keeps the others acceptable, so the detail expected in the last
// column can have only one cause. The strings are compared exactly.
void TestRegistration::refusedEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("detail");

    const QString ok = QStringLiteral("Fresh-Pass-9");
    const QString mail = QStringLiteral("new@example.org");
    QTest::newRow("name too short") << "ab" << ok << mail << "username_too_short";
    // 33 letters, all of them allowed, so that only the length is wrong.
    QTest::newRow("name too long") << QString(33, QLatin1Char('a')) << ok << mail << "username_too_long";
    QTest::newRow("name with a blank") << "new user" << ok << mail << "username_with_invalid_char";
    QTest::newRow("name with a non-ASCII letter") << "jörg.new" << ok << mail << "username_with_invalid_char";
    QTest::newRow("name starting with a digit") << "1newuser" << ok << mail << "username_with_invalid_prefix";
    QTest::newRow("name starting with a dot") << ".newuser" << ok << mail << "username_with_invalid_prefix";
    // Holds letters and a digit, so that its three characters are the only thing wrong with it.
    QTest::newRow("password too short") << "new.user" << "Ab1" << mail << "password_too_short";
    // 65 letters and a digit make 66 characters; the digit keeps the password from also being one
    // of letters only.
    QTest::newRow("password too long") << "new.user" << QString(65, QLatin1Char('a')) + QStringLiteral("1") << mail << "password_too_long";
    QTest::newRow("password with a control character") << "new.user" << QStringLiteral("Fresh\tPass9") << mail << "password_with_invalid_char";
    // A blank at the end is reported as a format error, unlike the tab in the row above, which is
    // an invalid character.
    QTest::newRow("password with a trailing blank") << "new.user" << "Fresh-Pass-9 " << mail << "password_with_invalid_format";
    // The two differ only in case, so the comparison has to ignore it. The digit keeps the
    // password from being refused as too simple.
    QTest::newRow("password same as name") << "new.user1" << "NEW.USER1" << mail << "password_same_as_username";
    // Letters and a digit at an acceptable length: only the list of barred passwords can refuse
    // it.
    QTest::newRow("password blacklisted") << "new.user" << "Password1" << mail << "password_blacklisted";
    QTest::newRow("password of letters only") << "new.user" << "freshpass" << mail << "password_too_simple";
    QTest::newRow("e-mail without domain") << "new.user" << ok << "new@" << "invalid_email_address";
    QTest::newRow("e-mail without top-level domain") << "new.user" << ok << "new@example" << "invalid_email_address";
    QTest::newRow("e-mail with a blank") << "new.user" << ok << "new user@example.org" << "invalid_email_address";
}

// Bad entries pass the request and are refused while connecting, so the detail arrives in the
// details of the connection error and not as a request error.
void TestRegistration::refusedEntries()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, email);
    QFETCH(QString, detail);

    const Outcome o = mClient.connect(registrationParameters(name, password, email));
    QVERIFY(o.requested);
    QVERIFY(!o.connected);
    QCOMPARE(o.details.value(QStringLiteral("x-kelvo-registration")).toString(), detail);
    QCOMPARE(o.errorName, TP_QT_ERROR_INVALID_ARGUMENT);
    // Keeps this refusal apart from a taken name, which would send the user looking for another
    // name when a different field is wrong.
    QVERIFY(o.reason != uint(Tp::ConnectionStatusReasonNameInUse));
    // Nothing was created: the same name registers once the entry is fixed.
    if (detail.startsWith(QLatin1String("password")) || detail == QLatin1String("invalid_email_address")) {
        // Only rows with a bad password or e-mail address get here. In the other rows the name
        // itself is at fault, and trying it again would be refused again.
        const Outcome fixed = mClient.connect(registrationParameters(name, QStringLiteral("Fresh-Pass-9"), QStringLiteral("new@example.org")));
        QVERIFY(fixed.connected);
        QVERIFY(mClient.disconnect(fixed.connection));
    }
}

// Follows one user through the whole path: register, set an alias, disconnect, sign in again, read
// the alias back, then try a wrong password and a second registration. The order matters, as each
// step uses what the earlier ones left in the service.
void TestRegistration::newUserCanSignIn()
{
    const QString name = QStringLiteral("new.user");
    const QString password = QStringLiteral("Fresh-Pass-9");
    Outcome o = mClient.connect(registrationParameters(name, password, QStringLiteral("new@example.org")),
                                Tp::Features() << Tp::Connection::FeatureSelfContact);
    QVERIFY2(o.connected, qPrintable(o.errorName));
    QCOMPARE(o.connection->selfContact()->id(), name);

    // What the plugin does after a registration: the full name becomes the alias.
    auto *aliasing = o.connection->optionalInterface<Tp::Client::ConnectionInterfaceAliasingInterface>();
    QVERIFY(aliasing);
    Tp::AliasMap aliases;
    // Aliases are keyed by contact handle, so the user's own handle stands for the new account.
    aliases.insert(o.connection->selfHandle(), QStringLiteral("New User"));
    QDBusPendingReply<> set = aliasing->SetAliases(aliases);
    set.waitForFinished();
    QVERIFY(!set.isError());
    // Ends the first session, so that the alias read below has to come from the service and not
    // from this connection.
    QVERIFY(mClient.disconnect(o.connection));

    o = mClient.connect(signInParameters(name, password));
    QVERIFY(o.connected);
    // Fetched again because the earlier interface belonged to the connection that is now gone.
    aliasing = o.connection->optionalInterface<Tp::Client::ConnectionInterfaceAliasingInterface>();
    QDBusPendingReply<QStringList> got = aliasing->RequestAliases(Tp::UIntList() << o.connection->selfHandle());
    got.waitForFinished();
    // One handle was asked for, so the list has exactly one entry.
    QCOMPARE(got.value(), QStringList() << QStringLiteral("New User"));
    QVERIFY(mClient.disconnect(o.connection));
    // Only the last digit differs from the registered password, so the service must really compare
    // it.
    o = mClient.connect(signInParameters(name, QStringLiteral("Fresh-Pass-8")));
    QCOMPARE(o.reason, uint(Tp::ConnectionStatusReasonAuthenticationFailed));
    // Registering the same name again now finds it taken.
    o = mClient.connect(registrationParameters(name, password, QStringLiteral("new@example.org")));
    QCOMPARE(o.reason, uint(Tp::ConnectionStatusReasonNameInUse));
}

QTEST_GUILESS_MAIN(TestRegistration)
#include "tst_zephraregistration.moc"
