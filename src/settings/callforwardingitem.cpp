/*
 * Lays out a settings row with title and subtitle on the left and a switch on the right. The
 * switch is created by whichever comes first, the layout or an outside caller of
 * forwardingSwitch(), and both get the same object. The row does not react to the switch; its
 * users connect to it.
 */
#include "callforwardingitem.h"

#include "mbutton.h"
#include "mlabel.h"
#include "mlayout.h"

struct CallForwardingItem::Private {
    MButton *forwardingSwitch = nullptr;
};

CallForwardingItem::CallForwardingItem(QGraphicsItem *parent)
    : MBasicListItem(TitleWithSubtitle, parent)
    , d(new Private)
{
    setStyleName(QStringLiteral("CommonBasicListItemInverted"));
}

CallForwardingItem::~CallForwardingItem()
{
    delete d;
}

MButton *CallForwardingItem::forwardingSwitch()
{
    if (!d->forwardingSwitch) {
        // The row is the switch's parent, so it exists and can be connected even before a layout
        // has placed it.
        d->forwardingSwitch = new MButton(this);
        d->forwardingSwitch->setCheckable(true);
        d->forwardingSwitch->setStyleName(QStringLiteral("CommonRightSwitchInverted"));
        d->forwardingSwitch->setViewType(MButton::switchType);
    }
    return d->forwardingSwitch;
}

QGraphicsLayout *CallForwardingItem::createLayout()
{
    auto *layout = new MLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new MGridLayoutPolicy(layout);
    grid->setSpacing(0);
    layout->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    titleLabelWidget()->setStyleName(QStringLiteral("CommonTitleInverted"));
    grid->addItem(titleLabelWidget(), 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    subtitleLabelWidget()->setStyleName(QStringLiteral("CommonSubTitleInverted"));
    subtitleLabelWidget()->setVisible(true);
    // The subtitle shows the service's identifier: never markup.
    subtitleLabelWidget()->setTextFormat(Qt::PlainText);
    grid->addItem(subtitleLabelWidget(), 1, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addItem(new QGraphicsWidget(this), 2, 0);
    forwardingSwitch()->setStyleName(QStringLiteral("CommonRightSwitchInverted"));
    // Spans all three rows, so the switch is centred on the full height of the item.
    grid->addItem(forwardingSwitch(), 0, 1, 3, 1, Qt::AlignRight | Qt::AlignVCenter);
    // Spare width goes to the text column, which keeps the switch at the right edge.
    grid->setColumnStretchFactor(0, 1);
    return layout;
}
