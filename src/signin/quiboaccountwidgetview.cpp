#include "quiboaccountwidgetview.h"

#include "abstractquibosetupcontext.h"
#include "lengthvariant.h"
#include "progressindicatorpage.h"
#include "quiboaccountregistrationpage.h"
#include "quiboaccountwidgetmodel.h"
#include "pageparts.h"
#include "quiboheaderitem.h"
#include "quibowebaddresses.h"
#include "termsofservicepage.h"

#include "infobanner.h"
#include "providerpluginprocess.h"

#include "mbutton.h"
#include "mclassregistry.h"
#include "mimagewidget.h"
#include "minputmethodstate.h"
#include "mlabel.h"
#include "mlayout.h"
#include "mlocale.h"
#include "mseparator.h"
#include "mtextedit.h"

#include <QDesktopServices>
#include <QGraphicsScene>
#include <QPointer>

namespace {
// The whole line of a link label is the link.
const QString wholeLine = QStringLiteral("[^\r\n]*");

// The page's messages go through here, so they share type, duration and sound.
void showBanner(const QString &text)
{
    AccountsUI::showInfoBanner(text, MInfoBanner::BannerType(0), 3000, QStringLiteral("warning_snd"));
}

} // namespace

// State of the page. The widget pointers are filled by buildPage(), which has to run before the
// constructor connects them.
struct QuiboAccountWidgetView::Private {
    // Set before buildPage() runs, since the page is laid out on it.
    QuiboAccountWidget *controller = nullptr;
    MTextEdit *userNameEdit = nullptr;
    MTextEdit *passwordEdit = nullptr;
    MCommonLabelHighlighter *registrationHighlighter = nullptr;
    MCommonLabelHighlighter *forgotPasswordHighlighter = nullptr;
    MButton *signInButton = nullptr;
    // Children of the controller, kept for reuse; guarded because the scene
    // may take them down first.
    QPointer<QuiboAccountRegistrationPage> registrationPage;
    // Created when a sign-in is first validated and shown again for later ones.
    QPointer<ProgressIndicatorPage> progressPage;
    // Id of the input method extension that holds this page's action key; given back in the
    // destructor.
    int attributeExtensionId = 0;
};

QuiboAccountWidgetView::QuiboAccountWidgetView(QuiboAccountWidget *controller)
    : MWidgetView(controller)
    , d(new Private)
{
    d->controller = controller;
    d->attributeExtensionId = MInputMethodState::instance()->registerAttributeExtension(QString());
    buildPage();

    connect(d->userNameEdit, &MTextEdit::lostFocus, this, &QuiboAccountWidgetView::signinUserNameChanged);
    connect(d->passwordEdit, &MTextEdit::lostFocus, this, &QuiboAccountWidgetView::signinPasswordChanged);
    connect(d->userNameEdit, &MTextEdit::gainedFocus, this, &QuiboAccountWidgetView::userNameTextEditGainedFocus);
    connect(d->passwordEdit, &MTextEdit::gainedFocus, this, &QuiboAccountWidgetView::passwordTextEditGainedFocus);
    connect(d->signInButton, &MButton::clicked, this, &QuiboAccountWidgetView::signInButtonClicked);
    connect(d->forgotPasswordHighlighter, &MCommonLabelHighlighter::clicked, this,
            &QuiboAccountWidgetView::forgotPasswordClicked);
    connect(d->registrationHighlighter, &MCommonLabelHighlighter::clicked, this,
            &QuiboAccountWidgetView::createNewQuiboAccount);
    connect(d->userNameEdit, &MTextEdit::textChanged, this, &QuiboAccountWidgetView::onTextChanged);
    connect(d->passwordEdit, &MTextEdit::textChanged, this, &QuiboAccountWidgetView::onTextChanged);

    if (AbstractQuiboSetupContext *context = controller->setupContext()) {
        connect(context, &AccountsUI::AbstractSetupContext::validating, this,
                &QuiboAccountWidgetView::showProgressIndicatorPage);
        connect(context, &AbstractQuiboSetupContext::authenticationFailed, this,
                &QuiboAccountWidgetView::signInFailed);
        connect(context, &AbstractQuiboSetupContext::credentialStored, this,
                &QuiboAccountWidgetView::onCredentialsStored);
        // Stored: the password is not needed here any more.
        connect(context, &AbstractQuiboSetupContext::credentialStored, this, [this](bool ok) {
            if (!ok)
                return;
            d->passwordEdit->clear();
            d->controller->model()->forgetPasswords();
        });
        // The process ends once the account is saved: say first what was done.
        connect(context, &AbstractQuiboSetupContext::credentialStored, this, [this](bool ok) {
            AccountsUI::ProviderPluginProcess *process = AccountsUI::ProviderPluginProcess::instance();
            if (!ok || !process)
                return;
            const QuiboAccountWidgetModel *model = d->controller->model();
            process->setSavedMessage(d->controller->registrationFlag()
                                         ? qtTrId("qtn_quib_account_created").arg(model->usernameForRegister())
                                         : qtTrId("qtn_quib_signed_in_as").arg(model->username()));
        });
        connect(context, &AbstractQuiboSetupContext::sessionError, this,
                &QuiboAccountWidgetView::onNetworkSessionError);
    }
}

