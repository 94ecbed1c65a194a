#include "interfaces.h"

#include "connection.h"
#include "propertiesadaptor.h"

#include <TelepathyQt/DBusObject>

#include <QDBusAbstractAdaptor>

namespace Zephra {

const char PolicyInterfaceName[] = "com.dexol.Telepathy.Connection.Interface.Quibo.CommunicationPolicy";

namespace {

const uint AnyonePolicy = 0;
const uint ContactsOnlyPolicy = 1;

} // namespace

class PolicyAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.dexol.Telepathy.Connection.Interface.Quibo.CommunicationPolicy")
    Q_CLASSINFO("D-Bus Introspection", ""
"  <interface name=\"com.dexol.Telepathy.Connection.Interface.Quibo.CommunicationPolicy\">\n"
"    <property access=\"readwrite\" type=\"u\" name=\"ChatAccessPolicy\"/>\n"
"    <property access=\"readwrite\" type=\"u\" name=\"CallAccessPolicy\"/>\n"
"  </interface>\n"
"")
    Q_PROPERTY(uint ChatAccessPolicy READ chatAccessPolicy WRITE setChatAccessPolicy)
    Q_PROPERTY(uint CallAccessPolicy READ callAccessPolicy WRITE setCallAccessPolicy)

public:
    PolicyAdaptor(PolicyInterface *interface, QObject *parent)
        : QDBusAbstractAdaptor(parent), mInterface(interface)
    {
    }

    uint chatAccessPolicy() { return read(QStringLiteral("ChatAccessPolicy"), mInterface->connection()->user().chatAccessPolicy); }
    uint callAccessPolicy() { return read(QStringLiteral("CallAccessPolicy"), mInterface->connection()->user().callAccessPolicy); }
    void setChatAccessPolicy(uint value) { write(QStringLiteral("ChatAccessPolicy"), value, &UserRecord::chatAccessPolicy); }
    void setCallAccessPolicy(uint value) { write(QStringLiteral("CallAccessPolicy"), value, &UserRecord::callAccessPolicy); }

private:
    void fail(const Tp::DBusError &error)
    {
        PropertiesAdaptor::refuseWrite(error.name(), error.message());
    }

    uint read(const QString &name, const uint &value)
    {
        Tp::DBusError error;
        if (!mInterface->connection()->applyFault(QStringLiteral("Get.") + name, &error))
            fail(error);
        return value;
    }

    void write(const QString &name, uint value, uint UserRecord::*field)
    {
        Tp::DBusError error;
        if (!mInterface->connection()->applyFault(QStringLiteral("Set.") + name, &error)) {
            fail(error);
            return;
        }
        if (value != AnyonePolicy && value != ContactsOnlyPolicy) {
            error.set(TP_QT_ERROR_INVALID_ARGUMENT, QStringLiteral("%1 is 0 (anyone) or 1 (only contacts)").arg(name));
            fail(error);
            return;
        }
        if (!mInterface->connection()->updateUser([field, value](UserRecord &user) { user.*field = value; }, &error))
            fail(error);
    }

    PolicyInterface *mInterface;
};

PolicyInterface::PolicyInterface(QuiboConnection *connection)
    : Tp::AbstractConnectionInterface(QLatin1String(PolicyInterfaceName)), mConnection(connection)
{
}

void PolicyInterface::createAdaptor()
{
    (void) new PolicyAdaptor(this, dbusObject());
    // Refusing a written value needs our own Properties implementation.
    if (!dbusObject()->findChild<PropertiesAdaptor *>(QString(), Qt::FindDirectChildrenOnly))
        (void) new PropertiesAdaptor(dbusObject()->dbusConnection(), dbusObject());
}

} // namespace Zephra

#include "policyinterface.moc"
