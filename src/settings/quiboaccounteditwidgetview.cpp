/*
 * Builds the account settings page as a column of rows and keeps it in step with the controller's
 * model. Changes in the model reach updateData as a list of member names, and each name it knows
 * redraws its part of the page. What the user does arrives through the connections made in
 * connectInputs: names, pictures, privacy and unblocking are staged in the settings store, while
 * the enable and call switches write to the model. Those connections are cut while the model is
 * being drawn, so a redraw is not taken for an edit. The rows are usable only while the connection
 * is online and the account is switched on.
 */
#include "quiboaccounteditwidgetview.h"

#include "avatarimage.h"
#include "blockedcontactspage.h"
#include "callforwardingitem.h"
#include "forwardingrow.h"
#include "drilldownitem.h"
#include "editprofilepage.h"
#include "lengthvariant.h"
#include "pageparts.h"
#include "quiboaccountsettingsstore.h"
#include "abstractquibosetupcontext.h"
#include "quiboavatarselector.h"
#include "quiboheaderitem.h"
#include "quibowebaddresses.h"
#include "settingsformat.h"
#include "settingslog.h"

#include "credentialdialog.h"
#include "infobanner.h"

#include "mbutton.h"
#include "mclassregistry.h"
#include "mcombobox.h"
#include "mimagewidget.h"
#include "minputmethodstate.h"
#include "mlabel.h"
#include "mlayout.h"
#include "mlocale.h"
#include "mmessagebox.h"
#include "mseparator.h"
#include "mstylablewidget.h"
#include "mtextedit.h"
#include "mtheme.h"
#include "outsidetext.h"

#include <QDebug>
#include <QDesktopServices>
#include <QGraphicsScene>
#include <QPointer>
#include <QUrl>
#include <QVector>

#include <algorithm>

namespace {
// Compared with the model's connectionError, which carries good states as well as bad ones; every
// text other than this one counts as offline.
const QString online = QStringLiteral("Online");

// The balance is the service's text: isolated, so that it cannot turn the
// words around it.
QString creditTitleText(const QString &balance)
{
    return qtTrId("qtn_quib_quibo_credit").arg(OutsideText::isolated(balance));
}
const QString panelStyle = QStringLiteral("CommonPanelInverted");
const QString switchStyle = QStringLiteral("CommonRightSwitchInverted");

MButton *newSwitch()
{
    auto *button = new MButton;
    // Without this the button would hold no on or off state, and the toggled signal that
    // connectInputs listens to would have nothing to report.
    button->setCheckable(true);
    button->setViewType(MButton::switchType);
    button->setStyleName(switchStyle);
    return button;
}

// The address is quoted: unquoted, a site's root ("https://host/") would end
// the tag as "/>" and leave the link dead.
QString linkText(const QString &target, const QString &text)
{
    // Both parts are escaped, so a double quote in the address cannot close the attribute early
    // and an angle bracket in the text stays text.
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(target.toHtmlEscaped(), 0, QLatin1Char(' '))
        .arg(text.toHtmlEscaped(), 0, QLatin1Char(' '));
}
} // namespace

// The rows are plain pointers set once in buildLayout and valid from then on. The two pages are
// made later and may be absent, so their users test them first.
struct QuiboAccountEditWidgetView::Private {
    QuiboAccountEditWidget *controller = nullptr;

    QuiboHeaderItemWithSubtitle *header = nullptr;
    MButton *enableSwitch = nullptr;
    MLabel *screenNameLabel = nullptr;
    MTextEdit *screenNameEdit = nullptr;
    DrillDownItem *avatarItem = nullptr;
    DrillDownItem *editProfileItem = nullptr;
    MStylableWidget *callPanel = nullptr;
    MLabel *callSubtitle = nullptr;
    MButton *callSwitch = nullptr;
    MStylableWidget *creditPanel = nullptr;
    MLabel *creditTitle = nullptr;
    MComboBox *callPrivacy = nullptr;
    MComboBox *imPrivacy = nullptr;
    // The forwarding item and its sheet, with their own controller.
    ForwardingRow *forwarding = nullptr;
    DrillDownItem *blockingListItem = nullptr;
    MStylableWidget *helpPanel = nullptr;

    // A QPointer turns null if the page is destroyed elsewhere; the click handler then makes a new
    // one and the destructor deletes nothing.
    QPointer<BlockedContactsPage> blockedContactsPage;
    // Made on first use and kept, like the pages above.
    QuiboAvatarSelector *avatarSelector = nullptr;
    QPointer<EditProfilePage> profilePage;

    // Shown below the header for as long as the settings are offline.
    MLabel *offlineNotice = nullptr;
    // The page's column, kept after building because showOfflineNotice inserts into it and removes
    // from it later.
    MLinearLayoutPolicy *policy = nullptr;

