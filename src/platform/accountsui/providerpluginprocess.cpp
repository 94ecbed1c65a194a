#include "providerpluginprocess.h"

#include "abstractsetupcontext.h"
#include "accountsmanager.h"
#include "accountsuilog.h"
#include "infobanner.h"
#include "prerequisites.h"
#include "telepathyaccountlink.h"
#include "telepathyenabledsync.h"
#include "unfinishedsaves.h"
#include "waitlimit.h"

#include "maction.h"
#include "mapplicationpage.h"
#include "mapplicationwindow.h"
#include "mbutton.h"
#include "mdialog.h"
#include "mlabel.h"
#include "mprogressindicator.h"
#include "mmessagebox.h"

#include <Accounts/Account>
#include <Accounts/Error>
#include <Accounts/Manager>
#include <Accounts/Provider>
#include <Accounts/Service>

#include <TelepathyQt/Account>
#include <TelepathyQt/Constants>
#include <TelepathyQt/PendingOperation>
#include <TelepathyQt/Types>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDebug>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QXmlStreamReader>
#include <QGraphicsLinearLayout>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

namespace AccountsUI {

namespace {
// The process constructed last. The destructor clears it if it still points to the object being
// destroyed.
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
    // The context is fetched from the process when the content is built, so open() has to store it
    // before the page appears. Without a context or a widget the page stays empty.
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

// The options of the command line, one set for the early look and for exec().
struct CommandLine {
    QCommandLineParser parser;
    const QCommandLineOption create{QStringLiteral("create"), QStringLiteral("Add a new account of PROVIDER."),
                                    QStringLiteral("PROVIDER")};
    const QCommandLineOption edit{QStringLiteral("edit"), QStringLiteral("Edit the account with id ID."),
                                  QStringLiteral("ID")};
    const QCommandLineOption portrait{QStringLiteral("portrait"), QStringLiteral("Start in portrait orientation.")};
    const QCommandLineOption screenshot{QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the window to FILE, then quit."),
                                        QStringLiteral("FILE")};
    const QCommandLineOption delay{QStringLiteral("screenshot-delay"),
                                   QStringLiteral("Wait MS milliseconds before the picture (default 1500)."),
                                   QStringLiteral("MS"), QStringLiteral("1500")};

