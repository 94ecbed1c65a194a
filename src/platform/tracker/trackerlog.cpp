/*
 * Defines lcTracker() once, since a second definition would fail to link.
 */
#include "trackerlog.h"

Q_LOGGING_CATEGORY(lcTracker, "tracker")
