/*
 * Drives a graphics view the way a user would: it finds widgets by text or style, then sends mouse
 * and key events through the view instead of calling the widgets. Lookups go through
 * visibleWidgets() and reachable(), so what is hidden, off screen or under a modal window is not
 * found. click() and drag() first wait for window animations to end, since a position taken
 * earlier could be stale. Actions return false on failure and leave the reason in m_error by way
 * of fail().
 */
#include "uidriver.h"

#include <QAccessible>

#include "mapplicationpage.h"
#include "mapplicationwindow.h"
#include "mbutton.h"
#include "minfobanner.h"
#include "minputmethodstate.h"
#include "minputpanelbar.h"
#include "mscenemanager.h"
#include "mwidgetcontroller.h"
#include "mwindow.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>

UiDriver::UiDriver(QGraphicsView *view)
    : m_view(view)
{
}

QGraphicsView *UiDriver::view() const
{
    return m_view;
}

// Null when there is no view or the view has no scene. type(), tabTo() and visibleSceneRect() use
// the result unchecked, so they need a view with a scene.
QGraphicsScene *UiDriver::scene() const
{
    return m_view ? m_view->scene() : nullptr;
}

MSceneManager *UiDriver::sceneManager() const
{
    return MSceneManager::forScene(scene());
}

// Read it right after a call that returned false: success does not clear it, so an older message
// may still be there.
QString UiDriver::lastError() const
{
    return m_error;
}

// Returns false so that a caller can record the reason and leave in one statement.
bool UiDriver::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool UiDriver::showWindow()
{
    if (!m_view)
        return fail(QStringLiteral("no view"));
    m_view->show();
    m_view->activateWindow();
    // Waiting for activation matters for the keyboard: type() refuses to work while the scene is
    // inactive.
    if (!QTest::qWaitForWindowActive(m_view))
        return fail(QStringLiteral("the window did not become active"));
    return true;
}

bool UiDriver::waitForIdle(int timeout)
{
    MSceneManager *manager = sceneManager();
    if (!manager)
        return fail(QStringLiteral("no scene"));
    if (!waitUntil(manager, &MSceneManager::sceneWindowsChanged, [manager] { return !manager->isAnimating(); }, timeout))
        return fail(QStringLiteral("windows still moving after %1 ms").arg(timeout));
    // Layouts settle in posted events: a tap or a picture should meet the settled page.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return true;
}

// Watches the scenes of all graphics views in the application, not just one driver's. `done`
// should depend on something these signals announce, as nothing else here makes the wait look
// again.
bool waitForUi(const std::function<bool()> &done, int timeout)
{
    SignalWait wait(done);
    // The list is taken once, so a view or scene that appears during the wait is not watched.
    const QList<QWidget *> widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        auto *view = qobject_cast<QGraphicsView *>(widget);
        if (!view || !view->scene())
            continue;
        wait.on(view->scene(), &QGraphicsScene::changed).on(view->scene(), &QGraphicsScene::focusItemChanged);
        if (auto *window = qobject_cast<MWindow *>(view))
            wait.on(window->sceneManager(), &MSceneManager::sceneWindowsChanged);
    }
    return wait.wait(timeout);
}

// Looks again only when scene windows change; a condition about focus or repainting belongs in
// waitForUi().
bool UiDriver::waitForScene(const std::function<bool()> &done, int timeout)
{
    return SignalWait(done).on(sceneManager(), &MSceneManager::sceneWindowsChanged).wait(timeout);
}

QList<MSceneWindow *> UiDriver::sceneWindows() const
{
    MSceneManager *manager = sceneManager();
    return manager ? manager->sceneWindows() : QList<MSceneWindow *>();
}

bool UiDriver::isAppeared(const MSceneWindow *window)
{
    return window->sceneWindowState() == MSceneWindow::Appeared;
}

MSceneWindow *UiDriver::modalWindow() const
{
    MSceneManager *manager = sceneManager();
    return manager ? manager->modalSceneWindow() : nullptr;
}

