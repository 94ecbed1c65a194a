#include "accountsmanager.h"

#include <Accounts/Manager>
#include <QCoreApplication>

namespace AccountsUI {

Accounts::Manager *AccountsManager::instance()
{
    static Accounts::Manager *manager = nullptr;
    if (!manager) {
        // Without the other processes' change notices: nothing here follows
        // them (what this process changes it hears of through its own
        // accounts), and they cost the library its own bus connection and
        // threads.
        manager = new Accounts::Manager(Accounts::Manager::DisableNotifications, QCoreApplication::instance());
        QObject::connect(manager, &QObject::destroyed, [] { manager = nullptr; });
    }
    return manager;
}

} // namespace AccountsUI
