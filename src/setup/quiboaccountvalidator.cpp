#include "quiboaccountvalidator.h"

#include "quiboaccountsetupcontext.h"
#include "waitlimit.h"
#include "sealedtext.h"
#include "secrettext.h"
#include "setuplog.h"

#include <TelepathyQt/ChannelFactory>
#include <TelepathyQt/ConnectionFactory>
#include <TelepathyQt/ConnectionLowlevel>
#include <TelepathyQt/ConnectionManagerLowlevel>
#include <TelepathyQt/Constants>
#include <TelepathyQt/ContactFactory>
#include <TelepathyQt/PendingConnection>
#include <TelepathyQt/PendingReady>
#include <TelepathyQt/Types>

#include <QDBusConnection>
#include <QDebug>
#include <QTimer>
#include <unistd.h>

namespace {
// Connecting is entered only when a connection object exists and has been told to connect.
// Failures before that point are reported with the state still at Started.
enum State { Started = 0, Connecting = 1, Connected = 2, Failed = 3 };

const QString registrationDetail = QStringLiteral("x-kelvo-registration");


// The reason an error name implies; -1 where the connection's status
// reason must tell.
int reasonForName(const QString &name)
{
    if (name == TP_QT_ERROR_AUTHENTICATION_FAILED)
        return Tp::ConnectionStatusReasonAuthenticationFailed;
    if (name == TP_QT_ERROR_REGISTRATION_EXISTS
        || name == TP_QT_ERROR_ALREADY_CONNECTED
        || name == TP_QT_ERROR_CONNECTION_REPLACED)
        return Tp::ConnectionStatusReasonNameInUse;
    return -1;
}

// A manager's own error names are not Telepathy's.
bool isTelepathyError(const QString &name)
{
    return name.startsWith(QLatin1String("org.freedesktop.Telepathy.Error."));
}

// Seals `text` for this process; false when it cannot be sealed.
} // namespace

struct QuiboAccountValidator::Private {
    QString userName;
    SecretText password;
    QString fullName;
    QString email;
    int state = Started;
    bool cancelled = false;
    bool registering = false;
    Tp::ConnectionPtr connection;
    Tp::ConnectionManagerPtr manager;
    Tp::PendingOperation *connectOperation = nullptr;
    QuiboAccountSetupContext *setupContext;
    // The manager readiness or connection request of the current attempt;
    // answers that belong to an earlier (cancelled) attempt are dropped.
    Tp::PendingOperation *requestOperation = nullptr;
    QTimer attemptTimer;
    // The reason of the connection's own StatusChanged to Disconnected (-1:
    // none seen). Telepathy-Qt stops listening at ConnectionError, so a
    // status change that comes after it is read from the bus here.
    int statusReason = -1;
    QString watchedService;
    QString watchedPath;
    // The connection failed with a name of the manager's own; its reason is
    // on its way.
    QTimer reasonTimer;
};

QuiboAccountValidator::QuiboAccountValidator(const QString &managerName, QuiboAccountSetupContext *setupContext,
                                             QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->setupContext = setupContext;
    d->attemptTimer.setSingleShot(true);
    // A service that takes the request and never finishes must not keep the
    // user waiting.
    d->attemptTimer.setInterval(AccountsUI::waitLimitMs("QUIBO_VALIDATION_TIMEOUT_MS", 60000));
    connect(&d->attemptTimer, &QTimer::timeout, this, &QuiboAccountValidator::onAttemptTimedOut);
    d->reasonTimer.setSingleShot(true);
    d->reasonTimer.setInterval(AccountsUI::waitLimitMs("QUIBO_STATUS_REASON_TIMEOUT_MS", 2000));
    connect(&d->reasonTimer, &QTimer::timeout, this, [this] {
        qCWarning(lcSetup) << "Quibo connection ended without a status reason";
        reportRefusal(Tp::ConnectionStatusReasonNoneSpecified);
    });
    Tp::registerTypes();
    d->manager = Tp::ConnectionManager::create(
        QDBusConnection::sessionBus(), managerName,
        Tp::ConnectionFactory::create(QDBusConnection::sessionBus(), Tp::Features()),
        Tp::ChannelFactory::create(QDBusConnection::sessionBus()),
        Tp::ContactFactory::create(Tp::Features()));
}

QuiboAccountValidator::~QuiboAccountValidator()
{
    watchStatus(false);
    if (d->connection)
        disconnect(d->connection.data(), nullptr, this, nullptr);
    delete d;
}

void QuiboAccountValidator::setUserName(const QString &userName) { d->userName = userName; }
void QuiboAccountValidator::setPassword(const SecretText &password) { d->password.assign(password); }
void QuiboAccountValidator::setFullName(const QString &fullName) { d->fullName = fullName; }
void QuiboAccountValidator::setEmail(const QString &email) { d->email = email; }
void QuiboAccountValidator::setRegister(bool registering) { d->registering = registering; }
QString QuiboAccountValidator::userName() const { return d->userName; }
QString QuiboAccountValidator::fullName() const { return d->fullName; }
QString QuiboAccountValidator::email() const { return d->email; }
bool QuiboAccountValidator::isRegister() const { return d->registering; }
int QuiboAccountValidator::state() const { return d->state; }

