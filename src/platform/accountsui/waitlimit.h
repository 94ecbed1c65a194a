#ifndef ACCOUNTSUI_WAITLIMIT_H
#define ACCOUNTSUI_WAITLIMIT_H

namespace AccountsUI {

// How long to wait for another process (a daemon, a service, the account
// database): the milliseconds in the environment variable `variable` when it
// holds a number above 0, otherwise `defaultMs`.
int waitLimitMs(const char *variable, int defaultMs);

} // namespace AccountsUI

#endif