QuiboAccountWidgetView::~QuiboAccountWidgetView()
{
    MInputMethodState::instance()->unregisterAttributeExtension(d->attributeExtensionId);
    delete d;
}

void QuiboAccountWidgetView::buildPage()
{
    QuiboAccountWidget *controller = d->controller;
    auto *layout = new MLayout(controller);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *policy = new MLinearLayoutPolicy(layout, Qt::Vertical);

    QuiboHeaderItem *header = PageParts::serviceHeader(qtTrId("qtn_quib_quibo"), QStringLiteral("CommonHeaderInverted"));
    policy->addItem(header);

    policy->addItem(PageParts::wrappedLabel(qtTrId("qtn_quib_desc_long"), QStringLiteral("CommonBodyTextInverted")));
    policy->addItem(PageParts::separator(QStringLiteral("CommonItemDividerInverted")));

    // The controller took its direction from the translated user name label, so the labels follow
    // that text's script.
    const Qt::Alignment labelAlignment =
        controller->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    MLabel *userNameLabel = PageParts::label(qtTrId("qtn_quib_username"), QStringLiteral("CommonFieldLabelInverted"));
    userNameLabel->setAlignment(labelAlignment);
    d->userNameEdit = new MTextEdit(MTextEditModel::SingleLine, QString());
    d->userNameEdit->setInputMethodPredictionEnabled(false);
    d->userNameEdit->setInputMethodAutoCapitalizationEnabled(false);
    d->userNameEdit->setStyleName(QStringLiteral("CommonSingleInputFieldLabeled"));
    // The password field attaches to the same id: there is one action key, and setActionKey()
    // changes it for whichever field has the focus.
    d->userNameEdit->attachToolbar(d->attributeExtensionId);
    MLabel *passwordLabel = PageParts::label(qtTrId("qtn_acc_login_password"), QStringLiteral("CommonFieldLabelInverted"));
    passwordLabel->setAlignment(labelAlignment);
    d->passwordEdit = new MTextEdit(MTextEditModel::SingleLine, QString());
    d->passwordEdit->setEchoMode(MTextEditModel::Password);
    d->passwordEdit->setStyleName(QStringLiteral("CommonSingleInputFieldLabeledInverted"));
    d->passwordEdit->attachToolbar(d->attributeExtensionId);

    // The same widgets stand under two policies. In landscape the fields are side by side, in
    // columns 0 to 1 and 2 to 3; in portrait name label, name, password label and password take
    // rows 0 to 3. A new field has to be added to both.
    auto *fields = new MLayout;
    auto *landscape = new MGridLayoutPolicy(fields);
    landscape->addItem(userNameLabel, 0, 0, 1, 1);
    landscape->addItem(d->userNameEdit, 1, 0, 1, 2);
    landscape->addItem(passwordLabel, 0, 2, 1, 1);
    landscape->addItem(d->passwordEdit, 1, 2, 1, 2);
    auto *portrait = new MGridLayoutPolicy(fields);
    portrait->addItem(userNameLabel, 0, 0, 1, 1);
    portrait->addItem(d->userNameEdit, 1, 0, 1, 2);
    portrait->addItem(passwordLabel, 2, 0, 1, 1);
    portrait->addItem(d->passwordEdit, 3, 0, 1, 2);
    fields->setLandscapePolicy(landscape);
    fields->setPortraitPolicy(portrait);
    policy->addItem(fields);

    MLabel *forgotPassword = PageParts::label(firstLengthVariant(qtTrId("qtn_comm_forgot_cred")),
                                      QStringLiteral("CommonFieldLabelInverted"));
    d->forgotPasswordHighlighter =
        new MCommonLabelHighlighter(QRegExp(wholeLine, Qt::CaseSensitive, QRegExp::RegExp), this);
    forgotPassword->addHighlighter(d->forgotPasswordHighlighter);
    policy->addItem(forgotPassword, Qt::AlignLeft);

    policy->addItem(PageParts::separator(QStringLiteral("CommonXLargeSpacer")));

    d->signInButton = new MButton(qtTrId("qtn_acc_auth_dial_button"));
    d->signInButton->setStyleName(QStringLiteral("CommonSingleButtonInverted"));
    // Disabled until onTextChanged() finds text in both fields.
    d->signInButton->setEnabled(false);
    policy->addItem(d->signInButton, Qt::AlignHCenter);

    // Takes up spare height between the sign-in button and the invitation, which moves the
    // registration link down.
    policy->insertStretch(-1, 7);

    MLabel *invitation = PageParts::wrappedLabel(qtTrId("qtn_acc_login_new_to_x").arg(qtTrId("qtn_quib_quibo")),
                                         QStringLiteral("CommonBodyTextInverted"));
    invitation->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    policy->addItem(invitation);

    MLabel *registration = PageParts::wrappedLabel(firstLengthVariant(qtTrId("qtn_acc_login_register_here")),
                                           QStringLiteral("GenericAccountSetupFormSignUpStyle"));
    registration->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    d->registrationHighlighter =
        new MCommonLabelHighlighter(QRegExp(wholeLine, Qt::CaseSensitive, QRegExp::RegExp), this);
    registration->addHighlighter(d->registrationHighlighter);
    policy->addItem(registration);

    policy->addItem(PageParts::separator(QStringLiteral("CommonXLargeSpacer")));
}

