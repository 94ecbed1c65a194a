#include "mwindow.h"

#include "mscenemanager.h"

#include "maccessible.h"
#include "mcombobox.h"
#include "minputmode.h"
#include "mtextedit.h"
#include "mapplicationpage.h"

#include <QGraphicsScene>
#include <QGuiApplication>
#include <QScreen>
#include <QGraphicsWidget>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QShowEvent>

#include <algorithm>

struct MWindow::Private {
    MSceneManager *manager = nullptr;
};

MWindow::MWindow(QWidget *parent)
    : QGraphicsView(parent)
    , d(new Private)
{
    auto *scene = new QGraphicsScene(this);
    d->manager = new MSceneManager(scene, scene);
    setScene(scene);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundBrush(Qt::black);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Only what changed is repainted: a turning spinner must not repaint the whole page each frame.
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setAlignment(Qt::AlignCenter);
    connect(d->manager, &MSceneManager::orientationAngleChanged, this, [this](M::OrientationAngle angle) {
        // A window of its own on a desktop turns with the scene; on a fixed
        // screen the picture turns instead.
        const QSize room = size();
        const bool roomPortrait = room.height() > room.width();
        // Only a free-standing window whose shape disagrees with the new orientation is resized:
        // an 800 by 480 window turning to portrait asks for 480 by 800. Embedded, maximized and
        // full-screen windows keep their size.
        if (isWindow() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            && roomPortrait != (orientation() == M::Portrait))
            fitToScreen(room.transposed());
        // Needed even after a resize was requested, because the size may not have changed and then
        // no resizeEvent() follows. The signal goes out afterwards, so listeners find the new
        // transform in place.
        updateTransform();
        Q_EMIT orientationAngleChanged(angle);
    });
    connect(d->manager, &MSceneManager::orientationChanged, this, &MWindow::orientationChanged);
    // Both calls use d->manager, so they come after its creation.
    fitToScreen(d->manager->visibleSceneSize(M::Landscape));
    updateTransform();
    MAccessible::install();
    // A screen reader follows the keyboard focus.
    connect(scene, &QGraphicsScene::focusItemChanged, this, [](QGraphicsItem *focus) {
        // The event needs a QObject, so focus on a plain graphics item is not reported; nothing is
        // built either while no accessibility client is active.
        if (!QAccessible::isActive() || !focus || !focus->toGraphicsObject())
            return;
        QAccessibleEvent event(focus->toGraphicsObject(), QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    });
}

// Shrinks but never enlarges, keeping the proportions: 800 by 480 in a room of 400 by 400 gives
// 400 by 240. An empty size on either side returns the wanted size unchanged, as there is no ratio
// to work with.
QSize MWindow::fittedSize(const QSize &wanted, const QSize &room)
{
    if (wanted.isEmpty() || room.isEmpty() || (wanted.width() <= room.width() && wanted.height() <= room.height()))
        return wanted;
    return wanted.scaled(room, Qt::KeepAspectRatio);
}

void MWindow::fitToScreen(const QSize &wanted)
{
    QSize size = wanted;
    // A screen without a display behind it has nothing to fit.
    QScreen *screen = this->screen();
    if (screen && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        QSize room = screen->availableGeometry().size();
        // The frame's bars, known once shown; a usual title bar before.
        const QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(8, 40);
        // Before the first show, a 1280 by 800 screen leaves 1272 by 760 for the content.
        room -= frame;
        size = fittedSize(wanted, room);
    }
    resize(size);
}

MWindow::~MWindow()
{
    // The scene's windows go while the view is still whole.
    disconnect(d->manager, nullptr, this, nullptr);
    // As a child of the view, the scene would otherwise be deleted by the QObject destructor,
    // after d and the QGraphicsView part are gone. The disconnect comes first so that signals sent
    // during the teardown don't run the handlers above.
    delete scene();
    delete d;
}

MSceneManager *MWindow::sceneManager() const
{
    return d->manager;
}

M::Orientation MWindow::orientation() const
{
    return d->manager->orientation();
}

M::OrientationAngle MWindow::orientationAngle() const
{
    return d->manager->orientationAngle();
}

QSize MWindow::visibleSceneSize() const
{
    return d->manager->visibleSceneSize();
}

void MWindow::setOrientationAngle(M::OrientationAngle angle)
{
    d->manager->setOrientationAngle(angle);
}

// Fits the whole visible scene into the viewport. For a 480 by 800 scene at 90 degrees, an 800 by
// 480 viewport turns the picture by 90 and compares the transposed size, giving scale 1; a 480 by
// 800 viewport needs no turn and also gives scale 1.
void MWindow::updateTransform()
{
    const QSizeF logical = d->manager->visibleSceneSize();
    const QSizeF room = viewport()->size();
    // The angle is measured from a landscape screen; a portrait one is a quarter
    // turn along already.
    const int native = room.height() > room.width() ? 90 : 0;
    // Adding 360 keeps the remainder from going negative: angle 0 on a portrait viewport gives
    // 270, not -90.
    const int angle = (d->manager->orientationAngle() - native + 360) % 360;
    const bool turned = angle == 90 || angle == 270;
    const QSizeF shown = turned ? logical.transposed() : logical;
    // The smaller ratio lets both sides fit; what is left over shows the black background.
    const qreal scale = qMin(room.width() / shown.width(), room.height() / shown.height());
    QTransform t;
    t.rotate(angle);
    t.scale(scale, scale);
    setTransform(t);
    // Centres in scene coordinates, so the size goes in untransposed.
    centerOn(QRectF(QPointF(), logical).center());
}

void MWindow::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    updateTransform();
}

