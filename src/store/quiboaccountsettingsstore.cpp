#include "quiboaccountsettingsstore.h"

#include "connectionextensions.h"
#include "pendingcall.h"
#include "infobanner.h"
#include "mlocale.h"
#include "pendingsequence.h"
#include "rosterlink.h"
#include "outsidetext.h"
#include "settingsformat.h"
#include "settingunits.h"
#include "storereadiness.h"
#include "storelog.h"

#include <TelepathyQt/Account>
#include <TelepathyQt/Connection>
#include <TelepathyQt/ConnectionInterface>
#include <TelepathyQt/Contact>
#include <TelepathyQt/ReferencedHandles>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QDebug>
#include <QPointer>

#include <array>
#include <memory>

namespace {

const int DefaultCommitTimeoutMs = 10000;
// One read of the roster (10,000 contacts and more).
const int RosterReadTimeoutMs = 30000;

typedef KelvoTp::Client::ConnectionInterfaceQuiboCommunicationPolicyInterface PolicyProxy;
typedef KelvoTp::Client::ConnectionInterfaceForwardingInterface ForwardingProxy;
typedef Tp::Client::ConnectionInterfaceContactInfoInterface ContactInfoProxy;

// First handle of a contact, or 0 when it has none; Telepathy does not use 0 for a real handle.
// The contact must not be null.
uint firstHandle(const Tp::ContactPtr &contact)
{
    const Tp::ReferencedHandles handles = contact->handle();
    return handles.isEmpty() ? 0 : handles.at(0);
}

} // namespace

struct QuiboAccountSettingsStore::Private {
    // Owned by the store, as its child.
    StoreReadiness *readiness = nullptr;
    uint selfHandle = 0;
    StoreUnits::ScreenName screenName;
    StoreUnits::Avatar avatar;
    QString balanceText;
    StoreUnits::Policy chatAccessPolicy{StoreUnits::Policy::Chat};
    StoreUnits::Policy callAccessPolicy{StoreUnits::Policy::Call};
    StoreUnits::Forwarding forwarding;
    QStringList blockedContacts;
    // Identifier of each verified handle, as the user typed it.
    QHash<uint, QString> verifiedIdentifiers;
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
    // Parent of the reads running on the current connection, each with its
    // time limit. Let go with their answers when the connection goes or the
    // store does: none outlives what it was asked for.
    QObject *calls = nullptr;
    // The forwarding checks running, owned by those who asked.
    QList<QPointer<ForwardingCheck>> checks;
    // Reads sent as soon as the connection is named, before it is ready; the
    // next read of each takes its answer instead of asking again. Let go
    // with the connection, as the other reads are.
    QHash<QString, QDBusPendingCall> early;
    // Changes the service announced: a read sent before the last of them
    // answered with an older value.
    quint64 forwardingChanges = 0;
    quint64 profileChanges = 0;
    quint64 earlyForwardingAfter = 0;
    quint64 earlyProfileAfter = 0;

    ~Private()
    {
        for (const QPointer<ForwardingCheck> &check : checks) {
            if (check)
                check->cancel(QStringLiteral("the settings store was closed"));
        }
        for (const QPointer<PendingSequence> &commit : commits) {
            if (commit)
                commit->abandon(QStringLiteral("the settings store was closed"));
        }
    }

