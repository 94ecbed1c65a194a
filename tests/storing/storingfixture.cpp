#include "storingfixture.h"

#include "accountsfixture.h"
#include "quiboaccountplugin.h"
#include "quiboaccountsetupcontext.h"
#include "quiboaccountvalidator.h"
#include "quiboaccountwidget.h"
#include "quiboaccountwidgetmodel.h"
#include "signalwait.h"
#include "uidriver.h"
#include "zephraclient.h"

#include "abstractsetupcontext.h"
#include "mapplicationwindow.h"
#include "mmessagebox.h"
#include "mscenemanager.h"

#include <Accounts/Account>
#include <Accounts/Manager>

#include <SignOn/Identity>
#include <SignOn/IdentityInfo>

#include <TelepathyQt/PendingOperation>

#include <QGraphicsScene>
#include <QSignalSpy>
#include <memory>

#include <QDBusMessage>
#include <QDir>
#include <QFile>

Credentials Credentials::signIn(const QString &name, const QString &password)
{
    Credentials c;
    c.name = name;
    c.password = password;
    return c;
}

Credentials Credentials::registering(const QString &name, const QString &password, const QString &fullName,
                                     const QString &email)
{
    Credentials c;
    c.registration = true;
    c.name = name;
    c.password = password;
    c.fullName = fullName;
    c.email = email;
    return c;
}

// Picks the setters by the registration flag. In a sign-in, fullName and email are ignored even if
// they are set.
void enterCredentials(QuiboAccountWidget *widget, const Credentials &c)
{
    QuiboAccountWidgetModel *model = widget->model();
    widget->setRegistrationFlag(c.registration);
    if (c.registration) {
        model->setFullName(c.fullName);
        model->setUserNameForRegister(c.name);
        model->setPasswordForRegister(c.password);
        model->setEmail(c.email);
    } else {
        model->setUserName(c.name);
        model->setPassword(c.password);
    }
}

// The initialisers run in the order the members are declared, and each needs the one before: the
// context takes the raw account pointer, and the widget comes from the context. The unique_ptr
// then owns that widget.
Validation::Validation()
    : account(AccountsFixture::manager()->createAccount(QStringLiteral("quibo")))
    , context(new QuiboAccountSetupContext(account.get(), AccountsUI::CreateNew, nullptr))
    , widget(static_cast<QuiboAccountWidget *>(context->widget(nullptr)))
{
    QuiboAccountSetupContext *c = context.get();
    connect(c, &AccountsUI::AbstractSetupContext::validating, this, [this] { note(QStringLiteral("validating")); });
    connect(c, &AccountsUI::AbstractSetupContext::validated, this, [this] { note(QStringLiteral("validated")); });
    connect(c, &QuiboAccountSetupContext::authenticationFailed, this,
            [this](const QString &name) { note(QStringLiteral("failed:") + name); });
    // The number is the enum value, so code 0 gives "error0:<message>", the prefix the waits
    // search for. The message is filled in last, so a percent sign in it is not taken for a place
    // marker.
    connect(c, &AccountsUI::AbstractSetupContext::error, this, [this](AccountsUI::ErrorCode code, const QString &m) {
        note(QStringLiteral("error%1:%2").arg(int(code)).arg(m));
    });
}

// The widget goes first, the account last (members in reverse order).
Validation::~Validation() = default;

void Validation::start(const Credentials &credentials)
{
    enterCredentials(widget.get(), credentials);
    context->checkAndValidate();
}

// A "failed:" event alone does not end the wait, nor does an error with a code other than 0.
// Events pile up over attempts, so clear them before starting again on the same object, or the old
// outcome ends the wait at once.
bool Validation::waitForOutcome(int timeout)
{
    return waitForEvents(
        [this] {
            return events.contains(QStringLiteral("validated")) || !events.filter(QStringLiteral("error0:")).isEmpty();
        },
        timeout);
}

// Looks among the context's children at each call; null if there is no validator at that moment.
QuiboAccountValidator *Validation::validator() const
{
    return context->findChild<QuiboAccountValidator *>();
}


