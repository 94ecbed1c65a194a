#ifndef ACCOUNTSFIXTURE_H
#define ACCOUNTSFIXTURE_H

#include <QList>
#include <QString>
#include <QTemporaryDir>

class QProcess;
namespace Accounts {
class Account;
class Manager;
}

// A private account database for one test process: the provider and service
// files of the build plus a second IM provider ("otherim"), so that
// "same provider" rules can be told apart. Call setUp() before anything
// creates an Accounts::Manager.
class AccountsFixture
{
public:
    static bool setUp();
    static Accounts::Manager *manager();

    // Creates and saves an account; enabled globally and in its first service.
    static Accounts::Account *createAccount(const QString &provider, const QString &username,
                                            bool enabled = true, const QString &displayName = QString());
    // Saves `account` and waits for the database to answer.
    static bool sync(Accounts::Account *account);
    // Removes every account.
    static void clear();
    // The ids of the enabled accounts, as another reader of the database
    // (ag-tool) sees them.
    static QList<unsigned> enabledOnDisk();
    // Makes `locker` another process that holds the account database locked
    // for writing until it is killed; true once the lock is held.
    static bool lockDatabase(QProcess *locker);
};

#endif