MApplicationPage *UiDriver::currentPage() const
{
    MSceneManager *manager = sceneManager();
    return manager ? manager->currentPage() : nullptr;
}

// The part of the item that can be seen, in scene coordinates; empty when nothing shows. An item
// spanning y 0 to 200, in a clipping parent that ends at 120 and a viewport that ends at 100,
// yields 0 to 100.
QRectF UiDriver::visibleSceneRect(const QGraphicsItem *item) const
{
    QRectF r = item->sceneBoundingRect();
    for (const QGraphicsItem *p = item->parentItem(); p; p = p->parentItem()) {
        // Only ancestors that clip cut the item down; a child may draw outside any other parent.
        if (p->flags() & QGraphicsItem::ItemClipsChildrenToShape)
            r &= p->sceneBoundingRect();
    }
    // The viewport maps to a polygon, since a view can be rotated, hence the bounding rectangle.
    const QRectF screen = m_view->mapToScene(m_view->viewport()->rect()).boundingRect();
    return r & screen & scene()->sceneRect();
}

// effectiveOpacity() includes the ancestors, so an opaque child of a fully transparent parent is
// rejected. Plain siblings lying on top are not considered here; click() looks for those itself.
bool UiDriver::reachable(const QGraphicsItem *item) const
{
    if (!item->isVisible() || item->effectiveOpacity() <= 0 || visibleSceneRect(item).isEmpty())
        return false;
    // Under a sheet or dialog only what is in it or stacked above it (banners,
    // the keyboard's bar) can be reached.
    if (MSceneWindow *modal = modalWindow()) {
        // Stacking against the modal window is decided between top-level items, so a nested item
        // is judged by its outermost ancestor. An equal z value does not count as above.
        const QGraphicsItem *top = item->topLevelItem();
        return top == modal || top->zValue() > modal->zValue();
    }
    return true;
}

QList<QGraphicsWidget *> UiDriver::visibleWidgets() const
{
    QList<QGraphicsWidget *> widgets;
    if (!scene())
        return widgets;
    // Ascending order puts the bottom-most item first, and the find functions keep that order:
    // with two matches, findByText() returns the lower one.
    const QList<QGraphicsItem *> items = scene()->items(Qt::AscendingOrder);
    for (QGraphicsItem *item : items) {
        // isWidget() is what makes the static cast below valid.
        if (item->isWidget() && reachable(item))
            widgets << static_cast<QGraphicsWidget *>(item);
    }
    return widgets;
}

// Reads the property by name, so it works for any class that has one. An object without it gives
// the same result as one whose text is empty.
QString UiDriver::textOf(const QObject *object)
{
    const QVariant text = object->property("text");
    return text.isValid() ? text.toString() : QString();
}

bool UiDriver::matches(const QGraphicsWidget *widget, const QString &objectNameOrText)
{
    return widget->objectName() == objectNameOrText || textOf(widget) == objectNameOrText;
}

QGraphicsWidget *UiDriver::findByText(const QString &text) const
{
    const QList<QGraphicsWidget *> all = findAllByText(text);
    return all.isEmpty() ? nullptr : all.first();
}

QList<QGraphicsWidget *> UiDriver::findAllByText(const QString &text) const
{
    QList<QGraphicsWidget *> found;
    for (QGraphicsWidget *w : visibleWidgets()) {
        if (textOf(w) == text)
            found << w;
    }
    return found;
}

QGraphicsWidget *UiDriver::findByStyleName(const QString &styleName, int index) const
{
    const QList<QGraphicsWidget *> all = findAllByStyleName(styleName);
    // With two matches, indexes 0 and 1 are valid and 2 gives null, as does a negative index.
    return index >= 0 && index < all.size() ? all.at(index) : nullptr;
}

QList<QGraphicsWidget *> UiDriver::findAllByStyleName(const QString &styleName) const
{
    QList<QGraphicsWidget *> found;
    for (QGraphicsWidget *w : visibleWidgets()) {
        if (auto *c = qobject_cast<MWidgetController *>(w)) {
            if (c->styleName() == styleName)
                found << w;
        }
    }
    return found;
}

