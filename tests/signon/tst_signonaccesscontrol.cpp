// signond's access control of ours in-process, over a real private socket
// (the peer is this very process): what it grants by the policy, and that a
// store it refuses can write neither signond's database nor a secret until
// the call is over; and which identities of signond's database a token's
// holder is told of.
#include "signonaccesscontrol.h"
#include "signonpolicy.h"
#include "signonsecretsstorage.h"
#include "signontokenidentities.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
const QString Token = QStringLiteral("account-plugin-quibo::quibo-access");
const QString IdentityInterface = QStringLiteral("com.google.code.AccountsSSO.SingleSignOn.Identity");

bool canWrite(const QString &path)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        ok = db.open() && QSqlQuery(db).exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    return ok;
}
// Stands where signond's identity object would, and asks the access control
// what signond would ask it, for the message just received.
class Probe : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.google.code.AccountsSSO.SingleSignOn.Identity")
public:
    SignonAccessControl *control = nullptr;
    QString token;
    bool checkOwnerFirst = false;
    bool allowed = false;
    QString appId;
    QString database;
    bool writable = false;
    SignonSecretsStorage *secrets = nullptr;
    bool secretWritten = false;

public Q_SLOTS:
    uint store(const QVariantMap &)
    {
        if (checkOwnerFirst)
            allowed = control->isPeerAllowedToAccess(connection(), message(), token);
        appId = control->appIdOfPeer(connection(), message());
        // What signond does next: write the identity, then its secret.
        writable = canWrite(database);
        secretWritten = secrets->updateCredentials(7, QStringLiteral("u"), QStringLiteral("p"));
        return 0;
    }
    void getInfo() { allowed = control->isPeerAllowedToAccess(connection(), message(), token); }
};

} // namespace

class TestSignonAccessControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void grants_data();
    void grants();
    void store_data();
    void store();
    void identitiesOfAToken_data();
    void identitiesOfAToken();

private:
    QVariant call(const QString &method, const QVariantList &arguments);
    // A policy that names this program, or another one, for the token.
    static SignonPolicy policyNaming(bool self)
    {
        const QString program = self ? QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()
                                     : QStringLiteral("/usr/bin/other");
        return SignonPolicy::parse(program.toUtf8() + ' ' + Token.toUtf8() + '\n');
    }

    QTemporaryDir m_storage;
    SignonSecretsStorage m_secrets;
    std::unique_ptr<QDBusServer> m_server;
    Probe m_probe;
};

void TestSignonAccessControl::initTestCase()
{
    // Where the access control finds signond's database.
    qputenv("SSO_STORAGE_PATH", QFile::encodeName(m_storage.path()));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        db.setDatabaseName(m_storage.filePath(QStringLiteral("signon.db")));
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE t (x INTEGER)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));

    QVERIFY(m_secrets.initialize({{QStringLiteral("name"), m_storage.filePath(QStringLiteral("signon-secrets.db"))},
                                  {QStringLiteral("keyFile"), m_storage.filePath(QStringLiteral("key/secrets.key"))}}));
    m_probe.secrets = &m_secrets;
    m_server.reset(new QDBusServer(QStringLiteral("unix:tmpdir=") + QDir::tempPath()));
    QVERIFY(m_server->isConnected());
    connect(m_server.get(), &QDBusServer::newConnection, this, [this](const QDBusConnection &connection) {
        QDBusConnection(connection).registerObject(QStringLiteral("/Identity"), &m_probe, QDBusConnection::ExportAllSlots);
    });
}

