#ifndef QUIBOACCOUNTVALIDATOR_H
#define QUIBOACCOUNTVALIDATOR_H

#include <QObject>
#include <QString>

#include <TelepathyQt/Connection>
#include <TelepathyQt/ConnectionManager>

class QuiboAccountSetupContext;
class SecretText;
namespace Tp {
class PendingOperation;
class DBusProxy;
}

// Proves a Quibo name and password, or registers a new account, by bringing a
// connection online through the connection manager and taking it down again.
class QuiboAccountValidator : public QObject
{
    Q_OBJECT
public:
    // The setup context is kept as a plain pointer and not owned, so it must stay alive while an
    // attempt can still report.
    QuiboAccountValidator(const QString &managerName, QuiboAccountSetupContext *setupContext,
                          QObject *parent = nullptr);
    ~QuiboAccountValidator() override;

    void setUserName(const QString &userName);
    // Copied into the validator's own guarded memory until it is sealed for
    // the connection request, or the attempt is cancelled.
    void setPassword(const SecretText &password);
    void setFullName(const QString &fullName);
    void setEmail(const QString &email);
    void setRegister(bool registering);

    QString userName() const;
    QString fullName() const;
    QString email() const;
    bool isRegister() const;
    // Returns 0 before connecting, 1 while connecting, 2 once connected and 3 after a lost
    // connection or a timeout.
    int state() const;

    void validate();
    void cancel();

private Q_SLOTS:
    void onCMReady(Tp::PendingOperation *op);
    void onConnectionCreated(Tp::PendingOperation *op);
    void onConnectionConnected(Tp::PendingOperation *op);
    void onConnectionInvalidated(Tp::DBusProxy *proxy, const QString &reason, const QString &message);
    void onConnectionDisconnected(Tp::PendingOperation *op);
    void onAttemptTimedOut();
    void onStatusChanged(uint status, uint reason);

private:
    void leaveAttempt();
    void requestConnection();
    void setAlias();
    void reportFailure(const QString &errorName);
    void reportRefusal(uint reason);
    void watchStatus(bool watch);

    struct Private;
    Private *const d;
};

#endif
