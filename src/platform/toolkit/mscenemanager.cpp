/*
 * Takes the windows of one graphics scene through appearing and disappearing, and keeps their
 * places, stacking and keyboard focus in step. A public call updates the window's list and state,
 * lays things out and emits its signals before it starts a transition, whose follow-up,
 * finishAppear() or finishDisappear(), ends the move. The current page is not stored but worked
 * out from the page list and the states, so it changes as soon as a page starts to leave. Slots
 * run in the middle of these steps and may delete a window or turn it round, so several steps hold
 * a QPointer and check the state again before going on.
 */
#include "mscenemanager.h"

#include "toolkitlog.h"

#include <QAction>

#include "mapplicationpage.h"
#include "mbutton.h"
#include "minputmode.h"
#include "mscenewindow_p.h"

#include <QGraphicsScene>
#include <QPropertyAnimation>

namespace {
// Layers, bottom to top. Within a layer later windows go higher.
constexpr qreal PageLayer = 0;
// A window's order number times 0.001 is added to its layer, so the fifth window to appear, if a
// dialog, gets 200.005. Overlays stay below the banners until the order number reaches 800000.
constexpr qreal OverlayLayer = 200;
constexpr qreal BannerLayer = 1000;

using WindowList = QList<QPointer<MSceneWindow>>;

// The QPointers of deleted windows turn null but keep their place in the list, so they are swept
// out here.
void prune(WindowList &list)
{
    list.removeAll(QPointer<MSceneWindow>());
}
} // namespace

// Transition and focus data (animation, afterTransition, focusBefore) sit in the window's private
// part, not here, so the static helpers can stop or complete a transition without a manager.
struct MSceneManager::Private {
    MSceneManager *q = nullptr;
    QGraphicsScene *scene = nullptr;
    M::OrientationAngle angle = M::Angle0;
    QRectF pageArea;
    // A flag rather than a test for an empty rectangle: until it is set pageArea is not read, and
    // afterwards even an empty area counts.
    bool pageAreaSet = false;
    WindowList pages;    // bottom first; the last one not leaving is the current page
    WindowList overlays; // sheets, dialogs and plain windows, in the order they appeared
    WindowList banners;  // oldest first
    // Shared by the three lists and not reset, so a window that appears again goes above its older
    // neighbours.
    qreal nextOrder = 1;
    // Set once a page has started to appear: the first one comes at once.
    bool pageAppeared = false;

    QRectF visibleRect() const { return QRectF(QPointF(), q->visibleSceneSize()); }
    QRectF currentPageArea() const { return pageAreaSet ? pageArea : visibleRect(); }

    // Windows that have finished leaving are taken off their list by finishDisappear(), so this
    // state is the one the list walks must skip.
    static bool leaving(const MSceneWindow *w) { return w->d->state == MSceneWindow::Disappearing; }

    MSceneWindow *currentPageWindow() const
    {
        // With pages A, B, C and C on its way out, this gives B while C is still sliding off.
        for (int i = pages.size() - 1; i >= 0; --i) {
            if (pages.at(i) && !leaving(pages.at(i)))
                return pages.at(i);
        }
        return nullptr;
    }

    // Returns the list itself, not a copy, as callers add to it and remove from it.
    WindowList &listFor(MSceneWindow *w)
    {
        switch (w->d->type) {
        case MSceneWindow::ApplicationPage: return pages;
        case MSceneWindow::InfoBanner: return banners;
        default: return overlays;
        }
    }

    void setState(MSceneWindow *w, MSceneWindow::SceneWindowState state)
    {
        const MSceneWindow::SceneWindowState old = w->d->state;
        if (old == state)
            return;
        w->d->state = state;
        // A slot of the first signal may delete the window, and the second signal is then left
        // out.
        QPointer<MSceneWindow> guard(w);
        Q_EMIT w->sceneWindowStateChanged(state, old);
        if (guard)
            Q_EMIT q->sceneWindowsChanged();
    }

