#ifndef ACCOUNTSUI_PROVIDERPLUGINPROCESS_H
#define ACCOUNTSUI_PROVIDERPLUGINPROCESS_H

#include "accountsuicommon.h"

#include <Accounts/Error>
#include <QObject>

class MApplicationPage;
class MApplicationWindow;
namespace Accounts {
class Account;
}

namespace AccountsUI {

class AbstractAccountSetupContext;

// The process of a provider plugin. It picks the account from the command
// line, asks the plugin for a setup context, shows the context's widget on the
// main page, stores the account when the context is validated (new account) or
// when the user is done (existing account), saves it and ends.
//
// Command line: [--create PROVIDER | --edit ACCOUNT_ID] [--portrait]
//               [--screenshot FILE [--screenshot-delay MS]]
// With neither --create nor --edit, a new account of the provider named by the
// program ("<provider>plugin") is created.
class ProviderPluginProcess : public QObject
{
    Q_OBJECT
public:
    ProviderPluginProcess(int &argc, char **argv);
    ~ProviderPluginProcess() override;

    static ProviderPluginProcess *instance();

    // The plugin's factory, called once for the account the process opens.
    virtual AbstractAccountSetupContext *accountSetupContext(Accounts::Account *account, SetupType type,
                                                             QObject *parent);

    // The sign-on token of the identities the plugin stores for its
    // accounts: once the first page is on screen, those that no account
    // names are removed. Empty: none.
    virtual QString credentialsToken() const;

    // Runs once, when the first page is on screen and the start-up clean-up
    // is done, before any account is saved: for what must not delay the
    // first frame. Nothing by default.
    virtual void afterFirstFrame();

    // The page that hosts the setup context's widget.
    virtual MApplicationPage *mainPage();
    MApplicationWindow *applicationWindow() const;
    // The account the process opened; for a new account made after the first
    // frame, null until accountReady().
    Accounts::Account *account() const;
    AbstractAccountSetupContext *setupContext() const;

    int exec();
    void quit();
    bool hasQuit() const;

    void setReturnToAccountsList(bool value);
    bool returnToAccountsList() const;

    // Shown in a banner once the account is saved; the process then ends
    // after savedMessageTime() ms instead of at once, so the user reads what
    // happened. Empty: ends at once.
    void setSavedMessage(const QString &text);
    QString savedMessage() const;
    static int savedMessageTime();

    // Opens `account` with a setup context and shows its page; exec() does this
    // for the account named on the command line.
    bool open(Accounts::Account *account, SetupType type);
    // Opens a new account of `provider` as exec() does: its page at once, the
    // account itself once the page is on screen (a press on the page waits
    // for it). False when the provider's file is not found or the plugin
    // offers no setup.
    bool openNew(const QString &provider);

    // True while the account is being saved and made known to Telepathy.
    bool isShowingSavingProgress() const;

Q_SIGNALS:
    void quitRequested();
    void accountSaved();
    // The account of a new account's page exists now (and the clean-up has run).
    void accountReady();

private Q_SLOTS:
    void onValidated();
    void onStored();
    void onError(AccountsUI::ErrorCode code, const QString &message);
    void onSynced();
    void onSyncError(Accounts::Error error);
    void finishSaved();
    void discardAccount(bool storeQueued);

private:
    void houseKeep();
    void watchFirstPaint();
    void followEnabled(Accounts::Account *account);
    bool makeLaterAccount();
    void showSavingProgress(bool shown);
    bool saveScreenshot(const QString &file);
    int refuse(const QString &problem, const QString &screenshotFile, int screenshotDelay);
    struct Private;
    Private *const d;
};

// The flavour of process a plugin derives from.
class NProviderPluginProcess : public ProviderPluginProcess
{
    Q_OBJECT
public:
    NProviderPluginProcess(int &argc, char **argv);
    ~NProviderPluginProcess() override;
};

} // namespace AccountsUI

#endif