    Tp::AccountPtr account() const { return readiness->account(); }
    Tp::ConnectionPtr connection() const { return readiness->connection(); }
    RosterLink *roster() const { return readiness->roster(); }
    bool connectionReady() const { return readiness->connectionReady(); }
    bool accountReady() const { return readiness->accountReady(); }
    StoreUnits::Link link() const;
    void keptStaged(bool kept, const char *what) const
    {
        if (kept)
            qCWarning(lcStore) << "Kept the staged" << what << "over a change from the service";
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
    // A read on the current connection, answered to `then` unless let go first.
    template <typename Then>
    void watch(const QDBusPendingCall &call, QuiboAccountSettingsStore *store, Then then)
    {
        auto *watcher = new QDBusPendingCallWatcher(call, calls);
        auto answered = std::make_shared<bool>(false);
        auto answer = [this, watcher, then, answered] {
            // Once, and not after the connection went (calls replaced).
            if (*answered || watcher->parent() != calls)
                return;
            *answered = true;
            watcher->deleteLater();
            then(watcher);
        };
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, store, answer);
        // An early read watched before and answered already: a new watcher
        // of it is not told.
        if (call.isFinished())
            QMetaObject::invokeMethod(watcher, answer, Qt::QueuedConnection);
    }
    void letGoOfCalls(QuiboAccountSettingsStore *store);
    // The early answer for `key` if one was asked, else `send()`.
    template <typename Send>
    QDBusPendingCall earlyOr(const QString &key, Send send)
    {
        const auto found = early.find(key);
        if (found == early.end())
            return send();
        const QDBusPendingCall call = found.value();
        early.erase(found);
        return call;
    }
    void sendEarlyReads(QuiboAccountSettingsStore *store);
    void sendEarlyProfileRead(QuiboAccountSettingsStore *store);
    QDBusPendingCall readPolicy(const QString &name) const;
    QDBusPendingCall readForwardingContact(uint handle) const;
    // A call on the current connection with the store's time limit.
    QDBusPendingCall callConnection(const QString &interface, const QString &member,
                                    const QVariantList &arguments) const;
    // The service's handle; its contact follows from the lookup.
    void setLiveForwarding(uint handle)
    {
        // Looked up anew, as a re-read may name another contact.
        keptStaged(forwarding.target.setLive({handle, QString()}), "call forwarding");
    }
    // In the commit's fixed order.
    std::array<StoreUnits::Unit *, 7> units()
    {
        return {&screenName, &forwarding, &chatAccessPolicy, &callAccessPolicy, &avatar, &unblocking, &profile};
    }
    std::array<const StoreUnits::Unit *, 7> units() const
    {
        return {&screenName, &forwarding, &chatAccessPolicy, &callAccessPolicy, &avatar, &unblocking, &profile};
    }
    void requestForwardingContact(QuiboAccountSettingsStore *store, uint handle);
    void resolveContactsToUnblock(QuiboAccountSettingsStore *store);
    void refreshProfileDetails(QuiboAccountSettingsStore *store);
    void startNextCommit();
};

void QuiboAccountSettingsStore::Private::letGoOfCalls(QuiboAccountSettingsStore *store)
{
    if (calls) {
        // Unheard from now on; freed once their own signal has returned.
        for (QObject *call : calls->children())
            QObject::disconnect(call, nullptr, store, nullptr);
        calls->deleteLater();
    }
    calls = new QObject(store);
    early.clear();
    for (const QPointer<ForwardingCheck> &check : checks) {
        if (!check)
            continue;
        // One that has its answer already but not yet told it answers no
        // one here either.
        QObject::disconnect(check.data(), nullptr, store, nullptr);
        check->cancel(QStringLiteral("the connection went"));
    }
    checks.clear();
}

QDBusPendingCall QuiboAccountSettingsStore::Private::callConnection(const QString &interface, const QString &member,
                                                                    const QVariantList &arguments) const
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(connection()->busName(), connection()->objectPath(), interface, member);
    message.setArguments(arguments);
    return connection()->dbusConnection().asyncCall(message, commitTimeoutMs);
}

QDBusPendingCall QuiboAccountSettingsStore::Private::readPolicy(const QString &name) const
{
    return callConnection(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                          {PolicyProxy::staticInterfaceName(), name});
}

QDBusPendingCall QuiboAccountSettingsStore::Private::readForwardingContact(uint handle) const
{
    return callConnection(TP_QT_IFACE_CONNECTION_INTERFACE_CONTACTS, QStringLiteral("GetContactAttributes"),
                          {QVariant::fromValue(Tp::UIntList() << handle), QStringList(), true});
}

// While the connection becomes ready: what needs no more than its name.
void QuiboAccountSettingsStore::Private::sendEarlyReads(QuiboAccountSettingsStore *store)
{
    if (!connection() || !connection()->isValid())
        return;
    early.insert(QStringLiteral("CallAccessPolicy"), readPolicy(QStringLiteral("CallAccessPolicy")));
    early.insert(QStringLiteral("ChatAccessPolicy"), readPolicy(QStringLiteral("ChatAccessPolicy")));
    // Its interfaces are not known yet: a connection without forwarding
    // answers with an error, which no one takes.
    auto *forwarding = connection()->optionalInterface<ForwardingProxy>(Tp::Connection::BypassInterfaceCheck);
    // Changes heard from before the read is sent.
    QObject::connect(forwarding, &ForwardingProxy::ForwardingChanged, store,
                     &QuiboAccountSettingsStore::onForwardingHandleChange, Qt::UniqueConnection);
    const QDBusPendingCall handleRead = forwarding->GetForwardingHandle(commitTimeoutMs);
    earlyForwardingAfter = forwardingChanges;
    early.insert(QStringLiteral("forwarding"), handleRead);
    // The contact of the handle is asked as soon as the handle is known.
    watch(handleRead, store, [this](QDBusPendingCallWatcher *watcher) {
        QDBusPendingReply<uint> reply = *watcher;
        if (!reply.isError() && reply.value() != 0)
            early.insert(QStringLiteral("contact %1").arg(reply.value()), readForwardingContact(reply.value()));
    });
}

