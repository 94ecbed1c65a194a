#include "storereadiness.h"

#include "outsidetext.h"
#include "rosterlink.h"
#include "storelog.h"

#include <TelepathyQt/Account>
#include <TelepathyQt/AccountFactory>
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

} // namespace

struct StoreReadiness::Private {
    Tp::AccountPtr account;
    Tp::AccountManagerPtr accountManager;
    Tp::ConnectionPtr connection;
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
    void startConnectionReady(StoreReadiness *store);
    void endConnectionReady(StoreReadiness *store, Tp::PendingOperation *failed);
};

StoreReadiness::StoreReadiness(QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->accountFeatures << Tp::Account::FeatureCore << Tp::Account::FeatureProtocolInfo << Tp::Account::FeatureAvatar;
    d->connectionFeatures << Tp::Connection::FeatureCore << Tp::Connection::FeatureSelfContact
                          << Tp::Connection::FeatureRoster << Tp::Connection::FeatureAccountBalance;
    d->lightFeatures = d->connectionFeatures;
    d->lightFeatures.remove(Tp::Connection::FeatureRoster);
    d->roster.reset(new RosterLink(d->connectionFeatures));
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
    const QDBusConnection bus = QDBusConnection::sessionBus();
    Tp::AccountFactoryPtr accountFactory = Tp::AccountFactory::create(bus, Tp::Features() << Tp::Account::FeatureCore);
    Tp::ConnectionFactoryPtr connectionFactory = Tp::ConnectionFactory::create(bus, Tp::Features());
    Tp::ChannelFactoryPtr channelFactory = Tp::ChannelFactory::create(bus);
    Tp::ContactFactoryPtr contactFactory = Tp::ContactFactory::create(Tp::Features() << Tp::Contact::FeatureInfo);
    d->accountManager = Tp::AccountManager::create(bus, accountFactory, connectionFactory, channelFactory,
                                                   contactFactory);
    connect(d->accountManager->becomeReady(Tp::AccountManager::FeatureCore), &Tp::PendingOperation::finished, this,
            &StoreReadiness::onAccountManagerReady);
    d->connectionStatus = Offline;
}

void StoreReadiness::onAccountManagerReady(Tp::PendingOperation *op)
{
    if (op->isError()) {
        qCWarning(lcStore) << "Account Manager cannot become ready";
        Q_EMIT failed();
        return;
    }
    QVariantMap filter;
    filter.insert(QStringLiteral("protocolName"), QStringLiteral("quibo"));
    const QList<Tp::AccountPtr> accounts = d->accountManager->filterAccounts(filter)->accounts();
    if (accounts.isEmpty()) {
        qCWarning(lcStore) << "CANNOT GET EVEN ONE ACCOUNT";
        Q_EMIT failed();
        return;
    }
    for (const Tp::AccountPtr &account : accounts) {
        if (account->objectPath() == d->accountPath) {
            d->account = account;
            connect(account.data(), &Tp::Account::onlinenessChanged, this,
                    &StoreReadiness::onlinenessChanged);
            break;
        }
    }
    if (!d->account) {
        Q_EMIT failed();
        return;
    }
    // The roster takes longest: its proxy is made ready while the account
    // becomes ready; readiness still waits for both.
    if (d->account->isOnline())
        d->openRoster(d->account->connection());
    connect(d->account->becomeReady(d->accountFeatures), &Tp::PendingOperation::finished, this,
            &StoreReadiness::quiboAccountReady);
}

void StoreReadiness::quiboAccountReady(Tp::PendingOperation *op)
{
    if (op->isError()) {
        qCWarning(lcStore) << "Account could not become ready" << OutsideText::logExcerpt(op->errorMessage())
                           << op->errorName();
        Q_EMIT failed();
        return;
    }
    qCWarning(lcStore) << "Quibo Acc Ready";
    if (d->account->isOnline()) {
        d->connection = d->account->connection();
        if (d->connection && d->connection->isValid()) {
            qCWarning(lcStore) << "connection is valid Making quibo conn ready";
            d->startConnectionReady(this);
            return;
        }
        qCWarning(lcStore) << "0 connection ..Still!!";
    } else if (d->account->connectionStatus() == Tp::ConnectionStatusConnecting) {
        // Not offline: on its way. Coming online runs this again through
        // onlinenessChanged(true); an attempt that fails ends as offline.
        qCWarning(lcStore) << "Quibo account is connecting";
        disconnect(d->connectingWatch);
        d->connectingWatch = connect(d->account.data(), &Tp::Account::connectionStatusChanged, this,
                                     [this](Tp::ConnectionStatus status) {
                                         if (status == Tp::ConnectionStatusConnecting)
                                             return;
                                         disconnect(d->connectingWatch);
                                         if (status != Tp::ConnectionStatusDisconnected)
                                             return;
                                         d->takeOfflineReason();
                                         Q_EMIT failed();
                                     });
        return;
    } else {
        d->takeOfflineReason();
    }
    Q_EMIT failed();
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
    if (!lightReady || !rosterReady)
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
