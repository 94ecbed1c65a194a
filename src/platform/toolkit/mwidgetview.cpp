/*
 * Draws a controller, answers for its size and shape, and supplies default input handling, all
 * guided by the themed style. Setting a model connects its modified signal to updateData(), then
 * applies the style and calls setupModel(). The style container is made on first use and shared by
 * layout and painting. Changing the style's name or mode does not refresh the view by itself:
 * styleChanged() must follow to update margins, layout and picture.
 */
#include "mwidgetview.h"

#include "mtheme.h"
#include "mwidgetcontroller.h"
#include "mwidgetmodel.h"

#include <QGraphicsSceneMouseEvent>
#include <QWidget>
#include <QPainter>
#include <memory>

struct MWidgetView::Private {
    // Not owned: the destructor leaves the model alone.
    MWidgetModel *model = nullptr;
    // Created on first use, not in the constructor, where the virtual createStyleContainer() would
    // not yet reach the subclass.
    mutable std::unique_ptr<MWidgetStyleContainer> style;
};

MWidgetView::MWidgetView(MWidgetController *controller)
    : QObject(nullptr)
    , controller(controller)
    , d(new Private)
{
}

MWidgetView::~MWidgetView()
{
    delete d;
}

void MWidgetView::setModel(MWidgetModel *model)
{
    // Without this the old model would go on calling updateData() after being replaced.
    if (d->model)
        disconnect(d->model, nullptr, this, nullptr);
    d->model = model;
    if (model)
        connect(model, &MWidgetModel::modified, this, &MWidgetView::updateData);
    // The style comes before the content, so setupModel() runs with the margins already in place.
    // Both calls also happen for a null model, so overrides must cope with model() returning null.
    applyStyle();
    setupModel();
}

MWidgetModel *MWidgetView::model()
{
    return d->model;
}

const MWidgetModel *MWidgetView::model() const
{
    return d->model;
}

MWidgetStyleContainer &MWidgetView::style()
{
    // Reuses the const overload and its lazy creation. The cast is sound because the container
    // itself was not created const.
    return const_cast<MWidgetStyleContainer &>(static_cast<const MWidgetView *>(this)->style());
}

const MWidgetStyleContainer &MWidgetView::style() const
{
    if (!d->style) {
        d->style.reset(createStyleContainer());
        // The object name, view type and style name are read from the controller at this moment,
        // so they should be set before anything first asks for the style.
        d->style->initialize(controller ? controller->objectName() : QString(),
                             controller ? controller->viewType() : QString(), controller);
    }
    return *d->style;
}

MWidgetStyleContainer *MWidgetView::createStyleContainer() const
{
    return new MWidgetStyleContainer;
}

void MWidgetView::styleChanged()
{
    // Margins go first, so that the layout requested next already counts them.
    applyStyle();
    updateGeometry();
    update();
}

void MWidgetView::updateData(const QList<const char *> &)
{
    update();
}

void MWidgetView::setupModel()
{
    update();
}

void MWidgetView::applyStyle()
{
    if (controller) {
        // Only margins are handed to the controller; paddings stay with the view, which takes them
        // off in contentsRect().
        const QMarginsF m = style()->margins();
        controller->setContentsMargins(m.left(), m.top(), m.right(), m.bottom());
    }
}

QSizeF MWidgetView::sizeHint(Qt::SizeHint which, const QSizeF &) const
{
    switch (which) {
    case Qt::MinimumSize: return style()->minimumSize();
    case Qt::PreferredSize: return style()->preferredSize();
    case Qt::MaximumSize: {
        const QSizeF s = style()->maximumSize();
        // An unset side means "no limit", each side on its own: (300, -1) becomes 300 by
        // QWIDGETSIZE_MAX.
        return QSizeF(s.width() < 0 ? QWIDGETSIZE_MAX : s.width(),
                      s.height() < 0 ? QWIDGETSIZE_MAX : s.height());
    }
    default: return QSizeF(-1, -1);
    }
}

QRectF MWidgetView::boundingRect() const
{
    return controller ? QRectF(QPointF(), controller->size()) : QRectF();
}

