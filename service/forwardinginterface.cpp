/*
 * Connects the generated call-forwarding adaptor to the user's record. The adaptor answers the bus
 * methods, converting between contact handles and the identifier stored in the record, with handle
 * 0 standing for no forwarding. A successful set goes through updateUser, and announce emits
 * forwardingChanged when the stored target differs, which the adaptor relays to the bus.
 */
#include "interfaces.h"

#include "connection.h"
#include "extensionadaptors.h"

#include <TelepathyQt/DBusObject>

#include <QDBusConnection>
#include <QDBusMessage>

namespace Zephra {

// The D-Bus side (names, introspection, slots, signal) is generated from the
// interface's XML; this is what the service does with it.
class ForwardingAdaptor : public KelvoTp::Service::ConnectionInterfaceForwardingAdaptor
{
public:
    ForwardingAdaptor(ForwardingInterface *interface, QObject *parent)
        : ConnectionInterfaceForwardingAdaptor(parent), mInterface(interface)
    {
        // Passes the interface's signal on as the adaptor's own, which is the one clients see.
        connect(interface, &ForwardingInterface::forwardingChanged, this, &ForwardingAdaptor::ForwardingChanged);
    }

    uint GetForwardingHandle(const QDBusMessage &message) override
    {
        Tp::DBusError error;
        if (!mInterface->connection()->applyFault(QStringLiteral("GetForwardingHandle"), &error)) {
            sendErrorReply(message, error.name(), error.message());
            return 0;
        }
        QuiboConnection *connection = mInterface->connection();
        if (!connection->isConnected()) {
            sendErrorReply(message, TP_QT_ERROR_DISCONNECTED, QStringLiteral("the connection is not connected"));
            return 0;
        }
        const QString to = connection->user().forwarding;
        // An empty target becomes 0; otherwise ensureHandle supplies the handle, so the contact
        // need not have been used in this session before.
        return to.isEmpty() ? 0 : connection->ensureHandle(to);
    }

    void SetForwardingHandle(uint forwardto, const QDBusMessage &message) override
    {
        Tp::DBusError error;
        if (!mInterface->connection()->applyFault(QStringLiteral("SetForwardingHandle"), &error)) {
            sendErrorReply(message, error.name(), error.message());
            return;
        }
        QuiboConnection *connection = mInterface->connection();
        QString to;
        // Handle 0 skips the checks and leaves the target empty, which clears forwarding.
        if (forwardto != 0) {
            if (!connection->checkHandles({forwardto}, &error)) {
                sendErrorReply(message, error.name(), error.message());
                return;
            }
            // Forwarding to the user's own handle would send calls back to where they came from.
            if (forwardto == connection->selfHandle()) {
                sendErrorReply(message, TP_QT_ERROR_INVALID_ARGUMENT, QStringLiteral("calls cannot be forwarded to the user"));
                return;
            }
            to = connection->identifier(forwardto);
        }
        // Success needs no explicit answer: Qt sends the empty reply when the slot returns.
        if (!connection->updateUser([&to](UserRecord &user) { user.forwarding = to; }, &error))
            sendErrorReply(message, error.name(), error.message());
    }

private:
    // Sends an error in place of the normal reply. Callers must return straight afterwards, and
    // the value they return, such as 0, does not reach the client.
    void sendErrorReply(const QDBusMessage &message, const QString &name, const QString &text)
    {
        // Without this Qt would also send a reply built from the return value, giving the caller
        // two answers to one call.
        message.setDelayedReply(true);
        mInterface->dbusObject()->dbusConnection().send(message.createErrorReply(name, text));
    }

    ForwardingInterface *mInterface;
};

ForwardingInterface::ForwardingInterface(QuiboConnection *connection)
    : Tp::AbstractConnectionInterface(KelvoTp::Service::ConnectionInterfaceForwardingAdaptor::staticInterfaceName())
    , mConnection(connection)
{
}

// The adaptor is a child of the D-Bus object, which deletes it, so no pointer is kept.
void ForwardingInterface::createAdaptor()
{
    (void) new ForwardingAdaptor(this, dbusObject());
}

// Compares identifiers, so setting the same target again sends no signal. Clearing the target is
// announced as 0.
void ForwardingInterface::announce(const UserRecord &before, const UserRecord &after)
{
    if (before.forwarding != after.forwarding)
        Q_EMIT forwardingChanged(after.forwarding.isEmpty() ? 0 : mConnection->ensureHandle(after.forwarding));
}

} // namespace Zephra
