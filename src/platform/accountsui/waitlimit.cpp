/*
 * Turns an environment variable into a wait limit, treating unparsable text as unset.
 */
#include "waitlimit.h"

#include <QtGlobal>

namespace AccountsUI {

int waitLimitMs(const char *variable, int defaultMs)
{
    bool ok = false;
    const int limit = qEnvironmentVariableIntValue(variable, &ok);
    return ok && limit > 0 ? limit : defaultMs;
}

} // namespace AccountsUI
