#include "quiboservicetemplate.h"

#include <QDir>

QString QuiboServiceTemplate::path()
{
    const QString dir = qEnvironmentVariable("AG_SERVICES");
    if (!dir.isEmpty())
        return QDir(dir).filePath(QStringLiteral("quibo.service"));
    return QStringLiteral("/usr/share/accounts/services/quibo.service");
}
