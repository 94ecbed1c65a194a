#ifndef MSCENEMANAGER_H
#define MSCENEMANAGER_H

#include <QList>
#include <QObject>
#include <QRectF>
#include <QSize>

#include "mnamespace.h"
#include "mscenewindow.h"

class QGraphicsScene;
class MApplicationPage;

// Arranges the scene windows of one scene: a stack of pages (only the top one
// shows, in the page area), modal sheets and dialogs above the pages in the
// order they appeared, and banners above everything. Also holds the scene's
// orientation: landscape 854x480, portrait 480x854.
class MSceneManager : public QObject
{
    Q_OBJECT
public:
    // Manages `scene`; a child of the scene unless `parent` says otherwise.
    explicit MSceneManager(QGraphicsScene *scene, QObject *parent = nullptr);
    ~MSceneManager() override;

    // The manager of `scene`, created on first request.
    static MSceneManager *forScene(QGraphicsScene *scene);

    QGraphicsScene *scene() const;

    M::Orientation orientation() const;
    M::OrientationAngle orientationAngle() const;
    void setOrientationAngle(M::OrientationAngle angle);
    QSize visibleSceneSize() const;
    QSize visibleSceneSize(M::Orientation orientation) const;

    // Where the current page goes; the window's chrome narrows it. The whole
    // visible scene until set.
    QRectF pageArea() const;
    void setPageArea(const QRectF &area);

    MApplicationPage *currentPage() const;
    // Pages below the current one, the oldest first.
    QList<MApplicationPage *> pageHistory() const;
    // The top-most sheet or dialog that is not on its way out; null when none.
    MSceneWindow *modalSceneWindow() const;
    // Every window on screen or on its way, bottom first.
    QList<MSceneWindow *> sceneWindows() const;
    // True while any window is appearing or disappearing.
    bool isAnimating() const;

    // The first page to appear here is in place at once; later pages slide in.
    void appearSceneWindow(MSceneWindow *window,
                           MSceneWindow::DeletionPolicy policy = MSceneWindow::KeepWhenDone);
    void disappearSceneWindow(MSceneWindow *window);
    void dismissSceneWindow(MSceneWindow *window);

    // The handset's back key: closes the top-most modal window, or sends the
    // current page back when there is a page to go back to and the page shows
    // its navigation bar and escape button. False when nothing went back.
    bool requestBack();

Q_SIGNALS:
    void orientationAngleChanged(M::OrientationAngle angle);
    void orientationChanged(M::Orientation orientation);
    void pageChanged(MApplicationPage *page);
    // A window started or ended a transition, or changed its place.
    void sceneWindowsChanged();

private:
    friend class MSceneWindow;
    void windowDestroyed(MSceneWindow *window);
    struct Private;
    Private *const d;
};

#endif