    // The full list as the model last gave it. Contacts already chosen for unblocking are still in
    // it and are filtered out at each use.
    QStringList blockedContacts;
    // Until the store says the connection is usable.
    bool offline = true;
    // The store has said how the connection is (until then the rows wait
    // for it rather than for the network).
    bool statusKnown = false;
    // Found when the user switches this account on and read again when the question is accepted,
    // so it has to outlive the dialog; 0 means no other enabled account.
    uint otherAccountId = 0;
    // Ties the label of the keyboard's action key to the screen name field; registered in the
    // constructor and given back in the destructor.
    int attributeExtensionId = 0;

    // Only the connections that carry user edits. Links, banners and page signals are left out, so
    // they keep working while the model is drawn.
    QVector<QMetaObject::Connection> inputs;
};

// The order matters. The extension id must exist before buildLayout attaches it to the name field,
// the rows must exist before tappableRows lists them, and the inputs come last so that the
// starting values set while building reach no slot.
QuiboAccountEditWidgetView::QuiboAccountEditWidgetView(QuiboAccountEditWidget *controller)
    : MWidgetView(controller)
    , d(new Private)
{
    d->controller = controller;
    d->attributeExtensionId = MInputMethodState::instance()->registerAttributeExtension(QString());
    buildLayout();
    // A disabled row says why when tapped: the scene would swallow the tap.
    for (MWidgetController *row : tappableRows()) {
        // The reason is read at the moment of the tap, so one connection made here serves every
        // later change of setSettingsEnabled.
        connect(row, &MWidgetController::unavailableTapped, this, [row] {
            AccountsUI::showInfoBanner(row->unavailableReason(), MInfoBanner::BannerType(0), 3000,
                                       QStringLiteral("warning_snd"));
        });
    }
    // At this point offline is true and statusKnown false, so the rows start disabled but with an
    // empty reason.
    setSettingsEnabled(false);
    connectInputs();
}

// The pages and the avatar selector are made without a parent, so they are deleted here. Deleting
// a null pointer does nothing, which covers those that were not opened.
QuiboAccountEditWidgetView::~QuiboAccountEditWidgetView()
{
    delete d->blockedContactsPage.data();
    delete d->profilePage.data();
    delete d->avatarSelector;
    MInputMethodState::instance()->unregisterAttributeExtension(d->attributeExtensionId);
    delete d;
}

