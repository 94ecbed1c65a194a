/*
 * Holds the one definition of the logging category its header declares.
 */
#include "registrationlog.h"

Q_LOGGING_CATEGORY(lcRegistration, "quibo.registration")
