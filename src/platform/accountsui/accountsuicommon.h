/*
 * Enums shared by the setup contexts and the credential dialog.
 */
#ifndef ACCOUNTSUI_COMMON_H
#define ACCOUNTSUI_COMMON_H

#include <QMetaType>

namespace AccountsUI {

enum SetupType {
    CreateNew = 0,
    EditExisting = 1,
    Unset = 2
};

enum ErrorCode {
    NoErrors = 0,
    ValidationFailed,
    StoringFailed,
    UnknownError
};

enum CredentialDialogType {
    CredentialDialogSignIn = 0,
    CredentialDialogChangePassword = 1
};

} // namespace AccountsUI

// Lets ErrorCode be stored in a QVariant and registered for queued signals.
Q_DECLARE_METATYPE(AccountsUI::ErrorCode)

#endif
