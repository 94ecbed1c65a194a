#ifndef QUIBOACCOUNTSETUPCONTEXT_H
#define QUIBOACCOUNTSETUPCONTEXT_H

#include "abstractsetupcontext.h"

#include <Accounts/Error>
#include <SignOn/Error>

class QuiboAccountWidget;
class QuiboAccountEditWidget;

// Drives validation and storing of one Quibo account for the accounts UI.
class QuiboAccountSetupContext : public AccountsUI::AbstractAccountSetupContext
{
    Q_OBJECT
public:
    QuiboAccountSetupContext(Accounts::Account *account, AccountsUI::SetupType type, QObject *parent);
    ~QuiboAccountSetupContext() override;

    QGraphicsWidget *widget(QGraphicsItem *parent = nullptr) override;

    void checkAndValidate();
    void cancelValidation();
    void reportValidationFailure(const QString &message);
    void reportValidated();

    uint findOtherEnabledAccount(QString &displayName);
    void disableAccount(uint id);

    QString username() const;
    QString tmcUid() const;
    QString nickname() const;
    uint accountId() const;
    bool accountEnabled() const;
    int credentialsId() const;

    bool readTelephoneSetting();
    QString connectionManagerName();

Q_SIGNALS:
    void authenticationFailed(QString message);
    void credentialStored(bool success);
    void activeAccountDisabled();
    void sessionError();

public Q_SLOTS:
    void store() override;
    void abort() override;

private Q_SLOTS:
    void credentialsStored(quint32 id);
    void storeCredentialError(const SignOn::Error &err);
    void settingsStored();
    void startValidation();
    void disableEnabledAccountAccepted();
    void disableEnabledAccountRejected();
    void processingStarted();
    void processingEnded();
    void networkSessionError();
    void syncAccountSuccess();
    void syncAccountError(Accounts::Error errorCode);

private:
    bool accountExists(const QString &name);
    void beginValidation();
    void setAccountEnabled(bool enabled);
    void writeTelephoneSetting(bool telephone);
    void reportCredentialError(const SignOn::Error &err);
    bool refuseWithoutService();
    void watchIdentity();
    void discardStoredIdentity();

    QuiboAccountWidget *m_signInWidget = nullptr;
    QuiboAccountEditWidget *m_settingsWidget = nullptr;
    struct Private;
    Private *const d;
};

#endif
