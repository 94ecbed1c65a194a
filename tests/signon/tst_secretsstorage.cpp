// Secrets at rest in signond's storage of ours: what goes in comes out, the
// files hold nothing readable and are closed to others, and a bad key or a
// damaged record is an error rather than anything in the clear.
#include "signonsecretsstorage.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <memory>

namespace {

// Both the secret that is stored and the needle that is searched for in the files afterwards.
const QString Password = QStringLiteral("Quibo-Demo-1");

// Permission bits only, without the file type. A path that cannot be examined gives 0, which
// matches none of the modes expected below, so a missing file fails the comparison.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// The needle as plain UTF-8, UTF-16 either way round, or inside base64 at
// any alignment.
bool containsAnyEncoding(const QByteArray &hay, const QString &needle)
{
    const QByteArray utf8 = needle.toUtf8();
    QByteArray le, be;
    // Splits each UTF-16 unit into its low and high byte: Q, 0x51, becomes 51 00 in le and 00 51
    // in be.
    for (QChar c : needle) {
        le += char(c.unicode() & 0xff);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xff);
    }
    if (hay.contains(utf8) || hay.contains(le) || hay.contains(be))
        return true;
    // Base64 turns three bytes into four characters, so the same text encodes in three ways
    // depending on where it starts modulo three. The x bytes stand in for whatever comes before
    // it.
    for (int shift = 0; shift < 3; ++shift) {
        const QByteArray encoded = (QByteArray(shift, 'x') + utf8).toBase64(QByteArray::OmitTrailingEquals);
        // Drop the characters the prefix and the unknown tail reach into.
        const QByteArray core = encoded.mid((shift * 4 + 2) / 3 + 1, encoded.size() - (shift * 4 + 2) / 3 - 3);
        // For the 12 bytes of Password the three encodings have 16, 18 and 19 characters, and the
        // core starts at 1, 3 and 4 and is 13 long each time. A core under 8 characters is
        // skipped, since so short a run could turn up by chance; a needle of 6 bytes would give 5
        // and not be looked for in base64 at all. The replacements cover the URL alphabet of
        // base64.
        if (core.size() >= 8 && (hay.contains(core) || hay.contains(QByteArray(core).replace('+', '-').replace('/', '_'))))
            return true;
    }
    return false;
}

} // namespace

// Each test gets a fresh folder and an open storage from init(), and cleanup() takes both away, so
// no test sees another's records. Tests that touch the files first let go of m_storage, change or
// scan what is on disk, and then open a new storage on the same folder. The rows of the _data()
// slots feed the slots of the same name.
class TestSecretsStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void credentialsRoundTrip_data();
    void credentialsRoundTrip();
    void dataRoundTrip();
    void nothingReadableAtRest();
    void reopenedWithTheSameKey();
    void damagedRecord_data();
    void damagedRecord();
    void keyRefused_data();
    void keyRefused();
    void lostKeyIsNotReplaced();

private:
    QVariantMap configuration() const;
    bool openStorage();
    void rewrite(const QString &sql);

    // Declared before m_storage, so that the storage is destroyed while its folder still exists.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SignonSecretsStorage> m_storage;
};

// The storage does not use the configured database name as it stands: its records end up in
// quibo-secrets/secrets.db next to it, which is the path the tests open and check.
QVariantMap TestSecretsStorage::configuration() const
{
    return {{QStringLiteral("name"), m_dir->filePath(QStringLiteral("signond/signon-secrets.db"))},
            {QStringLiteral("keyFile"), m_dir->filePath(QStringLiteral("keys/secrets.key"))}};
}

bool TestSecretsStorage::openStorage()
{
    // reset() destroys the previous storage before initialize() runs on the new one, so two open
    // storages never share the files, even when a test calls this with one still open.
    m_storage.reset(new SignonSecretsStorage);
    return m_storage->initialize(configuration());
}

void TestSecretsStorage::init()
{
    m_dir.reset(new QTemporaryDir);
    // Only the database's parent folder is made here. The keys folder and the key are left to the
    // storage, which creates them on this first start.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("signond"))));
    QVERIFY(openStorage());
}

void TestSecretsStorage::cleanup()
{
    // The storage goes first, since removing the folder deletes the files it has open.
    m_storage.reset();
    m_dir.reset();
}

