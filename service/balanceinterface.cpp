/*
 * Reports the signed-in user's balance from the connection's record. The connection calls
 * announce() with the old and new record, and a signal goes out only if amount, scale or currency
 * differs.
 */
#include "interfaces.h"

#include "connection.h"

#include <TelepathyQt/DBusObject>

namespace Zephra {

BalanceInterface::BalanceInterface(QuiboConnection *connection)
    : Tp::AbstractConnectionInterface(TP_QT_IFACE_CONNECTION_INTERFACE_BALANCE), mConnection(connection)
{
}

void BalanceInterface::createAdaptor()
{
    (void) new Tp::Service::ConnectionInterfaceBalanceAdaptor(dbusObject()->dbusConnection(), this, dbusObject());
}

Tp::CurrencyAmount BalanceInterface::accountBalance() const
{
    if (!mConnection->isConnected()) {
        // Unknown until signed in.
        Tp::CurrencyAmount unknown;
        unknown.amount = 0;
        // The largest uint as scale marks the amount as unknown, which keeps it apart from a real
        // balance of zero.
        unknown.scale = 0xFFFFFFFFu;
        return unknown;
    }
    return mConnection->user().balance();
}

QString BalanceInterface::manageCreditURI() const
{
    return QString();
}

void BalanceInterface::announce(const UserRecord &before, const UserRecord &after)
{
    if (before.balanceAmount != after.balanceAmount || before.balanceScale != after.balanceScale
        || before.balanceCurrency != after.balanceCurrency)
        Q_EMIT balanceChanged(after.balance());
}

} // namespace Zephra
