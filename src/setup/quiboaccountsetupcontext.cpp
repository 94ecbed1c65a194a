#include "quiboaccountsetupcontext.h"

#include "quiboaccountvalidator.h"
#include "quiboaccountwidget.h"
#include "quiboaccountwidgetmodel.h"
#include "quiboaccounteditwidget.h"
#include "quiboaccounteditwidgetmodel.h"
#include "quiboaccountsettingsstore.h"
#include "quiboservicetemplate.h"
#include "credentialsstorejob.h"
#include "secrettext.h"
#include "setaccountenabledjob.h"
#include "setuplog.h"

#include "accountsmanager.h"
#include "infobanner.h"
#include "networksessionmanager.h"
#include "providerpluginprocess.h"
#include "waitlimit.h"

#include "mapplicationwindow.h"
#include "mbutton.h"
#include "mmessagebox.h"

#include <Accounts/Account>
#include <Accounts/Manager>
#include <Accounts/Service>
#include <TelepathyQt/PendingOperation>

#include <QDebug>
#include <QFile>
#include <QGraphicsScene>
#include <QTimer>

namespace {
const char *const uriSchemesKey = "org.freedesktop.Telepathy.Account.Interface.Addressing.DRAFT.URISchemes";

void showWarningBanner(const QString &text)
{
    AccountsUI::showInfoBanner(text, MInfoBanner::BannerType(0), 3000, QStringLiteral("warning_snd"));
}
} // namespace

struct QuiboAccountSetupContext::Private {
    QuiboAccountValidator *validator = nullptr;
    QString username;
    QString tmcUid;
    uint accountId = 0;
    bool enabled = true;
    AccountsUI::NetworkSessionManager *networkSession = nullptr;
    uint otherAccountId = 0;
    QString otherAccountName;
    QString nickname;
    bool telephone = false;
    bool processing = false;
    // The store of this new account's credentials in signond (the latest
    // of them; earlier ones stay to remove what they may still store).
    CredentialsStoreJob *credentials = nullptr;
    // An existing account's settings are on their way to the service.
    bool committing = false;
    // The one-active-account rule: the other account the user agreed to
    // disable once this one is proved, the job disabling it, and the account
    // disabled for this one, given back when storing this one fails.
    uint otherToDisable = 0;
    SetAccountEnabledJob *otherDisabling = nullptr;
    uint disabledOther = 0;
};

QuiboAccountSetupContext::QuiboAccountSetupContext(Accounts::Account *account, AccountsUI::SetupType type,
                                                   QObject *parent)
    : AbstractQuiboSetupContext(account, type, parent)
    , d(new Private)
{
    connect(this, &AbstractSetupContext::validating, this, &QuiboAccountSetupContext::processingStarted);
    connect(this, &AbstractSetupContext::error, this, &QuiboAccountSetupContext::processingEnded);
    connect(this, &AbstractSetupContext::stored, this, &QuiboAccountSetupContext::processingEnded);
}

QuiboAccountSetupContext::~QuiboAccountSetupContext()
{
    if (d->validator) {
        disconnect(d->validator, nullptr, nullptr, nullptr);
        d->validator->cancel();
    }
    if (d->networkSession)
        d->networkSession->stopSession();
    delete d;
}

QGraphicsWidget *QuiboAccountSetupContext::widget(QGraphicsItem *parent)
{
    switch (setupType()) {
    case AccountsUI::CreateNew:
        m_signInWidget = new QuiboAccountWidget(this, parent);
        return m_signInWidget;
    case AccountsUI::EditExisting: {
        Accounts::Account *acc = account();
        // An empty service selects the account-wide settings. They are selected again after the
        // service's own values have been read, so that later reads do not land in the service.
        acc->selectService(Accounts::Service());
        d->username = acc->valueAsString(QStringLiteral("username"), QString());
        // The database keeps the account's "enabled" beside its settings, not among them.
        d->enabled = acc->enabled();
        d->accountId = acc->id();
        const Accounts::ServiceList services = acc->services(QString());
        // Without a service the two values read here stay empty.
        if (!services.isEmpty()) {
            acc->selectService(services.first());
            d->tmcUid = acc->valueAsString(QStringLiteral("tmc-uid"), QString());
            d->nickname = acc->valueAsString(QStringLiteral("Nickname"), QString());
            acc->selectService(Accounts::Service());
        }
        // A repeated call gives back the same settings widget and ignores its parent argument. The
        // values above are read first, so they are ready from the widget's construction on.
        if (!m_settingsWidget)
            m_settingsWidget = new QuiboAccountEditWidget(this, parent);
        if (!d->networkSession) {
            d->networkSession = new AccountsUI::NetworkSessionManager(this);
            if (!d->networkSession->isSessionReady())
                d->networkSession->startSession();
        }
        return m_settingsWidget;
    }
    default:
        return nullptr;
    }
}

