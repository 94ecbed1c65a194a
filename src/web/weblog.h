#ifndef WEBLOG_H
#define WEBLOG_H

#include <QLoggingCategory>

// This folder's diagnostics, switched with QT_LOGGING_RULES ("quibo.web.warning=false").
Q_DECLARE_LOGGING_CATEGORY(lcWeb)

#endif
