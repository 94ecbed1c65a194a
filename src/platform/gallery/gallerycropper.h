#ifndef GALLERYCROPPER_H
#define GALLERYCROPPER_H

#include "maccessible.h"

#include <QGraphicsWidget>
#include <QImage>

// A picture under a fixed square frame. The user moves the picture with a
// drag or the arrow keys and zooms it with a pinch, the wheel, +/- or Page
// Up/Page Down; the frame always stays filled by the picture. Return accepts
// (Escape is the sheet's). A screen reader has the same as actions (scroll,
// increase, decrease, press). cropped() is what lies inside.
class GalleryCropper : public QGraphicsWidget, public MAccessibleActions
{
    Q_OBJECT
public:
    explicit GalleryCropper(QGraphicsItem *parent = nullptr);
    ~GalleryCropper() override;

    // A null image shows the "cannot open" text.
    void setImage(const QImage &image);
    QImage image() const;

    // The frame, in the cropper's coordinates.
    QRectF frameRect() const;
    // Screen pixels per picture pixel.
    qreal zoom() const;
    qreal minimumZoom() const;
    qreal maximumZoom() const;
    // The part of the picture inside the frame, in picture pixels.
    QRect cropRect() const;
    QImage cropped() const;

Q_SIGNALS:
    void accepted();
    void cropChanged();

protected:
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void wheelEvent(QGraphicsSceneWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool sceneEvent(QEvent *event) override;

    QAccessible::Role accessibleActionsRole() const override;
    QStringList accessibleActionNames() const override;
    void doAccessibleAction(const QString &name) override;
    QString accessibleValue() const override;

private:
    void setView(qreal zoom, const QPointF &center);
    // One key step: the picture moves by `direction` steps, or zooms in (>0) or out (<0).
    void step(const QPointF &direction, int zoomSteps = 0);
    struct Private;
    Private *const d;
};

#endif
