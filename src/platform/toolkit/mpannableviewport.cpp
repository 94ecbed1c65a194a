#include "mpannableviewport.h"

#include "minputmethodstate.h"
#include "minputmode.h"

#include "mclassregistry.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {
// A drag shorter than this is a tap for the item under the finger.
constexpr qreal PanThreshold = 16;
// Fallback for relayout() when the indicator's preferred width is not above zero.
constexpr qreal IndicatorWidth = 6;
} // namespace

struct MPositionIndicator::Private {
    qreal viewportHeight = 0;
    qreal contentHeight = 0;
    qreal position = 0;
};

MPositionIndicator::MPositionIndicator(QGraphicsItem *parent)
    : MWidgetController(parent)
    , d(new Private)
{
    // A look, not a target: taps go to what it is drawn over.
    setAcceptedMouseButtons(Qt::NoButton);
}

MPositionIndicator::~MPositionIndicator()
{
    delete d;
}

void MPositionIndicator::setExtent(qreal viewportHeight, qreal contentHeight, qreal position)
{
    // Every relayout of the page tells the extent again: the same one must
    // not cost a frame.
    if (qFuzzyCompare(d->viewportHeight + 1, viewportHeight + 1) && qFuzzyCompare(d->contentHeight + 1, contentHeight + 1)
        && qFuzzyCompare(d->position + 1, position + 1))
        return;
    d->viewportHeight = viewportHeight;
    d->contentHeight = contentHeight;
    d->position = position;
    update();
}

qreal MPositionIndicator::viewportHeight() const { return d->viewportHeight; }
qreal MPositionIndicator::contentHeight() const { return d->contentHeight; }
qreal MPositionIndicator::position() const { return d->position; }

MPositionIndicatorView::MPositionIndicatorView(MPositionIndicator *controller)
    : MWidgetView(controller)
{
}

MPositionIndicatorView::~MPositionIndicatorView() = default;

void MPositionIndicatorView::drawContents(QPainter *painter, const QStyleOptionGraphicsItem *) const
{
    // The constructor takes an MPositionIndicator, so the cast fits the controller this view was
    // made with.
    auto *indicator = static_cast<MPositionIndicator *>(controller);
    const qreal content = indicator->contentHeight();
    const qreal visible = indicator->viewportHeight();
    // Nothing to scroll means nothing to draw. Past this test both content and content - visible
    // are above zero, so the two divisions below are defined.
    if (content <= visible || content <= 0)
        return;
    const QRectF r = contentsRect();
    // The bar covers the same share of the track as the viewport does of the content, but stays at
    // least 20 high so that very long content still leaves something to see. A track of 400 with
    // 400 visible of 1600 gives 100.
    const qreal length = qMax<qreal>(r.height() * visible / content, 20);
    // The offset is scaled to the free part of the track, so the bar touches the bottom exactly at
    // the end of the range. With a length of 100 in a track of 400 and an offset of 600 out of
    // 1200, the bar starts 150 below the top.
    const qreal top = r.top() + (r.height() - length) * indicator->position() / (content - visible);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(style()->colorAttribute(QStringLiteral("indicator-color"), QColor(0x80, 0x80, 0x80)));
    const qreal radius = r.width() / 2;
    painter->drawRoundedRect(QRectF(r.left(), top, r.width(), length), radius, radius);
    painter->restore();
}

M_REGISTER_VIEW_NEW(MPositionIndicatorView, MPositionIndicator)

struct MPannableViewport::Private {
    // Guarded, because the widget can be deleted by others while it is shown here.
    QPointer<QGraphicsWidget> widget;
    MPositionIndicator *indicator = nullptr;
    qreal position = 0;
    qreal contentHeight = 0;
    bool pressed = false;
    bool panning = false;
    // Scene y of the press and the scroll offset at that time. Pan offsets are worked out from
    // this pair, not from the previous move, so rounding and clamping do not add up during a drag.
    qreal pressY = 0;
    qreal pressPosition = 0;
    QMetaObject::Connection focusConnection;
    // True while relayout() runs, to stop the geometry it sets from starting it again.
    bool relayouting = false;
};

