#ifndef TRACKERLOG_H
#define TRACKERLOG_H

#include <QLoggingCategory>

// This folder's diagnostics, switched with QT_LOGGING_RULES ("tracker.warning=false").
Q_DECLARE_LOGGING_CATEGORY(lcTracker)

#endif
