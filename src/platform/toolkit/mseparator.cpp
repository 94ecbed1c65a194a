/*
 * Implements a separator whose model holds the orientation, whose controller forwards to that
 * model and whose view turns orientation and style into a size. A change reported to the view
 * through updateData() makes the layout ask for the size hint again.
 */
#include "mseparator.h"

#include "mclassregistry.h"

#include <QWidget>

MSeparatorModel::MSeparatorModel(QObject *parent)
    : MWidgetModel(parent)
{
}

MSeparatorModel::~MSeparatorModel() = default;

Qt::Orientation MSeparatorModel::orientation() const { return m_orientation; }
void MSeparatorModel::setOrientation(Qt::Orientation orientation)
{
    setMember(m_orientation, orientation, "orientation");
}

MSeparator::MSeparator(QGraphicsItem *parent, Qt::Orientation orientation)
    : MWidgetController(new MSeparatorModel, parent)
{
    model()->setOrientation(orientation);
}

MSeparator::~MSeparator() = default;

// The cast is unchecked; it relies on the constructor having given the base class an
// MSeparatorModel.
MSeparatorModel *MSeparator::model() { return static_cast<MSeparatorModel *>(MWidgetController::model()); }
const MSeparatorModel *MSeparator::model() const
{
    return static_cast<const MSeparatorModel *>(MWidgetController::model());
}

Qt::Orientation MSeparator::orientation() const { return model()->orientation(); }
void MSeparator::setOrientation(Qt::Orientation orientation)
{
    model()->setOrientation(orientation);
}

MSeparatorView::MSeparatorView(MSeparator *controller)
    : MWidgetView(controller)
{
}

MSeparatorView::~MSeparatorView() = default;

void MSeparatorView::updateData(const QList<const char *> &modifications)
{
    MWidgetView::updateData(modifications);
    // Orientation and style both feed sizeHint(), so the layout must drop the hint it has cached.
    updateGeometry();
}

QSizeF MSeparatorView::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    const bool horizontal = model()->orientation() == Qt::Horizontal;
    const QMarginsF m = style()->margins();
    // The style's preferred-height is the thickness of a horizontal line;
    // a vertical one reads the same attribute for its width.
    qreal thickness = style()->preferredSize().height();
    // A negative size counts as unset. A vertical line with width -1 and height 2 is therefore 2
    // thick, while width 5 would win over that height.
    if (!horizontal && style()->preferredSize().width() >= 0)
        thickness = style()->preferredSize().width();
    // Only a negative value falls back to 1; a thickness of 0 is kept.
    if (thickness < 0)
        thickness = 1;
    // Only the length depends on which hint is asked for, so a line can stretch but not thicken.
    // With thickness 2 and top and bottom margins of 4, a horizontal line has minimum 0 x 10 and
    // maximum QWIDGETSIZE_MAX x 10.
    const qreal along = which == Qt::MaximumSize ? QWIDGETSIZE_MAX : 0;
    Q_UNUSED(constraint);
    return horizontal ? QSizeF(along, thickness + m.top() + m.bottom())
                      : QSizeF(thickness + m.left() + m.right(), along);
}

M_REGISTER_WIDGET_NO_CREATE(MSeparator)
M_REGISTER_STYLE(MSeparatorStyle)
M_REGISTER_VIEW_NEW(MSeparatorView, MSeparator)
