#ifndef REGISTRATIONLOG_H
#define REGISTRATIONLOG_H

#include <QLoggingCategory>

// This folder's diagnostics, switched with QT_LOGGING_RULES ("quibo.registration.warning=false").
Q_DECLARE_LOGGING_CATEGORY(lcRegistration)

#endif
