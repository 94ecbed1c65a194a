/*
 * Turns usernames, passwords and method data into sealed blobs in an SQLite file, and back again.
 * A write serialises with QDataStream, seals the bytes with the row's ids as context and replaces
 * the row; a read runs the same steps backwards and gives up when the blob does not open.
 * initialize has to succeed first: it prepares the folder, the database and the key in that order,
 * and only then marks the storage open, which the operations on records check. close drops the
 * connection and wipes the key; initialize and the destructor run it too.
 */
#include "signonsecretsstorage.h"

#include "keyfile.h"
#include "signonaccesscontrol.h"
#include "signondconfig.h"
#include "signonlog.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <sodium.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kRecordVersion = 1;
const size_t kKeyLength = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
const size_t kNonceLength = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
const size_t kTagLength = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// The context is authenticated with a record but not stored in it: seal and open must be given the
// same text, so another wording here makes existing records unreadable.
QByteArray credentialsContext(quint32 id)
{
    return QByteArrayLiteral("quibo-signon/credentials/") + QByteArray::number(id);
}

// The slash keeps the pairs apart: identity 1 with method 23 ends in "1/23", identity 12 with
// method 3 in "12/3". Without it both would end in "123".
QByteArray dataContext(quint32 id, quint32 method)
{
    return QByteArrayLiteral("quibo-signon/data/") + QByteArray::number(id) + '/' + QByteArray::number(method);
}

// A folder of ours, closed to everybody else; made when missing.
bool privateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // Makes only the last folder of the path, so its parent must exist. A path already there is no
    // failure yet; the checks below decide on it.
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(lcSignon, "quibo-signon: cannot create \"%s\"", native.constData());
        return false;
    }
    struct stat st;
    // lstat looks at the path itself, so a symbolic link is refused even when it leads to a folder
    // of this user.
    if (lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        qCWarning(lcSignon, "quibo-signon: \"%s\" is not a folder of this user", native.constData());
        return false;
    }
    // A mode of 0750 leaves 050 under the mask and is set to 0700; 0700 leaves 0 and is not
    // touched.
    if ((st.st_mode & 077) != 0 && chmod(native.constData(), 0700) != 0) {
        qCWarning(lcSignon, "quibo-signon: cannot close \"%s\" to others", native.constData());
        return false;
    }
    return true;
}

} // namespace

struct SignonSecretsStorage::Private {
    // Qt keeps connection names for the whole process; a unique one lets close remove this
    // instance's connection and no other.
    QString connectionName = QStringLiteral("quibo-signon-secrets-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase db;
    unsigned char key[kKeyLength];
    bool haveKey = false;

    ~Private() { sodium_memzero(key, sizeof key); }

    // Lays a record out as version byte, nonce, then ciphertext with its tag. The nonce is drawn
    // anew each time, so sealing the same text twice gives different records. With a 24-byte nonce
    // and a 16-byte tag, 18 plain bytes become 1 + 24 + 18 + 16 = 59.
    QByteArray seal(const QByteArray &plain, const QByteArray &context) const
    {
        QByteArray record(int(1 + kNonceLength + size_t(plain.size()) + kTagLength), '\0');
        auto *out = reinterpret_cast<unsigned char *>(record.data());
        out[0] = kRecordVersion;
        randombytes_buf(out + 1, kNonceLength);
        unsigned long long length = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(
            out + 1 + kNonceLength, &length, reinterpret_cast<const unsigned char *>(plain.constData()),
            size_t(plain.size()), reinterpret_cast<const unsigned char *>(context.constData()), size_t(context.size()),
            nullptr, out + 1, key);
        return record;
    }

    // Reverses seal. A record copied to the row of another identity or method fails here, because
    // its context no longer matches.
    bool open(const QByteArray &record, const QByteArray &context, QByteArray *plain) const
    {
        // The length check comes first: it keeps the subtractions below from wrapping around, and
        // an empty blob from being read at position 0. A record of exactly the minimum length
        // opens to an empty text.
        if (size_t(record.size()) < 1 + kNonceLength + kTagLength || record.at(0) != kRecordVersion)
            return false;
        const auto *in = reinterpret_cast<const unsigned char *>(record.constData());
        const size_t sealedLength = size_t(record.size()) - 1 - kNonceLength;
        plain->resize(int(sealedLength - kTagLength));
        unsigned long long length = 0;
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                reinterpret_cast<unsigned char *>(plain->data()), &length, nullptr, in + 1 + kNonceLength,
                sealedLength, reinterpret_cast<const unsigned char *>(context.constData()), size_t(context.size()),
                in + 1, key)
            != 0) {
            // On failure the caller is left with an empty array, never with partial output.
            plain->fill('\0');
            plain->clear();
            return false;
        }
        return true;
    }
};

