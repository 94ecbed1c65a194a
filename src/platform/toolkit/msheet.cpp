/*
 * Builds a sheet as a vertical layout with an optional header above a pannable viewport that holds
 * the central widget. The sheet takes ownership of both widgets: replacing either one deletes the
 * old one.
 */
#include "msheet.h"

#include "mpannableviewport.h"

#include <QGraphicsLinearLayout>
#include <QPointer>

struct MSheet::Private {
    QGraphicsLinearLayout *layout = nullptr;
    // Reads null if the header is deleted elsewhere, so a stale header is never removed or deleted
    // again.
    QPointer<QGraphicsWidget> header;
    MPannableViewport *viewport = nullptr;
};

MSheet::MSheet(QGraphicsItem *parent)
    : MSceneWindow(Sheet, nullptr, parent)
    , d(new Private)
{
    d->layout = new QGraphicsLinearLayout(Qt::Vertical, this);
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->layout->setSpacing(0);
    d->viewport = new MPannableViewport(this);
    d->layout->addItem(d->viewport);
}

MSheet::~MSheet()
{
    delete d;
}

void MSheet::setHeaderWidget(QGraphicsWidget *widget)
{
    // Setting the same header again must stop here, or it would be deleted below and then
    // reinserted.
    if (widget == d->header)
        return;
    if (QGraphicsWidget *old = d->header) {
        d->layout->removeItem(old);
        delete old;
    }
    d->header = widget;
    if (widget) {
        widget->setParentItem(this);
        d->layout->insertItem(0, widget);
    }
}

QGraphicsWidget *MSheet::headerWidget() const
{
    return d->header;
}

QGraphicsWidget *MSheet::centralWidget()
{
    // Created on first request, so callers can fill the sheet without setting a widget first.
    if (!d->viewport->widget())
        d->viewport->setWidget(new QGraphicsWidget);
    return d->viewport->widget();
}

void MSheet::setCentralWidget(QGraphicsWidget *widget)
{
    QGraphicsWidget *old = d->viewport->widget();
    if (old == widget)
        return;
    d->viewport->setWidget(widget);
    delete old;
}

MPannableViewport *MSheet::pannableViewport() const
{
    return d->viewport;
}
