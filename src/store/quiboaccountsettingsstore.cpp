#include "quiboaccountsettingsstore.h"

#include "connectionextensions.h"
#include "infobanner.h"
#include "mlocale.h"
#include "settingsformat.h"

#include <TelepathyQt/Account>
#include <TelepathyQt/AccountFactory>
#include <TelepathyQt/AccountManager>
#include <TelepathyQt/AccountSet>
#include <TelepathyQt/ChannelFactory>
#include <TelepathyQt/Connection>
#include <TelepathyQt/ConnectionFactory>
#include <TelepathyQt/ConnectionInterface>
#include <TelepathyQt/ConnectionLowlevel>
#include <TelepathyQt/Contact>
#include <TelepathyQt/ContactFactory>
#include <TelepathyQt/ContactManager>
#include <TelepathyQt/PendingContactInfo>
#include <TelepathyQt/PendingContacts>
#include <TelepathyQt/PendingHandles>
#include <TelepathyQt/PendingReady>
#include <TelepathyQt/PendingVariant>
#include <TelepathyQt/ReferencedHandles>

#include <QDBusPendingReply>
#include <QDebug>
#include <QPointer>

namespace {

const QString AccountPrefix = QStringLiteral("/org/freedesktop/Telepathy/Account/");
const QString Online = QStringLiteral("Online");
const QString Offline = QStringLiteral("Offline");

enum ChangeFlag {
    ScreenNameChanged = 0x01,
    ForwardingHandleChanged = 0x02,
    ChatPolicyChanged = 0x04,
    CallPolicyChanged = 0x08,
    AvatarChanged = 0x10,
    UnblockRequested = 0x20,
    ProfileChanged = 0x40,
};
Q_DECLARE_FLAGS(ChangeFlags, ChangeFlag)

typedef KelvoTp::Client::ConnectionInterfaceQuiboCommunicationPolicyInterface PolicyProxy;
typedef KelvoTp::Client::ConnectionInterfaceForwardingInterface ForwardingProxy;

uint firstHandle(const Tp::ContactPtr &contact)
{
    const Tp::ReferencedHandles handles = contact->handle();
    return handles.isEmpty() ? 0 : handles.at(0);
}

} // namespace

Q_DECLARE_OPERATORS_FOR_FLAGS(ChangeFlags)

struct QuiboAccountSettingsStore::Private {
    Tp::AccountPtr account;
    Tp::AccountManagerPtr accountManager;
    Tp::ConnectionPtr connection;
    uint selfHandle = 0;
    Tp::Features accountFeatures;
    Tp::Features connectionFeatures;
    QString accountPath;
    QString screenName;
    Tp::Avatar avatar;
    QString balanceText;
    uint chatAccessPolicy = 0;
    uint callAccessPolicy = 0;
    QString forwardingContact;
    ChangeFlags changeFlags;
    QStringList blockedContacts;
    uint forwardingHandle = 0;
    Tp::ReferencedHandles verifiedHandles;
    QString connectionStatus;
    QStringList identifiersToUnblock;
    Tp::ContactManagerPtr contactManager;
    QList<Tp::ContactPtr> contactsToUnblock;
    QVariantMap profileDetails;
    // Owned by the connection's interface cache; QPointer drops them with an
    // earlier connection that is gone.
    QPointer<PolicyProxy> policyProxy;
    QPointer<ForwardingProxy> forwardingProxy;
    MLocale locale;

    bool connectionReady() const { return connection && connection->isReady(connectionFeatures); }
    bool accountReady() const { return account && account->isReady(accountFeatures); }
    void parseContactInfo(const Tp::ContactInfoFieldList &fields)
    {
        SettingsFormat::parseContactInfo(&profileDetails, fields, locale);
    }
    void requestForwardingContact(QuiboAccountSettingsStore *store, uint handle);
    void resolveContactsToUnblock(QuiboAccountSettingsStore *store);
    void refreshProfileDetails();
    void storeProfileDetails();
    void storePolicy(uint value, Tp::PendingOperation *(PolicyProxy::*set)(uint), const char *failure);
};