    // Cancels a running transition without what was to follow it.
    static void stopTransition(MSceneWindow *w)
    {
        // The pointer is cleared and the connection cut before stop(), so no finished() from this
        // animation can run the follow-up. The property stays at its halfway value. Deletion is
        // put off because this may run while the animation is still emitting.
        if (QPropertyAnimation *a = w->d->animation) {
            w->d->animation = nullptr;
            a->disconnect(w);
            a->stop();
            a->deleteLater();
        }
        w->d->afterTransition = nullptr;
    }

    // Jumps to the end of a running transition.
    static void completeTransition(MSceneWindow *w)
    {
        QPropertyAnimation *a = w->d->animation;
        if (!a)
            return;
        // Property, end value and follow-up are copied first, since stopTransition() clears the
        // follow-up and gives up the animation.
        const QByteArray property = a->propertyName();
        const QVariant end = a->endValue();
        std::function<void()> after = w->d->afterTransition;
        stopTransition(w);
        w->setProperty(property.constData(), end);
        // Comes last, with the end value in place and no transition recorded, so the follow-up is
        // free to start a new one.
        if (after)
            after();
    }

    void transition(MSceneWindow *w, const char *property, const QVariant &from, const QVariant &to,
                    const std::function<void()> &after, bool animated = true)
    {
        stopTransition(w);
        const int duration = animated ? mSceneTransitionDuration() : 0;
        // Without a duration the follow-up runs before this function returns. Callers therefore
        // make this their last step and don't touch the window afterwards.
        if (duration <= 0) {
            w->setProperty(property, to);
            after();
            return;
        }
        w->setProperty(property, from);
        // The window is the animation's parent, so a deleted window takes its running animation
        // with it.
        auto *animation = new QPropertyAnimation(w, property, w);
        animation->setDuration(duration);
        animation->setStartValue(from);
        animation->setEndValue(to);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        w->d->animation = animation;
        w->d->afterTransition = after;
        QObject::connect(animation, &QAbstractAnimation::finished, w, [w, animation] {
            // A transition started since then has put its own animation here, and its follow-up
            // must not be run by the old one.
            if (w->d->animation != animation)
                return;
            // Taken out and cleared before the call: next() may start another transition on this
            // window, and clearing afterwards would wipe that one's data.
            std::function<void()> next = w->d->afterTransition;
            w->d->animation = nullptr;
            w->d->afterTransition = nullptr;
            animation->deleteLater();
            if (next)
                next();
        });
        Q_EMIT q->sceneWindowsChanged();
        animation->start();
    }

    void adopt(MSceneWindow *w)
    {
        if (QGraphicsItem *parent = w->parentItem()) {
            // Out of the parent's tree so that it is neither clipped nor hidden with
            // it, but the parent still owns it.
            QGraphicsObject *owner = nullptr;
            // Plain graphics items have no destroyed() signal, so this climbs to the nearest
            // ancestor that is a QGraphicsObject. The connection is made once, even if the window
            // is adopted again.
            for (QGraphicsItem *p = parent; p && !owner; p = p->parentItem())
                owner = p->toGraphicsObject();
            w->setParentItem(nullptr);
            if (owner && !w->d->ownerConnection)
                w->d->ownerConnection = QObject::connect(owner, &QObject::destroyed, w, [w] { delete w; });
        }
        if (w->scene() != scene) {
            if (w->scene())
                w->scene()->removeItem(w);
            scene->addItem(w);
        }
    }

    void placePage(MSceneWindow *page)
    {
        const QRectF area = currentPageArea();
        // During a slide the page gets its new size at once but just a new target: with the area's
        // top moved from 0 to 50, a page coming from (854, 0) now ends at (0, 50). A position set
        // directly would be overwritten by the next animation step.
        if (page->d->animation && page->d->animation->propertyName() == "pos") {
            page->resize(area.size());
            page->d->animation->setEndValue(area.topLeft());
        } else {
            page->setGeometry(area);
        }
    }

