/*
 * Defines lcUntrusted(), the category RepeatedWarning falls back on by default.
 */
#include "untrustedlog.h"

Q_LOGGING_CATEGORY(lcUntrusted, "untrusted")
