// The sign-on store under our extension, for real: signond with its access
// control and secrets storage on the private bus. This program holds the
// plugin's token (the tests' policy names it); signon-foreign-client and
// dbus-send do not, and each of their tries on the identity is refused.
#include <SignOn/AuthSession>
#include <SignOn/Error>
#include <SignOn/Identity>
#include <SignOn/IdentityInfo>
#include <SignOn/SessionData>

#include "coreimages.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
const QString Token = QStringLiteral("account-plugin-quibo::quibo-access");
const QString Service = QStringLiteral("com.google.code.AccountsSSO.SingleSignOn");
const QString DaemonPath = QStringLiteral("/com/google/code/AccountsSSO/SingleSignOn");
const QString Daemon = QStringLiteral("com.google.code.AccountsSSO.SingleSignOn.AuthService");
const QString SessionIface = QStringLiteral("com.google.code.AccountsSSO.SingleSignOn.AuthSession");
const QString IdentitiesPath = QStringLiteral("/org/quibo/SignOn/TokenIdentities");
const QString IdentitiesInterface = QStringLiteral("org.quibo.SignOn.TokenIdentities");
const QString Name = QStringLiteral("probe.user");
const QString Secret = QStringLiteral("Probe-Secret-7");

// The -1 stands until a program has finished, so it cannot be mistaken for the 0 that means
// refused.
struct Outcome {
    int exitCode = -1;
    QString output;
};

Outcome run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    // dbus-send prints its errors on stderr, and the tests look for the error name in the output,
    // so both streams are read as one.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    // Longer than the limits inside the programs, 25 seconds in signon-foreign-client and 20 for a
    // D-Bus call, so that they can report silence themselves. A program that cannot be started
    // ends up here too.
    if (!p.waitForFinished(40000))
        return {-1, QStringLiteral("did not finish")};
    return {p.exitCode(), QString::fromLocal8Bit(p.readAll())};
}

QString foreignClient()
{
    // Looked up next to this test's own binary, so both have to be built into the same folder.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("signon-foreign-client"));
}

// Session data as this program, the holder of the token, reads it.
bool readSecret(quint32 id, QString *name, QString *secret)
{
    std::unique_ptr<SignOn::Identity> identity(SignOn::Identity::existingIdentity(id));
    SignOn::AuthSessionP session = identity->createSession(QStringLiteral("password"));
    if (!session)
        return false;
    // Both spies have to exist before process() is called, or a signal could be missed. wait()
    // runs the event loop in which the answer arrives.
    QSignalSpy response(session.data(), &SignOn::AuthSession::response);
    QSignalSpy error(session.data(), &SignOn::AuthSession::error);
    session->process(SignOn::SessionData(), QStringLiteral("password"));
    // The name and secret of the caller are left untouched on failure. An error without a response
    // costs the full 20 seconds, because only the response ends the wait.
    if (!response.wait(20000) || !error.isEmpty())
        return false;
    const SignOn::SessionData data = response.first().at(0).value<SignOn::SessionData>();
    *name = data.UserName();
    *secret = data.Secret();
    return true;
}

} // namespace

class TestSignonAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void holderReadsTheSecret();
    void holderRefusedOnTheSharedBus();
    void identitiesOfAToken_data();
    void identitiesOfAToken();
    void holderKeepsAccessOnceGuarded();
    void foreignProgram_data();
    void foreignProgram();
    void dbusSend_data();
    void dbusSend();
    void foreignSessionCannotBeBound();
    void connectionRidesOnAnExec();
    void foreignStoreFromNewObject_data();
    void foreignStoreFromNewObject();
    void identityIntact();
    void ownerChangesAndRemoves();

private:
    // Set once by initTestCase() and used by the later slots. 0 means no identity, both here and
    // in the calls to signond.
    quint32 m_id = 0;
};