namespace {
// Layout requests are posted, and each pass may ask for its parent's layout
// in turn: a few passes run what one change of a row sets off.
void settleLayouts()
{
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}
} // namespace

void MWindow::showEvent(QShowEvent *event)
{
    // Run before the window maps, the first picture is of the laid-out page,
    // not one of its own before it.
    if (!event->spontaneous())
        settleLayouts();
    QGraphicsView::showEvent(event);
}

void MWindow::keyPressEvent(QKeyEvent *event)
{
    // Tested before the scene sees the key, so an item with the focus can't use F11 or Ctrl+R for
    // itself.
    const bool turnKey = event->key() == Qt::Key_F11
                         || (event->key() == Qt::Key_R && (event->modifiers() & Qt::ControlModifier));
    if (turnKey) {
        setOrientationAngle(orientation() == M::Landscape ? M::Angle90 : M::Angle0);
        event->accept();
        return;
    }
    // The focused item gets Escape first. Only when it is left unaccepted does the manager try to
    // go back, and if that fails too the event stays unaccepted.
    QGraphicsView::keyPressEvent(event);
    if (!event->isAccepted() && event->key() == Qt::Key_Escape && d->manager->requestBack())
        event->accept();
}

namespace {
void collectStops(QGraphicsItem *item, QList<QGraphicsWidget *> &stops)
{
    for (QGraphicsItem *child : item->childItems()) {
        // Skips the whole subtree, not just this child. Plain items that aren't widgets are still
        // searched for widgets below them.
        if (!child->isVisible() || !child->isEnabled())
            continue;
        if (child->isWidget()) {
            auto *w = static_cast<QGraphicsWidget *>(child);
            if ((w->flags() & QGraphicsItem::ItemIsFocusable) && (w->focusPolicy() & Qt::TabFocus))
                stops << w;
        }
        collectStops(child, stops);
    }
}

// Top to bottom; items whose tops lie within a few pixels form a row, read
// in the root's direction.
void sortStops(QGraphicsItem *root, QList<QGraphicsWidget *> &stops)
{
    // Every rectangle is mapped into the root's coordinates, so widgets nested at different depths
    // can be compared.
    const auto rectOf = [root](QGraphicsWidget *w) { return w->mapRectToItem(root, w->rect()); };
    // Rows are cut from neighbouring entries below, so the list must be in top order first. The
    // stable sort leaves widgets at the same height in their found order.
    std::stable_sort(stops.begin(), stops.end(),
                     [&](QGraphicsWidget *a, QGraphicsWidget *b) { return rectOf(a).top() < rectOf(b).top(); });
    const bool rtl = root->isWidget() && static_cast<QGraphicsWidget *>(root)->layoutDirection() == Qt::RightToLeft;
    constexpr qreal RowTolerance = 8;
    for (int start = 0; start < stops.size();) {
        int end = start + 1;
        const qreal top = rectOf(stops.at(start)).top();
        // Measured from the first widget of the row, not from the previous one, so small steps
        // can't chain into one long row: tops 0, 5 and 9 give a row of 0 and 5, and 9 starts the
        // next.
        while (end < stops.size() && rectOf(stops.at(end)).top() - top < RowTolerance)
            ++end;
        std::stable_sort(stops.begin() + start, stops.begin() + end, [&](QGraphicsWidget *a, QGraphicsWidget *b) {
            return rtl ? rectOf(a).right() > rectOf(b).right() : rectOf(a).left() < rectOf(b).left();
        });
        start = end;
    }
}
} // namespace

