#ifndef ACCOUNTSUI_NETWORKSESSIONMANAGER_H
#define ACCOUNTSUI_NETWORKSESSIONMANAGER_H

#include <QObject>

namespace AccountsUI {

// Brings up a network session before a plugin talks to its service. The
// session is ready when the machine has a usable network interface (the
// loopback one is enough for a service on this machine). Tests and demos can
// make it late or failing: setBehaviour(), or ACCOUNTSUI_NETWORK_SESSION set to
// "ready", "late:<ms>" or "fail".
class NetworkSessionManager : public QObject
{
    Q_OBJECT
public:
    enum ErrorType {
        NoError = 0,
        NoNetwork,
        SessionFailed
    };
    Q_ENUM(ErrorType)

    enum Behaviour {
        Detect = 0,
        Ready,
        Late,
        Fail
    };

    explicit NetworkSessionManager(QObject *parent = nullptr);
    ~NetworkSessionManager() override;

    bool isSessionReady() const;
    void startSession();
    void stopSession();

    // Process-wide behaviour of new and existing managers.
    static void setBehaviour(Behaviour behaviour, int delayMs = 0);
    static Behaviour behaviour();

Q_SIGNALS:
    void sessionReady();
    void error(AccountsUI::NetworkSessionManager::ErrorType type);

private:
    struct Private;
    Private *const d;
};

} // namespace AccountsUI

#endif