void QuiboAccountValidator::validate()
{
    leaveAttempt();
    d->state = Started;
    d->cancelled = false;
    d->attemptTimer.start();
    if (d->manager.isNull()) {
        qCWarning(lcSetup) << "NULL Connection manager";
        reportFailure(QStringLiteral("connection_to_service_failed"));
        return;
    }
    if (d->manager->isReady(Tp::Features())) {
        requestConnection();
        return;
    }
    d->requestOperation = d->manager->becomeReady();
    connect(d->requestOperation, &Tp::PendingOperation::finished, this, &QuiboAccountValidator::onCMReady);
}

void QuiboAccountValidator::leaveAttempt()
{
    // Whatever the earlier attempt still has in flight must not answer for
    // the next one: a late success would prove other credentials.
    d->requestOperation = nullptr;
    d->reasonTimer.stop();
    watchStatus(false);
    if (d->connectOperation) {
        disconnect(d->connectOperation, nullptr, this, nullptr);
        d->connectOperation = nullptr;
    }
    if (d->connection) {
        disconnect(d->connection.data(), nullptr, this, nullptr);
        if (d->state == Connecting && !d->cancelled && d->connection->isValid())
            d->connection->lowlevel()->requestDisconnect();
    }
}

void QuiboAccountValidator::cancel()
{
    d->cancelled = true;
    d->password.clear();
    d->attemptTimer.stop();
    d->reasonTimer.stop();
    if (d->state == Connecting && d->connection)
        d->connection->lowlevel()->requestDisconnect();
}

void QuiboAccountValidator::onCMReady(Tp::PendingOperation *op)
{
    if (op != d->requestOperation)
        return;
    d->requestOperation = nullptr;
    if (op->isError()) {
        qCWarning(lcSetup) << "Quibo  CM error: " << op->errorMessage();
        reportFailure(QStringLiteral("connection_to_service_failed"));
        return;
    }
    // A cancel while the manager got ready ends the attempt quietly.
    if (d->cancelled)
        return;
    requestConnection();
}

void QuiboAccountValidator::requestConnection()
{
    const int pid = int(getpid());
    QVariantMap parameters;
    parameters.insert(QStringLiteral("accid"), pid);
    QString sealed;
    if (SealedText::seal(d->userName, pid, &sealed))
        parameters.insert(QStringLiteral("account"), sealed);
    else
        qCWarning(lcSetup) << "account encryption problem";
    QString password = d->password.reveal();
    if (SealedText::seal(password, pid, &sealed))
        parameters.insert(QStringLiteral("password"), sealed);
    else
        qCWarning(lcSetup) << "password encryption problem";
    SecretText::wipe(password);
    // Sealed, it is not needed here any more; the next attempt is given it anew.
    d->password.clear();
    parameters.insert(QStringLiteral("register"), false);
    if (d->registering) {
        parameters.insert(QStringLiteral("email"), d->email);
        parameters.insert(QStringLiteral("register"), true);
    }
    d->requestOperation = d->manager->lowlevel()->requestConnection(QStringLiteral("quibo"), parameters);
    connect(d->requestOperation, &Tp::PendingOperation::finished, this, &QuiboAccountValidator::onConnectionCreated);
}

void QuiboAccountValidator::onConnectionCreated(Tp::PendingOperation *op)
{
    const bool current = op == d->requestOperation;
    if (current)
        d->requestOperation = nullptr;
    if (op->isError()) {
        if (current)
            reportFailure(QStringLiteral("connection_to_service_failed"));
        return;
    }
    auto *pc = qobject_cast<Tp::PendingConnection *>(op);
    Tp::ConnectionPtr connection = pc ? pc->connection() : Tp::ConnectionPtr();
    if (d->cancelled || !current) {
        qCWarning(lcSetup) << "Validation Cancelled slot called before even a connection got created !!";
        // Nobody will use it: do not leave it open on the service.
        if (connection && connection->isValid())
            connection->lowlevel()->requestDisconnect();
        return;
    }
    if (d->connection)
        disconnect(d->connection.data(), nullptr, this, nullptr);
    d->connection = connection;
    if (!connection || !connection->isValid()) {
        // Leaving the user on a spinning page helps nobody.
        reportFailure(QStringLiteral("connection_to_service_failed"));
        return;
    }
    watchStatus(true);
    d->connectOperation = connection->lowlevel()->requestConnect(Tp::Features());
    d->state = Connecting;
    connect(d->connectOperation, &Tp::PendingOperation::finished, this,
            &QuiboAccountValidator::onConnectionConnected);
    connect(connection.data(), &Tp::DBusProxy::invalidated, this, &QuiboAccountValidator::onConnectionInvalidated);
}

