#ifndef QUIBOSERVICETEMPLATE_H
#define QUIBOSERVICETEMPLATE_H

#include <QByteArray>
#include <QString>

namespace QuiboServiceTemplate {
// Where the Quibo service template lives: the account database's service
// directory when one is set (AG_SERVICES), else the system location.
QString path();
// The value of the "manager" setting directly in the template's <template>
// section (the last non-empty one wins); empty when the text is no such
// document or names none, with the reason in the log.
QString managerName(const QByteArray &xml);
}

#endif
