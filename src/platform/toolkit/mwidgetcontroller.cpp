/*
 * Joins a model, which holds the state, to a view, which does the drawing, measuring and event
 * handling. The view is built through the theme when first needed: geometry, paint and input calls
 * all pass through ensureView() and fall back to MWidget, or do nothing, when there is none.
 * Changes in the model arrive at modelModified() and go on to updateData(). The controller owns
 * its model, its view and a helper that filters scene events to notice taps on the widget while it
 * is disabled.
 */
#include "mwidgetcontroller.h"

#include "minputmode.h"

#include "mtheme.h"
#include "mwidgetmodel.h"
#include "mwidgetview.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneResizeEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>

namespace {
// A disabled item never hears a tap: the scene swallows it. This watches the
// scene's presses and releases for one disabled widget with a reason.
class UnavailableTapWatcher : public QObject
{
public:
    explicit UnavailableTapWatcher(MWidgetController *widget)
        : m_widget(widget)
    {
    }

    // Moves the filter to another scene, or takes it off when given null. A half-finished press is
    // forgotten, so a release in the new scene cannot complete it.
    void watch(QGraphicsScene *scene)
    {
        if (scene == m_scene)
            return;
        if (m_scene)
            m_scene->removeEventFilter(this);
        m_scene = scene;
        m_pressed = false;
        if (scene)
            scene->installEventFilter(this);
    }

protected:
    // Returns false throughout, so the scene still handles each event as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::GraphicsSceneMousePress) {
            auto *e = static_cast<QGraphicsSceneMouseEvent *>(event);
            // Assigned on every press, so pressing another button or another place cancels an
            // earlier press.
            m_pressed = e->button() == Qt::LeftButton && hits(e);
            m_pressAt = e->screenPos();
        } else if (event->type() == QEvent::GraphicsSceneMouseRelease && m_pressed) {
            auto *e = static_cast<QGraphicsSceneMouseEvent *>(event);
            m_pressed = false;
            // A pan that started on the widget is no tap.
            const bool moved = (e->screenPos() - m_pressAt).manhattanLength()
                > QGuiApplication::styleHints()->startDragDistance();
            // With a drag distance of 10, a press at (100, 100) released at (103, 102) has moved 5
            // and counts; released at (110, 105) it has moved 15 and does not. hits() runs again
            // because the widget may have been enabled, hidden or covered in between.
            if (!moved && e->button() == Qt::LeftButton && hits(e))
                m_widget->tapUnavailable();
        }
        return false;
    }

private:
    // The scene gives the press to the top-most item that takes the button:
    // the widget or something it holds, and nothing modal stands over it.
    bool hits(QGraphicsSceneMouseEvent *e) const
    {
        if (m_widget->isEnabled() || !m_widget->isVisible() || m_widget->unavailableReason().isEmpty())
            return false;
        // The event's widget is the viewport, whose parent is the view. The scene needs that
        // view's transform to find items that ignore transformations.
        const QGraphicsView *view = e->widget() ? qobject_cast<const QGraphicsView *>(e->widget()->parentWidget()) : nullptr;
        const QTransform transform = view ? view->viewportTransform() : QTransform();
        // Items that do not take the button are passed over, and the first one that does decides
        // the result. A child of the widget counts as the widget; an unrelated item on top means
        // no hit.
        for (QGraphicsItem *item : m_scene->items(e->scenePos(), Qt::IntersectsItemShape, Qt::DescendingOrder, transform)) {
            if (!(item->acceptedMouseButtons() & e->button()))
                continue;
            if (item->isBlockedByModalPanel())
                return false;
            return item == m_widget || m_widget->isAncestorOf(item);
        }
        return false;
    }

    MWidgetController *m_widget;
    QPointer<QGraphicsScene> m_scene;
    QPoint m_pressAt;
    bool m_pressed = false;
};
} // namespace

const QString MWidgetController::defaultType = QStringLiteral("default");

// The view fields are mutable because const calls such as boundingRect() and sizeHint() may have
// to build the view.
struct MWidgetController::Private {
    MWidgetModel *model = nullptr;
    mutable MWidgetView *view = nullptr;
    QString styleName;
    QString viewType = MWidgetController::defaultType;
    // Guards against recursion: building a view can ask for geometry, which comes back to
    // ensureView().
    mutable bool creatingView = false;
    // The class the theme built the view for; a view asked for while a
    // subclass was still being constructed belongs to a base class.
    mutable const QMetaObject *viewClass = nullptr;
    // True when focus came by something other than the mouse; isFocusShown() adds further
    // conditions.
    bool focusShown = false;
    QString unavailableReason;
    UnavailableTapWatcher *tapWatcher = nullptr;
};

