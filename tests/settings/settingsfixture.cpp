/*
 * Prepares linked accounts for the settings page tests, drives the page as a user would and reads
 * the result back from outside. An account here is a pair, one in the Accounts database and one in
 * Telepathy, tied together by the tmc-uid value. SettingsRun opens the plugin on such an account,
 * notes its signals as short texts and finds the widgets once the page has built them. Its other
 * methods rely on open() having returned true. The ag-tool and mc-tool helpers check the stored
 * state through separate processes, not through the objects under test.
 */
#include "settingsfixture.h"

#include "accountsfixture.h"
#include "signinfixture.h"
#include "storefixture.h"
#include "uidriver.h"
#include "zephraclient.h"

#include "quiboaccounteditwidget.h"
#include "quiboaccounteditwidgetmodel.h"
#include "quiboaccounteditwidgetview.h"
#include "quiboaccountplugin.h"
#include "quiboaccountsetupcontext.h"

#include "abstractsetupcontext.h"
#include "infobanner.h"
#include "networksessionmanager.h"
#include "providerpluginprocess.h"

#include "mapplicationwindow.h"
#include "mbutton.h"
#include "mcombobox.h"
#include "minfobanner.h"

#include <Accounts/Manager>
#include <Accounts/Service>

#include <QProcess>
#include <QTest>

namespace SettingsTest {

bool setUpProcess()
{
    qputenv("M_NO_ANIMATIONS", "1");
    // Nothing after this is set up when the accounts fixture fails, so a false return means that
    // the process is not ready for a test.
    if (!AccountsFixture::setUp())
        return false;
    Tp::registerTypes();
    installEnglish();
    AccountsUI::NetworkSessionManager::setBehaviour(AccountsUI::NetworkSessionManager::Ready);
    return true;
}

// Callers should test the account member: it is filled in last, after the sync, and stays null on
// any failure. The telepathy member may be set even then, and removeAccounts() clears both stores.
// An empty displayName falls back to the name.
LinkedAccount createLinkedAccount(const QString &name, const QString &password, bool enabled,
                                  const QString &displayName)
{
    LinkedAccount linked;
    linked.telepathy = StoreTest::createAccount(name, password, enabled, enabled);
    if (!linked.telepathy)
        return linked;
    Accounts::Account *account =
        AccountsFixture::createAccount(QStringLiteral("quibo"), name, enabled, displayName.isEmpty() ? name : displayName);
    if (!account)
        return linked;
    const Accounts::ServiceList services = account->services(QString());
    if (services.isEmpty())
        return linked;
    // Values set from here on belong to the selected service, not to the account as a whole. The
    // Telepathy id stored as tmc-uid is what links the two accounts.
    account->selectService(services.first());
    account->setValue(QStringLiteral("tmc-uid"), StoreTest::accountId(linked.telepathy));
    account->setValue(QStringLiteral("Nickname"), name);
    account->setValue(QStringLiteral("org.freedesktop.Telepathy.Account.Interface.Addressing.DRAFT.URISchemes"),
                      QStringLiteral("tel;"));
    // Goes back to the account's global settings before the sync, so the caller does not receive
    // an account with a service still selected.
    account->selectService(Accounts::Service());
    if (!AccountsFixture::sync(account))
        return linked;
    linked.account = account;
    return linked;
}

void removeAccounts()
{
    AccountsFixture::clear();
    StoreTest::removeAccounts();
}

bool resetAll()
{
    removeAccounts();
    AccountsUI::clearShownInfoBanners();
    return ZephraTest::resetService();
}

namespace {
QString agTool(const QStringList &args)
{
    QProcess tool;
    tool.start(QStringLiteral("ag-tool"), args);
    // The marker text is returned in place of output, so a failed comparison shows that the tool
    // hung and not just a wrong value.
    if (!tool.waitForFinished(10000))
        return QStringLiteral("<ag-tool did not answer>");
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}
} // namespace

QString agToolValue(Accounts::AccountId id, const QString &typedKey, const QString &service)
{
    // Without a service the account's global value is read, otherwise the value kept for that
    // service.
    const QString out = service.isEmpty()
        ? agTool({QStringLiteral("get-account"), QString::number(id), typedKey})
        : agTool({QStringLiteral("get-service"), QString::number(id), service, typedKey});
    // "...key = value"; an empty value leaves "...key =".
    const int equals = out.indexOf(QLatin1String(" ="));
    // For "string:Nickname = anna" the cut starts right after the equals sign and trimming leaves
    // "anna". Output without " =" is returned whole, so an error text from the tool shows up in
    // the comparison.
    return equals < 0 ? out : out.mid(equals + 2).trimmed();
}

bool agToolEnabled(Accounts::AccountId id)
{
    const QStringList lines = agTool({QStringLiteral("list-enabled")}).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Compares the whole first column, leading blanks skipped, so that id 1 does not match a
        // line for account 12.
        if (line.section(QRegExp(QStringLiteral("\\s+")), 0, 0, QString::SectionSkipEmpty) == QString::number(id))
            return true;
    }
    return false;
}

// Asks for the list of accounts, then for each one in turn. If the list times out a marker text is
// returned; an account whose details time out is left out.
QStringList onlineAccountsByMcTool()
{
    QStringList online;
    QProcess list;
    list.start(QStringLiteral("mc-tool"), {QStringLiteral("list")});
    if (!list.waitForFinished(10000))
        return {QStringLiteral("<mc-tool did not answer>")};
    const QStringList accounts =
        QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &name : accounts) {
        QProcess show;
        show.start(QStringLiteral("mc-tool"), {QStringLiteral("show"), name.trimmed()});
        if (!show.waitForFinished(10000))
            continue;
        const QString out = QString::fromUtf8(show.readAllStandardOutput());
        // Both must hold: an account can be enabled and still be offline. "Enabled: disabled" does
        // not match, since just blanks may stand between the colon and the word.
        if (out.contains(QRegExp(QStringLiteral("Enabled:\\s*enabled"))) &&
            out.contains(QRegExp(QStringLiteral("Current:\\s*available"))))
            online << name.trimmed();
    }
    return online;
}

