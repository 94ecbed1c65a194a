#include "quiboaccountregistrationpage.h"

#include "abstractquibosetupcontext.h"
#include "pageparts.h"
#include "progressindicatorpage.h"
#include "quiboheaderitem.h"
#include "registrationlog.h"
#include "secrettext.h"

#include "infobanner.h"

#include "maction.h"
#include "mbutton.h"
#include "mimagewidget.h"
#include "minputmethodstate.h"
#include "mlabel.h"
#include "mlayout.h"
#include "mlocale.h"
#include "mpannableviewport.h"
#include "mseparator.h"
#include "mtextedit.h"

#include <QDebug>
#include <QHash>
#include <QMap>

namespace {
const int quiboNameMaxLength = 32;
// Shown in the password prompt and nowhere checked on this page; a password that is too short
// comes back as the refusal password_too_short.
const int passwordMinLength = 6;

// Together these two address the action key in the input method's attributes; textEditGainedFocus
// changes its label through them.
const QString keysTarget = QStringLiteral("/keys");
const QString actionKeyItem = QStringLiteral("actionKey");

void showWarningBanner(const QString &text)
{
    AccountsUI::showInfoBanner(text, MInfoBanner::BannerType(0), 3000, QStringLiteral("warning_snd"));
}

// The match is exact and case-sensitive, so a name spelt differently falls through to the general
// failure message.
bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *n : names) {
        if (name == QLatin1String(n))
            return true;
    }
    return false;
}
} // namespace

// The widget pointers are null until createContent has run. They do not own anything: the widgets
// belong to the page, and deleting this record leaves them alone.
struct QuiboAccountRegistrationPage::Private {
    MTextEdit *fullNameEdit = nullptr;
    MTextEdit *quiboNameEdit = nullptr;
    MTextEdit *passwordEdit = nullptr;
    MTextEdit *verifyPasswordEdit = nullptr;
    MTextEdit *emailEdit = nullptr;
    MButton *registerButton = nullptr;
    MButton *cancelButton = nullptr;
    ProgressIndicatorPage *progressPage = nullptr;
    AbstractQuiboSetupContext *setupContext = nullptr;
    std::function<bool()> registrationFlag;
    // The field that had the focus last and the one after it; the action key's two slots work on
    // these rather than on the signal's sender.
    MTextEdit *currentTextEdit = nullptr;
    int toolbarId = 0;
    MTextEdit *nextTextEdit = nullptr;
    // Copies of the entries as of the last focus loss. While a field is being edited its copy
    // still holds the earlier text.
    QString fullName;
    QString quiboName;
    QString password;
    QString email;
    QMap<QString, QString> errorTexts;
    // The retype field was just emptied for a mismatch and said so.
    bool mismatchReported = false;

    // Without a flag function this is false, and the page then ignores the context's progress and
    // failure signals.
    bool registering() const { return registrationFlag && registrationFlag(); }

    // The order is that of the page, and textEditGainedFocus relies on it to find the next field.
    // A new field belongs at its place here, with the e-mail field kept last. Before createContent
    // all entries are null.
    QList<MTextEdit *> edits() const
    {
        return {fullNameEdit, quiboNameEdit, passwordEdit, verifyPasswordEdit, emailEdit};
    }
};

