/*
 * Creates the account manager on first use and leaves its deletion to the application object.
 */
#include "accountsmanager.h"

#include <Accounts/Manager>
#include <QCoreApplication>

namespace AccountsUI {

Accounts::Manager *AccountsManager::instance()
{
    static Accounts::Manager *manager = nullptr;
    if (!manager) {
        manager = new Accounts::Manager(QCoreApplication::instance());
        // Clearing the pointer makes a later call create a new manager instead of returning a
        // deleted one.
        QObject::connect(manager, &QObject::destroyed, [] { manager = nullptr; });
    }
    return manager;
}

} // namespace AccountsUI