SettingsRun::SettingsRun(int &argc, char **argv)
    : plugin(new QuiboAccountPlugin(argc, argv))
{
}

SettingsRun::~SettingsRun()
{
    // The driver works on the plugin's window, so it goes before the plugin.
    ui.reset();
    plugin.reset();
}

bool SettingsRun::open(Accounts::Account *account)
{
    if (!account || !plugin->open(account, AccountsUI::EditExisting))
        return false;
    context = qobject_cast<QuiboAccountSetupContext *>(plugin->setupContext());
    window = plugin->applicationWindow();
    if (!context || !window)
        return false;
    // Connected before the window is shown, so that events during the first appearance are noted
    // too. Errors keep their message after "error:", while the others are bare words.
    connect(context, &AccountsUI::AbstractSetupContext::stored, this, [this] { note("stored"); });
    connect(context, &AccountsUI::AbstractSetupContext::error, this,
            [this](AccountsUI::ErrorCode, const QString &message) { note(QStringLiteral("error:") + message); });
    connect(plugin.get(), &AccountsUI::ProviderPluginProcess::accountSaved, this, [this] { note("saved"); });
    connect(plugin.get(), &AccountsUI::ProviderPluginProcess::quitRequested, this, [this] { note("quit"); });
    ui.reset(new UiDriver(window));
    if (!ui->showWindow())
        return false;
    // The page builds its content when it first appears.
    return ui->waitForScene(
        [this] {
            // The condition also fills in widget and view as it runs. It is tried again as the
            // scene changes, and holds once the widget has a view of the expected class; the cast
            // is needed because view() hands out a const pointer.
            const QList<QuiboAccountEditWidget *> found = ui->findAll<QuiboAccountEditWidget>();
            widget = found.isEmpty() ? nullptr : found.first();
            view = widget ? const_cast<QuiboAccountEditWidgetView *>(
                                qobject_cast<const QuiboAccountEditWidgetView *>(widget->view()))
                          : nullptr;
            return view != nullptr;
        },
        5000);
}

bool SettingsRun::waitUntilOnline(int timeoutMs)
{
    // The model's connectionError carries the text "Online" when the account is connected, so
    // success is read from the same property as a failure.
    return waitUntil(widget->model(), &MWidgetModel::modified,
                     [this] { return widget->model()->connectionError() == QLatin1String("Online"); }, timeoutMs);
}

bool SettingsRun::waitUntilOffline(int timeoutMs)
{
    return waitUntil(widget->model(), &MWidgetModel::modified,
                     [this] {
                         const QString status = widget->model()->connectionError();
                         // An empty status is no answer yet, so it does not count as offline.
                         return !status.isEmpty() && status != QLatin1String("Online");
                     },
                     timeoutMs);
}


bool SettingsRun::reveal(QGraphicsItem *item)
{
    return revealOnPage(*ui, item);
}

bool SettingsRun::done()
{
    MButton *doneButton = ui->find<MButton>(qtTrId("qtn_comm_command_done"));
    return doneButton && ui->click(doneButton);
}

bool SettingsRun::choose(MComboBox *choice, int index)
{
    if (!reveal(choice) || !ui->click(choice) || !ui->waitForScene([choice] { return choice->isPopupVisible(); }))
        return false;
    MComboBoxPopup *popup = choice->popup();
    // An entry further down a long list may be out of sight, so it is scrolled to before its
    // position is read; an empty rectangle means that there is nothing to click.
    popup->scrollToEntry(index);
    const QRectF entry = popup->entrySceneRect(index);
    if (entry.isEmpty())
        return false;
    // The rectangle is in scene coordinates, while the mouse event needs those of the viewport.
    QTest::mouseClick(ui->view()->viewport(), Qt::LeftButton, {}, ui->view()->mapFromScene(entry.center()));
    // The popup leaves the scene once it has disappeared.
    return SignalWait([choice, index] { return !choice->isPopupVisible() && choice->currentIndex() == index; })
        .on(ui->sceneManager(), &MSceneManager::sceneWindowsChanged)
        .on(choice, &MComboBox::currentIndexChanged)
        .wait(5000);
}

QStringList SettingsRun::bannerTexts() const
{
    QStringList texts;
    // Reads the record of banners shown, not those on screen, so texts stay until resetAll()
    // clears the record.
    for (const AccountsUI::ShownBanner &b : AccountsUI::shownInfoBanners())
        texts << b.text;
    return texts;
}

bool SettingsRun::backToSettings()
{
    // Banners are dismissed first, as Escape is meant for dialogs and pages on top of the
    // settings.
    for (MInfoBanner *banner : ui->findAll<MInfoBanner>())
        banner->disappear();
    // Each round closes the popups, then checks that no modal window is open, that a page is
    // current with the widget visible, and that the scene settles. If not, one Escape is pressed
    // before the next try; four rounds keep a stuck window from looping for ever.
    for (int i = 0; i < 4; ++i) {
        for (MComboBox *c : ui->findAll<MComboBox>())
            c->hidePopup();
        if (!ui->modalWindow() && ui->currentPage() && widget->isVisible() && ui->waitForIdle())
            return true;
        ui->pressKey(Qt::Key_Escape);
        ui->waitForIdle();
    }
    return false;
}

} // namespace SettingsTest
