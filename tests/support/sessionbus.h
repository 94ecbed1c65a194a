#ifndef SESSIONBUS_H
#define SESSIONBUS_H

// What tests do to the private session bus and its services: stand in for a
// daemon that hangs, change the environment services start with, and see a
// service's process end.
#include <QDBusVirtualObject>
#include <QMap>
#include <QString>

// Takes every call and never answers.
class SilentService : public QDBusVirtualObject
{
public:
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &path) const override;
};

// Services the bus starts from now on get these variables.
bool updateActivationEnvironment(const QMap<QString, QString> &variables);

// The process is gone, or a zombie its parent (the bus) has not reaped yet.
bool processEnded(uint pid);

#endif
