#ifndef ACCOUNTSUI_UNFINISHEDSAVES_H
#define ACCOUNTSUI_UNFINISHEDSAVES_H

#include <QString>

namespace Accounts {
class Account;
}

namespace AccountsUI {

// A lock every plugin process of the session shares while it saves a new
// account, and one process holds alone while it clears what ended processes
// left: the clean-up never takes away a save still in progress. The kernel
// lets go of it when the process ends, however it ends.
class SaveLock
{
public:
    enum Mode { Shared, Alone };
    // Waits at most `waitMs` for it.
    SaveLock(Mode mode, int waitMs);
    ~SaveLock();
    bool isHeld() const;
    static QString path();

private:
    Q_DISABLE_COPY(SaveLock)
    int m_fd = -1;
};

// A new account is written to the account database before it is made known
// to Mission Control and written again: between the two it carries a mark,
// so that what a process ended in between left is found at the next start
// and undone, in the order that leaves the mark for last: the Mission Control
// account, the signond identity, the database entry.
namespace UnfinishedSaves {

QString markKey();
// Sets the mark on `account` (global settings), to be written with it.
void mark(Accounts::Account *account);
void unmark(Accounts::Account *account);

// Undoes every marked account, then removes the identities of
// `credentialsToken` (none when empty) that no account names; not while
// another process is saving an account. Each wait on another process is
// bounded. The number of accounts undone, -1 when another process holds the
// lock.
int cleanUp(const QString &credentialsToken = QString());

} // namespace UnfinishedSaves

} // namespace AccountsUI

#endif