MWidgetController::MWidgetController(QGraphicsItem *parent)
    : MWidgetController(nullptr, parent)
{
}

// Takes ownership of the model by becoming its parent; null gives a plain MWidgetModel. Unlike
// setModel(), this does not call setupModel().
MWidgetController::MWidgetController(MWidgetModel *model, QGraphicsItem *parent)
    : MWidget(parent)
    , d(new Private)
{
    d->model = model ? model : new MWidgetModel;
    d->model->setParent(this);
    connect(d->model, &MWidgetModel::modified, this, &MWidgetController::modelModified);
}

MWidgetController::~MWidgetController()
{
    // The view may still be asked about geometry while children go away.
    MWidgetView *view = d->view;
    // Cleared before the delete, so that itemChange() and changeEvent(), which test d->view, do
    // not call into a view being destroyed. The model is not deleted here: it is a child object
    // and goes with the QObject base.
    d->view = nullptr;
    delete view;
    delete d->tapWatcher;
    delete d;
}

MWidgetModel *MWidgetController::model()
{
    return d->model;
}

const MWidgetModel *MWidgetController::model() const
{
    return d->model;
}

// Takes ownership of the new model and deletes the old one, so pointers to the old model end here.
// Passing null or the current model changes nothing.
void MWidgetController::setModel(MWidgetModel *model)
{
    if (!model || model == d->model)
        return;
    MWidgetModel *old = d->model;
    d->model = model;
    model->setParent(this);
    connect(model, &MWidgetModel::modified, this, &MWidgetController::modelModified);
    delete old;
    // Runs before the view receives the model, so the view starts from a model that has been set
    // up.
    setupModel();
    if (d->view)
        d->view->setModel(model);
}

// Takes ownership of the view and deletes the former one. With null, the next call that needs a
// view has the theme build one.
void MWidgetController::setView(MWidgetView *view)
{
    if (view == d->view)
        return;
    // Null marks a view set by hand, which ensureView() does not treat as stale and setViewType()
    // does not replace. For a view from the theme, ensureView() fills this in after the call.
    d->viewClass = nullptr;
    delete d->view;
    d->view = view;
    if (view) {
        view->style().initialize(objectName(), d->viewType, this);
        view->setModel(d->model);
    }
    // A new view can have another size hint, so layouts have to ask again.
    updateGeometry();
    update();
}

const MWidgetView *MWidgetController::view() const
{
    return ensureView();
}

// Returns the view, building it when there is none or when it is stale. It can return null, when
// the theme supplies no view or during a nested call while the first one is being built, so
// callers check the result.
MWidgetView *MWidgetController::ensureView() const
{
    // metaObject() is virtual and names the class constructed so far. A view built inside a base
    // constructor records the base class; once the subclass is complete the two differ and the
    // next call replaces the view.
    const bool stale = d->view && d->viewClass && d->viewClass != metaObject();
    if ((!d->view || stale) && !d->creatingView) {
        d->creatingView = true;
        auto *self = const_cast<MWidgetController *>(this);
        if (MWidgetView *v = MTheme::view(this)) {
            self->setView(v);
            d->viewClass = metaObject();
        }
        d->creatingView = false;
    }
    return d->view;
}

// The signal comes last, when the view already has the new style. Setting the current name again
// does nothing.
void MWidgetController::setStyleName(const QString &name)
{
    if (name == d->styleName)
        return;
    d->styleName = name;
    MTheme::checkStyleName(name);
    // A stale view must be replaced before it is used, not while it runs.
    // A view made just now has read the new name and laid itself out already.
    MWidgetView *before = d->view;
    MWidgetView *view = ensureView();
    if (view && view == before) {
        view->style().setStyleName(name);
        view->styleChanged();
    }
    Q_EMIT styleNameChanged();
}

QString MWidgetController::styleName() const
{
    return d->styleName;
}

// An empty type means the default one. Without a view the type is only stored, and it is read when
// a view is set.
void MWidgetController::setViewType(const QString &type)
{
    const QString t = type.isEmpty() ? defaultType : type;
    if (t == d->viewType)
        return;
    d->viewType = t;
    if (d->view && d->viewClass) {
        // A different variant may need a different view class.
        delete d->view;
        d->view = nullptr;
        d->viewClass = nullptr;
        ensureView();
    }
}

QString MWidgetController::viewType() const
{
    return d->viewType;
}

QRectF MWidgetController::boundingRect() const
{
    if (MWidgetView *v = ensureView())
        return v->boundingRect();
    return MWidget::boundingRect();
}

