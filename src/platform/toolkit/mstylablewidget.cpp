/*
 * Supplies the bare constructors of a controller and its view, then registers the view for it.
 */
#include "mstylablewidget.h"

#include "mclassregistry.h"

MStylableWidget::MStylableWidget(QGraphicsItem *parent)
    : MWidgetController(parent)
{
}

MStylableWidget::~MStylableWidget() = default;

MStylableWidgetView::MStylableWidgetView(MStylableWidget *controller)
    : MWidgetView(controller)
{
}

M_REGISTER_VIEW_NEW(MStylableWidgetView, MStylableWidget)
