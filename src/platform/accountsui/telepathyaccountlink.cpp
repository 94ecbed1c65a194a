/*
 * Creates and configures a Telepathy account for a stored account through a chain of asynchronous
 * steps, each started from the slot of the one before: account manager ready, connection manager
 * ready, account created, enabled, set to connect by itself, presence requested. What the first
 * slot reads from the account database is kept in Private for the later ones. The done flag makes
 * the first outcome final, so a late answer after a timeout changes nothing in the result. One
 * timer limits the chain up to the writing of "tmc-uid"; a separate wait then covers the
 * connection itself.
 */
#include "telepathyaccountlink.h"

#include "accountsuilog.h"
#include "waitlimit.h"

#include <Accounts/Account>
#include <Accounts/Service>

#include <TelepathyQt/Account>
#include <TelepathyQt/AccountManager>
#include <TelepathyQt/ConnectionManager>
#include <TelepathyQt/PendingAccount>
#include <TelepathyQt/PendingOperation>
#include <TelepathyQt/PendingReady>
#include <TelepathyQt/Presence>
#include <TelepathyQt/Types>

#include <QDebug>
#include <QTimer>

namespace AccountsUI {

namespace {
const QString parametersGroup = QStringLiteral("parameters");

// An empty service type means no filter, so this takes the first service of whatever type.
// `service` is left untouched when the account has none.
bool firstService(Accounts::Account *account, Accounts::Service *service)
{
    const Accounts::ServiceList services = account->services(QString());
    if (services.isEmpty())
        return false;
    *service = services.first();
    return true;
}
} // namespace

struct TelepathyAccountLink::Private {
    Accounts::Account *account = nullptr;
    Tp::AccountManagerPtr manager;
    // Null until the account is created; fail() uses that to tell whether there is something to
    // take away again.
    Tp::AccountPtr tpAccount;
    Tp::ConnectionManagerPtr connectionManager;
    QString managerName;
    QString protocol;
    QString displayName;
    QVariantMap parameters;
    QString objectPath;
    // Set once, by succeed() or fail(). The slots test it first, because operations already under
    // way still report after the result is out.
    bool done = false;
    // Mission Control may be stopped or hung; QUIBO_LINK_TIMEOUT_MS overrides.
    QTimer limit;
};

TelepathyAccountLink::TelepathyAccountLink(Accounts::Account *account, QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->account = account;
    d->limit.setSingleShot(true);
    d->limit.setInterval(waitLimitMs("QUIBO_LINK_TIMEOUT_MS", 30000));
    // The interval is read back from the timer, so the message shows the limit in force,
    // overridden or not.
    connect(&d->limit, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("Mission Control did not answer within %1 ms").arg(d->limit.interval()));
    });
}

TelepathyAccountLink::~TelepathyAccountLink()
{
    delete d;
}

// "manager", "protocol" and "tmc-uid" are service settings, so the service is selected for reading
// and the global scope restored afterwards; the selection is state of the account object and would
// otherwise affect the caller's next read. Both manager and protocol must be non-empty: with only
// one of them set the result is false.
bool TelepathyAccountLink::needsLink(Accounts::Account *account)
{
    Accounts::Service service;
    if (!account || !firstService(account, &service))
        return false;
    account->selectService(service);
    const bool telepathy = !account->valueAsString(QStringLiteral("manager")).isEmpty()
        && !account->valueAsString(QStringLiteral("protocol")).isEmpty();
    const bool linked = !account->valueAsString(QStringLiteral("tmc-uid")).isEmpty();
    account->selectService(Accounts::Service());
    return telepathy && !linked;
}

QString TelepathyAccountLink::objectPath() const
{
    return d->objectPath;
}

void TelepathyAccountLink::start()
{
    // The presence goes over the bus as a Telepathy type.
    Tp::registerTypes();
    // Started before the first request, so that an account manager that never becomes ready is
    // covered by the limit too.
    d->limit.start();
    d->manager = Tp::AccountManager::create();
    connect(d->manager->becomeReady(), &Tp::PendingOperation::finished, this,
            &TelepathyAccountLink::onManagerReady);
}