MPannableViewport::MPannableViewport(QGraphicsItem *parent)
    : MWidgetController(parent)
    , d(new Private)
{
    // Clipping hides the part of the widget that lies outside the viewport; filtering lets
    // sceneEventFilter() see presses that land on the widget's children.
    setFlag(ItemClipsChildrenToShape);
    setFiltersChildEvents(true);
    d->indicator = new MPositionIndicator(this);
    // Above the widget, which has the default z value of 0 unless it sets another. It stays hidden
    // until relayout() finds something to scroll.
    d->indicator->setZValue(1);
    d->indicator->hide();
    // Made with a parent in a scene, the scene change came before this
    // class was there to hear of it.
    watchScene();
}

void MPannableViewport::watchScene()
{
    QObject::disconnect(d->focusConnection);
    if (QGraphicsScene *s = scene())
        d->focusConnection = connect(s, &QGraphicsScene::focusItemChanged, this,
                                     [this](QGraphicsItem *newFocus, QGraphicsItem *, Qt::FocusReason reason) {
                                         // What a tap gave the focus to is where the user
                                         // looks already: the page stays put.
                                         if (reason != Qt::MouseFocusReason)
                                             focusItemChanged(newFocus);
                                     });
}

MPannableViewport::~MPannableViewport()
{
    // Children are taken down after this body, while the QObject part still exists. A focus change
    // at that point would otherwise run the lambda on a deleted d.
    QObject::disconnect(d->focusConnection);
    // Children go after us, when nothing of us hears of them any more.
    if (d->widget)
        d->widget->setParentLayoutItem(nullptr);
    delete d;
}

void MPannableViewport::setWidget(QGraphicsWidget *widget)
{
    if (widget == d->widget)
        return;
    // A local pointer is needed: taking the old widget out of the parent runs itemChange(), which
    // sets d->widget to null in the middle of this block.
    if (QGraphicsWidget *old = d->widget) {
        old->setParentLayoutItem(nullptr);
        old->setParentItem(nullptr);
        if (old->scene())
            old->scene()->removeItem(old);
    }
    d->widget = widget;
    d->position = 0;
    if (widget) {
        widget->setParentItem(this);
        // Its size hint changes reach us as layout requests.
        widget->setParentLayoutItem(this);
        widget->setPos(0, 0);
    }
    // The viewport's preferred size is the widget's, so the layout above must ask again after a
    // swap.
    updateGeometry();
    relayout();
}

QGraphicsWidget *MPannableViewport::widget() const
{
    return d->widget;
}

MPositionIndicator *MPannableViewport::positionIndicator() const
{
    return d->indicator;
}

QPointF MPannableViewport::position() const
{
    return QPointF(0, d->position);
}

// Only the height counts: it is the largest scroll offset. Content of 1000 in a viewport of 400
// gives 600, and content that fits gives 0.
QRectF MPannableViewport::range() const
{
    return QRectF(0, 0, 0, qMax<qreal>(0, d->contentHeight - size().height()));
}

void MPannableViewport::setPosition(const QPointF &position)
{
    const qreal y = qBound<qreal>(0, position.y(), range().height());
    // qFuzzyCompare() is relative and of no use against 0, so both sides are shifted by 1. An
    // offset that clamps to the present one moves nothing and emits nothing.
    if (qFuzzyCompare(y + 1, d->position + 1))
        return;
    d->position = y;
    if (d->widget)
        d->widget->setPos(0, -y);
    d->indicator->setExtent(size().height(), d->contentHeight, y);
    Q_EMIT positionChanged(QPointF(0, y));
}

