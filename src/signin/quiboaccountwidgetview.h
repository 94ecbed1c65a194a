#ifndef QUIBOACCOUNTWIDGETVIEW_H
#define QUIBOACCOUNTWIDGETVIEW_H

#include "mwidgetview.h"

#include "quiboaccountwidget.h"
#include "quiboaccountwidgetmodel.h"

// The sign-in page: name and password, the sign-in button, the links to the
// forgotten-password form and to creating a new account. It writes what is
// typed into the model when a field loses the focus, shows progress while the
// setup context validates, and turns failures into banners.
class QuiboAccountWidgetView : public MWidgetView
{
    Q_OBJECT
    M_VIEW(QuiboAccountWidgetModel, QuiboAccountWidgetStyle)
public:
    explicit QuiboAccountWidgetView(QuiboAccountWidget *controller);
    ~QuiboAccountWidgetView() override;

private Q_SLOTS:
    void signinUserNameChanged();
    void signinPasswordChanged();
    void userNameTextEditGainedFocus();
    void passwordTextEditGainedFocus();
    void passwordTextEditSetFocus();
    void signInButtonClicked();
    void forgotPasswordClicked(QString link);
    void closeVKBAndStartSignIn();
    void createNewQuiboAccount();
    void termsOfServiceAccepted();
    void startRegistration();
    void stopValidation();
    void signInFailed(QString message);
    void showProgressIndicatorPage();
    void onCredentialsStored();
    void onNetworkSessionError();
    void onTextChanged();

private:
    void buildPage();
    void setActionKey(const QString &attribute, const QVariant &value);
    void hideProgressIndicatorPage();
    struct Private;
    Private *const d;
};

#endif
