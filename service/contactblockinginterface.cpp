/*
 * Serves contact blocking from the blocked flag on the user's roster entries. Requests arrive as
 * handles, while the roster stores identifiers, so setBlocked checks and translates every handle
 * before it edits the record through updateUser. Neither blocking nor unblocking emits the change
 * signal itself: announce works it out by comparing the record before and after an update, so a
 * change made elsewhere is reported the same way.
 */
#include "interfaces.h"

#include "connection.h"

#include <TelepathyQt/DBusObject>

namespace Zephra {

ContactBlockingInterface::ContactBlockingInterface(QuiboConnection *connection)
    : Tp::AbstractConnectionInterface(TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_BLOCKING), mConnection(connection)
{
}

void ContactBlockingInterface::createAdaptor()
{
    (void) new Tp::Service::ConnectionInterfaceContactBlockingAdaptor(dbusObject()->dbusConnection(), this,
                                                                      dbusObject());
}

bool ContactBlockingInterface::setBlocked(const Tp::UIntList &contacts, bool blocked, Tp::DBusError *error)
{
    if (!mConnection->checkHandles(contacts, error))
        return false;
    // Identifiers are gathered before anything is written, so one bad handle, or the user's own,
    // rejects the whole request and leaves the roster as it was.
    QStringList ids;
    for (uint h : contacts) {
        if (h == mConnection->selfHandle()) {
            error->set(TP_QT_ERROR_INVALID_ARGUMENT, QStringLiteral("the user cannot block themselves"));
            return false;
        }
        ids << mConnection->identifier(h);
    }
    // The lambda holds a reference to the local ids, so it has to run before this method returns.
    return mConnection->updateUser([&ids, blocked](UserRecord &user) {
        for (const QString &id : ids) {
            const int index = user.rosterIndex(id);
            if (index >= 0) {
                // Unblocking clears the flag but keeps the entry, so the contact stays on the
                // roster.
                user.roster[index].blocked = blocked;
            } else if (blocked) {
                // A blocked contact who is not on the roster gets a new entry to carry the flag.
                // Unblocking such a contact changes nothing and is not an error.
                RosterEntry entry;
                entry.id = id;
                entry.blocked = true;
                user.roster.append(entry);
            }
        }
    }, error);
}

void ContactBlockingInterface::blockContacts(
    const Tp::UIntList &contacts, bool,
    const Tp::Service::ConnectionInterfaceContactBlockingAdaptor::BlockContactsContextPtr &context)
{
    Tp::DBusError error;
    // The order matters: when applyFault returns false, setBlocked is skipped and the record stays
    // untouched. The unnamed bool, reportAbusive in the header, is ignored.
    if (mConnection->applyFault(QStringLiteral("BlockContacts"), &error) && setBlocked(contacts, true, &error))
        context->setFinished();
    else
        context->setFinishedWithError(error.name(), error.message());
}

void ContactBlockingInterface::unblockContacts(
    const Tp::UIntList &contacts,
    const Tp::Service::ConnectionInterfaceContactBlockingAdaptor::UnblockContactsContextPtr &context)
{
    Tp::DBusError error;
    if (mConnection->applyFault(QStringLiteral("UnblockContacts"), &error) && setBlocked(contacts, false, &error))
        context->setFinished();
    else
        context->setFinishedWithError(error.name(), error.message());
}

void ContactBlockingInterface::requestBlockedContacts(
    const Tp::Service::ConnectionInterfaceContactBlockingAdaptor::RequestBlockedContactsContextPtr &context)
{
    Tp::DBusError error;
    if (!mConnection->applyFault(QStringLiteral("RequestBlockedContacts"), &error)) {
        context->setFinishedWithError(error.name(), error.message());
        return;
    }
    Tp::HandleIdentifierMap blocked;
    for (const RosterEntry &entry : mConnection->user().roster) {
        if (entry.blocked)
            blocked.insert(mConnection->ensureHandle(entry.id), entry.id);
    }
    context->setFinished(blocked);
}

void ContactBlockingInterface::announce(const UserRecord &before, const UserRecord &after)
{
    // A contact without a roster entry counts as not blocked, so removing a blocked entry is
    // reported as an unblock.
    auto isBlocked = [](const UserRecord &user, const QString &id) {
        const int index = user.rosterIndex(id);
        return index >= 0 && user.roster.at(index).blocked;
    };
    Tp::HandleIdentifierMap blocked;
    Tp::HandleIdentifierMap unblocked;
    // Two passes are needed because an entry may exist on one side only: this one finds new blocks
    // in the later roster, the next finds lifted ones in the earlier roster.
    for (const RosterEntry &entry : after.roster) {
        if (entry.blocked && !isBlocked(before, entry.id))
            blocked.insert(mConnection->ensureHandle(entry.id), entry.id);
    }
    for (const RosterEntry &entry : before.roster) {
        if (entry.blocked && !isBlocked(after, entry.id))
            unblocked.insert(mConnection->ensureHandle(entry.id), entry.id);
    }
    // Updates that touch other parts of the record leave both maps empty and send no signal.
    if (!blocked.isEmpty() || !unblocked.isEmpty())
        Q_EMIT blockedContactsChanged(blocked, unblocked);
}

} // namespace Zephra