QVariant TestSignonAccessControl::call(const QString &method, const QVariantList &arguments)
{
    QDBusConnection peer = QDBusConnection::connectToPeer(m_server->address(), QStringLiteral("peer"));
    QDBusMessage message = QDBusMessage::createMethodCall(QString(), QStringLiteral("/Identity"), IdentityInterface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = peer.call(message, QDBus::BlockWithGui, 10000);
    QDBusConnection::disconnectFromPeer(QStringLiteral("peer"));
    return reply.type() == QDBusMessage::ReplyMessage ? QVariant(true) : QVariant(reply.errorMessage());
}

void TestSignonAccessControl::grants_data()
{
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("the policy's program, its token") << true << Token << true;
    QTest::newRow("another program") << false << Token << false;
    QTest::newRow("a token no policy names") << true << QStringLiteral("any-ungoverned::token") << false;
    QTest::newRow("no token") << true << QString() << false;
}

void TestSignonAccessControl::grants()
{
    QFETCH(bool, named);
    QFETCH(QString, token);
    QFETCH(bool, allowed);
    SignonAccessControl control(policyNaming(named));
    m_probe.control = &control;
    m_probe.token = token;
    m_probe.allowed = !allowed;
    if (!allowed && token == Token)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused")));
    QCOMPARE(call(QStringLiteral("getInfo"), {}), QVariant(true));
    QCOMPARE(m_probe.allowed, allowed);
}

void TestSignonAccessControl::store_data()
{
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<bool>("refused");
    const QVariantMap existing{{QStringLiteral("Id"), 7u}};
    const QVariantMap planted{{QStringLiteral("Id"), 0u}, {QStringLiteral("Owner"), QStringList{Token}}};
    const QVariantMap fresh{{QStringLiteral("Id"), 0u}, {QStringLiteral("UserName"), QStringLiteral("u")}};
    QTest::newRow("an existing identity, checked") << true << true << existing << false;
    QTest::newRow("an existing identity from a new object") << true << false << existing << true;
    QTest::newRow("the holder makes one with its token") << true << false << planted << false;
    QTest::newRow("another program plants the token") << false << false << planted << true;
    QTest::newRow("another program makes one of its own") << false << false << fresh << false;
    QTest::newRow("an id that is no number") << true << false << QVariantMap{{QStringLiteral("Id"), QStringLiteral("x")}}
                                             << true;
}

void TestSignonAccessControl::store()
{
    QFETCH(bool, named);
    QFETCH(bool, checked);
    QFETCH(QVariantMap, info);
    QFETCH(bool, refused);
    SignonAccessControl control(policyNaming(named));
    m_probe.control = &control;
    m_probe.token = Token;
    m_probe.checkOwnerFirst = checked;
    if (refused) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused a store")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no secret is written for a refused store")));
    }
    m_probe.database = m_storage.filePath(QStringLiteral("signon.db"));
    QCOMPARE(call(QStringLiteral("store"), {info}), QVariant(true));
    m_probe.checkOwnerFirst = false;
    QCOMPARE(m_probe.appId, named ? Token : QString());
    // A refused store cannot write; once the call is over, signond's
    // database is its own again.
    QCOMPARE(m_probe.writable, !refused);
    QCOMPARE(m_probe.secretWritten, !refused);
    QTRY_VERIFY(canWrite(m_probe.database));
}

void TestSignonAccessControl::identitiesOfAToken_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QList<uint>>("ids");
    // 1: owned by the token; 2: the token in its access list only; 3:
    // another token's alone; 4: both tokens; 5: no token at all.
    QTest::newRow("the token") << Token << QList<uint>{1, 2, 4};
    QTest::newRow("the other token") << QStringLiteral("other::token") << QList<uint>{3, 4};
    QTest::newRow("a token with none") << QStringLiteral("none::token") << QList<uint>{};
}

void TestSignonAccessControl::identitiesOfAToken()
{
    QFETCH(QString, token);
    QFETCH(QList<uint>, ids);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("signon.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const char *statement :
             {"CREATE TABLE CREDENTIALS(id INTEGER PRIMARY KEY AUTOINCREMENT, caption TEXT, username TEXT, flags INTEGER, type INTEGER)",
              "CREATE TABLE TOKENS(id INTEGER PRIMARY KEY AUTOINCREMENT, token TEXT UNIQUE)",
              "CREATE TABLE OWNER(rowid INTEGER PRIMARY KEY AUTOINCREMENT, identity_id INTEGER, token_id INTEGER)",
              "CREATE TABLE ACL(rowid INTEGER PRIMARY KEY AUTOINCREMENT, identity_id INTEGER, method_id INTEGER, "
              "mechanism_id INTEGER, token_id INTEGER)",
              "INSERT INTO CREDENTIALS(id, username) VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'), (5, 'e')",
              "INSERT INTO TOKENS(id, token) VALUES (1, 'account-plugin-quibo::quibo-access'), (2, 'other::token'), "
              "(3, 'none::token')",
              "INSERT INTO OWNER(identity_id, token_id) VALUES (1, 1), (3, 2), (4, 2)",
              "INSERT INTO ACL(identity_id, token_id) VALUES (1, 1), (2, 1), (3, 2), (4, 1)"})
            QVERIFY2(q.exec(QLatin1String(statement)), qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));

    QList<uint> found;
    QVERIFY(SignonTokenIdentities::identitiesOf(path, token, &found));
    QCOMPARE(found, ids);
    // No database of signond's: nothing to read, and none is made.
    QList<uint> none;
    QVERIFY(!SignonTokenIdentities::identitiesOf(dir.filePath(QStringLiteral("missing.db")), token, &none));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing.db"))));
}

QTEST_GUILESS_MAIN(TestSignonAccessControl)
#include "tst_signonaccesscontrol.moc"
