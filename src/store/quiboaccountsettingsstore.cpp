#include "quiboaccountsettingsstore.h"

#include "connectionextensions.h"
#include "infobanner.h"
#include "mlocale.h"
#include "pendingsequence.h"
#include "rosterlink.h"
#include "outsidetext.h"
#include "settingsformat.h"
#include "settingunits.h"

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

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QDebug>
#include <QPointer>

namespace {

const QString AccountPrefix = QStringLiteral("/org/freedesktop/Telepathy/Account/");
const QString Online = QStringLiteral("Online");
const QString Offline = QStringLiteral("Offline");
const int DefaultCommitTimeoutMs = 10000;
// The roster's proxy made ready (10,000 contacts and more), and one read of it.
const int RosterReadyTimeoutMs = 60000;
const int RosterReadTimeoutMs = 30000;

typedef KelvoTp::Client::ConnectionInterfaceQuiboCommunicationPolicyInterface PolicyProxy;
typedef KelvoTp::Client::ConnectionInterfaceForwardingInterface ForwardingProxy;

uint firstHandle(const Tp::ContactPtr &contact)
{
    const Tp::ReferencedHandles handles = contact->handle();
    return handles.isEmpty() ? 0 : handles.at(0);
}

} // namespace

struct QuiboAccountSettingsStore::Private {
    Tp::AccountPtr account;
    Tp::AccountManagerPtr accountManager;
    Tp::ConnectionPtr connection;
    uint selfHandle = 0;
    Tp::Features accountFeatures;
    Tp::Features connectionFeatures;
    // What the GUI thread's proxy of the connection is made ready with: the
    // connection features but the roster, which the roster link's proxy of
    // the same connection is made ready with, in its own thread.
    Tp::Features lightFeatures;
    std::unique_ptr<RosterLink> roster;
    // One readiness attempt of the connection: both proxies, one outcome.
    quint64 attempt = 0;
    bool attemptEnded = true;
    bool lightReady = false;
    bool rosterReady = false;
    QPointer<Tp::PendingOperation> lightOp;
    // The roster's proxy being made ready, and for which connection: it is
    // started as soon as the account names its connection.
    QPointer<RosterReply> rosterOpening;
    Tp::ConnectionPtr rosterConnection;
    QString accountPath;
    StoreUnits::ScreenName screenName;
    StoreUnits::Avatar avatar;
    QString balanceText;
    StoreUnits::Policy chatAccessPolicy{StoreUnits::Policy::Chat};
    StoreUnits::Policy callAccessPolicy{StoreUnits::Policy::Call};
    StoreUnits::Forwarding forwarding;
    QStringList blockedContacts;
    Tp::ReferencedHandles verifiedHandles;
    // Identifier of each verified handle, as the user typed it.
    QHash<uint, QString> verifiedIdentifiers;
    QString connectionStatus;
    StoreUnits::Unblocking unblocking;
    // The roster's proxy that getBlockingList() read last (its generation);
    // 0 before.
    quint64 rosterRead = 0;
    // Blocking changes that came while a read was under way: a read may
    // predate them, so they are applied over its answer again.
    bool readingBlocked = false;
    QList<QPair<QStringList, QStringList>> blockingChangesDuringRead;
    void applyBlockingChange(const QStringList &blocked, const QStringList &unblocked)
    {
        blockedContacts = SettingsFormat::withIdentifiers(SettingsFormat::withoutIdentifiers(blockedContacts, unblocked),
                                                          blocked);
    }
    StoreUnits::Profile profile;
    // Owned by the connection's interface cache; QPointer drops them with an
    // earlier connection that is gone.
    QPointer<PolicyProxy> policyProxy;
    QPointer<ForwardingProxy> forwardingProxy;
    MLocale locale;
    int commitTimeoutMs = DefaultCommitTimeoutMs;
    // The commit running first, then those waiting for it.
    QList<QPointer<PendingSequence>> commits;
    // While the account is still connecting at readiness.
    QMetaObject::Connection connectingWatch;

    ~Private()
    {
        for (const QPointer<PendingSequence> &commit : commits) {
            if (commit)
                commit->abandon(QStringLiteral("the settings store was closed"));
        }
    }

