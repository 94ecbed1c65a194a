/*
 * Lays out a navigation bar, a tool bar and a keyboard bar around the current page and gives the
 * scene manager the area left over. Page changes arrive through setCurrentPage(), which watches
 * the page's model and action events. Action changes go through rebuildToolBar() first and then
 * updateChrome(), since the tool bar's visibility depends on what was placed. Orientation, modal
 * windows and the keyboard need only updateChrome(). Widgets of widget actions are borrowed from
 * the page, so they have to be handed back before the page or the scene goes.
 */
#include "mapplicationwindow.h"

#include "maction.h"
#include "mapplicationpage.h"
#include "minputmethodstate.h"
#include "minputpanelbar.h"
#include "mlabel.h"
#include "mscenemanager.h"
#include "mwindowchrome_p.h"

#include <QGraphicsLinearLayout>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPointer>

namespace {
constexpr qreal ChromeLayer = 100;
// The keyboard's bar stays above sheets and dialogs, below banners.
constexpr qreal KeyboardLayer = 900;
constexpr qreal DefaultBarHeight = 70;

// Ordered by use: a window is appended when constructed and moved to the end when shown, so the
// last entry is the active one.
QList<MApplicationWindow *> &windows()
{
    static QList<MApplicationWindow *> list;
    return list;
}

// Asks for the preferred height at the given width, as a bar may need more height when narrow. A
// hint of zero or less gives 70.
qreal barHeight(QGraphicsWidget *bar, qreal width)
{
    const qreal h = bar->effectiveSizeHint(Qt::PreferredSize, QSizeF(width, -1)).height();
    return h > 0 ? h : DefaultBarHeight;
}

// A plain QAction has no location, so it is left out, as are hidden actions and those meant for a
// menu.
bool onToolBar(const QAction *action)
{
    const auto *a = qobject_cast<const MAction *>(action);
    return a && a->location() == MAction::ToolBarLocation && a->isVisible();
}
} // namespace

struct MApplicationWindow::Private {
    MNavigationBar *navigationBar = nullptr;
    MToolBar *toolBar = nullptr;
    QPointer<QGraphicsWidget> inputPanelBar;
    // The keyboard's own bar is made when the keyboard first comes (or when
    // asked for), not with the window: it shows only with the keyboard.
    bool keyboardBarPending = true;
    QPointer<MApplicationPage> page;
    QMetaObject::Connection pageModelConnection;
    // What the tool bar shows: buttons of its own for plain actions, and the
    // widgets of widget actions, borrowed from the page.
    struct Placed {
        // Goes null if the action is destroyed, which makes the comparison in rebuildToolBar()
        // fail and forces a rebuild.
        QPointer<QAction> action;
        QPointer<QGraphicsWidget> widget;
        bool borrowed = false;
    };
    QList<Placed> placed;
    // The page the borrowed widgets go back to; compared and used as an item only.
    QGraphicsItem *lender = nullptr;
    // Tells whether the page behind the raw lender pointer still exists; lender may be used as a
    // parent only while this is set.
    QPointer<QObject> lenderObject;
};

MApplicationWindow::MApplicationWindow(QWidget *parent)
    : MWindow(parent)
    , d(new Private)
{
    windows().append(this);
    // The tool bar has to exist before the first updateChrome(), which uses it without a null
    // check. The navigation bar is checked there and can wait.
    d->toolBar = new MToolBar;
    d->toolBar->setZValue(ChromeLayer);
    d->toolBar->hide();
    scene()->addItem(d->toolBar);

    connect(sceneManager(), &MSceneManager::pageChanged, this, &MApplicationWindow::setCurrentPage);
    connect(sceneManager(), &MSceneManager::orientationChanged, this, &MApplicationWindow::updateChrome);
    // A sheet or dialog puts the keyboard's bar at the very bottom.
    connect(sceneManager(), &MSceneManager::sceneWindowsChanged, this, &MApplicationWindow::updateChrome);
    connect(MInputMethodState::instance(), &MInputMethodState::inputPanelVisibilityChanged, this,
            &MApplicationWindow::updateChrome);
    updateChrome();
}

MApplicationWindow::~MApplicationWindow()
{
    windows().removeAll(this);
    // Borrowed widgets go home before the scene and its pages go.
    setCurrentPage(nullptr);
    disconnect(sceneManager(), nullptr, this, nullptr);
    // Fields losing or taking the focus while the scene goes must not reach us.
    disconnect(MInputMethodState::instance(), nullptr, this, nullptr);
    if (d->inputPanelBar)
        disconnect(d->inputPanelBar, nullptr, this, nullptr);
    // The slots use d, so it goes only after the connections that could still call them are cut.
    delete d;
}

MApplicationWindow *MApplicationWindow::activeWindow()
{
    return windows().isEmpty() ? nullptr : windows().last();
}

void MApplicationWindow::showEvent(QShowEvent *event)
{
    MWindow::showEvent(event);
    // With windows A and B in that order, showing A gives B, A, and activeWindow() then returns A.
    windows().removeAll(this);
    windows().append(this);
}

