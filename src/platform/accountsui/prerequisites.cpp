#include "prerequisites.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace AccountsUI {

namespace {

// An immutable file (chattr +i) cannot be written even by root, and sqlite
// meets it with a fault (SIGBUS on its shared memory) rather than an error.
bool immutable(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool marked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL));
    ::close(fd);
    return marked;
}

bool writable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0 && !immutable(path);
}

// Another program's write transaction: a write of ours would wait for it, or
// fail, after the user has typed everything.
bool lockedByAnother(const QString &path)
{
    sqlite3 *db = nullptr;
    bool locked = false;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        locked = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
        if (rc == SQLITE_OK)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return locked;
}

} // namespace

QString accountDatabasePath()
{
    const QString dir = qEnvironmentVariable("ACCOUNTS");
    if (!dir.isEmpty())
        return QDir(dir).filePath(QStringLiteral("accounts.db"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("libaccounts-glib/accounts.db"));
}

QString accountDatabaseProblem(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists()) {
        // A new database is made in the first folder that exists on the way.
        QDir folder = file.dir();
        while (!folder.exists() && folder.cdUp()) {
        }
        if (writable(folder.absolutePath()))
            return QString();
        return qtTrId("qtn_acc_database_cannot_create").arg(path);
    }
    const QStringList parts = {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"),
                               file.absolutePath()};
    for (const QString &part : parts) {
        if (QFileInfo::exists(part) && !writable(part))
            return qtTrId("qtn_acc_database_read_only").arg(part);
    }
    if (lockedByAnother(path))
        return qtTrId("qtn_acc_database_locked").arg(path);
    return QString();
}

QString missingServiceProblem(const QDBusConnection &bus)
{
    struct Needed {
        const char *name;
        const char *what;
        const char *package;
    };
    static const Needed needed[] = {
        {"com.google.code.AccountsSSO.SingleSignOn", "the sign-on store (signond)", "signond"},
        {"org.freedesktop.Telepathy.AccountManager", "Mission Control", "telepathy-mission-control-5"},
    };
    QDBusConnectionInterface *daemon = bus.interface();
    if (!daemon)
        return QString();
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    for (const Needed &service : needed) {
        const QString name = QLatin1String(service.name);
        if (daemon->isServiceRegistered(name).value() || activatable.value().contains(name))
            continue;
        return qtTrId("qtn_acc_service_missing").arg(QLatin1String(service.what), QLatin1String(service.package));
    }
    return QString();
}

} // namespace AccountsUI
