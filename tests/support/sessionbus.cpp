/*
 * Lets tests leave bus calls unanswered, set variables for services the bus will start, and read
 * from /proc whether a process has ended.
 */
#include "sessionbus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFile>

bool SilentService::handleMessage(const QDBusMessage &message, const QDBusConnection &)
{
    // Tells Qt the reply comes later; none is ever sent, so the caller waits until its own time
    // limit.
    message.setDelayedReply(true);
    return true;
}

QString SilentService::introspect(const QString &) const
{
    return QString();
}

bool updateActivationEnvironment(const QMap<QString, QString> &variables)
{
    // The map cannot be sent as an argument until its type is registered.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage update = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    update << QVariant::fromValue(variables);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(update);
    if (reply.type() != QDBusMessage::ReplyMessage)
        qWarning("updating the activation environment failed: %s", qPrintable(reply.errorMessage()));
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool processEnded(uint pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The command name may itself hold ')', so the last one counts: in "42 (a) b) Z 1" it is at 8
    // and the state at 10.
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}