// Runs once, from the constructor. The order of the addItem calls on the column is the order on
// screen, and showOfflineNotice counts on the header row and the divider being the first two
// entries. Values are read from the model as it stands now; later ones come through updateData.
void QuiboAccountEditWidgetView::buildLayout()
{
    QuiboAccountEditWidget *controller = d->controller;
    AbstractQuiboSetupContext *context = controller->setupContext();
    const QuiboAccountEditWidgetModel *m = controller->model();

    // As the sign-in page: the catalogue's direction is the page's.
    const Qt::LayoutDirection direction = MLocale::directionForText(qtTrId("qtn_quib_username"));
    controller->setLayoutDirection(direction);
    auto *layout = new MLayout(controller);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *policy = new MLinearLayoutPolicy(layout, Qt::Vertical);
    controller->setLayout(layout);

    // 1. Header row with the enable switch.
    auto *headerRow = new MLayout;
    // The switch keeps off the screen's edge, as the rows below do.
    headerRow->setContentsMargins(0, 0, 16, 0);
    auto *headerPolicy = new MLinearLayoutPolicy(headerRow, Qt::Horizontal);
    d->header = new QuiboHeaderItemWithSubtitle;
    d->header->setTitle(qtTrId("qtn_quib_quibo"));
    d->header->setSubtitle(context->username());
    headerPolicy->addItem(d->header, Qt::AlignLeft);
    // The header takes all the spare width, which pushes the switch to the far edge.
    headerPolicy->setStretchFactor(d->header, 1);
    d->enableSwitch = newSwitch();
    d->enableSwitch->setChecked(context->accountEnabled());
    headerPolicy->addItem(d->enableSwitch, Qt::AlignRight | Qt::AlignVCenter);
    policy->addItem(headerRow);

    // 2. Divider.
    policy->addItem(PageParts::separator(QStringLiteral("CommonGroupHeaderDividerInverted")));
    d->policy = policy;
    d->offlineNotice = PageParts::label(qtTrId("qtn_quib_settings_offline"), QStringLiteral("QuiboOfflineNotice"));
    d->offlineNotice->setWordWrap(true);
    // The notice is not in the column yet, so no layout gives it a parent; the controller does.
    // showOfflineNotice places it when it is needed.
    d->offlineNotice->setParentItem(controller);
    d->offlineNotice->hide();

    // 3, 4. Screen name.
    d->screenNameLabel = PageParts::label(qtTrId("qtn_quib_screenname"), QStringLiteral("CommonSingleTitleInverted"));
    d->screenNameLabel->setAlignment(direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    // The title style is made for rows that bring their own margins.
    auto *labelRow = new MLayout;
    labelRow->setContentsMargins(16, 0, 0, 0);
    (new MLinearLayoutPolicy(labelRow, Qt::Horizontal))->addItem(d->screenNameLabel);
    policy->addItem(labelRow);
    d->screenNameEdit = new MTextEdit(MTextEditModel::SingleLine, QString());
    // Without prediction and automatic capitals the input method leaves the name as it is typed.
    d->screenNameEdit->setInputMethodPredictionEnabled(false);
    d->screenNameEdit->setInputMethodAutoCapitalizationEnabled(false);
    d->screenNameEdit->setStyleName(QStringLiteral("CommonSingleInputFieldLabeledInverted"));
    d->screenNameEdit->attachToolbar(d->attributeExtensionId);
    d->screenNameEdit->setText(OutsideText::cleaned(m->screenName()));
    policy->addItem(d->screenNameEdit);

    // 5. Spacer.
    policy->addItem(PageParts::separator(QStringLiteral("CommonSpacer")));

    // 6. Avatar.
    d->avatarItem = new DrillDownItem(MBasicListItem::IconWithTitle);
    d->avatarItem->setTitle(qtTrId("qtn_quib_avatar"));
    d->avatarItem->imageWidget()->setStyleName(QStringLiteral("CommonThumbnail"));
    // Stays until avatarData brings a picture that can be decoded, or the user picks one that can
    // be staged.
    d->avatarItem->imageWidget()->setImage(QStringLiteral("meegotouch-avatar-placeholder-background"));
    policy->addItem(d->avatarItem);

    // 7. Edit profile.
    d->editProfileItem = new DrillDownItem(MBasicListItem::SingleTitle);
    d->editProfileItem->setTitle(qtTrId("qtn_quib_edit_profile"));
    policy->addItem(d->editProfileItem);

    // 8. Calls to phones: a switch panel.
    d->callPanel = new MStylableWidget;
    d->callPanel->setStyleName(panelStyle);
    {
        // Column 0 holds the title, the subtitle and an empty widget in rows 0 to 2. The switch in
        // column 1 spans all three rows, so it is centred against the whole panel and not against
        // the title alone.
        auto *grid = new MLayout(d->callPanel);
        grid->setContentsMargins(0, 0, 0, 0);
        auto *gridPolicy = new MGridLayoutPolicy(grid);
        gridPolicy->setSpacing(0);
        MLabel *title = PageParts::label(qtTrId("qtn_quib_call_enable"), QStringLiteral("CommonTitleInverted"));
        gridPolicy->addItem(title, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
        d->callSubtitle = PageParts::label(QString(), QStringLiteral("CommonSubTitleInverted"));
        gridPolicy->addItem(d->callSubtitle, 1, 0, Qt::AlignLeft | Qt::AlignTop);
        gridPolicy->addItem(new QGraphicsWidget, 2, 0);
        d->callSwitch = newSwitch();
        gridPolicy->addItem(d->callSwitch, 0, 1, 3, 1, Qt::AlignRight | Qt::AlignVCenter);
        gridPolicy->setColumnStretchFactor(0, 1);
    }
    // Needs the subtitle and the switch made just above. The switch is not connected yet, so
    // setting it here does not come back as a user's toggle.
    applyCallSetting(m->telephoneValue());
    policy->addItem(d->callPanel);

    // 9. Credit: a link panel whose title follows the balance.
    auto linkPanel = [this](const QString &title, const QString &target, const QString &text, MLabel **titleLabel) {
        // Shared by the credit and help panels. Pass a pointer for titleLabel to keep the title
        // for later changes, as credit does for the balance; help passes null because its title is
        // fixed.
        auto *panel = new MStylableWidget;
        panel->setStyleName(panelStyle);
        auto *column = new MLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        auto *columnPolicy = new MLinearLayoutPolicy(column, Qt::Vertical);
        columnPolicy->setSpacing(0);
        MLabel *titleWidget = PageParts::label(title, QStringLiteral("CommonTitleInverted"));
        columnPolicy->addItem(titleWidget);
        MLabel *link = PageParts::label(linkText(target, text), QStringLiteral("CommonSubTitleInverted"));
        connect(link, &MLabel::linkActivated, this, &QuiboAccountEditWidgetView::openLink);
        columnPolicy->addItem(link);
        columnPolicy->addItem(new QGraphicsWidget);
        if (titleLabel)
            *titleLabel = titleWidget;
        return panel;
    };
    const QString accountPage = QuiboWebAddresses::webSitePage(QStringLiteral("/go/myaccount")).toString();
    d->creditPanel = linkPanel(creditTitleText(m->currencyValue()), accountPage,
                               firstLengthVariant(qtTrId("qtn_quib_buy_more")), &d->creditTitle);
    // The balance comes from the service: never markup.
    d->creditTitle->setTextFormat(Qt::PlainText);
    policy->addItem(d->creditPanel);

    // 10, 11. Privacy.
    auto privacyChoice = [](const QString &title) {
        // The position of an entry is the policy value itself: 0 is anyone, 1 is contacts only.
        // applyPolicy and the two change slots use the index as the value, so the entries must not
        // be reordered.
        auto *choice = new MComboBox;
        choice->setTitle(title);
        choice->setStyleName(QStringLiteral("CommonComboBoxInverted"));
        choice->addItem(qtTrId("qtn_quib_allow_anyone"));
        choice->addItem(qtTrId("qtn_quib_allow_only_contacts"));
        choice->setCurrentIndex(0);
        return choice;
    };
    d->callPrivacy = privacyChoice(qtTrId("qtn_quib_privacy_calls"));
    policy->addItem(d->callPrivacy);
    d->imPrivacy = privacyChoice(qtTrId("qtn_quib_privacy_im"));
    policy->addItem(d->imPrivacy);

    // 12. Call forwarding.
    d->forwarding = new ForwardingRow(controller, this);
    policy->addItem(d->forwarding->item());

    // 13. Blocked contacts.
    d->blockingListItem = new DrillDownItem(MBasicListItem::SingleTitle);
    d->blockingListItem->setTitle(qtTrId("qtn_quib_blocking_list"));
    policy->addItem(d->blockingListItem);

    // 14. Help.
    const QString supportSite = QuiboWebAddresses::supportSite().toString();
    d->helpPanel = linkPanel(qtTrId("qtn_quib_faq_title"), supportSite, firstLengthVariant(qtTrId("qtn_quib_faq")),
                             nullptr);
    policy->addItem(d->helpPanel);

    // Rows made before they were placed keep the direction they were made
    // with; they follow the page's. The header item stays left to right.
    const QList<QGraphicsWidget *> rows = {d->enableSwitch, d->screenNameLabel, d->screenNameEdit, d->avatarItem,
                                           d->editProfileItem, d->callPanel, d->creditPanel, d->callPrivacy,
                                           d->imPrivacy, d->forwarding->item(), d->blockingListItem, d->helpPanel};
    for (QGraphicsWidget *row : rows)
        row->setLayoutDirection(direction);
}

// The new list replaces the old one, so disconnectInputs must run before this is called again.
// Otherwise the first set would stay connected with nothing left to cut it, and each edit would be
// handled twice.
void QuiboAccountEditWidgetView::connectInputs()
{
    d->inputs = {
        connect(d->screenNameEdit, &MTextEdit::lostFocus, this, &QuiboAccountEditWidgetView::screenNameChanged),
        connect(d->screenNameEdit, &MTextEdit::gainedFocus, this, &QuiboAccountEditWidgetView::screenNameGainedFocus),
        // A screen reader edits the field without focusing it: no focus out would stage that.
        connect(d->screenNameEdit, &MTextEdit::textChanged, this,
                [this] {
                    // While the field has focus the keystrokes are not staged one by one; the
                    // whole name is staged when the focus goes.
                    if (!d->screenNameEdit->hasFocus())
                        screenNameChanged();
                }),
        connect(d->enableSwitch, &MButton::toggled, this, &QuiboAccountEditWidgetView::enableStatusChanged),
        connect(d->avatarItem, &MListItem::clicked, this, &QuiboAccountEditWidgetView::onAvatarItemClicked),
        connect(d->editProfileItem, &MListItem::clicked, this, &QuiboAccountEditWidgetView::editProfileClicked),
        connect(d->callSwitch, &MButton::toggled, this, &QuiboAccountEditWidgetView::quiboCalloutButtonToggled),
        connect(d->imPrivacy, &MComboBox::currentIndexChanged, this,
                &QuiboAccountEditWidgetView::onIMPrivacySettingsChanged),
        connect(d->callPrivacy, &MComboBox::currentIndexChanged, this,
                &QuiboAccountEditWidgetView::onCallPrivacySettingsChanged),
        connect(d->blockingListItem, &MListItem::clicked, this, &QuiboAccountEditWidgetView::onBlockingListItemClicked),
    };
}

void QuiboAccountEditWidgetView::disconnectInputs()
{
    for (const QMetaObject::Connection &c : qAsConst(d->inputs))
        disconnect(c);
    // With the list empty, a second call before connectInputs has nothing to cut.
    d->inputs.clear();
}

// Works in three steps: save a half-typed name if the connection changed, cut the inputs and
// redraw by member name, then connect the inputs again. There is no return between cutting and
// reconnecting, and a new branch must not add one, or the page would stop hearing the user.
void QuiboAccountEditWidgetView::updateData(const QList<const char *> &modifications)
{
    QuiboAccountEditWidgetModel *m = d->controller->model();
    // A name being typed when the connection goes is the user's edit, kept
    // before the field is disabled and its focus lost unheard.
    const bool connectionChanged = std::any_of(modifications.begin(), modifications.end(),
                                               [](const char *m) { return qstrcmp(m, "connectionError") == 0; });
    // Must come before the inputs are cut and before the branches below overwrite the field.
    // Without focus there is nothing to save, since losing the focus has already staged the name.
    if (connectionChanged && d->screenNameEdit->hasFocus())
        screenNameChanged();
    // What the model says is not a user edit.
    disconnectInputs();
    for (const char *member : modifications) {
        // Wrapped so that == compares the text; between bare char pointers it would compare
        // addresses. A name that matches no branch is passed over.
        const QByteArray name(member);
        if (name == "isAccountEnabled") {
            setSettingsEnabled(rowsUsable());
        } else if (name == "screenName") {
            d->screenNameEdit->setText(OutsideText::cleaned(m->screenName()));
        } else if (name == "avatarData") {
            showAvatar();
        } else if (name == "currencyValue") {
            d->creditTitle->setText(creditTitleText(m->currencyValue()));
        } else if (name == "chatAccessPolicy") {
            applyPolicy(d->imPrivacy, m->chatAccessPolicy());
        } else if (name == "callAccessPolicy") {
            applyPolicy(d->callPrivacy, m->callAccessPolicy());
        } else if (name == "blockedContacts") {
            // Kept unfiltered, because the set of contacts already chosen changes between openings
            // of the page while this list does not.
            d->blockedContacts = m->blockedContacts();
            // An open page follows the connection; its selection stays.
            if (d->blockedContactsPage)
                d->blockedContactsPage->setBlockedContacts(SettingsFormat::withoutIdentifiers(
                    d->blockedContacts, d->controller->settingsStore()->contactsToUnblock()));
        } else if (name == "forwardingContact" || name == "forwardingHandle") {
            // Handle and contact are one target, in whichever order they come.
            d->forwarding->showTarget();
        } else if (name == "connectionError") {
            const QString status = m->connectionError();
            qCWarning(lcSettings) << "Update Data for connection Error" << status;
            // Both flags are set before setSettingsEnabled at the end of this branch, which reads
            // them to choose the reason a disabled row gives.
            d->offline = status != online;
            d->statusKnown = true;
            showOfflineNotice(d->offline);
            // A name the user staged stays in view, as Done sends it;
            // otherwise offline shows the account's own name.
            const bool staged = d->controller->settingsStore()->isStaged(QStringLiteral("screenName"));
            // Offline with nothing staged shows the context's nickname. Offline with a staged
            // name, or online in either case, shows the model's name.
            d->screenNameEdit->setText(OutsideText::cleaned(d->offline && !staged ? d->controller->setupContext()->nickname()
                                                                                  : m->screenName()));
            if (d->offline)
                d->forwarding->closeSheet();
            setSettingsEnabled(rowsUsable());
        } else if (name == "profileDetails") {
            // Safe while the user edits: the page keeps the fields they changed.
            if (d->profilePage)
                d->profilePage->setProfileDetails(m->profileDetails());
        } else if (name == "telephoneValue") {
            applyCallSetting(m->telephoneValue());
        }
    }
    connectInputs();
}

// All three conditions must hold. For example, with the connection online and the model switched
// on, the rows stay disabled as long as the context still reports the account as off.
bool QuiboAccountEditWidgetView::rowsUsable() const
{
    // The rows follow both the connection and the enable switch: what is
    // typed into a switched-off account would not be sent.
    return !d->offline && d->controller->model()->isAccountEnabled()
        && d->controller->setupContext()->accountEnabled();
}

// The enable switch is deliberately absent from this list: it has to stay usable while the other
// rows are disabled, or a switched-off account could not be switched on again from here.
void QuiboAccountEditWidgetView::setSettingsEnabled(bool enabled)
{
    const QList<QGraphicsWidget *> widgets = {d->screenNameLabel, d->screenNameEdit, d->avatarItem,
                                              d->editProfileItem, d->callPanel, d->callSwitch,
                                              d->creditPanel, d->forwarding->item(), d->callPrivacy,
                                              d->imPrivacy, d->blockingListItem, d->helpPanel};
    for (QGraphicsWidget *w : widgets)
        w->setEnabled(enabled);
    d->screenNameEdit->setOpacity(enabled ? 1.0 : 0.5);
    // Only a known offline state gives a reason. Before the first status, and when the account is
    // merely switched off, the text is empty; enabling the rows also sets it empty, which clears
    // an earlier reason.
    const QString reason = !enabled && d->offline && d->statusKnown ? qtTrId("qtn_quib_settings_offline") : QString();
    for (MWidgetController *row : tappableRows())
        row->setUnavailableReason(reason);
}

// The rows that react to a tap themselves, a subset of those setSettingsEnabled covers; for calls
// it is the switch and not the panel around it. A new row of this kind belongs in both lists, or
// it would be disabled without a reason to show. Valid only after buildLayout.
QList<MWidgetController *> QuiboAccountEditWidgetView::tappableRows() const
{
    return {d->screenNameEdit, d->avatarItem,          d->editProfileItem, d->callSwitch,
            d->forwarding->item(), d->callPrivacy,     d->imPrivacy,       d->blockingListItem};
}

// Keeps the subtitle and the switch in agreement. Setting the switch can emit toggled, so call
// this only while the inputs are not connected, as buildLayout and updateData do.
void QuiboAccountEditWidgetView::applyCallSetting(bool enabled)
{
    d->callSubtitle->setText(enabled ? qtTrId("qtn_quib_call_enabled") : qtTrId("qtn_quib_call_disabled"));
    d->callSwitch->setChecked(enabled);
}

// Shows 0 or 1 as the entry at that index; any other value, such as 2, replaces both entries with
// a single one saying the setting is not available. Call it only with the inputs cut: that single
// entry has index 0, which the change slots would stage as "anyone".
void QuiboAccountEditWidgetView::applyPolicy(MComboBox *choice, uint value)
{
    if (value == 0 || value == 1) {
        // The number of entries tells which of the two lists is showing, so it is rebuilt only
        // when changing from one to the other.
        if (choice->count() != 2) {
            choice->clear();
            choice->addItem(qtTrId("qtn_quib_allow_anyone"));
            choice->addItem(qtTrId("qtn_quib_allow_only_contacts"));
        }
        choice->setCurrentIndex(int(value));
    } else {
        if (choice->count() != 1) {
            choice->clear();
            choice->addItem(qtTrId("qtn_quib_not_available"));
        }
        choice->setCurrentIndex(0);
    }
}

// Account enabling.

void QuiboAccountEditWidgetView::enableStatusChanged(bool enabled)
{
    // Switching off goes straight to the model. Switching on does so only if no other account is
    // enabled; otherwise the model stays as it is until the question is answered, although the
    // switch already shows on.
    QuiboAccountEditWidgetModel *m = d->controller->model();
    if (!enabled) {
        m->setIsAccountEnabled(false);
        return;
    }
    AbstractQuiboSetupContext *context = d->controller->setupContext();
    QString displayName;
    d->otherAccountId = context->findOtherEnabledAccount(displayName);
    // An id of 0 means none was found, and this account's own id is no conflict either. The call
    // is also handed displayName, which the question then shows to name the other account.
    if (d->otherAccountId != 0 && d->otherAccountId != context->accountId()) {
        auto *box = new MMessageBox(qtTrId("qtn_acc_only_one_active_account_allowed_title"),
                                    qtTrId("qtn_acc_only_one_active_account_allowed")
                                        .arg(qtTrId("qtn_quib_quibo"))
                                        .arg(displayName),
                                    M::Yes | M::No);
        connect(box, &MDialog::accepted, this, &QuiboAccountEditWidgetView::accepted);
        connect(box, &MDialog::rejected, this, &QuiboAccountEditWidgetView::cancelled);
        // The box destroys itself when it is done, so no pointer to it is kept.
        box->appear(d->controller->scene(), MSceneWindow::DestroyWhenDone);
        return;
    }
    m->setIsAccountEnabled(true);
}

// The model is not switched on here but in activeAccountDisabled, once the other account is
// reported off. The connection is made before disableAccount so that a signal sent from within
// that call is not missed.
void QuiboAccountEditWidgetView::accepted()
{
    AbstractQuiboSetupContext *context = d->controller->setupContext();
    connect(context, &AbstractQuiboSetupContext::activeAccountDisabled, this,
            &QuiboAccountEditWidgetView::activeAccountDisabled, Qt::UniqueConnection);
    context->disableAccount(d->otherAccountId);
}

void QuiboAccountEditWidgetView::cancelled()
{
    // The inputs are connected here, so turning the switch back runs enableStatusChanged with
    // false, which sets the model to off as well.
    d->enableSwitch->setChecked(false);
}

void QuiboAccountEditWidgetView::activeAccountDisabled()
{
    // Serves one answer only. Left connected, a later signal of the same kind would switch this
    // account on without the user asking.
    disconnect(d->controller->setupContext(), &AbstractQuiboSetupContext::activeAccountDisabled, this,
               &QuiboAccountEditWidgetView::activeAccountDisabled);
    d->controller->model()->setIsAccountEnabled(true);
}

// Screen name.

void QuiboAccountEditWidgetView::screenNameChanged()
{
    // The name is read back from the store instead of being copied from the field, so the model
    // shows what the store kept, even where that differs from what was typed.
    QuiboAccountSettingsStore *store = d->controller->settingsStore();
    store->setScreenName(d->screenNameEdit->text());
    // The model holds what Done sends, so every later redraw shows it.
    d->controller->model()->setScreenName(store->screenName());
}

void QuiboAccountEditWidgetView::screenNameGainedFocus()
{
    MInputMethodState::instance()->setExtendedAttribute(d->attributeExtensionId, QStringLiteral("/keys"),
                                                        QStringLiteral("actionKey"), QStringLiteral("label"),
                                                        qtTrId("qtn_comm_command_done"));
    // The field can gain focus again without Return having been pressed, so the connection is made
    // unique to have closeVKB run once. It is not among the inputs, so a redraw while typing
    // leaves it in place.
    connect(d->screenNameEdit, &MTextEdit::returnPressed, this, &QuiboAccountEditWidgetView::closeVKB,
            Qt::UniqueConnection);
}

void QuiboAccountEditWidgetView::closeVKB()
{
    disconnect(d->screenNameEdit, &MTextEdit::returnPressed, this, &QuiboAccountEditWidgetView::closeVKB);
    // Dropping the focus sends lostFocus, and that is what stages the name: pressing Return saves
    // by this route.
    d->screenNameEdit->clearFocus();
    MInputMethodState::instance()->closeSoftwareInputPanel();
}

// Password.

void QuiboAccountEditWidgetView::changePasswordClicked()
{
    auto *dialog = new AccountsUI::CredentialDialog(d->controller->setupContext()->credentialsId(),
                                                    AccountsUI::CredentialDialogChangePassword);
    dialog->setTitle(qtTrId("qtn_acc_login_title_change"));
    dialog->appear(d->controller->scene(), MSceneWindow::DestroyWhenDone);
}

// Avatar.

void QuiboAccountEditWidgetView::onAvatarItemClicked()
{
    qCWarning(lcSettings) << "void QuiboAccountEditWidgetView::onAvatarItemClicked()";
    openAvatarSelector();
}

void QuiboAccountEditWidgetView::openAvatarSelector()
{
    if (!d->avatarSelector)
        d->avatarSelector = new QuiboAvatarSelector;
    // Made at each opening and cut when a picture arrives. If an earlier opening ended without a
    // choice the connection is still there, and the unique flag keeps one picture from being
    // handled twice.
    connect(d->avatarSelector, &QuiboAvatarSelector::avatarSelected, this,
            &QuiboAccountEditWidgetView::onAvatarSelectedFromGallery, Qt::UniqueConnection);
    d->avatarSelector->selectAvatar();
}

void QuiboAccountEditWidgetView::onAvatarSelectedFromGallery(QImage image)
{
    disconnect(d->avatarSelector, &QuiboAvatarSelector::avatarSelected, this,
               &QuiboAccountEditWidgetView::onAvatarSelectedFromGallery);
    saveImage(image);
}

void QuiboAccountEditWidgetView::saveImage(QImage image)
{
    // Staging comes first: if it fails, the row keeps its old picture and does not show one that
    // the store has not taken.
    if (!AvatarImage::stageFromGallery(d->controller->settingsStore(), image))
        return;
    const QImage shown = AvatarImage::fitted(image, AvatarImage::shownSize);
    if (!shown.isNull())
        d->avatarItem->imageWidget()->setImage(AvatarImage::composeForItem(shown));
}

void QuiboAccountEditWidgetView::showAvatar()
{
    const QVariantMap data = d->controller->model()->avatarData();
    const QImage shown = AvatarImage::itemImageForData(data.value(QStringLiteral("image")).toByteArray(),
                                                       data.value(QStringLiteral("mimeType")).toString());
    // Missing or undecodable data gives a null image, and the picture already shown, or the
    // placeholder, stays.
    if (!shown.isNull())
        d->avatarItem->imageWidget()->setImage(shown);
}

// Profile.

void QuiboAccountEditWidgetView::editProfileClicked()
{
    openEditProfilePage();
}

void QuiboAccountEditWidgetView::openEditProfilePage()
{
    // The signals are connected only when the page is made. The page is kept after it closes, so
    // connecting at each opening would handle one save several times.
    if (!d->profilePage) {
        d->profilePage = new EditProfilePage;
        if (AbstractQuiboSetupContext *context = d->controller->setupContext())
            d->profilePage->setAccountName(context->username());
        connect(d->profilePage.data(), &EditProfilePage::saveClicked, this,
                &QuiboAccountEditWidgetView::onProfilePageSaved);
        connect(d->profilePage.data(), &EditProfilePage::cancelClicked, this,
                &QuiboAccountEditWidgetView::onProfilepageCancelled);
    }
    // Filled at each opening, so a reused page starts from the model's present details.
    d->profilePage->setProfileDetails(d->controller->model()->profileDetails());
    d->profilePage->appear(d->controller->scene(), MSceneWindow::KeepWhenDone);
}

void QuiboAccountEditWidgetView::onProfilePageSaved()
{
    // The page has sent itself back with its map complete.
    const QVariantMap details = d->profilePage ? d->profilePage->profileDetails() : QVariantMap();
    // The map is empty if the page is gone or has nothing to give; it must not replace the profile
    // held by the store and the model.
    if (details.isEmpty())
        return;
    d->controller->settingsStore()->setProfileDetails(details);
    // The next opening shows what was saved, as the store does.
    d->controller->model()->setProfileDetails(details);
}

void QuiboAccountEditWidgetView::onProfilepageCancelled()
{
    // Nothing is staged; the page went back by itself.
}

// Blocked contacts.

void QuiboAccountEditWidgetView::onBlockingListItemClicked()
{
    // With a, b and c blocked and b already chosen for unblocking, the page offers a and c. Once
    // all three are chosen the result is empty and the banner appears, although the blocked list
    // itself is not empty.
    const QStringList offered =
        SettingsFormat::withoutIdentifiers(d->blockedContacts, d->controller->settingsStore()->contactsToUnblock());
    if (offered.isEmpty()) {
        AccountsUI::showInfoBanner(qtTrId("qtn_quib_no_blocked_contacts"), MInfoBanner::BannerType(0), 3000,
                                   QStringLiteral("warning_snd"));
        return;
    }
    if (!d->blockedContactsPage) {
        d->blockedContactsPage = new BlockedContactsPage(nullptr);
        // Slots run in the order they were connected, so the choice reaches the store before the
        // page closes.
        connect(d->blockedContactsPage.data(), &BlockedContactsPage::selectedContacts, this,
                &QuiboAccountEditWidgetView::unblockingList);
        connect(d->blockedContactsPage.data(), &BlockedContactsPage::selectedContacts, d->blockedContactsPage.data(),
                &MSceneWindow::disappear);
    }
    d->blockedContactsPage->setAccountName(d->controller->setupContext()->username());
    d->blockedContactsPage->setBlockedContacts(offered);
    d->blockedContactsPage->appear(d->controller->scene(), MSceneWindow::KeepWhenDone);
}

void QuiboAccountEditWidgetView::unblockingList(QStringList list)
{
    // The store holds every choice of every visit until Done; the page
    // offers only what is not chosen yet.
    QuiboAccountSettingsStore *store = d->controller->settingsStore();
    // Adds to the earlier choices and does not replace them: a chosen on the first visit and c on
    // the second leave both in the store.
    store->setContactsToUnblock(SettingsFormat::withIdentifiers(store->contactsToUnblock(), list));
}

// Privacy.

void QuiboAccountEditWidgetView::onIMPrivacySettingsChanged(int newValue)
{
    qCWarning(lcSettings) << "void QuiboAccountEditWidgetView::onIMPrivacySettingsChanged(int)" << newValue;
    // The index is used directly as the policy, 0 for anyone and 1 for contacts only. Any other
    // index, such as -1, is logged and leaves the store as it was.
    if (newValue == 0 || newValue == 1)
        d->controller->settingsStore()->setChatAccessPolicy(uint(newValue));
    else
        qCWarning(lcSettings) << "Improper IM settings value .. Not saving";
}

void QuiboAccountEditWidgetView::onCallPrivacySettingsChanged(int newValue)
{
    qCWarning(lcSettings) << "void QuiboAccountEditWidgetView::onCallPrivacySettingsChanged(int)" << newValue;
    // The same rule as for messages: only the indexes of the two real choices are staged.
    if (newValue == 0 || newValue == 1)
        d->controller->settingsStore()->setCallAccessPolicy(uint(newValue));
    else
        qCWarning(lcSettings) << "Improper Call settings value .. Not saving";
}

void QuiboAccountEditWidgetView::quiboCalloutButtonToggled(bool value)
{
    // Goes to the model and not to the store from here. The model's change then comes back through
    // updateData, where applyCallSetting brings the subtitle into line with the switch.
    d->controller->model()->setTelephoneValue(value);
}

void QuiboAccountEditWidgetView::openLink(QString link)
{
    const QUrl url(link);
    // The tests run left to right, so an invalid or empty address is not handed to the desktop. A
    // failure is only logged; the user sees no message.
    if (!url.isValid() || url.isEmpty() || !QDesktopServices::openUrl(url))
        qCWarning(lcSettings) << "Failed to open" << link;
}

// Accessors.

MButton *QuiboAccountEditWidgetView::enableSwitch() const { return d->enableSwitch; }
MTextEdit *QuiboAccountEditWidgetView::screenNameEdit() const { return d->screenNameEdit; }
DrillDownItem *QuiboAccountEditWidgetView::avatarItem() const { return d->avatarItem; }
DrillDownItem *QuiboAccountEditWidgetView::editProfileItem() const { return d->editProfileItem; }
MButton *QuiboAccountEditWidgetView::callSwitch() const { return d->callSwitch; }
MLabel *QuiboAccountEditWidgetView::callSubtitle() const { return d->callSubtitle; }
MLabel *QuiboAccountEditWidgetView::creditTitle() const { return d->creditTitle; }
MLabel *QuiboAccountEditWidgetView::offlineNotice() const { return d->offlineNotice; }

// May be called repeatedly with the same value, since the notice is inserted only when absent and
// removed only when present. The header row is entry 0 and the divider entry 1, so the notice
// becomes entry 2 and the screen name label moves to 3. Taking it out again lets the rows below
// close up; the label itself lives on for the next time.
void QuiboAccountEditWidgetView::showOfflineNotice(bool shown)
{
    const bool placed = d->policy->indexOf(d->offlineNotice) >= 0;
    if (shown && !placed)
        d->policy->insertItem(2, d->offlineNotice); // below the header and its divider
    else if (!shown && placed)
        d->policy->removeItem(d->offlineNotice);
    d->offlineNotice->setVisible(shown);
}
MComboBox *QuiboAccountEditWidgetView::callPrivacyChoice() const { return d->callPrivacy; }
MComboBox *QuiboAccountEditWidgetView::imPrivacyChoice() const { return d->imPrivacy; }
CallForwardingItem *QuiboAccountEditWidgetView::forwardingItem() const { return d->forwarding->item(); }
DrillDownItem *QuiboAccountEditWidgetView::blockingListItem() const { return d->blockingListItem; }
QuiboCallForwardingSheet *QuiboAccountEditWidgetView::forwardingSheet() const { return d->forwarding->sheet(); }
// Null until the list is first opened, and again if the page has been destroyed.
BlockedContactsPage *QuiboAccountEditWidgetView::blockedContactsPage() const { return d->blockedContactsPage; }

// Registers the view for its controller class, so that the framework can construct it for that
// controller.
M_REGISTER_VIEW_NEW(QuiboAccountEditWidgetView, QuiboAccountEditWidget)