    bool connectionReady() const
    {
        return connection && connection->isReady(lightFeatures) && roster->isReady()
            && roster->isOpenFor(connection->busName(), connection->objectPath());
    }
    bool accountReady() const { return account && account->isReady(accountFeatures); }
    StoreUnits::Link link() const;
    void keptStaged(bool kept, const char *what) const
    {
        if (kept)
            qWarning() << "Kept the staged" << what << "over a change from the service";
    }
    // Each list is the self contact's whole profile: a field the service no
    // longer has must not come back from an older read with the next commit.
    void parseContactInfo(const Tp::ContactInfoFieldList &fields)
    {
        QVariantMap map;
        SettingsFormat::parseContactInfo(&map, fields, locale);
        profile.received = fields;
        keptStaged(profile.map.setLive(map), "profile");
    }
    // Why an account that is not online is so, as the connection status text.
    void takeOfflineReason()
    {
        switch (account->connectionStatusReason()) {
        case Tp::ConnectionStatusReasonNetworkError:
            connectionStatus = QStringLiteral("NetworkError");
            break;
        case Tp::ConnectionStatusReasonAuthenticationFailed:
            connectionStatus = QStringLiteral("AuthenticationFailed");
            break;
        default:
            break;
        }
    }
    void openRoster(const Tp::ConnectionPtr &of);
    void startConnectionReady(QuiboAccountSettingsStore *store);
    void endConnectionReady(QuiboAccountSettingsStore *store, Tp::PendingOperation *failed);
    void requestForwardingContact(QuiboAccountSettingsStore *store, uint handle);
    void resolveContactsToUnblock(QuiboAccountSettingsStore *store);
    void refreshProfileDetails();
    void startNextCommit();
};

StoreUnits::Link QuiboAccountSettingsStore::Private::link() const
{
    StoreUnits::Link l;
    if (account && account->isValid())
        l.account = account;
    l.timeoutMs = commitTimeoutMs;
    l.locale = &locale;
    if (!account || !account->isOnline())
        l.unusableReason = QStringLiteral("offline");
    else if (!connection || !connection->isValid() || connection->status() != Tp::ConnectionStatusConnected)
        l.unusableReason = QStringLiteral("not connected");
    else if (!connectionReady())
        l.unusableReason = QStringLiteral("not ready yet");
    else
        l.connection = connection;
    if (l.connection)
        l.roster = roster.get();
    return l;
}

QuiboAccountSettingsStore::QuiboAccountSettingsStore(QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->accountFeatures << Tp::Account::FeatureCore << Tp::Account::FeatureProtocolInfo << Tp::Account::FeatureAvatar;
    d->connectionFeatures << Tp::Connection::FeatureCore << Tp::Connection::FeatureSelfContact
                          << Tp::Connection::FeatureRoster << Tp::Connection::FeatureAccountBalance;
    d->lightFeatures = d->connectionFeatures;
    d->lightFeatures.remove(Tp::Connection::FeatureRoster);
    d->roster.reset(new RosterLink(d->connectionFeatures));
    // The settings follow blocking on the connection while they are open;
    // what is staged for unblocking stays.
    connect(d->roster.get(), &RosterLink::blockingChanged, this,
            [this](const QStringList &blocked, const QStringList &unblocked) {
                if (!d->rosterRead || d->rosterRead != d->roster->generation())
                    return;
                if (d->readingBlocked)
                    d->blockingChangesDuringRead.append(qMakePair(blocked, unblocked));
                d->applyBlockingChange(blocked, unblocked);
                Q_EMIT blockedContactsRetrieved();
            });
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
    // The roster takes longest: its proxy is made ready while the account
    // becomes ready; readiness still waits for both.
    if (d->account->isOnline())
        d->openRoster(d->account->connection());
    connect(d->account->becomeReady(d->accountFeatures), &Tp::PendingOperation::finished, this,
            &QuiboAccountSettingsStore::quiboAccountReady);
}

