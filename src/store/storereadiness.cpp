#include "storereadiness.h"

#include "outsidetext.h"
#include "rosterlink.h"
#include "storelog.h"

#include <TelepathyQt/Account>
#include <TelepathyQt/AccountManager>
#include <TelepathyQt/AccountSet>
#include <TelepathyQt/ChannelFactory>
#include <TelepathyQt/Connection>
#include <TelepathyQt/ConnectionFactory>
#include <TelepathyQt/ContactFactory>
#include <TelepathyQt/PendingReady>

#include <QDebug>
#include <QPointer>

namespace {

const QString AccountPrefix = QStringLiteral("/org/freedesktop/Telepathy/Account/");
const QString Online = QStringLiteral("Online");
const QString Offline = QStringLiteral("Offline");
// The roster's proxy made ready (10,000 contacts and more).
const int RosterReadyTimeoutMs = 60000;

// An account id that is no object path is no account: Telepathy-Qt is not
// asked about it.
bool isObjectPath(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/')) || path.contains(QLatin1String("//")))
        return false;
    for (const QChar c : path) {
        const ushort u = c.unicode();
        if (!(u == '/' || u == '_' || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

} // namespace

struct StoreReadiness::Private {
    Tp::AccountPtr account;
    Tp::AccountManagerPtr accountManager;
    Tp::ConnectionPtr connection;
    Tp::Features accountFeatures;
    // What the GUI thread's proxy of the connection is made ready with; the
    // roster link's proxy of the same connection is made ready with the
    // roster alone, in its own thread: each feature is introspected once.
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
    QString connectionStatus;
    // While the account is still connecting at readiness.
    QMetaObject::Connection connectingWatch;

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
    void accountMissing(StoreReadiness *store);
    void followAccount(StoreReadiness *store);
    void startConnectionReady(StoreReadiness *store);
    void endConnectionReady(StoreReadiness *store, Tp::PendingOperation *failed);
};

StoreReadiness::StoreReadiness(QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    // Nothing reads the protocol's information: it would make the
    // connection manager ready too.
    d->accountFeatures << Tp::Account::FeatureCore << Tp::Account::FeatureAvatar;
    d->lightFeatures << Tp::Connection::FeatureCore << Tp::Connection::FeatureSelfContact
                     << Tp::Connection::FeatureAccountBalance;
    d->roster.reset(new RosterLink(Tp::Features() << Tp::Connection::FeatureCore << Tp::Connection::FeatureRoster));
}

StoreReadiness::~StoreReadiness() = default;

Tp::AccountPtr StoreReadiness::account() const
{
    return d->account;
}

Tp::ConnectionPtr StoreReadiness::connection() const
{
    return d->connection;
}

RosterLink *StoreReadiness::roster() const
{
    return d->roster.get();
}

bool StoreReadiness::accountReady() const
{
    return d->account && d->account->isReady(d->accountFeatures);
}

bool StoreReadiness::connectionReady() const
{
    return d->connection && d->connection->isReady(d->lightFeatures) && d->roster->isReady()
        && d->roster->isOpenFor(d->connection->busName(), d->connection->objectPath());
}

QString StoreReadiness::connectionStatus() const
{
    return d->connectionStatus;
}

void StoreReadiness::setAccountPath(const QString &accountId)
{
    d->accountPath = accountId.contains(AccountPrefix) ? accountId : AccountPrefix + accountId;
}

QString StoreReadiness::accountPath() const
{
    return d->accountPath;
}

void StoreReadiness::start()
{
    d->connectionStatus = Offline;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    Tp::ConnectionFactoryPtr connectionFactory = Tp::ConnectionFactory::create(bus, Tp::Features());
    Tp::ChannelFactoryPtr channelFactory = Tp::ChannelFactory::create(bus);
    // The self contact's profile is read by the store itself: its fields are
    // not asked for with it too.
    Tp::ContactFactoryPtr contactFactory = Tp::ContactFactory::create();
    if (!isObjectPath(d->accountPath)) {
        QMetaObject::invokeMethod(this, [this] { d->accountMissing(this); }, Qt::QueuedConnection);
        return;
    }
    // The path is known: the account is asked for at once, not looked for
    // among every account of the manager.
    d->account = Tp::Account::create(bus, TP_QT_ACCOUNT_MANAGER_BUS_NAME, d->accountPath, connectionFactory,
                                     channelFactory, contactFactory);
    connect(d->account->becomeReady(Tp::Account::FeatureCore), &Tp::PendingOperation::finished, this,
            &StoreReadiness::onAccountCoreReady);
    // The rest of the account (its avatar) while the connection becomes ready.
    connect(d->account->becomeReady(d->accountFeatures), &Tp::PendingOperation::finished, this,
            &StoreReadiness::onAccountFeaturesReady);
}

void StoreReadiness::onAccountCoreReady(Tp::PendingOperation *op)
{
    if (op->isError() || d->account->protocolName() != QLatin1String("quibo")) {
        d->accountMissing(this);
        return;
    }
    connect(d->account.data(), &Tp::Account::onlinenessChanged, this, &StoreReadiness::onlinenessChanged);
    // The roster takes longest: its proxy is made ready at once; readiness
    // still waits for the account's other features too.
    if (d->account->isOnline())
        d->openRoster(d->account->connection());
    d->followAccount(this);
}

void StoreReadiness::onAccountFeaturesReady(Tp::PendingOperation *op)
{
    if (!d->account)
        return;
    if (!op->isError()) {
        d->endConnectionReady(this, nullptr);
        return;
    }
    // Without its core the account is missing, which onAccountCoreReady() tells.
    if (!d->account->isReady(Tp::Account::FeatureCore))
        return;
    qCWarning(lcStore) << "Account could not become ready" << OutsideText::logExcerpt(op->errorMessage())
                       << op->errorName();
    d->endConnectionReady(this, op);
}

// No Quibo account at that path: the account manager tells whether there is
// none at all, for the log; the outcome is failed() either way.
void StoreReadiness::Private::accountMissing(StoreReadiness *store)
{
    account.reset();
    accountManager = Tp::AccountManager::create(QDBusConnection::sessionBus());
    QObject::connect(accountManager->becomeReady(Tp::AccountManager::FeatureCore), &Tp::PendingOperation::finished,
                     store, [this, store](Tp::PendingOperation *op) {
                         if (op->isError()) {
                             qCWarning(lcStore) << "Account Manager cannot become ready";
                         } else {
                             QVariantMap filter;
                             filter.insert(QStringLiteral("protocolName"), QStringLiteral("quibo"));
                             if (accountManager->filterAccounts(filter)->accounts().isEmpty())
                                 qCWarning(lcStore) << "CANNOT GET EVEN ONE ACCOUNT";
                         }
                         accountManager.reset();
                         Q_EMIT store->failed();
                     });
}

void StoreReadiness::quiboAccountReady(Tp::PendingOperation *op)
{
    if (op->isError()) {
        qCWarning(lcStore) << "Account could not become ready" << OutsideText::logExcerpt(op->errorMessage())
                           << op->errorName();
        Q_EMIT failed();
        return;
    }
    d->followAccount(this);
}

void StoreReadiness::Private::followAccount(StoreReadiness *store)
{
    qCWarning(lcStore) << "Quibo Acc Ready";
    if (account->isOnline()) {
        connection = account->connection();
        if (connection && connection->isValid()) {
            qCWarning(lcStore) << "connection is valid Making quibo conn ready";
            startConnectionReady(store);
            return;
        }
        qCWarning(lcStore) << "0 connection ..Still!!";
    } else if (account->connectionStatus() == Tp::ConnectionStatusConnecting) {
        // Not offline: on its way. Coming online runs this again through
        // onlinenessChanged(true); an attempt that fails ends as offline.
        qCWarning(lcStore) << "Quibo account is connecting";
        QObject::disconnect(connectingWatch);
        connectingWatch = QObject::connect(account.data(), &Tp::Account::connectionStatusChanged, store,
                                           [this, store](Tp::ConnectionStatus status) {
                                               if (status == Tp::ConnectionStatusConnecting)
                                                   return;
                                               QObject::disconnect(connectingWatch);
                                               if (status != Tp::ConnectionStatusDisconnected)
                                                   return;
                                               takeOfflineReason();
                                               Q_EMIT store->failed();
                                           });
        return;
    } else {
        takeOfflineReason();
    }
    Q_EMIT store->failed();
}

void StoreReadiness::Private::openRoster(const Tp::ConnectionPtr &of)
{
    if (!of || !of->isValid())
        return;
    const bool sameProxy = of == rosterConnection && roster->isOpenFor(of->busName(), of->objectPath());
    if (sameProxy && (roster->isReady() || (rosterOpening && !rosterOpening->isFinished())))
        return;
    rosterConnection = of;
    rosterOpening = roster->open(of->busName(), of->objectPath(), RosterReadyTimeoutMs);
}

void StoreReadiness::Private::startConnectionReady(StoreReadiness *store)
{
    const quint64 current = ++attempt;
    attemptEnded = false;
    Q_EMIT store->attemptStarted();
    lightReady = false;
    rosterReady = false;
    openRoster(connection);
    // Both proxies at once: the light one here, the roster's in its thread.
    lightOp = connection->becomeReady(lightFeatures);
    QObject::connect(lightOp.data(), &Tp::PendingOperation::finished, store,
                     &StoreReadiness::quiboConnectionReady);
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

// Once per attempt: failed() with the first failure, or ready()
// when both proxies are ready.
void StoreReadiness::Private::endConnectionReady(StoreReadiness *store,
                                                            Tp::PendingOperation *failed)
{
    if (attemptEnded)
        return;
    if (failed) {
        attemptEnded = true;
        qCWarning(lcStore) << "Connection could not become ready" << OutsideText::logExcerpt(failed->errorMessage())
                           << failed->errorName();
        Q_EMIT store->failed();
        return;
    }
    if (!lightReady || !rosterReady || !account || !account->isReady(accountFeatures))
        return;
    attemptEnded = true;
    qCWarning(lcStore) << "Quibo account and its connection are ready to use";
    if (account)
        connectionStatus = account->isOnline() ? Online : Offline;
    Q_EMIT store->ready();
}

void StoreReadiness::quiboConnectionReady(Tp::PendingOperation *op)
{
    qCWarning(lcStore) << Q_FUNC_INFO;
    // An earlier attempt's proxy, replaced since.
    if (d->attemptEnded || op != d->lightOp)
        return;
    if (op->isError()) {
        d->endConnectionReady(this, op);
        return;
    }
    d->lightReady = true;
    Q_EMIT selfContactReady();
    d->endConnectionReady(this, nullptr);
}

void StoreReadiness::onlinenessChanged(bool online)
{
    if (online) {
        disconnect(d->connectingWatch);
        if (d->account)
            connect(d->account->becomeReady(d->accountFeatures), &Tp::PendingOperation::finished, this,
                    &StoreReadiness::quiboAccountReady);
        d->connectionStatus = Online;
    } else {
        d->connectionStatus = Offline;
        // Its contacts are freed in the roster's thread.
        d->roster->close();
        d->rosterConnection.reset();
        Q_EMIT wentOffline();
    }
    Q_EMIT stateChanged();
}
