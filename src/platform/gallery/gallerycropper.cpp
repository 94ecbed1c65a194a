/*
 * Lets the user choose a square part of a picture by moving and zooming it under a fixed frame.
 * The view is two values, the zoom and the picture point under the frame's centre; mouse, wheel,
 * touch, keys and accessible actions turn into new values for setView(), which bounds both,
 * repaints and emits cropChanged(). Painting and cropRect() work from the same two values, so the
 * frame surrounds what cropped() returns. The bounds depend on the item's size, so a resize goes
 * through setView() again.
 */
#include "gallerycropper.h"

#include "minputmode.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QtMath>

namespace {
constexpr qreal FrameShare = 0.8;
constexpr qreal MaximumZoomFactor = 8;
constexpr qreal KeyStep = 16;
constexpr qreal ZoomStep = 1.25;
// The toolkit's focus frame.
const QColor FocusColor(0xff, 0xc8, 0x3d);
} // namespace

struct GalleryCropper::Private {
    QImage image;
    QPixmap pixmap;
    qreal zoom = 1;
    QPointF center; // picture point under the frame's centre
    QPointF lastPos;
    bool dragging = false;
    // Finger distance at the previous two-finger event; 0 means there is none to compare with.
    qreal pinchDistance = 0;
    // Until the user zooms, the picture fills the frame whatever the size.
    bool zoomedByUser = false;
};

GalleryCropper::GalleryCropper(QGraphicsItem *parent)
    : QGraphicsWidget(parent)
    , d(new Private)
{
    setFlag(ItemIsFocusable);
    setFocusPolicy(Qt::StrongFocus);
    // The zoomed picture can be larger than the item and would be painted over its neighbours
    // without the clip.
    setFlag(ItemClipsToShape);
    setAcceptTouchEvents(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setPreferredSize(0, 0);
    MAccessible::setName(this, qtTrId("qtn_gall_crop"));
}

GalleryCropper::~GalleryCropper()
{
    delete d;
}

void GalleryCropper::setImage(const QImage &image)
{
    d->image = image;
    d->zoomedByUser = false;
    d->pixmap = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    // minimumZoom() reads d->image, so the new image has to be stored first.
    setView(minimumZoom(), QPointF(image.width() / 2.0, image.height() / 2.0));
    // For a null image setView() returns before its own update(), and the old picture would stay
    // on screen.
    update();
}

QImage GalleryCropper::image() const
{
    return d->image;
}

QRectF GalleryCropper::frameRect() const
{
    // An item of 480 by 800 gets a frame of 384, from 48 to 432 across and from 208 to 592 down.
    const qreal side = qMin(size().width(), size().height()) * FrameShare;
    return QRectF(size().width() / 2 - side / 2, size().height() / 2 - side / 2, side, side);
}

qreal GalleryCropper::zoom() const
{
    return d->zoom;
}

qreal GalleryCropper::minimumZoom() const
{
    if (d->image.isNull())
        return 1;
    const qreal shorter = qMin(d->image.width(), d->image.height());
    // The shorter side just spans the frame: 384 over 1200 for a 1600 by 1200 picture gives 0.32.
    // An item without a size has an empty frame; 1 then keeps the zoom from becoming 0, which
    // other methods divide by.
    return frameRect().width() > 0 ? frameRect().width() / shorter : 1;
}

qreal GalleryCropper::maximumZoom() const
{
    // The limit follows the frame, not the picture's resolution: a minimum of 0.32 allows up to
    // 2.56.
    return qMax(minimumZoom() * MaximumZoomFactor, minimumZoom());
}

void GalleryCropper::setView(qreal zoom, const QPointF &center)
{
    if (d->image.isNull()) {
        d->zoom = 1;
        d->center = QPointF();
        return;
    }
    d->zoom = qBound(minimumZoom(), zoom, maximumZoom());
    // The frame may not leave the picture.
    const qreal half = frameRect().width() / 2 / d->zoom;
    const qreal w = d->image.width(), h = d->image.height();
    // At zoom 0.32 a frame of 384 has a half of 600 picture pixels, so in a 1600 by 1200 picture x
    // may run from 600 to 1000 while y stays at 600. The first branch also covers rounding that
    // would leave qBound() with crossed limits.
    d->center.setX(half * 2 >= w ? w / 2 : qBound(half, center.x(), w - half));
    d->center.setY(half * 2 >= h ? h / 2 : qBound(half, center.y(), h - half));
    update();
    Q_EMIT cropChanged();
}

QRect GalleryCropper::cropRect() const
{
    if (d->image.isNull() || d->zoom <= 0)
        return QRect();
    const qreal side = frameRect().width() / d->zoom;
    // Rounding may not push the square past the picture: its side is held between 1 and the
    // shorter side, then its corner is moved inside. At zoom 0.64 a frame of 384 covers 600
    // pixels; centred on (800, 600) the square starts at (500, 300).
    const int s = qMax(1, qMin(qRound(side), qMin(d->image.width(), d->image.height())));
    int x = qRound(d->center.x() - s / 2.0);
    int y = qRound(d->center.y() - s / 2.0);
    x = qBound(0, x, d->image.width() - s);
    y = qBound(0, y, d->image.height() - s);
    return QRect(x, y, s, s);
}

QImage GalleryCropper::cropped() const
{
    const QRect r = cropRect();
    // QImage::copy() takes a null rectangle as the whole image, so an empty crop is answered here.
    return r.isEmpty() ? QImage() : d->image.copy(r);
}

void GalleryCropper::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    QGraphicsWidget::resizeEvent(event);
    // A zoom the user chose is kept as far as the new limits allow; otherwise the picture is
    // fitted to the new frame.
    setView(d->zoomedByUser ? d->zoom : minimumZoom(), d->center);
}