void TestSignonAccess::initTestCase()
{
    // Checked up front, so that a missing helper is reported by its path and not as a series of
    // failed refusals.
    QVERIFY2(QFile::exists(foreignClient()), qPrintable(foreignClient()));
    SignOn::IdentityInfo info;
    info.setCaption(QStringLiteral("probe"));
    info.setMethod(QStringLiteral("password"), QStringList() << QStringLiteral("password"));
    info.setAccessControlList(QStringList() << Token);
    info.setOwner(Token);
    info.setUserName(Name);
    // The true asks signond to keep the secret; the later reads send none of their own and depend
    // on it.
    info.setSecret(Secret, true);
    std::unique_ptr<SignOn::Identity> identity(SignOn::Identity::newIdentity(info));
    QSignalSpy stored(identity.get(), &SignOn::Identity::credentialsStored);
    QSignalSpy failed(identity.get(), &SignOn::Identity::error);
    identity->storeCredentials(info);
    QVERIFY(stored.wait(20000));
    if (!failed.isEmpty()) {
        const SignOn::Error e = failed.first().at(0).value<SignOn::Error>();
        QFAIL(qPrintable(QStringLiteral("%1 %2").arg(e.type()).arg(e.message())));
    }
    // The id is handed out by signond and comes as the argument of credentialsStored.
    m_id = stored.first().at(0).toUInt();
    QVERIFY(m_id != 0);

}

void TestSignonAccess::holderReadsTheSecret()
{
    QString name, secret;
    QVERIFY(readSecret(m_id, &name, &secret));
    QCOMPARE(name, Name);
    QCOMPARE(secret, Secret);
}

void TestSignonAccess::holderKeepsAccessOnceGuarded()
{
    // As the plugin does at start: signond has seen this process, then it
    // hides its executable from everybody of its user. It goes on reading,
    // and so do the tests after this one.
    QVERIFY(keepAwayFromDebuggers());
    QString name, secret;
    QVERIFY(readSecret(m_id, &name, &secret));
    QCOMPARE(secret, Secret);
}

void TestSignonAccess::holderRefusedOnTheSharedBus()
{
    // Objects handed out on the shared bus could be called by anyone there:
    // even the holder of the token gets none.
    for (const QString &method : {QStringLiteral("getIdentity"), QStringLiteral("getAuthSessionObjectPath")}) {
        QDBusMessage call = QDBusMessage::createMethodCall(Service, DaemonPath, Daemon, method);
        // Both methods take the id and a string, left empty here; getAuthSessionObjectPath takes
        // the session's method as a third argument.
        call << m_id << QString();
        if (method == QLatin1String("getAuthSessionObjectPath"))
            call << QStringLiteral("password");
        // Goes straight to the session bus, past libsignon-qt, which readSecret() uses with
        // success for the same identity.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 20000);
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        // The name of the error matters: a daemon that is not running or does not answer gives an
        // ErrorMessage too.
        QVERIFY2(reply.errorName().endsWith(QLatin1String("Error.PermissionDenied")), qPrintable(reply.errorName()));
    }
}

void TestSignonAccess::identitiesOfAToken_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("listed");
    QTest::newRow("the holder's own") << Token << true;
    QTest::newRow("another governed token") << QStringLiteral("telepathy-zephra::credentials-id") << false;
    QTest::newRow("a token no policy names") << QStringLiteral("nobody::at-all") << false;
}

// signond lists identities to nobody; the extension gives a holder of a
// token the ids of that token's identities, and nothing else.
void TestSignonAccess::identitiesOfAToken()
{
    QFETCH(QString, token);
    QFETCH(bool, listed);
    qDBusRegisterMetaType<QList<uint>>();
    QDBusMessage call = QDBusMessage::createMethodCall(Service, IdentitiesPath, IdentitiesInterface,
                                                       QStringLiteral("IdentitiesOf"));
    call << token;
    const QDBusReply<QList<uint>> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 20000);
    if (!listed) {
        QVERIFY(!reply.isValid());
        QVERIFY2(reply.error().name().endsWith(QLatin1String("Error.PermissionDenied")), qPrintable(reply.error().name()));
        return;
    }
    QVERIFY2(reply.isValid(), qPrintable(reply.error().message()));
    QVERIFY2(reply.value().contains(m_id), qPrintable(QString::number(reply.value().size())));
}

