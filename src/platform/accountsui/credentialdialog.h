#ifndef ACCOUNTSUI_CREDENTIALDIALOG_H
#define ACCOUNTSUI_CREDENTIALDIALOG_H

#include "accountsuicommon.h"

#include "mdialog.h"

#include <SignOn/Error>
#include <SignOn/IdentityInfo>

class MTextEdit;

namespace AccountsUI {

// Lets the user change the password kept under a sign-on identity. The new
// password goes straight to the sign-on store and is not kept here.
class CredentialDialog : public MDialog
{
    Q_OBJECT
public:
    CredentialDialog(int credentialsId, CredentialDialogType type, QGraphicsItem *parent = nullptr);
    ~CredentialDialog() override;

    int credentialsId() const;
    CredentialDialogType dialogType() const;
    QString userName() const;
    MTextEdit *passwordEdit() const;

Q_SIGNALS:
    // The sign-on store answered the change.
    void credentialsStored(bool success);

private Q_SLOTS:
    void onInfo(const SignOn::IdentityInfo &info);
    void onSaveClicked();
    void onStored(quint32 id);
    void onError(const SignOn::Error &error);

private:
    struct Private;
    Private *const d;
};

} // namespace AccountsUI

#endif