// Changes the records behind the storage's back: closes it, runs the statement over a connection
// of its own and opens the storage again with the same key.
void TestSecretsStorage::rewrite(const QString &sql)
{
    m_storage.reset();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tamper"));
        db.setDatabaseName(m_dir->filePath(QStringLiteral("signond/quibo-secrets/secrets.db")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(sql));
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed; the block
    // above ends to destroy both first.
    QSqlDatabase::removeDatabase(QStringLiteral("tamper"));
    QVERIFY(openStorage());
}

void TestSecretsStorage::credentialsRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << "demo.user" << "Quibo-Demo-1";
    QTest::newRow("non-ASCII") << "jösé" << "пароль-ß-✓";
    // An empty password has to be kept as a record like any other: loading succeeds, the empty
    // string passes checkPassword() and "x" does not.
    QTest::newRow("no password") << "demo.user" << "";
}

void TestSecretsStorage::credentialsRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QVERIFY(m_storage->updateCredentials(7, name, password));
    QString n, p;
    QVERIFY(m_storage->loadCredentials(7, n, p));
    QCOMPARE(n, name);
    QCOMPARE(p, password);
    QVERIFY(m_storage->checkPassword(7, name, password));
    QVERIFY(!m_storage->checkPassword(7, name, password + QLatin1Char('x')));
    QVERIFY(m_storage->removeCredentials(7));
    QVERIFY(!m_storage->loadCredentials(7, n, p));
}

void TestSecretsStorage::dataRoundTrip()
{
    const QVariantMap data{{QStringLiteral("Token"), QStringLiteral("abc")}, {QStringLiteral("Count"), 3}};
    QVERIFY(m_storage->storeData(3, 1, data));
    QCOMPARE(m_storage->loadData(3, 1), data);
    // Data is kept apart by the second number too: what was stored under 1 must not show under 2,
    // and nothing stored reads as an empty map.
    QCOMPARE(m_storage->loadData(3, 2), QVariantMap());
    QVERIFY(m_storage->removeData(3, 1));
    QCOMPARE(m_storage->loadData(3, 1), QVariantMap());
}

void TestSecretsStorage::nothingReadableAtRest()
{
    QVERIFY(m_storage->updateCredentials(1, QStringLiteral("demo.user"), Password));
    QVERIFY(m_storage->storeData(1, 1, {{QStringLiteral("Secret"), Password}}));
    // Closed before the scan, so that the files are seen as they are left at rest.
    m_storage.reset();

    const QString folder = m_dir->filePath(QStringLiteral("signond/quibo-secrets"));
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(modeOf(folder + QStringLiteral("/secrets.db")), mode_t(0600));
    QCOMPARE(modeOf(m_dir->filePath(QStringLiteral("keys"))), mode_t(0700));
    QCOMPARE(modeOf(m_dir->filePath(QStringLiteral("keys/secrets.key"))), mode_t(0600));
    // Walks the whole temporary folder, hidden files included, and not just the two known files,
    // so a journal or a stray copy with the password in it fails the test as well.
    QDirIterator it(m_dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!containsAnyEncoding(file.readAll(), Password), qPrintable(file.fileName()));
        ++files;
    }
    // At least the database and the key must have been scanned; an empty walk would otherwise
    // pass.
    QVERIFY(files >= 2);
    // The scan itself finds what it looks for.
    QVERIFY(containsAnyEncoding("x" + Password.toUtf8() + "y", Password));
    // Two bytes in front of the password exercise the shift of 2 in the base64 search.
    QVERIFY(containsAnyEncoding(("ab" + Password.toUtf8() + "cd").toBase64(), Password));
    QVERIFY(containsAnyEncoding(QByteArray(reinterpret_cast<const char *>(Password.utf16()), Password.size() * 2), Password));
}

void TestSecretsStorage::reopenedWithTheSameKey()
{
    // init() made the key, and the second storage has to read that same file: with a new key this
    // record could not be opened again.
    QVERIFY(m_storage->updateCredentials(2, QStringLiteral("demo.user"), Password));
    QVERIFY(openStorage());
    QString n, p;
    QVERIFY(m_storage->loadCredentials(2, n, p));
    QCOMPARE(p, Password);
}