void QuiboAccountSettingsStore::quiboAccountReady(Tp::PendingOperation *op)
{
    if (op->isError()) {
        qWarning() << "Account could not become ready"
                   << OutsideText::logExcerpt(op->errorMessage()) << op->errorName();
        Q_EMIT initFailed();
        return;
    }
    qWarning() << "Quibo Acc Ready";
    if (d->account->isOnline()) {
        d->connection = d->account->connection();
        if (d->connection && d->connection->isValid()) {
            qWarning() << "connection is valid Making quibo conn ready";
            d->startConnectionReady(this);
            return;
        }
        qWarning() << "0 connection ..Still!!";
    } else if (d->account->connectionStatus() == Tp::ConnectionStatusConnecting) {
        // Not offline: on its way. Coming online runs this again through
        // onlinenessChanged(true); an attempt that fails ends as offline.
        qWarning() << "Quibo account is connecting";
        disconnect(d->connectingWatch);
        d->connectingWatch = connect(d->account.data(), &Tp::Account::connectionStatusChanged, this,
                                     [this](Tp::ConnectionStatus status) {
                                         if (status == Tp::ConnectionStatusConnecting)
                                             return;
                                         disconnect(d->connectingWatch);
                                         if (status != Tp::ConnectionStatusDisconnected)
                                             return;
                                         d->takeOfflineReason();
                                         Q_EMIT initFailed();
                                     });
        return;
    } else {
        d->takeOfflineReason();
    }
    Q_EMIT initFailed();
}

void QuiboAccountSettingsStore::Private::openRoster(const Tp::ConnectionPtr &of)
{
    if (!of || !of->isValid())
        return;
    const bool sameProxy = of == rosterConnection && roster->isOpenFor(of->busName(), of->objectPath());
    if (sameProxy && (roster->isReady() || (rosterOpening && !rosterOpening->isFinished())))
        return;
    rosterConnection = of;
    rosterOpening = roster->open(of->busName(), of->objectPath(), RosterReadyTimeoutMs);
}

void QuiboAccountSettingsStore::Private::startConnectionReady(QuiboAccountSettingsStore *store)
{
    const quint64 current = ++attempt;
    attemptEnded = false;
    lightReady = false;
    rosterReady = false;
    openRoster(connection);
    // Both proxies at once: the light one here, the roster's in its thread.
    lightOp = connection->becomeReady(lightFeatures);
    QObject::connect(lightOp.data(), &Tp::PendingOperation::finished, store,
                     &QuiboAccountSettingsStore::quiboConnectionReady);
    if (roster->isReady()) {
        rosterReady = true;
        return;
    }
    QObject::connect(rosterOpening.data(), &Tp::PendingOperation::finished, store, [this, store, current](Tp::PendingOperation *op) {
        if (current != attempt)
            return;
        if (op->isError()) {
            endConnectionReady(store, op);
            return;
        }
        rosterReady = true;
        endConnectionReady(store, nullptr);
    });
}

// Once per attempt: initFailed() with the first failure, or initComplete()
// when both proxies are ready.
void QuiboAccountSettingsStore::Private::endConnectionReady(QuiboAccountSettingsStore *store,
                                                            Tp::PendingOperation *failed)
{
    if (attemptEnded)
        return;
    if (failed) {
        attemptEnded = true;
        qWarning() << "Connection could not become ready"
                   << OutsideText::logExcerpt(failed->errorMessage()) << failed->errorName();
        Q_EMIT store->initFailed();
        return;
    }
    if (!lightReady || !rosterReady)
        return;
    attemptEnded = true;
    qWarning() << "Quibo account and its connection are ready to use";
    if (account)
        connectionStatus = account->isOnline() ? Online : Offline;
    Q_EMIT store->initComplete();
}

void QuiboAccountSettingsStore::quiboConnectionReady(Tp::PendingOperation *op)
{
    qWarning() << Q_FUNC_INFO;
    // An earlier attempt's proxy, replaced since.
    if (d->attemptEnded || op != d->lightOp)
        return;
    if (op->isError()) {
        d->endConnectionReady(this, op);
        return;
    }
    d->lightReady = true;
    d->endConnectionReady(this, nullptr);
}

