#include "userdirectory.h"

#include "accountrules.h"
#include "zephralog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>

#include <sodium.h>

namespace Zephra {

struct UserDirectory::Private {
    QString usersDir;
    // A name is in users or in corrupt, not in both: markCorrupt() moves it over, and create()
    // refuses a name found in either.
    QHash<QString, UserRecord> users;
    QSet<QString> corrupt;

    QString pathOf(const QString &name) const { return usersDir + QLatin1Char('/') + name + QStringLiteral(".json"); }

    // A readable file gives its record; anything else is reported as corrupt.
    bool read(const QString &path, UserRecord *record) const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        QString problem;
        if (error.error != QJsonParseError::NoError || !doc.isObject()
            || !UserRecord::fromJson(doc.object(), QString(), record, &problem))
            return false;
        // The record must carry the name of its file. A copy of anna.json saved as bert.json
        // counts as damaged; otherwise it could replace the real anna in users.
        return record->name + QStringLiteral(".json") == QFileInfo(path).fileName();
    }

    bool write(const UserRecord &record, QString *problem)
    {
        // QSaveFile collects the data in a temporary file and puts it in place in commit(), so a
        // failed write leaves the old record. Errors from write() also surface in commit(), which
        // is why only that result is checked.
        QSaveFile file(pathOf(record.name));
        if (!file.open(QIODevice::WriteOnly)) {
            *problem = QStringLiteral("the user store cannot be written");
            return false;
        }
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(QJsonDocument(record.toJson()).toJson(QJsonDocument::Indented));
        if (!file.commit()) {
            *problem = QStringLiteral("the user store cannot be written");
            return false;
        }
        return true;
    }

    void markCorrupt(const QString &name, const QString &path)
    {
        if (!corrupt.contains(name))
            qCWarning(lcZephra).noquote() << "zephra: user file" << path << "is corrupt; it is left as it is";
        corrupt.insert(name);
        users.remove(name);
    }

    void load()
    {
        users.clear();
        corrupt.clear();
        const QFileInfoList files = QDir(usersDir).entryInfoList({QStringLiteral("*.json")}, QDir::Files);
        for (const QFileInfo &info : files) {
            UserRecord record;
            if (read(info.filePath(), &record))
                users.insert(record.name, record);
            else
                markCorrupt(info.completeBaseName(), info.filePath());
        }
    }

    bool importSeed(const QString &seedFile, QString *problem)
    {
        QFile file(seedFile);
        if (!file.open(QIODevice::ReadOnly)) {
            *problem = QStringLiteral("seed file %1 cannot be read").arg(seedFile);
            return false;
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            *problem = QStringLiteral("seed file %1 is not a JSON object").arg(seedFile);
            return false;
        }
        const QString baseDir = QFileInfo(seedFile).absolutePath();
        // The entries are all checked before the first is written: a bad third entry leaves the
        // store without the first two. A missing "users" key gives an empty array and counts as
        // success.
        QList<UserRecord> records;
        for (const QJsonValue &value : doc.object().value(QStringLiteral("users")).toArray()) {
            UserRecord record;
            QString why;
            if (!UserRecord::fromJson(value.toObject(), baseDir, &record, &why)) {
                *problem = QStringLiteral("seed file %1: %2").arg(seedFile, why);
                return false;
            }
            // find() looks up the normalized name, so a record stored under another spelling would
            // not be found by it.
            if (!Rules::nameError(record.name).isEmpty() || Rules::normalizedName(record.name) != record.name) {
                *problem = QStringLiteral("seed file %1: %2 is not a Quibo name").arg(seedFile, record.name);
                return false;
            }
            records.append(record);
        }
        for (const UserRecord &record : records) {
            if (!write(record, problem))
                return false;
            users.insert(record.name, record);
        }
        return true;
    }
};

UserDirectory::UserDirectory(const QString &dataDir, QObject *parent)
    : QObject(parent), d(new Private)
{
    d->usersDir = dataDir + QStringLiteral("/users");
}

UserDirectory::~UserDirectory() = default;

