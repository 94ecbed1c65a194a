/*
 * Answers org.freedesktop.DBus.Properties calls by finding the sibling adaptor with the requested
 * interface name and using its Qt properties through the meta-object. Since a getter or setter
 * cannot return an error, a refusal travels through two file-wide strings: the caller clears the
 * name, runs the property code, then checks whether refuseWrite() has filled it. This needs the
 * property code to have finished before the check. An error goes out as a message of its own in
 * place of the normal reply.
 */
#include "propertiesadaptor.h"

#include <QMetaProperty>

namespace Zephra {

namespace {

const QString InvalidArgument = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString UnknownInterface = QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface");
const QString UnknownProperty = QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
const QString ReadOnly = QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly");

// The refusal of the writer running now; the service has one thread.
QString gRefusalName;
QString gRefusalMessage;

QString interfaceOf(const QObject *adaptor)
{
    const QMetaObject *meta = adaptor->metaObject();
    const int index = meta->indexOfClassInfo("D-Bus Interface");
    return index < 0 ? QString() : QString::fromLatin1(meta->classInfo(index).value());
}

} // namespace

PropertiesAdaptor::PropertiesAdaptor(const QDBusConnection &bus, QObject *object)
    : QDBusAbstractAdaptor(object), mBus(bus)
{
}

void PropertiesAdaptor::refuseWrite(const QString &errorName, const QString &message)
{
    gRefusalName = errorName;
    gRefusalMessage = message;
}

QObject *PropertiesAdaptor::adaptorFor(const QString &interfaceName) const
{
    for (QObject *child : parent()->children()) {
        // Leaving out this object means that asking for the Properties interface itself gives
        // UnknownInterface.
        if (child != this && qobject_cast<QDBusAbstractAdaptor *>(child) && interfaceOf(child) == interfaceName)
            return child;
    }
    return nullptr;
}

void PropertiesAdaptor::fail(const QDBusMessage &message, const QString &errorName, const QString &text)
{
    // The delayed-reply mark keeps QtDBus from sending the slot's return value, so the empty
    // values returned after fail() do not reach the caller as a second reply.
    message.setDelayedReply(true);
    mBus.send(message.createErrorReply(errorName, text));
}

QDBusVariant PropertiesAdaptor::Get(const QString &interfaceName, const QString &name, const QDBusMessage &message)
{
    QObject *adaptor = adaptorFor(interfaceName);
    if (!adaptor) {
        fail(message, UnknownInterface, QStringLiteral("no interface %1 here").arg(interfaceName));
        return QDBusVariant();
    }
    const int index = adaptor->metaObject()->indexOfProperty(name.toLatin1().constData());
    // indexOfProperty() gives -1 for an unknown name and an index below the offset for an
    // inherited one, such as objectName, so one comparison rejects both.
    if (index < adaptor->metaObject()->propertyOffset()) {
        fail(message, UnknownProperty, QStringLiteral("no property %1 in %2").arg(name, interfaceName));
        return QDBusVariant();
    }
    // Only the name is tested afterwards, so a refusal left from an earlier call would fail this
    // one if it were not cleared.
    gRefusalName.clear();
    const QVariant value = adaptor->metaObject()->property(index).read(adaptor);
    if (!gRefusalName.isEmpty()) {
        fail(message, gRefusalName, gRefusalMessage);
        return QDBusVariant();
    }
    return QDBusVariant(value);
}

QVariantMap PropertiesAdaptor::GetAll(const QString &interfaceName, const QDBusMessage &message)
{
    QObject *adaptor = adaptorFor(interfaceName);
    if (!adaptor) {
        fail(message, UnknownInterface, QStringLiteral("no interface %1 here").arg(interfaceName));
        return QVariantMap();
    }
    QVariantMap all;
    const QMetaObject *meta = adaptor->metaObject();
    gRefusalName.clear();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (p.isReadable())
            all.insert(QString::fromLatin1(p.name()), p.read(adaptor));
    }
    // One refused property fails the whole call; with several, the last refusal is the one
    // reported.
    if (!gRefusalName.isEmpty()) {
        fail(message, gRefusalName, gRefusalMessage);
        return QVariantMap();
    }
    return all;
}

void PropertiesAdaptor::Set(const QString &interfaceName, const QString &name, const QDBusVariant &value,
                            const QDBusMessage &message)
{
    QObject *adaptor = adaptorFor(interfaceName);
    if (!adaptor) {
        fail(message, UnknownInterface, QStringLiteral("no interface %1 here").arg(interfaceName));
        return;
    }
    const QMetaObject *meta = adaptor->metaObject();
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    if (index < meta->propertyOffset()) {
        fail(message, UnknownProperty, QStringLiteral("no property %1 in %2").arg(name, interfaceName));
        return;
    }
    const QMetaProperty p = meta->property(index);
    if (!p.isWritable()) {
        fail(message, ReadOnly, QStringLiteral("%1 cannot be written").arg(name));
        return;
    }
    QVariant v = value.variant();
    // The types must match exactly, because QMetaProperty::write() would otherwise try to convert.
    // An int 1 sent for a uint property is refused.
    if (v.userType() != p.userType()) {
        fail(message, InvalidArgument, QStringLiteral("%1 has another type").arg(name));
        return;
    }
    gRefusalName.clear();
    p.write(adaptor, v);
    if (!gRefusalName.isEmpty())
        fail(message, gRefusalName, gRefusalMessage);
}

} // namespace Zephra