void QuiboAccountSettingsStore::onlinenessChanged(bool online)
{
    if (online) {
        disconnect(d->connectingWatch);
        if (d->account)
            connect(d->account->becomeReady(d->accountFeatures), &Tp::PendingOperation::finished, this,
                    &QuiboAccountSettingsStore::quiboAccountReady);
        d->connectionStatus = Online;
    } else {
        d->connectionStatus = Offline;
        // Its contacts are freed in the roster's thread.
        d->roster->close();
        d->rosterConnection.reset();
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
    return d->screenName.value.value();
}

Tp::Avatar QuiboAccountSettingsStore::avatar() const
{
    return d->avatar.value.value();
}

QString QuiboAccountSettingsStore::accountBalance() const
{
    return d->balanceText;
}

uint QuiboAccountSettingsStore::chatAccessPolicy() const
{
    return d->chatAccessPolicy.value.value();
}

uint QuiboAccountSettingsStore::callAccessPolicy() const
{
    return d->callAccessPolicy.value.value();
}

QString QuiboAccountSettingsStore::forwardingContact() const
{
    return d->forwarding.contact.value();
}

uint QuiboAccountSettingsStore::forwardingHandleValue() const
{
    return d->forwarding.handle.value();
}

QStringList QuiboAccountSettingsStore::blockedContacts() const
{
    return d->blockedContacts;
}

QStringList QuiboAccountSettingsStore::contactsToUnblock() const
{
    return d->unblocking.identifiers;
}

QString QuiboAccountSettingsStore::connectionStatus() const
{
    return d->connectionStatus;
}

QVariantMap QuiboAccountSettingsStore::profileDetails() const
{
    return d->profile.map.value();
}

// Screen name, avatar, balance

void QuiboAccountSettingsStore::getScreenName()
{
    if (!d->accountReady()) {
        qWarning() << "Cannot retrieve display name";
        return;
    }
    QString name = d->account->nickname();
    if (name.isEmpty())
        name = d->account->displayName();
    if (name.isEmpty())
        name = d->account->normalizedName();
    d->keptStaged(d->screenName.value.setLive(name), "screen name");
    // Unique: getAccountData() runs again after every reconnection.
    connect(d->account.data(), &Tp::Account::nicknameChanged, this, &QuiboAccountSettingsStore::onScreenNameChange,
            Qt::UniqueConnection);
    Q_EMIT screenNameRetrieved();
}

void QuiboAccountSettingsStore::onScreenNameChange(const QString &newScreenName)
{
    qWarning() << Q_FUNC_INFO << OutsideText::logExcerpt(newScreenName);
    d->keptStaged(d->screenName.value.setLive(newScreenName), "screen name");
    Q_EMIT screenNameRetrieved();
}

void QuiboAccountSettingsStore::setScreenName(const QString &screenName)
{
    if (screenName == d->screenName.value.value())
        return;
    // Back to what the service has: nothing left to send.
    if (screenName == d->screenName.value.live())
        d->screenName.value.unstage();
    else
        d->screenName.value.stage(screenName);
}

void QuiboAccountSettingsStore::getAvatar()
{
    qWarning() << Q_FUNC_INFO;
    if (!d->accountReady()) {
        qWarning() << "cannot get avatar";
        return;
    }
    const Tp::Avatar avatar = d->account->avatar();
    d->keptStaged(d->avatar.value.setLive(avatar), "avatar");
    if (!avatar.avatarData.isEmpty()) {
        qWarning() << "Found  a proper image with type" << OutsideText::logExcerpt(avatar.MIMEType);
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
    // Asynchronous: the picture may take long to come, the screen goes on.
    auto *watcher = new QDBusPendingCallWatcher(avatars->RequestAvatar(d->selfHandle, 5000), this);
    const Tp::ConnectionPtr askedOn = d->connection;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, askedOn] {
        watcher->deleteLater();
        QDBusPendingReply<QByteArray, QString> reply = *watcher;
        if (reply.isError()) {
            qWarning() << "Request Avatar didnot yield any avatar";
            return;
        }
        if (askedOn != d->connection)
            return;
        Tp::Avatar avatar;
        avatar.avatarData = reply.argumentAt<0>();
        avatar.MIMEType = reply.argumentAt<1>();
        if (avatar.avatarData.isEmpty())
            return;
        d->keptStaged(d->avatar.value.setLive(avatar), "avatar");
        Q_EMIT avatarRetrieved();
    });
}

