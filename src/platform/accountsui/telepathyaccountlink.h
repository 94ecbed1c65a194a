#ifndef ACCOUNTSUI_TELEPATHYACCOUNTLINK_H
#define ACCOUNTSUI_TELEPATHYACCOUNTLINK_H

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace Accounts {
class Account;
}
namespace Tp {
class PendingOperation;
}

namespace AccountsUI {

// Makes a stored IM account known to the Telepathy account manager: creates
// the matching Telepathy account for the connection manager and protocol named
// by the service's "manager" and "protocol" settings, with the service's
// "parameters/..." values (plus "account", the user name) as its parameters,
// those the manager declares for the protocol (the others stay in the account
// database only, and are named in the log),
// enables it, asks for it to be online (now and whenever Mission Control
// starts), and writes its object path into the service's "tmc-uid"; then
// waits (at most connectTimeout() ms) until the first connection is made or
// refused, so that it is not cut off by the end of the process.
// One object, one result: finished(true) or finished(false) with a message.
class TelepathyAccountLink : public QObject
{
    Q_OBJECT
public:
    explicit TelepathyAccountLink(Accounts::Account *account, QObject *parent = nullptr);
    ~TelepathyAccountLink() override;

    // False when the account has no Telepathy service or is linked already.
    static bool needsLink(Accounts::Account *account);

    void start();
    QString objectPath() const;
    static int connectTimeout();

    // Mission Control refuses an account with a parameter its manager does not
    // declare: the part of `parameters` named in `declared`; `leftOut` gets
    // the names of the rest, sorted.
    static QVariantMap declaredParameters(const QVariantMap &parameters, const QStringList &declared,
                                          QStringList *leftOut);

Q_SIGNALS:
    void finished(bool success, const QString &message);

private Q_SLOTS:
    void onManagerReady(Tp::PendingOperation *op);
    void onConnectionManagerReady(Tp::PendingOperation *op);
    void onAccountCreated(Tp::PendingOperation *op);
    void onEnabled(Tp::PendingOperation *op);
    void onAutomatic(Tp::PendingOperation *op);
    void onPresenceRequested(Tp::PendingOperation *op);

private:
    void fail(const QString &message);
    void succeed();
    struct Private;
    Private *const d;
};

} // namespace AccountsUI

#endif