SignonSecretsStorage::SignonSecretsStorage(QObject *parent)
    : SignOn::AbstractSecretsStorage(parent)
    , d(new Private)
{
}

SignonSecretsStorage::~SignonSecretsStorage()
{
    // Must come before the delete, since close works on the connection and key held in d.
    close();
    delete d;
}

QString SignonSecretsStorage::defaultKeyFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("quibo-signon/secrets.key"));
}

bool SignonSecretsStorage::initialize(const QVariantMap &configuration)
{
    close();
    clearError();
    // Returns 1 when the library is already initialised, so only a negative result is a failure.
    if (sodium_init() < 0) {
        setLastError(SignOn::CredentialsDBError(QStringLiteral("libsodium cannot be initialised"),
                                                SignOn::CredentialsDBError::NotOpen));
        return false;
    }
    const QString name = configuration.value(QStringLiteral("name")).toString();
    // A name of "/home/u/signon/x.db" gives the base "/home/u/signon" and the database
    // "/home/u/signon/quibo-secrets/secrets.db". With no name the current folder is the base, and
    // SignondConfig is not told of it.
    const QString base = name.isEmpty() ? QDir::currentPath() : QFileInfo(name).absolutePath();
    if (!name.isEmpty())
        SignondConfig::useStoragePath(base);
    const QString folder = QDir(base).filePath(QStringLiteral("quibo-secrets"));
    const QString dbPath = QDir(folder).filePath(QStringLiteral("secrets.db"));
    const QString keyPath = configuration.value(QStringLiteral("keyFile"), defaultKeyFile()).toString();
    // The one way out for failures from here on: whatever was already opened is closed again, so a
    // failed initialize leaves no connection and no key behind.
    const auto fail = [this](const QString &text) {
        qCWarning(lcSignon, "quibo-signon: %s", qPrintable(text));
        setLastError(SignOn::CredentialsDBError(text, SignOn::CredentialsDBError::NotOpen));
        close();
        return false;
    };

    if (!privateFolder(folder))
        return fail(QStringLiteral("the secrets folder cannot be made private"));
    // Has to be asked before the database is opened, because opening creates the file.
    const bool fresh = !QFileInfo::exists(dbPath);
    {
        // Created closed; an existing file is closed again.
        const QByteArray native = QFile::encodeName(dbPath);
        // Masks the group and other bits from the moment the file is created: 0644 comes out as
        // 0600. The mask belongs to the whole process, so it is put back before the result is
        // looked at.
        const mode_t old = umask(077);
        d->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connectionName);
        d->db.setDatabaseName(dbPath);
        const bool opened = d->db.open();
        umask(old);
        if (!opened)
            return fail(QStringLiteral("the secrets database cannot be opened: ") + d->db.lastError().text());
        QSqlQuery create(d->db);
        // The primary keys are what lets INSERT OR REPLACE overwrite: one record for each
        // identity, and one for each pair of identity and method.
        if (!create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS credentials (id INTEGER PRIMARY KEY, sealed BLOB NOT NULL)"))
            || !create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS data (id INTEGER NOT NULL, method INTEGER NOT NULL, "
                                           "sealed BLOB NOT NULL, PRIMARY KEY (id, method))")))
            return fail(QStringLiteral("the secrets database cannot be set up: ") + create.lastError().text());
        if (chmod(native.constData(), 0600) != 0)
            return fail(QStringLiteral("the secrets database cannot be closed to others"));
    }

    // A missing key is made only for a store that holds nothing yet: records
    // sealed under a lost key stay unreadable rather than being replaced.
    const std::string keyFile = QFile::encodeName(keyPath).toStdString();
    struct stat st;
    // Only a path that does not exist counts as a missing key. A dangling link or an unreachable
    // folder goes on to KeyFile::read instead, and no key is made in its place.
    if (lstat(keyFile.c_str(), &st) != 0 && errno == ENOENT) {
        // A count that fails is taken as not empty. An older database with 2 credentials and 1
        // data record counts 3, so initialize stops rather than make a key that opens none of
        // them.
        QSqlQuery count(d->db);
        const bool empty = count.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM credentials) + (SELECT COUNT(*) FROM data)"))
            && count.next() && count.value(0).toInt() == 0;
        if (!fresh && !empty)
            return fail(QStringLiteral("the secrets key is missing"));
        // The folder of a configured key file gets the same treatment as ours: it must belong to
        // this user and is set to 0700 if others have access.
        if (!privateFolder(QFileInfo(keyPath).absolutePath())
            || !KeyFile::create(QFile::encodeName(QFileInfo(keyPath).absolutePath()).toStdString(), keyFile, kKeyLength))
            return fail(QStringLiteral("the secrets key cannot be created"));
    }
    // A key just created is read back too, so both cases load it the same way.
    if (!KeyFile::read(keyFile, d->key, kKeyLength))
        return fail(QStringLiteral("the secrets key cannot be read"));
    d->haveKey = true;
    setIsOpen(true);
    return true;
}