    void layoutWindow(MSceneWindow *w)
    {
        switch (w->d->type) {
        case MSceneWindow::ApplicationPage:
            // Covered pages keep their old geometry; announcePage() places them when they become
            // current again.
            if (w == currentPageWindow())
                placePage(w);
            break;
        case MSceneWindow::Sheet:
        case MSceneWindow::Dialog:
        case MSceneWindow::MessageBox:
            // Sheets slide, so their target is moved instead of their position. Dialogs and
            // message boxes fade and can be placed directly.
            if (w->d->animation && w->d->animation->propertyName() == "pos") {
                w->resize(visibleRect().size());
                w->d->animation->setEndValue(QPointF());
            } else {
                w->setGeometry(visibleRect());
            }
            break;
        case MSceneWindow::InfoBanner:
            layoutBanners();
            break;
        // A plain window keeps the geometry it was given.
        case MSceneWindow::PlainSceneWindow:
            break;
        }
    }

    // Newest banner at the top, older ones below it.
    void layoutBanners()
    {
        prune(banners);
        const qreal width = visibleRect().width();
        qreal y = 0;
        for (int i = banners.size() - 1; i >= 0; --i) {
            MSceneWindow *b = banners.at(i);
            // The width is fixed and the height left open, so a banner whose height depends on its
            // width gets the height it needs.
            const qreal height = b->effectiveSizeHint(Qt::PreferredSize, QSizeF(width, -1)).height();
            b->setGeometry(QRectF(0, y, width, height));
            // A leaving banner takes no room, so the next older one moves up beneath it at once.
            // With heights 60 (newest) and 80, the older banner sits at y 60, and at y 0 once the
            // newest starts to leave.
            if (!leaving(b))
                y += height;
        }
    }

    void restackPages()
    {
        MSceneWindow *current = currentPageWindow();
        for (MSceneWindow *p : qAsConst(pages)) {
            if (!p)
                continue;
            // A leaving page (2) lies above the current one (1) and uncovers it as it slides off.
            // The others (0) lie below, so a new current page slides in over them.
            p->setZValue(PageLayer + (p == current ? 1 : leaving(p) ? 2 : 0));
        }
    }

    // Hides the pages that the current one covers for good.
    void hideCoveredPages()
    {
        MSceneWindow *current = currentPageWindow();
        // While the current page is still sliding in, the page beneath shows beside it and must
        // stay visible.
        if (!current || current->d->state != MSceneWindow::Appeared)
            return;
        for (MSceneWindow *p : qAsConst(pages)) {
            if (p && p != current && !leaving(p))
                p->hide();
        }
    }

    // Tells the window chrome about a new current page, before anyone sees it.
    void announcePage()
    {
        // The cast holds because listFor() puts nothing but windows of type ApplicationPage in
        // this list.
        auto *current = static_cast<MApplicationPage *>(currentPageWindow());
        if (current) {
            placePage(current);
            current->show();
        }
        restackPages();
        if (current == announcedPage && !announceAgain)
            return;
        // Both fields are settled before the signal, so a slot that leads back here does not get
        // the same page announced twice.
        announcedPage = current;
        announceAgain = false;
        Q_EMIT q->pageChanged(current);
    }
    // Compared only, never followed: it may be gone.
    const MSceneWindow *announcedPage = nullptr;
    // Set by forget() when the announced page goes. With no page left, the current page and
    // announcedPage are both null and would compare equal; this flag still gets
    // pageChanged(nullptr) sent.
    bool announceAgain = false;

    // A window opened from a click (a button's clicked() runs inside its
    // release) would otherwise leave the grab with the item clicked, and the
    // first press on the new window would go there.
    void releaseMouseGrab(MSceneWindow *w)
    {
        QGraphicsItem *grabber = scene->mouseGrabberItem();
        if (grabber && grabber != w && !w->isAncestorOf(grabber))
            grabber->ungrabMouse();
    }

