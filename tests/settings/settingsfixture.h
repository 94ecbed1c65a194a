#ifndef SETTINGSFIXTURE_H
#define SETTINGSFIXTURE_H

// The settings of an existing Quibo account as the framework shows them
// ("quiboplugin --edit ID" without exec()), with the UI driver on its window,
// and the demo user's account in the account database and in Mission Control.
#include <Accounts/Account>
#include <TelepathyQt/Account>

#include <QObject>
#include <QStringList>

#include <memory>

#include "eventlog.h"

class QuiboAccountPlugin;
class QuiboAccountSetupContext;
class QuiboAccountEditWidget;
class QuiboAccountEditWidgetView;
class MApplicationWindow;
class UiDriver;
class MComboBox;
class QGraphicsItem;

namespace SettingsTest {

// An account of the local service's user in both databases: Mission Control
// (asked to be online) and the account database (linked by "tmc-uid").
struct LinkedAccount {
    Accounts::Account *account = nullptr;
    Tp::AccountPtr telepathy;
    Accounts::AccountId id() const { return account ? account->id() : 0; }
};
LinkedAccount createLinkedAccount(const QString &name, const QString &password, bool enabled = true,
                                  const QString &displayName = QString());
// Removes every account from both databases.
void removeAccounts();
// Both databases start empty, the service from its demo data.
bool resetAll();

// A value of the account ("string:username") or of one of its services, as
// another reader of the database sees it (ag-tool).
QString agToolValue(Accounts::AccountId id, const QString &typedKey, const QString &service = QString());
// The account is among ag-tool's enabled accounts.
bool agToolEnabled(Accounts::AccountId id);
// The Telepathy accounts that are enabled and online, by mc-tool.
QStringList onlineAccountsByMcTool();

class SettingsRun : public EventLog
{
    Q_OBJECT
public:
    SettingsRun(int &argc, char **argv);
    ~SettingsRun() override;

    // Opens the account's settings, shows the window and waits for them.
    bool open(Accounts::Account *account);
    // Waits until the settings show the connection as usable (or not).
    bool waitUntilOnline(int timeoutMs = 20000);
    bool waitUntilOffline(int timeoutMs = 20000);
    // Pans the settings until the item is in view.
    bool reveal(QGraphicsItem *item);
    // Presses the tool bar's Done.
    bool done();
    // Opens the choice and taps its entry.
    bool choose(MComboBox *choice, int index);
    QStringList bannerTexts() const;
    // Closes banners, open lists, sheets and pages until the settings page is back and idle.
    bool backToSettings();

    std::unique_ptr<QuiboAccountPlugin> plugin;
    QuiboAccountSetupContext *context = nullptr;
    QuiboAccountEditWidget *widget = nullptr;
    QuiboAccountEditWidgetView *view = nullptr;
    MApplicationWindow *window = nullptr;
    std::unique_ptr<UiDriver> ui;
};

// Prepares the process: private account database, Telepathy types, English.
bool setUpProcess();

} // namespace SettingsTest

#endif