QuiboAccountRegistrationPage::QuiboAccountRegistrationPage(AbstractQuiboSetupContext *setupContext,
                                                           std::function<bool()> registrationFlag,
                                                           QGraphicsItem *parent)
    : MApplicationPage(parent)
    , d(new Private)
{
    // Translated now: the language in force when the page is built.
    const QPair<const char *, const char *> texts[] = {
        {"QuiboNameInUse", "qtn_quib_name_unavailable"},
        {"username_too_short", "qtn_comm_id_too_short"},
        {"username_with_invalid_char", "qtn_comm_invalid_chars"},
        {"username_with_invalid_prefix", "qtn_quib_username_with_invalid_prefix"},
        {"password_too_short", "qtn_comm_cred_too_short"},
        {"password_too_long", "qtn_comm_cred_too_long"},
        {"password_with_invalid_char", "qtn_comm_invalid_chars"},
        {"password_same_as_username", "qtn_comm_cred_not_same"},
        {"password_with_invalid_format", "qtn_comm_invalid_chars"},
        {"password_blacklisted", "qtn_comm_cred_too_simple"},
        {"password_too_simple", "qtn_comm_cred_too_simple"},
        {"invalid_email_address", "qtn_comm_invalid_chars"},
        // The field refuses a 33rd character, but another service's rule may differ.
        {"username_too_long", "qtn_quib_username_too_long"},
    };
    for (const auto &entry : texts)
        d->errorTexts.insert(QLatin1String(entry.first), qtTrId(entry.second));

    d->setupContext = setupContext;
    d->registrationFlag = std::move(registrationFlag);
    setComponentsDisplayMode(MApplicationPage::NavigationBar, MApplicationPageModel::Hide);
    setFocusFirstEmptyField(true);
    setStyleName(QStringLiteral("QuiboInvertedPage"));
    pannableViewport()->positionIndicator()->setStyleName(QStringLiteral("CommonPositionIndicatorInverted"));
}

QuiboAccountRegistrationPage::~QuiboAccountRegistrationPage()
{
    // The fields go after this record, with the base classes; their focus
    // changes on the way out must not reach it.
    for (MTextEdit *edit : d->edits()) {
        if (edit)
            disconnect(edit, nullptr, this, nullptr);
    }
    // The id stays 0 until createContent registers the extension, so a page that was never shown
    // has nothing to give back.
    if (d->toolbarId > 0)
        MInputMethodState::instance()->unregisterAttributeExtension(d->toolbarId);
    delete d;
}

QString QuiboAccountRegistrationPage::fullName() const { return d->fullName; }
QString QuiboAccountRegistrationPage::quiboName() const { return d->quiboName; }
QString QuiboAccountRegistrationPage::password() const { return d->password; }
QString QuiboAccountRegistrationPage::email() const { return d->email; }

