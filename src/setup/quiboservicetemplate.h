#ifndef QUIBOSERVICETEMPLATE_H
#define QUIBOSERVICETEMPLATE_H

#include <QString>

// Where the Quibo service template lives: the account database's service
// directory when one is set (AG_SERVICES), else the system location.
namespace QuiboServiceTemplate {
QString path();
}

#endif
