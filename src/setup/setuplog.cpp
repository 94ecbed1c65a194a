#include "setuplog.h"

Q_LOGGING_CATEGORY(lcSetup, "quibo.setup")