void QuiboAccountValidator::onConnectionConnected(Tp::PendingOperation *op)
{
    if (op != d->connectOperation)
        return;
    d->connectOperation = nullptr;
    if (op->isError()) {
        qCWarning(lcSetup) << "Quibo Connection could not be connected";
        return;
    }
    d->state = Connected;
    d->attemptTimer.stop();
    if (d->registering)
        setAlias();
    connect(d->connection->lowlevel()->requestDisconnect(), &Tp::PendingOperation::finished, this,
            &QuiboAccountValidator::onConnectionDisconnected);
    if (!d->cancelled)
        d->setupContext->reportValidated();
}

void QuiboAccountValidator::setAlias()
{
    if (!d->connection->interfaces().contains(TP_QT_IFACE_CONNECTION_INTERFACE_ALIASING)) {
        qCWarning(lcSetup) << "NULL ALiasing Interface";
        return;
    }
    auto *aliasing = d->connection->optionalInterface<Tp::Client::ConnectionInterfaceAliasingInterface>(
        Tp::OptionalInterfaceFactory<Tp::Connection>::BypassInterfaceCheck);
    if (!aliasing) {
        qCWarning(lcSetup) << "NULL ALiasing Interface";
        return;
    }
    Tp::AliasMap aliases;
    aliases.insert(d->connection->selfHandle(), d->fullName);
    aliasing->SetAliases(aliases);
}

void QuiboAccountValidator::onConnectionInvalidated(Tp::DBusProxy *, const QString &, const QString &)
{
    if (d->state == Connected || d->state == Failed || d->cancelled)
        return;
    d->state = Failed;
    const QString errorName = d->connection->invalidationReason();
    int reason = d->statusReason;
    if (reason < 0)
        reason = reasonForName(errorName);
    if (reason < 0 && isTelepathyError(errorName))
        reason = int(d->connection->statusReason());
    if (reason < 0) {
        d->reasonTimer.start();
        return;
    }
    reportRefusal(uint(reason));
}

void QuiboAccountValidator::onStatusChanged(uint status, uint reason)
{
    if (status != Tp::ConnectionStatusDisconnected)
        return;
    d->statusReason = int(reason);
    if (d->reasonTimer.isActive())
        reportRefusal(reason);
}

void QuiboAccountValidator::watchStatus(bool watch)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!d->watchedPath.isEmpty()) {
        bus.disconnect(d->watchedService, d->watchedPath, TP_QT_IFACE_CONNECTION, QStringLiteral("StatusChanged"),
                       this, SLOT(onStatusChanged(uint, uint)));
        d->watchedService.clear();
        d->watchedPath.clear();
    }
    d->statusReason = -1;
    if (!watch || !d->connection)
        return;
    d->watchedService = d->connection->busName();
    d->watchedPath = d->connection->objectPath();
    bus.connect(d->watchedService, d->watchedPath, TP_QT_IFACE_CONNECTION, QStringLiteral("StatusChanged"), this,
                SLOT(onStatusChanged(uint, uint)));
}

void QuiboAccountValidator::reportRefusal(uint reason)
{
    d->reasonTimer.stop();
    QString name;
    if (d->registering) {
        if (reason == Tp::ConnectionStatusReasonNameInUse) {
            name = QStringLiteral("QuiboNameInUse");
        } else {
            const QVariantMap details = d->connection->errorDetails().allDetails();
            if (details.contains(registrationDetail))
                name = details.value(registrationDetail).toString();
        }
    } else {
        name = reason == Tp::ConnectionStatusReasonAuthenticationFailed ? QStringLiteral("AuthenticationFailed")
                                                                       : QStringLiteral("connection_to_service_failed");
    }
    reportFailure(name);
}

// Nothing is left to do, as the result was handed over when the disconnect was requested.
void QuiboAccountValidator::onConnectionDisconnected(Tp::PendingOperation *)
{
}

void QuiboAccountValidator::onAttemptTimedOut()
{
    if (d->cancelled || d->state == Connected || d->state == Failed)
        return;
    qCWarning(lcSetup) << "Quibo validation timed out after" << d->attemptTimer.interval() << "ms";
    // Whatever is still in flight is dropped and the connection taken down; a
    // connection created later is closed as one made for nobody.
    leaveAttempt();
    d->state = Failed;
    reportFailure(QStringLiteral("connection_to_service_failed"));
}

// Every failure leaves through here. Stopping the timer matters for early failures: their state is
// still Started, so onAttemptTimedOut() would not filter them and would report a second time.
void QuiboAccountValidator::reportFailure(const QString &errorName)
{
    d->attemptTimer.stop();
    // The setup context reported the cancel itself.
    if (d->cancelled)
        return;
    d->setupContext->reportValidationFailure(errorName);
}
