#ifndef QUIBOACCOUNTREGISTRATIONPAGE_H
#define QUIBOACCOUNTREGISTRATIONPAGE_H

#include "mapplicationpage.h"

#include <QString>

#include <functional>

class AbstractQuiboSetupContext;
class MTextEdit;

// The page on which a new user chooses a Quibo name, a password and an e-mail
// address. It checks the entries locally and, while a registration runs,
// shows its progress and turns the service's refusals into messages. The
// sign-in widget that shows it hands in the setup context and its
// registration flag, which tells whether a running validation is this page's.
class QuiboAccountRegistrationPage : public MApplicationPage
{
    Q_OBJECT
public:
    QuiboAccountRegistrationPage(AbstractQuiboSetupContext *setupContext, std::function<bool()> registrationFlag,
                                 QGraphicsItem *parent = nullptr);
    ~QuiboAccountRegistrationPage() override;

    QString fullName() const;
    QString quiboName() const;
    QString password() const;
    QString email() const;

Q_SIGNALS:
    void registerCredentialsVerified();

public Q_SLOTS:
    void showProgressIndicatorPage();
    void signInFailed(QString message);
    void onCredentialsStored();
    void onNetworkSessionError();
    void fullNameChanged();
    void quiboNameChanged();
    void passwordChanged();
    void verifyPasswordChanged();
    void emailChanged();
    void registerButtonClicked();
    void cancelButtonClicked();
    void stopButtonClicked();
    void textEditGainedFocus(MTextEdit *textEdit);
    void fullNameTextEditGainedFocus(Qt::FocusReason focusReason);
    void quiboNameTextEditGainedFocus(Qt::FocusReason focusReason);
    void passwordTextEditGainedFocus(Qt::FocusReason focusReason);
    void verifyPasswordTextEditGainedFocus(Qt::FocusReason focusReason);
    void emailTextEditGainedFocus(Qt::FocusReason focusReason);
    void setNextTextEditToFocus();
    void closeVKBAndStartRegistration();
    void removeProgressIndicator();

protected:
    void createContent() override;

private:
    void showRegistrationError(const QString &name);
    // The service's rule a refusal is about; empty when there is none to tell.
    static QString ruleText(const QString &errorName);
    struct Private;
    Private *const d;
};

#endif
