#ifndef MWINDOW_H
#define MWINDOW_H

#include <QGraphicsView>
#include <QList>

class QGraphicsWidget;

#include "mnamespace.h"

class MSceneManager;

// A view on a scene of fixed logical size (854x480 landscape, 480x854
// portrait), turned by the orientation angle and scaled to the real window.
// F11 or Ctrl+R turns it between landscape and portrait.
class MWindow : public QGraphicsView
{
    Q_OBJECT
public:
    // Creates its own scene and scene manager.
    explicit MWindow(QWidget *parent = nullptr);
    ~MWindow() override;

    MSceneManager *sceneManager() const;

    M::Orientation orientation() const;
    M::OrientationAngle orientationAngle() const;
    QSize visibleSceneSize() const;

    // `wanted` made small enough for `room`, keeping its shape.
    static QSize fittedSize(const QSize &wanted, const QSize &room);

    // What Tab walks through: inside the top-most sheet or dialog when one is
    // up, else the current page and the bars around it; each part top to
    // bottom, a row in reading order.
    QList<QGraphicsWidget *> tabStops() const;
    // The visible, enabled widgets below `item` that Tab reaches, in tree order.
    static QList<QGraphicsWidget *> tabStopsBelow(QGraphicsItem *item);
    // Moves the focus to the next (or previous) tab stop, round the end to
    // the start; false when there is none.
    bool focusNextStop(bool next);

public Q_SLOTS:
    void setOrientationAngle(M::OrientationAngle angle);

Q_SIGNALS:
    void orientationAngleChanged(M::OrientationAngle angle);
    void orientationChanged(M::Orientation orientation);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateTransform();
    // Resizes a window of its own to the scene's shape, no larger than its screen.
    void fitToScreen(const QSize &wanted);
    struct Private;
    Private *const d;
};

#endif
