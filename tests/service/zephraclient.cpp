/*
 * Drives the service over the session bus on behalf of the tests. Sign-in parameters are sealed
 * for this process and handed to Client::connect(), which requests a connection, asks it to
 * connect and collects what happens in an Outcome. A BusListener writes into that Outcome straight
 * from bus signals while connect() waits. The control calls go to a separate object of the same
 * service and put it back to a known state between tests.
 */
#include "zephraclient.h"

#include "sealedtext.h"

#include <TelepathyQt/ChannelFactory>
#include <TelepathyQt/ConnectionFactory>
#include <TelepathyQt/ConnectionLowlevel>
#include <TelepathyQt/ConnectionManagerLowlevel>
#include <TelepathyQt/ContactFactory>
#include <TelepathyQt/PendingConnection>
#include <TelepathyQt/PendingReady>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

namespace ZephraTest {

const char BusName[] = "org.freedesktop.Telepathy.ConnectionManager.zephra";
const char DemoName[] = "demo.user";
const char DemoPassword[] = "Quibo-Demo-1";

// An empty result means that sealing failed; the callers here pass it on unchecked.
QString sealed(const QString &text, int pid)
{
    QString result;
    return SealedText::seal(text, pid, &result) ? result : QString();
}

QVariantMap signInParameters(const QString &name, const QString &password)
{
    // One pid serves as accid and as the sealing pid of both texts; the service refuses a request
    // in which they disagree.
    const int pid = getpid();
    QVariantMap p;
    p.insert(QStringLiteral("accid"), pid);
    p.insert(QStringLiteral("account"), sealed(name, pid));
    p.insert(QStringLiteral("password"), sealed(password, pid));
    p.insert(QStringLiteral("register"), false);
    return p;
}

QVariantMap registrationParameters(const QString &name, const QString &password, const QString &email)
{
    QVariantMap p = signInParameters(name, password);
    p.insert(QStringLiteral("email"), email);
    // Inserting under an existing key replaces its value, so this turns the false from
    // signInParameters() into true.
    p.insert(QStringLiteral("register"), true);
    return p;
}

QDBusMessage control(const QString &method, const QVariantList &args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(BusName),
                                                       QStringLiteral("/org/quibo/zephra/Control"),
                                                       QStringLiteral("org.quibo.zephra.Control"), method);
    call.setArguments(args);
    // Blocks without running the event loop, so bus signals that arrive meanwhile are delivered
    // later. A failure or a timeout after 20 seconds comes back as an error message, which
    // controlOk() checks for.
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 20000);
}

bool controlOk(const QString &method, const QVariantList &args)
{
    const QDBusMessage reply = control(method, args);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qWarning().noquote() << "control" << method << "failed:" << reply.errorName() << reply.errorMessage();
        return false;
    }
    return true;
}

StatusWatch::StatusWatch()
{
    // The empty service and path match any sender and any object, so connections made later are
    // covered too. The slot takes no arguments, so status and reason are dropped.
    QDBusConnection::sessionBus().connect(QString(), QString(), QStringLiteral("org.freedesktop.Telepathy.Connection"),
                                          QStringLiteral("StatusChanged"), this, SLOT(relay()));
}

StatusWatch::~StatusWatch()
{
    // The arguments have to be the same as in the constructor for the subscription to be found.
    QDBusConnection::sessionBus().disconnect(QString(), QString(),
                                             QStringLiteral("org.freedesktop.Telepathy.Connection"),
                                             QStringLiteral("StatusChanged"), this, SLOT(relay()));
}

void StatusWatch::relay()
{
    Q_EMIT changed();
}

bool resetService()
{
    // Faults are cleared first, and a failure there skips the Reset. The seed is taken from this
    // process's own environment.
    return controlOk(QStringLiteral("ClearFaults"))
        && controlOk(QStringLiteral("Reset"), {qEnvironmentVariable("QUIBO_SERVICE_SEED")});
}

bool finishes(Tp::PendingOperation *op, int timeoutMs)
{
    QSignalSpy done(op, &Tp::PendingOperation::finished);
    // An operation that has finished already will not emit again, so it is not waited for. A
    // timeout returns false without a log line; an error is logged.
    if (!op->isFinished() && !done.wait(timeoutMs))
        return false;
    if (op->isError())
        qWarning().noquote() << "operation failed:" << op->errorName() << op->errorMessage();
    return !op->isError();
}

BusListener::BusListener(Outcome *outcome)
    : mOutcome(outcome)
{
}

void BusListener::onError(const QString &name, const QVariantMap &details)
{
    mOutcome->errorName = name;
    mOutcome->details = details;
}

void BusListener::onStatus(uint status, uint reason)
{
    mOutcome->status = status;
    // The reason is kept for the final status alone, so one sent with an earlier change is not
    // mistaken for it. The flag is set before the signal goes out, for a caller that starts to
    // wait after the event.
    if (status == Tp::ConnectionStatusDisconnected) {
        mOutcome->reason = reason;
        gone = true;
        Q_EMIT disconnected();
    }
}