void QuiboAccountSettingsStore::onAvatarChange(const Tp::Avatar &avatar)
{
    qWarning() << Q_FUNC_INFO;
    d->keptStaged(d->avatar.value.setLive(avatar), "avatar");
    if (!avatar.avatarData.isEmpty()) {
        Q_EMIT avatarRetrieved();
        qWarning() << "Received  a proper image with type" << OutsideText::logExcerpt(avatar.MIMEType);
    } else {
        qWarning() << "Received a  0 Avatar image";
    }
}

void QuiboAccountSettingsStore::setAvatar(const QByteArray &data, const QString &mimeType)
{
    qWarning() << Q_FUNC_INFO;
    Tp::Avatar avatar;
    avatar.avatarData = data;
    avatar.MIMEType = mimeType;
    d->avatar.value.stage(avatar);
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
        qWarning() << "Could not read" << property << read->errorName()
                   << OutsideText::logExcerpt(read->errorMessage());
        *policy = QuiboAccountSettingsStore::PolicyNotAvailable;
    } else {
        *policy = read->result().toUInt();
    }
    return true;
}
} // namespace

void QuiboAccountSettingsStore::callAccessPolicyRetrieved(Tp::PendingOperation *op)
{
    uint policy = 0;
    if (!readPolicy(op, "CallAccessPolicy", &policy))
        return;
    d->keptStaged(d->callAccessPolicy.value.setLive(policy), "call access policy");
    Q_EMIT callAccessPolicyRetrieved();
}

void QuiboAccountSettingsStore::chatAccessPolicyRetrieved(Tp::PendingOperation *op)
{
    uint policy = 0;
    if (!readPolicy(op, "ChatAccessPolicy", &policy))
        return;
    d->keptStaged(d->chatAccessPolicy.value.setLive(policy), "chat access policy");
    Q_EMIT chatAccessPolicyRetrieved();
}

void QuiboAccountSettingsStore::setChatAccessPolicy(uint policy)
{
    qWarning() << Q_FUNC_INFO << policy;
    // A policy the service never told is not sent back.
    if (policy == PolicyNotAvailable) {
        qWarning() << "Failed to store Chat Access Policy" << policy;
        d->chatAccessPolicy.value.unstage();
        return;
    }
    d->chatAccessPolicy.value.stage(policy);
}

void QuiboAccountSettingsStore::setCallAccessPolicy(uint policy)
{
    qWarning() << Q_FUNC_INFO << policy;
    if (policy == PolicyNotAvailable) {
        qWarning() << "Failed to store Call Access Policy" << policy;
        d->callAccessPolicy.value.unstage();
        return;
    }
    d->callAccessPolicy.value.stage(policy);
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
            // Asynchronous: a slow service does not hold the screen.
            auto *watcher = new QDBusPendingCallWatcher(d->forwardingProxy->GetForwardingHandle(), this);
            const Tp::ConnectionPtr askedOn = d->connection;
            connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, askedOn] {
                watcher->deleteLater();
                if (askedOn != d->connection)
                    return;
                QDBusPendingReply<uint> reply = *watcher;
                if (reply.isError()) {
                    qWarning() << "Retrieved handle has error";
                } else {
                    d->keptStaged(d->forwarding.handle.setLive(reply.value()), "call forwarding");
                    d->forwarding.contact.setLive(QString());
                    qWarning() << "Retrieved fwding handle value" << reply.value();
                    Q_EMIT callForwardingSettingsRetrieved();
                }
                d->requestForwardingContact(this, d->forwarding.handle.live());
            });
            return;
        }
        qWarning() << "Could not get forwarding ";
    }
    d->requestForwardingContact(this, d->forwarding.handle.live());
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
    const uint handle = firstHandle(contacts.first());
    const QString identifier = d->locale.toLocalizedNumbers(contacts.first()->id());
    StoreUnits::Forwarding &forwarding = d->forwarding;
    bool matched = false;
    if (handle == forwarding.handle.live()) {
        forwarding.contact.setLive(identifier);
        matched = true;
    }
    if (forwarding.handle.isStaged() && handle == forwarding.handle.value()) {
        forwarding.contact.stage(identifier);
        matched = true;
    }
    // The handle may have changed again while this one was being looked up.
    if (!matched) {
        qWarning() << "Dropped the contact of an earlier forwarding handle";
        return;
    }
    qWarning() << "Contact name" << OutsideText::logExcerpt(identifier);
    Q_EMIT callForwardingSettingsRetrieved();
}

