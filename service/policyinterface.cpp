/*
 * Serves two numeric access settings of the signed-in user, for chat and for calls, as writable
 * D-Bus properties. Reads come from the connection's user record and writes go back through
 * updateUser(). The getters and setters cannot return an error, so a refusal is left with
 * PropertiesAdaptor::refuseWrite(), and the Properties call in progress turns it into the error
 * reply. createAdaptor() therefore puts both adaptors on one D-Bus object.
 */
#include "interfaces.h"

#include "connection.h"
#include "extensionadaptors.h"
#include "propertiesadaptor.h"

#include <TelepathyQt/DBusObject>

namespace Zephra {

namespace {

const uint AnyonePolicy = 0;
const uint ContactsOnlyPolicy = 1;

} // namespace

// The D-Bus side (names, introspection, properties) is generated from the
// interface's XML; this is what the service does with it.
class PolicyAdaptor : public KelvoTp::Service::ConnectionInterfaceQuiboCommunicationPolicyAdaptor
{
public:
    // Without Q_OBJECT in this class, metaObject() is that of the generated base. Adding the macro
    // would move propertyOffset() past the inherited properties, and PropertiesAdaptor would
    // answer UnknownProperty for them.
    PolicyAdaptor(PolicyInterface *interface, QObject *parent)
        : ConnectionInterfaceQuiboCommunicationPolicyAdaptor(parent), mInterface(interface)
    {
    }

    uint chatAccessPolicy() const override
    {
        return read(QStringLiteral("ChatAccessPolicy"), mInterface->connection()->user().chatAccessPolicy);
    }
    uint callAccessPolicy() const override
    {
        return read(QStringLiteral("CallAccessPolicy"), mInterface->connection()->user().callAccessPolicy);
    }
    void setChatAccessPolicy(uint value) override
    {
        write(QStringLiteral("ChatAccessPolicy"), value, &UserRecord::chatAccessPolicy);
    }
    void setCallAccessPolicy(uint value) override
    {
        write(QStringLiteral("CallAccessPolicy"), value, &UserRecord::callAccessPolicy);
    }

private:
    static void fail(const Tp::DBusError &error)
    {
        PropertiesAdaptor::refuseWrite(error.name(), error.message());
    }

    uint read(const QString &name, const uint &value) const
    {
        Tp::DBusError error;
        // After fail() the value is still returned, but Get() and GetAll() drop it once they see
        // the refusal.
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
        // Writing 2 ends here: nothing is stored and Set() replies with the InvalidArgument error.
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
    : Tp::AbstractConnectionInterface(KelvoTp::Service::ConnectionInterfaceQuiboCommunicationPolicyAdaptor::staticInterfaceName())
    , mConnection(connection)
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