void TelepathyAccountLink::onManagerReady(Tp::PendingOperation *op)
{
    if (d->done)
        return;
    if (op->isError()) {
        fail(QStringLiteral("account manager not available: %1").arg(op->errorName()));
        return;
    }
    Accounts::Service service;
    if (!firstService(d->account, &service)) {
        fail(QStringLiteral("the account has no service"));
        return;
    }
    // The user name is read with no service selected, the manager and protocol with the service
    // selected. Each read depends on the selection before it, so these lines cannot be reordered
    // freely.
    d->account->selectService(Accounts::Service());
    const QString userName = d->account->valueAsString(QStringLiteral("username"));
    d->displayName = d->account->displayName();
    d->account->selectService(service);
    d->managerName = d->account->valueAsString(QStringLiteral("manager"));
    d->protocol = d->account->valueAsString(QStringLiteral("protocol"));

    d->parameters.clear();
    // Inside the group the keys come without their prefix: a stored "parameters/server" is
    // inserted as "server", the form in which a connection manager declares it.
    d->account->beginGroup(parametersGroup);
    const QStringList keys = d->account->childKeys();
    for (const QString &key : keys)
        d->parameters.insert(key, d->account->value(key));
    d->account->endGroup();
    // An "account" value stored among the service's parameters wins; the user name only fills the
    // gap.
    if (!d->parameters.contains(QStringLiteral("account")))
        d->parameters.insert(QStringLiteral("account"), userName);
    d->account->selectService(Accounts::Service());

    // The manager's own file says which parameters it takes.
    d->connectionManager = Tp::ConnectionManager::create(d->managerName);
    connect(d->connectionManager->becomeReady(), &Tp::PendingOperation::finished, this,
            &TelepathyAccountLink::onConnectionManagerReady);
}

// Walks the map in key order, which is what sorts `leftOut`. With parameters account, port and
// server, and account and server declared, the result holds account and server, and `leftOut` gets
// "port". `leftOut` may be null when the names are not wanted.
QVariantMap TelepathyAccountLink::declaredParameters(const QVariantMap &parameters, const QStringList &declared,
                                                     QStringList *leftOut)
{
    QVariantMap kept;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        if (declared.contains(it.key()))
            kept.insert(it.key(), it.value());
        else if (leftOut)
            leftOut->append(it.key());
    }
    return kept;
}

void TelepathyAccountLink::onConnectionManagerReady(Tp::PendingOperation *op)
{
    if (d->done)
        return;
    if (op->isError()) {
        fail(QStringLiteral("the connection manager \"%1\" is not available: %2 %3")
                 .arg(d->managerName, op->errorName(), op->errorMessage()));
        return;
    }
    // Checked before protocol() is asked below, so that an unknown name ends with a clear message
    // and not with an empty parameter list that would leave out everything.
    if (!d->connectionManager->hasProtocol(d->protocol)) {
        fail(QStringLiteral("the connection manager \"%1\" has no protocol \"%2\"").arg(d->managerName, d->protocol));
        return;
    }
    QStringList declared;
    const Tp::ProtocolParameterList parameters = d->connectionManager->protocol(d->protocol).parameters();
    for (const Tp::ProtocolParameter &parameter : parameters)
        declared << parameter.name();
    QStringList leftOut;
    const QVariantMap kept = declaredParameters(d->parameters, declared, &leftOut);
    if (!leftOut.isEmpty())
        qCWarning(lcAccountsUi) << "AccountsUI: parameters the connection manager" << d->managerName
                                << "does not declare," << "kept in the account database only:"
                                << leftOut.join(QLatin1Char(' '));

    Tp::PendingAccount *pa = d->manager->createAccount(d->managerName, d->protocol, d->displayName, kept);
    connect(pa, &Tp::PendingOperation::finished, this, &TelepathyAccountLink::onAccountCreated);
}

// When the limit passes while the creation is under way, fail() has no tpAccount to remove yet.
// This slot therefore does the removal itself if the account turns up afterwards.
void TelepathyAccountLink::onAccountCreated(Tp::PendingOperation *op)
{
    if (d->done) {
        // Made after the link was given up: take it away again.
        if (!op->isError())
            static_cast<Tp::PendingAccount *>(op)->account()->remove();
        return;
    }
    if (op->isError()) {
        fail(QStringLiteral("the Telepathy account could not be created: %1 %2").arg(op->errorName(), op->errorMessage()));
        return;
    }
    // From here on a failure in a later step makes fail() remove this account.
    d->tpAccount = static_cast<Tp::PendingAccount *>(op)->account();
    d->objectPath = d->tpAccount->objectPath();
    connect(d->tpAccount->setEnabled(true), &Tp::PendingOperation::finished, this, &TelepathyAccountLink::onEnabled);
}

