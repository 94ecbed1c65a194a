/*
 * Defines the logging category that the date picker's diagnostics go through.
 */
#include "datepickerlog.h"

Q_LOGGING_CATEGORY(lcDatePicker, "datepicker")