// Returns the stops in the order of the item tree, without the item itself; tabStops() adds the
// root and does the sorting.
QList<QGraphicsWidget *> MWindow::tabStopsBelow(QGraphicsItem *item)
{
    QList<QGraphicsWidget *> stops;
    collectStops(item, stops);
    return stops;
}

QList<QGraphicsWidget *> MWindow::tabStops() const
{
    QList<QGraphicsWidget *> stops;
    QGraphicsScene *s = scene();
    if (!s)
        return stops;
    QList<QGraphicsItem *> roots;
    // A modal window becomes the only root, so Tab can't reach anything behind it.
    if (MSceneWindow *modal = d->manager->modalSceneWindow()) {
        roots << modal;
    } else {
        MApplicationPage *page = d->manager->currentPage();
        const QList<QGraphicsItem *> items = s->items();
        for (QGraphicsItem *item : items) {
            // Children are found later through their top-level item; listing them here too would
            // give duplicate stops.
            if (item->parentItem() || !item->isVisible())
                continue;
            if (item->isWidget()) {
                // Null for items that aren't scene windows; those stay in as roots.
                auto *window = qobject_cast<MSceneWindow *>(static_cast<QGraphicsWidget *>(item));
                // Other pages are covered; banners only tell.
                if (window && window != page
                    && (window->windowType() == MSceneWindow::ApplicationPage
                        || window->windowType() == MSceneWindow::InfoBanner))
                    continue;
            }
            roots << item;
        }
        // Orders whole roots by their top edge; equal tops keep the scene's stacking order.
        std::stable_sort(roots.begin(), roots.end(), [](QGraphicsItem *a, QGraphicsItem *b) {
            return a->sceneBoundingRect().top() < b->sceneBoundingRect().top();
        });
    }
    for (QGraphicsItem *root : qAsConst(roots)) {
        QList<QGraphicsWidget *> part;
        if (root->isWidget()) {
            auto *w = static_cast<QGraphicsWidget *>(root);
            // Tests the root here because the search below covers only its descendants.
            if ((w->flags() & QGraphicsItem::ItemIsFocusable) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled())
                part << w;
        }
        part << tabStopsBelow(root);
        // Sorted root by root, so stops of separate windows that overlap on screen don't mix.
        sortStops(root, part);
        stops << part;
    }
    return stops;
}

bool MWindow::focusNextStop(bool next)
{
    const QList<QGraphicsWidget *> stops = tabStops();
    if (stops.isEmpty() || !scene())
        return false;
    QGraphicsItem *focus = scene()->focusItem();
    // The stop itself, else the stop holding the focus (a row holds its switch).
    int index = stops.indexOf(static_cast<QGraphicsWidget *>(focus && focus->isWidget() ? focus : nullptr));
    for (int i = stops.size() - 1; i >= 0 && index < 0; --i) {
        if (focus && stops.at(i)->isAncestorOf(focus))
            index = i;
    }
    if (index < 0)
        index = next ? 0 : stops.size() - 1;
    else
        index = (index + (next ? 1 : stops.size() - 1)) % stops.size();
    stops.at(index)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool MWindow::event(QEvent *event)
{
    if (event->type() == QEvent::UpdateRequest && scene()) {
        // A picture is about to be drawn: the layouts a change asked for, and
        // the repaints they make (the scene queues those), go into this one
        // rather than into a picture each after it.
        settleLayouts();
        QCoreApplication::sendPostedEvents(scene(), QEvent::MetaCall);
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Typing into a field is not moving about by keyboard.
        if (tab || !dynamic_cast<MTextEdit *>(scene()->focusItem()))
            MInputMode::setKeyboardInUse(scene(), true);
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // An open choice list closes first; the walk goes on from its box.
            QGraphicsItem *focus = scene()->focusItem();
            auto *popup = qobject_cast<MComboBoxPopup *>(focus ? focus->toGraphicsObject() : nullptr);
            if (popup && popup->comboBox())
                popup->comboBox()->hidePopup();
            // The window keeps Tab to itself: it never leaves for other widgets.
            focusNextStop(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            event->accept();
            return true;
        }
    }
    return QGraphicsView::event(event);
}

bool MWindow::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        MInputMode::setKeyboardInUse(scene(), false);
        break;
    default:
        break;
    }
    return QGraphicsView::viewportEvent(event);
}
