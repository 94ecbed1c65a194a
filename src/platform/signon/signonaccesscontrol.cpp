#include "signonaccesscontrol.h"

#include "signondconfig.h"
#include "signonlog.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>

#include <dbus/dbus.h>

#include <cerrno>
#include <unistd.h>

namespace {

// No peer is ever the keychain widget: signond compares this with the
// peer's application id, which is a policy token or empty.
const QString NoKeychainWidget = QStringLiteral("quibo-signon::no-keychain-widget");
const QString IdentityInterface = QStringLiteral("com.google.code.AccountsSSO.SingleSignOn.Identity");

// An access the caller was not allowed is not granted by asking either.
class DeclinedReply : public SignOn::AccessReply
{
public:
    DeclinedReply(const SignOn::AccessRequest &request, QObject *parent)
        : SignOn::AccessReply(request, parent)
    {
        // signond connects to finished() after it gets the reply.
        QTimer::singleShot(0, this, [this] { decline(); });
    }
};

// Who a connection's process was when it was first seen.
struct Process {
    uint pid = 0;
    QString executable;
    QByteArray started;
    // The process is there, but its executable is refused to us: it made
    // itself non-dumpable (or runs a set-id or unreadable program).
    bool hidden = false;
    bool operator==(const Process &o) const
    {
        return pid == o.pid && executable == o.executable && started == o.started && hidden == o.hidden;
    }
};

// Refused rather than gone: the kernel answers EACCES for a process that is
// not dumpable, ENOENT for one that has ended.
bool executableHidden(uint pid)
{
    char target[8];
    const QByteArray path = QByteArray("/proc/") + QByteArray::number(pid) + "/exe";
    return readlink(path.constData(), target, sizeof target) < 0 && (errno == EACCES || errno == EPERM);
}

// The connection's own key: its unique name on the bus, its name as a peer.
QString connectionKey(const QDBusConnection &connection, const QDBusMessage &message)
{
    return connection.interface() ? QStringLiteral("bus:") + message.service()
                                  : QStringLiteral("peer:") + connection.name();
}

QStringList stringList(const QVariant &value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QStringList>(value.value<QDBusArgument>());
    return value.toStringList();
}

bool refusing = false;

} // namespace

struct SignonAccessControl::Private {
    SignonPolicy policy;
    QHash<QString, Process> seen;
    // The store signond has just checked against the identity's owner; it
    // asks for the peer's application id next, for the same message.
    QString checkedStore;
    QString lockName;

    Process processOf(const QDBusConnection &connection, const QDBusMessage &message);
    // The process behind the connection, if it is still the one that
    // opened it; else one with nothing.
    Process bound(const QDBusConnection &connection, const QDBusMessage &message);
    bool storeAllowed(const QDBusConnection &connection, const QDBusMessage &message, const QStringList &tokens);
    void failStore();
};

Process SignonAccessControl::Private::processOf(const QDBusConnection &connection, const QDBusMessage &message)
{
    Process process;
    process.pid = peerPid(connection, message);
    if (process.pid == 0)
        return Process();
    process.executable = SignonPolicy::executableOf(process.pid);
    process.started = SignonPolicy::startTimeOf(process.pid);
    if (process.started.isEmpty())
        return Process();
    if (process.executable.isEmpty()) {
        if (!executableHidden(process.pid))
            return Process();
        process.hidden = true;
    }
    return process;
}

Process SignonAccessControl::Private::bound(const QDBusConnection &connection, const QDBusMessage &message)
{
    const Process now = processOf(connection, message);
    if (now.pid == 0)
        return now;
    const QString key = connectionKey(connection, message);
    const auto first = seen.constFind(key);
    if (first == seen.constEnd()) {
        // Who it is must be seen once.
        if (now.hidden) {
            qCWarning(lcSignon, "quibo-signon: refused a connection whose process hides which program it runs");
            return Process();
        }
        seen.insert(key, now);
        return now;
    }
    if (first.value() == now)
        return now;
    // A program the policy names turns itself non-dumpable once it has been
    // seen: the same process (pid and start time) keeps what it was. Any
    // other program would only keep being what it was seen as, and an exec
    // makes a process dumpable again, so a changed program still shows (only
    // an exec of a set-id or unreadable program stays hidden, and a named
    // program does none).
    if (now.hidden && now.pid == first->pid && now.started == first->started && !first->hidden
        && !policy.tokensOf(first->executable).isEmpty())
        return first.value();
    qCWarning(lcSignon, "quibo-signon: refused a connection whose process changed from \"%s\" to \"%s\"",
              qPrintable(first.value().executable), now.hidden ? "a hidden program" : qPrintable(now.executable));
    return Process();
}

