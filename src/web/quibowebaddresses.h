#ifndef QUIBOWEBADDRESSES_H
#define QUIBOWEBADDRESSES_H

#include <QString>
#include <QUrl>

// The service's web pages that the plugin opens in the browser. The sites are
// settings of the deployment: "quibo-web.conf" in the data directory, each key
// overridable by $XDG_CONFIG_HOME/quiboplugin/web.conf. An address that is
// missing or unusable comes back empty (and is logged); callers open nothing.
class QuiboWebAddresses
{
public:
    // The secure web login form; https only.
    static QUrl loginForm();
    // A page of the public web site; `path` starts with '/'.
    static QUrl webSitePage(const QString &path);
    // The support site's root.
    static QUrl supportSite();

    // The value of `key` after the user's override, empty when neither file has it.
    static QString value(const QString &key);
    static QString defaultsFile();
    static QString userFile();
};

#endif
