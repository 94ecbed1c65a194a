#include "quiboaccountplugin.h"

#include "quiboaccountsetupcontext.h"
#include "credentialsstorejob.h"

QuiboAccountPlugin::QuiboAccountPlugin(int &argc, char **argv)
    : AccountsUI::NProviderPluginProcess(argc, argv)
{
}

AccountsUI::AbstractAccountSetupContext *QuiboAccountPlugin::accountSetupContext(Accounts::Account *account,
                                                                                 AccountsUI::SetupType type,
                                                                                 QObject *parent)
{
    return new QuiboAccountSetupContext(account, type, parent);
}

QString QuiboAccountPlugin::credentialsToken() const
{
    return CredentialsStoreJob::accessToken();
}