bool SignonSecretsStorage::close()
{
    d->haveKey = false;
    sodium_memzero(d->key, sizeof d->key);
    if (d->db.isValid()) {
        // The connection is closed and the handle dropped before the name is removed, as Qt wants
        // no QSqlDatabase left in use at that point. Before the first initialize the handle is
        // invalid, and closing again does nothing here.
        d->db.close();
        d->db = QSqlDatabase();
        QSqlDatabase::removeDatabase(d->connectionName);
    }
    return SignOn::AbstractSecretsStorage::close();
}

// Empties both tables but keeps the key file, so the store can be filled again under the same key.
bool SignonSecretsStorage::clear()
{
    if (!isOpen())
        return false;
    QSqlQuery q(d->db);
    return q.exec(QStringLiteral("DELETE FROM credentials")) && q.exec(QStringLiteral("DELETE FROM data"));
}

namespace {
// A store the access control refused writes no secret either, whatever
// became of the rest of it.
bool refused()
{
    // Asked at each write by updateCredentials and storeData. Loading and the remove methods do
    // not ask.
    if (!SignonAccessControl::refusingStore())
        return false;
    qCWarning(lcSignon, "quibo-signon: no secret is written for a refused store");
    return true;
}
} // namespace

bool SignonSecretsStorage::updateCredentials(const quint32 id, const QString &username, const QString &password)
{
    if (!isOpen() || refused())
        return false;
    QByteArray plain;
    {
        QDataStream out(&plain, QIODevice::WriteOnly);
        // loadCredentials reads the two strings back in this order; changing order or types breaks
        // stored records.
        out << username << password;
    }
    const QByteArray sealed = d->seal(plain, credentialsContext(id));
    // Wipes the serialised copy only; the strings passed in remain the caller's.
    sodium_memzero(plain.data(), size_t(plain.size()));
    QSqlQuery q(d->db);
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO credentials (id, sealed) VALUES (?, ?)"));
    q.addBindValue(id);
    q.addBindValue(sealed);
    if (!q.exec()) {
        setLastError(SignOn::CredentialsDBError(q.lastError().text(), SignOn::CredentialsDBError::StatementError));
        return false;
    }
    return true;
}

