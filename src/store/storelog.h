#ifndef STORELOG_H
#define STORELOG_H

#include <QLoggingCategory>

// This folder's diagnostics, switched with QT_LOGGING_RULES ("quibo.store.warning=false").
Q_DECLARE_LOGGING_CATEGORY(lcStore)

#endif
