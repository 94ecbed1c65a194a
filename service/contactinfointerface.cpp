/*
 * Publishes contact profiles and lets the user replace their own. All reads go through infoOf,
 * which takes the user's profile from the connection and everyone else's from the user directory.
 * Writes are checked by the account rules and stored with updateUser, and announce then reports
 * the new profile if it really differs. The request handlers are private and reach the base class
 * as callbacks set in the constructor.
 */
#include "interfaces.h"

#include "accountrules.h"
#include "connection.h"
#include "service.h"
#include "userdirectory.h"

#include <QPointer>
#include <QTimer>

namespace Zephra {

namespace {

Tp::FieldSpec spec(const char *name, const QStringList &parameters, uint flags, uint max)
{
    Tp::FieldSpec s;
    s.name = QLatin1String(name);
    s.parameters = parameters;
    s.flags = flags;
    s.max = max;
    return s;
}

// Compares position by position, so the same fields in another order count as a change. The size
// check comes first because the loop indexes both lists with the same i.
bool sameFields(const Tp::ContactInfoFieldList &a, const Tp::ContactInfoFieldList &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).fieldName != b.at(i).fieldName || a.at(i).parameters != b.at(i).parameters
            || a.at(i).fieldValue != b.at(i).fieldValue)
            return false;
    }
    return true;
}

} // namespace

ContactInfoInterface::ContactInfoInterface(QuiboConnection *connection)
    : mConnection(connection)
{
    setContactInfoFlags(Tp::ContactInfoFlagCanSet | Tp::ContactInfoFlagPush);
    Tp::FieldSpecs fields;
    // The last argument is how many fields of that name a profile may hold: three for tel and
    // email, one for the others. Only adr is listed without the exact-parameters flag.
    fields << spec("tel", {QStringLiteral("type=home"), QStringLiteral("type=work"), QStringLiteral("type=cell")},
                   Tp::ContactInfoFieldFlagParametersExact, 3)
           << spec("email", {}, Tp::ContactInfoFieldFlagParametersExact, 3)
           << spec("adr", {}, 0, 1)
           << spec("bday", {}, Tp::ContactInfoFieldFlagParametersExact, 1)
           << spec("x-gender", {}, Tp::ContactInfoFieldFlagParametersExact, 1)
           << spec("url", {}, Tp::ContactInfoFieldFlagParametersExact, 1)
           << spec("note", {}, Tp::ContactInfoFieldFlagParametersExact, 1);
    setSupportedFields(fields);
    setGetContactInfoCallback(Tp::memFun(this, &ContactInfoInterface::getContactInfo));
    setRefreshContactInfoCallback(Tp::memFun(this, &ContactInfoInterface::refreshContactInfo));
    setRequestContactInfoCallback(Tp::memFun(this, &ContactInfoInterface::requestContactInfo));
    setSetContactInfoCallback(Tp::memFun(this, &ContactInfoInterface::setContactInfo));
}

// Any directory result other than Found gives an empty list, so callers cannot tell an unknown or
// unreadable user from one with an empty profile.
Tp::ContactInfoFieldList ContactInfoInterface::infoOf(QuiboConnection *connection, uint handle)
{
    const QString id = connection->identifier(handle);
    // The connection's own record answers for the user, which saves a directory lookup.
    if (id == connection->user().name)
        return connection->user().profile;
    UserRecord other;
    if (connection->service()->directory()->find(id, &other) == UserDirectory::Found)
        return other.profile;
    return Tp::ContactInfoFieldList();
}

Tp::ContactInfoMap ContactInfoInterface::getContactInfo(const Tp::UIntList &contacts, Tp::DBusError *error)
{
    Tp::ContactInfoMap result;
    if (!mConnection->applyFault(QStringLiteral("GetContactInfo"), error) || !mConnection->checkHandles(contacts, error))
        return result;
    for (uint h : contacts) {
        const Tp::ContactInfoFieldList info = infoOf(mConnection, h);
        // Contacts without profile fields are left out of the map rather than mapped to an empty
        // list, so asking for three handles may return one entry.
        if (!info.isEmpty())
            result.insert(h, info);
    }
    return result;
}

void ContactInfoInterface::refreshContactInfo(const Tp::UIntList &contacts, Tp::DBusError *error)
{
    if (!mConnection->applyFault(QStringLiteral("RefreshContactInfo"), error) || !mConnection->checkHandles(contacts, error))
        return;
    // A refresh asks the server again; what it finds arrives as a change.
    QPointer<ContactInfoInterface> self(this);
    // Posting to the next event loop turn lets the request return before any change signal goes
    // out. The contacts are captured by value because the caller's list may be gone by then.
    QTimer::singleShot(0, this, [self, contacts] {
        if (!self)
            return;
        for (uint h : contacts) {
            // The profile is read when the timer fires, so an update made since the request is
            // included.
            const Tp::ContactInfoFieldList info = infoOf(self->mConnection, h);
            if (!info.isEmpty())
                self->contactInfoChanged(h, info);
        }
    });
}

Tp::ContactInfoFieldList ContactInfoInterface::requestContactInfo(uint contact, Tp::DBusError *error)
{
    if (!mConnection->applyFault(QStringLiteral("RequestContactInfo"), error) || !mConnection->checkHandles({contact}, error))
        return Tp::ContactInfoFieldList();
    return infoOf(mConnection, contact);
}

void ContactInfoInterface::setContactInfo(const Tp::ContactInfoFieldList &contactInfo, Tp::DBusError *error)
{
    if (!mConnection->applyFault(QStringLiteral("SetContactInfo"), error))
        return;
    // The check takes a pointer to the fields, so it works on a copy of the const argument, and
    // that copy, as the check leaves it, is what gets stored.
    Tp::ContactInfoFieldList fields = contactInfo;
    const QString problem = Rules::profileError(&fields, mConnection->user().profile);
    if (!problem.isEmpty()) {
        error->set(TP_QT_ERROR_INVALID_ARGUMENT, problem);
        return;
    }
    // No signal is sent here; announce does that once the record has changed.
    mConnection->updateUser([&fields](UserRecord &user) { user.profile = fields; }, error);
}

// Reports the user's own handle only. Changes to other contacts' profiles go out through
// refreshContactInfo.
void ContactInfoInterface::announce(const UserRecord &before, const UserRecord &after)
{
    if (!sameFields(before.profile, after.profile))
        contactInfoChanged(mConnection->selfHandle(), after.profile);
}

} // namespace Zephra
