#include "progressindicatorpage.h"

#include "pageparts.h"
#include "registrationlog.h"

#include "mbutton.h"
#include "mimagewidget.h"
#include "mlabel.h"
#include "mlayout.h"
#include "mpannableviewport.h"
#include "mprogressindicator.h"
#include "mseparator.h"

#include <QDebug>

struct ProgressIndicatorPage::Private {
    MProgressIndicator *spinner = nullptr;
    MButton *stopButton = nullptr;
};

ProgressIndicatorPage::ProgressIndicatorPage(QGraphicsItem *parent)
    : MApplicationPage(parent)
    , d(new Private)
{
    setComponentsDisplayMode(NavigationBar, MApplicationPageModel::Hide);
    setStyleName(QStringLiteral("QuiboInvertedPage"));
    pannableViewport()->positionIndicator()->setStyleName(QStringLiteral("CommonPositionIndicatorInverted"));
}

ProgressIndicatorPage::~ProgressIndicatorPage()
{
    // Just the record is freed; the widgets it points to sit in the page's layouts and go with the
    // page.
    delete d;
}

void ProgressIndicatorPage::startSpinner()
{
    if (!d->spinner) {
        qCWarning(lcRegistration) << "ProgressIndicatorPage: startSpinner before the page appeared";
        return;
    }
    d->spinner->setUnknownDuration(true);
}

void ProgressIndicatorPage::createContent()
{
    // The styles carry the margins, as on the sign-in page.
    auto *layout = new MLayout(centralWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *policy = new MLinearLayoutPolicy(layout, Qt::Vertical);

    auto *headerLayout = new MLayout;
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto *headerPolicy = new MGridLayoutPolicy(headerLayout);
    // The icon's columns keep its width; the title takes the rest, beside it.
    headerPolicy->setColumnStretchFactor(2, 1);
    headerPolicy->setColumnStretchFactor(3, 1);
    auto *icon = new MImageWidget;
    icon->setImage(QStringLiteral("icon-m-service-quibo"));
    icon->setStyleName(QStringLiteral("CommonMainIcon"));
    auto *title = new MLabel(qtTrId("qtn_quib_quibo"));
    title->setStyleName(QStringLiteral("CommonHeaderInverted"));
    auto *description = new MLabel(qtTrId("qtn_quib_desc_long"));
    // Mode and style before wrapping: the text is laid out once, not three times.
    description->setWrapMode(QTextOption::WordWrap);
    description->setStyleName(QStringLiteral("CommonBodyTextInverted"));
    description->setWordWrap(true);
    // A wrapped text takes the width it is given; asking for its one-line
    // width would widen the icon's columns too.
    description->setPreferredWidth(0);
    // The numbers are row, column, row span and column span: the icon fills columns 0 and 1 of row
    // 0, the title columns 2 and 3, and the description all four columns of row 1.
    headerPolicy->addItem(icon, 0, 0, 1, 2);
    headerPolicy->addItem(title, 0, 2, 1, 2);
    headerPolicy->addItem(description, 1, 0, 1, 4);
    policy->addItem(headerLayout);

    policy->addItem(PageParts::separator(QStringLiteral("CommonItemDividerInverted")));
    // This stretch and the closing one share spare height 4 to 6, which puts the spinner group a
    // little above the middle: of 500 spare pixels between them, 200 go above it and 300 below.
    policy->insertStretch(-1, 4);

    d->spinner = new MProgressIndicator(nullptr, QString());
    d->spinner->setStyleName(QStringLiteral("CommonLargeSpinnerInverted"));
    policy->addItem(d->spinner, Qt::AlignCenter);

    policy->addItem(PageParts::separator(QStringLiteral("CommonLargeSpacer")));

    auto *connecting = new MLabel(qtTrId("qtn_acc_connecting"));
    connecting->setAlignment(Qt::AlignCenter);
    connecting->setStyleName(QStringLiteral("QuiboConnectingLabel"));
    policy->addItem(connecting);

    policy->addItem(PageParts::separator(QStringLiteral("ConnectingLabelStopButtonSpacer")));

    d->stopButton = new MButton(qtTrId("qtn_comm_cancel"));
    d->stopButton->setStyleName(QStringLiteral("CommonSingleButtonInverted"));
    connect(d->stopButton, &MButton::clicked, this, &ProgressIndicatorPage::stopClicked);
    setCancelButton(d->stopButton);
    policy->addItem(d->stopButton, Qt::AlignCenter);
    policy->insertStretch(-1, 6);
}
