/*
 * Resolves the data directory afresh on each call; the first source that applies wins, and a
 * directory from the environment is taken without testing that it exists.
 */
#include "mdatapaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString MDataPaths::dataDirectory()
{
    const QString env = qEnvironmentVariable("QUIBO_DATA_DIR");
    if (!env.isEmpty())
        return env;
    // applicationDirPath() needs an application object, so earlier calls skip this.
    if (QCoreApplication::instance()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath())
                                   .absoluteFilePath(QStringLiteral("../share/quiboplugin"));
        if (QFileInfo(beside).isDir())
            return QDir::cleanPath(beside);
    }
    return QStringLiteral(QUIBO_DATA_DIR_INSTALL);
}

QString MDataPaths::path(const QString &relative)
{
    return dataDirectory() + QLatin1Char('/') + relative;
}
