#ifndef UNTRUSTEDLOG_H
#define UNTRUSTEDLOG_H

#include <QLoggingCategory>

// This folder's diagnostics, switched with QT_LOGGING_RULES ("untrusted.warning=false").
Q_DECLARE_LOGGING_CATEGORY(lcUntrusted)

#endif