// Changes one attribute of the shared action key. The last call counts, whichever field it was
// made for.
void QuiboAccountWidgetView::setActionKey(const QString &attribute, const QVariant &value)
{
    MInputMethodState::instance()->setExtendedAttribute(d->attributeExtensionId, QStringLiteral("/keys"),
                                                        QStringLiteral("actionKey"), attribute, value);
}

// Runs when the name field loses the focus; until then the field and the model can differ.
void QuiboAccountWidgetView::signinUserNameChanged()
{
    d->controller->model()->setUserName(d->userNameEdit->text());
}

void QuiboAccountWidgetView::signinPasswordChanged()
{
    d->controller->model()->setPassword(d->passwordEdit->text());
}

void QuiboAccountWidgetView::userNameTextEditGainedFocus()
{
    setActionKey(QStringLiteral("label"), qtTrId("qtn_comm_next"));
    // A field that already holds text (after a failed sign-in) can go on at once.
    setActionKey(QStringLiteral("enabled"), !d->userNameEdit->text().isEmpty());
    // The field can gain the focus several times before return is pressed. The unique connection
    // keeps one press from running the slot more than once.
    connect(d->userNameEdit, &MTextEdit::returnPressed, this, &QuiboAccountWidgetView::passwordTextEditSetFocus,
            Qt::UniqueConnection);
}

void QuiboAccountWidgetView::passwordTextEditGainedFocus()
{
    setActionKey(QStringLiteral("label"), qtTrId("qtn_comm_ok"));
    setActionKey(QStringLiteral("enabled"), !d->passwordEdit->text().isEmpty());
    connect(d->passwordEdit, &MTextEdit::returnPressed, this, &QuiboAccountWidgetView::closeVKBAndStartSignIn,
            Qt::UniqueConnection);
}

void QuiboAccountWidgetView::passwordTextEditSetFocus()
{
    // Undone here and made again when the name field next gains the focus.
    disconnect(d->userNameEdit, &MTextEdit::returnPressed, this, &QuiboAccountWidgetView::passwordTextEditSetFocus);
    d->passwordEdit->setFocus(Qt::OtherFocusReason);
}

void QuiboAccountWidgetView::closeVKBAndStartSignIn()
{
    disconnect(d->passwordEdit, &MTextEdit::returnPressed, this, &QuiboAccountWidgetView::closeVKBAndStartSignIn);
    MInputMethodState::instance()->closeSoftwareInputPanel();
    // Losing the focus makes signinPasswordChanged() copy the password into the model, so this has
    // to come before the validation starts.
    d->passwordEdit->clearFocus();
    signInButtonClicked();
}

void QuiboAccountWidgetView::signInButtonClicked()
{
    // A press that does not move the focus (a screen reader's) leaves the
    // fields unread: what is validated is what they hold now.
    signinUserNameChanged();
    signinPasswordChanged();
    if (d->userNameEdit->text().isEmpty()) {
        showBanner(qtTrId("qtn_quib_fill_in_quibo_name"));
        d->userNameEdit->setFocus(Qt::ActiveWindowFocusReason);
    } else if (d->passwordEdit->text().isEmpty()) {
        showBanner(qtTrId("qtn_acc_fill_in_password_infobanner"));
        d->passwordEdit->setFocus(Qt::ActiveWindowFocusReason);
    } else {
        d->controller->setRegistrationFlag(false);
        if (AbstractQuiboSetupContext *context = d->controller->setupContext())
            context->checkAndValidate();
    }
}

void QuiboAccountWidgetView::forgotPasswordClicked(QString)
{
    PageParts::openInBrowser(QuiboWebAddresses::loginForm());
}

