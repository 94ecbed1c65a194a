/*
 * Answers the Telepathy aliasing calls from the connection's user record and the user directory,
 * and stores the user's own alias. Both read calls check the handles first and then resolve each
 * one through aliasOf(), which the connection also uses for contact attributes. A write goes
 * through updateUser() on the connection, and the change signal is sent by announce() once the
 * connection has taken over the stored record, not by setAliases() itself.
 */
#include "interfaces.h"

#include "accountrules.h"
#include "connection.h"
#include "service.h"
#include "userdirectory.h"

namespace Zephra {

AliasingInterface::AliasingInterface(QuiboConnection *connection)
    : mConnection(connection)
{
    setGetAliasFlagsCallback(Tp::memFun(this, &AliasingInterface::getAliasFlags));
    setRequestAliasesCallback(Tp::memFun(this, &AliasingInterface::requestAliases));
    setGetAliasesCallback(Tp::memFun(this, &AliasingInterface::getAliases));
    setSetAliasesCallback(Tp::memFun(this, &AliasingInterface::setAliases));
}

// Tries the sources in order: own record, roster alias, directory alias, bare identifier. If the
// roster calls bob "Bo", the result is "Bo" even when bob's own alias is "Robert"; with neither
// alias set it is "bob". Callers pass the handle through checkHandles() first.
QString AliasingInterface::aliasOf(QuiboConnection *connection, uint handle)
{
    const UserRecord &user = connection->user();
    const QString id = connection->identifier(handle);
    if (id == user.name)
        return user.alias.isEmpty() ? user.name : user.alias;
    const int index = user.rosterIndex(id);
    if (index >= 0 && !user.roster.at(index).alias.isEmpty())
        return user.roster.at(index).alias;
    UserRecord other;
    if (connection->service()->directory()->find(id, &other) == UserDirectory::Found && !other.alias.isEmpty())
        return other.alias;
    return id;
}

Tp::ConnectionAliasFlags AliasingInterface::getAliasFlags(Tp::DBusError *)
{
    // Only the user's own alias can be set.
    return Tp::ConnectionAliasFlags();
}

QStringList AliasingInterface::requestAliases(const Tp::UIntList &contacts, Tp::DBusError *error)
{
    QStringList result;
    if (!mConnection->applyFault(QStringLiteral("RequestAliases"), error) || !mConnection->checkHandles(contacts, error))
        return result;
    for (uint h : contacts)
        result << aliasOf(mConnection, h);
    return result;
}

Tp::AliasMap AliasingInterface::getAliases(const Tp::UIntList &contacts, Tp::DBusError *error)
{
    Tp::AliasMap result;
    if (!mConnection->applyFault(QStringLiteral("GetAliases"), error) || !mConnection->checkHandles(contacts, error))
        return result;
    for (uint h : contacts)
        result.insert(h, aliasOf(mConnection, h));
    return result;
}

void AliasingInterface::setAliases(const Tp::AliasMap &aliases, Tp::DBusError *error)
{
    if (!mConnection->applyFault(QStringLiteral("SetAliases"), error))
        return;
    QString alias;
    for (auto it = aliases.constBegin(); it != aliases.constEnd(); ++it) {
        // One foreign handle refuses the whole call: with self handle 1, {1: "Al", 5: "Bo"} stores
        // nothing, because storing waits until the loop has passed every entry.
        if (it.key() != mConnection->selfHandle()) {
            error->set(TP_QT_ERROR_PERMISSION_DENIED, QStringLiteral("only the user's own alias can be set"));
            return;
        }
        const QString problem = Rules::aliasError(it.value());
        if (!problem.isEmpty()) {
            error->set(TP_QT_ERROR_INVALID_ARGUMENT, problem);
            return;
        }
        alias = it.value();
    }
    // Without this return an empty map would store the still empty local alias and so erase the
    // user's.
    if (aliases.isEmpty())
        return;
    mConnection->updateUser([&alias](UserRecord &user) { user.alias = alias; }, error);
}

void AliasingInterface::announce(const UserRecord &before, const UserRecord &after)
{
    if (before.alias == after.alias)
        return;
    Tp::AliasPairList changes;
    // An emptied alias is announced as the name, the same fallback that aliasOf() uses.
    changes << Tp::AliasPair{mConnection->selfHandle(), after.alias.isEmpty() ? after.name : after.alias};
    aliasesChanged(changes);
}

} // namespace Zephra
