#ifndef QUIBOACCOUNTSETUPCONTEXT_H
#define QUIBOACCOUNTSETUPCONTEXT_H

#include "abstractquibosetupcontext.h"

#include <Accounts/Error>
#include <SignOn/Error>

class QuiboAccountWidget;
class QuiboAccountEditWidget;
class QuiboAccountSettingsStore;
class CredentialsStoreJob;
class SetAccountEnabledJob;

// Drives validation and storing of one Quibo account for the accounts UI.
class QuiboAccountSetupContext : public AbstractQuiboSetupContext
{
    Q_OBJECT
public:
    QuiboAccountSetupContext(Accounts::Account *account, AccountsUI::SetupType type, QObject *parent);
    ~QuiboAccountSetupContext() override;

    QGraphicsWidget *widget(QGraphicsItem *parent = nullptr) override;

    void checkAndValidate() override;
    void cancelValidation() override;
    // The validator passes an error name here, such as AuthenticationFailed or
    // connection_to_service_failed, not a sentence ready for display. It makes no such call once
    // its attempt has been cancelled.
    void reportValidationFailure(const QString &message);
    // Called when the connection has come online; the validator has by then requested the
    // disconnect but not waited for its answer.
    void reportValidated();

    uint findOtherEnabledAccount(QString &displayName) override;
    void disableAccount(uint id) override;

    QString username() const override;
    QString tmcUid() const override;
    QString nickname() const override;
    uint accountId() const override;
    bool accountEnabled() const override;
    int credentialsId() const override;

    bool readTelephoneSetting() override;
    QString connectionManagerName();

    // The window has closed: waits, within the sign-on store's limit, for an
    // answer signond still owes, and removes what it stored for the account
    // that is not saved.
    void settle();

public Q_SLOTS:
    void store() override;
    void abort() override;

private Q_SLOTS:
    void credentialsStored(quint32 id);
    void settingsStored();
    void startValidation();
    void disableEnabledAccountAccepted();
    void disableEnabledAccountRejected();
    void processingStarted();
    void processingEnded();
    void networkSessionError();

private:
    bool accountExists(const QString &name);
    void beginValidation();
    void setAccountEnabled(bool enabled);
    void writeTelephoneSetting(bool telephone);
    void reportCredentialError(const SignOn::Error &err);
    void commitSettings(QuiboAccountSettingsStore *store);
    bool refuseWithoutService();
    SetAccountEnabledJob *startEnabling(uint id, bool enabled);
    void giveBackOtherAccount();

    QuiboAccountWidget *m_signInWidget = nullptr;
    QuiboAccountEditWidget *m_settingsWidget = nullptr;
    struct Private;
    Private *const d;
};

#endif
