#ifndef ZEPHRA_PROPERTIESADAPTOR_H
#define ZEPHRA_PROPERTIESADAPTOR_H

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

namespace Zephra {

// org.freedesktop.DBus.Properties for a connection object, over the Qt
// properties of its adaptors. QtDBus's own handling cannot refuse a written
// value with an error; this one lets a property's adaptor do that through
// checkWrite().
class PropertiesAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")

public:
    PropertiesAdaptor(const QDBusConnection &bus, QObject *object);

    // Set by an adaptor's property writer that refuses the value.
    static void refuseWrite(const QString &errorName, const QString &message);

public Q_SLOTS:
    QDBusVariant Get(const QString &interfaceName, const QString &name, const QDBusMessage &message);
    QVariantMap GetAll(const QString &interfaceName, const QDBusMessage &message);
    void Set(const QString &interfaceName, const QString &name, const QDBusVariant &value,
             const QDBusMessage &message);

private:
    QObject *adaptorFor(const QString &interfaceName) const;
    void fail(const QDBusMessage &message, const QString &errorName, const QString &text);
    QDBusConnection mBus;
};

} // namespace Zephra

#endif