void GalleryCropper::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->fillRect(rect(), Qt::black);
    if (d->image.isNull()) {
        painter->setPen(QColor(0xa0, 0xa0, 0xa0));
        QFont f = painter->font();
        f.setPixelSize(24);
        painter->setFont(f);
        painter->drawText(rect(), Qt::AlignCenter, qtTrId("qtn_gall_cannot_open"));
        return;
    }
    const QRectF frame = frameRect();
    // Puts the picture point d->center at the frame's centre. With the frame centred on (240,
    // 400), point (800, 600) and zoom 0.32, the corner lies at (-16, 208).
    const QPointF topLeft = frame.center() - d->center * d->zoom;
    const QRectF target(topLeft, QSizeF(d->image.width(), d->image.height()) * d->zoom);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(target, d->pixmap, QRectF(d->pixmap.rect()));
    // Dim what will be cut away.
    QPainterPath outside;
    outside.addRect(rect());
    // The path's default odd-even fill leaves this inner rectangle as a hole.
    outside.addRect(frame);
    painter->fillPath(outside, QColor(0, 0, 0, 150));
    // The keys move the picture: while they are in use the frame shows the focus.
    const bool keysHere = hasFocus() && MInputMode::keyboardInUse(scene());
    painter->setPen(QPen(keysHere ? FocusColor : QColor(Qt::white), keysHere ? 3 : 2));
    painter->drawRect(frame);
}

void GalleryCropper::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    d->dragging = true;
    d->lastPos = event->pos();
    event->accept();
}

void GalleryCropper::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!d->dragging)
        return;
    const QPointF delta = event->pos() - d->lastPos;
    d->lastPos = event->pos();
    // Dividing by the zoom turns item pixels into picture pixels: dragging 32 to the right at 0.64
    // moves the centre 50 to the left.
    setView(d->zoom, d->center - delta / d->zoom);
}

void GalleryCropper::mouseReleaseEvent(QGraphicsSceneMouseEvent *)
{
    d->dragging = false;
}

void GalleryCropper::wheelEvent(QGraphicsSceneWheelEvent *event)
{
    d->zoomedByUser = true;
    // An exponent makes equal turns up and down cancel out within the limits. A delta of 120 zooms
    // by about 1.2, around the frame's centre and not the pointer.
    setView(d->zoom * qPow(1.0015, event->delta()), d->center);
    event->accept();
}

void GalleryCropper::step(const QPointF &direction, int zoomSteps)
{
    // A zoom step takes precedence, and the direction is then ignored.
    if (zoomSteps != 0) {
        d->zoomedByUser = true;
        setView(d->zoom * qPow(ZoomStep, zoomSteps), d->center);
        return;
    }
    // The picture moves under the frame: the frame's centre goes the other way.
    setView(d->zoom, d->center - direction * KeyStep / d->zoom);
}

