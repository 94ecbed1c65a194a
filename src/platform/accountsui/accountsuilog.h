#ifndef ACCOUNTSUILOG_H
#define ACCOUNTSUILOG_H

#include <QLoggingCategory>

// This folder's diagnostics, switched with QT_LOGGING_RULES ("accountsui.warning=false").
Q_DECLARE_LOGGING_CATEGORY(lcAccountsUi)

#endif
