/*
 * Undoes account saves that a process began and never finished. An account being saved carries a
 * mark in its global settings; cleanUp() collects the accounts still marked and removes their
 * Telepathy accounts, then their credentials, then the database entries, and finally sweeps
 * credentials that no account names. SaveLock, an flock() on a file in the runtime folder, keeps
 * this from running while another process holds the lock. waitFor() turns the asynchronous calls
 * into waits with a limit by running a nested event loop, so other events of the process are
 * handled meanwhile.
 */
#include "unfinishedsaves.h"

#include "accountsmanager.h"
#include "accountsuilog.h"
#include "waitlimit.h"

#include <Accounts/Account>
#include <Accounts/Manager>
#include <Accounts/Service>

#include <SignOn/Error>
#include <SignOn/Identity>

#include <TelepathyQt/Account>
#include <TelepathyQt/AccountManager>
#include <TelepathyQt/PendingOperation>
#include <TelepathyQt/PendingReady>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace AccountsUI {

// Tries for the lock every 20 ms until `waitMs` has passed, blocking the thread in between. With 0
// there is one attempt, since the elapsed time is never below 0. The constructor cannot report
// failure, so callers must ask isHeld().
SaveLock::SaveLock(Mode mode, int waitMs)
{
    const QByteArray file = QFile::encodeName(path());
    // An flock() lock lasts as long as any copy of its descriptor is open; O_CLOEXEC keeps a
    // program started from this process from inheriting one and holding the lock on.
    m_fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        qCWarning(lcAccountsUi) << "AccountsUI: the save lock" << path() << "cannot be opened";
        return;
    }
    // Without LOCK_NB the call itself would block and `waitMs` could not be kept.
    const int operation = (mode == Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    QElapsedTimer waited;
    waited.start();
    // The other side holds it for a bounded time only.
    while (::flock(m_fd, operation) != 0) {
        // A lock held elsewhere or an interrupted call is tried again; any other error gives up at
        // once.
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() >= waitMs) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        QThread::msleep(20);
    }
}

// Closing the descriptor releases the lock. The system does the same when a process dies, so a
// crash leaves no stale lock, only the file.
SaveLock::~SaveLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SaveLock::isHeld() const
{
    return m_fd >= 0;
}

QString SaveLock::path()
{
    // Per user and session: the runtime folder is the user's alone.
    return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QStringLiteral("accounts-ui-saving.lock"));
}

