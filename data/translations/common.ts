<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<!-- Texts shared with other account plugins (qtn_acc_*, qtn_comm_*). -->
<context>
    <name></name>
    <message id="qtn_acc_account_exists">
        <source>Account already exists</source>
        <extracomment>Title of the note shown when an account with the entered name is already on the device.</extracomment>
        <translation>Account already exists</translation>
    </message>
    <message id="qtn_acc_tune_it_in_accounts">
        <source>This account is already on the device. You can change its settings in Accounts.</source>
        <extracomment>Text of the note shown when an account with the entered name is already on the device.</extracomment>
        <translation>This account is already on the device. You can change its settings in Accounts.</translation>
    </message>
    <message id="qtn_acc_auth_dial_button">
        <source>Sign in</source>
        <extracomment>Button on the sign-in page.</extracomment>
        <translation>Sign in</translation>
    </message>
    <message id="qtn_acc_auth_failed_infobanner">
        <source>Sign-in failed. Check the name and the password you typed.</source>
        <extracomment>Banner: the service refused the name or password.</extracomment>
        <translation>Sign-in failed. Check the name and the password you typed.</translation>
    </message>
    <message id="qtn_acc_conn_to_service_fail">
        <source>Could not connect to %1. Try again later.</source>
        <extracomment>Banner: the service could not be reached. %1 is the service name.</extracomment>
        <translation>Could not connect to %1. Try again later.</translation>
    </message>
    <message id="qtn_acc_connecting">
        <source>Connecting…</source>
        <extracomment>Progress page text while the account is being checked.</extracomment>
        <translation>Connecting…</translation>
    </message>
    <message id="qtn_acc_database_cannot_create">
        <source>The account database %1 cannot be made, because its folder cannot be written. Check the folder's permissions.</source>
        <extracomment>Message: no account database yet, and none can be made. %1 is its file name.</extracomment>
        <translation>The account database %1 cannot be made, because its folder cannot be written. Check the folder's permissions.</translation>
    </message>
    <message id="qtn_acc_database_read_only">
        <source>The account database cannot be changed: %1 is read-only or locked against changes. Check its permissions.</source>
        <extracomment>Message: a file of the account database cannot be written. %1 is the file.</extracomment>
        <translation>The account database cannot be changed: %1 is read-only or locked against changes. Check its permissions.</translation>
    </message>
    <message id="qtn_acc_database_locked">
        <source>Another program is changing the account database %1. Close the other account settings, then try again.</source>
        <extracomment>Message: another program holds the account database's write lock. %1 is its file name.</extracomment>
        <translation>Another program is changing the account database %1. Close the other account settings, then try again.</translation>
    </message>
    <message id="qtn_acc_service_missing">
        <source>Accounts cannot be saved, because %1 is not installed. Install the package %2.</source>
        <extracomment>Message: a service the accounts need is not on the machine. %1 names it, %2 is its package.</extracomment>
        <translation>Accounts cannot be saved, because %1 is not installed. Install the package %2.</translation>
    </message>
    <message id="qtn_acc_saving_account">
        <source>Saving the account…</source>
        <extracomment>Progress while the account is saved and made known to the messaging service; may take up to a minute.</extracomment>
        <translation>Saving the account…</translation>
    </message>
    <message id="qtn_acc_account_not_added">
        <source>The account could not be saved, so it was not added. This window closes now.</source>
        <extracomment>Banner before the window closes by itself: saving a new account failed and what was made is removed.</extracomment>
        <translation>The account could not be saved, so it was not added. This window closes now.</translation>
    </message>
    <message id="qtn_acc_creds_store_fail">
        <source>Could not save the account. Try again.</source>
        <extracomment>Banner: storing the account or its credentials failed.</extracomment>
        <translation>Could not save the account. Try again.</translation>
    </message>
    <message id="qtn_acc_fill_in_password_infobanner">
        <source>Enter your password</source>
        <extracomment>Banner: sign-in was tried with an empty password.</extracomment>
        <translation>Enter your password</translation>
    </message>
    <message id="qtn_acc_login_new_to_x">
        <source>New to %1?</source>
        <extracomment>Invitation above the registration link on the sign-in page. %1 is the service name.</extracomment>
        <translation>New to %1?</translation>
    </message>
    <message id="qtn_acc_login_password">
        <source>Password</source>
        <extracomment>Label of the password field.</extracomment>
        <translation>Password</translation>
    </message>
    <message id="qtn_acc_login_register_here">
        <source>Create an account</source>
        <extracomment>Link text. A shorter length variant may follow the separator U+009C. Opens the registration of a new account.</extracomment>
        <translation>Create an account</translation>
    </message>
    <message id="qtn_acc_login_title_change">
        <source>Change password</source>
        <extracomment>Title of the dialog in which the stored password is changed.</extracomment>
        <translation>Change password</translation>
    </message>
    <message id="qtn_acc_only_one_active_account_allowed_title">
        <source>Only one account can be active</source>
        <extracomment>Title of the question shown when another account of the same service is enabled.</extracomment>
        <translation>Only one account can be active</translation>
    </message>
    <message id="qtn_acc_only_one_active_account_allowed">
        <source>Only one %1 account can be active at a time. Disable %2 and continue?</source>
        <extracomment>Question with Yes and No buttons. %1 is the service name, %2 the display name of the account that would be disabled.</extracomment>
        <translation>Only one %1 account can be active at a time. Disable %2 and continue?</translation>
    </message>
    <message id="qtn_comm_banner_select_first">
        <source>Select at least one item first</source>
        <extracomment>Banner: an action was chosen with nothing selected.</extracomment>
        <translation>Select at least one item first</translation>
    </message>
    <message id="qtn_comm_cancel">
        <source>Cancel</source>
        <extracomment>Button or action that closes a page or sheet without saving.</extracomment>
        <translation>Cancel</translation>
    </message>
    <message id="qtn_comm_back">
        <source>Back</source>
        <extracomment>Name of the window's back button, read by a screen reader.</extracomment>
        <translation>Back</translation>
    </message>
    <message id="qtn_comm_hide_keyboard">
        <source>Hide the keyboard</source>
        <extracomment>Name of the key that hides the on-screen keyboard, read by a screen reader.</extracomment>
        <translation>Hide the keyboard</translation>
    </message>
    <message id="qtn_comm_close">
        <source>Close</source>
        <extracomment>Dialog button that closes a note without choosing anything.</extracomment>
        <translation>Close</translation>
    </message>
    <message id="qtn_comm_command_continue">
        <source>Continue</source>
        <extracomment>Button.</extracomment>
        <translation>Continue</translation>
    </message>
    <message id="qtn_comm_command_done">
        <source>Done</source>
        <extracomment>Action, and label of the keyboard's action key on the last field.</extracomment>
        <translation>Done</translation>
    </message>
    <message id="qtn_comm_cred_not_same">
        <source>The password cannot be the same as the name.</source>
        <extracomment>Registration error.</extracomment>
        <translation>The password cannot be the same as the name.</translation>
    </message>
    <message id="qtn_comm_cred_too_long">
        <source>The password is too long</source>
        <extracomment>Registration error.</extracomment>
        <translation>The password is too long</translation>
    </message>
    <message id="qtn_comm_cred_too_short">
        <source>The password is too short</source>
        <extracomment>Registration error.</extracomment>
        <translation>The password is too short</translation>
    </message>
    <message id="qtn_comm_cred_too_simple">
        <source>The password is too easy to guess. Choose another one.</source>
        <extracomment>Registration error.</extracomment>
        <translation>The password is too easy to guess. Choose another one.</translation>
    </message>
    <message id="qtn_comm_empty">
        <source>Not specified</source>
        <extracomment>First entry of a selection list: no value chosen (for example no country or no gender).</extracomment>
        <translation>Not specified</translation>
    </message>
    <message id="qtn_comm_empty_fields">
        <source>Fill in all required fields</source>
        <extracomment>Banner: required fields are empty.</extracomment>
        <translation>Fill in all required fields</translation>
    </message>
    <message id="qtn_comm_forgot_cred">
        <source>Forgot your password?</source>
        <extracomment>Link text. A shorter length variant may follow the separator U+009C. Opens the service's web page for recovering the password.</extracomment>
        <translation>Forgot your password?</translation>
    </message>
    <message id="qtn_comm_id_too_short">
        <source>The name is too short.</source>
        <extracomment>Registration error.</extracomment>
        <translation>The name is too short.</translation>
    </message>
    <message id="qtn_comm_invalid_chars">
        <source>Contains characters that are not allowed. Check and try again.</source>
        <extracomment>Registration error for a name, password or e-mail address the service does not accept.</extracomment>
        <translation>Contains characters that are not allowed. Check and try again.</translation>
    </message>
    <message id="qtn_comm_next">
        <source>Next</source>
        <extracomment>Label of the keyboard's action key: moves to the next field.</extracomment>
        <translation>Next</translation>
    </message>
    <message id="qtn_comm_no">
        <source>No</source>
        <extracomment>Dialog button that declines what the dialog asks.</extracomment>
        <translation>No</translation>
    </message>
    <message id="qtn_comm_ok">
        <source>OK</source>
        <extracomment>Label of the keyboard's action key on the last field of a form.</extracomment>
        <translation>OK</translation>
    </message>
    <message id="qtn_comm_save">
        <source>Save</source>
        <extracomment>Action that saves and closes a sheet.</extracomment>
        <translation>Save</translation>
    </message>
    <message id="qtn_comm_set_avatar">
        <source>Select picture</source>
        <extracomment>Title of the photo grid in which a profile picture is chosen.</extracomment>
        <translation>Select picture</translation>
    </message>
    <message id="qtn_comm_yes">
        <source>Yes</source>
        <extracomment>Dialog button that agrees to what the dialog asks.</extracomment>
        <translation>Yes</translation>
    </message>
    <message id="qtn_gall_cannot_open">
        <source>This picture cannot be opened</source>
        <extracomment>Shown in the picture cropper instead of a picture that cannot be read.</extracomment>
        <translation>This picture cannot be opened</translation>
    </message>
    <message id="qtn_gall_crop">
        <source>Crop the picture</source>
        <extracomment>What a screen reader says of the picture under the crop frame.</extracomment>
        <translation>Crop the picture</translation>
    </message>
    <message id="qtn_gall_loading">
        <source>Loading pictures</source>
        <extracomment>Shown in the photo grid while the pictures are being looked up.</extracomment>
        <translation>Loading pictures</translation>
    </message>
    <message id="qtn_gall_unavailable">
        <source>Pictures are not available</source>
        <extracomment>Shown in the photo grid when the device's photo index cannot be reached.</extracomment>
        <translation>Pictures are not available</translation>
    </message>
    <message id="qtn_gall_no_photos">
        <source>No pictures</source>
        <extracomment>Shown in the photo grid when the device has no pictures.</extracomment>
        <translation>No pictures</translation>
    </message>
</context>
</TS>