void QuiboAccountRegistrationPage::createContent()
{
    setLayoutDirection(MLocale::directionForText(qtTrId("qtn_quib_fullname")));

    QGraphicsWidget *central = centralWidget();
    auto *layout = new MLayout(central);
    // The styles carry the margins, as on the other pages.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *policy = new MLinearLayoutPolicy(layout, Qt::Vertical);

    const Qt::Alignment labelAlignment = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;

    // Our own action key attributes: the default tool bar is shared with
    // every other page.
    d->toolbarId = MInputMethodState::instance()->registerAttributeExtension(QString());

    QuiboHeaderItem *header = PageParts::serviceHeader(qtTrId("qtn_quib_new_quibo_account"), QStringLiteral("QuiboRegistrationPageHeaderInverted"));
    policy->addItem(header);

    policy->addItem(PageParts::separator(QStringLiteral("CommonGroupHeaderDividerInverted")));

    const auto addLabel = [&](const char *id) {
        auto *label = new MLabel(qtTrId(id));
        label->setStyleName(QStringLiteral("CommonFieldLabelInverted"));
        label->setAlignment(labelAlignment);
        policy->addItem(label);
    };
    const auto addEdit = [&]() {
        auto *edit = new MTextEdit(MTextEditModel::SingleLine, QString());
        edit->setStyleName(QStringLiteral("CommonSingleInputFieldLabeledInverted"));
        edit->attachToolbar(d->toolbarId);
        policy->addItem(edit);
        return edit;
    };

    addLabel("qtn_quib_fullname");
    d->fullNameEdit = addEdit();
    d->fullNameEdit->setInputMethodPredictionEnabled(false);
    d->fullNameEdit->setInputMethodAutoCapitalizationEnabled(false);

    addLabel("qtn_quib_username");
    d->quiboNameEdit = addEdit();
    d->quiboNameEdit->setMaxLength(quiboNameMaxLength);
    // Keys that do nothing need a word why; once, until the name is shorter again.
    connect(d->quiboNameEdit, &MTextEdit::maximumLengthReached, this, [this] {
        if (d->quiboNameEdit->property("lengthTold").toBool())
            return;
        d->quiboNameEdit->setProperty("lengthTold", true);
        showWarningBanner(qtTrId("qtn_quib_name_max_reached"));
    });
    connect(d->quiboNameEdit, &MTextEdit::textChanged, this, [this] {
        if (d->quiboNameEdit->text().size() < quiboNameMaxLength)
            d->quiboNameEdit->setProperty("lengthTold", false);
    });
    d->quiboNameEdit->setInputMethodPredictionEnabled(false);
    d->quiboNameEdit->setInputMethodAutoCapitalizationEnabled(false);

    addLabel("qtn_acc_login_password");
    d->passwordEdit = addEdit();
    d->passwordEdit->setPrompt(qtTrId("qtn_quib_password_hint").arg(passwordMinLength));
    d->passwordEdit->setEchoMode(MTextEditModel::Password);

    addLabel("qtn_quib_retype_password");
    d->verifyPasswordEdit = addEdit();
    d->verifyPasswordEdit->setEchoMode(MTextEditModel::Password);

    addLabel("qtn_quib_email");
    d->emailEdit = addEdit();
    d->emailEdit->setContentType(M::EmailContentType);

    policy->addItem(PageParts::separator(QStringLiteral("RegistrationPageBottomSpacer")));

    const auto addToolBarButton = [&](const char *id) {
        auto *button = new MButton(qtTrId(id));
        button->setStyleName(QStringLiteral("CommonSingleButtonInverted"));
        auto *action = new MWidgetAction(central);
        action->setLocation(MAction::ToolBarLocation);
        action->setWidget(button);
        addAction(action);
        return button;
    };
    d->registerButton = addToolBarButton("qtn_quib_register_button");
    connect(d->registerButton, &MButton::clicked, this, &QuiboAccountRegistrationPage::registerButtonClicked);
    d->cancelButton = addToolBarButton("qtn_comm_cancel");
    connect(d->cancelButton, &MButton::clicked, this, &QuiboAccountRegistrationPage::cancelButtonClicked);
    setCancelButton(d->cancelButton);

    using Page = QuiboAccountRegistrationPage;
    const struct {
        MTextEdit *edit;
        void (Page::*lost)();
        void (Page::*gained)(Qt::FocusReason);
    } wiring[] = {
        {d->fullNameEdit, &Page::fullNameChanged, &Page::fullNameTextEditGainedFocus},
        {d->quiboNameEdit, &Page::quiboNameChanged, &Page::quiboNameTextEditGainedFocus},
        {d->passwordEdit, &Page::passwordChanged, &Page::passwordTextEditGainedFocus},
        {d->verifyPasswordEdit, &Page::verifyPasswordChanged, &Page::verifyPasswordTextEditGainedFocus},
        {d->emailEdit, &Page::emailChanged, &Page::emailTextEditGainedFocus},
    };
    for (const auto &w : wiring) {
        connect(w.edit, &MTextEdit::lostFocus, this, w.lost);
        connect(w.edit, &MTextEdit::gainedFocus, this, w.gained);
    }

    if (AbstractQuiboSetupContext *context = d->setupContext) {
        connect(context, &AccountsUI::AbstractSetupContext::validating, this, &Page::showProgressIndicatorPage);
        connect(context, &AbstractQuiboSetupContext::authenticationFailed, this, &Page::signInFailed);
        connect(context, &AbstractQuiboSetupContext::credentialStored, this, &Page::onCredentialsStored);
        // Stored: the password is not needed on the page any more.
        connect(context, &AbstractQuiboSetupContext::credentialStored, this, [this](bool ok) {
            if (!ok || !d->registering())
                return;
            d->passwordEdit->clear();
            d->verifyPasswordEdit->clear();
            SecretText::wipe(d->password);
        });
        connect(context, &AbstractQuiboSetupContext::sessionError, this, &Page::onNetworkSessionError);
    }
}

// Entries are taken when their field loses the focus.

void QuiboAccountRegistrationPage::fullNameChanged()
{
    d->fullName = d->fullNameEdit->text();
}

void QuiboAccountRegistrationPage::quiboNameChanged()
{
    d->quiboName = d->quiboNameEdit->text();
}

