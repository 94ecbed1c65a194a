#ifndef ZEPHRALOG_H
#define ZEPHRALOG_H

#include <QLoggingCategory>

// This folder's diagnostics, switched with QT_LOGGING_RULES ("zephra.warning=false").
Q_DECLARE_LOGGING_CATEGORY(lcZephra)

#endif
