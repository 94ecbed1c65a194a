/*
 * Builds a page around one scrolling viewport and keeps its state partly in the page model (title,
 * display modes, escape mode) and partly in a private struct (content flags, cancel targets, focus
 * option). Emitting backButtonClicked drives leaving the page: the constructor connects it to a
 * handler that acts on the model's escape mode. Each appearance can move focus to an empty field,
 * at once in an active scene or through a one-shot event filter in an inactive one. Content is
 * built by a guarded call to createContent(), which subclasses override.
 */
#include "mapplicationpage.h"

#include "mbutton.h"
#include "minputmode.h"
#include "mpannableviewport.h"
#include "mtextedit.h"
#include "mwindow.h"

#include <QAction>
#include <QGraphicsLinearLayout>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>
#include <QTimer>

#include <functional>

#include <algorithm>

namespace {
// Runs `then` once, after the scene has become active.
class FirstActivation : public QObject
{
public:
    // The scene is the parent, so a waiter whose scene is destroyed before it becomes active goes
    // with it and the callback is dropped.
    FirstActivation(QGraphicsScene *scene, std::function<void()> then)
        : QObject(scene)
        , m_then(std::move(then))
    {
        scene->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate) {
            // The scene counts itself active only once it has handled the event.
            QTimer::singleShot(0, parent(), m_then);
            // Deferred because the filter is still running. The timer holds its own copy of the
            // callback, so it does not depend on this object surviving.
            deleteLater();
        }
        // Returning false lets the scene receive the event, which it needs in order to become
        // active.
        return false;
    }

private:
    std::function<void()> m_then;
};
} // namespace

struct MApplicationPage::Private {
    // A child item of the page, which deletes it; the destructor of the page frees just this
    // struct.
    MPannableViewport *viewport = nullptr;
    bool contentCreated = false;
    bool creatingContent = false;
    QPointer<MButton> cancelButton;
    QPointer<QAction> cancelAction;
    bool focusFirstEmptyField = false;
};