QStringList failure(const QString &errorName)
{
    // The name appears twice because the error message is the bare name: "AuthenticationFailed"
    // gives "validating", "failed:AuthenticationFailed", "error0:AuthenticationFailed".
    return {QStringLiteral("validating"), QStringLiteral("failed:") + errorName, QStringLiteral("error0:") + errorName};
}

bool setConnectFault(const QString &errorName, uint delayMs, int count)
{
    return ZephraTest::controlOk(QStringLiteral("SetFault"),
                                 {QStringLiteral("Connect"), errorName, QString(), delayMs, count});
}

// The account is a plain pointer that this class does not delete. Nothing is opened yet: context
// and widget stay null until open() has succeeded.
FrameworkRun::FrameworkRun(int &argc, char **argv)
    : account(AccountsFixture::manager()->createAccount(QStringLiteral("quibo")))
    , plugin(new QuiboAccountPlugin(argc, argv))
{
}

FrameworkRun::~FrameworkRun() = default;

// Returns false at the first step that fails. The signals are connected after the plugin has
// opened the account, so anything emitted during that call is not in the events.
bool FrameworkRun::open()
{
    if (!plugin->open(account, AccountsUI::CreateNew))
        return false;
    // The cast gives null both for no context and for one of another type, so one check covers
    // both.
    context = qobject_cast<QuiboAccountSetupContext *>(plugin->setupContext());
    if (!context)
        return false;
    connect(context, &AccountsUI::AbstractSetupContext::validating, this, [this] { note("validating"); });
    connect(context, &AccountsUI::AbstractSetupContext::validated, this, [this] { note("validated"); });
    connect(context, &AccountsUI::AbstractSetupContext::stored, this, [this] { note("stored"); });
    // The bool is formatted as a number, so the event reads "credentialStored:1" or
    // "credentialStored:0".
    connect(context, &QuiboAccountSetupContext::credentialStored, this,
            [this](bool ok) { note(QStringLiteral("credentialStored:%1").arg(ok)); });
    connect(context, &QuiboAccountSetupContext::authenticationFailed, this,
            [this](const QString &name) { note(QStringLiteral("failed:") + name); });
    connect(context, &AccountsUI::AbstractSetupContext::error, this,
            [this](AccountsUI::ErrorCode code, const QString &message) {
                note(QStringLiteral("error%1:%2").arg(int(code)).arg(message));
            });
    connect(plugin.get(), &AccountsUI::ProviderPluginProcess::accountSaved, this, [this] { note("saved"); });
    // "quit": the process ends without having saved the account.
    connect(plugin.get(), &AccountsUI::ProviderPluginProcess::quitRequested, this, [this] {
        // A run that saved and then asks to quit logs only "saved", so "quit" in the events means
        // that no save came before it.
        if (!events.contains(QStringLiteral("saved")))
            note("quit");
    });
    // The page builds its content when it first appears.
    MApplicationWindow *window = plugin->applicationWindow();
    // The condition also does the work: it assigns what findWidget() returns to the member, and
    // looks again when the scene's windows change. On a timeout the widget is still null and
    // open() returns false.
    return SignalWait([this] { return (widget = findWidget()) != nullptr; })
        .on(window ? window->sceneManager() : nullptr, &MSceneManager::sceneWindowsChanged)
        .wait(5000, "the sign-in widget");
}

// Needs an open() that returned true, since widget and context are used without a check.
void FrameworkRun::signIn(const Credentials &credentials)
{
    enterCredentials(widget, credentials);
    context->checkAndValidate();
}

bool FrameworkRun::answerBox(const QString &text)
{
    UiDriver driver(plugin->applicationWindow());
    MMessageBox *box = driver.waitForWindow<MMessageBox>();
    if (!box)
        return false;
    return driver.click(text);
}

// Returns at the first of the three ends. After "error0:" a later "saved" or "quit" is not waited
// for, so a test that rules them out has to keep watching itself.
bool FrameworkRun::waitUntilDone(int timeout)
{
    return waitForEvents(
        [this] {
            return events.contains(QStringLiteral("saved")) || events.contains(QStringLiteral("quit"))
                || !events.filter(QStringLiteral("error0:")).isEmpty();
        },
        timeout);
}

