/*
 * Defines the one category object behind this folder's lcStore messages.
 */
#include "storelog.h"

Q_LOGGING_CATEGORY(lcStore, "quibo.store")
