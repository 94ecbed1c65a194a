/*
 * Extends QAction with a place on the window, a style name and, in the derived class, a widget to
 * show instead of a button. The setters store the value and emit changed(), so connected code can
 * react.
 */
#include "maction.h"

#include <QGraphicsWidget>

struct MAction::Private {
    Locations location = ToolBarLocation;
    QString styleName;
};

MAction::MAction(QObject *parent)
    : QAction(parent)
    , d(new Private)
{
}

MAction::MAction(const QString &text, QObject *parent)
    : QAction(text, parent)
    , d(new Private)
{
}

MAction::~MAction()
{
    delete d;
}

MAction::Locations MAction::location() const
{
    return d->location;
}

void MAction::setLocation(Locations location)
{
    if (location == d->location)
        return;
    d->location = location;
    Q_EMIT changed();
}

QString MAction::styleName() const
{
    return d->styleName;
}

void MAction::setStyleName(const QString &name)
{
    // Unlike setLocation(), this emits changed() even when the value is the same.
    d->styleName = name;
    Q_EMIT changed();
}

MWidgetAction::MWidgetAction(QObject *parent)
    : MAction(parent)
{
}

MWidgetAction::~MWidgetAction()
{
    // A widget never placed on a window is still ours.
    if (m_widget && !m_widget->scene() && !m_widget->parentItem())
        delete m_widget.data();
}

QGraphicsWidget *MWidgetAction::widget() const
{
    return m_widget;
}

void MWidgetAction::setWidget(QGraphicsWidget *widget)
{
    if (m_widget == widget)
        return;
    // Only the pointer is swapped: the earlier widget is not deleted here.
    m_widget = widget;
    Q_EMIT changed();
}