namespace UnfinishedSaves {

namespace {

// Runs a loop until `done` is called or `limitMs` pass; true when done. What
// is connected to `context` is cut off when the wait ends.
using Done = std::function<void()>;
// `done` may be called while `start` still runs; quit() has no effect on a loop that is not
// running yet, hence the check of `finished` before exec(). `context` is declared last and so
// destroyed first, which cuts the connections before the variables they refer to go away.
bool waitFor(int limitMs, const std::function<void(QObject *context, const Done &done)> &start)
{
    QEventLoop loop;
    bool finished = false;
    QObject context;
    start(&context, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    if (!finished) {
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return finished;
}

struct Marked {
    Accounts::Account *account = nullptr;
    QString userName;
    QString manager;
    QString protocol;
    QString linkedPath;
    // 0 when the account names no credentials.
    uint credentialsId = 0;
};

// The Mission Control accounts made for the marked ones: the one each names,
// and any other of its manager, protocol and user name that no account of
// the database names (made, and the process ended before it was written).
bool removeTelepathyAccounts(const QList<Marked> &marked, const QSet<QString> &namedByDatabase)
{
    // The limit holds for each wait on its own, so several removals can together take longer.
    const int limit = waitLimitMs("QUIBO_LINK_TIMEOUT_MS", 30000);
    Tp::AccountManagerPtr manager = Tp::AccountManager::create();
    bool ready = false;
    if (!waitFor(limit, [&](QObject *context, const Done &done) {
            QObject::connect(manager->becomeReady(), &Tp::PendingOperation::finished, context,
                             [&ready, done](Tp::PendingOperation *op) {
                                 ready = !op->isError();
                                 done();
                             });
        })
        || !ready) {
        qCWarning(lcAccountsUi) << "AccountsUI: Mission Control did not answer; unfinished accounts are kept for the next start";
        return false;
    }
    bool allRemoved = true;
    const QList<Tp::AccountPtr> accounts = manager->allAccounts();
    for (const Tp::AccountPtr &tp : accounts) {
        bool made = false;
        for (const Marked &m : marked) {
            // An account matches by the path the entry names, or by the same manager, protocol and
            // user name. The second way needs the path to be absent from the finished accounts: if
            // a finished and an unfinished entry share all three values, the one the finished
            // entry names is kept.
            if (tp->objectPath() == m.linkedPath
                || (!namedByDatabase.contains(tp->objectPath()) && tp->cmName() == m.manager
                    && tp->protocolName() == m.protocol
                    && tp->parameters().value(QStringLiteral("account")).toString() == m.userName))
                made = true;
        }
        if (!made)
            continue;
        bool removed = false;
        const bool answered = waitFor(limit, [&](QObject *context, const Done &done) {
            QObject::connect(tp->remove(), &Tp::PendingOperation::finished, context, [&removed, done](Tp::PendingOperation *op) {
                removed = !op->isError();
                done();
            });
        });
        // A failure does not stop the loop, but the false result makes cleanUp() keep all marked
        // entries.
        if (!answered || !removed) {
            qCWarning(lcAccountsUi) << "AccountsUI: the Telepathy account of an unfinished save could not be removed";
            allRemoved = false;
        }
    }
    return allRemoved;
}

// Returns true when nothing is left to remove, which includes id 0. A null identity or no answer
// in time counts as failure, so the account entry that names the id is kept.
bool removeIdentity(uint id)
{
    if (!id)
        return true;
    std::unique_ptr<SignOn::Identity> identity(SignOn::Identity::existingIdentity(id));
    if (!identity)
        return false;
    bool removed = false;
    const bool answered = waitFor(waitLimitMs("QUIBO_CREDENTIALS_TIMEOUT_MS", 30000), [&](QObject *context, const Done &done) {
        QObject::connect(identity.get(), &SignOn::Identity::removed, context, [&removed, done] {
            removed = true;
            done();
        });
        QObject::connect(identity.get(), &SignOn::Identity::error, context, [&removed, done](const SignOn::Error &error) {
            // Gone already is as good as removed.
            removed = error.type() == SignOn::Error::IdentityNotFound;
            if (!removed)
                qCWarning(lcAccountsUi) << "AccountsUI: removing credentials failed ::" << error.message();
            done();
        });
        identity->remove();
    });
    return answered && removed;
}

// remove() takes effect in the database only with sync(), so the outcome is read from the signals
// that follow. Both signals end the wait, but only synced() counts as success.
bool removeAccount(Accounts::Account *account)
{
    bool synced = false;
    const bool answered = waitFor(waitLimitMs("QUIBO_SAVE_TIMEOUT_MS", 30000), [&](QObject *context, const Done &done) {
        QObject::connect(account, &Accounts::Account::synced, context, [&synced, done] {
            synced = true;
            done();
        });
        QObject::connect(account, &Accounts::Account::error, context, [done](Accounts::Error error) {
            qCWarning(lcAccountsUi) << "AccountsUI: removing an unfinished account failed:" << error.message();
            done();
        });
        account->remove();
        account->sync();
    });
    return answered && synced;
}

// The ids of the identities of `token`, from the sign-on store's extension.
bool identitiesOf(const QString &token, QList<uint> *ids)
{
    // The list type must be registered with QtDBus before the reply can be converted to it.
    qDBusRegisterMetaType<QList<uint>>();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("com.google.code.AccountsSSO.SingleSignOn"), QStringLiteral("/org/quibo/SignOn/TokenIdentities"),
        QStringLiteral("org.quibo.SignOn.TokenIdentities"), QStringLiteral("IdentitiesOf"));
    call << token;
    // This call blocks with its own time limit and needs no waitFor(). On an error `ids` is left
    // untouched.
    const QDBusReply<QList<uint>> reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, waitLimitMs("QUIBO_CREDENTIALS_TIMEOUT_MS", 30000));
    if (!reply.isValid()) {
        qCWarning(lcAccountsUi) << "AccountsUI: the sign-on store does not list its identities:"
                                << reply.error().name();
        return false;
    }
    *ids = reply.value();
    return true;
}

// Identities of the token that no account names: stored by a process that
// ended before its account was (signond may even answer after the end).
int sweepIdentities(const QString &token)
{
    QList<uint> ids;
    // Without a list from the store nothing is removed.
    if (!identitiesOf(token, &ids))
        return 0;
    QSet<uint> named;
    Accounts::Manager *manager = AccountsManager::instance();
    const Accounts::AccountIdList accounts = manager->accountList();
    for (Accounts::AccountId id : accounts) {
        Accounts::Account *account = manager->account(id);
        if (!account)
            continue;
        // Credentials can be named in the account's global settings and in those of each service,
        // so both scopes are read. A missing value adds 0, which does no harm in the set.
        account->selectService(Accounts::Service());
        named << account->value(QStringLiteral("CredentialsId")).toUInt();
        const Accounts::ServiceList services = account->services();
        for (const Accounts::Service &service : services) {
            account->selectService(service);
            named << account->value(QStringLiteral("parameters/CredentialsId")).toUInt();
        }
        account->selectService(Accounts::Service());
    }
    int removed = 0;
    for (uint id : qAsConst(ids)) {
        // With ids 4, 7 and 9 in the store and 4 and 9 named by accounts, only 7 is removed.
        if (named.contains(id))
            continue;
        qCWarning(lcAccountsUi) << "AccountsUI: removing credentials" << id << "that no account names";
        if (removeIdentity(id))
            ++removed;
    }
    return removed;
}

} // namespace

QString markKey()
{
    return QStringLiteral("accounts-ui/unfinished");
}

// The mark goes into the global settings, where cleanUp() looks for it. It is only set in the
// account object here; the caller must sync the account for it to outlast the process.
void mark(Accounts::Account *account)
{
    account->selectService(Accounts::Service());
    account->setValue(markKey(), true);
}

// Removes the key instead of setting it to false; cleanUp() reads a missing key as false. This too
// takes effect in the database only with the next sync.
void unmark(Accounts::Account *account)
{
    account->selectService(Accounts::Service());
    account->remove(markKey());
}

// Returns -1 when the lock is taken, otherwise the number of accounts removed completely. That is
// also 0 when Mission Control did not cooperate and everything was kept.
int cleanUp(const QString &credentialsToken)
{
    // Held until the function returns, across all the waits below. It is asked for without
    // waiting, so a save in progress elsewhere postpones the clean-up and does not hold up this
    // process.
    const SaveLock lock(SaveLock::Alone, 0);
    if (!lock.isHeld()) {
        qCWarning(lcAccountsUi) << "AccountsUI: another process is saving an account; no clean-up now";
        return -1;
    }
    Accounts::Manager *manager = AccountsManager::instance();
    QList<Marked> marked;
    QSet<QString> named;
    const Accounts::AccountIdList ids = manager->accountList();
    for (Accounts::AccountId id : ids) {
        Accounts::Account *account = manager->account(id);
        if (!account)
            continue;
        account->selectService(Accounts::Service());
        const bool unfinished = account->value(markKey()).toBool();
        Marked m;
        m.account = account;
        m.userName = account->valueAsString(QStringLiteral("username"));
        m.credentialsId = account->value(QStringLiteral("CredentialsId")).toUInt();
        const Accounts::ServiceList services = account->services();
        if (!services.isEmpty()) {
            account->selectService(services.first());
            m.manager = account->valueAsString(QStringLiteral("manager"));
            m.protocol = account->valueAsString(QStringLiteral("protocol"));
            m.linkedPath = account->valueAsString(QStringLiteral("tmc-uid"));
            account->selectService(Accounts::Service());
        }
        // Only finished accounts add to `named`; a path named by an unfinished one must not
        // protect its Telepathy account from removal.
        if (unfinished)
            marked << m;
        else if (!m.linkedPath.isEmpty())
            named << m.linkedPath;
    }
    int undone = 0;
    if (!marked.isEmpty()) {
        qCWarning(lcAccountsUi) << "AccountsUI: undoing" << marked.size() << "account(s) an ended process left unfinished";
        // Returning here leaves credentials and marks in place, so the next run finds the same
        // accounts again. The sweep is skipped as well.
        if (!removeTelepathyAccounts(marked, named))
            return 0;
        for (const Marked &m : qAsConst(marked)) {
            // The entry, and with it the mark, goes last: what is not undone
            // now is found again at the next start.
            if (removeIdentity(m.credentialsId) && removeAccount(m.account))
                ++undone;
        }
    }
    // Runs after the undoing and reads the accounts anew: an entry that could not be removed is
    // still listed, and the credentials it names are spared.
    if (!credentialsToken.isEmpty())
        sweepIdentities(credentialsToken);
    return undone;
}

} // namespace UnfinishedSaves

} // namespace AccountsUI