    CommandLine()
    {
        parser.setApplicationDescription(QStringLiteral("Adds or edits an account."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOptions({create, edit, portrait, screenshot, delay});
    }
};

// Help, the version and a refused command line are answered on the terminal:
// they must work where no display is (packagers, help2man, ssh).
bool needsDisplay(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    CommandLine line;
    return line.parser.parse(arguments) && !line.parser.isSet(QStringLiteral("help"))
        && !line.parser.isSet(QStringLiteral("version"));
}

void complain(const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
}
// The account database, signond and Mission Control are all reached through
// the desktop session; without it every later step fails with words that
// blame something else (an unknown provider, the service).
bool sessionUsable()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        complain(QStringLiteral("cannot reach the D-Bus session bus (%1); run it inside a desktop session")
                     .arg(bus.lastError().message()));
        return false;
    }
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        complain(QStringLiteral("XDG_RUNTIME_DIR is not set, so the credentials cannot be handed on safely; "
                                "start it from the desktop session or a login shell (su -l, ssh), not plain su"));
        return false;
    }
    return true;
}

// The display name of a provider, read from its file where the account
// database library finds it, without the library: the first page needs only
// this, the library (its database, its own bus connection and threads) waits
// for the first frame. Null when the file is not found plainly or carries
// more than a plain name (translations): the library decides then.
QString plainProviderName(const QString &provider)
{
    if (provider.isEmpty() || provider.contains(QLatin1Char('/')) || provider.startsWith(QLatin1Char('.')))
        return QString();
    QStringList folders;
    const QString own = qEnvironmentVariable("AG_PROVIDERS");
    if (!own.isEmpty()) {
        folders << own;
    } else {
        const QString home = qEnvironmentVariable("XDG_DATA_HOME");
        folders << (home.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : home)
                       + QStringLiteral("/accounts/providers");
        QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
        if (dirs.isEmpty())
            dirs = QStringLiteral("/usr/local/share:/usr/share");
        for (const QString &dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            folders << dir + QStringLiteral("/accounts/providers");
    }
    for (const QString &folder : qAsConst(folders)) {
        QFile file(folder + QLatin1Char('/') + provider + QStringLiteral(".provider"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        QString name;
        if (!xml.readNextStartElement() || xml.name() != QLatin1String("provider"))
            return QString();
        const QStringRef id = xml.attributes().value(QStringLiteral("id"));
        if (!id.isEmpty() && id != provider)
            return QString();
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("translations"))
                return QString();
            if (xml.name() == QLatin1String("name"))
                name = xml.readElementText();
            else
                xml.skipCurrentElement();
        }
        if (xml.hasError() || name.isEmpty())
            return QString();
        return name;
    }
    return QString();
}
} // namespace

struct ProviderPluginProcess::Private {
    Private(int &argc, char **argv) : argc(argc), argv(argv) {}
    int &argc;
    char **argv;
    QCoreApplication *ownApplication = nullptr;
    AbstractAccountSetupContext *context = nullptr;
    Accounts::Account *account = nullptr;
    // The account's provider as read for the command line: libaccounts reads
    // the provider file again on every lookup.
    Accounts::Provider provider;
    SetupType type = Unset;
    MApplicationWindow *window = nullptr;
    QPointer<MApplicationPage> page;
    bool returnToAccountsList = false;
    QString savedMessage;
    bool quit = false;
    bool saving = false;
    bool linking = false;
    bool running = false;
    // A locked account database makes libaccounts wait for as long as the
    // lock is held; QUIBO_SAVE_TIMEOUT_MS overrides the limit.
    QTimer saveLimit;
    TelepathyEnabledSync *enabledSync = nullptr;
    // The Mission Control account the link made for the new account; taken
    // away again when the save fails after it.
    QString linkedPath;
    // Shown while the account is saved and linked, which may take the whole
    // time limit; the pages behind it take no input meanwhile.
    QPointer<MDialog> savingProgress;
    // Held from the first save of a new account until the process ends, so
    // that no other process's clean-up takes the save for an unfinished one.
    std::unique_ptr<SaveLock> saveLock;
    // A new account whose account is made once the first page is on screen:
    // its provider, and the display name read plainly for the first page.
    QString laterProvider;
    QString laterTitle;
    bool firstPaintWatched = false;
    // The start-up work that waits for the first frame; a save waits for it.
    enum Housekeeping { NotYet, Running, Done } housekeeping = NotYet;
    bool validatedMeanwhile = false;
};

namespace {

// Calls `then` once the first frames of `window` are on screen: when it has
// not been painted again for a moment after its first paint (the page's
// first frames come in a quick burst: work between them would hold back the
// page's completion), a second after the first paint at the latest for a
// window that keeps painting, or after a short while for a window that is
// never painted.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *window, std::function<void()> then)
        : QObject(window)
        , m_then(std::move(then))
    {
        window->installEventFilter(this);
        if (auto *view = qobject_cast<QAbstractScrollArea *>(window))
            view->viewport()->installEventFilter(this);
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(QuietMs);
        connect(&m_quiet, &QTimer::timeout, this, [this] { fire(); });
        QTimer::singleShot(250, this, [this] {
            if (!m_painted)
                fire();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_then) {
            if (!m_painted) {
                m_painted = true;
                QTimer::singleShot(1000, this, [this] { fire(); });
            }
            m_quiet.start();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void fire()
    {
        if (!m_then)
            return;
        const std::function<void()> then = std::move(m_then);
        m_then = nullptr;
        deleteLater();
        then();
    }
    static constexpr int QuietMs = 100;
    std::function<void()> m_then;
    QTimer m_quiet;
    bool m_painted = false;
};

} // namespace

ProviderPluginProcess::ProviderPluginProcess(int &argc, char **argv)
    : QObject(nullptr)
    , d(new Private(argc, argv))
{
    if (!QCoreApplication::instance()) {
        // Nothing here draws with OpenGL: plain raster windows spare the GL
        // stack (and its driver) being loaded when the first window is made.
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
        if (needsDisplay(argc, argv))
            d->ownApplication = new QApplication(argc, argv);
        else
            d->ownApplication = new QCoreApplication(argc, argv);
    }
    theInstance = this;
    d->saveLimit.setSingleShot(true);
    d->saveLimit.setInterval(waitLimitMs("QUIBO_SAVE_TIMEOUT_MS", 30000));
    connect(&d->saveLimit, &QTimer::timeout, this, [this] {
        qCWarning(lcAccountsUi) << "AccountsUI: saving the account did not finish within"
                                << d->saveLimit.interval() << "ms";
        d->linking = false;
        if (d->type == CreateNew) {
            discardAccount(true);
        } else {
            d->saving = false;
            showSavingProgress(false);
            showInfoBanner(qtTrId("qtn_acc_creds_store_fail"), MInfoBanner::Information, 3000,
                           QStringLiteral("warning_snd"));
        }
    });
}

ProviderPluginProcess::~ProviderPluginProcess()
{
    // Widgets have to go before the QApplication they belong to, so the application is deleted
    // after the context and the window.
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

// The default offers no setup: open() then returns false and exec() ends with code 1. Plugins
// override it.
AbstractAccountSetupContext *ProviderPluginProcess::accountSetupContext(Accounts::Account *, SetupType, QObject *)
{
    return nullptr;
}

QString ProviderPluginProcess::credentialsToken() const
{
    return QString();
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

// Records the wish and announces it before ending the loop, so hasQuit() and quitRequested() also
// work for a caller that runs no exec(). A caller wanting another exit code calls exit() again
// afterwards.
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
    if (account)
        followEnabled(account);
    connect(d->context, &AbstractSetupContext::validated, this, &ProviderPluginProcess::onValidated);
    connect(d->context, &AbstractSetupContext::stored, this, &ProviderPluginProcess::onStored);
    connect(d->context, &AbstractSetupContext::error, this, &ProviderPluginProcess::onError);

    if (!d->window)
        d->window = new MApplicationWindow;
    MApplicationPage *page = mainPage();
    QString title = d->laterTitle;
    if (account) {
        if (!d->provider.isValid() || d->provider.name() != account->providerName())
            d->provider = account->provider();
        if (d->provider.isValid())
            title = d->provider.displayName();
    }
    if (!title.isEmpty()) {
        page->setTitle(title);
        d->window->setWindowTitle(title);
    }
    if (type == CreateNew) {
        // The setup's pages carry their own header with the service's name and
        // hide the window's bar, as every later page of the setup does; Escape
        // (or the window's own close button) leaves it.
        page->setComponentsDisplayMode(MApplicationPage::NavigationBar, MApplicationPageModel::Hide);
        page->setEscapeMode(MApplicationPageModel::EscapeCloseWindow);
        page->setFocusFirstEmptyField(true);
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

bool ProviderPluginProcess::openNew(const QString &provider)
{
    // The sign-in page looks at no account until Sign in is pressed: the
    // account database, the clean-up and the account itself wait for the
    // first frame (houseKeep), which a press waits for in turn.
    if (d->laterTitle.isNull())
        d->laterTitle = plainProviderName(provider);
    if (d->laterTitle.isNull())
        return false;
    d->laterProvider = provider;
    if (!open(nullptr, CreateNew))
        return false;
    watchFirstPaint();
    return true;
}

void ProviderPluginProcess::watchFirstPaint()
{
    if (d->firstPaintWatched || !d->window)
        return;
    d->firstPaintWatched = true;
    new FirstPaint(d->window, [this] { houseKeep(); });
}

void ProviderPluginProcess::followEnabled(Accounts::Account *account)
{
    // Telepathy follows every account this process enables or disables.
    if (!d->enabledSync)
        d->enabledSync = new TelepathyEnabledSync(AccountsManager::instance(), this);
    d->enabledSync->watch(account);
}

Accounts::Account *ProviderPluginProcess::account() const
{
    return d->account;
}

bool ProviderPluginProcess::makeLaterAccount()
{
    // The provider's file was read plainly for the page; the library reads
    // it again only where a later step asks for the provider.
    Accounts::Account *account = AccountsManager::instance()->createAccount(d->laterProvider);
    if (!account) {
        complain(QStringLiteral("the account of provider \"%1\" cannot be made").arg(d->laterProvider));
        return false;
    }
    d->laterProvider.clear();
    d->account = account;
    d->context->setAccount(account);
    followEnabled(account);
    return true;
}

void ProviderPluginProcess::onValidated()
{
    if (d->type != CreateNew)
        return;
    if (d->housekeeping == Private::Running) {
        // Its sweep must not see the identity this save is about to store.
        d->validatedMeanwhile = true;
        return;
    }
    if (!d->saveLock) {
        d->saveLock.reset(new SaveLock(SaveLock::Shared, d->saveLimit.interval()));
        if (!d->saveLock->isHeld())
            qCWarning(lcAccountsUi) << "AccountsUI: saving without the save lock" << SaveLock::path();
    }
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
        // Written now, linked and written again later: unfinished until then.
        if (TelepathyAccountLink::needsLink(d->account))
            UnfinishedSaves::mark(d->account);
    }
    showSavingProgress(true);
    d->saveLimit.start();
    // sync() may report before it returns.
    connect(d->account, &Accounts::Account::synced, this, &ProviderPluginProcess::onSynced, Qt::UniqueConnection);
    connect(d->account, &Accounts::Account::error, this, &ProviderPluginProcess::onSyncError, Qt::UniqueConnection);
    d->account->sync();
}

void ProviderPluginProcess::onSynced()
{
    if (!d->saveLimit.isActive())
        return;
    d->saveLimit.stop();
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
                d->linkedPath = link->objectPath();
                UnfinishedSaves::unmark(d->account);
                d->saveLimit.start();
                d->account->sync();
                return;
            }
            // An account Mission Control does not know would never go online:
            // what was stored for it goes again, its secret included.
            d->linking = false;
            discardAccount(false);
        });
        link->start();
        return;
    }
    d->saving = false;
    finishSaved();
}

void ProviderPluginProcess::showSavingProgress(bool shown)
{
    if (!shown) {
        if (d->savingProgress)
            d->savingProgress->disappear();
        return;
    }
    if (d->savingProgress || !d->window)
        return;
    auto *dialog = new MDialog;
    dialog->setObjectName(QStringLiteral("savingProgress"));
    auto *content = new QGraphicsWidget;
    auto *layout = new QGraphicsLinearLayout(Qt::Horizontal, content);
    auto *spinner = new MProgressIndicator(content, MProgressIndicator::spinnerType);
    spinner->setUnknownDuration(true);
    layout->addItem(spinner);
    layout->addItem(new MLabel(qtTrId("qtn_acc_saving_account"), content));
    dialog->setCentralWidget(content);
    d->savingProgress = dialog;
    dialog->appear(d->window, MSceneWindow::DestroyWhenDone);
}

bool ProviderPluginProcess::isShowingSavingProgress() const
{
    return d->savingProgress && d->savingProgress->isVisible();
}

void ProviderPluginProcess::discardAccount(bool storeQueued)
{
    if (d->context)
        d->context->abort();
    if (!d->linkedPath.isEmpty()) {
        // Linked, then not saved: Mission Control would keep an account, enabled
        // and online, that the account database does not have.
        Tp::registerTypes();
        Tp::AccountPtr linked = Tp::Account::create(TP_QT_ACCOUNT_MANAGER_BUS_NAME, d->linkedPath);
        d->linkedPath.clear();
        connect(linked->remove(), &Tp::PendingOperation::finished, this, [linked](Tp::PendingOperation *op) {
            if (op->isError())
                qCWarning(lcAccountsUi) << "AccountsUI: removing the unsaved Telepathy account failed:"
                                        << op->errorName();
        });
    }
    // The window closes by itself: no word of trying again here.
    showSavingProgress(false);
    showInfoBanner(qtTrId("qtn_acc_account_not_added"), MInfoBanner::Event, 3000, QStringLiteral("warning_snd"));
    struct Removal {
        bool storeQueued;
        bool finished = false;
    };
    auto removal = std::make_shared<Removal>(Removal{storeQueued});
    const auto finish = [this, removal] {
        if (removal->finished)
            return;
        removal->finished = true;
        d->saving = false;
        // The banner stays up for its time; then the process ends unsaved.
        QTimer::singleShot(3000, this, [this] {
            quit();
            if (d->running)
                QCoreApplication::exit(1);
        });
    };
    disconnect(d->account, nullptr, this, nullptr);
    // While the process lives, a store libaccounts still had queued is
    // undone when it lands; the wait for it has its own limit.
    connect(d->account, &Accounts::Account::synced, this, [this, removal, finish] {
        if (removal->storeQueued) {
            // libaccounts takes the next store once this one has returned.
            removal->storeQueued = false;
            QTimer::singleShot(0, this, [this] {
                d->account->remove();
                d->account->sync();
            });
            return;
        }
        finish();
    });
    connect(d->account, &Accounts::Account::error, this, [finish](Accounts::Error error) {
        qCWarning(lcAccountsUi) << "AccountsUI: removing the unsaved account failed:" << error.message();
        finish();
    });
    QTimer::singleShot(d->saveLimit.interval(), this, [removal, finish] {
        if (!removal->finished)
            qCWarning(lcAccountsUi) << "AccountsUI: the unsaved account could not be removed in time";
        finish();
    });
    // One store at a time: a queued one is undone when it lands.
    if (!storeQueued) {
        d->account->remove();
        d->account->sync();
    }
}

void ProviderPluginProcess::setSavedMessage(const QString &text)
{
    d->savedMessage = text;
}

QString ProviderPluginProcess::savedMessage() const
{
    return d->savedMessage;
}

// Used both for the banner's time and for the delay before quit(), so the two end together.
int ProviderPluginProcess::savedMessageTime()
{
    return 2000;
}

void ProviderPluginProcess::finishSaved()
{
    showSavingProgress(false);
    // Telepathy hears of an enabled or disabled account before the process ends.
    if (d->enabledSync && d->enabledSync->isBusy()) {
        connect(d->enabledSync, &TelepathyEnabledSync::idle, this, &ProviderPluginProcess::finishSaved,
                Qt::UniqueConnection);
        return;
    }
    if (d->enabledSync)
        disconnect(d->enabledSync, &TelepathyEnabledSync::idle, this, &ProviderPluginProcess::finishSaved);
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
    if (!d->saveLimit.isActive())
        return;
    d->saveLimit.stop();
    d->saving = false;
    showSavingProgress(false);
    // What the context stored for an account that is not saved is dropped.
    if (d->context)
        d->context->abort();
    qCWarning(lcAccountsUi) << "AccountsUI: saving the account failed:" << error.message();
    showInfoBanner(qtTrId("qtn_acc_creds_store_fail"), MInfoBanner::Information, 3000, QStringLiteral("warning_snd"));
}

void ProviderPluginProcess::onError(AccountsUI::ErrorCode, const QString &)
{
    // The user stays on the page; the context has told them what went wrong.
}

int ProviderPluginProcess::exec()
{
    CommandLine line;
    QCommandLineParser &parser = line.parser;
    const QCommandLineOption &create = line.create;
    const QCommandLineOption &edit = line.edit;
    const QCommandLineOption &portrait = line.portrait;
    const QCommandLineOption &screenshot = line.screenshot;
    const QCommandLineOption &delay = line.delay;
    if (!parser.parse(QCoreApplication::arguments())) {
        complain(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (parser.isSet(create) && parser.isSet(edit)) {
        complain(QStringLiteral("--create and --edit cannot be used together"));
        return 2;
    }
    bool delayOk = false;
    const int screenshotDelay = parser.value(delay).toInt(&delayOk);
    if (!delayOk || screenshotDelay < 0) {
        complain(QStringLiteral("--screenshot-delay takes a number of milliseconds (0 or more), not \"%1\"")
                     .arg(parser.value(delay)));
        return 2;
    }
    QString screenshotFile;
    if (parser.isSet(screenshot)) {
        // Found out now rather than after the page was shown.
        screenshotFile = parser.value(screenshot);
        const QFileInfo target(screenshotFile);
        const QFileInfo folder(target.absolutePath());
        if (screenshotFile.isEmpty() || target.isDir() || !folder.isDir() || !folder.isWritable()
            || (target.exists() && !target.isWritable())) {
            complain(QStringLiteral("cannot write the screenshot to \"%1\"").arg(screenshotFile));
            return 2;
        }
    }

    if (!sessionUsable())
        return 1;
    // Found out now, not after the user typed and waited for the save.
    QString problem = missingServiceProblem(QDBusConnection::sessionBus());
    if (problem.isEmpty())
        problem = accountDatabaseProblem(accountDatabasePath());
    if (!problem.isEmpty())
        return refuse(problem, screenshotFile, screenshotDelay);
    QString provider;
    if (!parser.isSet(edit)) {
        provider = parser.value(create);
        if (provider.isEmpty()) {
            provider = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
            if (provider.endsWith(QLatin1String("plugin")))
                provider.chop(6);
        }
        d->laterTitle = plainProviderName(provider);
    }
    bool opened = false;
    if (!d->laterTitle.isNull()) {
        opened = openNew(provider);
    } else {
        // What a process that ended while saving left behind goes before any
        // page looks at the accounts; the identities no account names, which
        // takes a round trip to signond, once the first page is on screen.
        UnfinishedSaves::cleanUp();
        Accounts::Manager *manager = AccountsManager::instance();
        Accounts::Account *account = nullptr;
        SetupType type = CreateNew;
        if (parser.isSet(edit)) {
            bool ok = false;
            const uint id = parser.value(edit).toUInt(&ok);
            // Id 0 is no account; the database complains when asked for it.
            account = ok && id > 0 ? manager->account(id) : nullptr;
            if (!account) {
                complain(QStringLiteral("no account with id \"%1\"").arg(parser.value(edit)));
                return 1;
            }
            type = EditExisting;
        } else {
            d->provider = manager->provider(provider);
            if (!d->provider.isValid()) {
                complain(QStringLiteral("unknown provider \"%1\"").arg(provider));
                return 1;
            }
            account = manager->createAccount(provider);
        }
        opened = open(account, type);
    }
    if (!opened) {
        complain(QStringLiteral("the plugin offers no setup for this account"));
        return 1;
    }
    if (parser.isSet(portrait))
        d->window->setOrientationAngle(M::Angle90);
    d->window->show();
    watchFirstPaint();

    if (!screenshotFile.isEmpty()) {
        QTimer::singleShot(screenshotDelay, this, [this, screenshotFile] {
            const bool saved = saveScreenshot(screenshotFile);
            quit();
            if (!saved && d->running)
                QCoreApplication::exit(1);
        });
    }
    d->running = true;
    const int result = QCoreApplication::exec();
    d->running = false;
    return result;
}

void ProviderPluginProcess::afterFirstFrame()
{
}

void ProviderPluginProcess::houseKeep()
{
    if (d->housekeeping != Private::NotYet)
        return;
    d->housekeeping = Private::Running;
    const QString token = credentialsToken();
    if (!d->laterProvider.isEmpty()) {
        // Marks first, then the account: a press is acted on once it exists.
        UnfinishedSaves::cleanUp(token);
        if (!makeLaterAccount()) {
            d->housekeeping = Private::Done;
            quit();
            if (d->running)
                QCoreApplication::exit(1);
            return;
        }
        Q_EMIT accountReady();
    } else if (!token.isEmpty()) {
        UnfinishedSaves::cleanUp(token);
    }
    afterFirstFrame();
    d->housekeeping = Private::Done;
    if (d->validatedMeanwhile) {
        d->validatedMeanwhile = false;
        onValidated();
    }
}

bool ProviderPluginProcess::saveScreenshot(const QString &file)
{
    const bool saved = d->window->grab().save(file);
    if (saved)
        std::printf("screenshot saved to %s\n", qPrintable(QFileInfo(file).absoluteFilePath()));
    else
        complain(QStringLiteral("could not save the screenshot to %1").arg(file));
    std::fflush(stdout);
    return saved;
}

// The window says why no account can be opened, until the user closes it.
int ProviderPluginProcess::refuse(const QString &problem, const QString &screenshotFile, int screenshotDelay)
{
    complain(problem);
    if (!d->window)
        d->window = new MApplicationWindow;
    d->window->setWindowTitle(QCoreApplication::applicationName());
    auto *box = new MMessageBox(QString(), problem, M::Ok);
    connect(box, &MDialog::finished, this, [] { QCoreApplication::exit(1); });
    box->appear(d->window, MSceneWindow::DestroyWhenDone);
    d->window->show();
    if (!screenshotFile.isEmpty()) {
        QTimer::singleShot(screenshotDelay, this, [this, screenshotFile] {
            saveScreenshot(screenshotFile);
            QCoreApplication::exit(1);
        });
    }
    d->running = true;
    QCoreApplication::exec();
    d->running = false;
    d->quit = true;
    return 1;
}

NProviderPluginProcess::NProviderPluginProcess(int &argc, char **argv)
    : ProviderPluginProcess(argc, argv)
{
}

NProviderPluginProcess::~NProviderPluginProcess() = default;

} // namespace AccountsUI
