#ifndef SIGNONLOG_H
#define SIGNONLOG_H

#include <QLoggingCategory>

// This folder's diagnostics, switched with QT_LOGGING_RULES ("signon.warning=false").
Q_DECLARE_LOGGING_CATEGORY(lcSignon)

#endif
