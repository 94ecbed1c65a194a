<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<!-- Texts of the Quibo account plugin (qtn_quib_*). -->
<context>
    <name></name>
    <message id="qtn_quib_quibo">
        <source>Quibo</source>
        <extracomment>The service name. Not translated in most languages.</extracomment>
        <translation>Quibo</translation>
    </message>
    <message id="qtn_quib_desc_long">
        <source>Chat and call with your Quibo contacts. With Quibo Credit you can also call phone numbers.</source>
        <extracomment>Description of the service on the sign-in page.</extracomment>
        <translation>Chat and call with your Quibo contacts. With Quibo Credit you can also call phone numbers.</translation>
    </message>
    <message id="qtn_quib_username">
        <source>Quibo name</source>
        <extracomment>Label of the field for the account name on the service.</extracomment>
        <translation>Quibo name</translation>
    </message>
    <message id="qtn_quib_fullname">
        <source>Full name</source>
        <extracomment>Label of a registration field.</extracomment>
        <translation>Full name</translation>
    </message>
    <message id="qtn_quib_password_hint">
        <source>At least %1 characters</source>
        <extracomment>Hint shown in the empty password field. %1 is the minimum length.</extracomment>
        <translation>At least %1 characters</translation>
    </message>
    <message id="qtn_quib_retype_password">
        <source>Retype password</source>
        <extracomment>Label of a registration field.</extracomment>
        <translation>Retype password</translation>
    </message>
    <message id="qtn_quib_email">
        <source>E-mail</source>
        <extracomment>Label of an e-mail address field.</extracomment>
        <translation>E-mail</translation>
    </message>
    <message id="qtn_quib_new_quibo_account">
        <source>New Quibo account</source>
        <extracomment>Title of the registration page.</extracomment>
        <translation>New Quibo account</translation>
    </message>
    <message id="qtn_quib_register_button">
        <source>Create account</source>
        <extracomment>Button on the registration page.</extracomment>
        <translation>Create account</translation>
    </message>
    <message id="qtn_quib_fill_in_quibo_name">
        <source>Enter your Quibo name</source>
        <extracomment>Banner: the Quibo name field is empty.</extracomment>
        <translation>Enter your Quibo name</translation>
    </message>
    <message id="qtn_quib_fill_in_email">
        <source>Enter your e-mail address</source>
        <extracomment>Banner: the e-mail field is empty.</extracomment>
        <translation>Enter your e-mail address</translation>
    </message>
    <message id="qtn_quib_passwords_no_match">
        <source>The passwords do not match</source>
        <extracomment>Banner: the retyped password differs or is missing.</extracomment>
        <translation>The passwords do not match</translation>
    </message>
    <message id="qtn_quib_name_rule_length">
        <source>A Quibo name has 3 to 32 characters.</source>
        <extracomment>Rule shown after a refused Quibo name.</extracomment>
        <translation>A Quibo name has 3 to 32 characters.</translation>
    </message>
    <message id="qtn_quib_name_rule_chars">
        <source>Use only the letters a-z, the digits 0-9 and . - _</source>
        <extracomment>Rule shown after a Quibo name with characters that are not allowed.</extracomment>
        <translation>Use only the letters a-z, the digits 0-9 and . - _</translation>
    </message>
    <message id="qtn_quib_name_rule_start">
        <source>A Quibo name starts with a letter.</source>
        <extracomment>Rule shown after a Quibo name that starts with something else.</extracomment>
        <translation>A Quibo name starts with a letter.</translation>
    </message>
    <message id="qtn_quib_password_rule_length">
        <source>A password has 6 to 64 characters.</source>
        <extracomment>Rule shown after a refused password.</extracomment>
        <translation>A password has 6 to 64 characters.</translation>
    </message>
    <message id="qtn_quib_password_rule_mix">
        <source>Use at least two of: lower-case letters, upper-case letters, digits, other characters.</source>
        <extracomment>Rule shown after a password that is too simple.</extracomment>
        <translation>Use at least two of: lower-case letters, upper-case letters, digits, other characters.</translation>
    </message>
    <message id="qtn_quib_password_rule_blanks">
        <source>A password cannot begin or end with a space.</source>
        <extracomment>Rule shown after a password with a leading or trailing blank.</extracomment>
        <translation>A password cannot begin or end with a space.</translation>
    </message>
    <message id="qtn_quib_password_rule_chars">
        <source>A password cannot contain control characters.</source>
        <extracomment>Rule shown after a password with control characters.</extracomment>
        <translation>A password cannot contain control characters.</translation>
    </message>
    <message id="qtn_quib_email_rule">
        <source>Type the address as name@example.com.</source>
        <extracomment>Rule shown after a refused e-mail address.</extracomment>
        <translation>Type the address as name@example.com.</translation>
    </message>
    <message id="qtn_quib_name_max_reached">
        <source>A Quibo name has at most 32 characters.</source>
        <extracomment>Banner when typing past the longest Quibo name.</extracomment>
        <translation>A Quibo name has at most 32 characters.</translation>
    </message>
    <message id="qtn_quib_no_browser">
        <source>No web browser could open the page. Its address is %1</source>
        <extracomment>Banner when a web page cannot be opened. %1: the page's address.</extracomment>
        <translation>No web browser could open the page. Its address is %1</translation>
    </message>
    <message id="qtn_quib_signed_in_as">
        <source>Signed in to Quibo as %1</source>
        <extracomment>Banner after a successful sign-in, just before the setup closes. %1: the Quibo name.</extracomment>
        <translation>Signed in to Quibo as %1</translation>
    </message>
    <message id="qtn_quib_account_created">
        <source>Quibo account %1 created. You are signed in.</source>
        <extracomment>Banner after a successful registration, just before the setup closes. %1: the new Quibo name.</extracomment>
        <translation>Quibo account %1 created. You are signed in.</translation>
    </message>
    <message id="qtn_quib_name_unavailable">
        <source>This Quibo name is taken. Choose another one.</source>
        <extracomment>Registration error.</extracomment>
        <translation>This Quibo name is taken. Choose another one.</translation>
    </message>
    <message id="qtn_quib_username_with_invalid_prefix">
        <source>A Quibo name cannot start like this. Choose another one.</source>
        <extracomment>Registration error: the beginning of the name is not allowed.</extracomment>
        <translation>A Quibo name cannot start like this. Choose another one.</translation>
    </message>
    <message id="qtn_quib_no_emergency_calls">
        <source>Quibo cannot be used for emergency calls. Use your regular phone service for them.</source>
        <extracomment>Notice on the terms page.</extracomment>
        <translation>Quibo cannot be used for emergency calls. Use your regular phone service for them.</translation>
    </message>
    <message id="qtn_quib_tos_statement">
        <source>By creating a Quibo account you accept the End User Licence Agreement, the Terms of Service and the Privacy Statement.</source>
        <extracomment>Text on the terms page, above the buttons that open the three documents.</extracomment>
        <translation>By creating a Quibo account you accept the End User Licence Agreement, the Terms of Service and the Privacy Statement.</translation>
    </message>
    <message id="qtn_quib_eula">
        <source>End User Licence Agreement</source>
        <extracomment>Button that opens the document.</extracomment>
        <translation>End User Licence Agreement</translation>
    </message>
    <message id="qtn_quib_tos">
        <source>Terms of Service</source>
        <extracomment>Button that opens the document.</extracomment>
        <translation>Terms of Service</translation>
    </message>
    <message id="qtn_quib_privacy_statement">
        <source>Privacy Statement</source>
        <extracomment>Button that opens the document.</extracomment>
        <translation>Privacy Statement</translation>
    </message>
    <message id="qtn_quib_tos_accept">
        <source>Accept</source>
        <extracomment>Button: accept the terms and continue to the registration.</extracomment>
        <translation>Accept</translation>
    </message>
    <message id="qtn_quib_tos_decline">
        <source>Decline</source>
        <extracomment>Button: decline the terms and close the page.</extracomment>
        <translation>Decline</translation>
    </message>
    <message id="qtn_quib_settings_offline">
        <source>Settings are not available while the account is offline</source>
        <extracomment>Banner when the account settings cannot be loaded.</extracomment>
        <translation>Settings are not available while the account is offline</translation>
    </message>
    <message id="qtn_quib_settings_not_saved">
        <source>Some settings could not be saved. Try again when online.</source>
        <extracomment>Banner when Done could not send every changed setting to the service.</extracomment>
        <translation>Some settings could not be saved. Try again when online.</translation>
    </message>
    <message id="qtn_quib_not_available">
        <source>Not available</source>
        <extracomment>Shown in place of a value that cannot be read while offline.</extracomment>
        <translation>Not available</translation>
    </message>
    <message id="qtn_quib_screenname">
        <source>Screen name</source>
        <extracomment>Label of the field for the name other users see.</extracomment>
        <translation>Screen name</translation>
    </message>
    <message id="qtn_quib_avatar">
        <source>Profile picture</source>
        <extracomment>Settings item that opens the picture selection.</extracomment>
        <translation>Profile picture</translation>
    </message>
    <message id="qtn_quib_edit_profile">
        <source>Edit profile</source>
        <extracomment>Settings item and title of the profile page.</extracomment>
        <translation>Edit profile</translation>
    </message>
    <message id="qtn_quib_call_enable">
        <source>Calls to phone numbers</source>
        <extracomment>Title of the switch that allows calling phone numbers with the account.</extracomment>
        <translation>Calls to phone numbers</translation>
    </message>
    <message id="qtn_quib_call_enabled">
        <source>Enabled</source>
        <extracomment>State under a switch that is on.</extracomment>
        <translation>Enabled</translation>
    </message>
    <message id="qtn_quib_call_disabled">
        <source>Disabled</source>
        <extracomment>State under a switch that is off (phone calls, call forwarding).</extracomment>
        <translation>Disabled</translation>
    </message>
    <message id="qtn_quib_quibo_credit">
        <source>Quibo Credit: %1</source>
        <extracomment>%1 is the formatted credit balance, or the text for a value that is not available.</extracomment>
        <translation>Quibo Credit: %1</translation>
    </message>
    <message id="qtn_quib_buy_more">
        <source>Buy more credit</source>
        <extracomment>Link text. A shorter length variant may follow the separator U+009C. Opens the account page on the service's web site.</extracomment>
        <translation>Buy more credit</translation>
    </message>
    <message id="qtn_quib_privacy_calls">
        <source>Who can call me</source>
        <extracomment>Title of a selection: Anyone or Only my contacts.</extracomment>
        <translation>Who can call me</translation>
    </message>
    <message id="qtn_quib_privacy_im">
        <source>Who can send me messages</source>
        <extracomment>Title of a selection: Anyone or Only my contacts.</extracomment>
        <translation>Who can send me messages</translation>
    </message>
    <message id="qtn_quib_allow_anyone">
        <source>Anyone</source>
        <extracomment>Entry of the privacy selections.</extracomment>
        <translation>Anyone</translation>
    </message>
    <message id="qtn_quib_allow_only_contacts">
        <source>Only my contacts</source>
        <extracomment>Entry of the privacy selections.</extracomment>
        <translation>Only my contacts</translation>
    </message>
    <message id="qtn_quib_call_forwarding">
        <source>Call forwarding</source>
        <extracomment>Settings item and title of the call forwarding sheet.</extracomment>
        <translation>Call forwarding</translation>
    </message>
    <message id="qtn_quib_forward_to">
        <source>Forward calls to</source>
        <extracomment>Label of the field for a phone number or Quibo name.</extracomment>
        <translation>Forward calls to</translation>
    </message>
    <message id="qtn_quib_forward_invalid_number">
        <source>Not a valid phone number or Quibo name</source>
        <extracomment>Banner: the service does not know the forwarding target.</extracomment>
        <translation>Not a valid phone number or Quibo name</translation>
    </message>
    <message id="qtn_quib_blocking_list">
        <source>Blocked contacts</source>
        <extracomment>Settings item that opens the list of blocked contacts.</extracomment>
        <translation>Blocked contacts</translation>
    </message>
    <message id="qtn_quib_blocked_contacts_title">
        <source>Blocked contacts</source>
        <extracomment>Title of the page that lists blocked contacts.</extracomment>
        <translation>Blocked contacts</translation>
    </message>
    <message id="qtn_quib_no_blocked_contacts">
        <source>No blocked contacts</source>
        <extracomment>Banner when the list of blocked contacts is empty.</extracomment>
        <translation>No blocked contacts</translation>
    </message>
    <message id="qtn_quib_unblock">
        <source>Unblock</source>
        <extracomment>Button: unblock the selected contacts.</extracomment>
        <translation>Unblock</translation>
    </message>
    <message id="qtn_quib_faq_title">
        <source>Help</source>
        <extracomment>Title of the help item in the settings.</extracomment>
        <translation>Help</translation>
    </message>
    <message id="qtn_quib_faq">
        <source>Frequently asked questions</source>
        <extracomment>Link text. A shorter length variant may follow the separator U+009C. Opens the service's support site.</extracomment>
        <translation>Frequently asked questions</translation>
    </message>
    <message id="qtn_quib_mobile">
        <source>Mobile</source>
        <extracomment>Label of the mobile phone number field.</extracomment>
        <translation>Mobile</translation>
    </message>
    <message id="qtn_quib_phoneh">
        <source>Phone (home)</source>
        <extracomment>Label of the home phone number field.</extracomment>
        <translation>Phone (home)</translation>
    </message>
    <message id="qtn_quib_phonew">
        <source>Phone (work)</source>
        <extracomment>Label of the work phone number field.</extracomment>
        <translation>Phone (work)</translation>
    </message>
    <message id="qtn_quib_birthday">
        <source>Birthday</source>
        <extracomment>Title of the birthday item.</extracomment>
        <translation>Birthday</translation>
    </message>
    <message id="qtn_quib_location">
        <source>Country</source>
        <extracomment>Title of the country selection.</extracomment>
        <translation>Country</translation>
    </message>
    <message id="qtn_quib_state">
        <source>State or province</source>
        <extracomment>Label of a profile field.</extracomment>
        <translation>State or province</translation>
    </message>
    <message id="qtn_quib_city">
        <source>City</source>
        <extracomment>Label of a profile field.</extracomment>
        <translation>City</translation>
    </message>
    <message id="qtn_quib_gender">
        <source>Gender</source>
        <extracomment>Title of the gender selection.</extracomment>
        <translation>Gender</translation>
    </message>
    <message id="qtn_quib_male">
        <source>Male</source>
        <extracomment>Entry of the gender selection.</extracomment>
        <translation>Male</translation>
    </message>
    <message id="qtn_quib_female">
        <source>Female</source>
        <extracomment>Entry of the gender selection.</extracomment>
        <translation>Female</translation>
    </message>
    <message id="qtn_quib_web">
        <source>Web page</source>
        <extracomment>Label of a profile field.</extracomment>
        <translation>Web page</translation>
    </message>
    <message id="qtn_quib_note">
        <source>Notes</source>
        <extracomment>Label of a free-text profile field.</extracomment>
        <translation>Notes</translation>
    </message>
    <message id="qtn_quib_save_button">
        <source>Save</source>
        <extracomment>Action that saves the profile.</extracomment>
        <translation>Save</translation>
    </message>
    <message id="qtn_quib_cancel_button">
        <source>Cancel</source>
        <extracomment>Action that leaves the profile without saving.</extracomment>
        <translation>Cancel</translation>
    </message>
    <message id="qtn_quib_username_too_long">
        <source>This Quibo name is too long. Choose a shorter one.</source>
        <extracomment>Registration error: the service refused the name for its length.</extracomment>
        <translation>This Quibo name is too long. Choose a shorter one.</translation>
    </message>
    <message id="qtn_quib_service_not_installed">
        <source>The Quibo service is not installed properly, so the account cannot be added.</source>
        <extracomment>Banner: the Quibo service description is missing or damaged; nothing was stored.</extracomment>
        <translation>The Quibo service is not installed properly, so the account cannot be added.</translation>
    </message>
</context>
</TS>