QuiboAccountSettingsStore::QuiboAccountSettingsStore(QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->accountFeatures << Tp::Account::FeatureCore << Tp::Account::FeatureProtocolInfo << Tp::Account::FeatureAvatar;
    d->connectionFeatures << Tp::Connection::FeatureCore << Tp::Connection::FeatureSelfContact
                          << Tp::Connection::FeatureRoster << Tp::Connection::FeatureAccountBalance;
    // Marshalling of the Telepathy types (UIntList, ContactAttributesMap,
    // ContactInfoFieldList...) before any call uses them.
    Tp::registerTypes();
    connect(this, &QuiboAccountSettingsStore::initFailed, this, &QuiboAccountSettingsStore::onInitFailed);
}

QuiboAccountSettingsStore::~QuiboAccountSettingsStore() = default;

void QuiboAccountSettingsStore::setAccountPath(const QString &accountId)
{
    d->accountPath = accountId.contains(AccountPrefix) ? accountId : AccountPrefix + accountId;
}

QString QuiboAccountSettingsStore::accountPath() const
{
    return d->accountPath;
}

void QuiboAccountSettingsStore::start()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    Tp::AccountFactoryPtr accountFactory = Tp::AccountFactory::create(bus, Tp::Features() << Tp::Account::FeatureCore);
    Tp::ConnectionFactoryPtr connectionFactory = Tp::ConnectionFactory::create(bus, Tp::Features());
    Tp::ChannelFactoryPtr channelFactory = Tp::ChannelFactory::create(bus);
    Tp::ContactFactoryPtr contactFactory = Tp::ContactFactory::create(Tp::Features() << Tp::Contact::FeatureInfo);
    d->accountManager = Tp::AccountManager::create(bus, accountFactory, connectionFactory, channelFactory,
                                                   contactFactory);
    connect(d->accountManager->becomeReady(Tp::AccountManager::FeatureCore), &Tp::PendingOperation::finished, this,
            &QuiboAccountSettingsStore::onAccountManagerReady);
    d->connectionStatus = Offline;
}

void QuiboAccountSettingsStore::onAccountManagerReady(Tp::PendingOperation *op)
{
    if (op->isError()) {
        qWarning() << "Account Manager cannot become ready";
        Q_EMIT initFailed();
        return;
    }
    QVariantMap filter;
    filter.insert(QStringLiteral("protocolName"), QStringLiteral("quibo"));
    const QList<Tp::AccountPtr> accounts = d->accountManager->filterAccounts(filter)->accounts();
    if (accounts.isEmpty()) {
        qWarning() << "CANNOT GET EVEN ONE ACCOUNT";
        Q_EMIT initFailed();
        return;
    }
    for (const Tp::AccountPtr &account : accounts) {
        if (account->objectPath() == d->accountPath) {
            d->account = account;
            connect(account.data(), &Tp::Account::onlinenessChanged, this,
                    &QuiboAccountSettingsStore::onlinenessChanged);
            break;
        }
    }
    if (!d->account) {
        Q_EMIT initFailed();
        return;
    }
    connect(d->account->becomeReady(d->accountFeatures), &Tp::PendingOperation::finished, this,
            &QuiboAccountSettingsStore::quiboAccountReady);
}

void QuiboAccountSettingsStore::quiboAccountReady(Tp::PendingOperation *op)
{
    if (op->isError()) {
        qWarning() << "Account could not become ready" << op->errorMessage() << op->errorName();
        Q_EMIT initFailed();
        return;
    }
    qWarning() << "Quibo Acc Ready";
    if (d->account->isOnline()) {
        d->connection = d->account->connection();
        if (d->connection && d->connection->isValid()) {
            qWarning() << "connection is valid Making quibo conn ready";
            connect(d->connection->becomeReady(d->connectionFeatures), &Tp::PendingOperation::finished, this,
                    &QuiboAccountSettingsStore::quiboConnectionReady);
            return;
        }
        qWarning() << "0 connection ..Still!!";
    } else {
        switch (d->account->connectionStatusReason()) {
        case Tp::ConnectionStatusReasonNetworkError:
            d->connectionStatus = QStringLiteral("NetworkError");
            break;
        case Tp::ConnectionStatusReasonAuthenticationFailed:
            d->connectionStatus = QStringLiteral("AuthenticationFailed");
            break;
        default:
            break;
        }
    }
    Q_EMIT initFailed();
}

