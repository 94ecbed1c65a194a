#ifndef TOOLKITLOG_H
#define TOOLKITLOG_H

#include <QLoggingCategory>

// This folder's diagnostics, switched with QT_LOGGING_RULES ("toolkit.warning=false").
Q_DECLARE_LOGGING_CATEGORY(lcToolkit)

#endif