    // If the focus is already inside the window, the place remembered earlier is kept. The window
    // must be visible by now, as a hidden item does not gain the focus at once.
    void takeFocus(MSceneWindow *w)
    {
        QGraphicsItem *focus = scene->focusItem();
        if (focus && (focus == w || w->isAncestorOf(focus)))
            return;
        w->d->focusBefore = focus ? focus->toGraphicsObject() : nullptr;
        w->setFocus(Qt::OtherFocusReason);
    }

    void giveFocusBack(MSceneWindow *w)
    {
        QGraphicsItem *focus = scene->focusItem();
        if (focus && focus != w && !w->isAncestorOf(focus)) {
            // A window opened from this one has the focus (the cropper over
            // the photo grid): it gives the focus back to where this one took it.
            for (const WindowList *list : {&pages, &overlays}) {
                for (MSceneWindow *other : *list) {
                    QGraphicsObject *before = other ? other->d->focusBefore.data() : nullptr;
                    // Say the grid took the focus from a page button and the cropper took it from
                    // an item in the grid. If the grid goes first, the cropper's way back is
                    // changed from that item to the page button.
                    if (other != w && before && (before == w || w->isAncestorOf(before)))
                        other->d->focusBefore = w->d->focusBefore;
                }
            }
            w->d->focusBefore = nullptr;
            return;
        }
        QGraphicsObject *back = w->d->focusBefore;
        w->d->focusBefore = nullptr;
        // The window going must already be leaving or off the list, or it would be found here
        // itself. While another modal window is open the focus stays with it: a place outside it,
        // or none, is replaced by the window itself.
        if (MSceneWindow *modal = q->modalSceneWindow()) {
            if (!modal->isAncestorOf(back))
                back = modal;
        }
        if (back && back->isVisible())
            MInputMode::giveFocusBack(back);
        else if (focus)
            focus->clearFocus();
    }

    // A page going back: the keys go back to the page below, where they were
    // when it was covered (they may have jumped on already, as the focused
    // button of the page leaving was disabled).
    void giveFocusBackFromPage(MSceneWindow *w)
    {
        QGraphicsObject *back = w->d->focusBefore;
        w->d->focusBefore = nullptr;
        placeFocus(back);
    }

    void placeFocus(QGraphicsObject *back)
    {
        // An item on a hidden page counts as invisible, so announcePage() has to show the page
        // before this is called.
        if (back && back->isVisible() && !q->modalSceneWindow())
            MInputMode::giveFocusBack(back);
    }

    void finishAppear(MSceneWindow *w)
    {
        // The state goes first, because hideCoveredPages() does nothing until the current page has
        // appeared.
        setState(w, MSceneWindow::Appeared);
        if (w->d->type == MSceneWindow::ApplicationPage)
            hideCoveredPages();
        Q_EMIT w->appeared();
    }

    void finishDisappear(MSceneWindow *w)
    {
        w->hide();
        // A fade out ends at opacity 0, which would otherwise stay with a window that is kept for
        // later.
        w->setOpacity(1);
        // Off the list before the signals go out, so slots no longer find the window among the
        // manager's windows.
        listFor(w).removeAll(w);
        if (w->d->type == MSceneWindow::InfoBanner)
            layoutBanners();
        setState(w, MSceneWindow::Disappeared);
        QPointer<MSceneWindow> guard(w);
        Q_EMIT w->disappeared();
        // A slot may have made the window appear again, and a window that is back must not be
        // destroyed by the policy of its last showing.
        if (!guard || w->d->state != MSceneWindow::Disappeared)
            return;
        const bool destroy = w->d->policy == MSceneWindow::DestroyWhenDone
                             || (w->d->policy == MSceneWindow::DestroyWhenDismissed && w->d->dismissed);
        if (destroy && !w->d->deleting) {
            // Deletion waits for the event loop. Until then this flag keeps appearSceneWindow()
            // from bringing the window back and prevents a second request.
            w->d->deleting = true;
            w->deleteLater();
        }
    }

