/*
 * Builds a page with the legal notice and three document buttons in its scrolling content, and
 * puts the accept and decline buttons in the tool bar. The constructor settles the language once,
 * and createContent() later makes the widgets and wires them to the slots. The three document
 * slots differ only in the path they hand to openDocument(), which fills in the language and opens
 * the browser. Accepting emits acceptClicked() and then dismisses the page, while declining
 * dismisses it with no signal emitted here.
 */
#include "termsofservicepage.h"

#include "pageparts.h"
#include "quiboheaderitem.h"
#include "quibowebaddresses.h"

#include "maction.h"
#include "mbutton.h"
#include "mimagewidget.h"
#include "mlabel.h"
#include "mlayout.h"
#include "mlocale.h"
#include "mpannableviewport.h"
#include "mseparator.h"

#include <QDesktopServices>
#include <memory>

// The button pointers stay null until createContent() has run. Deleting this struct does not
// delete the buttons, because it only refers to them.
struct TermsOfServicePage::Private {
    MButton *licenseAgreementButton = nullptr;
    MButton *termsOfServiceButton = nullptr;
    MButton *privacyStatementButton = nullptr;
    MButton *acceptButton = nullptr;
    MButton *declineButton = nullptr;
    QString language;
};

TermsOfServicePage::TermsOfServicePage(QGraphicsItem *parent)
    : MApplicationPage(parent)
    , d(new Private)
{
    // The caller owns the locale that createSystemMLocale() returns, so the unique_ptr frees it
    // when the constructor ends. The language is copied out as a string and does not depend on it
    // afterwards.
    const std::unique_ptr<MLocale> locale(MLocale::createSystemMLocale());
    d->language = locale->language();
    // An empty language would leave a gap in the document paths, "/intl//legal/eula/" instead of
    // "/intl/en/legal/eula/".
    if (d->language.isEmpty())
        d->language = QStringLiteral("en");

    setComponentsDisplayMode(NavigationBar, MApplicationPageModel::Hide);
    setStyleName(QStringLiteral("QuiboInvertedPage"));
    pannableViewport()->positionIndicator()->setStyleName(QStringLiteral("CommonPositionIndicatorInverted"));
}

TermsOfServicePage::~TermsOfServicePage()
{
    delete d;
}

void TermsOfServicePage::createContent()
{
    QGraphicsWidget *central = centralWidget();
    // The layout attaches itself to the central widget given as its parent. The policy arranges
    // the items from top to bottom in the order of the addItem() calls below.
    auto *layout = new MLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *policy = new MLinearLayoutPolicy(layout, Qt::Vertical);

    QuiboHeaderItem *header = PageParts::serviceHeader(qtTrId("qtn_quib_quibo"), QStringLiteral("CommonHeaderInverted"));
    policy->addItem(header);

    policy->addItem(PageParts::wrappedLabel(qtTrId("qtn_quib_no_emergency_calls"),
                                 QStringLiteral("QuiboTermsConditionsTxtTopMargin")));
    policy->addItem(PageParts::wrappedLabel(qtTrId("qtn_quib_tos_statement"),
                                 QStringLiteral("QuiboTermsConditionsTxtBottomMargin")));

    policy->addItem(PageParts::separator(QStringLiteral("CommonLargeSpacer")));

    // The three document buttons are kept in Private so that the loop after them can give them
    // their common view type in one place.
    d->licenseAgreementButton = PageParts::button(qtTrId("qtn_quib_eula"), QStringLiteral("CommonSingleButtonInverted"));
    connect(d->licenseAgreementButton, &MButton::clicked, this, &TermsOfServicePage::licenseAgreementButtonClicked);
    policy->addItem(d->licenseAgreementButton, Qt::AlignCenter);
    d->termsOfServiceButton = PageParts::button(qtTrId("qtn_quib_tos"), QStringLiteral("CommonSingleButtonInverted"));
    connect(d->termsOfServiceButton, &MButton::clicked, this, &TermsOfServicePage::termsOfServiceButtonClicked);
    policy->addItem(d->termsOfServiceButton, Qt::AlignCenter);
    d->privacyStatementButton = PageParts::button(qtTrId("qtn_quib_privacy_statement"), QStringLiteral("CommonSingleButtonInverted"));
    connect(d->privacyStatementButton, &MButton::clicked, this, &TermsOfServicePage::privacyStatementButtonClicked);
    policy->addItem(d->privacyStatementButton, Qt::AlignCenter);
    // The documents are to read, the answer is below: an outline look for them.
    for (MButton *document : {d->licenseAgreementButton, d->termsOfServiceButton, d->privacyStatementButton})
        document->setViewType(MButtonOutlineView::viewType);

    policy->addItem(PageParts::separator(QStringLiteral("TermsAndConditionsPageBottomSpacer")));
    // Room left over on a tall screen goes below the content, not between the texts.
    policy->addStretch();

    d->acceptButton = PageParts::button(qtTrId("qtn_quib_tos_accept"), QStringLiteral("CommonSingleButtonInverted"));
    connect(d->acceptButton, &MButton::clicked, this, &TermsOfServicePage::acceptButtonClicked);
    // The widget action carries the button into the tool bar, so it stays outside the scrolling
    // content. The central widget is the parent of the action and destroys it with itself.
    auto *accept = new MWidgetAction(central);
    accept->setLocation(MAction::ToolBarLocation);
    accept->setWidget(d->acceptButton);

    d->declineButton = PageParts::button(qtTrId("qtn_quib_tos_decline"), QStringLiteral("CommonSingleButtonInverted"));
    connect(d->declineButton, &MButton::clicked, this, &TermsOfServicePage::declineButtonClicked);
    setCancelButton(d->declineButton);
    auto *decline = new MWidgetAction(central);
    decline->setLocation(MAction::ToolBarLocation);
    decline->setWidget(d->declineButton);

    // Accept is added before decline and so comes first in the page's list of actions.
    addAction(accept);
    addAction(decline);
}

// The path must contain %1, which arg() replaces with the language. With the language "de",
// "/intl/%1/legal/eula/" becomes "/intl/de/legal/eula/" before webSitePage() makes the address.
void TermsOfServicePage::openDocument(const QString &path)
{
    PageParts::openInBrowser(QuiboWebAddresses::webSitePage(path.arg(d->language)));
}

void TermsOfServicePage::licenseAgreementButtonClicked()
{
    openDocument(QStringLiteral("/intl/%1/legal/eula/"));
}

void TermsOfServicePage::termsOfServiceButtonClicked()
{
    openDocument(QStringLiteral("/intl/%1/legal/terms/voip/"));
}

void TermsOfServicePage::privacyStatementButtonClicked()
{
    openDocument(QStringLiteral("/intl/%1/legal/privacy/general/"));
}

void TermsOfServicePage::declineButtonClicked()
{
    dismiss();
}

// The signal goes out first, so directly connected slots run before the page is dismissed. Such a
// slot must not delete the page on the spot, since dismiss() is still called on it afterwards.
void TermsOfServicePage::acceptButtonClicked()
{
    Q_EMIT acceptClicked();
    dismiss();
}