MApplicationPage::MApplicationPage(QGraphicsItem *parent)
    : MSceneWindow(ApplicationPage, new MApplicationPageModel, parent)
    , d(new Private)
{
    auto *layout = new QGraphicsLinearLayout(Qt::Vertical, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    d->viewport = new MPannableViewport(this);
    layout->addItem(d->viewport);
    // Connected before any outside listener can be, so with direct connections the escape mode is
    // acted on before their slots run.
    connect(this, &MApplicationPage::backButtonClicked, this, &MApplicationPage::backRequested);
    connect(this, &MSceneWindow::appeared, this, [this] {
        if (!d->focusFirstEmptyField || !scene())
            return;
        if (scene()->isActive()) {
            focusFirstEmptyField();
            return;
        }
        // An inactive scene would keep the focus back and hand it over, with the
        // keyboard, at the first tap: wait until the window is active.
        QPointer<MApplicationPage> page(this);
        // The waiter belongs to the scene and can outlive the page, hence the guarded pointer. The
        // state check covers a page that is still alive but has left the screen in the meantime.
        auto *waiter = new FirstActivation(scene(), [page] {
            if (page && page->sceneWindowState() == MSceneWindow::Appeared)
                page->focusFirstEmptyField();
        });
        Q_UNUSED(waiter)
    });
}

void MApplicationPage::focusFirstEmptyField()
{
    QGraphicsItem *focus = scene() ? scene()->focusItem() : nullptr;
    if (focus && isAncestorOf(focus))
        return;
    QList<QGraphicsWidget *> stops = MWindow::tabStopsBelow(this);
    // Orders the stops from top to bottom as laid out in the scene; the stable sort keeps tab
    // order among equals. Tops of 120, 40 and 40 become 40, 40, 120, with the two at 40 in their
    // former order.
    std::stable_sort(stops.begin(), stops.end(), [](QGraphicsWidget *a, QGraphicsWidget *b) {
        return a->sceneBoundingRect().top() < b->sceneBoundingRect().top();
    });
    for (QGraphicsWidget *stop : qAsConst(stops)) {
        auto *edit = qobject_cast<MTextEdit *>(stop);
        if (edit && !edit->isReadOnly() && edit->text().isEmpty()) {
            // The software keyboard would cover the page before the user asked for it.
            MInputMode::focusWithoutPanel(edit);
            return;
        }
    }
}

// Read at each appearance, so turning it on while the page is already shown moves no focus until
// the page appears again.
void MApplicationPage::setFocusFirstEmptyField(bool on)
{
    d->focusFirstEmptyField = on;
}

MApplicationPage::~MApplicationPage()
{
    // The window and others hold the current page by this type.
    leaveSceneManager();
    // Comes after leaving the scene manager, so page methods called during that step still find
    // their state.
    delete d;
}

MApplicationPageModel *MApplicationPage::model()
{
    // The cast relies on the constructor handing an MApplicationPageModel to the base class.
    return static_cast<MApplicationPageModel *>(MSceneWindow::model());
}

const MApplicationPageModel *MApplicationPage::model() const
{
    return static_cast<const MApplicationPageModel *>(MSceneWindow::model());
}

QGraphicsWidget *MApplicationPage::centralWidget()
{
    if (!d->viewport->widget())
        d->viewport->setWidget(new QGraphicsWidget);
    return d->viewport->widget();
}

void MApplicationPage::setCentralWidget(QGraphicsWidget *centralWidget)
{
    QGraphicsWidget *old = d->viewport->widget();
    // Without this check, setting the current widget again would delete the widget still in use.
    if (old == centralWidget)
        return;
    d->viewport->setWidget(centralWidget);
    // Deleted after the viewport has been given the replacement, so the viewport is not asked to
    // swap out a dead widget.
    delete old;
}

MPannableViewport *MApplicationPage::pannableViewport()
{
    return d->viewport;
}

QString MApplicationPage::title() const
{
    return model()->title();
}

void MApplicationPage::setTitle(const QString &title)
{
    model()->setTitle(title);
}

// Components left out of the flags keep their mode: HomeButton | NavigationBar (0x5) leaves the
// escape button as it was.
void MApplicationPage::setComponentsDisplayMode(Components components,
                                                MApplicationPageModel::ComponentDisplayMode displayMode)
{
    if (components & HomeButton)
        model()->setHomeButtonDisplayMode(displayMode);
    if (components & EscapeButton)
        model()->setEscapeButtonDisplayMode(displayMode);
    if (components & NavigationBar)
        model()->setNavigationBarDisplayMode(displayMode);
}

MApplicationPageModel::ComponentDisplayMode MApplicationPage::componentDisplayMode(Component component) const
{
    switch (component) {
    case HomeButton: return model()->homeButtonDisplayMode();
    case EscapeButton: return model()->escapeButtonDisplayMode();
    case NavigationBar: return model()->navigationBarDisplayMode();
    // Reached by a value that is not one single component, such as AllComponents (0x7).
    default: return MApplicationPageModel::Show;
    }
}

MApplicationPageModel::PageEscapeMode MApplicationPage::escapeMode() const
{
    return model()->escapeMode();
}

void MApplicationPage::setEscapeMode(MApplicationPageModel::PageEscapeMode mode)
{
    model()->setEscapeMode(mode);
}

void MApplicationPage::setCancelButton(MButton *button)
{
    d->cancelButton = button;
}

MButton *MApplicationPage::cancelButton() const
{
    return d->cancelButton;
}

void MApplicationPage::setCancelAction(QAction *action)
{
    d->cancelAction = action;
}

QAction *MApplicationPage::cancelAction() const
{
    return d->cancelAction;
}

bool MApplicationPage::isContentCreated() const
{
    return d->contentCreated;
}

void MApplicationPage::createContent()
{
}

void MApplicationPage::ensureContentCreated()
{
    if (d->contentCreated || d->creatingContent)
        return;
    // Stops a nested call from building the content twice if createContent() leads back here.
    // Until it returns, isContentCreated() still reports false.
    d->creatingContent = true;
    createContent();
    d->creatingContent = false;
    d->contentCreated = true;
}

void MApplicationPage::backRequested()
{
    switch (escapeMode()) {
    case MApplicationPageModel::EscapeAuto:
        dismiss();
        break;
    // Nothing happens here: the page stays, and what follows is up to whoever else listens to
    // backButtonClicked.
    case MApplicationPageModel::EscapeManualBack:
        break;
    case MApplicationPageModel::EscapeCloseWindow:
        if (scene()) {
            // The list is a copy, so closing a view does not disturb the loop. Views of the scene
            // that are not an MWindow stay open, and a page without a scene closes nothing.
            const QList<QGraphicsView *> views = scene()->views();
            for (QGraphicsView *view : views) {
                if (qobject_cast<MWindow *>(view))
                    view->close();
            }
        }
        break;
    }
}