// Once the connection's core is ready: the self contact's handle is known.
void QuiboAccountSettingsStore::Private::sendEarlyProfileRead(QuiboAccountSettingsStore *store)
{
    if (!connection() || !connection()->isValid() || !connection()->selfContact())
        return;
    auto *contactInfo = connection()->optionalInterface<ContactInfoProxy>();
    if (!contactInfo)
        return;
    selfHandle = firstHandle(connection()->selfContact());
    QObject::connect(contactInfo, &ContactInfoProxy::ContactInfoChanged, store,
                     &QuiboAccountSettingsStore::contactInfoFieldsChanged, Qt::UniqueConnection);
    earlyProfileAfter = profileChanges;
    early.insert(QStringLiteral("profile"), contactInfo->RequestContactInfo(selfHandle, commitTimeoutMs));
}

StoreUnits::Link QuiboAccountSettingsStore::Private::link() const
{
    StoreUnits::Link l;
    if (account() && account()->isValid())
        l.account = account();
    l.timeoutMs = commitTimeoutMs;
    l.locale = &locale;
    if (!account() || !account()->isOnline())
        l.unusableReason = QStringLiteral("offline");
    else if (!connection() || !connection()->isValid() || connection()->status() != Tp::ConnectionStatusConnected)
        l.unusableReason = QStringLiteral("not connected");
    else if (!connectionReady())
        l.unusableReason = QStringLiteral("not ready yet");
    else
        l.connection = connection();
    if (l.connection)
        l.roster = roster();
    return l;
}

QuiboAccountSettingsStore::QuiboAccountSettingsStore(QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    // Marshalling of the Telepathy types (UIntList, ContactAttributesMap,
    // ContactInfoFieldList...) before any call uses them.
    Tp::registerTypes();
    d->readiness = new StoreReadiness(this);
    StoreReadiness *readiness = d->readiness;
    connect(readiness, &StoreReadiness::ready, this, &QuiboAccountSettingsStore::initComplete);
    connect(readiness, &StoreReadiness::failed, this, &QuiboAccountSettingsStore::initFailed);
    connect(readiness, &StoreReadiness::stateChanged, this, &QuiboAccountSettingsStore::connectionStateChanged);
    // What was asked of an earlier connection is let go with it.
    connect(readiness, &StoreReadiness::attemptStarted, this, [this] {
        d->letGoOfCalls(this);
        d->sendEarlyReads(this);
    });
    connect(readiness, &StoreReadiness::selfContactReady, this, [this] { d->sendEarlyProfileRead(this); });
    connect(readiness, &StoreReadiness::wentOffline, this, [this] {
        d->letGoOfCalls(this);
        onInitFailed();
    });
    // The settings follow blocking on the connection while they are open;
    // what is staged for unblocking stays.
    connect(d->roster(), &RosterLink::blockingChanged, this,
            [this](const QStringList &blocked, const QStringList &unblocked) {
                if (!d->rosterRead || d->rosterRead != d->roster()->generation())
                    return;
                if (d->readingBlocked)
                    d->blockingChangesDuringRead.append(qMakePair(blocked, unblocked));
                d->applyBlockingChange(blocked, unblocked);
                Q_EMIT blockedContactsRetrieved();
            });
    connect(this, &QuiboAccountSettingsStore::initFailed, this, &QuiboAccountSettingsStore::onInitFailed);
    d->letGoOfCalls(this);
}

QuiboAccountSettingsStore::~QuiboAccountSettingsStore() = default;

void QuiboAccountSettingsStore::setAccountPath(const QString &accountId)
{
    d->readiness->setAccountPath(accountId);
}

QString QuiboAccountSettingsStore::accountPath() const
{
    return d->readiness->accountPath();
}

void QuiboAccountSettingsStore::start()
{
    d->readiness->start();
}