void QuiboAccountSettingsStore::quiboConnectionReady(Tp::PendingOperation *op)
{
    qWarning() << Q_FUNC_INFO;
    if (op->isError()) {
        qWarning() << "Connection could not become ready" << op->errorMessage() << op->errorName();
        Q_EMIT initFailed();
        return;
    }
    qWarning() << "Quibo account and its connection are ready to use";
    if (d->account)
        d->connectionStatus = d->account->isOnline() ? Online : Offline;
    Q_EMIT initComplete();
}

void QuiboAccountSettingsStore::onlinenessChanged(bool online)
{
    if (online) {
        if (d->account)
            connect(d->account->becomeReady(d->accountFeatures), &Tp::PendingOperation::finished, this,
                    &QuiboAccountSettingsStore::quiboAccountReady);
        d->connectionStatus = Online;
    } else {
        d->connectionStatus = Offline;
        onInitFailed();
    }
    Q_EMIT connectionStateChanged();
}

void QuiboAccountSettingsStore::onInitFailed()
{
    if (d->account && d->account->isEnabled())
        AccountsUI::showInfoBanner(qtTrId("qtn_quib_settings_offline"), MInfoBanner::BannerType(0), 3000,
                                   QStringLiteral("warning_snd"));
}

void QuiboAccountSettingsStore::getAccountData()
{
    getProfileDetails();
    getScreenName();
    getAccountBalance();
    getAvatar();
    getQuiboPrivacyPolicies();
    getCallForwardingHandle();
    getBlockingList();
}

QString QuiboAccountSettingsStore::screenName() const
{
    return d->screenName;
}

Tp::Avatar QuiboAccountSettingsStore::avatar() const
{
    return d->avatar;
}

QString QuiboAccountSettingsStore::accountBalance() const
{
    return d->balanceText;
}

uint QuiboAccountSettingsStore::chatAccessPolicy() const
{
    return d->chatAccessPolicy;
}

uint QuiboAccountSettingsStore::callAccessPolicy() const
{
    return d->callAccessPolicy;
}

QString QuiboAccountSettingsStore::forwardingContact() const
{
    return d->forwardingContact;
}

uint QuiboAccountSettingsStore::forwardingHandleValue() const
{
    return d->forwardingHandle;
}

QStringList QuiboAccountSettingsStore::blockedContacts() const
{
    return d->blockedContacts;
}

QString QuiboAccountSettingsStore::connectionStatus() const
{
    return d->connectionStatus;
}

QVariantMap QuiboAccountSettingsStore::profileDetails() const
{
    return d->profileDetails;
}

// Screen name, avatar, balance

void QuiboAccountSettingsStore::getScreenName()
{
    if (!d->accountReady()) {
        qWarning() << "Cannot retrieve display name";
        return;
    }
    d->screenName = d->account->nickname();
    if (d->screenName.isEmpty())
        d->screenName = d->account->displayName();
    if (d->screenName.isEmpty())
        d->screenName = d->account->normalizedName();
    // Unique: getAccountData() runs again after every reconnection.
    connect(d->account.data(), &Tp::Account::nicknameChanged, this, &QuiboAccountSettingsStore::onScreenNameChange,
            Qt::UniqueConnection);
    Q_EMIT screenNameRetrieved();
}

void QuiboAccountSettingsStore::onScreenNameChange(const QString &newScreenName)
{
    qWarning() << Q_FUNC_INFO << newScreenName;
    d->screenName = newScreenName;
    Q_EMIT screenNameRetrieved();
}

void QuiboAccountSettingsStore::setScreenName(const QString &screenName)
{
    if (screenName == d->screenName)
        return;
    d->screenName = screenName;
    d->changeFlags |= ScreenNameChanged;
}

void QuiboAccountSettingsStore::getAvatar()
{
    qWarning() << Q_FUNC_INFO;
    if (!d->accountReady()) {
        qWarning() << "cannot get avatar";
        return;
    }
    d->avatar = d->account->avatar();
    if (!d->avatar.avatarData.isEmpty()) {
        qWarning() << "Found  a proper image with type" << d->avatar.MIMEType;
    } else {
        qWarning() << "Got a 0 Avatar image";
        QMetaObject::invokeMethod(this, "requestAvatarData", Qt::QueuedConnection);
    }
    connect(d->account.data(), &Tp::Account::avatarChanged, this, &QuiboAccountSettingsStore::onAvatarChange,
            Qt::UniqueConnection);
    Q_EMIT avatarRetrieved();
}