void QuiboAccountWidgetView::createNewQuiboAccount()
{
    // A new page for each request, since DestroyWhenDone removes it after use.
    auto *terms = new TermsOfServicePage(nullptr);
    connect(terms, &TermsOfServicePage::acceptClicked, this, &QuiboAccountWidgetView::termsOfServiceAccepted);
    terms->appear(d->controller->scene(), MSceneWindow::DestroyWhenDone);
}

void QuiboAccountWidgetView::termsOfServiceAccepted()
{
    // The page is kept when it closes and shown again next time, so the connection below is made
    // once per page object.
    if (!d->registrationPage) {
        QuiboAccountWidget *controller = d->controller;
        // The lambda lets the page ask for the flag whenever it needs it. A value copied now would
        // miss the change that startRegistration() makes later.
        d->registrationPage = new QuiboAccountRegistrationPage(
            controller->setupContext(), [controller] { return controller->registrationFlag(); }, controller);
        connect(d->registrationPage.data(), &QuiboAccountRegistrationPage::registerCredentialsVerified, this,
                &QuiboAccountWidgetView::startRegistration);
    }
    d->registrationPage->appear(d->controller->scene(), MSceneWindow::KeepWhenDone);
}

void QuiboAccountWidgetView::startRegistration()
{
    QuiboAccountRegistrationPage *page = d->registrationPage;
    // The guarded pointer is null if the scene has already taken the page down.
    if (!page)
        return;
    QuiboAccountWidgetModel *model = d->controller->model();
    model->setUserNameForRegister(page->quiboName());
    model->setPasswordForRegister(page->password());
    model->setEmail(page->email());
    model->setFullName(page->fullName());
    // From here on the sign-in handlers of this view stay quiet, until signInButtonClicked()
    // clears the flag.
    d->controller->setRegistrationFlag(true);
    if (AbstractQuiboSetupContext *context = d->controller->setupContext())
        context->checkAndValidate();
}

void QuiboAccountWidgetView::hideProgressIndicatorPage()
{
    if (d->progressPage)
        d->progressPage->disappear();
}

// Answers the stop button: the progress page is hidden but kept for the next attempt, and the
// context is told to cancel.
void QuiboAccountWidgetView::stopValidation()
{
    hideProgressIndicatorPage();
    if (AbstractQuiboSetupContext *context = d->controller->setupContext())
        context->cancelValidation();
}

// The message is a code, not text for the user. AuthenticationFailed clears the password but keeps
// the name, so that just the password has to be typed again; other codes give the connection
// banner and leave both fields as they are.
void QuiboAccountWidgetView::signInFailed(QString message)
{
    if (d->controller->registrationFlag())
        return;
    hideProgressIndicatorPage();
    if (message == QLatin1String("AuthenticationFailed")) {
        d->passwordEdit->clear();
        showBanner(qtTrId("qtn_acc_auth_failed_infobanner"));
    } else {
        showBanner(qtTrId("qtn_acc_conn_to_service_fail").arg(qtTrId("qtn_quib_quibo")));
    }
}

void QuiboAccountWidgetView::showProgressIndicatorPage()
{
    // A registration validates through the same context, so its signal arrives here too and must
    // not raise the sign-in progress page.
    if (d->controller->registrationFlag())
        return;
    if (!d->progressPage) {
        d->progressPage = new ProgressIndicatorPage(d->controller);
        connect(d->progressPage.data(), &ProgressIndicatorPage::stopClicked, this,
                &QuiboAccountWidgetView::stopValidation);
    }
    d->progressPage->appear(d->controller->scene(), MSceneWindow::KeepWhenDone);
    d->progressPage->startSpinner();
}

void QuiboAccountWidgetView::onCredentialsStored()
{
    if (d->controller->registrationFlag())
        return;
    hideProgressIndicatorPage();
}

void QuiboAccountWidgetView::onNetworkSessionError()
{
    if (d->controller->registrationFlag())
        return;
    hideProgressIndicatorPage();
}

void QuiboAccountWidgetView::onTextChanged()
{
    // The button depends on both fields, the action key on the changed one alone: with a name
    // typed and no password, the button stays disabled while the key is enabled.
    d->signInButton->setEnabled(!d->userNameEdit->text().isEmpty() && !d->passwordEdit->text().isEmpty());
    auto *edit = qobject_cast<MTextEdit *>(sender());
    // Null when the slot was not called by an edit's signal.
    if (!edit)
        return;
    if (!edit->text().isEmpty()) {
        setActionKey(QStringLiteral("enabled"), true);
        setActionKey(QStringLiteral("highlighted"), true);
    } else {
        setActionKey(QStringLiteral("enabled"), false);
    }
}

M_REGISTER_VIEW_NEW(QuiboAccountWidgetView, QuiboAccountWidget)
