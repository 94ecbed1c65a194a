/*
 * Answers requests for several kinds of contact attributes at once. The work is done by the
 * connection's contactAttributes, which the contact list interface uses too.
 */
#include "interfaces.h"

#include "connection.h"

namespace Zephra {

ContactsInterface::ContactsInterface(QuiboConnection *connection)
    : mConnection(connection)
{
    // Clients read this list to learn which attributes they can ask for, so it should match what
    // contactAttributes can fill in.
    setContactAttributeInterfaces({
        TP_QT_IFACE_CONNECTION, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_LIST,
        TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_BLOCKING, TP_QT_IFACE_CONNECTION_INTERFACE_ALIASING,
        TP_QT_IFACE_CONNECTION_INTERFACE_AVATARS, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_INFO,
        TP_QT_IFACE_CONNECTION_INTERFACE_SIMPLE_PRESENCE});
    setGetContactAttributesCallback(Tp::memFun(this, &ContactsInterface::getContactAttributes));
}

Tp::ContactAttributesMap ContactsInterface::getContactAttributes(const Tp::UIntList &handles,
                                                                 const QStringList &interfaces,
                                                                 Tp::DBusError *error)
{
    // An injected failure returns an empty map with error already set, before any handle is looked
    // at.
    if (!mConnection->applyFault(QStringLiteral("GetContactAttributes"), error))
        return Tp::ContactAttributesMap();
    return mConnection->contactAttributes(handles, interfaces, error);
}

} // namespace Zephra