void QuiboAccountSettingsStore::requestAvatarData()
{
    if (!d->connection)
        return;
    auto *avatars = d->connection->optionalInterface<Tp::Client::ConnectionInterfaceAvatarsInterface>();
    if (!avatars)
        return;
    const Tp::ContactPtr self = d->connection->selfContact();
    if (!self)
        return;
    d->selfHandle = firstHandle(self);
    QDBusPendingReply<QByteArray, QString> reply = avatars->RequestAvatar(d->selfHandle, 5000);
    reply.waitForFinished();
    if (reply.isError()) {
        qWarning() << "Request Avatar didnot yield any avatar";
        return;
    }
    d->avatar.avatarData = reply.argumentAt<0>();
    d->avatar.MIMEType = reply.argumentAt<1>();
    if (!d->avatar.avatarData.isEmpty())
        Q_EMIT avatarRetrieved();
}

void QuiboAccountSettingsStore::onAvatarChange(const Tp::Avatar &avatar)
{
    qWarning() << Q_FUNC_INFO;
    d->avatar = avatar;
    if (!avatar.avatarData.isEmpty()) {
        Q_EMIT avatarRetrieved();
        qWarning() << "Received  a proper image with type" << avatar.MIMEType;
    } else {
        qWarning() << "Received a  0 Avatar image";
    }
}

void QuiboAccountSettingsStore::setAvatar(const QByteArray &data, const QString &mimeType)
{
    qWarning() << Q_FUNC_INFO;
    d->avatar.avatarData = data;
    d->avatar.MIMEType = mimeType;
    d->changeFlags |= AvatarChanged;
}

void QuiboAccountSettingsStore::getAccountBalance()
{
    qWarning() << Q_FUNC_INFO;
    if (!d->connectionReady()) {
        qWarning() << "Account balance not retrieved connection not ready";
        return;
    }
    const Tp::CurrencyAmount balance = d->connection->accountBalance();
    d->balanceText = SettingsFormat::formatBalance(balance.amount, balance.scale, balance.currency, d->locale);
    connect(d->connection.data(), &Tp::Connection::accountBalanceChanged, this,
            &QuiboAccountSettingsStore::onAccountBalanceChange, Qt::UniqueConnection);
    Q_EMIT accountBalanceRetrieved();
}

void QuiboAccountSettingsStore::onAccountBalanceChange(const Tp::CurrencyAmount &accountBalance)
{
    d->balanceText = SettingsFormat::formatBalance(accountBalance.amount, accountBalance.scale,
                                                   accountBalance.currency, d->locale);
    Q_EMIT accountBalanceRetrieved();
}

// Policies

void QuiboAccountSettingsStore::getQuiboPrivacyPolicies()
{
    qWarning() << Q_FUNC_INFO;
    if (!d->connectionReady())
        return;
    d->policyProxy = d->connection->optionalInterface<PolicyProxy>();
    if (!d->policyProxy) {
        qWarning() << "Could not get quibo communication policy intf";
        return;
    }
    connect(d->policyProxy->requestPropertyCallAccessPolicy(), &Tp::PendingOperation::finished, this,
            qOverload<Tp::PendingOperation *>(&QuiboAccountSettingsStore::callAccessPolicyRetrieved));
    connect(d->policyProxy->requestPropertyChatAccessPolicy(), &Tp::PendingOperation::finished, this,
            qOverload<Tp::PendingOperation *>(&QuiboAccountSettingsStore::chatAccessPolicyRetrieved));
}

namespace {
// A read that failed gives "not available", not the 0 of an empty answer.
bool readPolicy(Tp::PendingOperation *op, const char *property, uint *policy)
{
    auto *read = qobject_cast<Tp::PendingVariant *>(op);
    if (!read) {
        qWarning() << "Error 0 pending variant";
        return false;
    }
    if (read->isError()) {
        qWarning() << "Could not read" << property << read->errorName() << read->errorMessage();
        *policy = QuiboAccountSettingsStore::PolicyNotAvailable;
    } else {
        *policy = read->result().toUInt();
    }
    return true;
}
} // namespace

