/*
 * Presents the roster in the user's record as the Telepathy contact list. The attributes callback
 * turns roster identifiers into handles and leaves the details to the connection's
 * contactAttributes. When the record changes, announce compares the two rosters and signals
 * additions and removals together.
 */
#include "interfaces.h"

#include "connection.h"

namespace Zephra {

ContactListInterface::ContactListInterface(QuiboConnection *connection)
    : mConnection(connection)
{
    setContactListPersists(true);
    setCanChangeContactList(false);
    setRequestUsesMessage(false);
    setDownloadAtConnection(true);
    setContactListState(Tp::ContactListStateNone);
    setGetContactListAttributesCallback(Tp::memFun(this, &ContactListInterface::getContactListAttributes));
}

// The unnamed bool is the hold argument, which has no effect here.
Tp::ContactAttributesMap ContactListInterface::getContactListAttributes(const QStringList &interfaces, bool,
                                                                        Tp::DBusError *error)
{
    if (!mConnection->applyFault(QStringLiteral("GetContactListAttributes"), error))
        return Tp::ContactAttributesMap();
    Tp::UIntList handles;
    for (const RosterEntry &entry : mConnection->user().roster)
        handles << mConnection->ensureHandle(entry.id);
    QStringList all = interfaces;
    // The contact list interface is added to whatever the caller asked for, so subscription states
    // are requested even when interfaces is empty.
    all << TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_LIST;
    return mConnection->contactAttributes(handles, all, error);
}

// Entries are matched by identifier alone, so a changed blocked flag is not reported here. If the
// roster goes from ann and bob to bob and carl, carl is in changes and identifiers, and ann in
// removals.
void ContactListInterface::announce(const UserRecord &before, const UserRecord &after)
{
    Tp::ContactSubscriptionMap changes;
    Tp::HandleIdentifierMap identifiers;
    Tp::HandleIdentifierMap removals;
    for (const RosterEntry &entry : after.roster) {
        if (before.rosterIndex(entry.id) < 0) {
            const uint h = mConnection->ensureHandle(entry.id);
            Tp::ContactSubscriptions s;
            // There is no pending stage: a new entry is reported as subscribed in both directions
            // at once.
            s.subscribe = Tp::SubscriptionStateYes;
            s.publish = Tp::SubscriptionStateYes;
            changes.insert(h, s);
            identifiers.insert(h, entry.id);
        }
    }
    for (const RosterEntry &entry : before.roster) {
        if (after.rosterIndex(entry.id) < 0)
            removals.insert(mConnection->ensureHandle(entry.id), entry.id);
    }
    if (!changes.isEmpty() || !removals.isEmpty())
        contactsChangedWithID(changes, identifiers, removals);
}

} // namespace Zephra