QStringList UiDriver::bannerTexts() const
{
    QStringList texts;
    for (MSceneWindow *w : sceneWindows()) {
        if (auto *banner = qobject_cast<MInfoBanner *>(w)) {
            // A banner on its way out is still visible, so its state is checked too; otherwise a
            // dismissed message would still be reported.
            if (banner->isVisible() && banner->sceneWindowState() != MSceneWindow::Disappearing)
                texts << banner->bodyText();
        }
    }
    return texts;
}

// Builds the name used in failure messages, such as MButton "save" 'Save' for the class, object
// name and text. Empty parts are left out.
QString UiDriver::describe(const QGraphicsItem *item)
{
    const QGraphicsObject *o = item->toGraphicsObject();
    if (!o)
        return QStringLiteral("a plain graphics item");
    QString d = QLatin1String(o->metaObject()->className());
    if (!o->objectName().isEmpty())
        d += QStringLiteral(" \"%1\"").arg(o->objectName());
    const QString text = textOf(o);
    if (!text.isEmpty())
        d += QStringLiteral(" '%1'").arg(text);
    return d;
}

// Walks the tree breadth first, so the root comes first and parents precede their children. A null
// or invalid interface is skipped along with everything below it.
QList<QAccessibleInterface *> accessibleTree(QObject *root)
{
    QList<QAccessibleInterface *> found;
    QList<QAccessibleInterface *> todo{QAccessible::queryAccessibleInterface(root)};
    while (!todo.isEmpty()) {
        QAccessibleInterface *i = todo.takeFirst();
        if (!i || !i->isValid())
            continue;
        found << i;
        for (int c = 0; c < i->childCount(); ++c)
            todo << i->child(c);
    }
    return found;
}

// True means the press and release were sent, not that the item reacted. The checks go from hidden
// to disabled to off screen to covered, so the message names the first obstacle found.
bool UiDriver::click(QGraphicsItem *item)
{
    if (!item)
        return fail(QStringLiteral("click: no item"));
    if (!waitForIdle())
        return false;
    const QString what = describe(item);
    if (!item->isVisible())
        return fail(QStringLiteral("cannot click %1: it is hidden").arg(what));
    if (!item->isEnabled())
        return fail(QStringLiteral("cannot click %1: it is disabled").arg(what));
    const QRectF area = visibleSceneRect(item);
    if (area.isEmpty())
        return fail(QStringLiteral("cannot click %1: it is off screen").arg(what));
    if (MSceneWindow *modal = modalWindow()) {
        if (!reachable(item))
            return fail(QStringLiteral("cannot click %1: %2 is over it").arg(what, describe(modal)));
    }
    // Aims at the middle of the visible part, not of the item: one spanning y 80 to 140 but cut
    // off at 100 is pressed at 90, where its own centre, 110, would miss.
    const QPoint at = m_view->mapFromScene(area.center());
    // The press goes to the top-most item that takes it.
    const QList<QGraphicsItem *> under = m_view->items(at);
    // The items come top-most first, and those that ignore the left button let the press through.
    // Reaching the item or one of its descendants, such as a part inside a button, ends the
    // search; any other taker would get the press instead.
    for (QGraphicsItem *top : under) {
        if (!(top->acceptedMouseButtons() & Qt::LeftButton))
            continue;
        if (top == item || item->isAncestorOf(top))
            break;
        return fail(QStringLiteral("cannot click %1: %2 covers it").arg(what, describe(top)));
    }
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

// Starts at the centre of the visible part and ends exactly `delta` away, in viewport pixels.
// Unlike click(), it does not look for other items covering the starting point.
bool UiDriver::drag(QGraphicsItem *item, const QPoint &delta)
{
    if (!item)
        return fail(QStringLiteral("drag: no item"));
    if (!waitForIdle())
        return false;
    const QRectF area = visibleSceneRect(item);
    if (!item->isVisible() || area.isEmpty() || !reachable(item))
        return fail(QStringLiteral("cannot drag %1: it is not on screen").arg(describe(item)));
    const QPoint from = m_view->mapFromScene(area.center());
    QWidget *viewport = m_view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    // QTest::mouseMove does not carry the pressed button.
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps rounding from adding up: for a delta of 5 the last
        // step is 5 * 8 / 8 = 5, while 5 / 8 rounds to 1 and would end at 8.
        const QPoint at = from + delta * i / steps;
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + delta);
    return true;
}

