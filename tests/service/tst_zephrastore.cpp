// The service's user store on disk: seeding, privacy of the files, damaged
// files, and the password hashes.
#include "userdirectory.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

using Zephra::UserDirectory;
using Zephra::UserRecord;

// Works on UserDirectory and UserRecord directly, without the running service or a bus. Each test
// gets an empty directory of its own and checks results through the class as well as on the files
// it writes.
class TestStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void seedGoesOnlyIntoANewStore();
    void filesArePrivateAndHoldNoPassword();
    void updateIsStoredAndAnnounced();
    void damagedFileIsReportedAndKept();
    void badSeed_data();
    void badSeed();
    void passwordHashes();
    void balanceReading_data();
    void balanceReading();

private:
    QString writeSeed(const QJsonArray &users);
    // Has to follow the layout that the store uses beneath its root, because some tests place or
    // inspect files there by hand.
    QString usersDir() const { return mDir->path() + QStringLiteral("/store/users"); }
    std::unique_ptr<QTemporaryDir> mDir;
    // Hash of Store-Pass-1, made once and kept across tests.
    QString mHash;
};

// Called before every test and data row. Replacing the old QTemporaryDir deletes its directory, so
// no row sees files from another.
void TestStore::init()
{
    mDir.reset(new QTemporaryDir);
    QVERIFY(mDir->isValid());
    // Argon2 hashing is slow by design, so the hash is computed only the first time.
    if (mHash.isEmpty())
        mHash = UserDirectory::hashPassword(QStringLiteral("Store-Pass-1"));
}

// Wraps the users in an object under the key "users" and returns the file's path. The file is
// flushed and closed when the function returns, before a store opens it.
QString TestStore::writeSeed(const QJsonArray &users)
{
    const QString path = mDir->path() + QStringLiteral("/seed.json");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("users"), users}}).toJson());
    return path;
}

void TestStore::seedGoesOnlyIntoANewStore()
{
    const QString seed = writeSeed({QJsonObject{{QStringLiteral("name"), QStringLiteral("seed.user")},
                                                {QStringLiteral("passwordHash"), mHash},
                                                {QStringLiteral("alias"), QStringLiteral("Seeded")}}});
    {
        // The inner scope destroys this store before the next one opens the same directory, so the
        // second one can only know what was written to disk.
        UserDirectory store(mDir->path() + QStringLiteral("/store"));
        QVERIFY(store.open(seed));
        UserRecord record;
        // The seed holds seed.user; finding it as Seed.User shows that lookups ignore case.
        QCOMPARE(store.find(QStringLiteral("Seed.User"), &record), UserDirectory::Found);
        QCOMPARE(record.alias, QStringLiteral("Seeded"));
        record.alias = QStringLiteral("Changed");
        QString problem;
        QVERIFY(store.update(record, &problem));
    }
    // A store that exists keeps its data; the seed is not applied again.
    UserDirectory again(mDir->path() + QStringLiteral("/store"));
    // The same seed still says "Seeded", so reading "Changed" below proves that the stored record
    // won over it.
    QVERIFY(again.open(seed));
    UserRecord record;
    QCOMPARE(again.find(QStringLiteral("seed.user"), &record), UserDirectory::Found);
    QCOMPARE(record.alias, QStringLiteral("Changed"));
    // The record argument may be left out when only the result matters.
    QCOMPARE(again.find(QStringLiteral("nobody")), UserDirectory::Missing);
}