void QuiboAccountSettingsStore::onForwardingHandleChange(uint newHandle)
{
    qWarning() << Q_FUNC_INFO << newHandle;
    d->keptStaged(d->forwarding.handle.setLive(newHandle), "call forwarding");
    d->forwarding.contact.setLive(QString());
    Q_EMIT callForwardingSettingsRetrieved();
    d->requestForwardingContact(this, newHandle);
}

void QuiboAccountSettingsStore::setForwardingHandle(uint handle)
{
    qWarning() << Q_FUNC_INFO << handle;
    StoreUnits::Forwarding &forwarding = d->forwarding;
    forwarding.handle.stage(handle);
    // The number shown with it: known when the user verified it, or when it is
    // the service's own; else looked up.
    if (handle == 0) {
        forwarding.contact.stage(QString());
    } else if (d->verifiedIdentifiers.contains(handle)) {
        forwarding.contact.stage(d->verifiedIdentifiers.value(handle));
    } else if (handle == forwarding.handle.live()) {
        forwarding.contact.stage(forwarding.contact.live());
    } else {
        forwarding.contact.stage(QString());
        d->requestForwardingContact(this, handle);
    }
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
    Tp::PendingHandles *pending = d->connection->lowlevel()->requestHandles(Tp::HandleTypeContact, QStringList() << latin);
    const QString shown = d->locale.toLocalizedNumbers(latin);
    connect(pending, &Tp::PendingOperation::finished, this, [this, shown](Tp::PendingOperation *op) {
        auto *handles = qobject_cast<Tp::PendingHandles *>(op);
        if (handles && !op->isError() && !handles->handles().isEmpty())
            d->verifiedIdentifiers.insert(handles->handles().at(0), shown);
        onForwardingHandleRetrieved(op);
    });
}

