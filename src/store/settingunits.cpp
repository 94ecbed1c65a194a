/*
 * Sends each staged setting to the account, the connection or the roster, and settles the staging
 * once the outcome is known. Each commit() returns null when nothing is staged; otherwise it
 * copies the staged value to mSent and returns either a running operation or a failure made for a
 * missing prerequisite. A later finished(true) settles the staging against mSent, while
 * finished(false) leaves the staged value in place for another commit. Each finished() has to come
 * before the unit's next commit(), which overwrites mSent.
 */
#include "settingunits.h"

#include "connectionextensions.h"
#include "pendingcall.h"
#include "pendingsequence.h"
#include "rosterlink.h"
#include "settingsformat.h"
#include "storelog.h"

#include <TelepathyQt/ConnectionInterface>
#include <TelepathyQt/Constants>
#include <TelepathyQt/PendingContacts>
#include <TelepathyQt/PendingOperation>
#include <TelepathyQt/PendingFailure>

#include <QDebug>

namespace StoreUnits {

namespace {

typedef KelvoTp::Client::ConnectionInterfaceQuiboCommunicationPolicyInterface PolicyProxy;
typedef KelvoTp::Client::ConnectionInterfaceForwardingInterface ForwardingProxy;

// Owns its reply, so that a commit that gives a step up frees it.
Tp::PendingOperation *call(const QDBusPendingCall &reply, const Tp::ConnectionPtr &connection)
{
    return new PendingCall(reply, connection);
}

} // namespace

Tp::PendingOperation *failure(const QString &name, const QString &message)
{
    return new Tp::PendingFailure(name, message, Tp::SharedPtr<Tp::RefCounted>());
}

Tp::PendingOperation *needsConnection(const Link &link, const QString &setting)
{
    // Both markers are filled in one pass, so a marker inside the setting's name would not be
    // expanded again.
    return failure(TP_QT_ERROR_DISCONNECTED,
                   QStringLiteral("%1 needs the connection, which is %2").arg(setting, link.unusableReason));
}

Unit::Unit(const QString &name)
    : mName(name)
{
}

Unit::~Unit() = default;

QString Unit::name() const
{
    return mName;
}

// Screen name: Mission Control keeps it for the account and hands it to the
// connection; the alias is also set on a live connection, where the service
// says whether it takes it.

ScreenName::ScreenName()
    : Unit(QStringLiteral("screenName"))
{
}

// The account is required and the connection is optional: without one, the sequence holds the
// nickname step alone.
Tp::PendingOperation *ScreenName::commit(const Link &link)
{
    if (!value.isStaged())
        return nullptr;
    mSent = value.value();
    if (!link.account)
        return failure(TP_QT_ERROR_NOT_AVAILABLE, QStringLiteral("no account"));
    auto *steps = new PendingSequence(link.timeoutMs);
    // The steps hold their own copies of the account, connection and name, because they can run
    // after this method has returned and `link` is gone.
    const Tp::AccountPtr account = link.account;
    const QString name = mSent;
    steps->addStep(QStringLiteral("Nickname"), [account, name] { return account->setNickname(name); });
    const Tp::ConnectionPtr connection = link.connection;
    if (connection) {
        steps->addStep(QStringLiteral("SetAliases"), [connection, name]() -> Tp::PendingOperation * {
            auto *aliasing = connection->optionalInterface<Tp::Client::ConnectionInterfaceAliasingInterface>();
            // Asked when the step runs, not when it is added: the connection may have dropped
            // while the nickname was being stored.
            if (!aliasing || !connection->isValid())
                return nullptr;
            Tp::AliasMap aliases;
            aliases.insert(connection->selfHandle(), name);
            return call(aliasing->SetAliases(aliases), connection);
        });
    }
    steps->start();
    return steps;
}

// Say "Ann" was sent and "Bob" staged before the reply: the live value becomes "Ann", and "Bob"
// stays staged for the next commit. Reading value.value() here instead of mSent would mark "Bob"
// as stored although it was never sent.
void ScreenName::finished(bool ok)
{
    if (ok)
        value.committed(mSent);
}

Avatar::Avatar()
    : Unit(QStringLiteral("avatar"))
{
}

Tp::PendingOperation *Avatar::commit(const Link &link)
{
    if (!value.isStaged())
        return nullptr;
    mSent = value.value();
    if (!link.account)
        return failure(TP_QT_ERROR_NOT_AVAILABLE, QStringLiteral("no account"));
    qCWarning(lcStore) << "Storing Avatar";
    // Goes through the account, so unlike the policies an avatar can be stored with no connection.
    return link.account->setAvatar(mSent);
}

void Avatar::finished(bool ok)
{
    if (ok)
        value.committed(mSent);
}

Policy::Policy(Which which)
    : Unit(which == Chat ? QStringLiteral("chatAccessPolicy") : QStringLiteral("callAccessPolicy"))
    , mWhich(which)
{
}

// One class serves two settings; mWhich picks the unit's name, the log text and the property that
// is set. The value exists only on the connection, so being offline is a failure here and the
// policy stays staged.
Tp::PendingOperation *Policy::commit(const Link &link)
{
    if (!value.isStaged())
        return nullptr;
    mSent = value.value();
    const char *failed = mWhich == Chat ? "Failed to store Chat Access Policy" : "Failed to store Call Access Policy";
    if (!link.connection) {
        qCWarning(lcStore) << failed << mSent;
        return needsConnection(link, name());
    }
    PolicyProxy *proxy = link.connection->optionalInterface<PolicyProxy>();
    if (!proxy) {
        qCWarning(lcStore) << failed << mSent;
        return failure(TP_QT_ERROR_NOT_IMPLEMENTED, QStringLiteral("the connection has no communication policy"));
    }
    return mWhich == Chat ? proxy->setPropertyChatAccessPolicy(mSent) : proxy->setPropertyCallAccessPolicy(mSent);
}

void Policy::finished(bool ok)
{
    if (ok)
        value.committed(mSent);
}

Forwarding::Forwarding()
    : Unit(QStringLiteral("forwarding"))
{
}

Tp::PendingOperation *Forwarding::commit(const Link &link)
{
    if (!target.isStaged())
        return nullptr;
    mSent = target.value();
    if (!link.connection)
        return needsConnection(link, name());
    ForwardingProxy *proxy = link.connection->optionalInterface<ForwardingProxy>();
    if (!proxy)
        return failure(TP_QT_ERROR_NOT_IMPLEMENTED, QStringLiteral("the connection has no call forwarding"));
    // Only the handle is sent; the contact text stays in mSent for the live value. Handle 0,
    // meaning no forwarding, is sent like any other, so switching forwarding off is a commit too.
    return call(proxy->SetForwardingHandle(mSent.handle, link.timeoutMs), link.connection);
}

void Forwarding::finished(bool ok)
{
    if (ok)
        target.committed(mSent);
}

Unblocking::Unblocking()
    : Unit(QStringLiteral("unblock"))
{
}

Tp::PendingOperation *Unblocking::commit(const Link &link)
{
    if (identifiers.isEmpty())
        return nullptr;
    mSent = identifiers;
    if (!link.connection)
        return needsConnection(link, name());
    if (!link.roster)
        return failure(TP_QT_ERROR_NOT_AVAILABLE, QStringLiteral("no contact manager"));
    // Gets twice the usual limit: 20000 ms with the default timeoutMs of 10000.
    return link.roster->unblock(mSent, 2 * link.timeoutMs);
}

void Unblocking::finished(bool ok)
{
    // The list is compared as a whole. If "a" was sent and the list has since become "a", "b",
    // nothing is cleared and both go out with the next commit.
    if (ok && identifiers == mSent)
        identifiers.clear();
}

Profile::Profile()
    : Unit(QStringLiteral("profile"))
{
}

Tp::PendingOperation *Profile::commit(const Link &link)
{
    if (!map.isStaged())
        return nullptr;
    mSent = map.value();
    if (!link.connection)
        return needsConnection(link, name());
    auto *contactInfo = link.connection->optionalInterface<Tp::Client::ConnectionInterfaceContactInfoInterface>();
    if (!contactInfo) {
        qCWarning(lcStore) << "Tp::Client::ConnectionInterfaceContactInfoInterface is 0";
        return failure(TP_QT_ERROR_NOT_IMPLEMENTED, QStringLiteral("the connection has no contact information"));
    }
    // SetContactInfo replaces the whole set of fields, so the list is built from the edited map
    // together with `received`; sending the map alone would drop the fields it does not hold. The
    // caller must have set link.locale, which is dereferenced here.
    const Tp::ContactInfoFieldList fields =
        SettingsFormat::profileDetailsToContactInfo(mSent, *link.locale, received);
    return call(contactInfo->SetContactInfo(fields, link.timeoutMs), link.connection);
}

void Profile::finished(bool ok)
{
    if (ok)
        map.committed(mSent);
}

} // namespace StoreUnits