void QuiboAccountRegistrationPage::passwordChanged()
{
    // The retyped password is not compared again here; registerButtonClicked catches a password
    // changed after it was retyped.
    d->password = d->passwordEdit->text();
}

void QuiboAccountRegistrationPage::verifyPasswordChanged()
{
    // A field left empty has nothing to compare yet; the checks ask for it.
    const QString retyped = d->verifyPasswordEdit->text();
    // The stored password is up to date at this point, because the password field lost the focus
    // before this one could gain it.
    if (!retyped.isEmpty() && retyped != d->password) {
        d->verifyPasswordEdit->clear();
        showWarningBanner(qtTrId("qtn_quib_passwords_no_match"));
        d->mismatchReported = true;
    }
}

void QuiboAccountRegistrationPage::emailChanged()
{
    d->email = d->emailEdit->text();
}

// The keyboard's action key.

void QuiboAccountRegistrationPage::textEditGainedFocus(MTextEdit *textEdit)
{
    if (!textEdit)
        return;
    d->currentTextEdit = textEdit;
    // Any field gaining the focus ends the silence about a mismatch, so it covers just a register
    // attempt made directly after leaving the retype field.
    d->mismatchReported = false;

    // A field focused again must not answer Return with both actions.
    disconnect(textEdit, &MTextEdit::returnPressed, this, &QuiboAccountRegistrationPage::setNextTextEditToFocus);
    disconnect(textEdit, &MTextEdit::returnPressed, this,
               &QuiboAccountRegistrationPage::closeVKBAndStartRegistration);

    const QList<MTextEdit *> edits = d->edits();
    int empty = 0;
    for (MTextEdit *edit : edits) {
        if (edit->text().isEmpty())
            ++empty;
    }

    MInputMethodState *state = MInputMethodState::instance();
    // The count includes the focused field itself. On a fresh page the full name field sees 5
    // empty fields and offers Next; if only the focused field is still empty the count is 1 and
    // the key says OK. The e-mail field gets OK whatever the count. The choice is made on gaining
    // the focus and is not redone while the user types.
    if (textEdit != d->emailEdit && empty >= 2) {
        state->setExtendedAttribute(d->toolbarId, keysTarget, actionKeyItem, QStringLiteral("label"),
                                    QVariant(qtTrId("qtn_comm_next")));
        // The e-mail field is last and does not come this way, so a listed field has a successor:
        // index 0, the full name, leads to index 1, the Quibo name. Null is left for a field that
        // is not in the list.
        const int index = edits.indexOf(textEdit);
        d->nextTextEdit = index >= 0 && index + 1 < edits.size() ? edits.at(index + 1) : nullptr;
        connect(textEdit, &MTextEdit::returnPressed, this, &QuiboAccountRegistrationPage::setNextTextEditToFocus);
    } else {
        state->setExtendedAttribute(d->toolbarId, keysTarget, actionKeyItem, QStringLiteral("label"),
                                    QVariant(qtTrId("qtn_comm_ok")));
        connect(textEdit, &MTextEdit::returnPressed, this,
                &QuiboAccountRegistrationPage::closeVKBAndStartRegistration);
    }
}

void QuiboAccountRegistrationPage::fullNameTextEditGainedFocus(Qt::FocusReason)
{
    textEditGainedFocus(d->fullNameEdit);
}

void QuiboAccountRegistrationPage::quiboNameTextEditGainedFocus(Qt::FocusReason)
{
    textEditGainedFocus(d->quiboNameEdit);
}

void QuiboAccountRegistrationPage::passwordTextEditGainedFocus(Qt::FocusReason)
{
    textEditGainedFocus(d->passwordEdit);
}

void QuiboAccountRegistrationPage::verifyPasswordTextEditGainedFocus(Qt::FocusReason)
{
    textEditGainedFocus(d->verifyPasswordEdit);
}

void QuiboAccountRegistrationPage::emailTextEditGainedFocus(Qt::FocusReason)
{
    textEditGainedFocus(d->emailEdit);
}

