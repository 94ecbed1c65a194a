/*
 * Stacks widgets from top to bottom on an application page: add() parents each widget to the
 * central widget, appends it to the vertical layout and returns it with its own type.
 */
#ifndef COLUMNPAGE_H
#define COLUMNPAGE_H

#include "mapplicationpage.h"

#include <QGraphicsLinearLayout>

// A page whose content is a column of the given widgets.
class ColumnPage : public MApplicationPage
{
public:
    explicit ColumnPage(const QString &title = QString())
    {
        setTitle(title);
        auto *layout = new QGraphicsLinearLayout(Qt::Vertical, centralWidget());
        m_layout = layout;
    }
    template <typename T>
    T *add(T *widget)
    {
        widget->setParentItem(centralWidget());
        m_layout->addItem(widget);
        return widget;
    }

private:
    QGraphicsLinearLayout *m_layout;
};

#endif
