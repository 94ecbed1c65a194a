/*
 * Lets a caller on the bus steer the running service: rewrite user records, plan faults, end
 * connections and stop the process. Record changes go through store() or straight to the
 * UserDirectory, and live connections pick them up from the directory's signals. Planned faults
 * wait in the shared Faults object until a connection takes them, as QuiboConnection does for
 * Connect. Failures are answered with a D-Bus error reply, so a plain return value means nothing
 * after one.
 */
#include "control.h"

#include "accountrules.h"
#include "connection.h"
#include "faults.h"
#include "service.h"
#include "userdirectory.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QJsonDocument>
#include <QTimer>

namespace Zephra {

const char ControlObjectPath[] = "/org/quibo/zephra/Control";
const char ControlInterfaceName[] = "org.quibo.zephra.Control";

namespace {
const QString InvalidArgument = QStringLiteral("org.freedesktop.Telepathy.Error.InvalidArgument");
}

Control::Control(Service *service, QObject *parent)
    : QObject(parent), mService(service)
{
}

// Edits a copy and writes it back only if change returns true. A change that returns false must
// have sent its own error reply, because none is added here. It runs before store() returns, so
// callers may capture locals by reference.
bool Control::store(const QString &name, const std::function<bool(UserRecord &)> &change)
{
    UserRecord record;
    if (mService->directory()->find(name, &record) != UserDirectory::Found) {
        sendErrorReply(InvalidArgument, QStringLiteral("no usable record for %1").arg(name));
        return false;
    }
    if (!change(record))
        return false;
    QString problem;
    if (!mService->directory()->update(record, &problem)) {
        sendErrorReply(QStringLiteral("org.freedesktop.Telepathy.Error.ServiceBusy"), problem);
        return false;
    }
    return true;
}

// Live connections listen for the directory's wasReset and end themselves with a lost connection.
void Control::Reset(const QString &seedFile)
{
    QString problem;
    if (!mService->directory()->reset(seedFile, &problem))
        sendErrorReply(InvalidArgument, problem);
}

void Control::AddUser(const QString &name, const QString &password, const QString &email)
{
    UserRecord record;
    record.name = Rules::normalizedName(name);
    record.alias = record.name;
    record.email = email;
    // The rule is applied to the normalised name, while the reply quotes the name as it was sent.
    if (!Rules::nameError(record.name).isEmpty()) {
        sendErrorReply(InvalidArgument, QStringLiteral("%1 is not a Quibo name").arg(name));
        return;
    }
    if (!password.isEmpty())
        record.passwordHash = UserDirectory::hashPassword(password);
    QString problem;
    if (!mService->directory()->create(record, &problem))
        sendErrorReply(InvalidArgument, problem);
}

QString Control::UserState(const QString &name)
{
    UserRecord record;
    if (mService->directory()->find(name, &record) != UserDirectory::Found) {
        sendErrorReply(InvalidArgument, QStringLiteral("no usable record for %1").arg(name));
        return QString();
    }
    // The hash is cleared in the local copy only; the stored record keeps it.
    record.passwordHash.clear();
    return QString::fromUtf8(QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact));
}

void Control::SetUserState(const QString &name, const QString &json)
{
    store(name, [this, &json](UserRecord &record) {
        const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
        QJsonObject object = doc.object();
        // The record keeps its name and password; everything else is replaced.
        object[QStringLiteral("name")] = record.name;
        UserRecord replaced;
        QString problem;
        // For text that is no JSON object fromJson() is not run, so problem stays empty and the
        // fixed message is sent.
        if (!doc.isObject() || !UserRecord::fromJson(object, QString(), &replaced, &problem)) {
            sendErrorReply(InvalidArgument, problem.isEmpty() ? QStringLiteral("not a JSON object") : problem);
            return false;
        }
        replaced.passwordHash = record.passwordHash;
        record = replaced;
        return true;
    });
}

void Control::SetBalance(const QString &name, int amount, uint scale, const QString &currency)
{
    store(name, [=](UserRecord &record) {
        record.balanceAmount = amount;
        record.balanceScale = scale;
        record.balanceCurrency = currency;
        return true;
    });
}

void Control::SetForwarding(const QString &name, const QString &identifier)
{
    // An empty identifier turns forwarding off. Anything else must normalise to a name or a
    // number, or the record is left alone.
    const QString normal = identifier.isEmpty() ? QString() : Rules::normalizedIdentifier(identifier);
    if (!identifier.isEmpty() && normal.isEmpty()) {
        sendErrorReply(InvalidArgument, QStringLiteral("not a Quibo name or a phone number"));
        return;
    }
    store(name, [&normal](UserRecord &record) {
        record.forwarding = normal;
        return true;
    });
}

void Control::SetFault(const QString &member, const QString &errorName, const QString &message, uint delayMs,
                       int count)
{
    if (member.isEmpty() || count == 0) {
        sendErrorReply(InvalidArgument, QStringLiteral("a fault needs a member and a count other than 0"));
        return;
    }
    Faults::Fault fault;
    fault.errorName = errorName;
    fault.message = message;
    fault.delayMs = delayMs;
    // Any negative count is stored as -1, so -5 and -1 mean the same; 0 was refused above.
    fault.remaining = count < 0 ? -1 : count;
    Faults::instance().set(member, fault);
}

void Control::RefuseConnect(const QString &errorName, uint reason, uint statusDelayMs, int count)
{
    if (errorName.isEmpty() || count == 0) {
        sendErrorReply(InvalidArgument, QStringLiteral("a refusal needs an error name and a count other than 0"));
        return;
    }
    Faults::Fault fault;
    fault.errorName = errorName;
    fault.remaining = count < 0 ? -1 : count;
    // doConnect() uses a reason of 0 as given and does not derive one from the error name; only a
    // negative value makes it do that.
    fault.reason = int(reason);
    fault.statusDelayMs = statusDelayMs;
    // The key must match the one doConnect() takes its fault under.
    Faults::instance().set(QStringLiteral("Connect"), fault);
}

void Control::ClearFaults()
{
    Faults::instance().clear();
}

// No status delay is passed, so ConnectionError and the status change follow each other at once. A
// connection already on its way out keeps its first error.
void Control::EndConnections(const QString &errorName, uint reason)
{
    for (const QuiboConnectionPtr &connection : mService->connections())
        connection->end(errorName, reason);
}

QStringList Control::Connections()
{
    QStringList paths;
    for (const QuiboConnectionPtr &connection : mService->connections()) {
        // Leaves out connections not yet started as well as ended ones; one whose status change is
        // still delayed is listed until it happens.
        if (connection->status() != Tp::ConnectionStatusDisconnected)
            paths << connection->objectPath();
    }
    return paths;
}

void Control::Exit(int code)
{
    // Answer first, then go: clients see the service vanish from the bus.
    QTimer::singleShot(0, qApp, [code] { QCoreApplication::exit(code); });
}

} // namespace Zephra