void GalleryCropper::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left: step(QPointF(-1, 0)); break;
    case Qt::Key_Right: step(QPointF(1, 0)); break;
    case Qt::Key_Up: step(QPointF(0, -1)); break;
    case Qt::Key_Down: step(QPointF(0, 1)); break;
    case Qt::Key_Plus:
    // Plus is the shifted equals key on many keyboards, so zooming in works without Shift.
    case Qt::Key_Equal:
    case Qt::Key_PageUp: step(QPointF(), 1); break;
    case Qt::Key_Minus:
    case Qt::Key_PageDown: step(QPointF(), -1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!d->image.isNull())
            Q_EMIT accepted();
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

QAccessible::Role GalleryCropper::accessibleActionsRole() const
{
    return QAccessible::Graphic;
}

QStringList GalleryCropper::accessibleActionNames() const
{
    if (d->image.isNull())
        return {QAccessibleActionInterface::setFocusAction()};
    return {QAccessibleActionInterface::pressAction(),
            QAccessibleActionInterface::increaseAction(),
            QAccessibleActionInterface::decreaseAction(),
            QAccessibleActionInterface::scrollLeftAction(),
            QAccessibleActionInterface::scrollRightAction(),
            QAccessibleActionInterface::scrollUpAction(),
            QAccessibleActionInterface::scrollDownAction(),
            QAccessibleActionInterface::setFocusAction()};
}

void GalleryCropper::doAccessibleAction(const QString &name)
{
    // The same steps as the keys: "scroll left" is the left arrow.
    if (name == QAccessibleActionInterface::pressAction() && !d->image.isNull())
        Q_EMIT accepted();
    else if (name == QAccessibleActionInterface::increaseAction())
        step(QPointF(), 1);
    else if (name == QAccessibleActionInterface::decreaseAction())
        step(QPointF(), -1);
    else if (name == QAccessibleActionInterface::scrollLeftAction())
        step(QPointF(-1, 0));
    else if (name == QAccessibleActionInterface::scrollRightAction())
        step(QPointF(1, 0));
    else if (name == QAccessibleActionInterface::scrollUpAction())
        step(QPointF(0, -1));
    else if (name == QAccessibleActionInterface::scrollDownAction())
        step(QPointF(0, 1));
    else if (name == QAccessibleActionInterface::setFocusAction())
        setFocus(Qt::OtherFocusReason);
}

QString GalleryCropper::accessibleValue() const
{
    if (d->image.isNull())
        return qtTrId("qtn_gall_cannot_open");
    // How far in from the whole picture, and where the frame is.
    const QRect r = cropRect();
    // The minimum zoom reads as 100%. With 0.64 over 0.32 and the square of 600 at (500, 300) the
    // text is "200%, 799, 599".
    return QStringLiteral("%1%, %2, %3").arg(qRound(100 * d->zoom / minimumZoom())).arg(r.center().x()).arg(r.center().y());
}

bool GalleryCropper::sceneEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // The frame's colour and width depend on the focus.
        update();
        return QGraphicsWidget::sceneEvent(event);
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *touch = static_cast<QTouchEvent *>(event);
        const QList<QTouchEvent::TouchPoint> points = touch->touchPoints();
        if (points.size() == 2) {
            // A pinch: the picture grows with the distance between the fingers.
            const qreal distance = QLineF(points.at(0).pos(), points.at(1).pos()).length();
            // The first two-finger event only records the distance. Later ones scale by the change
            // since the last: from 100 to 150 apart, a zoom of 0.4 becomes 0.6.
            if (d->pinchDistance > 0 && distance > 0) {
                d->zoomedByUser = true;
                setView(d->zoom * distance / d->pinchDistance, d->center);
            }
            d->pinchDistance = distance;
            // Ends a drag in progress, so mouseMoveEvent() does not pan as well until the next
            // press.
            d->dragging = false;
        } else {
            d->pinchDistance = 0;
        }
        // An end event that still carries two points has just stored a distance, which the next
        // pinch must not start from.
        if (event->type() == QEvent::TouchEnd)
            d->pinchDistance = 0;
        // One finger is left to the mouse events Qt makes of it.
        event->setAccepted(points.size() >= 2 || event->type() != QEvent::TouchBegin);
        return points.size() >= 2;
    }
    default:
        return QGraphicsWidget::sceneEvent(event);
    }
}