void QuiboAccountRegistrationPage::setNextTextEditToFocus()
{
    // The old field's Return is released before the focus moves; it is connected again, to
    // whichever action then fits, when the field next gains the focus.
    if (d->currentTextEdit)
        disconnect(d->currentTextEdit, &MTextEdit::returnPressed, this,
                   &QuiboAccountRegistrationPage::setNextTextEditToFocus);
    // Moving the focus does the rest: the old field's loss stores its text, and the new field's
    // gain sets up the key for it.
    if (d->nextTextEdit)
        d->nextTextEdit->setFocus(Qt::OtherFocusReason);
}

void QuiboAccountRegistrationPage::closeVKBAndStartRegistration()
{
    if (d->currentTextEdit) {
        disconnect(d->currentTextEdit, &MTextEdit::returnPressed, this,
                   &QuiboAccountRegistrationPage::closeVKBAndStartRegistration);
        // Its focus loss stores the text the checks read.
        d->currentTextEdit->clearFocus();
    }
    MInputMethodState::instance()->closeSoftwareInputPanel();
    // If the field just left was a retype that did not match, its focus loss has already emptied
    // it and shown the banner. The check here then finds it empty, stays silent and puts the focus
    // back on it.
    registerButtonClicked();
}

// Local checks, first match wins.

