/*
 * Declares the classes that expose the signed-in user's record over Telepathy, each holding a
 * pointer to the connection it serves. Classes built on a Base class from TelepathyQt hand their
 * private methods to it as callbacks, while those built on AbstractConnectionInterface override
 * createAdaptor to put their own adaptor on the bus. A write changes the record through the
 * connection, and the announce methods then compare the old and new record to decide what to
 * signal. The contacts, presence and policy classes have no announce.
 */
#ifndef ZEPHRA_INTERFACES_H
#define ZEPHRA_INTERFACES_H

// The connection's optional interfaces, one source file each. Every class is
// backed by the signed-in user's record (QuiboConnection::user()) and is told
// by the connection when that record changed.

#include "userrecord.h"

#include <TelepathyQt/BaseConnection>
#include <TelepathyQt/DBusError>
#include <TelepathyQt/Types>
#include <TelepathyQt/_gen/svc-connection.h>

namespace Zephra {

// A forward declaration is enough because only pointers to the connection appear here; the source
// files include connection.h themselves.
class QuiboConnection;

// Has no state of its own: attribute requests are passed to the connection, so there is nothing to
// announce.
class ContactsInterface : public Tp::BaseConnectionContactsInterface
{
    Q_OBJECT
public:
    explicit ContactsInterface(QuiboConnection *connection);
private:
    Tp::ContactAttributesMap getContactAttributes(const Tp::UIntList &handles, const QStringList &interfaces,
                                                  Tp::DBusError *error);
    QuiboConnection *mConnection;
};

// Shows the roster as the contact list. The list cannot be edited through this interface, so
// announce is the one source of its change signals.
class ContactListInterface : public Tp::BaseConnectionContactListInterface
{
    Q_OBJECT
public:
    explicit ContactListInterface(QuiboConnection *connection);
    void announce(const UserRecord &before, const UserRecord &after);
private:
    Tp::ContactAttributesMap getContactListAttributes(const QStringList &interfaces, bool hold,
                                                      Tp::DBusError *error);
    QuiboConnection *mConnection;
};

// Built directly on the abstract interface, so it brings its own adaptor, property, slots and
// signal. The adaptor is given this object to call, so slot names and signatures must match what
// it expects.
class ContactBlockingInterface : public Tp::AbstractConnectionInterface
{
    Q_OBJECT
    Q_PROPERTY(uint contactBlockingCapabilities READ contactBlockingCapabilities)
public:
    explicit ContactBlockingInterface(QuiboConnection *connection);
    // Zero means no optional capability is offered, which fits blockContacts ignoring
    // reportAbusive.
    uint contactBlockingCapabilities() const { return 0; }
    void announce(const UserRecord &before, const UserRecord &after);
public Q_SLOTS:
    // The slot returns nothing; the outcome goes back through context, which must be finished
    // exactly once, either normally or with an error.
    void blockContacts(const Tp::UIntList &contacts, bool reportAbusive,
                       const Tp::Service::ConnectionInterfaceContactBlockingAdaptor::BlockContactsContextPtr &context);
    void unblockContacts(const Tp::UIntList &contacts,
                         const Tp::Service::ConnectionInterfaceContactBlockingAdaptor::UnblockContactsContextPtr &context);
    void requestBlockedContacts(
        const Tp::Service::ConnectionInterfaceContactBlockingAdaptor::RequestBlockedContactsContextPtr &context);
Q_SIGNALS:
    // Both maps go from handle to identifier and describe one update together, so either may be
    // empty, but announce does not emit when both are.
    void blockedContactsChanged(const Tp::HandleIdentifierMap &blockedContacts,
                                const Tp::HandleIdentifierMap &unblockedContacts);
protected:
    void createAdaptor() override;
private:
    // Shared by blocking and unblocking. On false, error holds the reason to pass to the client.
    bool setBlocked(const Tp::UIntList &contacts, bool blocked, Tp::DBusError *error);
    QuiboConnection *mConnection;
};

class AliasingInterface : public Tp::BaseConnectionAliasingInterface
{
    Q_OBJECT
public:
    explicit AliasingInterface(QuiboConnection *connection);
    void announce(const UserRecord &before, const UserRecord &after);
    // Static and given the connection, so code without an instance of this interface can get an
    // alias too.
    static QString aliasOf(QuiboConnection *connection, uint handle);
private:
    Tp::ConnectionAliasFlags getAliasFlags(Tp::DBusError *error);
    QStringList requestAliases(const Tp::UIntList &contacts, Tp::DBusError *error);
    Tp::AliasMap getAliases(const Tp::UIntList &contacts, Tp::DBusError *error);
    void setAliases(const Tp::AliasMap &aliases, Tp::DBusError *error);
    QuiboConnection *mConnection;
};

// Offers avatars through properties for the limits, slots for requests and signals for results.
// The Q_PROPERTY names are what the adaptor reads, so renaming one breaks the matching D-Bus
// property.
class AvatarsInterface : public Tp::AbstractConnectionInterface
{
    Q_OBJECT
    Q_PROPERTY(QStringList supportedAvatarMimeTypes READ supportedAvatarMimeTypes)
    Q_PROPERTY(uint minimumAvatarHeight READ minimumAvatarSize)
    Q_PROPERTY(uint minimumAvatarWidth READ minimumAvatarSize)
    Q_PROPERTY(uint recommendedAvatarHeight READ recommendedAvatarSize)
    Q_PROPERTY(uint recommendedAvatarWidth READ recommendedAvatarSize)
    Q_PROPERTY(uint maximumAvatarHeight READ maximumAvatarSize)
    Q_PROPERTY(uint maximumAvatarWidth READ maximumAvatarSize)
    Q_PROPERTY(uint maximumAvatarBytes READ maximumAvatarBytes)
public:
    explicit AvatarsInterface(QuiboConnection *connection);
    QStringList supportedAvatarMimeTypes() const;
    // Serves both the minimum height and the minimum width, so the two cannot differ. The
    // recommended and maximum sizes are shared in the same way.
    uint minimumAvatarSize() const;
    uint recommendedAvatarSize() const;
    uint maximumAvatarSize() const;
    uint maximumAvatarBytes() const;
    void announce(const UserRecord &before, const UserRecord &after);
    // Takes only a connection and a handle, like aliasOf and infoOf, so a contact's token can be
    // read without an instance.
    static QString tokenOf(QuiboConnection *connection, uint handle);
public Q_SLOTS:
    void getAvatarRequirements(
        const Tp::Service::ConnectionInterfaceAvatarsAdaptor::GetAvatarRequirementsContextPtr &context);
    void getAvatarTokens(const Tp::UIntList &contacts,
                         const Tp::Service::ConnectionInterfaceAvatarsAdaptor::GetAvatarTokensContextPtr &context);
    void getKnownAvatarTokens(
        const Tp::UIntList &contacts,
        const Tp::Service::ConnectionInterfaceAvatarsAdaptor::GetKnownAvatarTokensContextPtr &context);
    void requestAvatar(uint contact,
                       const Tp::Service::ConnectionInterfaceAvatarsAdaptor::RequestAvatarContextPtr &context);
    // In Telepathy this call returns no images; they arrive one by one through avatarRetrieved.
    // The single requestAvatar answers through its context instead.
    void requestAvatars(const Tp::UIntList &contacts,
                        const Tp::Service::ConnectionInterfaceAvatarsAdaptor::RequestAvatarsContextPtr &context);
    void setAvatar(const QByteArray &avatar, const QString &mimeType,
                   const Tp::Service::ConnectionInterfaceAvatarsAdaptor::SetAvatarContextPtr &context);
    void clearAvatar(const Tp::Service::ConnectionInterfaceAvatarsAdaptor::ClearAvatarContextPtr &context);
Q_SIGNALS:
    // Carries only the token, so a client can compare it with its cached one and fetch the image
    // just when it differs.
    void avatarUpdated(uint contact, const QString &newAvatarToken);
    void avatarRetrieved(uint contact, const QString &token, const QByteArray &avatar, const QString &type);
protected:
    void createAdaptor() override;
private:
    bool avatarOf(uint handle, QByteArray *data, QString *type) const;
    QuiboConnection *mConnection;
};

// Holds no copy of any profile: each request reads the records again through infoOf.
class ContactInfoInterface : public Tp::BaseConnectionContactInfoInterface
{
    Q_OBJECT
public:
    explicit ContactInfoInterface(QuiboConnection *connection);
    void announce(const UserRecord &before, const UserRecord &after);
    // Returns an empty list both for a contact without a profile and for one the directory cannot
    // supply.
    static Tp::ContactInfoFieldList infoOf(QuiboConnection *connection, uint handle);
private:
    Tp::ContactInfoMap getContactInfo(const Tp::UIntList &contacts, Tp::DBusError *error);
    void refreshContactInfo(const Tp::UIntList &contacts, Tp::DBusError *error);
    Tp::ContactInfoFieldList requestContactInfo(uint contact, Tp::DBusError *error);
    // Replaces the whole profile instead of merging, so fields missing from contactInfo are not
    // carried over by this class.
    void setContactInfo(const Tp::ContactInfoFieldList &contactInfo, Tp::DBusError *error);
    QuiboConnection *mConnection;
};

// Clients read the balance as a property and learn of later changes through balanceChanged. There
// is no slot for setting it; tests do that through the control object.
class BalanceInterface : public Tp::AbstractConnectionInterface
{
    Q_OBJECT
    Q_PROPERTY(Tp::CurrencyAmount accountBalance READ accountBalance)
    Q_PROPERTY(QString manageCreditURI READ manageCreditURI)
public:
    explicit BalanceInterface(QuiboConnection *connection);
    Tp::CurrencyAmount accountBalance() const;
    QString manageCreditURI() const;
    void announce(const UserRecord &before, const UserRecord &after);
Q_SIGNALS:
    void balanceChanged(const Tp::CurrencyAmount &balance);
protected:
    void createAdaptor() override;
private:
    QuiboConnection *mConnection;
};

// Has no announce, unlike most of the classes here that are backed by the record.
class PresenceInterface : public Tp::BaseConnectionSimplePresenceInterface
{
    Q_OBJECT
public:
    explicit PresenceInterface(QuiboConnection *connection);
    // Static, so the supported statuses can be listed before any connection exists.
    static Tp::SimpleStatusSpecMap statusSpecs();
    void goOnline();
private:
    uint setPresence(const QString &status, const QString &message, Tp::DBusError *error);
    QuiboConnection *mConnection;
};

// com.dexol...CommunicationPolicy: who may send messages (ChatAccessPolicy) and
// who may call (CallAccessPolicy): 0 anyone, 1 only contacts.
class PolicyInterface : public Tp::AbstractConnectionInterface
{
    Q_OBJECT
public:
    explicit PolicyInterface(QuiboConnection *connection);
    // Public so that an adaptor, which is a separate object, can get from the interface to the
    // connection.
    QuiboConnection *connection() const { return mConnection; }
protected:
    void createAdaptor() override;
private:
    QuiboConnection *mConnection;
};

// com.Dexol...Forwarding: the contact handle incoming calls go to, 0 for none.
class ForwardingInterface : public Tp::AbstractConnectionInterface
{
    Q_OBJECT
public:
    explicit ForwardingInterface(QuiboConnection *connection);
    // The adaptor uses this on every call to reach the record, the handles and the fault check.
    QuiboConnection *connection() const { return mConnection; }
    void announce(const UserRecord &before, const UserRecord &after);
Q_SIGNALS:
    // Carries a handle, not the stored identifier, and 0 when forwarding has been turned off.
    void forwardingChanged(uint forwardTo);
protected:
    // Creates the adaptor that relays forwardingChanged, so a change emitted before this has run
    // does not reach the bus.
    void createAdaptor() override;
private:
    QuiboConnection *mConnection;
};

} // namespace Zephra

#endif
