/*
 * Builds the browser addresses from sites configured in two INI files. Each public address method
 * names a key, a path and the schemes it accepts; siteAddress() looks the site up through value(),
 * joins the two and checks the result. The files are read again on each call, so an edit takes
 * effect without a restart.
 */
#include "quibowebaddresses.h"

#include "mdatapaths.h"
#include "weblog.h"

#include <QDebug>
#include <QSettings>
#include <QStandardPaths>

namespace {
QString readKey(const QString &file, const QString &key)
{
    // A missing file or key reads as an empty string, which value() takes as not set.
    QSettings settings(file, QSettings::IniFormat);
    return settings.value(QStringLiteral("Web/") + key).toString().trimmed();
}

// `key`'s site with `path` appended, when it is an absolute address of one of `schemes`.
QUrl siteAddress(const QString &key, const QString &path, const QStringList &schemes)
{
    const QString site = QuiboWebAddresses::value(key);
    QString text = site;
    // Paths bring their own leading slash: a site ending in "//" loses both before
    // "/account/login-form" is added.
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const QUrl url(text + path, QUrl::StrictMode);
    if (site.isEmpty() || !url.isValid() || url.host().isEmpty() || !schemes.contains(url.scheme())) {
        qCWarning(lcWeb) << "QuiboWebAddresses: no usable address for" << key << site;
        return QUrl();
    }
    return url;
}
} // namespace

QString QuiboWebAddresses::defaultsFile()
{
    return MDataPaths::path(QStringLiteral("quibo-web.conf"));
}

QString QuiboWebAddresses::userFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/quiboplugin/web.conf");
}

QString QuiboWebAddresses::value(const QString &key)
{
    const QString own = readKey(userFile(), key);
    // An override left blank counts as none, so a user's file can replace a default but not remove
    // it.
    return own.isEmpty() ? readKey(defaultsFile(), key) : own;
}

QUrl QuiboWebAddresses::loginForm()
{
    return siteAddress(QStringLiteral("LoginSite"), QStringLiteral("/account/login-form"),
                       {QStringLiteral("https")});
}

QUrl QuiboWebAddresses::webSitePage(const QString &path)
{
    return siteAddress(QStringLiteral("WebSite"), path, {QStringLiteral("https"), QStringLiteral("http")});
}

QUrl QuiboWebAddresses::supportSite()
{
    return siteAddress(QStringLiteral("SupportSite"), QStringLiteral("/"),
                       {QStringLiteral("https"), QStringLiteral("http")});
}