void QuiboAccountSetupContext::checkAndValidate()
{
    if (!m_signInWidget)
        return;
    AccountsUI::ProviderPluginProcess *starting = AccountsUI::ProviderPluginProcess::instance();
    if (!account()) {
        // The process makes the account once the first page is on screen; a
        // press that comes sooner is acted on then.
        if (starting)
            connect(starting, &AccountsUI::ProviderPluginProcess::accountReady, this,
                    &QuiboAccountSetupContext::checkAndValidate, Qt::UniqueConnection);
        return;
    }
    if (starting)
        disconnect(starting, &AccountsUI::ProviderPluginProcess::accountReady, this,
                   &QuiboAccountSetupContext::checkAndValidate);
    const QuiboAccountWidgetModel *model = m_signInWidget->model();
    const QString name = m_signInWidget->registrationFlag() ? model->usernameForRegister() : model->username();

    if (accountExists(name)) {
        MMessageBox box(qtTrId("qtn_acc_account_exists"), qtTrId("qtn_acc_tune_it_in_accounts"),
                        M::NoStandardButton);
        auto *continueButton = new MButton(qtTrId("qtn_comm_command_continue"));
        auto *cancelButton = new MButton(qtTrId("qtn_comm_cancel"));
        box.addButton(continueButton->model());
        box.addButton(cancelButton->model());
        box.exec();
        AccountsUI::ProviderPluginProcess *process = AccountsUI::ProviderPluginProcess::instance();
        if (box.clickedButton() == continueButton->model()) {
            if (process)
                process->setReturnToAccountsList(true);
        } else if (box.clickedButton() == cancelButton->model()) {
            if (process)
                process->quit();
        }
        delete continueButton;
        delete cancelButton;
        return;
    }

    QString displayName;
    if (findOtherEnabledAccount(displayName) != 0) {
        auto *box = new MMessageBox(qtTrId("qtn_acc_only_one_active_account_allowed_title"),
                                    qtTrId("qtn_acc_only_one_active_account_allowed")
                                        .arg(qtTrId("qtn_quib_quibo"))
                                        .arg(displayName),
                                    M::Yes | M::No);
        connect(box, &MDialog::accepted, this, &QuiboAccountSetupContext::disableEnabledAccountAccepted);
        connect(box, &MDialog::rejected, this, &QuiboAccountSetupContext::disableEnabledAccountRejected);
        QGraphicsScene *scene = m_signInWidget->scene();
        if (scene)
            box->appear(scene, MSceneWindow::DestroyWhenDone);
        else
            box->appear(MApplicationWindow::activeWindow(), MSceneWindow::DestroyWhenDone);
        return;
    }

    beginValidation();
}

bool QuiboAccountSetupContext::accountExists(const QString &name)
{
    Accounts::Manager *manager = AccountsUI::AccountsManager::instance();
    const QString provider = account()->providerName();
    const Accounts::AccountIdList ids = manager->accountList(QStringLiteral("IM"));
    for (Accounts::AccountId id : ids) {
        Accounts::Account *other = manager->account(id);
        if (!other)
            continue;
        // The user name is an account-wide value, written as such by store(). The comparison is
        // exact, so anna and Anna count as different accounts, and disabled accounts count as
        // well.
        other->selectService(Accounts::Service());
        if (other->providerName() == provider
            && other->valueAsString(QStringLiteral("username"), QString()) == name)
            return true;
    }
    return false;
}

uint QuiboAccountSetupContext::findOtherEnabledAccount(QString &displayName)
{
    // Cleared before each search, so an earlier find cannot be returned again. The returned id
    // decides: displayName has a meaning only when it is not 0.
    d->otherAccountId = 0;
    Accounts::Manager *manager = AccountsUI::AccountsManager::instance();
    const QString provider = account()->providerName();
    const Accounts::AccountIdList ids = manager->accountListEnabled(QStringLiteral("IM"));
    for (Accounts::AccountId id : ids) {
        Accounts::Account *other = manager->account(id);
        if (!other)
            continue;
        // The account's own id is left out, so an enabled account is not taken for its own rival.
        // The first match ends the search.
        if (other->providerName() == provider && other->id() != account()->id()) {
            d->otherAccountId = other->id();
            d->otherAccountName = other->displayName();
            break;
        }
    }
    displayName = d->otherAccountName;
    return d->otherAccountId;
}