void TestSignonAccess::foreignProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("sharedBus");
    const QString id = QString::number(m_id);
    for (bool bus : {false, true}) {
        for (const char *action : {"info", "session", "store", "remove", "signout", "verify"})
            QTest::addRow("%s%s", action, bus ? ", shared bus" : "")
                << QStringList{QStringLiteral("api"), QLatin1String(action), id} << bus;
    }
    // The local service connects with the stored credentials only for the
    // programs the policy names.
    QTest::newRow("connection with the credentials id")
        << QStringList{QStringLiteral("manager"), QStringLiteral("CredentialsId"), id} << true;
    // Listing the identities is for the keychain widget only, and nobody is that.
    QTest::newRow("queryIdentities") << QStringList{QStringLiteral("raw"), DaemonPath, QStringLiteral("queryIdentities")}
                                     << true;
}

void TestSignonAccess::foreignProgram()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, sharedBus);
    if (sharedBus)
        qputenv("SSO_USE_PEER_BUS", "0");
    const Outcome outcome = run(foreignClient(), arguments);
    qunsetenv("SSO_USE_PEER_BUS");
    QVERIFY2(outcome.exitCode == 0 && outcome.output.startsWith(QLatin1String("refused")), qPrintable(outcome.output));
    QVERIFY2(!outcome.output.contains(Secret), qPrintable(outcome.output));
    if (arguments.first() != QLatin1String("api"))
        QVERIFY2(outcome.output.contains(QLatin1String("Error.PermissionDenied")), qPrintable(outcome.output));
}

void TestSignonAccess::dbusSend_data()
{
    QTest::addColumn<QStringList>("call");
    const QString id = QStringLiteral("uint32:%1").arg(m_id);
    const QString daemon = Daemon + QLatin1Char('.');
    QTest::newRow("getIdentity") << QStringList{DaemonPath, daemon + "getIdentity", id, "string:"};
    QTest::newRow("getAuthSessionObjectPath")
        << QStringList{DaemonPath, daemon + "getAuthSessionObjectPath", id, "string:", "string:password"};
    QTest::newRow("clear") << QStringList{DaemonPath, daemon + "clear"};
    QTest::newRow("identities of the token")
        << QStringList{IdentitiesPath, IdentitiesInterface + ".IdentitiesOf", "string:" + Token};
}

void TestSignonAccess::dbusSend()
{
    QFETCH(QStringList, call);
    const Outcome outcome = run(QStringLiteral("dbus-send"),
                                QStringList{"--session", "--print-reply", "--reply-timeout=20000", "--dest=" + Service}
                                    + call);
    QVERIFY2(outcome.exitCode != 0, qPrintable(outcome.output));
    // A failed exit alone could also mean a timeout or an absent daemon; the error name shows that
    // signond itself said no.
    QVERIFY2(outcome.output.contains(QLatin1String("Error.PermissionDenied")), qPrintable(outcome.output));
}

void TestSignonAccess::foreignSessionCannotBeBound()
{
    // A session of its own, for no identity, is the foreign client's right;
    // binding it to ours afterwards is not.
    const Outcome created = run(QStringLiteral("dbus-send"),
                                {"--session", "--print-reply", "--dest=" + Service, DaemonPath,
                                 Daemon + ".getAuthSessionObjectPath", "uint32:0", "string:", "string:password"});
    QCOMPARE(created.exitCode, 0);
    // dbus-send prints the path in double quotes, so the piece between the first and the second
    // quote is the path: from object path "/a/b" it takes /a/b.
    const QString path = created.output.section(QLatin1Char('"'), 1, 1);
    QVERIFY2(path.startsWith(DaemonPath), qPrintable(created.output));
    // signond takes the call and ignores an id the caller may not use.
    run(QStringLiteral("dbus-send"), {"--session", "--print-reply", "--dest=" + Service, path, SessionIface + ".setId",
                                      QStringLiteral("uint32:%1").arg(m_id)});
    const Outcome processed = run(foreignClient(), {"raw", path, "process"});
    QVERIFY2(!processed.output.contains(Secret), qPrintable(processed.output));
}

