#ifndef SETUPLOG_H
#define SETUPLOG_H

#include <QLoggingCategory>

// This folder's diagnostics, switched with QT_LOGGING_RULES ("quibo.setup.warning=false").
Q_DECLARE_LOGGING_CATEGORY(lcSetup)

#endif
