/*
 * Publishes the presence of the user and of the roster contacts, and lets a client change the
 * user's own. statusSpecs() is the one table behind it: the constructor announces it,
 * setPresence() checks requests against it, and the protocol object advertises it before there is
 * a connection. goOnline() fills in the starting presences and needs a connection whose user
 * record and own handle are set.
 */
#include "interfaces.h"

#include "connection.h"

namespace Zephra {

namespace {

Tp::SimpleStatusSpec status(uint type, bool settable, bool message)
{
    Tp::SimpleStatusSpec s;
    s.type = type;
    s.maySetOnSelf = settable;
    s.canHaveMessage = message;
    return s;
}

} // namespace

PresenceInterface::PresenceInterface(QuiboConnection *connection)
    : mConnection(connection)
{
    setStatuses(statusSpecs());
    setMaximumStatusMessageLength(140);
    setSetPresenceCallback(Tp::memFun(this, &PresenceInterface::setPresence));
}

Tp::SimpleStatusSpecMap PresenceInterface::statusSpecs()
{
    // The two flags mean settable and may carry a message: "hidden" can be chosen but has no text,
    // and the last three can be reported but not requested.
    Tp::SimpleStatusSpecMap specs;
    specs.insert(QStringLiteral("available"), status(Tp::ConnectionPresenceTypeAvailable, true, true));
    specs.insert(QStringLiteral("away"), status(Tp::ConnectionPresenceTypeAway, true, true));
    specs.insert(QStringLiteral("busy"), status(Tp::ConnectionPresenceTypeBusy, true, true));
    specs.insert(QStringLiteral("hidden"), status(Tp::ConnectionPresenceTypeHidden, true, false));
    specs.insert(QStringLiteral("offline"), status(Tp::ConnectionPresenceTypeOffline, false, false));
    specs.insert(QStringLiteral("unknown"), status(Tp::ConnectionPresenceTypeUnknown, false, false));
    specs.insert(QStringLiteral("error"), status(Tp::ConnectionPresenceTypeError, false, false));
    return specs;
}

void PresenceInterface::goOnline()
{
    Tp::SimpleContactPresences presences;
    Tp::SimplePresence offline;
    offline.type = Tp::ConnectionPresenceTypeOffline;
    offline.status = QStringLiteral("offline");
    // Contacts start as offline. The own handle is inserted after the loop, so available wins if
    // the roster yields that handle too.
    for (const RosterEntry &entry : mConnection->user().roster)
        presences.insert(mConnection->ensureHandle(entry.id), offline);
    Tp::SimplePresence available;
    available.type = Tp::ConnectionPresenceTypeAvailable;
    available.status = QStringLiteral("available");
    presences.insert(mConnection->selfHandle(), available);
    setPresences(presences);
}

uint PresenceInterface::setPresence(const QString &status, const QString &message, Tp::DBusError *error)
{
    if (!mConnection->applyFault(QStringLiteral("SetPresence"), error))
        return 0;
    const Tp::SimpleStatusSpecMap specs = statusSpecs();
    // A request for "offline" fails although the name is known, because its maySetOnSelf is false.
    if (!specs.contains(status) || !specs.value(status).maySetOnSelf) {
        error->set(TP_QT_ERROR_INVALID_ARGUMENT, QStringLiteral("status %1 cannot be set").arg(status));
        return 0;
    }
    Tp::SimplePresence presence;
    presence.type = specs.value(status).type;
    presence.status = status;
    // For "hidden" a message is dropped silently rather than refused.
    presence.statusMessage = specs.value(status).canHaveMessage ? message : QString();
    Tp::SimpleContactPresences presences;
    presences.insert(mConnection->selfHandle(), presence);
    setPresences(presences);
    return 0;
}

} // namespace Zephra
