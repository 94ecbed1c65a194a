/*
 * Serves avatar images and their tokens over D-Bus, taking the user's own from the connection's
 * record and other people's from the user directory. Each request checks its handles, and most
 * first pass through applyFault(), before avatarOf() or tokenOf() does the lookup. Changes go
 * through updateUser() on the connection; announce() then compares the old and new record and
 * signals a new token. Each method that gets a context has to finish it exactly once, with a
 * result or with an error, on every path.
 */
#include "interfaces.h"

#include "accountrules.h"
#include "avatarlimits.h"
#include "connection.h"
#include "service.h"
#include "userdirectory.h"

#include <TelepathyQt/DBusObject>

#include <QPointer>
#include <QTimer>

namespace Zephra {

AvatarsInterface::AvatarsInterface(QuiboConnection *connection)
    : Tp::AbstractConnectionInterface(TP_QT_IFACE_CONNECTION_INTERFACE_AVATARS), mConnection(connection)
{
}

// The adaptor is a child of dbusObject(), which deletes it, so the pointer is dropped here on
// purpose.
void AvatarsInterface::createAdaptor()
{
    (void) new Tp::Service::ConnectionInterfaceAvatarsAdaptor(dbusObject()->dbusConnection(), this, dbusObject());
}

// These values back the D-Bus properties and must agree with what getAvatarRequirements() replies.
QStringList AvatarsInterface::supportedAvatarMimeTypes() const { return AvatarLimits::mimeTypes(); }
uint AvatarsInterface::minimumAvatarSize() const { return AvatarLimits::MinSize; }
uint AvatarsInterface::recommendedAvatarSize() const { return AvatarLimits::RecommendedSize; }
uint AvatarsInterface::maximumAvatarSize() const { return AvatarLimits::MaxSize; }
uint AvatarsInterface::maximumAvatarBytes() const { return AvatarLimits::MaxBytes; }

// True means that a record was found, not that it holds an image: a user without an avatar gives
// true and empty data, so callers test the data as well. On false both outputs are cleared.
// Neither pointer may be null.
bool AvatarsInterface::avatarOf(uint handle, QByteArray *data, QString *type) const
{
    const UserRecord &user = mConnection->user();
    const QString id = mConnection->identifier(handle);
    if (id == user.name) {
        *data = user.avatar;
        *type = user.avatarType;
        return true;
    }
    UserRecord other;
    if (mConnection->service()->directory()->find(id, &other) == UserDirectory::Found) {
        *data = other.avatar;
        *type = other.avatarType;
        return true;
    }
    data->clear();
    type->clear();
    return false;
}

// Static, so that contactAttributes() can use it without an interface object. An identifier with
// no readable directory record, such as a phone number nobody registered, gives a null string.
QString AvatarsInterface::tokenOf(QuiboConnection *connection, uint handle)
{
    const QString id = connection->identifier(handle);
    if (id == connection->user().name)
        return connection->user().avatarToken();
    UserRecord other;
    if (connection->service()->directory()->find(id, &other) == UserDirectory::Found)
        return other.avatarToken();
    return QString();
}

void AvatarsInterface::getAvatarRequirements(
    const Tp::Service::ConnectionInterfaceAvatarsAdaptor::GetAvatarRequirementsContextPtr &context)
{
    // Avatars have no separate limits for height and width, so each size is passed twice: 16, 16,
    // 512, 512, and then 262144 bytes.
    context->setFinished(AvatarLimits::mimeTypes(), AvatarLimits::MinSize, AvatarLimits::MinSize,
                         AvatarLimits::MaxSize, AvatarLimits::MaxSize, AvatarLimits::MaxBytes);
}

void AvatarsInterface::getAvatarTokens(
    const Tp::UIntList &contacts, const Tp::Service::ConnectionInterfaceAvatarsAdaptor::GetAvatarTokensContextPtr &context)
{
    Tp::DBusError error;
    if (!mConnection->checkHandles(contacts, &error)) {
        context->setFinishedWithError(error.name(), error.message());
        return;
    }
    QStringList tokens;
    // The reply is matched to the request by position: handles 4, 2, 4 give three tokens in that
    // order.
    for (uint h : contacts)
        tokens << tokenOf(mConnection, h);
    context->setFinished(tokens);
}

void AvatarsInterface::getKnownAvatarTokens(
    const Tp::UIntList &contacts,
    const Tp::Service::ConnectionInterfaceAvatarsAdaptor::GetKnownAvatarTokensContextPtr &context)
{
    Tp::DBusError error;
    // The fault comes first, so an injected delay or error also affects calls with bad handles. If
    // it fails, checkHandles() is not run and the fault's error stays in place.
    if (!mConnection->applyFault(QStringLiteral("GetKnownAvatarTokens"), &error)
        || !mConnection->checkHandles(contacts, &error)) {
        context->setFinishedWithError(error.name(), error.message());
        return;
    }
    Tp::AvatarTokenMap tokens;
    // The reply is keyed by handle, so a handle listed twice appears once.
    for (uint h : contacts)
        tokens.insert(h, tokenOf(mConnection, h));
    context->setFinished(tokens);
}

void AvatarsInterface::requestAvatar(
    uint contact, const Tp::Service::ConnectionInterfaceAvatarsAdaptor::RequestAvatarContextPtr &context)
{
    Tp::DBusError error;
    if (!mConnection->applyFault(QStringLiteral("RequestAvatar"), &error)
        || !mConnection->checkHandles({contact}, &error)) {
        context->setFinishedWithError(error.name(), error.message());
        return;
    }
    QByteArray data;
    QString type;
    // A valid handle can still have nothing to send; no record and an empty image get the same
    // error.
    if (!avatarOf(contact, &data, &type) || data.isEmpty()) {
        context->setFinishedWithError(TP_QT_ERROR_NOT_AVAILABLE, QStringLiteral("the contact has no avatar"));
        return;
    }
    context->setFinished(data, type);
}

void AvatarsInterface::requestAvatars(
    const Tp::UIntList &contacts, const Tp::Service::ConnectionInterfaceAvatarsAdaptor::RequestAvatarsContextPtr &context)
{
    Tp::DBusError error;
    if (!mConnection->applyFault(QStringLiteral("RequestAvatars"), &error)
        || !mConnection->checkHandles(contacts, &error)) {
        context->setFinishedWithError(error.name(), error.message());
        return;
    }
    context->setFinished();
    // The images arrive later, as from a server.
    QPointer<AvatarsInterface> self(this);
    // The handles are captured by copy because the argument is gone when the timer fires. Images
    // are read at that point, so a change made in between is the one delivered. Contacts without
    // an image are skipped without a signal, since the call has already been answered.
    QTimer::singleShot(0, this, [self, contacts] {
        if (!self)
            return;
        for (uint h : contacts) {
            QByteArray data;
            QString type;
            if (self->avatarOf(h, &data, &type) && !data.isEmpty())
                Q_EMIT self->avatarRetrieved(h, tokenOf(self->mConnection, h), data, type);
        }
    });
}

void AvatarsInterface::setAvatar(const QByteArray &avatar, const QString &mimeType,
                                 const Tp::Service::ConnectionInterfaceAvatarsAdaptor::SetAvatarContextPtr &context)
{
    Tp::DBusError error;
    if (!mConnection->applyFault(QStringLiteral("SetAvatar"), &error)) {
        context->setFinishedWithError(error.name(), error.message());
        return;
    }
    const QString problem = Rules::avatarError(avatar, mimeType);
    if (!problem.isEmpty()) {
        context->setFinishedWithError(TP_QT_ERROR_INVALID_ARGUMENT, problem);
        return;
    }
    // Image and type are replaced in one update, so no stored record pairs a new image with an old
    // type. Capturing by reference works because updateUser() runs the change before it returns.
    if (!mConnection->updateUser([&](UserRecord &user) {
            user.avatar = avatar;
            user.avatarType = mimeType;
        }, &error)) {
        context->setFinishedWithError(error.name(), error.message());
        return;
    }
    // The token is read from the connection's record, which onUserChanged() refreshes. The new
    // token is there only because the directory emits userChanged before update() returns.
    context->setFinished(mConnection->user().avatarToken());
}

void AvatarsInterface::clearAvatar(const Tp::Service::ConnectionInterfaceAvatarsAdaptor::ClearAvatarContextPtr &context)
{
    Tp::DBusError error;
    // If the fault fails the call, the update is not tried and the avatar stays.
    if (!mConnection->applyFault(QStringLiteral("ClearAvatar"), &error)
        || !mConnection->updateUser([](UserRecord &user) {
               user.avatar.clear();
               user.avatarType.clear();
           }, &error)) {
        context->setFinishedWithError(error.name(), error.message());
        return;
    }
    context->setFinished();
}

void AvatarsInterface::announce(const UserRecord &before, const UserRecord &after)
{
    // Tokens stand in for the images here; clients fetch the data themselves when a token is new
    // to them.
    if (before.avatarToken() != after.avatarToken())
        Q_EMIT avatarUpdated(mConnection->selfHandle(), after.avatarToken());
}

} // namespace Zephra
