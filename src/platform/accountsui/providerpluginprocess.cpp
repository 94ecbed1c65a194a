#include "providerpluginprocess.h"

#include "abstractsetupcontext.h"
#include "accountsmanager.h"
#include "infobanner.h"
#include "telepathyaccountlink.h"

#include "maction.h"
#include "mapplicationpage.h"
#include "mapplicationwindow.h"
#include "mbutton.h"

#include <Accounts/Account>
#include <Accounts/Error>
#include <Accounts/Manager>
#include <Accounts/Provider>
#include <Accounts/Service>

#include <QApplication>
#include <QDebug>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QGraphicsLinearLayout>
#include <QPointer>
#include <QTimer>
#include <cstdio>

namespace AccountsUI {

namespace {
ProviderPluginProcess *theInstance = nullptr;

// The page the setup context's widget lives on.
class SetupPage : public MApplicationPage
{
public:
    explicit SetupPage(ProviderPluginProcess *process)
        : m_process(process)
    {
    }

protected:
    void createContent() override
    {
        auto *layout = new QGraphicsLinearLayout(Qt::Vertical, centralWidget());
        layout->setContentsMargins(0, 0, 0, 0);
        if (AbstractAccountSetupContext *context = m_process->setupContext()) {
            if (QGraphicsWidget *w = context->widget(centralWidget()))
                layout->addItem(w);
        }
    }

private:
    ProviderPluginProcess *m_process;
};

void complain(const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
}
} // namespace

struct ProviderPluginProcess::Private {
    Private(int &argc, char **argv) : argc(argc), argv(argv) {}
    int &argc;
    char **argv;
    QApplication *ownApplication = nullptr;
    AbstractAccountSetupContext *context = nullptr;
    Accounts::Account *account = nullptr;
    SetupType type = Unset;
    MApplicationWindow *window = nullptr;
    QPointer<MApplicationPage> page;
    bool returnToAccountsList = false;
    QString savedMessage;
    bool quit = false;
    bool saving = false;
    bool linking = false;
    bool running = false;
};

ProviderPluginProcess::ProviderPluginProcess(int &argc, char **argv)
    : QObject(nullptr)
    , d(new Private(argc, argv))
{
    if (!QCoreApplication::instance())
        d->ownApplication = new QApplication(argc, argv);
    theInstance = this;
}

ProviderPluginProcess::~ProviderPluginProcess()
{
    delete d->context;
    delete d->window;
    if (theInstance == this)
        theInstance = nullptr;
    delete d->ownApplication;
    delete d;
}

ProviderPluginProcess *ProviderPluginProcess::instance()
{
    return theInstance;
}

AbstractAccountSetupContext *ProviderPluginProcess::accountSetupContext(Accounts::Account *, SetupType, QObject *)
{
    return nullptr;
}

MApplicationPage *ProviderPluginProcess::mainPage()
{
    if (!d->page)
        d->page = new SetupPage(this);
    return d->page;
}

MApplicationWindow *ProviderPluginProcess::applicationWindow() const
{
    return d->window;
}

AbstractAccountSetupContext *ProviderPluginProcess::setupContext() const
{
    return d->context;
}

void ProviderPluginProcess::quit()
{
    d->quit = true;
    Q_EMIT quitRequested();
    // Only the loop exec() runs is ended; outside it there is nothing to end.
    if (d->running)
        QCoreApplication::exit(0);
}

bool ProviderPluginProcess::hasQuit() const
{
    return d->quit;
}

void ProviderPluginProcess::setReturnToAccountsList(bool value)
{
    d->returnToAccountsList = value;
}

bool ProviderPluginProcess::returnToAccountsList() const
{
    return d->returnToAccountsList;
}

bool ProviderPluginProcess::open(Accounts::Account *account, SetupType type)
{
    d->account = account;
    d->type = type;
    d->context = accountSetupContext(account, type, this);
    if (!d->context)
        return false;
    connect(d->context, &AbstractSetupContext::validated, this, &ProviderPluginProcess::onValidated);
    connect(d->context, &AbstractSetupContext::stored, this, &ProviderPluginProcess::onStored);
    connect(d->context, &AbstractSetupContext::error, this, &ProviderPluginProcess::onError);

    if (!d->window)
        d->window = new MApplicationWindow;
    MApplicationPage *page = mainPage();
    if (account->provider().isValid()) {
        page->setTitle(account->provider().displayName());
        d->window->setWindowTitle(account->provider().displayName());
    }
    if (type == CreateNew) {
        // The setup's pages carry their own header with the service's name and
        // hide the window's bar, as every later page of the setup does; Escape
        // (or the window's own close button) leaves it.
        page->setComponentsDisplayMode(MApplicationPage::NavigationBar, MApplicationPageModel::Hide);
        page->setEscapeMode(MApplicationPageModel::EscapeCloseWindow);
    }
    if (type == EditExisting) {
        // An existing account is saved when the user says it is done.
        auto *done = new MAction(qtTrId("qtn_comm_command_done"), page);
        done->setLocation(MAction::ToolBarLocation);
        connect(done, &QAction::triggered, d->context, &AbstractSetupContext::store);
        page->addAction(done);
    }
    page->appear(d->window);
    return true;
}

void ProviderPluginProcess::onValidated()
{
    if (d->type == CreateNew)
        d->context->store();
}

void ProviderPluginProcess::onStored()
{
    if (d->saving || !d->account)
        return;
    d->saving = true;
    if (d->type == CreateNew) {
        // An account the user has just added is in use, with all its services.
        d->account->selectService(Accounts::Service());
        d->account->setEnabled(true);
        const Accounts::ServiceList services = d->account->services();
        for (const Accounts::Service &service : services) {
            d->account->selectService(service);
            d->account->setEnabled(true);
        }
        d->account->selectService(Accounts::Service());
    }
    // sync() may report before it returns.
    connect(d->account, &Accounts::Account::synced, this, &ProviderPluginProcess::onSynced, Qt::UniqueConnection);
    connect(d->account, &Accounts::Account::error, this, &ProviderPluginProcess::onSyncError, Qt::UniqueConnection);
    d->account->sync();
}

void ProviderPluginProcess::onSynced()
{
    if (d->linking) {
        // The link's tmc-uid is saved too.
        d->linking = false;
        d->saving = false;
        finishSaved();
        return;
    }
    if (d->type == CreateNew && TelepathyAccountLink::needsLink(d->account)) {
        d->linking = true;
        auto *link = new TelepathyAccountLink(d->account, this);
        connect(link, &TelepathyAccountLink::finished, this, [this, link](bool success, const QString &) {
            link->deleteLater();
            if (success) {
                d->account->sync();
                return;
            }
            // The account itself is stored; only its link to Telepathy is missing.
            d->linking = false;
            d->saving = false;
            showInfoBanner(qtTrId("qtn_acc_creds_store_fail"), MInfoBanner::Event, 3000,
                           QStringLiteral("warning_snd"));
            QTimer::singleShot(3000, this, &ProviderPluginProcess::finishSaved);
        });
        link->start();
        return;
    }
    d->saving = false;
    finishSaved();
}

void ProviderPluginProcess::setSavedMessage(const QString &text)
{
    d->savedMessage = text;
}

QString ProviderPluginProcess::savedMessage() const
{
    return d->savedMessage;
}

int ProviderPluginProcess::savedMessageTime()
{
    return 2000;
}

void ProviderPluginProcess::finishSaved()
{
    Q_EMIT accountSaved();
    setReturnToAccountsList(true);
    if (d->savedMessage.isEmpty()) {
        quit();
        return;
    }
    // Nothing more to do on the pages while the word is read.
    if (d->window)
        d->window->setInteractive(false);
    showInfoBanner(d->savedMessage, MInfoBanner::Information, savedMessageTime(), QString());
    QTimer::singleShot(savedMessageTime(), this, &ProviderPluginProcess::quit);
}

void ProviderPluginProcess::onSyncError(Accounts::Error error)
{
    d->saving = false;
    qWarning() << "AccountsUI: saving the account failed:" << error.message();
    showInfoBanner(qtTrId("qtn_acc_creds_store_fail"), MInfoBanner::Information, 3000, QStringLiteral("warning_snd"));
}

void ProviderPluginProcess::onError(AccountsUI::ErrorCode, const QString &)
{
    // The user stays on the page; the context has told them what went wrong.
}

int ProviderPluginProcess::exec()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Adds or edits an account."));
    parser.addHelpOption();
    const QCommandLineOption create(QStringLiteral("create"), QStringLiteral("Add a new account of PROVIDER."),
                                    QStringLiteral("PROVIDER"));
    const QCommandLineOption edit(QStringLiteral("edit"), QStringLiteral("Edit the account with id ID."),
                                  QStringLiteral("ID"));
    const QCommandLineOption portrait(QStringLiteral("portrait"), QStringLiteral("Start in portrait orientation."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the window to FILE, then quit."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption delay(QStringLiteral("screenshot-delay"),
                                   QStringLiteral("Wait MS milliseconds before the picture (default 1500)."),
                                   QStringLiteral("MS"), QStringLiteral("1500"));
    parser.addOptions({create, edit, portrait, screenshot, delay});
    if (!parser.parse(QCoreApplication::arguments())) {
        complain(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(create) && parser.isSet(edit)) {
        complain(QStringLiteral("--create and --edit cannot be used together"));
        return 2;
    }

    Accounts::Manager *manager = AccountsManager::instance();
    Accounts::Account *account = nullptr;
    SetupType type = CreateNew;
    if (parser.isSet(edit)) {
        bool ok = false;
        const uint id = parser.value(edit).toUInt(&ok);
        account = ok ? manager->account(id) : nullptr;
        if (!account) {
            complain(QStringLiteral("no account with id \"%1\"").arg(parser.value(edit)));
            return 1;
        }
        type = EditExisting;
    } else {
        QString provider = parser.value(create);
        if (provider.isEmpty()) {
            provider = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
            if (provider.endsWith(QLatin1String("plugin")))
                provider.chop(6);
        }
        if (!manager->provider(provider).isValid()) {
            complain(QStringLiteral("unknown provider \"%1\"").arg(provider));
            return 1;
        }
        account = manager->createAccount(provider);
    }

    if (!open(account, type)) {
        complain(QStringLiteral("the plugin offers no setup for this account"));
        return 1;
    }
    if (parser.isSet(portrait))
        d->window->setOrientationAngle(M::Angle90);
    d->window->show();

    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        QTimer::singleShot(parser.value(delay).toInt(), this, [this, file] {
            if (d->window->grab().save(file))
                std::printf("screenshot saved to %s\n", qPrintable(QFileInfo(file).absoluteFilePath()));
            else
                complain(QStringLiteral("could not save the screenshot to %1").arg(file));
            std::fflush(stdout);
            quit();
        });
    }
    d->running = true;
    const int result = QCoreApplication::exec();
    d->running = false;
    return result;
}

NProviderPluginProcess::NProviderPluginProcess(int &argc, char **argv)
    : ProviderPluginProcess(argc, argv)
{
}

NProviderPluginProcess::~NProviderPluginProcess() = default;

} // namespace AccountsUI
