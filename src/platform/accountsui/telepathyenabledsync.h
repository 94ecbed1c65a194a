#ifndef ACCOUNTSUI_TELEPATHYENABLEDSYNC_H
#define ACCOUNTSUI_TELEPATHYENABLEDSYNC_H

#include <Accounts/Account>
#include <QObject>

namespace Accounts {
class Manager;
}
namespace Tp {
class PendingOperation;
}

namespace AccountsUI {

// Keeps the Telepathy account manager's Enabled of every linked IM account
// (the service's "tmc-uid") in step with the account database: an account
// disabled there, by this process or another, goes offline in Telepathy too.
// It follows each saved account (synced()) and the database's enabled events.
class TelepathyEnabledSync : public QObject
{
    Q_OBJECT
public:
    explicit TelepathyEnabledSync(Accounts::Manager *manager, QObject *parent = nullptr);
    ~TelepathyEnabledSync() override;

    // Starts following `account` at once (accounts of the manager's IM list
    // are followed from construction).
    void watch(Accounts::Account *account);
    // Brings Telepathy in step with the account now.
    void update(Accounts::AccountId id);

    // Updates sent but not answered yet.
    bool isBusy() const;

    // Enabled, in the database's sense, for the IM service: the account and
    // its first service.
    static bool enabledForService(Accounts::Account *account);

Q_SIGNALS:
    // No update is outstanding any more.
    void idle();
    // One account's Telepathy Enabled was set (or could not be).
    void updated(Accounts::AccountId id, bool enabled, bool success);

private Q_SLOTS:
    void onManagerReady(Tp::PendingOperation *op);

private:
    void apply(Accounts::AccountId id);
    void finishOne();
    struct Private;
    Private *const d;
};

} // namespace AccountsUI

#endif