    // Drops a window without changing its state or emitting signals of the manager; those are left
    // to the caller.
    void forget(MSceneWindow *w)
    {
        stopTransition(w);
        // Worked out before the lists change, while the window can still be found in the overlays.
        const bool wasModal = w->isModal() && overlays.contains(w);
        if (w == announcedPage) {
            announcedPage = nullptr;
            announceAgain = true;
        }
        pages.removeAll(w);
        overlays.removeAll(w);
        banners.removeAll(w);
        prune(pages);
        prune(overlays);
        prune(banners);
        // Runs after the removal, so that modalSceneWindow() cannot return the window being
        // forgotten.
        if (wasModal && scene)
            giveFocusBack(w);
    }
};

MSceneManager::MSceneManager(QGraphicsScene *scene, QObject *parent)
    : QObject(parent ? parent : scene)
    , d(new Private)
{
    d->q = this;
    d->scene = scene;
    // Without a scene the manager still keeps orientation and page area, but appearSceneWindow()
    // returns at once.
    if (scene)
        scene->setSceneRect(d->visibleRect());
}

MSceneManager::~MSceneManager()
{
    for (const WindowList *list : {&d->pages, &d->overlays, &d->banners}) {
        for (MSceneWindow *w : *list) {
            if (w && w->d->manager == this) {
                // The follow-up of a transition holds a pointer to this manager, so it is dropped
                // here and not run.
                Private::stopTransition(w);
                w->d->manager = nullptr;
            }
        }
    }
    delete d;
}

MSceneManager *MSceneManager::forScene(QGraphicsScene *scene)
{
    if (!scene)
        return nullptr;
    // Looks among the scene's direct children, so a manager created with another parent is not
    // found here.
    if (auto *manager = scene->findChild<MSceneManager *>(QString(), Qt::FindDirectChildrenOnly))
        return manager;
    return new MSceneManager(scene, scene);
}

QGraphicsScene *MSceneManager::scene() const
{
    return d->scene;
}

M::Orientation MSceneManager::orientation() const
{
    return d->angle == M::Angle90 || d->angle == M::Angle270 ? M::Portrait : M::Landscape;
}

M::OrientationAngle MSceneManager::orientationAngle() const
{
    return d->angle;
}

QSize MSceneManager::visibleSceneSize(M::Orientation orientation) const
{
    return orientation == M::Landscape ? QSize(854, 480) : QSize(480, 854);
}

QSize MSceneManager::visibleSceneSize() const
{
    return visibleSceneSize(orientation());
}

void MSceneManager::setOrientationAngle(M::OrientationAngle angle)
{
    if (angle == d->angle)
        return;
    // A turn from one landscape angle to the other changes the angle but not the size, so the
    // layout work below is skipped. A turn from Angle0 to Angle90 goes from 854x480 to 480x854 and
    // does it.
    const M::Orientation before = orientation();
    d->angle = angle;
    const M::Orientation after = orientation();
    if (after != before) {
        // Windows on their way would end up at the old size.
        for (const WindowList *list : {&d->pages, &d->overlays, &d->banners}) {
            // Walks a copy, as completing a disappearance takes the window off the list.
            const WindowList copy = *list;
            for (MSceneWindow *w : copy) {
                if (w)
                    Private::completeTransition(w);
            }
        }
        if (d->scene)
            d->scene->setSceneRect(d->visibleRect());
        // The old area fits the old orientation. The whole scene stands in until a slot of
        // orientationChanged() sets a new one.
        if (d->pageAreaSet)
            d->pageArea = d->visibleRect();
    }
    MOrientationTracker::instance()->setOrientation(after);
    Q_EMIT orientationAngleChanged(angle);
    if (after != before) {
        // The window's chrome sets the new page area from here.
        Q_EMIT orientationChanged(after);
        // Comes after the signal, to use the page area that slots may just have set.
        if (MSceneWindow *current = d->currentPageWindow())
            d->placePage(current);
        const WindowList overlays = d->overlays;
        for (MSceneWindow *w : overlays) {
            if (w)
                d->layoutWindow(w);
        }
        d->layoutBanners();
    }
}

