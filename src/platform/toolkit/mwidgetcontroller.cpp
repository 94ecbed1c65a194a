#include "mwidgetcontroller.h"

#include "minputmode.h"

#include "mtheme.h"
#include "mwidgetmodel.h"
#include "mwidgetview.h"

#include <QGraphicsSceneResizeEvent>
#include <QPainter>

const QString MWidgetController::defaultType = QStringLiteral("default");

struct MWidgetController::Private {
    MWidgetModel *model = nullptr;
    mutable MWidgetView *view = nullptr;
    QString styleName;
    QString viewType = MWidgetController::defaultType;
    mutable bool creatingView = false;
    // The class the theme built the view for; a view asked for while a
    // subclass was still being constructed belongs to a base class.
    mutable const QMetaObject *viewClass = nullptr;
    bool focusShown = false;
};

MWidgetController::MWidgetController(QGraphicsItem *parent)
    : MWidgetController(nullptr, parent)
{
}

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
    d->view = nullptr;
    delete view;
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

void MWidgetController::setModel(MWidgetModel *model)
{
    if (!model || model == d->model)
        return;
    MWidgetModel *old = d->model;
    d->model = model;
    model->setParent(this);
    connect(model, &MWidgetModel::modified, this, &MWidgetController::modelModified);
    delete old;
    setupModel();
    if (d->view)
        d->view->setModel(model);
}

void MWidgetController::setView(MWidgetView *view)
{
    if (view == d->view)
        return;
    d->viewClass = nullptr;
    delete d->view;
    d->view = view;
    if (view) {
        view->style().initialize(objectName(), d->viewType, this);
        view->setModel(d->model);
    }
    updateGeometry();
    update();
}

const MWidgetView *MWidgetController::view() const
{
    return ensureView();
}

MWidgetView *MWidgetController::ensureView() const
{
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

void MWidgetController::updateData(const QList<const char *> &)
{
}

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
    return d->focusShown && hasFocus() && MInputMode::keyboardInUse(scene());
}

void MWidgetController::focusInEvent(QFocusEvent *event)
{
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
    if (d->view)
        d->view->changeEvent(event);
}

QVariant MWidgetController::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (d->view)
        d->view->notifyItemChange(change, value);
    return MWidget::itemChange(change, value);
}