void QuiboAccountSettingsStore::onInitFailed()
{
    if (d->account() && d->account()->isEnabled())
        AccountsUI::showInfoBanner(qtTrId("qtn_quib_settings_offline"), MInfoBanner::BannerType(0), 3000,
                                   QStringLiteral("warning_snd"));
}

// Starts the reads without waiting for one another. Each checks what it needs by itself, and the
// results arrive one by one through their signals, so the order here is not the order of arrival.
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

// value() is the staged name while an edit is waiting and the live one otherwise; the other
// getters that read units work alike.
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
    return d->forwarding.target.value().contact;
}

uint QuiboAccountSettingsStore::forwardingHandleValue() const
{
    return d->forwarding.target.value().handle;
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
    return d->readiness->connectionStatus();
}

QVariantMap QuiboAccountSettingsStore::profileDetails() const
{
    return d->profile.map.value();
}

// Screen name, avatar, balance

void QuiboAccountSettingsStore::getScreenName()
{
    if (!d->accountReady()) {
        qCWarning(lcStore) << "Cannot retrieve display name";
        return;
    }
    QString name = d->account()->nickname();
    if (name.isEmpty())
        name = d->account()->displayName();
    if (name.isEmpty())
        name = d->account()->normalizedName();
    d->keptStaged(d->screenName.value.setLive(name), "screen name");
    // Unique: getAccountData() runs again after every reconnection.
    connect(d->account().data(), &Tp::Account::nicknameChanged, this, &QuiboAccountSettingsStore::onScreenNameChange,
            Qt::UniqueConnection);
    Q_EMIT screenNameRetrieved();
}

void QuiboAccountSettingsStore::onScreenNameChange(const QString &newScreenName)
{
    qCWarning(lcStore) << Q_FUNC_INFO << OutsideText::logExcerpt(newScreenName);
    d->keptStaged(d->screenName.value.setLive(newScreenName), "screen name");
    Q_EMIT screenNameRetrieved();
}

// With A live and B staged, setting B again changes nothing, setting A drops the edit so that
// nothing is sent, and setting C stages C.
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
    qCWarning(lcStore) << Q_FUNC_INFO;
    if (!d->accountReady()) {
        qCWarning(lcStore) << "cannot get avatar";
        return;
    }
    const Tp::Avatar avatar = d->account()->avatar();
    d->keptStaged(d->avatar.value.setLive(avatar), "avatar");
    if (!avatar.avatarData.isEmpty()) {
        qCWarning(lcStore) << "Found  a proper image with type" << OutsideText::logExcerpt(avatar.MIMEType);
    } else {
        qCWarning(lcStore) << "Got a 0 Avatar image";
        QMetaObject::invokeMethod(this, "requestAvatarData", Qt::QueuedConnection);
    }
    connect(d->account().data(), &Tp::Account::avatarChanged, this, &QuiboAccountSettingsStore::onAvatarChange,
            Qt::UniqueConnection);
    Q_EMIT avatarRetrieved();
}