QRectF MSceneManager::pageArea() const
{
    return d->currentPageArea();
}

void MSceneManager::setPageArea(const QRectF &area)
{
    d->pageArea = area;
    d->pageAreaSet = true;
    if (MSceneWindow *current = d->currentPageWindow())
        d->placePage(current);
}

MApplicationPage *MSceneManager::currentPage() const
{
    return static_cast<MApplicationPage *>(d->currentPageWindow());
}

QList<MApplicationPage *> MSceneManager::pageHistory() const
{
    QList<MApplicationPage *> history;
    MSceneWindow *current = d->currentPageWindow();
    for (MSceneWindow *p : qAsConst(d->pages)) {
        // With pages A, B, C this gives A and B; once C starts to leave, B is current and just A
        // remains.
        if (p && p != current && !Private::leaving(p))
            history << static_cast<MApplicationPage *>(p);
    }
    return history;
}

MSceneWindow *MSceneManager::modalSceneWindow() const
{
    for (int i = d->overlays.size() - 1; i >= 0; --i) {
        MSceneWindow *w = d->overlays.at(i);
        // Plain windows share this list, so being in it does not make a window modal.
        if (w && w->isModal() && !Private::leaving(w))
            return w;
    }
    return nullptr;
}

QList<MSceneWindow *> MSceneManager::sceneWindows() const
{
    QList<MSceneWindow *> result;
    for (MSceneWindow *p : qAsConst(d->pages)) {
        // Covered pages stay in the list but are hidden, so they are left out here.
        if (p && p->isVisible())
            result << p;
    }
    for (const WindowList *list : {&d->overlays, &d->banners}) {
        for (MSceneWindow *w : *list) {
            if (w)
                result << w;
        }
    }
    // Pages can have equal heights in the stack; the stable sort keeps those in list order.
    std::stable_sort(result.begin(), result.end(),
                     [](MSceneWindow *a, MSceneWindow *b) { return a->zValue() < b->zValue(); });
    return result;
}

bool MSceneManager::isAnimating() const
{
    // Goes by state and not by running animations, so it is already true in slots called before
    // the animation starts.
    for (const WindowList *list : {&d->pages, &d->overlays, &d->banners}) {
        for (MSceneWindow *w : *list) {
            if (w && (w->d->state == MSceneWindow::Appearing || w->d->state == MSceneWindow::Disappearing))
                return true;
        }
    }
    return false;
}

