#ifndef DATEPICKERLOG_H
#define DATEPICKERLOG_H

#include <QLoggingCategory>

// This folder's diagnostics, switched with QT_LOGGING_RULES ("datepicker.warning=false").
Q_DECLARE_LOGGING_CATEGORY(lcDatePicker)

#endif
