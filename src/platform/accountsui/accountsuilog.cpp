#include "accountsuilog.h"

Q_LOGGING_CATEGORY(lcAccountsUi, "accountsui")
