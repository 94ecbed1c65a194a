#ifndef ZEPHRA_CONNECTION_H
#define ZEPHRA_CONNECTION_H

#include "userrecord.h"

#include <TelepathyQt/BaseConnection>
#include <TelepathyQt/DBusError>

#include <functional>
#include <memory>

namespace Zephra {

class Service;

// What RequestConnection established; the secret stays here only until the
// round trip of Connect has used it.
struct SignInRequest {
    QString name;               // normalised; may be empty with a credentials id
    QString password;
    bool registration = false;
    QString email;
    bool useCredentialsId = false;
    uint credentialsId = 0;
};

class QuiboConnection : public Tp::BaseConnection
{
    Q_OBJECT

public:
    QuiboConnection(const QDBusConnection &dbusConnection, const QString &cmName,
                    const QString &protocolName, const QVariantMap &parameters);
    ~QuiboConnection() override;

    void setup(Service *service, const SignInRequest &request);

    QString uniqueName() const override;
    Service *service() const;
    bool isConnected() const;
    QString userName() const;

    // Contact handles: Quibo names and phone numbers, normalised.
    uint ensureHandle(const QString &normalizedId);
    QString identifier(uint handle) const;
    bool checkHandles(const Tp::UIntList &handles, Tp::DBusError *error) const;
    Tp::ContactAttributesMap contactAttributes(const Tp::UIntList &handles, const QStringList &interfaces,
                                               Tp::DBusError *error);

    // The signed-in user's record as last stored.
    const UserRecord &user() const;
    // Applies change to a copy of the record and stores it; every connection
    // of the user then announces what changed.
    bool updateUser(const std::function<void(UserRecord &)> &change, Tp::DBusError *error);

    // Applies an injected fault to one call of member.
    bool applyFault(const QString &member, Tp::DBusError *error);

    // Ends the connection the way a server refusal or a drop does:
    // ConnectionError, then StatusChanged to Disconnected with reason,
    // statusDelayMs later (some managers send the two apart).
    void end(const QString &errorName, uint reason, const QVariantMap &details = QVariantMap(),
             uint statusDelayMs = 0);

private Q_SLOTS:
    void onUserChanged(const QString &name);
    void onDirectoryReset();
    void onDisconnectRequested();

private:
    void doConnect(Tp::DBusError *error);
    void authenticate();
    void signIn();
    void finish();
    void releaseBusName();
    void announce(const UserRecord &before, const UserRecord &after);

    struct Private;
    std::unique_ptr<Private> d;
};

typedef Tp::SharedPtr<QuiboConnection> QuiboConnectionPtr;

// Status reason a client sees for a Telepathy error name.
uint reasonForError(const QString &errorName);

} // namespace Zephra

#endif