bool UserDirectory::open(const QString &seedFile)
{
    const bool fresh = !QFileInfo::exists(d->usersDir);
    if (fresh) {
        if (!QDir().mkpath(d->usersDir)) {
            qCWarning(lcZephra).noquote() << "zephra: cannot create the user store" << d->usersDir;
            return false;
        }
        QFile::setPermissions(d->usersDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    d->load();
    if (fresh && !seedFile.isEmpty()) {
        QString problem;
        if (!d->importSeed(seedFile, &problem)) {
            qCWarning(lcZephra).noquote() << "zephra:" << problem;
            return false;
        }
    }
    return true;
}

bool UserDirectory::reset(const QString &seedFile, QString *problem)
{
    // Damaged files are deleted as well; the other methods leave them in place.
    const QFileInfoList files = QDir(d->usersDir).entryInfoList({QStringLiteral("*.json")}, QDir::Files);
    for (const QFileInfo &info : files)
        QFile::remove(info.filePath());
    d->users.clear();
    d->corrupt.clear();
    bool ok = seedFile.isEmpty() || d->importSeed(seedFile, problem);
    // The signal goes out even if the import failed, because the earlier users are gone in either
    // case.
    Q_EMIT wasReset();
    return ok;
}

UserDirectory::Lookup UserDirectory::find(const QString &name, UserRecord *record) const
{
    const QString n = Rules::normalizedName(name);
    // Damage is reported ahead of absence, so a caller can tell a broken record from an unknown
    // name. record may be null and is filled only for Found.
    if (d->corrupt.contains(n))
        return Corrupt;
    auto it = d->users.constFind(n);
    if (it == d->users.constEnd())
        return Missing;
    if (record)
        *record = it.value();
    return Found;
}

bool UserDirectory::create(const UserRecord &record, QString *problem)
{
    // The file check covers a file that has appeared since load(), which neither users nor corrupt
    // knows about.
    if (d->corrupt.contains(record.name) || d->users.contains(record.name)
        || QFileInfo::exists(d->pathOf(record.name))) {
        *problem = QStringLiteral("the name is taken");
        return false;
    }
    if (!d->write(record, problem))
        return false;
    d->users.insert(record.name, record);
    return true;
}

bool UserDirectory::update(const UserRecord &record, QString *problem)
{
    if (!d->users.contains(record.name)) {
        *problem = QStringLiteral("the user is not in the store");
        return false;
    }
    // Someone may have damaged the file since it was loaded: keep it for repair.
    UserRecord onDisk;
    if (!d->read(d->pathOf(record.name), &onDisk)) {
        d->markCorrupt(record.name, d->pathOf(record.name));
        *problem = QStringLiteral("the user's record is damaged");
        return false;
    }
    if (!d->write(record, problem))
        return false;
    d->users.insert(record.name, record);
    // Sent once file and memory agree, so a slot calling find() gets the new record.
    Q_EMIT userChanged(record.name);
    return true;
}

QString UserDirectory::hashPassword(const QString &password)
{
    // sodium_init() returns 1 when it has already run, so only a negative result is a failure.
    if (sodium_init() < 0)
        return QString();
    QByteArray clear = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    // The resulting string also holds the salt and cost settings, so verifyPassword() needs
    // nothing else, and hashing one password twice gives two different strings. Running out of
    // memory makes it fail, which callers see as an empty string.
    const int rc = crypto_pwhash_str(hash, clear.constData(), static_cast<unsigned long long>(clear.size()),
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(clear.data(), static_cast<size_t>(clear.size()));
    return rc == 0 ? QString::fromLatin1(hash) : QString();
}

bool UserDirectory::verifyPassword(const QString &hash, const QString &password)
{
    // An empty hash, as hashPassword() gives on failure, matches no password.
    if (hash.isEmpty() || sodium_init() < 0)
        return false;
    QByteArray clear = password.toUtf8();
    const int rc = crypto_pwhash_str_verify(hash.toLatin1().constData(), clear.constData(),
                                            static_cast<unsigned long long>(clear.size()));
    sodium_memzero(clear.data(), static_cast<size_t>(clear.size()));
    return rc == 0;
}

} // namespace Zephra
