/*
 * Holds the one definition of the toolkit's logging category, named "toolkit".
 */
#include "toolkitlog.h"

Q_LOGGING_CATEGORY(lcToolkit, "toolkit")