MApplicationPage *MApplicationWindow::currentPage() const
{
    return d->page;
}

bool MApplicationWindow::isNavigationBarVisible() const
{
    return d->navigationBar && d->navigationBar->isVisible();
}

bool MApplicationWindow::isToolBarVisible() const
{
    return d->toolBar->isVisible();
}

void MApplicationWindow::setInputPanelBar(QGraphicsWidget *bar)
{
    // Cleared before anything else, so that updateChrome() below does not make a bar again and
    // recurse. It also means that passing null turns off the automatic keyboard bar.
    d->keyboardBarPending = false;
    if (bar == d->inputPanelBar)
        return;
    // The window owns the bar it was given: replacing it deletes the old one.
    delete d->inputPanelBar.data();
    d->inputPanelBar = bar;
    if (bar) {
        // As a top-level item its z value is compared with the other bars', and its geometry is in
        // scene coordinates.
        bar->setParentItem(nullptr);
        if (bar->scene() != scene())
            scene()->addItem(bar);
        bar->setZValue(KeyboardLayer);
        // The keyboard's own bar knows when it is wanted.
        if (auto *keys = qobject_cast<MInputPanelBar *>(bar))
            connect(keys, &MInputPanelBar::shownChanged, this, &MApplicationWindow::updateChrome);
    }
    updateChrome();
}

QGraphicsWidget *MApplicationWindow::inputPanelBar() const
{
    // Asking for the bar counts as needing it, so this getter may create it and run a layout.
    if (d->keyboardBarPending)
        const_cast<MApplicationWindow *>(this)->setInputPanelBar(new MInputPanelBar);
    return d->inputPanelBar;
}

void MApplicationWindow::setCurrentPage(MApplicationPage *page)
{
    // A null page can equal d->page because the old page was destroyed. If its buttons are still
    // placed, the call must go on to clear them.
    if (page == d->page && (page || d->placed.isEmpty()))
        return;
    if (d->page) {
        d->page->removeEventFilter(this);
        disconnect(d->pageModelConnection);
    }
    d->page = page;
    if (page) {
        page->installEventFilter(this);
        d->pageModelConnection = connect(page->model(), &MWidgetModel::modified, this,
                                         &MApplicationWindow::updateChrome);
    }
    // The tool bar is filled before the layout that measures it, and pageChanged() goes out last,
    // when the bars already match the new page.
    rebuildToolBar();
    updateChrome();
    Q_EMIT pageChanged(page);
}

bool MApplicationWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->page.data()) {
        switch (event->type()) {
        case QEvent::ActionAdded:
        case QEvent::ActionRemoved:
        case QEvent::ActionChanged:
            rebuildToolBar();
            updateChrome();
            break;
        default:
            break;
        }
    }
    return MWindow::eventFilter(watched, event);
}

// Compares the page's visible tool bar actions with those already placed. The same list in the
// same order from the same page only gets its looks refreshed; otherwise everything placed is
// removed and the bar is filled again from the page's actions.
void MApplicationWindow::rebuildToolBar()
{
    QGraphicsLinearLayout *layout = d->toolBar->buttonLayout();
    // Same actions as shown: only their looks changed.
    QList<QAction *> wanted;
    if (d->page) {
        const QList<QAction *> actions = d->page->actions();
        for (QAction *a : actions) {
            if (onToolBar(a))
                wanted << a;
        }
    }
    QList<QAction *> shown;
    for (const Private::Placed &p : qAsConst(d->placed))
        shown << p.action.data();
    if (wanted == shown && d->lender == d->page.data()) {
        for (const Private::Placed &p : qAsConst(d->placed)) {
            if (!p.widget || !p.action)
                continue;
            p.widget->setEnabled(p.action->isEnabled());
            // Only buttons made here take the action's text. A borrowed widget keeps its own
            // content and may not be an MButton, so the cast below would be wrong for it.
            if (!p.borrowed)
                static_cast<MButton *>(p.widget.data())->setText(p.action->text());
        }
        return;
    }

    for (const Private::Placed &p : qAsConst(d->placed)) {
        QGraphicsWidget *w = p.widget;
        if (!w)
            continue;
        layout->removeItem(w);
        w->hide();
        if (!p.borrowed) {
            // It may be the button whose click got us here.
            w->setParentItem(nullptr);
            w->deleteLater();
        } else if (d->lenderObject) {
            // The widget returns to its page hidden, and is shown again when the page's actions
            // are next placed.
            w->setParentItem(d->lender);
        } else {
            // The page is gone, so there is no parent to give the borrowed widget back to.
            delete w;
        }
    }
    d->placed.clear();
    // Recorded even when no action is wanted, so the next call can tell whether the page has
    // changed.
    d->lender = d->page.data();
    d->lenderObject = d->page.data();

    for (QAction *a : qAsConst(wanted)) {
        Private::Placed p;
        p.action = a;
        auto *widgetAction = qobject_cast<MWidgetAction *>(a);
        if (widgetAction && widgetAction->widget()) {
            p.widget = widgetAction->widget();
            p.borrowed = true;
        } else {
            // Also used for a widget action that has no widget set.
            auto *button = new MButton(a->text());
            // The cast holds because onToolBar() let through only MAction objects.
            const QString style = static_cast<MAction *>(a)->styleName();
            button->setStyleName(style.isEmpty() ? QStringLiteral("ToolBarButton") : style);
            connect(button, &MButton::clicked, a, &QAction::trigger);
            p.widget = button;
        }
        p.widget->setParentItem(d->toolBar);
        p.widget->setEnabled(a->isEnabled());
        p.widget->show();
        layout->addItem(p.widget);
        layout->setAlignment(p.widget, Qt::AlignCenter);
        d->placed << p;
    }
}