bool UiDriver::click(const QString &objectNameOrText)
{
    QGraphicsWidget *w = find(objectNameOrText);
    if (!w)
        return fail(QStringLiteral("nothing on screen is called or reads '%1'").arg(objectNameOrText));
    return click(w);
}

bool UiDriver::type(QGraphicsItem *item, const QString &text)
{
    if (!item)
        return fail(QStringLiteral("type: no item"));
    if (!scene()->isActive())
        return fail(QStringLiteral("type: the window is not active, keys would go nowhere"));
    // Focus on a descendant counts as well, since a control may hand it to an inner item.
    const auto holdsFocus = [item](QGraphicsItem *focus) {
        return focus && (focus == item || item->isAncestorOf(focus));
    };
    // An item that already has the focus is not clicked again.
    if (!holdsFocus(scene()->focusItem()) && !click(item))
        return false;
    // click() only shows that the events were sent, so the focus is checked again before typing;
    // otherwise the keys could land in another item.
    if (!holdsFocus(scene()->focusItem()))
        return fail(QStringLiteral("%1 did not take the focus").arg(describe(item)));
    QTest::keyClicks(m_view, text);
    return true;
}

bool UiDriver::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (!m_view)
        return fail(QStringLiteral("no view"));
    // Keys go to the view itself: the viewport would take Tab for widget focus.
    QTest::keyClick(m_view, key, modifiers);
    return true;
}

bool UiDriver::pressReturn()
{
    return pressKey(Qt::Key_Return);
}

bool UiDriver::focusNext()
{
    return pressKey(Qt::Key_Tab);
}

// Looks before each press and once more after the last, so a limit of 3 allows three presses and
// four looks, and a limit of 0 only checks the present focus.
bool UiDriver::tabTo(QGraphicsItem *target, int limit)
{
    for (int i = 0; i < limit; ++i) {
        if (scene()->focusItem() == target)
            return true;
        pressKey(Qt::Key_Tab);
        waitForIdle();
    }
    if (scene()->focusItem() == target)
        return true;
    return fail(QStringLiteral("%1 Tab presses never reached %2").arg(limit).arg(describe(target)));
}

bool UiDriver::clickActionKey()
{
    // The bar's own action key is preferred. A hidden bar is a failure and does not fall back to
    // Return; that path serves views without such a bar, and only while a software keyboard is up.
    if (auto *window = qobject_cast<MApplicationWindow *>(m_view)) {
        if (auto *bar = qobject_cast<MInputPanelBar *>(window->inputPanelBar())) {
            if (!bar->isVisible())
                return fail(QStringLiteral("the input panel bar is not shown"));
            return click(bar->actionKey());
        }
    }
    if (!MInputMethodState::instance()->isSoftwareInputPanelVisible())
        return fail(QStringLiteral("no software keyboard is up"));
    return pressReturn();
}

bool UiDriver::screenshot(const QString &path)
{
    if (!m_view)
        return fail(QStringLiteral("no view"));
    // The result is ignored, so a picture is taken even if windows are still moving. In that case
    // lastError() holds the wait's message although this returns true.
    waitForIdle();
    const QImage image = m_view->grab().toImage();
    if (image.isNull())
        return fail(QStringLiteral("the view gave no picture"));
    // The format is fixed, so the file is a PNG whatever its suffix.
    if (!image.save(path, "PNG"))
        return fail(QStringLiteral("could not write %1").arg(path));
    return true;
}
