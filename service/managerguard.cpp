#include "managerguard.h"

#include "protocol.h"
#include "signonpolicy.h"
#include "zephralog.h"

#include <TelepathyQt/BaseConnectionManager>
#include <TelepathyQt/Constants>
#include <TelepathyQt/DBusObject>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>

#include <unistd.h>

namespace Zephra {

namespace {

const char LibraryPath[] = "/org/quibo/Zephra/Manager";
const char ManagerInterface[] = "org.freedesktop.Telepathy.ConnectionManager";
// The sign-on token of the plugin and the manager's own token for Mission
// Control: either lets a caller ask for a connection with a credentials id.
const char PluginToken[] = "account-plugin-quibo::quibo-access";
const char ManagerToken[] = "telepathy-zephra::credentials-id";
// Forwarded calls take no longer than the library's own answers may.
const int ForwardTimeoutMs = 60000;

// The policy of the installation, which only root may change; the build
// tree's program alone reads the tests' one.
SignonPolicy loadPolicy()
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString test = qEnvironmentVariable("QUIBO_SIGNON_POLICY");
    if (self == QLatin1String(ZEPHRA_BUILD_EXECUTABLE) && !test.isEmpty())
        return SignonPolicy::load(test, geteuid());
    return SignonPolicy::load(QString::fromUtf8(QUIBO_SIGNON_POLICY_FILE), 0);
}

bool namesCredentials(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 2)
        return true; // not decidable: treat as asking for them
    const QVariant parameters = arguments.at(1);
    const QVariantMap map = parameters.canConvert<QDBusArgument>()
        ? qdbus_cast<QVariantMap>(parameters.value<QDBusArgument>())
        : parameters.toMap();
    return map.contains(QLatin1String(CredentialsIdParameter));
}

} // namespace

struct ManagerGuard::Private {
    SignonPolicy policy = loadPolicy();
    QString managerPath;
    // Forwarded calls go out on a connection of their own, so that the
    // library answers them as it answers anybody.
    QDBusConnection forwarder = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                              QStringLiteral("zephra-manager-guard"));
    QString libraryName;
    QDBusConnection managerBus{QString()};

    QString callerExecutable(const QDBusConnection &connection, const QString &sender) const
    {
        QDBusConnectionInterface *bus = connection.interface();
        if (!bus || sender.isEmpty())
            return QString();
        const QDBusReply<uint> pid = bus->servicePid(sender);
        if (!pid.isValid() || pid.value() == 0)
            return QString();
        return SignonPolicy::executableOf(pid.value());
    }
};

ManagerGuard::ManagerGuard(QObject *parent)
    : QDBusVirtualObject(parent), d(new Private)
{
}

ManagerGuard::~ManagerGuard()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("zephra-manager-guard"));
}

bool ManagerGuard::install(Tp::BaseConnectionManager *manager)
{
    QDBusConnection bus = manager->dbusConnection();
    d->managerBus = bus;
    d->managerPath = manager->objectPath();
    d->libraryName = bus.baseService();
    if (!d->forwarder.isConnected())
        return false;
    bus.unregisterObject(d->managerPath, QDBusConnection::UnregisterNode);
    if (!bus.registerObject(QLatin1String(LibraryPath), manager->dbusObject())
        || !bus.registerVirtualObject(d->managerPath, this, QDBusConnection::SingleNode))
        return false;
    // The library's signals are the manager's, from where its callers listen.
    return d->forwarder.connect(d->libraryName, QLatin1String(LibraryPath), QLatin1String(ManagerInterface),
                                QStringLiteral("NewConnection"), this, SLOT(relaySignal(QDBusMessage)));
}

void ManagerGuard::relaySignal(const QDBusMessage &signal)
{
    QDBusMessage relayed = QDBusMessage::createSignal(d->managerPath, signal.interface(), signal.member());
    relayed.setArguments(signal.arguments());
    d->managerBus.send(relayed);
}

bool ManagerGuard::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    if (message.interface() == QLatin1String(ManagerInterface) && message.member() == QLatin1String("RequestConnection")
        && namesCredentials(message)) {
        const QString exe = d->callerExecutable(connection, message.service());
        if (exe.isEmpty()
            || !(d->policy.allows(exe, QLatin1String(PluginToken)) || d->policy.allows(exe, QLatin1String(ManagerToken)))) {
            qCWarning(lcZephra, "zephra: refused a connection with stored credentials to \"%s\"",
                      exe.isEmpty() ? "unknown process" : qPrintable(exe));
            connection.send(message.createErrorReply(TP_QT_ERROR_PERMISSION_DENIED,
                                                     QStringLiteral("stored credentials are not for this program")));
            return true;
        }
    }
    QDBusMessage forward = QDBusMessage::createMethodCall(d->libraryName, QLatin1String(LibraryPath),
                                                          message.interface(), message.member());
    forward.setArguments(message.arguments());
    auto *watcher = new QDBusPendingCallWatcher(d->forwarder.asyncCall(forward, ForwardTimeoutMs), this);
    QDBusConnection caller = connection;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [message, caller](QDBusPendingCallWatcher *w) {
        const QDBusMessage reply = w->reply();
        QDBusConnection(caller).send(reply.type() == QDBusMessage::ErrorMessage
                                         ? message.createErrorReply(reply.errorName(), reply.errorMessage())
                                         : message.createReply(reply.arguments()));
        w->deleteLater();
    });
    return true;
}

QString ManagerGuard::introspect(const QString &) const
{
    // The library's own description is at its path; callers of a connection
    // manager read its .manager file and properties, not its introspection.
    return QString();
}

} // namespace Zephra
