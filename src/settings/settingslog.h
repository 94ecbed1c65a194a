#ifndef SETTINGSLOG_H
#define SETTINGSLOG_H

#include <QLoggingCategory>

// This folder's diagnostics, switched with QT_LOGGING_RULES ("quibo.settings.warning=false").
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

#endif