void MSceneManager::appearSceneWindow(MSceneWindow *w, MSceneWindow::DeletionPolicy policy)
{
    if (!w || !d->scene)
        return;
    if (w->d->deleting) {
        qCWarning(lcToolkit, "MSceneManager: a window that is being deleted cannot appear");
        return;
    }
    if (w->d->manager && w->d->manager != this)
        w->d->manager->d->forget(w);
    // Manager and policy are set before the early returns, so a call for a window already showing
    // still changes its deletion policy.
    w->d->manager = this;
    w->d->policy = policy;

    const MSceneWindow::SceneWindowState state = w->d->state;
    const bool isPage = w->d->type == MSceneWindow::ApplicationPage;
    if (state == MSceneWindow::Appearing)
        return;
    // A covered page also counts as Appeared, but is let through so that it can be brought back to
    // the top.
    if (state == MSceneWindow::Appeared && (!isPage || w == d->currentPageWindow()))
        return;
    Private::stopTransition(w);
    d->adopt(w);
    w->d->dismissed = false;

    // A new page remembers where the keys were on the page it covers; a page
    // below brought back gets its place back from the page that covered it.
    MSceneWindow *covered = isPage ? d->currentPageWindow() : nullptr;
    // The covered page is looked up before the list changes, since afterwards the appearing page
    // is itself the current one.
    QPointer<QGraphicsObject> placeBack;
    if (covered && covered != w) {
        QGraphicsItem *focus = d->scene->focusItem();
        // Not in the list means a new page rather than one brought back from below.
        if (!d->pages.contains(w)) {
            if (focus && covered->isAncestorOf(focus))
                w->d->focusBefore = focus->toGraphicsObject();
        } else if (covered->d->focusBefore && w->isAncestorOf(covered->d->focusBefore)) {
            placeBack = covered->d->focusBefore;
            covered->d->focusBefore = nullptr;
        }
    }
    WindowList &list = d->listFor(w);
    // Removing and appending moves a window that is already listed to the top instead of listing
    // it twice.
    list.removeAll(w);
    list.append(w);
    prune(list);
    w->d->stackOrder = d->nextOrder++;
    d->setState(w, MSceneWindow::Appearing);

    QPointer<MSceneWindow> guard(w);
    if (isPage) {
        static_cast<MApplicationPage *>(w)->ensureContentCreated();
        // If the page was deleted or sent away in the meantime, going on would slide in a page
        // that is no longer appearing.
        if (!guard || w->d->state != MSceneWindow::Appearing)
            return;
        d->announcePage();
        if (placeBack)
            d->placeFocus(placeBack);
    } else if (w->d->type == MSceneWindow::InfoBanner) {
        w->setZValue(BannerLayer + w->d->stackOrder * 1e-3);
        d->layoutBanners();
    } else {
        w->setZValue(OverlayLayer + w->d->stackOrder * 1e-3);
        d->layoutWindow(w);
    }
    if (!guard)
        return;
    w->show();
    if (w->isModal()) {
        d->releaseMouseGrab(w);
        d->takeFocus(w);
    }

    Q_EMIT w->appearing();
    if (!guard || w->d->state != MSceneWindow::Appearing)
        return;

    // Read after the signal, because a slot may have changed the page area or the window's
    // geometry.
    const QRectF rect = w->geometry();
    const auto after = [this, w] { d->finishAppear(w); };
    switch (w->d->type) {
    case MSceneWindow::ApplicationPage: {
        w->setOpacity(1);
        // The first page of a window is its first picture: nothing to slide in over.
        const bool animated = d->pageAppeared;
        d->pageAppeared = true;
        // With the whole landscape scene as page area, the page slides from (854, 0) to (0, 0).
        d->transition(w, "pos", QPointF(rect.right(), rect.top()), rect.topLeft(), after, animated);
        break;
    }
    case MSceneWindow::Sheet:
        w->setOpacity(1);
        // Starts just below the visible scene, at y 480 in landscape, and rises to the top.
        d->transition(w, "pos", QPointF(0, d->visibleRect().height()), QPointF(), after);
        break;
    default:
        d->transition(w, "opacity", 0.0, 1.0, after);
        break;
    }
}

