#include "quiboaccountplugin.h"

#include "quiboaccountsetupcontext.h"
#include "credentialsstorejob.h"

#include "signonfirstcontact.h"
#include "waitlimit.h"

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

void QuiboAccountPlugin::afterFirstFrame()
{
    contactSignondThenGuard(AccountsUI::waitLimitMs("QUIBO_SIGNON_CONTACT_TIMEOUT_MS", 5000));
}