QDBusMessage callConnection(const Tp::ConnectionPtr &connection, const QString &interface, const QString &method,
                            const QVariantList &args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(connection->busName(), connection->objectPath(), interface, method);
    call.setArguments(args);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 20000);
}

Client::Client(const Tp::Features &contactFeatures)
{
    // The connection factory asks for no features; connect() passes the wanted ones with each
    // request. Contact features are fixed for the life of the Client.
    mManager = Tp::ConnectionManager::create(
        QDBusConnection::sessionBus(), QStringLiteral("zephra"),
        Tp::ConnectionFactory::create(QDBusConnection::sessionBus(), Tp::Features()),
        Tp::ChannelFactory::create(QDBusConnection::sessionBus()), Tp::ContactFactory::create(contactFeatures));
}

bool Client::ready()
{
    if (mManager->isReady())
        return true;
    return finishes(mManager->becomeReady());
}

Outcome Client::connect(const QVariantMap &parameters, const Tp::Features &features)
{
    Outcome outcome;
    Tp::PendingConnection *request = mManager->lowlevel()->requestConnection(QStringLiteral("quibo"), parameters);
    QSignalSpy requested(request, &Tp::PendingOperation::finished);
    // A timeout leaves requestError empty, which tells it apart from a refusal, where the error
    // name is filled in.
    if (!requested.wait(20000))
        return outcome;
    if (request->isError()) {
        outcome.requestError = request->errorName();
        return outcome;
    }
    outcome.requested = true;
    Tp::ConnectionPtr connection = request->connection();

    // Listen on the bus ourselves: the proxy stops listening at ConnectionError
    // and may miss the status reason that follows.
    BusListener listener(&outcome);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Both subscriptions are made before requestConnect(), so a quick refusal cannot slip past.
    // The listener writes to the local outcome, which is declared earlier and so outlives it.
    bus.connect(connection->busName(), connection->objectPath(), TP_QT_IFACE_CONNECTION,
                QStringLiteral("ConnectionError"), &listener, SLOT(onError(QString,QVariantMap)));
    bus.connect(connection->busName(), connection->objectPath(), TP_QT_IFACE_CONNECTION,
                QStringLiteral("StatusChanged"), &listener, SLOT(onStatus(uint,uint)));

    Tp::PendingOperation *connect = connection->lowlevel()->requestConnect(features);
    QSignalSpy connected(connect, &Tp::PendingOperation::finished);
    // After a timeout the outcome has requested set and connected unset, with whatever status the
    // listener has seen so far.
    if (!connected.wait(20000) && connected.isEmpty())
        return outcome;
    if (!connect->isError() && connection->status() == Tp::ConnectionStatusConnected) {
        outcome.connected = true;
        // Set by hand, because the listener's own StatusChanged may not have been delivered yet.
        outcome.status = Tp::ConnectionStatusConnected;
        outcome.connection = connection;
        return outcome;
    }
    QSignalSpy gone(&listener, &BusListener::disconnected);
    // The Disconnected status may have come while the operation was being waited for; the flag
    // then stands in for the signal that this new spy did not see.
    if (!listener.gone)
        gone.wait(20000);
    return outcome;
}

bool Client::disconnect(const Tp::ConnectionPtr &connection)
{
    // A null connection or one already gone counts as disconnected, so a test may call this
    // without checking first.
    if (!connection || !connection->isValid())
        return true;
    QSignalSpy invalidated(connection.data(), &Tp::DBusProxy::invalidated);
    // The connection goes before the reply to Disconnect comes; the operation
    // is waited for too, so none is left unfinished when a test ends.
    QSignalSpy finished(connection->lowlevel()->requestDisconnect(), &Tp::PendingOperation::finished);
    // The second half covers a connection that became invalid without the wait seeing the signal.
    const bool gone = invalidated.wait(20000) || !connection->isValid();
    if (finished.isEmpty())
        finished.wait(20000);
    return gone;
}

Tp::ContactInfoField infoField(const QString &name, const QStringList &parameters, const QStringList &values)
{
    Tp::ContactInfoField f;
    f.fieldName = name;
    f.parameters = parameters;
    f.fieldValue = values;
    return f;
}

// Keeps the order of fields, parameters and values. A field tel with parameter type=home and
// values 1 and 2 gives "tel[type=home]=1|2", and a space separates it from the next field.
QString infoFieldsText(const Tp::ContactInfoFieldList &fields)
{
    QStringList parts;
    for (const Tp::ContactInfoField &f : fields)
        parts << f.fieldName + QLatin1Char('[') + f.parameters.join(QLatin1Char(',')) + QStringLiteral("]=")
                     + f.fieldValue.join(QLatin1Char('|'));
    return parts.join(QLatin1Char(' '));
}

} // namespace ZephraTest