void TestStore::filesArePrivateAndHoldNoPassword()
{
    UserDirectory store(mDir->path() + QStringLiteral("/store"));
    QVERIFY(store.open(QString()));
    UserRecord record;
    record.name = QStringLiteral("private.user");
    record.passwordHash = UserDirectory::hashPassword(QStringLiteral("Clear-Text-9"));
    QString problem;
    QVERIFY(store.create(record, &problem));
    QVERIFY(!store.create(record, &problem)); // the name is taken now

    struct stat st;
    QCOMPARE(stat(QFile::encodeName(usersDir()).constData(), &st), 0);
    // st_mode also holds the file type, so the mask keeps just the nine permission bits. 0700
    // gives the owner full access and nobody else any; the file below gets 0600, read and write
    // for the owner only.
    QCOMPARE(int(st.st_mode & 0777), 0700);
    const QString file = usersDir() + QStringLiteral("/private.user.json");
    QCOMPARE(stat(QFile::encodeName(file).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(!text.contains("Clear-Text-9"));
    // The prefix of an encoded Argon2id hash. It shows that the password was stored in hashed
    // form, and not merely left out of the file.
    QVERIFY(text.contains("$argon2id$"));
    // Atomic writes leave no temporary files behind.
    QCOMPARE(QDir(usersDir()).entryList(QDir::Files | QDir::Hidden), QStringList() << QStringLiteral("private.user.json"));
}

void TestStore::updateIsStoredAndAnnounced()
{
    UserDirectory store(mDir->path() + QStringLiteral("/store"));
    // A name is enough for a seed entry; this one has neither hash nor alias.
    QVERIFY(store.open(writeSeed({QJsonObject{{QStringLiteral("name"), QStringLiteral("seed.user")}}})));
    // Attached after open(), so that seeding cannot add to the count checked below.
    QSignalSpy changed(&store, &UserDirectory::userChanged);
    UserRecord record;
    QCOMPARE(store.find(QStringLiteral("seed.user"), &record), UserDirectory::Found);
    record.forwarding = QStringLiteral("+3585551234");
    QString problem;
    QVERIFY(store.update(record, &problem));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toString(), QStringLiteral("seed.user"));

    // A second store on the same directory reads the change from disk, while the first one still
    // has it in memory.
    UserDirectory reread(mDir->path() + QStringLiteral("/store"));
    QVERIFY(reread.open(QString()));
    QCOMPARE(reread.find(QStringLiteral("seed.user"), &record), UserDirectory::Found);
    QCOMPARE(record.forwarding, QStringLiteral("+3585551234"));
}

// Plants a broken file before the store first opens. One damaged record must not keep the store
// from opening, but its name must stay blocked and its bytes untouched, so that they can still be
// repaired by hand.
void TestStore::damagedFileIsReportedAndKept()
{
    QVERIFY(QDir().mkpath(usersDir()));
    const QString file = usersDir() + QStringLiteral("/broken.user.json");
    // Cut off after the first member, so it is not valid JSON.
    const QByteArray damage("{\"name\": \"broken.user\", ");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(damage);
    f.close();

    UserDirectory store(mDir->path() + QStringLiteral("/store"));
    // Has to be set up before open(), which prints the warning. The test also fails if the warning
    // does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("broken.user.json is corrupt")));
    QVERIFY(store.open(QString()));
    // Corrupt is kept apart from Missing; were the user merely missing, create() could write over
    // the damaged file.
    QCOMPARE(store.find(QStringLiteral("broken.user")), UserDirectory::Corrupt);
    UserRecord record;
    record.name = QStringLiteral("broken.user");
    QString problem;
    // Both ways of writing have to refuse, since either would replace the old content.
    QVERIFY(!store.create(record, &problem));
    QVERIFY(!store.update(record, &problem));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), damage);
}

// Every row holds a single user with one fault, which must make the whole open() fail.
void TestStore::badSeed_data()
{
    QTest::addColumn<QJsonArray>("users");
    // Lookups accept any letter case, but a stored name has to be in lower case already.
    QTest::newRow("name with capitals") << QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Seed.User")}}};
    // The name becomes part of a file name, as in private.user.json, so a path in it would lead
    // out of the users directory.
    QTest::newRow("name with a slash") << QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("../etc")}}};
    QTest::newRow("no name") << QJsonArray{QJsonObject{{QStringLiteral("alias"), QStringLiteral("x")}}};
    QTest::newRow("avatar file missing") << QJsonArray{QJsonObject{
        {QStringLiteral("name"), QStringLiteral("seed.user")},
        {QStringLiteral("avatar"), QJsonObject{{QStringLiteral("type"), QStringLiteral("image/png")},
                                               {QStringLiteral("file"), QStringLiteral("missing.png")}}}}};
}

