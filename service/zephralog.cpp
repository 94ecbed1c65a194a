#include "zephralog.h"

Q_LOGGING_CATEGORY(lcZephra, "zephra")
