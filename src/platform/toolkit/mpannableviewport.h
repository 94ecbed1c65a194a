#ifndef MPANNABLEVIEWPORT_H
#define MPANNABLEVIEWPORT_H

#include "mwidgetcontroller.h"
#include "mwidgetview.h"

// The thin bar at the side of a viewport that tells how far it is scrolled.
class MPositionIndicator : public MWidgetController
{
    Q_OBJECT
public:
    explicit MPositionIndicator(QGraphicsItem *parent = nullptr);
    ~MPositionIndicator() override;

    // Visible height, content height and scroll offset, all in pixels.
    void setExtent(qreal viewportHeight, qreal contentHeight, qreal position);
    qreal viewportHeight() const;
    qreal contentHeight() const;
    qreal position() const;

private:
    struct Private;
    Private *const d;
};

class MPositionIndicatorView : public MWidgetView
{
    Q_OBJECT
public:
    explicit MPositionIndicatorView(MPositionIndicator *controller);
    ~MPositionIndicatorView() override;

protected:
    void drawContents(QPainter *painter, const QStyleOptionGraphicsItem *option) const override;
};

// Shows one widget, as wide as the viewport and as tall as it wants to be,
// and scrolls it vertically with a drag or the wheel when it is taller than
// the viewport. Keeps the focused item in sight.
class MPannableViewport : public MWidgetController
{
    Q_OBJECT
    Q_PROPERTY(QPointF position READ position WRITE setPosition NOTIFY positionChanged)
public:
    explicit MPannableViewport(QGraphicsItem *parent = nullptr);
    ~MPannableViewport() override;

    // The viewport takes `widget` as its child; the previous one is taken out
    // of the scene and handed back to the caller.
    void setWidget(QGraphicsWidget *widget);
    QGraphicsWidget *widget() const;

    MPositionIndicator *positionIndicator() const;

    // Scroll offset: (0, y) with y from 0 to the range's height.
    QPointF position() const;
    void setPosition(const QPointF &position);
    QRectF range() const;

    // Scrolls the least that brings `rect` (in the widget's coordinates) into view.
    void ensureVisible(const QRectF &rect);

Q_SIGNALS:
    void positionChanged(const QPointF &position);
    void rangeChanged(const QRectF &range);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void wheelEvent(QGraphicsSceneWheelEvent *event) override;
    bool sceneEventFilter(QGraphicsItem *watched, QEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;

private:
    void relayout();
    void watchScene();
    void focusItemChanged(QGraphicsItem *newFocus);
    struct Private;
    Private *const d;
};

#endif
