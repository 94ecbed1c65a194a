#ifndef MWINDOW_H
#define MWINDOW_H

#include <QGraphicsView>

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

public Q_SLOTS:
    void setOrientationAngle(M::OrientationAngle angle);

Q_SIGNALS:
    void orientationAngleChanged(M::OrientationAngle angle);
    void orientationChanged(M::Orientation orientation);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateTransform();
    struct Private;
    Private *const d;
};

#endif