// Also deletes the identity's data for every method. An identity with no rows is a success, since
// deleting nothing is no SQL error.
bool SignonSecretsStorage::removeCredentials(const quint32 id)
{
    if (!isOpen())
        return false;
    QSqlQuery q(d->db);
    q.prepare(QStringLiteral("DELETE FROM credentials WHERE id = ?"));
    q.addBindValue(id);
    bool ok = q.exec();
    QSqlQuery data(d->db);
    data.prepare(QStringLiteral("DELETE FROM data WHERE id = ?"));
    data.addBindValue(id);
    // exec stands first so that the data is deleted even when the credentials could not be.
    ok = data.exec() && ok;
    if (!ok)
        setLastError(SignOn::CredentialsDBError(q.lastError().text(), SignOn::CredentialsDBError::StatementError));
    return ok;
}

bool SignonSecretsStorage::loadCredentials(const quint32 id, QString &username, QString &password)
{
    if (!isOpen())
        return false;
    QSqlQuery q(d->db);
    q.prepare(QStringLiteral("SELECT sealed FROM credentials WHERE id = ?"));
    q.addBindValue(id);
    if (!q.exec()) {
        setLastError(SignOn::CredentialsDBError(q.lastError().text(), SignOn::CredentialsDBError::StatementError));
        return false;
    }
    // No row is an ordinary answer: false, with no error set here, unlike a damaged record.
    if (!q.next())
        return false;
    QByteArray plain;
    if (!d->open(q.value(0).toByteArray(), credentialsContext(id), &plain)) {
        qCWarning(lcSignon, "quibo-signon: the credentials of identity %u are damaged", id);
        setLastError(SignOn::CredentialsDBError(QStringLiteral("damaged credentials record"),
                                                SignOn::CredentialsDBError::UnknownError));
        return false;
    }
    QDataStream in(plain);
    in >> username >> password;
    sodium_memzero(plain.data(), size_t(plain.size()));
    // A text that ends too early also yields false, though the strings may have been changed by
    // then.
    return in.status() == QDataStream::Ok;
}

// An empty map stands for a closed store, a missing row and a failure alike; a damaged record also
// sets the last error.
QVariantMap SignonSecretsStorage::loadData(quint32 id, quint32 method)
{
    QVariantMap data;
    if (!isOpen())
        return data;
    QSqlQuery q(d->db);
    q.prepare(QStringLiteral("SELECT sealed FROM data WHERE id = ? AND method = ?"));
    q.addBindValue(id);
    q.addBindValue(method);
    if (!q.exec() || !q.next())
        return data;
    QByteArray plain;
    if (!d->open(q.value(0).toByteArray(), dataContext(id, method), &plain)) {
        qCWarning(lcSignon, "quibo-signon: the data of identity %u are damaged", id);
        setLastError(SignOn::CredentialsDBError(QStringLiteral("damaged data record"),
                                                SignOn::CredentialsDBError::UnknownError));
        return data;
    }
    QDataStream in(plain);
    in >> data;
    sodium_memzero(plain.data(), size_t(plain.size()));
    return in.status() == QDataStream::Ok ? data : QVariantMap();
}

bool SignonSecretsStorage::storeData(quint32 id, quint32 method, const QVariantMap &data)
{
    if (!isOpen() || refused())
        return false;
    // An empty map is kept as no row at all, which loadData reads back as an empty map. In a
    // refused store the check above comes first, so nothing is deleted this way.
    if (data.isEmpty())
        return removeData(id, method);
    QByteArray plain;
    {
        QDataStream out(&plain, QIODevice::WriteOnly);
        out << data;
    }
    const QByteArray sealed = d->seal(plain, dataContext(id, method));
    sodium_memzero(plain.data(), size_t(plain.size()));
    QSqlQuery q(d->db);
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO data (id, method, sealed) VALUES (?, ?, ?)"));
    q.addBindValue(id);
    q.addBindValue(method);
    q.addBindValue(sealed);
    if (!q.exec()) {
        setLastError(SignOn::CredentialsDBError(q.lastError().text(), SignOn::CredentialsDBError::StatementError));
        return false;
    }
    return true;
}

// True also when there was no such row.
bool SignonSecretsStorage::removeData(quint32 id, quint32 method)
{
    if (!isOpen())
        return false;
    QSqlQuery q(d->db);
    q.prepare(QStringLiteral("DELETE FROM data WHERE id = ? AND method = ?"));
    q.addBindValue(id);
    q.addBindValue(method);
    return q.exec();
}