void QuiboAccountSettingsStore::callAccessPolicyRetrieved(Tp::PendingOperation *op)
{
    if (readPolicy(op, "CallAccessPolicy", &d->callAccessPolicy))
        Q_EMIT callAccessPolicyRetrieved();
}

void QuiboAccountSettingsStore::chatAccessPolicyRetrieved(Tp::PendingOperation *op)
{
    if (readPolicy(op, "ChatAccessPolicy", &d->chatAccessPolicy))
        Q_EMIT chatAccessPolicyRetrieved();
}

void QuiboAccountSettingsStore::setChatAccessPolicy(uint policy)
{
    qWarning() << Q_FUNC_INFO << policy;
    d->chatAccessPolicy = policy;
    d->changeFlags |= ChatPolicyChanged;
}

void QuiboAccountSettingsStore::setCallAccessPolicy(uint policy)
{
    qWarning() << Q_FUNC_INFO << policy;
    d->callAccessPolicy = policy;
    d->changeFlags |= CallPolicyChanged;
}

// Call forwarding

void QuiboAccountSettingsStore::getCallForwardingHandle()
{
    qWarning() << Q_FUNC_INFO;
    if (d->connectionReady()) {
        d->forwardingProxy = d->connection->optionalInterface<ForwardingProxy>();
        if (d->forwardingProxy) {
            connect(d->forwardingProxy.data(), &ForwardingProxy::ForwardingChanged, this,
                    &QuiboAccountSettingsStore::onForwardingHandleChange, Qt::UniqueConnection);
            QDBusPendingReply<uint> reply = d->forwardingProxy->GetForwardingHandle();
            reply.waitForFinished();
            if (reply.isError()) {
                qWarning() << "Retrieved handle has error";
            } else {
                d->forwardingHandle = reply.value();
                d->forwardingContact.clear();
                qWarning() << "Retrieved fwding handle value" << d->forwardingHandle;
                Q_EMIT callForwardingSettingsRetrieved();
            }
        } else {
            qWarning() << "Could not get forwarding ";
        }
    }
    d->requestForwardingContact(this, d->forwardingHandle);
}

void QuiboAccountSettingsStore::Private::requestForwardingContact(QuiboAccountSettingsStore *store, uint handle)
{
    if (handle == 0 || !connection || !connection->contactManager())
        return;
    qWarning() << "Contact mgr not null";
    QObject::connect(connection->contactManager()->contactsForHandles(Tp::UIntList() << handle),
            &Tp::PendingOperation::finished, store, &QuiboAccountSettingsStore::onForwardingIdentifierObtained);
}

void QuiboAccountSettingsStore::onForwardingIdentifierObtained(Tp::PendingOperation *op)
{
    qWarning() << Q_FUNC_INFO;
    if (op->isError()) {
        qWarning() << "Error in obtaining contact info";
        return;
    }
    const QList<Tp::ContactPtr> contacts = static_cast<Tp::PendingContacts *>(op)->contacts();
    qWarning() << "No. of contacts found" << contacts.size();
    if (contacts.isEmpty())
        return;
    // The handle may have changed again while this one was being looked up.
    if (firstHandle(contacts.first()) != d->forwardingHandle) {
        qWarning() << "Dropped the contact of an earlier forwarding handle";
        return;
    }
    d->forwardingContact = d->locale.toLocalizedNumbers(contacts.first()->id());
    qWarning() << "Contact name" << d->forwardingContact;
    Q_EMIT callForwardingSettingsRetrieved();
}

void QuiboAccountSettingsStore::onForwardingHandleChange(uint newHandle)
{
    qWarning() << Q_FUNC_INFO << newHandle;
    d->forwardingHandle = newHandle;
    d->forwardingContact.clear();
    Q_EMIT callForwardingSettingsRetrieved();
    d->requestForwardingContact(this, newHandle);
}

void QuiboAccountSettingsStore::setForwardingHandle(uint handle)
{
    qWarning() << Q_FUNC_INFO << handle;
    d->forwardingHandle = handle;
    d->changeFlags |= ForwardingHandleChanged;
}

