#include "quiboservicetemplate.h"

#include <QDir>
#include <QFileInfo>

QString QuiboServiceTemplate::path()
{
    const QString dir = qEnvironmentVariable("AG_SERVICES");
    if (!dir.isEmpty())
        return QDir(dir).filePath(QStringLiteral("quibo.service"));
    // An installation under another prefix keeps the template there.
    const QString installed = QStringLiteral(QUIBO_INSTALL_DATADIR "/accounts/services/quibo.service");
    if (QFileInfo::exists(installed))
        return installed;
    return QStringLiteral("/usr/share/accounts/services/quibo.service");
}