void QuiboAccountSettingsStore::requestAvatarData()
{
    if (!d->connection())
        return;
    auto *avatars = d->connection()->optionalInterface<Tp::Client::ConnectionInterfaceAvatarsInterface>();
    if (!avatars)
        return;
    const Tp::ContactPtr self = d->connection()->selfContact();
    if (!self)
        return;
    d->selfHandle = firstHandle(self);
    // Asynchronous: the picture may take long to come, the screen goes on.
    d->watch(avatars->RequestAvatar(d->selfHandle, 5000), this, [this](QDBusPendingCallWatcher *watcher) {
        QDBusPendingReply<QByteArray, QString> reply = *watcher;
        if (reply.isError()) {
            qCWarning(lcStore) << "Request Avatar didnot yield any avatar";
            return;
        }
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
    qCWarning(lcStore) << Q_FUNC_INFO;
    d->keptStaged(d->avatar.value.setLive(avatar), "avatar");
    if (!avatar.avatarData.isEmpty()) {
        Q_EMIT avatarRetrieved();
        qCWarning(lcStore) << "Received  a proper image with type" << OutsideText::logExcerpt(avatar.MIMEType);
    } else {
        qCWarning(lcStore) << "Received a  0 Avatar image";
    }
}

void QuiboAccountSettingsStore::setAvatar(const QByteArray &data, const QString &mimeType)
{
    qCWarning(lcStore) << Q_FUNC_INFO;
    Tp::Avatar avatar;
    avatar.avatarData = data;
    avatar.MIMEType = mimeType;
    d->avatar.value.stage(avatar);
}

void QuiboAccountSettingsStore::getAccountBalance()
{
    qCWarning(lcStore) << Q_FUNC_INFO;
    if (!d->connectionReady()) {
        qCWarning(lcStore) << "Account balance not retrieved connection not ready";
        return;
    }
    const Tp::CurrencyAmount balance = d->connection()->accountBalance();
    d->balanceText = SettingsFormat::formatBalance(balance.amount, balance.scale, balance.currency, d->locale);
    connect(d->connection().data(), &Tp::Connection::accountBalanceChanged, this,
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
    qCWarning(lcStore) << Q_FUNC_INFO;
    if (!d->connectionReady())
        return;
    d->policyProxy = d->connection()->optionalInterface<PolicyProxy>();
    if (!d->policyProxy) {
        qCWarning(lcStore) << "Could not get quibo communication policy intf";
        return;
    }
    // Read as the proxy would, but held by the store: let go with the connection.
    const QString call = QStringLiteral("CallAccessPolicy");
    const QString chat = QStringLiteral("ChatAccessPolicy");
    d->watch(d->earlyOr(call, [this, &call] { return d->readPolicy(call); }), this,
             [this](QDBusPendingCallWatcher *read) { callAccessPolicyRetrieved(read); });
    d->watch(d->earlyOr(chat, [this, &chat] { return d->readPolicy(chat); }), this,
             [this](QDBusPendingCallWatcher *read) { chatAccessPolicyRetrieved(read); });
}

namespace {
// A read that failed gives "not available", not the 0 of an empty answer.
uint readPolicy(QDBusPendingCallWatcher *read, const char *property)
{
    QDBusPendingReply<QDBusVariant> reply = *read;
    if (reply.isError()) {
        qCWarning(lcStore) << "Could not read" << property << reply.error().name()
                           << OutsideText::logExcerpt(reply.error().message());
        return QuiboAccountSettingsStore::PolicyNotAvailable;
    }
    return reply.value().variant().toUInt();
}
} // namespace

void QuiboAccountSettingsStore::callAccessPolicyRetrieved(QDBusPendingCallWatcher *read)
{
    const uint policy = readPolicy(read, "CallAccessPolicy");
    d->keptStaged(d->callAccessPolicy.value.setLive(policy), "call access policy");
    Q_EMIT callAccessPolicyRetrieved();
}

void QuiboAccountSettingsStore::chatAccessPolicyRetrieved(QDBusPendingCallWatcher *read)
{
    const uint policy = readPolicy(read, "ChatAccessPolicy");
    d->keptStaged(d->chatAccessPolicy.value.setLive(policy), "chat access policy");
    Q_EMIT chatAccessPolicyRetrieved();
}

void QuiboAccountSettingsStore::setChatAccessPolicy(uint policy)
{
    qCWarning(lcStore) << Q_FUNC_INFO << policy;
    // A policy the service never told is not sent back.
    if (policy == PolicyNotAvailable) {
        qCWarning(lcStore) << "Failed to store Chat Access Policy" << policy;
        d->chatAccessPolicy.value.unstage();
        return;
    }
    d->chatAccessPolicy.value.stage(policy);
}

void QuiboAccountSettingsStore::setCallAccessPolicy(uint policy)
{
    qCWarning(lcStore) << Q_FUNC_INFO << policy;
    if (policy == PolicyNotAvailable) {
        qCWarning(lcStore) << "Failed to store Call Access Policy" << policy;
        d->callAccessPolicy.value.unstage();
        return;
    }
    d->callAccessPolicy.value.stage(policy);
}

// Call forwarding

void QuiboAccountSettingsStore::getCallForwardingHandle()
{
    qCWarning(lcStore) << Q_FUNC_INFO;
    if (d->connectionReady()) {
        d->forwardingProxy = d->connection()->optionalInterface<ForwardingProxy>();
        if (d->forwardingProxy) {
            connect(d->forwardingProxy.data(), &ForwardingProxy::ForwardingChanged, this,
                    &QuiboAccountSettingsStore::onForwardingHandleChange, Qt::UniqueConnection);
            // Asynchronous: a slow service does not hold the screen.
            const quint64 after = d->early.contains(QStringLiteral("forwarding")) ? d->earlyForwardingAfter
                                                                                    : d->forwardingChanges;
            d->watch(d->earlyOr(QStringLiteral("forwarding"),
                                [this] { return d->forwardingProxy->GetForwardingHandle(d->commitTimeoutMs); }),
                     this, [this, after](QDBusPendingCallWatcher *watcher) {
                QDBusPendingReply<uint> reply = *watcher;
                if (reply.isError()) {
                    qCWarning(lcStore) << "Retrieved handle has error";
                } else if (after != d->forwardingChanges) {
                    qCWarning(lcStore) << "Dropped a forwarding handle read before a change";
                } else {
                    d->setLiveForwarding(reply.value());
                    qCWarning(lcStore) << "Retrieved fwding handle value" << reply.value();
                    Q_EMIT callForwardingSettingsRetrieved();
                }
                d->requestForwardingContact(this, d->forwarding.target.live().handle);
            });
            return;
        }
        qCWarning(lcStore) << "Could not get forwarding ";
    }
    d->requestForwardingContact(this, d->forwarding.target.live().handle);
}

void QuiboAccountSettingsStore::Private::requestForwardingContact(QuiboAccountSettingsStore *store, uint handle)
{
    if (handle == 0 || !connection() || !connection()->isValid())
        return;
    // The handle's identifier is all that is shown: asked of the connection()
    // itself, so that the read is the store's and goes with the connection().
    watch(earlyOr(QStringLiteral("contact %1").arg(handle), [this, handle] { return readForwardingContact(handle); }),
          store, [store, handle](QDBusPendingCallWatcher *watcher) {
              store->onForwardingIdentifierObtained(handle, watcher);
          });
}

void QuiboAccountSettingsStore::onForwardingIdentifierObtained(uint handle, QDBusPendingCallWatcher *read)
{
    qCWarning(lcStore) << Q_FUNC_INFO;
    QDBusPendingReply<Tp::ContactAttributesMap> reply = *read;
    if (reply.isError()) {
        qCWarning(lcStore) << "Error in obtaining contact info";
        return;
    }
    QStringList identifiers;
    const QString id = reply.value().value(handle).value(TP_QT_IFACE_CONNECTION + QStringLiteral("/contact-id")).toString();
    if (!id.isEmpty())
        identifiers << id;
    qCWarning(lcStore) << "No. of contacts found" << identifiers.size();
    if (identifiers.isEmpty())
        return;
    const QString identifier = d->locale.toLocalizedNumbers(identifiers.first());
    StagedValue<StoreUnits::ForwardingTarget, StoreUnits::SameTarget> &target = d->forwarding.target;
    bool matched = false;
    if (handle == target.live().handle) {
        target.setLive({handle, identifier});
        matched = true;
    }
    if (target.isStaged() && handle == target.value().handle) {
        target.stage({handle, identifier});
        matched = true;
    }
    // The handle may have changed again while this one was being looked up.
    if (!matched) {
        qCWarning(lcStore) << "Dropped the contact of an earlier forwarding handle";
        return;
    }
    qCWarning(lcStore) << "Contact name" << OutsideText::logExcerpt(identifier);
    Q_EMIT callForwardingSettingsRetrieved();
}

void QuiboAccountSettingsStore::onForwardingHandleChange(uint newHandle)
{
    qCWarning(lcStore) << Q_FUNC_INFO << newHandle;
    ++d->forwardingChanges;
    d->setLiveForwarding(newHandle);
    Q_EMIT callForwardingSettingsRetrieved();
    d->requestForwardingContact(this, newHandle);
}

void QuiboAccountSettingsStore::setForwardingHandle(uint handle)
{
    qCWarning(lcStore) << Q_FUNC_INFO << handle;
    StagedValue<StoreUnits::ForwardingTarget, StoreUnits::SameTarget> &target = d->forwarding.target;
    // The number shown with it: known when the user verified it, or when it is
    // the service's own; else looked up.
    if (handle == 0) {
        target.stage({});
    } else if (d->verifiedIdentifiers.contains(handle)) {
        target.stage({handle, d->verifiedIdentifiers.value(handle)});
    } else if (handle == target.live().handle) {
        target.stage(target.live());
    } else {
        target.stage({handle, QString()});
        d->requestForwardingContact(this, handle);
    }
}

ForwardingCheck *QuiboAccountSettingsStore::verifyCallForwardingIdentifier(const QString &identifier)
{
    qCWarning(lcStore) << Q_FUNC_INFO;
    const QString latin = d->locale.toLatinNumbers(identifier);
    const QString shown = d->locale.toLocalizedNumbers(latin);
    QDBusPendingCall call = QDBusPendingCall::fromError(
        QDBusMessage::createError(TP_QT_ERROR_DISCONNECTED, QStringLiteral("the connection is not ready")));
    if (d->connectionReady()) {
        call = d->callConnection(TP_QT_IFACE_CONNECTION, QStringLiteral("RequestHandles"),
                                 {uint(Tp::HandleTypeContact), QStringList() << latin});
    } else {
        qCWarning(lcStore) << "Problem in verifying forwarding number";
    }
    auto *check = new ForwardingCheck(call, d->connection(), shown);
    d->checks.removeAll(nullptr);
    d->checks << check;
    connect(check, &Tp::PendingOperation::finished, this, &QuiboAccountSettingsStore::onForwardingHandleRetrieved);
    return check;
}

void QuiboAccountSettingsStore::onForwardingHandleRetrieved(Tp::PendingOperation *op)
{
    qCWarning(lcStore) << Q_FUNC_INFO;
    auto *check = qobject_cast<ForwardingCheck *>(op);
    // A cancelled check answers no one.
    if (!check || check->errorName() == TP_QT_ERROR_CANCELLED)
        return;
    if (op->isError()) {
        qCWarning(lcStore) << "Cannot get handle for current id" << op->errorName()
                           << OutsideText::logExcerpt(op->errorMessage());
        Q_EMIT forwardingHandle(0);
        return;
    }
    d->verifiedIdentifiers.insert(check->handle(), check->shown());
    qCWarning(lcStore) << "Got handle for the identifier" << check->handle();
    Q_EMIT forwardingHandle(check->handle());
}

// Blocked contacts

void QuiboAccountSettingsStore::getBlockingList()
{
    qCWarning(lcStore) << Q_FUNC_INFO;
    if (!d->connectionReady())
        return;
    const quint64 previous = d->rosterRead;
    d->rosterRead = d->roster()->generation();
    // Contacts resolved on an earlier connection cannot be unblocked on this one.
    if (previous != d->rosterRead && !d->unblocking.identifiers.isEmpty())
        d->resolveContactsToUnblock(this);
    // Read in the roster's thread, in allKnownContacts() order.
    d->blockingChangesDuringRead.clear();
    d->readingBlocked = true;
    RosterReply *read = d->roster()->readBlocked(RosterReadTimeoutMs);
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
                qCWarning(lcStore) << "Blocked contacts not read" << read->errorName()
                                   << OutsideText::logExcerpt(read->errorMessage());
                return;
            }
            qCWarning(lcStore) << "0 contact mgr";
        } else {
            d->blockedContacts = read->result();
            for (const auto &change : changes)
                d->applyBlockingChange(change.first, change.second);
            qCWarning(lcStore) << "Blocked contacts read:" << d->blockedContacts.size();
        }
        if (!d->blockedContacts.isEmpty())
            Q_EMIT blockedContactsRetrieved();
    });
}