void QuiboAccountRegistrationPage::registerButtonClicked()
{
    // As a public slot this can be called before createContent, when there are no fields to check
    // or focus.
    if (!d->quiboNameEdit)
        return;
    if (d->quiboName.isEmpty()) {
        // The general message is for a form with name, password and e-mail all missing; if either
        // of the others is filled in, the banner asks for the name. The full name plays no part,
        // here or in the later checks, so it may stay empty.
        const bool allEmpty = d->password.isEmpty() && d->email.isEmpty();
        showWarningBanner(qtTrId(allEmpty ? "qtn_comm_empty_fields" : "qtn_quib_fill_in_quibo_name"));
        d->quiboNameEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (d->password.isEmpty()) {
        showWarningBanner(qtTrId("qtn_comm_empty_fields"));
        d->passwordEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A password changed after it was retyped is not confirmed either.
    const QString retyped = d->verifyPasswordEdit->text();
    if (retyped.isEmpty() || retyped != d->password) {
        d->verifyPasswordEdit->clear();
        // Leaving the field for this click may have said it already.
        if (!d->mismatchReported)
            showWarningBanner(qtTrId("qtn_quib_passwords_no_match"));
        d->verifyPasswordEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (d->email.isEmpty()) {
        showWarningBanner(qtTrId("qtn_quib_fill_in_email"));
        d->emailEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Reached with a name, a password, a retype equal to it and an e-mail address. The signal
    // carries no data; the values are to be had from the getters.
    Q_EMIT registerCredentialsVerified();
}

void QuiboAccountRegistrationPage::cancelButtonClicked()
{
    for (MTextEdit *edit : d->edits()) {
        if (edit)
            edit->clear();
    }
    d->fullName = QString();
    d->quiboName = QString();
    SecretText::wipe(d->password);
    d->email = QString();
    dismiss();
}

// Progress of a registration.

void QuiboAccountRegistrationPage::showProgressIndicatorPage()
{
    // The context also reports validations that are not this page's; those must not bring up its
    // progress page.
    if (!d->registering())
        return;
    if (!d->progressPage) {
        // Made once and kept, so stopClicked is connected a single time. The central widget owns
        // it as its parent.
        d->progressPage = new ProgressIndicatorPage(centralWidget());
        connect(d->progressPage, &ProgressIndicatorPage::stopClicked, this,
                &QuiboAccountRegistrationPage::stopButtonClicked);
    }
    // Appearing comes before startSpinner because it is what gets the spinner created.
    // KeepWhenDone stops the scene from deleting the page as it disappears, which would leave
    // progressPage dangling for the next attempt.
    d->progressPage->appear(centralWidget()->scene(), MSceneWindow::KeepWhenDone);
    d->progressPage->startSpinner();
}

void QuiboAccountRegistrationPage::removeProgressIndicator()
{
    // Harmless when no progress was ever shown, so callers need not ask first.
    if (d->progressPage)
        d->progressPage->disappear();
}

void QuiboAccountRegistrationPage::onCredentialsStored()
{
    if (d->registering())
        removeProgressIndicator();
}

void QuiboAccountRegistrationPage::onNetworkSessionError()
{
    if (d->registering())
        removeProgressIndicator();
}

void QuiboAccountRegistrationPage::stopButtonClicked()
{
    removeProgressIndicator();
    AbstractQuiboSetupContext *context = d->setupContext;
    if (!context) {
        qCWarning(lcRegistration) << "0 controller in registration page";
        return;
    }
    context->cancelValidation();
}

void QuiboAccountRegistrationPage::signInFailed(QString message)
{
    // While the flag is clear the sign-in view handles the failure.
    if (!d->registering())
        return;
    // The progress page has to go first, as the banner and the focus that follow belong to the
    // form beneath it.
    removeProgressIndicator();
    showRegistrationError(message);
}

QString QuiboAccountRegistrationPage::ruleText(const QString &errorName)
{
    // The table keeps translation ids, not texts, so although it is built once, each call looks
    // the text up in the language then loaded. The error texts, by contrast, are fixed when the
    // page is built.
    static const QHash<QString, const char *> rules{
        {QStringLiteral("username_too_short"), "qtn_quib_name_rule_length"},
        {QStringLiteral("username_too_long"), "qtn_quib_name_rule_length"},
        {QStringLiteral("username_with_invalid_char"), "qtn_quib_name_rule_chars"},
        {QStringLiteral("username_with_invalid_prefix"), "qtn_quib_name_rule_start"},
        {QStringLiteral("password_too_short"), "qtn_quib_password_rule_length"},
        {QStringLiteral("password_too_long"), "qtn_quib_password_rule_length"},
        {QStringLiteral("password_too_simple"), "qtn_quib_password_rule_mix"},
        {QStringLiteral("password_with_invalid_format"), "qtn_quib_password_rule_blanks"},
        {QStringLiteral("password_with_invalid_char"), "qtn_quib_password_rule_chars"},
        {QStringLiteral("invalid_email_address"), "qtn_quib_email_rule"},
    };
    // An unlisted name yields a null pointer and so an empty rule. QuiboNameInUse,
    // password_same_as_username and password_blacklisted take this way.
    const char *id = rules.value(errorName);
    return id ? qtTrId(id) : QString();
}

// Sorts a refusal by the field it concerns, empties that field and puts the focus there. A
// password refusal empties the retype field as well, since the old retype could not match a new
// password.
void QuiboAccountRegistrationPage::showRegistrationError(const QString &name)
{
    if (!d->quiboNameEdit)
        return;
    MTextEdit *focus = nullptr;
    if (isOneOf(name, {"username_too_short", "username_too_long", "username_with_invalid_char",
                       "username_with_invalid_prefix", "QuiboNameInUse"})) {
        d->quiboNameEdit->clear();
        focus = d->quiboNameEdit;
    } else if (isOneOf(name, {"password_too_short", "password_too_long", "password_too_simple",
                              "password_same_as_username", "password_with_invalid_format",
                              "password_with_invalid_char", "password_blacklisted"})) {
        d->passwordEdit->clear();
        d->verifyPasswordEdit->clear();
        focus = d->passwordEdit;
    } else if (name == QLatin1String("invalid_email_address")) {
        d->emailEdit->clear();
        focus = d->emailEdit;
    }
    // A name that fits no field is treated as a failure to reach the service, and the entries are
    // left as they are.
    if (!focus) {
        showWarningBanner(qtTrId("qtn_acc_conn_to_service_fail").arg(qtTrId("qtn_quib_quibo")));
        return;
    }
    // The refusal, then the rule it is about, so the next try can keep it.
    QString text = d->errorTexts.value(name);
    const QString rule = ruleText(name);
    if (!rule.isEmpty())
        text += QLatin1Char(' ') + rule;
    showWarningBanner(text);
    // Clearing the field left its stored copy unchanged. The copy follows when the field, now
    // focused, loses the focus again.
    focus->setFocus(Qt::OtherFocusReason);
}