void TestSignonAccess::connectionRidesOnAnExec()
{
    // The socket goes on reporting the process that opened it, whatever that
    // process runs now: the program it was when first seen is the one asked about.
    const QString holder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("signon-policy-holder"));
    const Outcome outcome = run(foreignClient(), {QStringLiteral("rebind"), QString::number(m_id), holder});
    QVERIFY2(outcome.output.contains(QLatin1String("refused after exec")), qPrintable(outcome.output));
}

void TestSignonAccess::foreignStoreFromNewObject_data()
{
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("route");
    for (const char *via : {"bus", "peer"}) {
        // Re-own it under a token the policy never names, overwrite its name
        // and secret, or plant a new identity under the governed token.
        for (const char *route : {"owner", "overwrite", "plant"})
            QTest::addRow("%s, %s", route, via) << QString::fromLatin1(via) << QString::fromLatin1(route);
    }
}

void TestSignonAccess::foreignStoreFromNewObject()
{
    QFETCH(QString, via);
    QFETCH(QString, route);
    const Outcome outcome = run(foreignClient(), {QStringLiteral("take"), via, route, QString::number(m_id)});
    QVERIFY2(outcome.exitCode == 0 && outcome.output.contains(QLatin1String("refused")), qPrintable(outcome.output));
    QVERIFY2(!outcome.output.contains(Secret), qPrintable(outcome.output));
    // What store answered is not enough: the identity is as it was.
    QString name, secret;
    QVERIFY(readSecret(m_id, &name, &secret));
    QCOMPARE(name, Name);
    QCOMPARE(secret, Secret);
    std::unique_ptr<SignOn::Identity> identity(SignOn::Identity::existingIdentity(m_id));
    QSignalSpy info(identity.get(), &SignOn::Identity::info);
    identity->queryInfo();
    QVERIFY(info.wait(20000));
    const SignOn::IdentityInfo now = info.first().at(0).value<SignOn::IdentityInfo>();
    QCOMPARE(now.owner(), Token);
    QCOMPARE(now.accessControlList(), QStringList{Token});
}

// The same check as holderReadsTheSecret(), repeated after the foreign tries: a store that got
// through would show as another name or secret, a removal as a failed read.
void TestSignonAccess::identityIntact()
{
    QString name, secret;
    QVERIFY(readSecret(m_id, &name, &secret));
    QCOMPARE(name, Name);
    QCOMPARE(secret, Secret);
}

void TestSignonAccess::ownerChangesAndRemoves()
{
    std::unique_ptr<SignOn::Identity> identity(SignOn::Identity::existingIdentity(m_id));
    SignOn::IdentityInfo info;
    info.setUserName(Name);
    info.setSecret(QStringLiteral("Probe-Secret-8"), true);
    // The list and the owner are sent again with the new secret, since the info object starts out
    // empty and describes the identity anew.
    info.setAccessControlList(QStringList() << Token);
    info.setOwner(Token);
    QSignalSpy stored(identity.get(), &SignOn::Identity::credentialsStored);
    QSignalSpy failed(identity.get(), &SignOn::Identity::error);
    identity->storeCredentials(info);
    QVERIFY(stored.wait(20000));
    QVERIFY(failed.isEmpty());
    QString name, secret;
    // Reads through an identity and a session of its own, so the value comes from signond and not
    // from the object that has just stored it.
    QVERIFY(readSecret(m_id, &name, &secret));
    QCOMPARE(secret, QStringLiteral("Probe-Secret-8"));

    QSignalSpy removed(identity.get(), &SignOn::Identity::removed);
    identity->remove();
    QVERIFY(removed.wait(20000));
    // The same spy covers both steps, so an error that came along with the removal is caught here.
    QVERIFY(failed.isEmpty());
}

QTEST_GUILESS_MAIN(TestSignonAccess)
#include "tst_signonaccess.moc"
