#ifndef ZEPHRA_MANAGERGUARD_H
#define ZEPHRA_MANAGERGUARD_H

#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <memory>

namespace Tp {
class BaseConnectionManager;
}

namespace Zephra {

// Stands at the connection manager's object path in front of the service
// library's own object, which moves to a path of its own: a
// RequestConnection that names a CredentialsId is answered only for the
// callers the policy names (Mission Control, the plugin); every other call
// goes on to the library as it came. The service library gives its
// connection callback no caller to ask about.
class ManagerGuard : public QDBusVirtualObject
{
    Q_OBJECT
public:
    explicit ManagerGuard(QObject *parent = nullptr);
    ~ManagerGuard() override;

    // Takes the manager's place on its bus once it is registered.
    bool install(Tp::BaseConnectionManager *manager);

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &path) const override;

private Q_SLOTS:
    void relaySignal(const QDBusMessage &signal);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Zephra

#endif
