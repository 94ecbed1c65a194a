/*
 * Finds signond's configuration file and answers questions from it. A path handed to
 * useStoragePath is kept for the whole process and outranks the environment and the file, which
 * storagePath consults afresh on each call until then.
 */
#include "signondconfig.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace SignondConfig {

QString file()
{
    const QString dir = qEnvironmentVariable("SSO_CONFIG_FILE_DIR");
    return QDir(dir.isEmpty() ? QStringLiteral("/etc") : dir).filePath(QStringLiteral("signond.conf"));
}

bool names(const QString &key, const QString &extension)
{
    // An absent key reads as an empty string, so it matches no non-empty extension.
    const QSettings settings(file(), QSettings::IniFormat);
    return settings.value(QStringLiteral("SecureStorage/") + key).toString() == extension;
}

namespace {
QString &toldPath()
{
    static QString path;
    return path;
}
} // namespace

void useStoragePath(const QString &path)
{
    toldPath() = path;
}

QString storagePath()
{
    if (!toldPath().isEmpty())
        return toldPath();
    QString path = qEnvironmentVariable("SSO_STORAGE_PATH");
    if (path.isEmpty())
        path = QSettings(file(), QSettings::IniFormat).value(QStringLiteral("General/StoragePath")).toString();
    // QDir does not expand "~": "~/sso" becomes "sso" under the home directory.
    if (path.startsWith(QLatin1String("~/")))
        path = QDir::home().filePath(path.mid(2));
    if (path.isEmpty())
        path = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("signond"));
    return path;
}

} // namespace SignondConfig