// The bottom edge is served first and the top edge second, so a rect taller than the viewport ends
// with its top in sight. In a viewport of 400 at offset 0, a rect from 500 to 560 scrolls to 160,
// while one from 100 to 700 first gives 300 and then 100.
void MPannableViewport::ensureVisible(const QRectF &rect)
{
    const qreal height = size().height();
    qreal y = d->position;
    if (rect.bottom() > y + height)
        y = rect.bottom() - height;
    if (rect.top() < y)
        y = rect.top();
    setPosition(QPointF(0, y));
}

void MPannableViewport::relayout()
{
    if (d->relayouting)
        return;
    d->relayouting = true;
    const QSizeF viewport = size();
    const QRectF oldRange = range();
    if (QGraphicsWidget *w = d->widget) {
        // The width is fixed and the height left open, so that hints which depend on the width,
        // such as wrapped text, answer for the real width.
        const QSizeF constraint(viewport.width(), -1);
        const qreal minimum = w->effectiveSizeHint(Qt::MinimumSize, constraint).height();
        const qreal preferred = w->effectiveSizeHint(Qt::PreferredSize, constraint).height();
        const qreal maximum = w->effectiveSizeHint(Qt::MaximumSize, constraint).height();
        // At least as tall as the viewport, so stretches in its layout have room.
        d->contentHeight = qBound(minimum, qMax(preferred, viewport.height()), qMax(minimum, maximum));
    } else {
        d->contentHeight = 0;
    }
    // Content that got shorter may leave the old offset past the new end, so it is clamped before
    // the widget is placed with it.
    d->position = qBound<qreal>(0, d->position, range().height());
    if (QGraphicsWidget *w = d->widget)
        w->setGeometry(QRectF(0, -d->position, viewport.width(), d->contentHeight));
    const qreal indicatorWidth = d->indicator->effectiveSizeHint(Qt::PreferredSize).width() > 0
                                     ? d->indicator->effectiveSizeHint(Qt::PreferredSize).width()
                                     : IndicatorWidth;
    d->indicator->setGeometry(QRectF(viewport.width() - indicatorWidth, 0, indicatorWidth, viewport.height()));
    d->indicator->setExtent(viewport.height(), d->contentHeight, d->position);
    d->indicator->setVisible(range().height() > 0);
    d->relayouting = false;
    if (range() != oldRange)
        Q_EMIT rangeChanged(range());
}

bool MPannableViewport::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return MWidgetController::event(event);
}

void MPannableViewport::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    MWidgetController::resizeEvent(event);
    relayout();
    // A smaller viewport (the input panel bar came) must not hide the field being
    // edited; a field that merely holds the focus after taps leaves the page alone.
    if (scene() && (MInputMode::keyboardInUse(scene()) || MInputMethodState::instance()->isSoftwareInputPanelVisible()))
        focusItemChanged(scene()->focusItem());
}

// The minimum is zero so that a layout may shrink the viewport below its content; scrolling makes
// up for the rest.
QSizeF MPannableViewport::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    switch (which) {
    case Qt::MinimumSize: return QSizeF(0, 0);
    case Qt::MaximumSize: return QSizeF(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    case Qt::PreferredSize:
        if (d->widget)
            return d->widget->effectiveSizeHint(Qt::PreferredSize, constraint);
        return QSizeF(0, 0);
    default: return MWidgetController::sizeHint(which, constraint);
    }
}

// Reached when no child took the press. Accepting it makes the viewport the mouse grabber, so the
// following moves come to mouseMoveEvent().
void MPannableViewport::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    d->pressed = true;
    d->panning = false;
    d->pressY = event->scenePos().y();
    d->pressPosition = d->position;
    event->accept();
}

void MPannableViewport::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!d->pressed)
        return;
    const qreal dy = event->scenePos().y() - d->pressY;
    if (!d->panning && qAbs(dy) > PanThreshold && range().height() > 0)
        d->panning = true;
    // The content follows the finger: a press at y 300 with offset 100, moved to y 250, gives dy
    // -50 and offset 150.
    if (d->panning)
        setPosition(QPointF(0, d->pressPosition - dy));
}

