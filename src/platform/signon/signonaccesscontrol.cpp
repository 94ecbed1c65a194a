#include "signonaccesscontrol.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QTimer>

#include <dbus/dbus.h>

namespace {

// No peer is ever the keychain widget: signond compares this with the
// peer's application id, which is a policy token or empty.
const QString NoKeychainWidget = QStringLiteral("quibo-signon::no-keychain-widget");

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

} // namespace

struct SignonAccessControl::Private {
    SignonPolicy policy;
};

SignonAccessControl::SignonAccessControl(const SignonPolicy &policy, QObject *parent)
    : SignOn::AbstractAccessControlManager(parent)
    , d(new Private{policy})
{
}

SignonAccessControl::~SignonAccessControl()
{
    delete d;
}

QString SignonAccessControl::executableOf(uint pid)
{
    if (pid == 0)
        return QString();
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // A binary replaced on disk is not the one the policy names.
    if (exe.endsWith(QLatin1String(" (deleted)")))
        return QString();
    return exe;
}

QString SignonAccessControl::peerExecutable(const QDBusConnection &connection, const QDBusMessage &message)
{
    uint pid = 0;
    if (QDBusConnectionInterface *bus = connection.interface()) {
        // On the bus: the bus daemon knows the sender's process.
        if (message.service().isEmpty())
            return QString();
        const QDBusReply<uint> reply = bus->servicePid(message.service());
        if (reply.isValid())
            pid = reply.value();
    } else if (auto *peer = static_cast<DBusConnection *>(connection.internalPointer())) {
        // Peer to peer: the credentials the socket carried when it connected.
        unsigned long id = 0;
        if (dbus_connection_get_unix_process_id(peer, &id))
            pid = uint(id);
    }
    return executableOf(pid);
}

bool SignonAccessControl::isPeerAllowedToAccess(const QDBusConnection &peerConnection, const QDBusMessage &peerMessage,
                                                const QString &securityContext)
{
    if (!d->policy.governs(securityContext))
        return !securityContext.isEmpty();
    // signond hands out identity and session objects on the connection the
    // request came over, and on the shared bus it does not check every call
    // on them (store, cancel): a governed token is used over the private
    // socket only, where a client's objects are its own.
    if (peerConnection.interface()) {
        qWarning("quibo-signon: refused \"%s\" over the shared bus (%s)", qPrintable(securityContext),
                 qPrintable(peerMessage.member()));
        return false;
    }
    const QString exe = peerExecutable(peerConnection, peerMessage);
    const bool allowed = !exe.isEmpty() && d->policy.allows(exe, securityContext);
    if (!allowed)
        qWarning("quibo-signon: refused \"%s\" to \"%s\" (%s)", qPrintable(securityContext),
                 exe.isEmpty() ? "unknown process" : qPrintable(exe), qPrintable(peerMessage.member()));
    return allowed;
}

QString SignonAccessControl::appIdOfPeer(const QDBusConnection &peerConnection, const QDBusMessage &peerMessage)
{
    const QStringList tokens = d->policy.tokensOf(peerExecutable(peerConnection, peerMessage));
    return tokens.isEmpty() ? QStringLiteral("") : tokens.first();
}

QString SignonAccessControl::keychainWidgetAppId()
{
    return NoKeychainWidget;
}

SignOn::AccessReply *SignonAccessControl::handleRequest(const SignOn::AccessRequest &request)
{
    return new DeclinedReply(request, this);
}
