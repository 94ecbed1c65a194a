/*
 * Builds the two headers that put the service icon beside text. The first is a basic list item set
 * up by styling alone; the second lays out its own labels and image in a grid when constructed, so
 * its setters can be called right away and only replace label text.
 */
#include "quiboheaderitem.h"

#include "outsidetext.h"

#include "mimagewidget.h"
#include "mlabel.h"

#include <QGraphicsGridLayout>

QuiboHeaderItem::QuiboHeaderItem(QGraphicsItem *parent)
    : MBasicListItem(MBasicListItem::IconWithTitle, parent)
{
    setLayoutDirection(Qt::LeftToRight);
    // A header, not a row: its icon and title sit where the progress page has them.
    setStyleName(QStringLiteral("QuiboHeaderItem"));
    // Nothing to press: the keyboard passes it by.
    setFocusPolicy(Qt::NoFocus);
}

QuiboHeaderItem::~QuiboHeaderItem() = default;

void QuiboHeaderItem::setTitleStyleName(const QString &styleName)
{
    titleLabelWidget()->setStyleName(styleName);
}

struct QuiboHeaderItemWithSubtitle::Private {
    // Plain pointers to widgets that the grid places in the header, so deleting this record does
    // not delete them.
    MLabel *title = nullptr;
    MLabel *subtitle = nullptr;
    MImageWidget *image = nullptr;
};

QuiboHeaderItemWithSubtitle::QuiboHeaderItemWithSubtitle(QGraphicsItem *parent)
    : MStylableWidget(parent)
    , d(new Private)
{
    setLayoutDirection(Qt::LeftToRight);
    setStyleName(QStringLiteral("CommonPanelInverted"));

    d->title = new MLabel;
    d->title->setStyleName(QStringLiteral("CommonTitleInverted"));
    d->subtitle = new MLabel;
    d->subtitle->setStyleName(QStringLiteral("CommonSubTitleInverted"));
    d->image = new MImageWidget(QStringLiteral("icon-m-service-quibo"));
    d->image->setStyleName(QStringLiteral("CommonMainIcon"));

    auto *layout = new QGraphicsGridLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(d->title, 0, 1, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addItem(d->subtitle, 1, 1, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    // An empty third row below the two labels, which gives the icon three rows to span.
    layout->addItem(new QGraphicsWidget, 2, 1, 1, 1);
    // Column 0, rows 0 to 2: the icon is centred against the whole block, not against the title
    // alone.
    layout->addItem(d->image, 0, 0, 3, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

QuiboHeaderItemWithSubtitle::~QuiboHeaderItemWithSubtitle()
{
    delete d;
}

void QuiboHeaderItemWithSubtitle::setTitle(const QString &text)
{
    d->title->setText(text);
}

void QuiboHeaderItemWithSubtitle::setSubtitle(const QString &text)
{
    // The account's name, as the service or the database hands it over.
    d->subtitle->setText(OutsideText::cleaned(text));
}
