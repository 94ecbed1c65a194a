#ifndef ACCOUNTSUI_PREREQUISITES_H
#define ACCOUNTSUI_PREREQUISITES_H

#include <QString>

class QDBusConnection;

namespace AccountsUI {

// What must be in order before an account is opened, each found out at once
// rather than after the user typed and waited. Each answer is empty when all
// is well, else the words for the user.

// The account database: $ACCOUNTS/accounts.db, else
// $XDG_CONFIG_HOME/libaccounts-glib/accounts.db.
QString accountDatabasePath();
// It (or the folder a new one goes into) can be written, is not marked
// immutable, and no other program holds a write lock on it.
QString accountDatabaseProblem(const QString &path);
// signond and Mission Control are running or can be started on `bus`.
QString missingServiceProblem(const QDBusConnection &bus);

} // namespace AccountsUI

#endif