void QuiboAccountSetupContext::beginValidation()
{
    if (!d->validator)
        d->validator = new QuiboAccountValidator(connectionManagerName(), this, this);

    const QuiboAccountWidgetModel *model = m_signInWidget->model();
    if (m_signInWidget->registrationFlag()) {
        d->validator->setFullName(model->fullname());
        d->validator->setUserName(model->usernameForRegister());
        d->validator->setPassword(model->passwordForRegisterText());
        d->validator->setEmail(model->email());
        d->validator->setRegister(true);
    } else {
        d->validator->setUserName(model->username());
        d->validator->setPassword(model->passwordText());
        d->validator->setRegister(false);
    }

    Q_EMIT validating();

    if (d->networkSession) {
        if (d->networkSession->isSessionReady())
            startValidation();
        else
            d->networkSession->startSession();
    } else {
        d->networkSession = new AccountsUI::NetworkSessionManager(this);
        connect(d->networkSession, &AccountsUI::NetworkSessionManager::sessionReady, this,
                &QuiboAccountSetupContext::startValidation);
        connect(d->networkSession, &AccountsUI::NetworkSessionManager::error, this,
                &QuiboAccountSetupContext::networkSessionError);
        d->networkSession->startSession();
    }
}

void QuiboAccountSetupContext::startValidation()
{
    // A session that becomes ready later shows the progress again.
    if (!d->processing)
        Q_EMIT validating();
    if (d->validator)
        d->validator->validate();
}

void QuiboAccountSetupContext::networkSessionError()
{
    // The error() that follows also ends the processing, so a session that becomes ready
    // afterwards announces progress anew.
    Q_EMIT sessionError();
    Q_EMIT error(AccountsUI::ErrorCode(0), QStringLiteral("Network Error"));
}

void QuiboAccountSetupContext::cancelValidation()
{
    // A stop before any validation began has no validator to cancel.
    if (d->validator)
        d->validator->cancel();
    // A validation still waiting for the network must not start after the stop.
    if (d->networkSession && !d->networkSession->isSessionReady())
        d->networkSession->stopSession();
    // The other account stays as it was.
    d->otherToDisable = 0;
    if (d->otherDisabling) {
        disconnect(d->otherDisabling, nullptr, this, nullptr);
        d->otherDisabling->cancel();
        d->otherDisabling = nullptr;
    }
    Q_EMIT error(AccountsUI::ErrorCode(0), QString());
}

void QuiboAccountSetupContext::reportValidationFailure(const QString &message)
{
    d->otherToDisable = 0;
    Q_EMIT authenticationFailed(message);
    Q_EMIT error(AccountsUI::ErrorCode(0), message);
}

void QuiboAccountSetupContext::reportValidated()
{
    if (!d->otherToDisable) {
        Q_EMIT validated();
        return;
    }
    // Proved: only now does the other account make way for this one.
    const uint id = d->otherToDisable;
    d->otherToDisable = 0;
    SetAccountEnabledJob *job = startEnabling(id, false);
    d->otherDisabling = job;
    connect(job, &SetAccountEnabledJob::finished, this, [this, job, id](bool success, const QString &message) {
        d->otherDisabling = nullptr;
        if (!success) {
            showWarningBanner(qtTrId("qtn_acc_creds_store_fail"));
            Q_EMIT error(AccountsUI::ErrorCode(0), message);
            return;
        }
        job->deleteLater();
        d->disabledOther = id;
        Q_EMIT validated();
    });
    job->start();
}

// The job is the context's child: a write that lands after it failed is
// still undone while the process lives.
SetAccountEnabledJob *QuiboAccountSetupContext::startEnabling(uint id, bool enabled)
{
    return new SetAccountEnabledJob(AccountsUI::AccountsManager::instance()->account(id), enabled, this);
}

// Storing the new account failed after the other one was disabled for it.
void QuiboAccountSetupContext::giveBackOtherAccount()
{
    if (!d->disabledOther)
        return;
    const uint id = d->disabledOther;
    d->disabledOther = 0;
    SetAccountEnabledJob *job = startEnabling(id, true);
    connect(job, &SetAccountEnabledJob::finished, this, [job, id](bool success, const QString &message) {
        if (!success)
            qCWarning(lcSetup) << "QuiboAccountSetupContext :: account" << id << "could not be enabled again ::"
                               << message;
        else
            job->deleteLater();
    });
    job->start();
}