void QuiboAccountSettingsStore::verifyCallForwardingIdentifier(const QString &identifier)
{
    qWarning() << Q_FUNC_INFO;
    const QString latin = d->locale.toLatinNumbers(identifier);
    if (!d->connectionReady()) {
        qWarning() << "Problem in verifying forwarding number";
        Q_EMIT forwardingHandle(0);
        return;
    }
    connect(d->connection->lowlevel()->requestHandles(Tp::HandleTypeContact, QStringList() << latin),
            &Tp::PendingOperation::finished, this, &QuiboAccountSettingsStore::onForwardingHandleRetrieved);
}

void QuiboAccountSettingsStore::onForwardingHandleRetrieved(Tp::PendingOperation *op)
{
    qWarning() << Q_FUNC_INFO;
    if (op->isError()) {
        qWarning() << "Cannot get handle for current id" << d->forwardingContact;
        Q_EMIT forwardingHandle(0);
        return;
    }
    auto *pending = qobject_cast<Tp::PendingHandles *>(op);
    if (!pending) {
        Q_EMIT forwardingHandle(0);
        return;
    }
    d->verifiedHandles = pending->handles();
    if (d->verifiedHandles.isEmpty()) {
        qWarning() << "No handle returned, probably identifier is wrong";
        Q_EMIT forwardingHandle(0);
        return;
    }
    qWarning() << "Got handle for the identifier" << d->verifiedHandles.at(0);
    Q_EMIT forwardingHandle(d->verifiedHandles.at(0));
}

// Blocked contacts

void QuiboAccountSettingsStore::getBlockingList()
{
    qWarning() << Q_FUNC_INFO;
    if (!d->connectionReady())
        return;
    const Tp::ContactManagerPtr previous = d->contactManager;
    d->contactManager = d->connection->contactManager();
    if (!d->contactManager) {
        qWarning() << "0 contact mgr";
    } else {
        d->blockedContacts.clear();
        const Tp::Contacts known = d->contactManager->allKnownContacts();
        for (const Tp::ContactPtr &contact : known) {
            if (contact->isBlocked())
                d->blockedContacts << contact->id();
        }
        // Contacts resolved on an earlier connection cannot be unblocked on this one.
        if (previous && previous != d->contactManager && !d->identifiersToUnblock.isEmpty()) {
            d->contactsToUnblock.clear();
            d->resolveContactsToUnblock(this);
        }
    }
    if (!d->blockedContacts.isEmpty())
        Q_EMIT blockedContactsRetrieved();
}

void QuiboAccountSettingsStore::setContactsToUnblock(const QStringList &identifiers)
{
    if (identifiers != d->identifiersToUnblock) {
        d->identifiersToUnblock = identifiers;
        d->resolveContactsToUnblock(this);
    }
    d->changeFlags |= UnblockRequested;
}

void QuiboAccountSettingsStore::Private::resolveContactsToUnblock(QuiboAccountSettingsStore *store)
{
    if (!contactManager) {
        identifiersToUnblock.clear();
        qWarning() << "0 ContactManager..NOT setting unblocked contacts";
        return;
    }
    QObject::connect(contactManager->contactsForIdentifiers(identifiersToUnblock), &Tp::PendingOperation::finished, store,
            &QuiboAccountSettingsStore::unblockingContactsRetrieved);
}

void QuiboAccountSettingsStore::unblockingContactsRetrieved(Tp::PendingOperation *op)
{
    auto *pending = static_cast<Tp::PendingContacts *>(op);
    // Only the answer for the list staged last counts.
    if (pending->identifiers() != d->identifiersToUnblock) {
        qWarning() << "Dropped the contacts of an earlier unblocking list";
        return;
    }
    if (op->isError()) {
        d->identifiersToUnblock.clear();
        qWarning() << "Unblocking contacts retrieval problem";
        return;
    }
    d->contactsToUnblock = pending->contacts();
}

// Profile

void QuiboAccountSettingsStore::getProfileDetails()
{
    if (!d->connection) {
        qWarning() << "Connection not ready";
        return;
    }
    const Tp::ContactPtr self = d->connection->selfContact();
    if (!self) {
        qWarning() << "Self Contact is 0";
        return;
    }
    d->selfHandle = firstHandle(self);
    connect(self->requestInfo(), &Tp::PendingOperation::finished, this,
            &QuiboAccountSettingsStore::contactInfoRetrieved);
}

