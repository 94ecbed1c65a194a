#include "quiboservicetemplate.h"

#include "setuplog.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>

QString QuiboServiceTemplate::path()
{
    // A set variable wins even if its directory holds no template; existence is tested for the
    // install prefix alone.
    const QString dir = qEnvironmentVariable("AG_SERVICES");
    if (!dir.isEmpty())
        return QDir(dir).filePath(QStringLiteral("quibo.service"));
    // An installation under another prefix keeps the template there.
    const QString installed = QStringLiteral(QUIBO_INSTALL_DATADIR "/accounts/services/quibo.service");
    if (QFileInfo::exists(installed))
        return installed;
    return QStringLiteral("/usr/share/accounts/services/quibo.service");
}

QString QuiboServiceTemplate::managerName(const QByteArray &xml)
{
    QDomDocument doc(QStringLiteral("myDoc"));
    if (!doc.setContent(xml)) {
        qCWarning(lcSetup) << "Cannot set contents of file to domDoc";
        return QString();
    }
    const QDomElement root = doc.documentElement();
    if (root.isNull()) {
        qCWarning(lcSetup) << "0 root for myDoc";
        return QString();
    }
    const QDomElement templ = root.firstChildElement(QStringLiteral("template"));
    if (templ.isNull()) {
        qCWarning(lcSetup) << "No template section present";
        return QString();
    }
    QString name;
    const QDomNodeList nodes = templ.childNodes();
    for (int i = 0; i < nodes.count(); ++i) {
        const QDomNode node = nodes.at(i);
        if (node.nodeName() == QLatin1String("setting")
            && node.toElement().attribute(QStringLiteral("name")) == QLatin1String("manager")
            && node.hasChildNodes())
            name = node.firstChild().nodeValue();
    }
    return name;
}
