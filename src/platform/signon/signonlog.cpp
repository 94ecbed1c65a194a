/*
 * Defines the logging category that the signon sources write to.
 */
#include "signonlog.h"

Q_LOGGING_CATEGORY(lcSignon, "signon")