bool SignonAccessControl::Private::storeAllowed(const QDBusConnection &connection, const QDBusMessage &message,
                                                const QStringList &tokens)
{
    const QString checked = checkedStore;
    checkedStore.clear();
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 1 || !arguments.first().canConvert<QDBusArgument>())
        return false;
    const QVariantMap info = qdbus_cast<QVariantMap>(arguments.first().value<QDBusArgument>());
    bool known = true;
    const uint id = info.value(QStringLiteral("Id"), 0u).toUInt(&known);
    if (!known)
        return false;
    // signond takes an id from a new identity object's store as it comes,
    // without asking: only a store it has checked may name one.
    if (id != 0 && checked != connectionKey(connection, message) + message.path())
        return false;
    // Nobody plants a governed token that is not its own.
    const QStringList named = stringList(info.value(QStringLiteral("Owner"))) + stringList(info.value(QStringLiteral("ACL")));
    for (const QString &token : named) {
        if (policy.governs(token) && (!tokens.contains(token) || connection.interface()))
            return false;
    }
    return true;
}

void SignonAccessControl::Private::failStore()
{
    // The access control cannot answer a store with an error, and signond
    // writes right after asking for the application id: holding the write
    // lock of its database makes that write fail, so nothing is changed.
    if (lockName.isEmpty())
        lockName = QStringLiteral("quibo-signon-refusal-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    refusing = true;
    {
        const QString path = QDir(SignondConfig::storagePath()).filePath(QStringLiteral("signon.db"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QSqlQuery lock(db);
        // Never a database of our own making where signond's is not.
        if (!QFileInfo::exists(path) || !db.open() || !lock.exec(QStringLiteral("BEGIN IMMEDIATE")))
            qCWarning(lcSignon, "quibo-signon: a refused store could not be stopped");
    }
    const QString name = lockName;
    QTimer::singleShot(0, [name] {
        refusing = false;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen()) {
                db.rollback();
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    });
}

SignonAccessControl::SignonAccessControl(const SignonPolicy &policy, QObject *parent)
    : SignOn::AbstractAccessControlManager(parent)
    , d(new Private{policy, {}, {}, {}})
{
}

SignonAccessControl::~SignonAccessControl()
{
    delete d;
}

uint SignonAccessControl::peerPid(const QDBusConnection &connection, const QDBusMessage &message)
{
    uint pid = 0;
    if (QDBusConnectionInterface *bus = connection.interface()) {
        // On the bus: the bus daemon knows the sender's process.
        if (message.service().isEmpty())
            return 0;
        const QDBusReply<uint> reply = bus->servicePid(message.service());
        if (reply.isValid())
            pid = reply.value();
    } else if (auto *peer = static_cast<DBusConnection *>(connection.internalPointer())) {
        // Peer to peer: the credentials the socket carried when it connected.
        unsigned long id = 0;
        if (dbus_connection_get_unix_process_id(peer, &id))
            pid = uint(id);
    }
    return pid;
}

QString SignonAccessControl::peerExecutable(const QDBusConnection &connection, const QDBusMessage &message)
{
    return SignonPolicy::executableOf(peerPid(connection, message));
}

bool SignonAccessControl::isPeerAllowedToAccess(const QDBusConnection &peerConnection, const QDBusMessage &peerMessage,
                                                const QString &securityContext)
{
    d->checkedStore.clear();
    // A token no policy names belongs to nobody: it must not be a way into
    // an identity that somebody re-owned under it.
    if (securityContext.isEmpty() || !d->policy.governs(securityContext))
        return false;
    // signond hands out identity and session objects on the connection the
    // request came over, and on the shared bus it does not check every call
    // on them (store, cancel): a governed token is used over the private
    // socket only, where a client's objects are its own.
    if (peerConnection.interface()) {
        qCWarning(lcSignon, "quibo-signon: refused \"%s\" over the shared bus (%s)", qPrintable(securityContext),
                  qPrintable(peerMessage.member()));
        return false;
    }
    const Process process = d->bound(peerConnection, peerMessage);
    const bool allowed = process.pid != 0 && d->policy.allows(process.executable, securityContext);
    if (!allowed)
        qCWarning(lcSignon, "quibo-signon: refused \"%s\" to \"%s\" (%s)", qPrintable(securityContext),
                  process.pid == 0 ? "unknown process" : qPrintable(process.executable),
                  qPrintable(peerMessage.member()));
    else if (peerMessage.member() == QLatin1String("store"))
        d->checkedStore = connectionKey(peerConnection, peerMessage) + peerMessage.path();
    return allowed;
}

QString SignonAccessControl::appIdOfPeer(const QDBusConnection &peerConnection, const QDBusMessage &peerMessage)
{
    const Process process = d->bound(peerConnection, peerMessage);
    const QStringList tokens = process.pid == 0 ? QStringList() : d->policy.tokensOf(process.executable);
    if (peerMessage.member() == QLatin1String("store") && peerMessage.interface() == IdentityInterface
        && !d->storeAllowed(peerConnection, peerMessage, tokens)) {
        qCWarning(lcSignon, "quibo-signon: refused a store to \"%s\"",
                  process.pid == 0 ? "unknown process" : qPrintable(process.executable));
        d->failStore();
    }
    return tokens.isEmpty() ? QStringLiteral("") : tokens.first();
}

bool SignonAccessControl::refusingStore()
{
    return refusing;
}

QString SignonAccessControl::keychainWidgetAppId()
{
    return NoKeychainWidget;
}

SignOn::AccessReply *SignonAccessControl::handleRequest(const SignOn::AccessRequest &request)
{
    return new DeclinedReply(request, this);
}