void MSceneManager::disappearSceneWindow(MSceneWindow *w)
{
    if (!w || w->d->manager != this)
        return;
    const MSceneWindow::SceneWindowState state = w->d->state;
    if (state == MSceneWindow::Disappeared || state == MSceneWindow::Disappearing)
        return;
    Private::stopTransition(w);
    const bool wasModal = w->isModal();
    // Marking the page as leaving is what makes the one below it current, so this must precede
    // announcePage().
    d->setState(w, MSceneWindow::Disappearing);

    QPointer<MSceneWindow> guard(w);
    if (w->d->type == MSceneWindow::ApplicationPage) {
        d->announcePage();
    } else if (w->d->type == MSceneWindow::InfoBanner) {
        d->layoutBanners();
    }
    if (!guard)
        return;
    // The focus moves after announcePage(), when the page below is visible and can take it.
    if (wasModal)
        d->giveFocusBack(w);
    else if (w->d->type == MSceneWindow::ApplicationPage)
        d->giveFocusBackFromPage(w);

    Q_EMIT w->disappearing();
    if (!guard || w->d->state != MSceneWindow::Disappearing)
        return;

    const auto after = [this, w] { d->finishDisappear(w); };
    if (!w->isVisible()) {
        // A covered page goes without a show.
        after();
        return;
    }
    // Leaving starts from where the window stands, so an interrupted entry does not jump: a sheet
    // stopped at y 200 goes on down to 480, and a dialog at opacity 0.4 fades from there.
    const QPointF pos = w->pos();
    switch (w->d->type) {
    case MSceneWindow::ApplicationPage:
        d->transition(w, "pos", pos, QPointF(pos.x() + w->size().width(), pos.y()), after);
        break;
    case MSceneWindow::Sheet:
        d->transition(w, "pos", pos, QPointF(pos.x(), d->visibleRect().height()), after);
        break;
    default:
        d->transition(w, "opacity", w->opacity(), 0.0, after);
        break;
    }
}

void MSceneManager::dismissSceneWindow(MSceneWindow *w)
{
    if (!w || w->d->manager != this)
        return;
    if (w->d->state == MSceneWindow::Disappeared || w->d->state == MSceneWindow::Disappearing) {
        // Already on its way out: only the deletion policy hears of it.
        w->d->dismissed = true;
        // finishDisappear() has already run and found the window not dismissed, so the deletion is
        // made up for here. A window still on its way out needs just the flag, which
        // finishDisappear() reads later.
        if (w->d->state == MSceneWindow::Disappeared && w->d->policy == MSceneWindow::DestroyWhenDismissed
            && !w->d->deleting) {
            w->d->deleting = true;
            w->deleteLater();
        }
        return;
    }
    // Set before the call, as a hidden window is finished within it and the flag is read there.
    w->d->dismissed = true;
    disappearSceneWindow(w);
}

bool MSceneManager::requestBack()
{
    // A modal window takes the key before the page does, so the page's cancel button and action
    // are not tried.
    if (MSceneWindow *modal = modalSceneWindow()) {
        modal->dismiss();
        return true;
    }
    MApplicationPage *page = currentPage();
    // A page still sliding in gets no cancel, and the check further down makes the call return
    // false.
    if (page && page->sceneWindowState() == MSceneWindow::Appeared) {
        MButton *cancel = page->cancelButton();
        if (cancel && cancel->isVisible() && cancel->isEnabled()) {
            cancel->click();
            return true;
        }
        QAction *cancelAction = page->cancelAction();
        if (cancelAction && cancelAction->isVisible() && cancelAction->isEnabled()) {
            cancelAction->trigger();
            return true;
        }
    }
    if (!page || pageHistory().isEmpty() || page->sceneWindowState() != MSceneWindow::Appeared)
        return false;
    // A page without a visible back button offers its own way out.
    if (page->componentDisplayMode(MApplicationPage::NavigationBar) == MApplicationPageModel::Hide
        || page->componentDisplayMode(MApplicationPage::EscapeButton) == MApplicationPageModel::Hide)
        return false;
    // Nothing is dismissed here; true means the signal was sent, and going back is left to its
    // listeners.
    Q_EMIT page->backButtonClicked();
    return true;
}

void MSceneManager::windowDestroyed(MSceneWindow *w)
{
    // Asked before forget(), which takes the window off the list.
    const bool wasPage = d->pages.contains(w);
    d->forget(w);
    w->d->manager = nullptr;
    // Places and shows the page below, and sends pageChanged() if the destroyed page was the
    // announced one.
    if (wasPage)
        d->announcePage();
    // Closes the gap the banner leaves; forget() has already taken it off the list.
    if (w->d->type == MSceneWindow::InfoBanner)
        d->layoutBanners();
    Q_EMIT sceneWindowsChanged();
}