void TestStore::badSeed()
{
    QFETCH(QJsonArray, users);
    UserDirectory store(mDir->path() + QStringLiteral("/store"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^zephra: seed file")));
    QVERIFY(!store.open(writeSeed(users)));
    // The bad entry must leave no user file behind. The list is also empty if the directory was
    // not created.
    QCOMPARE(QDir(usersDir()).entryList(QDir::Files), QStringList());
}

void TestStore::passwordHashes()
{
    QVERIFY(UserDirectory::verifyPassword(mHash, QStringLiteral("Store-Pass-1")));
    QVERIFY(!UserDirectory::verifyPassword(mHash, QStringLiteral("Store-Pass-2")));
    // An empty hash matches nothing, not even an empty password, so a user stored without a hash
    // cannot get in with a blank one.
    QVERIFY(!UserDirectory::verifyPassword(QString(), QString()));
    QVERIFY(!UserDirectory::verifyPassword(QStringLiteral("not a hash"), QStringLiteral("Store-Pass-1")));
    // Hashing the same password twice gives different text, so hashes can be checked only through
    // verifyPassword, not by comparing strings.
    QVERIFY(UserDirectory::hashPassword(QStringLiteral("Store-Pass-1")) != mHash); // salted
}

// The rows sit on both sides of the limits: the amount has to fit a signed and the scale an
// unsigned 32-bit integer, and both must be whole JSON numbers.
void TestStore::balanceReading_data()
{
    QTest::addColumn<QJsonValue>("amount");
    QTest::addColumn<QJsonValue>("scale");
    QTest::addColumn<bool>("accepted");
    // In Telepathy's terms the scale is the number of decimal places, so 1250 with scale 2 means
    // 12.50.
    QTest::newRow("cents") << QJsonValue(1250) << QJsonValue(2) << true;
    QTest::newRow("lowest amount, no scale") << QJsonValue(-2147483648.0) << QJsonValue(0) << true;
    // 4294967295 is the largest unsigned 32-bit value; one more, two rows further down, has to be
    // refused and not wrap round to 0.
    QTest::newRow("largest scale") << QJsonValue(1) << QJsonValue(4294967295.0) << true;
    QTest::newRow("negative scale") << QJsonValue(1250) << QJsonValue(-1) << false;
    QTest::newRow("scale beyond 32 bits") << QJsonValue(1250) << QJsonValue(4294967296.0) << false;
    QTest::newRow("fractional scale") << QJsonValue(1250) << QJsonValue(1.5) << false;
    // 1e10 is beyond the signed 32-bit maximum of 2147483647.
    QTest::newRow("amount beyond 32 bits") << QJsonValue(1e10) << QJsonValue(2) << false;
    QTest::newRow("fractional amount") << QJsonValue(12.5) << QJsonValue(2) << false;
    QTest::newRow("amount as text") << QJsonValue(QStringLiteral("1250")) << QJsonValue(2) << false;
}

void TestStore::balanceReading()
{
    QFETCH(QJsonValue, amount);
    QFETCH(QJsonValue, scale);
    QFETCH(bool, accepted);
    const QJsonObject json{{QStringLiteral("name"), QStringLiteral("balance.user")},
                           {QStringLiteral("balance"), QJsonObject{{QStringLiteral("amount"), amount},
                                                                   {QStringLiteral("scale"), scale},
                                                                   {QStringLiteral("currency"), QStringLiteral("EUR")}}}};
    UserRecord record;
    QString problem;
    QCOMPARE(UserRecord::fromJson(json, mDir->path(), &record, &problem), accepted);
    if (accepted) {
        // Compared as doubles, which hold every 32-bit integer exactly, so a value that was cut or
        // wrapped would show.
        QCOMPARE(double(record.balanceAmount), amount.toDouble());
        QCOMPARE(double(record.balanceScale), scale.toDouble());
        // Writing the record out again must give the same balance object, so nothing is lost
        // between reading and storing.
        QCOMPARE(record.toJson().value(QStringLiteral("balance")), json.value(QStringLiteral("balance")));
    } else {
        // A refusal has to come with a text that says what is wrong.
        QVERIFY(!problem.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_zephrastore.moc"