// Works inwards from the edges: top and bottom start at the full height, and each shown bar takes
// its share. With a height of 800, two bars of 70 and a keyboard bar of 200, the tool bar starts
// at 730, the keyboard bar at 530, and the page gets 70 to 530. Under a modal window the keyboard
// bar starts at 600 instead and the page keeps 70 to 730.
void MApplicationWindow::updateChrome()
{
    if (d->keyboardBarPending && MInputMethodState::instance()->isSoftwareInputPanelVisible()) {
        // Places itself and comes back here.
        setInputPanelBar(new MInputPanelBar);
        return;
    }
    const QSizeF size = visibleSceneSize();
    MApplicationPage *page = d->page;
    qreal top = 0;
    qreal bottom = size.height();

    const bool navigationShown = page && page->componentDisplayMode(MApplicationPage::NavigationBar)
                                             != MApplicationPageModel::Hide;
    // Made when a page first shows it: pages that hide it (a whole setup) never pay for it.
    if (navigationShown && !d->navigationBar) {
        d->navigationBar = new MNavigationBar;
        d->navigationBar->setZValue(ChromeLayer);
        scene()->addItem(d->navigationBar);
        connect(d->navigationBar->escapeButton(), &MButton::clicked, this, &MApplicationWindow::escapeClicked);
    }
    if (d->navigationBar)
        d->navigationBar->setVisible(navigationShown);
    if (navigationShown) {
        const qreal h = barHeight(d->navigationBar, size.width());
        d->navigationBar->setGeometry(QRectF(0, 0, size.width(), h));
        top = h;
        d->navigationBar->titleLabel()->setText(page->title());
        const MApplicationPageModel::PageEscapeMode mode = page->escapeMode();
        // With no page to go back to, an EscapeAuto page gets the close look. An EscapeManualBack
        // page never does, since it handles back itself.
        const bool root = sceneManager()->pageHistory().isEmpty();
        d->navigationBar->setCloseLook(mode == MApplicationPageModel::EscapeCloseWindow
                                       || (root && mode == MApplicationPageModel::EscapeAuto));
        d->navigationBar->escapeButton()->setVisible(
            page->componentDisplayMode(MApplicationPage::EscapeButton) != MApplicationPageModel::Hide);
    }

    const bool toolsShown = page && !d->placed.isEmpty();
    d->toolBar->setVisible(toolsShown);
    if (toolsShown) {
        const qreal h = barHeight(d->toolBar, size.width());
        d->toolBar->setGeometry(QRectF(0, size.height() - h, size.width(), h));
        bottom -= h;
    }

    if (QGraphicsWidget *bar = d->inputPanelBar) {
        bool barShown = bar->isVisible();
        // Any other bar has no say in when it shows and simply follows the software keyboard.
        if (!qobject_cast<MInputPanelBar *>(bar)) {
            barShown = MInputMethodState::instance()->isSoftwareInputPanelVisible();
            bar->setVisible(barShown);
        }
        if (barShown) {
            const qreal h = barHeight(bar, size.width());
            const bool overModal = sceneManager()->modalSceneWindow() != nullptr;
            bar->setGeometry(QRectF(0, (overModal ? size.height() : bottom) - h, size.width(), h));
            if (!overModal)
                bottom -= h;
        }
    }
    // Bars taller than the window together would give a negative height, so it stops at zero.
    sceneManager()->setPageArea(QRectF(0, top, size.width(), qMax<qreal>(0, bottom - top)));
}

void MApplicationWindow::keyPressEvent(QKeyEvent *event)
{
    MWindow::keyPressEvent(event);
    // The base class goes first; a key it accepted, or Escape under a modal window, is not handled
    // here.
    if (event->isAccepted() || event->key() != Qt::Key_Escape || sceneManager()->modalSceneWindow())
        return;
    if (d->page && d->page->sceneWindowState() == MSceneWindow::Appeared
        && d->page->escapeMode() == MApplicationPageModel::EscapeCloseWindow) {
        event->accept();
        close();
    }
}

void MApplicationWindow::escapeClicked()
{
    MApplicationPage *page = d->page;
    if (!page)
        return;
    // Follows the look the button has now, not the escape mode, so a button that looks like close
    // does close. Otherwise the page's signal lets its own mode decide.
    if (d->navigationBar && d->navigationBar->closeLook())
        close();
    else
        Q_EMIT page->backButtonClicked();
}