void QuiboAccountSetupContext::disableAccount(uint id)
{
    SetAccountEnabledJob *job = startEnabling(id, false);
    connect(job, &SetAccountEnabledJob::finished, this, [this, job](bool success, const QString &) {
        if (!success) {
            showWarningBanner(qtTrId("qtn_acc_creds_store_fail"));
            return;
        }
        job->deleteLater();
        Q_EMIT activeAccountDisabled();
    });
    job->start();
}

void QuiboAccountSetupContext::disableEnabledAccountAccepted()
{
    d->otherToDisable = d->otherAccountId;
    beginValidation();
}

// Nothing has been changed and no validation has begun, so a refusal leaves nothing to undo.
void QuiboAccountSetupContext::disableEnabledAccountRejected()
{
}

void QuiboAccountSetupContext::processingStarted()
{
    d->processing = true;
}

void QuiboAccountSetupContext::processingEnded()
{
    d->processing = false;
}

QString QuiboAccountSetupContext::username() const { return d->username; }
QString QuiboAccountSetupContext::tmcUid() const { return d->tmcUid; }
QString QuiboAccountSetupContext::nickname() const { return d->nickname; }
uint QuiboAccountSetupContext::accountId() const { return d->accountId; }
bool QuiboAccountSetupContext::accountEnabled() const { return d->enabled; }

int QuiboAccountSetupContext::credentialsId() const
{
    account()->selectService(Accounts::Service());
    return int(account()->credentialsId());
}

// Storing.

void QuiboAccountSetupContext::store()
{
    qCWarning(lcSetup) << "QuiboAccountSetupContext :: store called";
    Accounts::Account *acc = account();
    if (setupType() == AccountsUI::CreateNew && m_signInWidget) {
        if (refuseWithoutService())
            return;
        const QuiboAccountWidgetModel *model = m_signInWidget->model();
        const bool registration = m_signInWidget->registrationFlag();
        const QString name = registration ? model->usernameForRegister() : model->username();
        const SecretText &password = registration ? model->passwordForRegisterText() : model->passwordText();
        acc->selectService(Accounts::Service());
        acc->setDisplayName(name);
        acc->setValue(QStringLiteral("username"), name);
        writeTelephoneSetting(true);
        // A store given up on earlier removes what it may still store.
        if (d->credentials)
            d->credentials->discard();
        auto *job = new CredentialsStoreJob(this);
        d->credentials = job;
        connect(job, &CredentialsStoreJob::finished, this, [this, job](quint32 id, const SignOn::Error &err) {
            if (job != d->credentials)
                return;
            if (id)
                credentialsStored(id);
            else
                reportCredentialError(err);
        });
        job->start(name, password);
        return;
    }
    if (setupType() == AccountsUI::EditExisting && m_settingsWidget) {
        acc->selectService(Accounts::Service());
        const bool enabled = acc->enabled();
        const bool wanted = m_settingsWidget->model()->isAccountEnabled();
        if (enabled && !wanted) {
            setAccountEnabled(false);
        } else if (!enabled && wanted) {
            setAccountEnabled(true);
        } else if (enabled && wanted) {
            if (m_settingsWidget->telephoneValue() != d->telephone)
                writeTelephoneSetting(m_settingsWidget->telephoneValue());
            if (QuiboAccountSettingsStore *store = m_settingsWidget->settingsStore()) {
                commitSettings(store);
                return;
            }
        }
        Q_EMIT stored();
    }
}

// The account is saved, and the process may end, only once the service has
// every change; otherwise the user stays on the settings with what failed
// still staged.
void QuiboAccountSetupContext::commitSettings(QuiboAccountSettingsStore *store)
{
    if (d->committing) {
        qCWarning(lcSetup) << "QuiboAccountSetupContext :: settings are being stored already";
        return;
    }
    d->committing = true;
    Tp::PendingOperation *commit = store->storeSettings();
    connect(commit, &Tp::PendingOperation::finished, this, [this](Tp::PendingOperation *op) {
        d->committing = false;
        if (!op->isError()) {
            Q_EMIT stored();
            return;
        }
        qCWarning(lcSetup) << "QuiboAccountSetupContext :: settings not stored" << op->errorName()
                           << op->errorMessage();
        Q_EMIT error(AccountsUI::ErrorCode(0), op->errorMessage());
        AccountsUI::showInfoBanner(qtTrId("qtn_quib_settings_not_saved"), MInfoBanner::BannerType(0), 3000,
                                   QStringLiteral("warning_snd"));
    });
}