QPainterPath MWidgetView::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void MWidgetView::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    drawBackground(painter, option);
    drawContents(painter, option);
    drawForeground(painter, option);
    // Drawn last so that content can't cover it, and only for controllers the Tab key can reach.
    if (controller && controller->isFocusShown() && (controller->focusPolicy() & Qt::TabFocus)) {
        const QRectF frame = focusFrameRect();
        if (!frame.isEmpty()) {
            const qreal width = style()->realAttribute(QStringLiteral("focus-frame-width"), 3);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(style()->colorAttribute(QStringLiteral("focus-frame-color"), QColor(0xff, 0xc8, 0x3d)),
                                 width));
            // A pen straddles its path, so the path moves in by half the width. At the default
            // width of 3, a 100 by 40 frame is stroked along a 97 by 37 rectangle and its outer
            // edge stays inside the item.
            const QRectF r = frame.adjusted(width / 2, width / 2, -width / 2, -width / 2);
            painter->drawRoundedRect(r, 6, 6);
            painter->restore();
        }
    }
}

QRectF MWidgetView::focusFrameRect() const
{
    return controller ? controller->rect() : QRectF();
}

QRectF MWidgetView::contentsRect() const
{
    if (!controller)
        return QRectF();
    // The controller's rectangle already leaves out the margins, so only the paddings remain to be
    // taken off.
    QRectF r = controller->contentsRect();
    const QMarginsF p = style()->paddings();
    return r.adjusted(p.left(), p.top(), -p.right(), -p.bottom());
}

void MWidgetView::drawBackground(QPainter *painter, const QStyleOptionGraphicsItem *) const
{
    const MWidgetStyle *s = style().currentStyle();
    const QRectF r = controller ? controller->contentsRect() : QRectF();
    if (r.isEmpty())
        return;
    const QString image = s->backgroundImage();
    // An image replaces the whole background: colour, border and radius are not drawn with it.
    if (!image.isEmpty()) {
        painter->drawPixmap(r.toRect(), MTheme::pixmapCopy(image, r.size().toSize()));
        return;
    }
    const QColor bg = s->backgroundColor();
    const qreal bw = s->borderWidth();
    if (!bg.isValid() && bw <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(bg.isValid() ? QBrush(bg) : Qt::NoBrush);
    // A QPen of width 0 still draws a thin line, so having no border needs NoPen.
    painter->setPen(bw > 0 ? QPen(s->borderColor(), bw) : Qt::NoPen);
    const qreal radius = s->borderRadius();
    // Moves in by half the border, as for the focus frame, to keep the stroke inside the contents
    // rectangle.
    const QRectF inner = r.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    if (radius > 0)
        painter->drawRoundedRect(inner, radius, radius);
    else
        painter->drawRect(inner);
    painter->restore();
}

void MWidgetView::drawContents(QPainter *, const QStyleOptionGraphicsItem *) const
{
}

void MWidgetView::drawForeground(QPainter *, const QStyleOptionGraphicsItem *) const
{
}

void MWidgetView::update()
{
    if (controller)
        controller->update();
}

void MWidgetView::updateGeometry()
{
    if (controller)
        controller->updateGeometry();
}

// Ignoring marks the event as not handled. A view that wants the press overrides this and leaves
// the event accepted.
void MWidgetView::mousePressEvent(QGraphicsSceneMouseEvent *event) { event->ignore(); }
void MWidgetView::mouseMoveEvent(QGraphicsSceneMouseEvent *event) { event->ignore(); }
void MWidgetView::mouseReleaseEvent(QGraphicsSceneMouseEvent *event) { event->ignore(); }
// As a plain item does: a second press.
void MWidgetView::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) { mousePressEvent(event); }
void MWidgetView::keyPressEvent(QKeyEvent *event) { event->ignore(); }
void MWidgetView::keyReleaseEvent(QKeyEvent *event) { event->ignore(); }
void MWidgetView::inputMethodEvent(QInputMethodEvent *event) { event->ignore(); }
QVariant MWidgetView::inputMethodQuery(Qt::InputMethodQuery) const { return QVariant(); }
void MWidgetView::focusInEvent(QFocusEvent *) {}
void MWidgetView::focusOutEvent(QFocusEvent *) {}
void MWidgetView::hoverEnterEvent(QGraphicsSceneHoverEvent *) {}
void MWidgetView::hoverLeaveEvent(QGraphicsSceneHoverEvent *) {}
void MWidgetView::resizeEvent(QGraphicsSceneResizeEvent *) {}
void MWidgetView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && controller) {
        // Enabling returns to the default mode whatever the mode was before, so a view that shows
        // a selected state has to set it again afterwards.
        if (!controller->isEnabled())
            style().setModeDisabled();
        else
            style().setModeDefault();
        // The mode setters only drop the cached style; this call makes the new one visible.
        styleChanged();
    }
}
void MWidgetView::notifyItemChange(QGraphicsItem::GraphicsItemChange, const QVariant &) {}
