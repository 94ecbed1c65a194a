/*
 * Defines the one category object behind this folder's lcWeb messages.
 */
#include "weblog.h"

Q_LOGGING_CATEGORY(lcWeb, "quibo.web")
