#include "quiboaccountplugin.h"

#include "coreimages.h"
#include "mlocale.h"

#include <TelepathyQt/Debug>
#include <TelepathyQt/Types>

int main(int argc, char **argv)
{
    // The password is typed into this process.
    keepOutOfCoreImages();
    auto *plugin = new QuiboAccountPlugin(argc, argv);

    Tp::registerTypes();
    Tp::enableDebug(false);
    Tp::enableWarnings(true);

    MLocale locale;
    locale.installTrCatalog(QStringLiteral("quibo"));
    locale.installTrCatalog(QStringLiteral("common"));
    locale.installTrCatalog(QStringLiteral("countries"));
    locale.installTrCatalog(QStringLiteral("dtpickers"));
    MLocale::setDefault(locale);

    const int result = plugin->exec();
    delete plugin;
    return result;
}