QuiboAccountWidget *FrameworkRun::findWidget() const
{
    MApplicationWindow *window = plugin->applicationWindow();
    if (!window || !window->scene())
        return nullptr;
    const QList<QGraphicsItem *> items = window->scene()->items();
    for (QGraphicsItem *item : items) {
        // Plain graphics items give a null object here, which qobject_cast passes on as null, so
        // they are skipped without a check of their own.
        if (auto *w = qobject_cast<QuiboAccountWidget *>(item->toGraphicsObject()))
            return w;
    }
    return nullptr;
}


// The old AG_SERVICES value is kept before anything changes. Without a temporary directory the
// constructor returns early, leaving the variable alone and isValid() false.
ServiceTemplateOverride::ServiceTemplateOverride(const QByteArray &content, Kind kind)
    : m_previous(qgetenv("AG_SERVICES"))
{
    if (!m_dir.isValid())
        return;
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("quibo.service"));
    switch (kind) {
    case File: {
        QFile f(path);
        // A short write counts as a failure too. Leaving the case closes the file, so its content
        // is written out before AG_SERVICES points at the directory.
        m_valid = f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
        break;
    }
    case Directory:
        // A directory bears the file's name, so the path exists but cannot be read as a file.
        m_valid = QDir().mkpath(path);
        break;
    case Missing:
        m_valid = true;
        break;
    }
    qputenv("AG_SERVICES", QFile::encodeName(m_dir.path()));
}

ServiceTemplateOverride::~ServiceTemplateOverride()
{
    // Runs before m_dir is destroyed, so the variable no longer names the directory when that is
    // deleted. Overrides that overlap must end in reverse order.
    qputenv("AG_SERVICES", m_previous);
}

bool ServiceTemplateOverride::isValid() const
{
    return m_valid;
}

// The manager name goes into the XML as it is, without escaping, so it must not contain characters
// such as & or <.
QByteArray serviceTemplateNaming(const QString &manager)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<service id=\"quibo\"><type>IM</type><name>Quibo</name><provider>quibo</provider>\n"
           "  <template><setting name=\"manager\">"
        + manager.toUtf8()
        + "</setting><setting name=\"protocol\">quibo</setting></template>\n"
          "</service>\n";
}

QStringList serviceConnections()
{
    const QDBusMessage reply = ZephraTest::control(QStringLiteral("Connections"));
    // value(0) gives an invalid variant for a reply without arguments, and that becomes an empty
    // list.
    return reply.arguments().value(0).toStringList();
}

bool waitOnConnectionStatus(const std::function<bool()> &done, int timeout)
{
    // Watching first: a change after the first look is signalled.
    ZephraTest::StatusWatch watch;
    return SignalWait(done).on(&watch, &ZephraTest::StatusWatch::changed).wait(timeout, "a connection status");
}

bool waitForNoServiceConnections(int timeout)
{
    // Each look is a new call to the service, so the answer comes from the service and not from
    // proxies in this process.
    return waitOnConnectionStatus([] { return serviceConnections().isEmpty(); }, timeout);
}


int identityAnswers(quint32 id)
{
    std::unique_ptr<SignOn::Identity> identity(SignOn::Identity::existingIdentity(id));
    QSignalSpy info(identity.get(), &SignOn::Identity::info);
    QSignalSpy error(identity.get(), &SignOn::Identity::error);
    identity->queryInfo();
    if (!SignalWait([&] { return !info.isEmpty() || !error.isEmpty(); })
             .on(identity.get(), &SignOn::Identity::info)
             .on(identity.get(), &SignOn::Identity::error)
             .wait(10000))
        return -1;
    return info.isEmpty() ? 0 : 1;
}

quint32 storeIdentity(const QString &token)
{
    SignOn::IdentityInfo info;
    info.setAccessControlList(QStringList() << token);
    info.setOwner(token);
    info.setUserName(QStringLiteral("probe"));
    std::unique_ptr<SignOn::Identity> identity(SignOn::Identity::newIdentity(info));
    QSignalSpy stored(identity.get(), &SignOn::Identity::credentialsStored);
    identity->storeCredentials(info);
    return stored.wait(20000) ? stored.first().at(0).toUInt() : 0;
}
