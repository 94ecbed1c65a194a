#include "quiboaccountsetupcontext.h"

#include "quiboaccountvalidator.h"
#include "quiboaccountwidget.h"
#include "quiboaccountwidgetmodel.h"
#include "quiboaccounteditwidget.h"
#include "quiboaccounteditwidgetmodel.h"
#include "quiboaccountsettingsstore.h"
#include "quiboservicetemplate.h"

#include "accountsmanager.h"
#include "infobanner.h"
#include "networksessionmanager.h"
#include "providerpluginprocess.h"

#include "mapplicationwindow.h"
#include "mbutton.h"
#include "mmessagebox.h"

#include <Accounts/Account>
#include <Accounts/Manager>
#include <Accounts/Service>
#include <SignOn/Identity>
#include <SignOn/IdentityInfo>
#include <TelepathyQt/PendingOperation>

#include <QDebug>
#include <QFile>
#include <QGraphicsScene>
#include <QTimer>

namespace {
const char *const uriSchemesKey = "org.freedesktop.Telepathy.Account.Interface.Addressing.DRAFT.URISchemes";
const QString accessToken = QStringLiteral("account-plugin-quibo::quibo-access");

void showWarningBanner(const QString &text)
{
    AccountsUI::showInfoBanner(text, MInfoBanner::BannerType(0), 3000, QStringLiteral("warning_snd"));
}
} // namespace

struct QuiboAccountSetupContext::Private {
    QuiboAccountValidator *validator = nullptr;
    SignOn::IdentityInfo *identityInfo = nullptr;
    SignOn::Identity *identity = nullptr;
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
    // The id signond gave the credentials of this new account; 0 while no
    // secret of ours is held there.
    quint32 storedCredentialsId = 0;
    // A sign-on store that cannot be reached may never answer; the user must
    // not wait for it forever.
    QTimer credentialsTimer;
    // An existing account's settings are on their way to the service.
    bool committing = false;
};

QuiboAccountSetupContext::QuiboAccountSetupContext(Accounts::Account *account, AccountsUI::SetupType type,
                                                   QObject *parent)
    : AbstractQuiboSetupContext(account, type, parent)
    , d(new Private)
{
    d->identityInfo = new SignOn::IdentityInfo;
    d->identityInfo->setCaption(qtTrId("qtn_quib_quibo"));
    d->identityInfo->setMethod(QStringLiteral("password"), QStringList() << QStringLiteral("password"));
    d->identityInfo->setAccessControlList(QStringList() << accessToken);
    d->identityInfo->setOwner(accessToken);
    watchIdentity();

    d->credentialsTimer.setSingleShot(true);
    bool ok = false;
    const int timeout = qEnvironmentVariableIntValue("QUIBO_CREDENTIALS_TIMEOUT_MS", &ok);
    d->credentialsTimer.setInterval(ok && timeout > 0 ? timeout : 30000);
    connect(&d->credentialsTimer, &QTimer::timeout, this, [this] {
        reportCredentialError(SignOn::Error(SignOn::Error::ServiceNotAvailable,
                                            QStringLiteral("the sign-on store did not answer")));
    });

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
    delete d->identityInfo;
    delete d->identity;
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
        acc->selectService(Accounts::Service());
        d->username = acc->valueAsString(QStringLiteral("username"), QString());
        // The database keeps the account's "enabled" beside its settings, not among them.
        d->enabled = acc->enabled();
        d->accountId = acc->id();
        const Accounts::ServiceList services = acc->services(QString());
        if (!services.isEmpty()) {
            acc->selectService(services.first());
            d->tmcUid = acc->valueAsString(QStringLiteral("tmc-uid"), QString());
            d->nickname = acc->valueAsString(QStringLiteral("Nickname"), QString());
            acc->selectService(Accounts::Service());
        }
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
        other->selectService(Accounts::Service());
        if (other->providerName() == provider
            && other->valueAsString(QStringLiteral("username"), QString()) == name)
            return true;
    }
    return false;
}

