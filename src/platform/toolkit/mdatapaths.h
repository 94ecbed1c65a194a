#ifndef MDATAPATHS_H
#define MDATAPATHS_H

#include <QString>

// Where the program's read-only data (translations, theme) lives: $QUIBO_DATA_DIR,
// else share/quiboplugin beside the executable's bin/ (build tree or prefix),
// else the installed location.
class MDataPaths
{
public:
    static QString dataDirectory();
    static QString path(const QString &relative);
};

#endif
