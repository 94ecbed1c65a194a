/*
 * Lays out an optional icon, a title and an arrow, and keeps the arrow's direction and the fading
 * in step with the item's state. createLayout() makes the arrow and applies both once; afterwards
 * event() and itemChange() apply them again when the layout direction or the enabled state
 * changes. Either can happen before there is an arrow, so the helpers check for it.
 */
#include "drilldownitem.h"

#include "mimagewidget.h"
#include "mlabel.h"
#include "mlayout.h"

struct DrillDownItem::Private {
    MImageWidget *arrow = nullptr;
};

DrillDownItem::DrillDownItem(MBasicListItem::ItemStyle style, QGraphicsItem *parent)
    : MBasicListItem(style, parent)
    , d(new Private)
{
    setStyleName(QStringLiteral("CommonBasicListItemInverted"));
}

DrillDownItem::~DrillDownItem()
{
    delete d;
}

MImageWidget *DrillDownItem::drillDownImage() const
{
    return d->arrow;
}

QGraphicsLayout *DrillDownItem::createLayout()
{
    auto *layout = new MLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *policy = new MLinearLayoutPolicy(layout, Qt::Horizontal);
    policy->setSpacing(0);
    layout->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    if (itemStyle() == IconWithTitle) {
        imageWidget()->setVisible(true);
        policy->addItem(imageWidget(), Qt::AlignVCenter);
    }
    titleLabelWidget()->setStyleName(QStringLiteral("CommonSingleTitleInverted"));
    policy->addItem(titleLabelWidget(), Qt::AlignVCenter);
    policy->setStretchFactor(titleLabelWidget(), 1);
    // A second call reuses the arrow, so there is neither a duplicate nor a second connection.
    if (!d->arrow) {
        d->arrow = new MImageWidget(QStringLiteral("icon-m-common-drilldown-arrow-inverse"), this);
        d->arrow->setStyleName(QStringLiteral("CommonDrillDownIcon"));
        // Mirroring depends on the arrow's width, so it is worked out again whenever the geometry
        // changes.
        connect(d->arrow, &QGraphicsWidget::geometryChanged, this, &DrillDownItem::mirrorArrow);
    }
    policy->addItem(d->arrow, Qt::AlignVCenter);
    mirrorArrow();
    // The item may have been disabled before the arrow existed, so the current state is applied
    // here.
    applyOpacity(isEnabled());
    return layout;
}

void DrillDownItem::mirrorArrow()
{
    // The arrow points the way the page leads: to the left in right-to-left.
    if (!d->arrow)
        return;
    const QSizeF size = d->arrow->size();
    // Flipping alone would draw the arrow to the left of its place, so it is moved back by its
    // width. For a width of 40, x 0 goes to 40 and x 40 goes to 0.
    d->arrow->setTransform(layoutDirection() == Qt::RightToLeft
                               ? QTransform::fromTranslate(size.width(), 0).scale(-1, 1)
                               : QTransform());
}

bool DrillDownItem::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        mirrorArrow();
    return MBasicListItem::event(event);
}

QVariant DrillDownItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // This change is announced before it takes effect, so the new state is read from the value;
    // isEnabled() would still return the old one.
    if (change == ItemEnabledChange)
        applyOpacity(value.toBool());
    return MBasicListItem::itemChange(change, value);
}

void DrillDownItem::applyOpacity(bool enabled)
{
    const qreal opacity = enabled ? 1.0 : 0.3;
    if (d->arrow)
        d->arrow->setOpacity(opacity);
    if (itemStyle() == IconWithTitle)
        imageWidget()->setOpacity(opacity);
}