uint QuiboAccountSetupContext::findOtherEnabledAccount(QString &displayName)
{
    d->otherAccountId = 0;
    Accounts::Manager *manager = AccountsUI::AccountsManager::instance();
    const QString provider = account()->providerName();
    const Accounts::AccountIdList ids = manager->accountListEnabled(QStringLiteral("IM"));
    for (Accounts::AccountId id : ids) {
        Accounts::Account *other = manager->account(id);
        if (!other)
            continue;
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
        d->validator->setPassword(model->passwordForRegister());
        d->validator->setEmail(model->email());
        d->validator->setRegister(true);
    } else {
        d->validator->setUserName(model->username());
        d->validator->setPassword(model->password());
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
    Q_EMIT error(AccountsUI::ErrorCode(0), QString());
}

void QuiboAccountSetupContext::reportValidationFailure(const QString &message)
{
    Q_EMIT authenticationFailed(message);
    Q_EMIT error(AccountsUI::ErrorCode(0), message);
}

void QuiboAccountSetupContext::reportValidated()
{
    Q_EMIT validated();
}

void QuiboAccountSetupContext::disableAccount(uint id)
{
    Accounts::Account *other = AccountsUI::AccountsManager::instance()->account(id);
    if (!other)
        return;
    other->selectService(Accounts::Service());
    other->setEnabled(false);
    connect(other, &Accounts::Account::synced, this, &QuiboAccountSetupContext::syncAccountSuccess,
            Qt::UniqueConnection);
    connect(other, &Accounts::Account::error, this, &QuiboAccountSetupContext::syncAccountError,
            Qt::UniqueConnection);
    other->sync();
}

void QuiboAccountSetupContext::disableEnabledAccountAccepted()
{
    disableAccount(d->otherAccountId);
}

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

void QuiboAccountSetupContext::syncAccountSuccess()
{
    // Each sync of the disabled account answers once.
    if (auto *other = qobject_cast<Accounts::Account *>(sender()))
        disconnect(other, nullptr, this, nullptr);
    if (setupType() == AccountsUI::EditExisting)
        Q_EMIT activeAccountDisabled();
    else
        beginValidation();
}

void QuiboAccountSetupContext::syncAccountError(Accounts::Error)
{
    if (auto *other = qobject_cast<Accounts::Account *>(sender()))
        disconnect(other, nullptr, this, nullptr);
    showWarningBanner(qtTrId("qtn_acc_creds_store_fail"));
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
    qWarning() << "QuiboAccountSetupContext :: store called";
    Accounts::Account *acc = account();
    if (setupType() == AccountsUI::CreateNew && m_signInWidget) {
        if (refuseWithoutService())
            return;
        const QuiboAccountWidgetModel *model = m_signInWidget->model();
        const bool registration = m_signInWidget->registrationFlag();
        const QString name = registration ? model->usernameForRegister() : model->username();
        const QString password = registration ? model->passwordForRegister() : model->password();
        acc->selectService(Accounts::Service());
        acc->setDisplayName(name);
        acc->setValue(QStringLiteral("username"), name);
        writeTelephoneSetting(true);
        d->identityInfo->setUserName(name);
        d->identityInfo->setSecret(password, true);
        d->credentialsTimer.start();
        d->identity->storeCredentials(*d->identityInfo);
        // The record is kept for the identity's life; the clear secret is not.
        d->identityInfo->setSecret(QString(), false);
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
        qWarning() << "QuiboAccountSetupContext :: settings are being stored already";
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
        qWarning() << "QuiboAccountSetupContext :: settings not stored" << op->errorName() << op->errorMessage();
        Q_EMIT error(AccountsUI::ErrorCode(0), op->errorMessage());
        AccountsUI::showInfoBanner(qtTrId("qtn_quib_settings_not_saved"), MInfoBanner::BannerType(0), 3000,
                                   QStringLiteral("warning_snd"));
    });
}

void QuiboAccountSetupContext::watchIdentity()
{
    d->identity = SignOn::Identity::newIdentity(*d->identityInfo);
    connect(d->identity, &SignOn::Identity::credentialsStored, this, &QuiboAccountSetupContext::credentialsStored);
    connect(d->identity, &SignOn::Identity::error, this, &QuiboAccountSetupContext::storeCredentialError);
}

// A secret whose account is not saved must not stay behind in signond. The
// identity goes, and a fresh one takes its place for the next try.
void QuiboAccountSetupContext::discardStoredIdentity()
{
    if (!d->storedCredentialsId)
        return;
    const quint32 id = d->storedCredentialsId;
    d->storedCredentialsId = 0;
    SignOn::Identity *old = d->identity;
    disconnect(old, nullptr, this, nullptr);
    old->setParent(this);
    connect(old, &SignOn::Identity::removed, old, &QObject::deleteLater);
    connect(old, &SignOn::Identity::error, old, [old, id](const SignOn::Error &err) {
        qWarning() << "QuiboAccountSetupContext :: removing credentials" << id << "failed ::" << err.message();
        old->deleteLater();
    });
    // signond has its own call time limit; the object goes in any case.
    QTimer::singleShot(60000, old, &QObject::deleteLater);
    old->remove();
    watchIdentity();
}

void QuiboAccountSetupContext::abort()
{
    // The framework gives up on saving the new account.
    if (setupType() == AccountsUI::CreateNew)
        discardStoredIdentity();
}

void QuiboAccountSetupContext::credentialsStored(quint32 id)
{
    d->storedCredentialsId = id;
    // An answer after the wait was given up on has been reported already;
    // what it stored is not wanted any more.
    if (!d->credentialsTimer.isActive()) {
        qWarning() << "QuiboAccountSetupContext :: credentials stored after the wait ended; removing them";
        discardStoredIdentity();
        return;
    }
    d->credentialsTimer.stop();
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

void QuiboAccountSetupContext::storeCredentialError(const SignOn::Error &err)
{
    if (!d->credentialsTimer.isActive())
        return;
    d->credentialsTimer.stop();
    reportCredentialError(err);
}

void QuiboAccountSetupContext::reportCredentialError(const SignOn::Error &err)
{
    qWarning() << "QuiboAccountSetupContext :: Storing credentials failed :: error code" << int(err.type())
               << " | error message: " << err.message();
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
    qWarning() << message;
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
        qWarning() << "Could not get service Id for Quibo";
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
        qWarning() << "Could not get service Id for Quibo";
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
        qWarning() << "File could not be opened";
    else
        name = QuiboServiceTemplate::managerName(file.readAll());
    if (name.isEmpty())
        name = QStringLiteral("zephra");
    return name;
}