QPainterPath MWidgetController::shape() const
{
    if (MWidgetView *v = ensureView())
        return v->shape();
    return MWidget::shape();
}

void MWidgetController::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    if (MWidgetView *v = ensureView())
        v->paint(painter, option, widget);
}

// An empty hook for subclasses: modelModified() passes it the names of the changed members.
void MWidgetController::updateData(const QList<const char *> &)
{
}

// An empty hook that setModel() calls once the new model is in place and connected.
void MWidgetController::setupModel()
{
}

void MWidgetController::modelModified(const QList<const char *> &modifications)
{
    updateData(modifications);
}

QSizeF MWidgetController::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    // A layout on the controller decides its own size.
    if (layout())
        return MWidget::sizeHint(which, constraint);
    if (MWidgetView *v = ensureView())
        return v->sizeHint(which, constraint);
    return MWidget::sizeHint(which, constraint);
}

void MWidgetController::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    MWidget::resizeEvent(event);
    if (MWidgetView *v = ensureView())
        v->resizeEvent(event);
}

// The view gets the event instead of MWidget, not as well, so whatever the base class would do
// with it is up to the view. The focus handlers are written out below because they need both.
#define M_FORWARD(handler, Type)                               \
    void MWidgetController::handler(Type *event)               \
    {                                                          \
        if (MWidgetView *v = ensureView())                     \
            v->handler(event);                                 \
        else                                                   \
            MWidget::handler(event);                           \
    }

M_FORWARD(mousePressEvent, QGraphicsSceneMouseEvent)
M_FORWARD(mouseMoveEvent, QGraphicsSceneMouseEvent)
M_FORWARD(mouseReleaseEvent, QGraphicsSceneMouseEvent)
M_FORWARD(mouseDoubleClickEvent, QGraphicsSceneMouseEvent)
M_FORWARD(keyPressEvent, QKeyEvent)
M_FORWARD(keyReleaseEvent, QKeyEvent)
M_FORWARD(inputMethodEvent, QInputMethodEvent)
M_FORWARD(hoverEnterEvent, QGraphicsSceneHoverEvent)
M_FORWARD(hoverLeaveEvent, QGraphicsSceneHoverEvent)
#undef M_FORWARD

bool MWidgetController::isFocusShown() const
{
    // Focus gained by Tab is shown and focus gained by a click is not; even then the item must
    // still have focus and the keyboard be in use on this scene.
    return d->focusShown && hasFocus() && MInputMode::keyboardInUse(scene());
}

void MWidgetController::focusInEvent(QFocusEvent *event)
{
    // Recorded before the base class and the view run, so both already see the right answer from
    // isFocusShown().
    d->focusShown = event->reason() != Qt::MouseFocusReason;
    update();
    MWidget::focusInEvent(event);
    if (MWidgetView *v = ensureView())
        v->focusInEvent(event);
}

void MWidgetController::focusOutEvent(QFocusEvent *event)
{
    d->focusShown = false;
    update();
    MWidget::focusOutEvent(event);
    if (MWidgetView *v = ensureView())
        v->focusOutEvent(event);
}

QVariant MWidgetController::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (MWidgetView *v = ensureView())
        return v->inputMethodQuery(query);
    return MWidget::inputMethodQuery(query);
}

void MWidgetController::changeEvent(QEvent *event)
{
    MWidget::changeEvent(event);
    // Uses d->view and not ensureView(), so a change of state does not build a view by itself.
    if (d->view)
        d->view->changeEvent(event);
}

void MWidgetController::setUnavailableReason(const QString &reason)
{
    d->unavailableReason = reason;
    // Made on the first non-empty reason and kept from then on; an empty reason only detaches it
    // from the scene.
    if (!reason.isEmpty() && !d->tapWatcher)
        d->tapWatcher = new UnavailableTapWatcher(this);
    // scene() is null for an item not yet added to one. The watcher then waits until itemChange()
    // reports the scene.
    if (d->tapWatcher)
        d->tapWatcher->watch(reason.isEmpty() ? nullptr : scene());
}

QString MWidgetController::unavailableReason() const
{
    return d->unavailableReason;
}

void MWidgetController::tapUnavailable()
{
    if (!isEnabled() && !d->unavailableReason.isEmpty())
        Q_EMIT unavailableTapped();
}

QVariant MWidgetController::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // At this notification scene() already returns the new scene, or null after removal, so the
    // filter follows the widget.
    if (change == ItemSceneHasChanged && d->tapWatcher)
        d->tapWatcher->watch(d->unavailableReason.isEmpty() ? nullptr : scene());
    if (d->view)
        d->view->notifyItemChange(change, value);
    return MWidget::itemChange(change, value);
}
