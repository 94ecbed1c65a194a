#include "quiboaccountplugin.h"
#include "quiboaccountsetupcontext.h"

#include "mlocale.h"
#include "coreimages.h"

#include <TelepathyQt/Debug>

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(QUIBO_VERSION));
    // The password is typed into this process: no core image of it from the
    // start; debuggers are kept away once the first page is on screen.
    keepOutOfCoreImages();
    auto *plugin = new QuiboAccountPlugin(argc, argv);

    // Telepathy's types are registered where a Telepathy object is first made
    // (the validator, the store, the account link): the sign-in page needs none.
    // QUIBO_TP_DEBUG=1: Telepathy-Qt's own debug output, as other Telepathy programs offer.
    Tp::enableDebug(qEnvironmentVariable("QUIBO_TP_DEBUG") == QLatin1String("1"));
    Tp::enableWarnings(true);

    MLocale locale;
    locale.installTrCatalog(QStringLiteral("quibo"));
    locale.installTrCatalog(QStringLiteral("common"));
    locale.installTrCatalog(QStringLiteral("countries"));
    locale.installTrCatalog(QStringLiteral("dtpickers"));
    MLocale::setDefault(locale);

    const int result = plugin->exec();
    if (auto *context = qobject_cast<QuiboAccountSetupContext *>(plugin->setupContext()))
        context->settle();
    delete plugin;
    return result;
}
