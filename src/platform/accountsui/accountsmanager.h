#ifndef ACCOUNTSUI_ACCOUNTSMANAGER_H
#define ACCOUNTSUI_ACCOUNTSMANAGER_H

namespace Accounts {
class Manager;
}

namespace AccountsUI {

// The process-wide account database.
class AccountsManager
{
public:
    static Accounts::Manager *instance();
};

} // namespace AccountsUI

#endif
