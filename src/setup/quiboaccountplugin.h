#ifndef QUIBOACCOUNTPLUGIN_H
#define QUIBOACCOUNTPLUGIN_H

#include "providerpluginprocess.h"

// The plugin process: answers the framework with a Quibo setup context.
class QuiboAccountPlugin : public AccountsUI::NProviderPluginProcess
{
    Q_OBJECT
public:
    QuiboAccountPlugin(int &argc, char **argv);

    AccountsUI::AbstractAccountSetupContext *accountSetupContext(Accounts::Account *account,
                                                                 AccountsUI::SetupType type,
                                                                 QObject *parent) override;
    QString credentialsToken() const override;
    // The password is typed into this process: signond sees who it is, then
    // no debugger of the same user, as soon as the first page is on screen
    // and before any save.
    void afterFirstFrame() override;
};

#endif