void TestSecretsStorage::damagedRecord_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("a flipped byte") << "UPDATE credentials SET sealed = substr(sealed, 1, 30) || "
                                       "char((unicode(substr(sealed, 31, 1)) + 1) % 256) || substr(sealed, 32) WHERE id = 1";
    QTest::newRow("cut short") << "UPDATE credentials SET sealed = substr(sealed, 1, 20) WHERE id = 1";
    // This record is intact and sealed with the right key, only in the wrong row. Refusing it
    // takes a seal that is bound to the identity's id.
    QTest::newRow("another identity's record") << "UPDATE credentials SET sealed = (SELECT sealed FROM credentials WHERE id = 2) WHERE id = 1";
    // A value that was never sealed must not be passed on as it stands, even though it holds the
    // right name and password.
    QTest::newRow("written in the clear") << "UPDATE credentials SET sealed = CAST('demo.user:Quibo-Demo-1' AS BLOB) WHERE id = 1";
}

void TestSecretsStorage::damagedRecord()
{
    QFETCH(QString, sql);
    QVERIFY(m_storage->updateCredentials(1, QStringLiteral("demo.user"), Password));
    QVERIFY(m_storage->updateCredentials(2, QStringLiteral("other.user"), QStringLiteral("Other-Pass-2")));
    rewrite(sql);
    QString n, p;
    // Works as a check too: Qt Test fails the test when an announced message does not come.
    QTest::ignoreMessage(QtWarningMsg, "quibo-signon: the credentials of identity 1 are damaged");
    QVERIFY(!m_storage->loadCredentials(1, n, p));
    QVERIFY(m_storage->lastError().isValid());
    QVERIFY(p.isEmpty());
    // The others are still there.
    QVERIFY(m_storage->loadCredentials(2, n, p));
    QCOMPARE(p, QStringLiteral("Other-Pass-2"));
}

void TestSecretsStorage::keyRefused_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("warning");
    // Each row has one thing wrong: here 32 bytes is the right size and only the mode is bad,
    // while the next row has a good mode and half the size.
    QTest::newRow("readable by others") << 0644 << QByteArray(32, 'k') << "unsafe owner or mode";
    QTest::newRow("wrong size") << 0600 << QByteArray(16, 'k') << "wrong size";
}

void TestSecretsStorage::keyRefused()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);
    QVERIFY(m_storage->updateCredentials(1, QStringLiteral("demo.user"), Password));
    m_storage.reset();
    const QString key = m_dir->filePath(QStringLiteral("keys/secrets.key"));
    QVERIFY(QFile::remove(key));
    QFile file(key);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // The mode is set explicitly because that of a newly created file depends on the umask.
    QVERIFY(chmod(QFile::encodeName(key).constData(), mode_t(mode)) == 0);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    // Two warnings are expected, the reason first and then this general one.
    QTest::ignoreMessage(QtWarningMsg, "quibo-signon: the secrets key cannot be read");
    m_storage.reset(new SignonSecretsStorage);
    QVERIFY(!m_storage->initialize(configuration()));
    QVERIFY(!m_storage->isOpen());
    QString n, p;
    // A storage that failed to open must refuse reads and writes alike, without a crash and
    // without storing anything.
    QVERIFY(!m_storage->loadCredentials(1, n, p));
    QVERIFY(!m_storage->updateCredentials(1, n, QStringLiteral("x")));
}

// On an empty folder the storage makes a key, as init() relies on. Once a database exists it must
// not: a new key could not open the old records and would hide the loss.
void TestSecretsStorage::lostKeyIsNotReplaced()
{
    QVERIFY(m_storage->updateCredentials(1, QStringLiteral("demo.user"), Password));
    m_storage.reset();
    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("keys/secrets.key"))));
    QTest::ignoreMessage(QtWarningMsg, "quibo-signon: the secrets key is missing");
    m_storage.reset(new SignonSecretsStorage);
    QVERIFY(!m_storage->initialize(configuration()));
    // The refusal must leave no file behind, or the next start would find a key and take it for
    // the right one.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("keys/secrets.key"))));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSecretsStorage)
#include "tst_secretsstorage.moc"
