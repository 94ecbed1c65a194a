#ifndef MSCENEWINDOW_H
#define MSCENEWINDOW_H

#include "mwidgetcontroller.h"
#include "mwidgetview.h"

class QGraphicsScene;
class MSceneManager;
class MWindow;

// A top-level piece of the screen that appears on and disappears from a
// scene: a page, a sheet, a dialog, a banner. The scene's manager places it,
// stacks it and animates it; the deletion policy says whether it is deleted
// once it is gone.
class MSceneWindow : public MWidgetController
{
    Q_OBJECT
public:
    enum WindowType { PlainSceneWindow, ApplicationPage, Sheet, Dialog, MessageBox, InfoBanner };
    enum DeletionPolicy { KeepWhenDone = 0, DestroyWhenDone = 1, DestroyWhenDismissed = 2 };
    enum SceneWindowState { Disappeared, Appearing, Appeared, Disappearing };
    Q_ENUM(DeletionPolicy)
    Q_ENUM(SceneWindowState)

    explicit MSceneWindow(QGraphicsItem *parent = nullptr);
    ~MSceneWindow() override;

    WindowType windowType() const;
    SceneWindowState sceneWindowState() const;
    DeletionPolicy deletionPolicy() const;
    // The manager of the scene it last appeared on; null before that.
    MSceneManager *sceneManager() const;
    // Sheets and dialogs block input to what lies below them.
    bool isModal() const;

    // Shows the window on `scene` (its manager is created when the scene has
    // none). A window with a parent item leaves it for the scene but is still
    // deleted with that parent.
    void appear(QGraphicsScene *scene, DeletionPolicy policy = KeepWhenDone);
    void appear(MWindow *window, DeletionPolicy policy = KeepWhenDone);

public Q_SLOTS:
    // Hides the window; DestroyWhenDone deletes it afterwards.
    void disappear();
    // The user is done with the window: disappears, and DestroyWhenDone or
    // DestroyWhenDismissed deletes it afterwards.
    virtual void dismiss();

Q_SIGNALS:
    void appearing();
    void appeared();
    void disappearing();
    void disappeared();
    void sceneWindowStateChanged(MSceneWindow::SceneWindowState newState,
                                 MSceneWindow::SceneWindowState oldState);

protected:
    // Leaves the scene manager while the subclass is still whole, so that what
    // the manager announces on the way (a page changed) never shows a window
    // half taken down. Subclasses the manager hands out by their type call it
    // first thing in their destructor.
    void leaveSceneManager();
    MSceneWindow(WindowType type, MWidgetModel *model, QGraphicsItem *parent);

    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void wheelEvent(QGraphicsSceneWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class MSceneManager;
    struct Private;
    Private *const d;
};

// Paints the window's background from its style.
class MSceneWindowView : public MWidgetView
{
    Q_OBJECT
public:
    explicit MSceneWindowView(MSceneWindow *controller);
    ~MSceneWindowView() override;
};

#endif
