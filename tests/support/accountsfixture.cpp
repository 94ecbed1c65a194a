/*
 * Gives a test process its own copies of the account provider and service files and drives the
 * accounts library against them. setUp() fills a temporary directory and then points the library's
 * environment variables at it, so it has to run before manager() is first used. createAccount()
 * and clear() change accounts in memory and rely on sync() to save them. lockDatabase() and
 * enabledOnDisk() work through separate processes, outside the manager's own view.
 */
#include "accountsfixture.h"

#include "accountsmanager.h"

#include <Accounts/Account>
#include <Accounts/Manager>
#include <Accounts/Service>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {
// Made on first use and deleted at process exit, so the paths put into the environment stay valid
// for the whole run.
QTemporaryDir &dataDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Copies only the files directly in `from`, not its subdirectories. It stops at the first failure
// and leaves the earlier copies in place.
bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir src(from);
    for (const QString &name : src.entryList(QDir::Files)) {
        // QFile::copy() refuses to overwrite, so an older copy has to go first.
        QFile::remove(to + QLatin1Char('/') + name);
        if (!QFile::copy(src.filePath(name), to + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

bool write(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}
} // namespace

// Call it once per process: it ends by pointing the variables at the copies, so a second call
// would read from the directories it writes to.
bool AccountsFixture::setUp()
{
    if (!dataDir().isValid())
        return false;
    const QString root = dataDir().path();
    // Start from the build's files when the session points at them.
    const QString providers = qEnvironmentVariable("AG_PROVIDERS");
    const QString services = qEnvironmentVariable("AG_SERVICES");
    if (providers.isEmpty() || services.isEmpty())
        return false;
    if (!copyTree(providers, root + QStringLiteral("/providers"))
        || !copyTree(services, root + QStringLiteral("/services")))
        return false;
    // The result is not checked: setUp() can succeed without the service types.
    copyTree(qEnvironmentVariable("AG_SERVICE_TYPES"), root + QStringLiteral("/service_types"));
    write(root + QStringLiteral("/providers/otherim.provider"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<provider id=\"otherim\"><name>Other IM</name></provider>\n");
    write(root + QStringLiteral("/services/otherim.service"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<service id=\"otherim\"><type>IM</type><name>Other IM</name>"
          "<provider>otherim</provider></service>\n");
    qputenv("AG_PROVIDERS", QFile::encodeName(root + QStringLiteral("/providers")));
    qputenv("AG_SERVICES", QFile::encodeName(root + QStringLiteral("/services")));
    qputenv("AG_SERVICE_TYPES", QFile::encodeName(root + QStringLiteral("/service_types")));
    return true;
}

Accounts::Manager *AccountsFixture::manager()
{
    return AccountsUI::AccountsManager::instance();
}

bool AccountsFixture::sync(Accounts::Account *account)
{
    // Both spies exist before the save starts, so a signal sent from within sync() is counted and
    // the wait is skipped. Success needs `synced` and no `error`.
    QSignalSpy synced(account, &Accounts::Account::synced);
    QSignalSpy failed(account, &Accounts::Account::error);
    account->sync();
    if (synced.isEmpty() && failed.isEmpty())
        synced.wait(10000);
    return !synced.isEmpty() && failed.isEmpty();
}

Accounts::Account *AccountsFixture::createAccount(const QString &provider, const QString &username, bool enabled,
                                                  const QString &displayName)
{
    Accounts::Account *account = manager()->createAccount(provider);
    account->setDisplayName(displayName.isEmpty() ? username : displayName);
    // An empty service selects the account's global settings, where the user name and the first
    // enabled flag go.
    account->selectService(Accounts::Service());
    account->setValue(QStringLiteral("username"), username);
    account->setEnabled(enabled);
    const Accounts::ServiceList services = account->services();
    // The account and its service each have an enabled flag, so both are set. The selection then
    // goes back to the global settings for the caller.
    if (!services.isEmpty()) {
        account->selectService(services.first());
        account->setEnabled(enabled);
        account->selectService(Accounts::Service());
    }
    return sync(account) ? account : nullptr;
}

void AccountsFixture::clear()
{
    const Accounts::AccountIdList ids = manager()->accountList();
    for (Accounts::AccountId id : ids) {
        if (Accounts::Account *account = manager()->account(id)) {
            // remove() only marks the account; the sync that follows carries out the deletion.
            account->remove();
            sync(account);
        }
    }
}

bool AccountsFixture::lockDatabase(QProcess *locker)
{
    // The script prints only after BEGIN EXCLUSIVE has succeeded, and flushes because a pipe is
    // buffered, so the first output means the lock is held. ACCOUNTS must name the database's
    // directory. The lock also ends when the script exits after 60 seconds.
    locker->start(QStringLiteral("python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import sqlite3,sys,time\n"
                                  "c=sqlite3.connect(sys.argv[1],isolation_level=None)\n"
                                  "c.execute('BEGIN EXCLUSIVE')\nprint('locked',flush=True)\ntime.sleep(60)"),
                   QDir(qEnvironmentVariable("ACCOUNTS")).filePath(QStringLiteral("accounts.db"))});
    return locker->waitForReadyRead(10000);
}

QList<unsigned> AccountsFixture::enabledOnDisk()
{
    QProcess agTool;
    agTool.start(QStringLiteral("ag-tool"), {QStringLiteral("list-enabled")});
    agTool.waitForFinished(15000);
    QList<unsigned> ids;
    // The id is the first word of a line, so one starting with "3 " gives 3.
    for (const QByteArray &line : agTool.readAllStandardOutput().split('\n'))
        ids << line.simplified().split(' ').value(0).toUInt();
    return ids;
}