// The window has closed: what signond still owes is for an account that is
// not saved.
void QuiboAccountSetupContext::settle()
{
    const QList<CredentialsStoreJob *> jobs = findChildren<CredentialsStoreJob *>(QString(), Qt::FindDirectChildrenOnly);
    for (CredentialsStoreJob *job : jobs)
        job->settle();
}

void QuiboAccountSetupContext::abort()
{
    // The framework gives up on saving the new account.
    if (setupType() == AccountsUI::CreateNew) {
        if (d->credentials)
            d->credentials->discard();
        giveBackOtherAccount();
    }
}

void QuiboAccountSetupContext::credentialsStored(quint32 id)
{
    Accounts::Account *acc = account();
    acc->selectService(Accounts::Service());
    acc->setValue(QStringLiteral("CredentialsId"), int(id));
    const Accounts::ServiceList services = acc->services(QString());
    if (!services.isEmpty()) {
        acc->selectService(services.first());
        acc->setValue(QStringLiteral("parameters/CredentialsId"), uint(id));
    }
    Q_EMIT credentialStored(true);
    Q_EMIT stored();
}

void QuiboAccountSetupContext::reportCredentialError(const SignOn::Error &err)
{
    qCWarning(lcSetup) << "QuiboAccountSetupContext :: Storing credentials failed :: error code" << int(err.type())
                       << " | error message: " << err.message();
    giveBackOtherAccount();
    Q_EMIT credentialStored(false);
    Q_EMIT error(AccountsUI::ErrorCode(0), err.message());
    showWarningBanner(qtTrId("qtn_acc_creds_store_fail"));
}

// Without its service (template missing or damaged) an account would be
// stored with no connection manager to go online with: store nothing. A
// template cut short still loads, without the manager or the protocol.
bool QuiboAccountSetupContext::refuseWithoutService()
{
    Accounts::Account *acc = account();
    const Accounts::ServiceList services = acc->services(QString());
    QString message;
    if (services.isEmpty()) {
        message = QStringLiteral("Could not get service Id for Quibo");
    } else {
        acc->selectService(services.first());
        if (acc->valueAsString(QStringLiteral("manager")).isEmpty()
            || acc->valueAsString(QStringLiteral("protocol")).isEmpty())
            message = QStringLiteral("The Quibo service template names no connection manager or protocol");
        acc->selectService(Accounts::Service());
    }
    if (message.isEmpty())
        return false;
    qCWarning(lcSetup) << message;
    giveBackOtherAccount();
    Q_EMIT credentialStored(false);
    Q_EMIT error(AccountsUI::ErrorCode(0), message);
    showWarningBanner(qtTrId("qtn_quib_service_not_installed"));
    return true;
}

void QuiboAccountSetupContext::settingsStored()
{
    Q_EMIT stored();
}

void QuiboAccountSetupContext::setAccountEnabled(bool enabled)
{
    Accounts::Account *acc = account();
    // The account and its first service each have an enabled flag, and both get the same value.
    // The service stays selected afterwards, as it does after writeTelephoneSetting().
    acc->selectService(Accounts::Service());
    acc->setEnabled(enabled);
    const Accounts::ServiceList services = acc->services(QString());
    if (!services.isEmpty()) {
        acc->selectService(services.first());
        acc->setEnabled(enabled);
    }
}

void QuiboAccountSetupContext::writeTelephoneSetting(bool telephone)
{
    Accounts::Account *acc = account();
    const Accounts::ServiceList services = acc->services(QString());
    if (services.isEmpty()) {
        qCWarning(lcSetup) << "Could not get service Id for Quibo";
        return;
    }
    acc->selectService(services.first());
    acc->setValue(QLatin1String(uriSchemesKey), telephone ? QStringLiteral("tel;") : QString());
}

bool QuiboAccountSetupContext::readTelephoneSetting()
{
    Accounts::Account *acc = account();
    const Accounts::ServiceList services = acc->services(QString());
    if (services.isEmpty()) {
        qCWarning(lcSetup) << "Could not get service Id for Quibo";
    } else {
        acc->selectService(services.first());
        if (acc->valueAsString(QLatin1String(uriSchemesKey), QString()) == QLatin1String("tel;"))
            d->telephone = true;
    }
    return d->telephone;
}

QString QuiboAccountSetupContext::connectionManagerName()
{
    QString name;
    QFile file(QuiboServiceTemplate::path());
    if (!file.open(QIODevice::ReadOnly))
        qCWarning(lcSetup) << "File could not be opened";
    else
        name = QuiboServiceTemplate::managerName(file.readAll());
    if (name.isEmpty())
        name = QStringLiteral("zephra");
    return name;
}
