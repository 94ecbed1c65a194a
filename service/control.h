#ifndef ZEPHRA_CONTROL_H
#define ZEPHRA_CONTROL_H

#include <QDBusContext>
#include <QObject>
#include <QStringList>

#include <functional>

namespace Zephra {

class Service;
struct UserRecord;

// The interface name appears again in Q_CLASSINFO, which needs a literal, so the two must be
// changed together.
extern const char ControlObjectPath[];
extern const char ControlInterfaceName[];

// Lets tests set the service's state and inject faults over the bus. Only
// registered when the environment asks for it (QUIBO_SERVICE_CONTROL=1).
class Control : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quibo.zephra.Control")

public:
    explicit Control(Service *service, QObject *parent = nullptr);

public Q_SLOTS:
    void Reset(const QString &seedFile);
    void AddUser(const QString &name, const QString &password, const QString &email);
    QString UserState(const QString &name);
    void SetUserState(const QString &name, const QString &json);
    void SetBalance(const QString &name, int amount, uint scale, const QString &currency);
    void SetForwarding(const QString &name, const QString &identifier);
    void SetFault(const QString &member, const QString &errorName, const QString &message, uint delayMs, int count);
    void RefuseConnect(const QString &errorName, uint reason, uint statusDelayMs, int count);
    void ClearFaults();
    void EndConnections(const QString &errorName, uint reason);
    QStringList Connections();
    void Exit(int code);

private:
    // Change returns false to abandon the edit, and must then have sent the error reply itself.
    bool store(const QString &name, const std::function<bool(UserRecord &)> &change);
    // Used for the directory and the connections, so the service has to outlive this object.
    Service *mService;
};

} // namespace Zephra

#endif