void QuiboAccountSettingsStore::contactInfoRetrieved(Tp::PendingOperation *op)
{
    if (op->isError()) {
        qWarning() << "Could not retrieve contact info" << op->errorMessage() << op->errorName();
        return;
    }
    if (auto *info = qobject_cast<Tp::PendingContactInfo *>(op)) {
        d->parseContactInfo(info->infoFields().allFields());
        if (!d->profileDetails.isEmpty())
            Q_EMIT profileDetailsRetrieved();
    } else {
        qWarning() << "Returned Contact Info is 0";
    }
    if (!d->connection)
        return;
    if (auto *contactInfo = d->connection->optionalInterface<Tp::Client::ConnectionInterfaceContactInfoInterface>())
        connect(contactInfo, &Tp::Client::ConnectionInterfaceContactInfoInterface::ContactInfoChanged, this,
                &QuiboAccountSettingsStore::contactInfoFieldsChanged, Qt::UniqueConnection);
    d->refreshProfileDetails();
}

void QuiboAccountSettingsStore::Private::refreshProfileDetails()
{
    if (!connection) {
        qWarning() << "Connection not ready";
        return;
    }
    const Tp::ContactPtr self = connection->selfContact();
    if (!self) {
        qWarning() << "Self Contact is 0";
        return;
    }
    selfHandle = firstHandle(self);
    self->refreshInfo();
}

void QuiboAccountSettingsStore::contactInfoFieldsChanged(uint handle, const Tp::ContactInfoFieldList &fieldList)
{
    if (handle != d->selfHandle || fieldList.isEmpty())
        return;
    d->parseContactInfo(fieldList);
    Q_EMIT profileDetailsRetrieved();
}

void QuiboAccountSettingsStore::setProfileDetails(const QVariantMap &details)
{
    d->profileDetails = details;
    d->changeFlags |= ProfileChanged;
}

void QuiboAccountSettingsStore::Private::storeProfileDetails()
{
    const Tp::ContactInfoFieldList fields = SettingsFormat::profileDetailsToContactInfo(profileDetails, locale);
    auto *contactInfo = connection->optionalInterface<Tp::Client::ConnectionInterfaceContactInfoInterface>();
    if (!contactInfo) {
        qWarning() << "Tp::Client::ConnectionInterfaceContactInfoInterface is 0";
        return;
    }
    contactInfo->SetContactInfo(fields);
}

// Commit

void QuiboAccountSettingsStore::Private::storePolicy(uint value, Tp::PendingOperation *(PolicyProxy::*set)(uint),
                                                    const char *failure)
{
    // A policy the service never told is not sent back.
    if (!policyProxy || value == PolicyNotAvailable) {
        qWarning() << failure << value;
        return;
    }
    (policyProxy.data()->*set)(value);
}

void QuiboAccountSettingsStore::storeSettings()
{
    const ChangeFlags flags = d->changeFlags;
    if ((flags & ScreenNameChanged) && d->account)
        d->account->setNickname(d->screenName);

    if ((flags & ForwardingHandleChanged) && d->forwardingProxy) {
        QDBusPendingReply<> reply = d->forwardingProxy->SetForwardingHandle(d->forwardingHandle);
        reply.waitForFinished();
        if (reply.isError()) {
            const QDBusError error = reply.error();
            qWarning() << "Error" << error.name() << "in storing the forward handle";
            qWarning() << "Error message" << error.message() << "Type" << error.type();
        }
    }

    if (flags & ChatPolicyChanged)
        d->storePolicy(d->chatAccessPolicy, &PolicyProxy::setPropertyChatAccessPolicy,
                       "Failed to store Chat Access Policy");
    if (flags & CallPolicyChanged)
        d->storePolicy(d->callAccessPolicy, &PolicyProxy::setPropertyCallAccessPolicy,
                       "Failed to store Call Access Policy");

    if ((flags & AvatarChanged) && d->account) {
        qWarning() << "Storing Avatar";
        d->account->setAvatar(d->avatar);
    }

    if ((flags & UnblockRequested) && d->contactManager && !d->contactsToUnblock.isEmpty())
        d->contactManager->unblockContacts(d->contactsToUnblock);

    if ((flags & ProfileChanged) && d->connection)
        d->storeProfileDetails();
}