// Setting the same list in the same order starts no new lookup. An empty list replaces an earlier
// one but leaves nothing to look up.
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
    // Without a roster() read yet the identifiers stay staged: the commit
    // resolves them on the connection() it has then.
    if (!rosterRead) {
        qCWarning(lcStore) << "0 ContactManager..NOT setting unblocked contacts";
        return;
    }
    QObject::connect(roster()->resolve(unblocking.identifiers, 2 * commitTimeoutMs), &Tp::PendingOperation::finished,
                     store, &QuiboAccountSettingsStore::unblockingContactsRetrieved);
}

void QuiboAccountSettingsStore::unblockingContactsRetrieved(Tp::PendingOperation *op)
{
    auto *pending = qobject_cast<RosterReply *>(op);
    if (!pending)
        return;
    // Only the answer for the list staged last counts.
    if (pending->identifiers() != d->unblocking.identifiers) {
        qCWarning(lcStore) << "Dropped the contacts of an earlier unblocking list";
        return;
    }
    if (op->isError()) {
        // Kept staged: the commit tries again and reports what fails.
        qCWarning(lcStore) << "Unblocking contacts retrieval problem";
        return;
    }
    // The roster's thread keeps the contacts for the commit.
}

// Profile

void QuiboAccountSettingsStore::getProfileDetails()
{
    if (!d->connection()) {
        qCWarning(lcStore) << "Connection not ready";
        return;
    }
    const Tp::ContactPtr self = d->connection()->selfContact();
    if (!self) {
        qCWarning(lcStore) << "Self Contact is 0";
        return;
    }
    d->selfHandle = firstHandle(self);
    auto *contactInfo = d->connection()->optionalInterface<ContactInfoProxy>();
    if (!contactInfo) {
        qCWarning(lcStore) << "Returned Contact Info is 0";
        return;
    }
    // The self contact's fields as the service has them, read by the store
    // itself so that the read goes with the connection.
    const quint64 after = d->early.contains(QStringLiteral("profile")) ? d->earlyProfileAfter : d->profileChanges;
    d->watch(d->earlyOr(QStringLiteral("profile"),
                        [this, contactInfo] { return contactInfo->RequestContactInfo(d->selfHandle, d->commitTimeoutMs); }),
             this, [this, after](QDBusPendingCallWatcher *read) { contactInfoRetrieved(read, after); });
}

