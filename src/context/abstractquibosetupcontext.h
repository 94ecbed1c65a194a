#ifndef ABSTRACTQUIBOSETUPCONTEXT_H
#define ABSTRACTQUIBOSETUPCONTEXT_H

#include "abstractsetupcontext.h"

#include <QString>

// The setup context as the pages see it: the calls they make and the signals
// they follow. QuiboAccountSetupContext (src/setup) implements it and creates
// the pages, so the pages never include the setup folder.
class AbstractQuiboSetupContext : public AccountsUI::AbstractAccountSetupContext
{
    Q_OBJECT
public:
    AbstractQuiboSetupContext(Accounts::Account *account, AccountsUI::SetupType type, QObject *parent);
    ~AbstractQuiboSetupContext() override;

    // A new account: the sign-in view and the registration page.
    virtual void checkAndValidate() = 0;
    virtual void cancelValidation() = 0;

    // An existing account: the settings widget and its view.
    virtual uint findOtherEnabledAccount(QString &displayName) = 0;
    virtual void disableAccount(uint id) = 0;
    virtual QString username() const = 0;
    virtual QString tmcUid() const = 0;
    virtual QString nickname() const = 0;
    virtual uint accountId() const = 0;
    virtual bool accountEnabled() const = 0;
    virtual int credentialsId() const = 0;
    virtual bool readTelephoneSetting() = 0;

Q_SIGNALS:
    void authenticationFailed(QString message);
    void credentialStored(bool success);
    void activeAccountDisabled();
    void sessionError();
};

#endif
