#ifndef MSCENEWINDOW_P_H
#define MSCENEWINDOW_P_H

#include <QMetaObject>
#include <QPointer>
#include <functional>

#include "mscenewindow.h"

class QGraphicsObject;
class QPropertyAnimation;

// Kept by the window, driven by its scene manager.
struct MSceneWindow::Private {
    MSceneWindow::WindowType type = MSceneWindow::PlainSceneWindow;
    MSceneWindow::SceneWindowState state = MSceneWindow::Disappeared;
    MSceneWindow::DeletionPolicy policy = MSceneWindow::KeepWhenDone;
    bool dismissed = false;
    bool deleting = false;
    QPointer<MSceneManager> manager;
    // The running appear or disappear animation and what follows it.
    QPointer<QPropertyAnimation> animation;
    std::function<void()> afterTransition;
    // Deletes the window with the item it had as parent before it appeared.
    QMetaObject::Connection ownerConnection;
    // Focus before this modal window took it.
    QPointer<QGraphicsObject> focusBefore;
    qreal stackOrder = 0;
};

// Length of scene window transitions; 0 when M_NO_ANIMATIONS=1.
int mSceneTransitionDuration();

#endif
