/*
 * Adds to QGraphicsWidget a test for being visible in a scene.
 */
#include "mwidget.h"

#include <QGraphicsScene>

MWidget::MWidget(QGraphicsItem *parent)
    : QGraphicsWidget(parent)
{
}

MWidget::~MWidget() = default;

bool MWidget::isOnDisplay() const
{
    return scene() && isVisible();
}