void QuiboAccountSettingsStore::contactInfoRetrieved(QDBusPendingCallWatcher *read, quint64 changesBefore)
{
    QDBusPendingReply<Tp::ContactInfoFieldList> reply = *read;
    if (reply.isError()) {
        qCWarning(lcStore) << "Could not retrieve contact info" << OutsideText::logExcerpt(reply.error().message())
                           << reply.error().name();
        return;
    }
    // A change announced since the read was sent is newer than its answer.
    if (changesBefore == d->profileChanges) {
        d->parseContactInfo(reply.value());
        if (!d->profile.map.value().isEmpty())
            Q_EMIT profileDetailsRetrieved();
    }
    if (!d->connection())
        return;
    if (auto *contactInfo = d->connection()->optionalInterface<ContactInfoProxy>())
        connect(contactInfo, &ContactInfoProxy::ContactInfoChanged, this,
                &QuiboAccountSettingsStore::contactInfoFieldsChanged, Qt::UniqueConnection);
    d->refreshProfileDetails(this);
}

void QuiboAccountSettingsStore::Private::refreshProfileDetails(QuiboAccountSettingsStore *store)
{
    if (!connection()) {
        qCWarning(lcStore) << "Connection not ready";
        return;
    }
    const Tp::ContactPtr self = connection()->selfContact();
    if (!self) {
        qCWarning(lcStore) << "Self Contact is 0";
        return;
    }
    selfHandle = firstHandle(self);
    // What it finds comes as ContactInfoChanged; the call is only held.
    if (auto *contactInfo = connection()->optionalInterface<ContactInfoProxy>())
        watch(contactInfo->RefreshContactInfo(Tp::UIntList() << selfHandle, commitTimeoutMs), store,
              [](QDBusPendingCallWatcher *) {});
}