void QuiboAccountSettingsStore::onForwardingHandleRetrieved(Tp::PendingOperation *op)
{
    qWarning() << Q_FUNC_INFO;
    if (op->isError()) {
        qWarning() << "Cannot get handle for current id" << OutsideText::logExcerpt(d->forwarding.contact.value());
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
    const quint64 previous = d->rosterRead;
    d->rosterRead = d->roster->generation();
    // Contacts resolved on an earlier connection cannot be unblocked on this one.
    if (previous != d->rosterRead && !d->unblocking.identifiers.isEmpty())
        d->resolveContactsToUnblock(this);
    // Read in the roster's thread, in allKnownContacts() order.
    d->blockingChangesDuringRead.clear();
    d->readingBlocked = true;
    RosterReply *read = d->roster->readBlocked(RosterReadTimeoutMs);
    const quint64 readOn = d->rosterRead;
    connect(read, &Tp::PendingOperation::finished, this, [this, read, readOn] {
        // Answers of an earlier connection's roster count no more.
        if (readOn != d->rosterRead)
            return;
        d->readingBlocked = false;
        const auto changes = std::move(d->blockingChangesDuringRead);
        d->blockingChangesDuringRead.clear();
        if (read->isError()) {
            if (read->errorName() != RosterLink::NoContactManager) {
                qWarning() << "Blocked contacts not read" << read->errorName()
                           << OutsideText::logExcerpt(read->errorMessage());
                return;
            }
            qWarning() << "0 contact mgr";
        } else {
            d->blockedContacts = read->result();
            for (const auto &change : changes)
                d->applyBlockingChange(change.first, change.second);
            qWarning() << "Blocked contacts read:" << d->blockedContacts.size();
        }
        if (!d->blockedContacts.isEmpty())
            Q_EMIT blockedContactsRetrieved();
    });
}

void QuiboAccountSettingsStore::setContactsToUnblock(const QStringList &identifiers)
{
    if (identifiers != d->unblocking.identifiers) {
        d->unblocking.identifiers = identifiers;
        if (!identifiers.isEmpty())
            d->resolveContactsToUnblock(this);
    }
}

void QuiboAccountSettingsStore::Private::resolveContactsToUnblock(QuiboAccountSettingsStore *store)
{
    // Without a roster read yet the identifiers stay staged: the commit
    // resolves them on the connection it has then.
    if (!rosterRead) {
        qWarning() << "0 ContactManager..NOT setting unblocked contacts";
        return;
    }
    QObject::connect(roster->resolve(unblocking.identifiers, 2 * commitTimeoutMs), &Tp::PendingOperation::finished,
                     store, &QuiboAccountSettingsStore::unblockingContactsRetrieved);
}

void QuiboAccountSettingsStore::unblockingContactsRetrieved(Tp::PendingOperation *op)
{
    auto *pending = qobject_cast<RosterReply *>(op);
    if (!pending)
        return;
    // Only the answer for the list staged last counts.
    if (pending->identifiers() != d->unblocking.identifiers) {
        qWarning() << "Dropped the contacts of an earlier unblocking list";
        return;
    }
    if (op->isError()) {
        // Kept staged: the commit tries again and reports what fails.
        qWarning() << "Unblocking contacts retrieval problem";
        return;
    }
    // The roster's thread keeps the contacts for the commit.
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
        qWarning() << "Could not retrieve contact info"
                   << OutsideText::logExcerpt(op->errorMessage()) << op->errorName();
        return;
    }
    if (auto *info = qobject_cast<Tp::PendingContactInfo *>(op)) {
        d->parseContactInfo(info->infoFields().allFields());
        if (!d->profile.map.value().isEmpty())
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
    d->profile.map.stage(details);
}

// Commit

bool QuiboAccountSettingsStore::hasStagedChanges() const
{
    const StoreUnits::Unit *units[] = {&d->screenName,       &d->forwarding, &d->chatAccessPolicy,
                                       &d->callAccessPolicy, &d->avatar,     &d->unblocking,
                                       &d->profile};
    for (const StoreUnits::Unit *unit : units) {
        if (unit->isStaged())
            return true;
    }
    return false;
}

void QuiboAccountSettingsStore::setCommitTimeout(int milliseconds)
{
    d->commitTimeoutMs = milliseconds > 0 ? milliseconds : DefaultCommitTimeoutMs;
}

Tp::PendingOperation *QuiboAccountSettingsStore::storeSettings()
{
    auto *commit = new PendingSequence(d->commitTimeoutMs);
    // The fixed order. Each step looks at its unit when its turn comes, so a
    // commit that waited for another sends only what is still staged.
    StoreUnits::Unit *units[] = {&d->screenName,       &d->forwarding, &d->chatAccessPolicy,
                                 &d->callAccessPolicy, &d->avatar,     &d->unblocking,
                                 &d->profile};
    for (StoreUnits::Unit *unit : units) {
        // Two calls each for these: set and confirm, resolve and unblock.
        const bool twoCalls = unit == &d->screenName || unit == &d->unblocking;
        commit->addStep(
            unit->name(), [this, unit] { return unit->commit(d->link()); },
            [unit](bool ok) { unit->finished(ok); }, twoCalls ? 2 * d->commitTimeoutMs : 0);
    }
    connect(commit, &Tp::PendingOperation::finished, this, [this, commit] {
        d->commits.removeAll(commit);
        d->commits.removeAll(nullptr);
        const QStringList failed = commit->failedSteps();
        if (!failed.isEmpty())
            qWarning() << "Settings not stored:" << failed << commit->errorName()
                       << OutsideText::logExcerpt(commit->errorMessage());
        d->startNextCommit();
        Q_EMIT settingsStored(failed.isEmpty(), failed);
    });
    d->commits.removeAll(nullptr);
    d->commits << commit;
    if (d->commits.size() == 1)
        commit->start();
    return commit;
}

void QuiboAccountSettingsStore::Private::startNextCommit()
{
    if (!commits.isEmpty() && commits.first())
        commits.first()->start();
}