void TelepathyAccountLink::onEnabled(Tp::PendingOperation *op)
{
    if (d->done)
        return;
    if (op->isError()) {
        fail(QStringLiteral("the Telepathy account could not be enabled: %1").arg(op->errorName()));
        return;
    }
    // Online now, and again whenever Mission Control starts.
    connect(d->tpAccount->setConnectsAutomatically(true), &Tp::PendingOperation::finished, this,
            &TelepathyAccountLink::onAutomatic);
}

void TelepathyAccountLink::onAutomatic(Tp::PendingOperation *op)
{
    if (d->done)
        return;
    if (op->isError()) {
        fail(QStringLiteral("the Telepathy account could not be set to connect: %1").arg(op->errorName()));
        return;
    }
    connect(d->tpAccount->setRequestedPresence(Tp::Presence::available()), &Tp::PendingOperation::finished, this,
            &TelepathyAccountLink::onPresenceRequested);
}

// Success here means that the presence request was accepted, not that the account is connected.
// "tmc-uid" is written only at this point, so a failure in an earlier step leaves the account
// unlinked and needsLink() still true.
void TelepathyAccountLink::onPresenceRequested(Tp::PendingOperation *op)
{
    if (d->done)
        return;
    if (op->isError()) {
        fail(QStringLiteral("the Telepathy account could not be brought online: %1").arg(op->errorName()));
        return;
    }
    Accounts::Service service;
    firstService(d->account, &service);
    d->account->selectService(service);
    // This sets the value in the account object only; it reaches the database when the account is
    // next synced, which is not done here.
    d->account->setValue(QStringLiteral("tmc-uid"), d->objectPath);
    d->account->selectService(Accounts::Service());
    // The link exists now, and the paths that remain all end in succeed(). The limit must not run
    // on, or its fail() would remove a linked account.
    d->limit.stop();
    // Mission Control now connects with the stored credentials, which the
    // connection manager fetches from the sign-on daemon. A process that ended
    // here (and, in a session of its own, took the daemons with it) would cut
    // that off: wait for the first outcome of the connection, for a while.
    if (d->tpAccount->connectionStatus() == Tp::ConnectionStatusConnected) {
        succeed();
        return;
    }
    // A disconnected status without an error is no outcome yet, so the wait goes on. Connected,
    // refused and the timeout below can each call succeed(); the first one counts.
    connect(d->tpAccount.data(), &Tp::Account::connectionStatusChanged, this, [this](Tp::ConnectionStatus status) {
        if (status == Tp::ConnectionStatusConnected) {
            succeed();
        } else if (status == Tp::ConnectionStatusDisconnected && !d->tpAccount->connectionError().isEmpty()) {
            // Linked all the same; Mission Control tries again later.
            qCWarning(lcAccountsUi) << "AccountsUI: the new account did not come online:"
                                    << d->tpAccount->connectionError();
            succeed();
        }
    });
    QTimer::singleShot(connectTimeout(), this, [this] { succeed(); });
}

int TelepathyAccountLink::connectTimeout()
{
    return 10000;
}

void TelepathyAccountLink::succeed()
{
    if (!d->done) {
        // Set before the signal, so a receiver that calls back into this object finds the outcome
        // settled.
        d->done = true;
        Q_EMIT finished(true, QString());
    }
}

// The removal is only requested; finished(false) goes out without waiting for its answer.
void TelepathyAccountLink::fail(const QString &message)
{
    if (d->done)
        return;
    d->limit.stop();
    qCWarning(lcAccountsUi) << "AccountsUI:" << message;
    // A half-made Telepathy account would never be linked: take it away again.
    if (d->tpAccount)
        d->tpAccount->remove();
    if (!d->done) {
        d->done = true;
        Q_EMIT finished(false, message);
    }
}

} // namespace AccountsUI