void QuiboAccountSettingsStore::contactInfoFieldsChanged(uint handle, const Tp::ContactInfoFieldList &fieldList)
{
    if (handle != d->selfHandle || fieldList.isEmpty())
        return;
    ++d->profileChanges;
    d->parseContactInfo(fieldList);
    Q_EMIT profileDetailsRetrieved();
}

// The map is staged as a whole, so it has to contain the unchanged fields as well.
void QuiboAccountSettingsStore::setProfileDetails(const QVariantMap &details)
{
    d->profile.map.stage(details);
}

// Commit

bool QuiboAccountSettingsStore::hasStagedChanges() const
{
    for (const StoreUnits::Unit *unit : d->units()) {
        if (unit->isStaged())
            return true;
    }
    return false;
}

bool QuiboAccountSettingsStore::isStaged(const QString &setting) const
{
    for (const StoreUnits::Unit *unit : d->units()) {
        if (unit->name() == setting)
            return unit->isStaged();
    }
    return false;
}

// Zero or less brings back the default. Commits already created keep their step limits, while
// their later steps see the new value through link().
void QuiboAccountSettingsStore::setCommitTimeout(int milliseconds)
{
    d->commitTimeoutMs = milliseconds > 0 ? milliseconds : DefaultCommitTimeoutMs;
}

Tp::PendingOperation *QuiboAccountSettingsStore::storeSettings()
{
    auto *commit = new PendingSequence(d->commitTimeoutMs);
    // Each step looks at its unit when its turn comes, so a commit that
    // waited for another sends only what is still staged.
    for (StoreUnits::Unit *unit : d->units()) {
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
            qCWarning(lcStore) << "Settings not stored:" << failed << commit->errorName()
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
