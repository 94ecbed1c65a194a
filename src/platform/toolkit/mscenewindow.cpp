/*
 * Carries a window's requests to appear, disappear or be dismissed to the manager of its scene,
 * which drives the state kept in Private. Until a manager is set, disappear() and dismiss() do
 * nothing. Modal types also accept mouse and wheel events after the base class has handled them,
 * and keep Tab among their own focus stops.
 */
#include "mscenewindow.h"

#include "mclassregistry.h"
#include "mscenemanager.h"
#include "mscenewindow_p.h"
#include "mwindow.h"
#include "toolkitlog.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>

int mSceneTransitionDuration()
{
    // Just the value 1 turns the transitions off; an unset or non-numeric variable reads as 0 and
    // leaves 250.
    return qEnvironmentVariableIntValue("M_NO_ANIMATIONS") == 1 ? 0 : 250;
}

MSceneWindow::MSceneWindow(QGraphicsItem *parent)
    : MSceneWindow(PlainSceneWindow, nullptr, parent)
{
}

MSceneWindow::MSceneWindow(WindowType type, MWidgetModel *model, QGraphicsItem *parent)
    : MWidgetController(model, parent)
    , d(new Private)
{
    // Has to be set before isModal() is asked below, which reads it.
    d->type = type;
    // Not shown until it appears.
    hide();
    if (isModal())
        setFocusPolicy(Qt::ClickFocus);
}

MSceneWindow::~MSceneWindow()
{
    // Must come before the delete, because it reads d->manager.
    leaveSceneManager();
    delete d;
}

void MSceneWindow::leaveSceneManager()
{
    // A QPointer, so a manager destroyed before the window reads as null and is not called.
    if (d->manager)
        d->manager->windowDestroyed(this);
}

MSceneWindow::WindowType MSceneWindow::windowType() const
{
    return d->type;
}

MSceneWindow::SceneWindowState MSceneWindow::sceneWindowState() const
{
    return d->state;
}

MSceneWindow::DeletionPolicy MSceneWindow::deletionPolicy() const
{
    return d->policy;
}

MSceneManager *MSceneWindow::sceneManager() const
{
    return d->manager;
}

bool MSceneWindow::isModal() const
{
    return d->type == Sheet || d->type == Dialog || d->type == MessageBox;
}

void MSceneWindow::appear(QGraphicsScene *scene, DeletionPolicy policy)
{
    if (!scene) {
        qCWarning(lcToolkit, "MSceneWindow: appear() without a scene");
        return;
    }
    MSceneManager::forScene(scene)->appearSceneWindow(this, policy);
}

void MSceneWindow::appear(MWindow *window, DeletionPolicy policy)
{
    if (!window) {
        qCWarning(lcToolkit, "MSceneWindow: appear() without a window");
        return;
    }
    window->sceneManager()->appearSceneWindow(this, policy);
}

void MSceneWindow::disappear()
{
    if (d->manager)
        d->manager->disappearSceneWindow(this);
}

void MSceneWindow::dismiss()
{
    if (d->manager)
        d->manager->dismissSceneWindow(this);
}

void MSceneWindow::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    MWidgetController::mousePressEvent(event);
    // What lies below a modal window must not hear of the press.
    if (isModal())
        event->accept();
}

void MSceneWindow::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    MWidgetController::mouseReleaseEvent(event);
    if (isModal())
        event->accept();
}

void MSceneWindow::wheelEvent(QGraphicsSceneWheelEvent *event)
{
    MWidgetController::wheelEvent(event);
    if (isModal())
        event->accept();
}

void MSceneWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape is used up only if the manager agrees to go back; otherwise it is handled like other
    // keys.
    if (event->key() == Qt::Key_Escape && d->manager && d->manager->requestBack()) {
        event->accept();
        return;
    }
    MWidgetController::keyPressEvent(event);
}


bool MSceneWindow::focusNextPrevChild(bool next)
{
    // Tab stays inside a modal window.
    if (!isModal() || !scene())
        return MWidgetController::focusNextPrevChild(next);
    const QList<QGraphicsWidget *> stops = MWindow::tabStopsBelow(this);
    // With nowhere to go the key still counts as handled, so the focus does not leave the window.
    if (stops.isEmpty())
        return true;
    QGraphicsItem *focus = scene()->focusItem();
    int index = -1;
    for (int i = 0; i < stops.size(); ++i) {
        if (stops.at(i) == focus)
            index = i;
    }
    // A focus outside the stops starts at the first or last one. Otherwise the index wraps: with
    // three stops, going back from 0 gives (0 + 2) % 3 = 2. Adding size - 1 instead of subtracting
    // 1 keeps the remainder from going negative.
    if (index < 0)
        index = next ? 0 : stops.size() - 1;
    else
        index = (index + (next ? 1 : stops.size() - 1)) % stops.size();
    stops.at(index)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

MSceneWindowView::MSceneWindowView(MSceneWindow *controller)
    : MWidgetView(controller)
{
}

MSceneWindowView::~MSceneWindowView() = default;

M_REGISTER_VIEW_NEW(MSceneWindowView, MSceneWindow)