void MPannableViewport::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // A pan that began on a child grabbed the mouse; taps must reach children again.
    const bool grabbed = scene() && scene()->mouseGrabberItem() == this;
    d->pressed = false;
    d->panning = false;
    if (grabbed)
        ungrabMouse();
    event->accept();
}

void MPannableViewport::wheelEvent(QGraphicsSceneWheelEvent *event)
{
    if (event->orientation() != Qt::Vertical || range().height() <= 0) {
        event->ignore();
        return;
    }
    const qreal before = d->position;
    // One usual wheel notch is a delta of 120 and moves the content by 60 pixels; a positive delta
    // goes towards the top.
    setPosition(QPointF(0, d->position - event->delta() / 2.0));
    // At an end the wheel is left to whatever holds the viewport.
    event->setAccepted(!qFuzzyCompare(before + 1, d->position + 1));
}

// Sees the events of items inside the viewport before they do. A press is noted but let through,
// so taps still work; once a drag passes the threshold, its moves are kept from the item.
bool MPannableViewport::sceneEventFilter(QGraphicsItem *watched, QEvent *event)
{
    if (watched == d->indicator)
        return false;
    switch (event->type()) {
    case QEvent::GraphicsSceneMousePress: {
        auto *e = static_cast<QGraphicsSceneMouseEvent *>(event);
        d->pressed = true;
        d->panning = false;
        d->pressY = e->scenePos().y();
        d->pressPosition = d->position;
        // The scene drops a press on a disabled item and sends its moves
        // nowhere; the page must still pan under a finger on such a row.
        if (!watched->isEnabled()) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Runs after the press has been delivered. By then the finger may be up or
                    // another item may hold the mouse, and in both cases no grab is taken.
                    if (d->pressed && scene() && !scene()->mouseGrabberItem())
                        grabMouse();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    case QEvent::GraphicsSceneMouseMove: {
        if (!d->pressed)
            return false;
        auto *e = static_cast<QGraphicsSceneMouseEvent *>(event);
        const qreal dy = e->scenePos().y() - d->pressY;
        if (!d->panning && qAbs(dy) > PanThreshold && range().height() > 0) {
            // From here on the drag is ours; the item pressed never sees its release.
            d->panning = true;
            if (scene() && scene()->mouseGrabberItem() && scene()->mouseGrabberItem() != this)
                scene()->mouseGrabberItem()->ungrabMouse();
            grabMouse();
        }
        if (d->panning) {
            // The move that starts the pan already scrolls, by the full distance since the press.
            // Returning true keeps it from the item; later moves go to the viewport as the
            // grabber.
            setPosition(QPointF(0, d->pressPosition - dy));
            return true;
        }
        return false;
    }
    case QEvent::GraphicsSceneMouseRelease:
        d->pressed = false;
        if (d->panning) {
            d->panning = false;
            ungrabMouse();
            return true;
        }
        return false;
    default:
        return false;
    }
}

QVariant MPannableViewport::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSceneHasChanged) {
        watchScene();
    } else if (change == ItemVisibleHasChanged && value.toBool()) {
        relayout();
    } else if (change == ItemChildRemovedChange && d->widget && value.value<QGraphicsItem *>() == d->widget.data()) {
        // Leaving us (perhaps being deleted): it must not report layout requests to
        // a parent it no longer has.
        d->widget->setParentLayoutItem(nullptr);
        d->widget = nullptr;
        d->contentHeight = 0;
        d->position = 0;
    }
    return MWidgetController::itemChange(change, value);
}

void MPannableViewport::focusItemChanged(QGraphicsItem *newFocus)
{
    if (!newFocus || !d->widget || !d->widget->isAncestorOf(newFocus))
        return;
    // After taps the page stays where the user left it.
    if (MInputMode::movingFocusAfterPointer(scene()))
        return;
    ensureVisible(newFocus->mapRectToItem(d->widget, newFocus->boundingRect()));
}
