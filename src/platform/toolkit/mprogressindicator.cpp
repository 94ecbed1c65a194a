/*
 * Keeps a progress value within a range and draws it as a ring or a bar. The controller clamps
 * what callers set and writes it to the model, and the views read the model when they paint. With
 * an unknown duration the views draw from the phase of an endless animation instead of the value.
 * updateAnimation() alone starts and stops that animation, and it is called when the model is set
 * up, when the unknown duration flag changes, and after changes of visibility or scene.
 */
#include "mprogressindicator.h"

#include "mclassregistry.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>
#include <QtMath>

struct MProgressIndicatorModel::Private {
    int minimum = 0;
    int maximum = 100;
    int value = 0;
    bool unknownDuration = false;
};

MProgressIndicatorModel::MProgressIndicatorModel(QObject *parent)
    : MWidgetModel(parent)
    , d(new Private)
{
}

MProgressIndicatorModel::~MProgressIndicatorModel()
{
    delete d;
}

// Each use defines one getter and its setter. The setter hands the getter's name to setMember(),
// and MProgressIndicatorView::updateData() looks for such a name, so renaming a getter means
// changing the string there as well.
#define M_PROGRESS_MEMBER(Type, getter, setter, field)                \
    Type MProgressIndicatorModel::getter() const { return d->field; } \
    void MProgressIndicatorModel::setter(Type v) { setMember(d->field, v, #getter); }
M_PROGRESS_MEMBER(int, minimum, setMinimum, minimum)
M_PROGRESS_MEMBER(int, maximum, setMaximum, maximum)
M_PROGRESS_MEMBER(int, value, setValue, value)
M_PROGRESS_MEMBER(bool, unknownDuration, setUnknownDuration, unknownDuration)
#undef M_PROGRESS_MEMBER

const QString MProgressIndicator::spinnerType = QStringLiteral("spinner");
const QString MProgressIndicator::barType = QStringLiteral("bar");

MProgressIndicator::MProgressIndicator(QGraphicsItem *parent, const QString &viewType)
    : MWidgetController(new MProgressIndicatorModel, parent)
{
    setViewType(viewType);
}

MProgressIndicator::~MProgressIndicator() = default;

// The constructor passes an MProgressIndicatorModel to the base, which is what makes this cast
// hold.
MProgressIndicatorModel *MProgressIndicator::model()
{
    return static_cast<MProgressIndicatorModel *>(MWidgetController::model());
}
const MProgressIndicatorModel *MProgressIndicator::model() const
{
    return static_cast<const MProgressIndicatorModel *>(MWidgetController::model());
}

int MProgressIndicator::minimum() const { return model()->minimum(); }
int MProgressIndicator::maximum() const { return model()->maximum(); }
int MProgressIndicator::value() const { return model()->value(); }
bool MProgressIndicator::unknownDuration() const { return model()->unknownDuration(); }

// The cast gives null for a view of another kind, and the answer is then false.
bool MProgressIndicator::isAnimating() const
{
    const auto *v = qobject_cast<const MProgressIndicatorView *>(view());
    return v && v->isAnimating();
}

// A maximum below the minimum is raised to it, so setRange(10, 5) gives 10 to 10 and qBound() in
// setValue() gets ordered limits. The value is set again last, once both limits are in place: with
// a value of 80, setRange(0, 50) brings it to 50 and emits valueChanged(50).
void MProgressIndicator::setRange(int minimum, int maximum)
{
    model()->setMinimum(minimum);
    model()->setMaximum(qMax(minimum, maximum));
    setValue(value());
}

// Each of these two pushes the other limit along when they would cross. From 0 to 100,
// setMinimum(150) gives 150 to 150 and setMaximum(-5) gives -5 to -5.
void MProgressIndicator::setMinimum(int minimum) { setRange(minimum, qMax(minimum, maximum())); }
void MProgressIndicator::setMaximum(int maximum) { setRange(qMin(minimum(), maximum), maximum); }

void MProgressIndicator::setValue(int value)
{
    const int v = qBound(minimum(), value, maximum());
    // Compared after clamping, so repeated calls beyond the limit emit no signal once the limit is
    // reached.
    if (v == model()->value())
        return;
    model()->setValue(v);
    Q_EMIT valueChanged(v);
}

void MProgressIndicator::setUnknownDuration(bool unknown)
{
    model()->setUnknownDuration(unknown);
    // The view decides about the animation; make sure there is one.
    view();
}

void MProgressIndicator::reset() { setValue(minimum()); }

QColor MProgressIndicatorStyle::progressColor() const
{
    return colorAttribute(QStringLiteral("progress-color"), QColor(QStringLiteral("#2f8fe0")));
}

QColor MProgressIndicatorStyle::trackColor() const
{
    return colorAttribute(QStringLiteral("track-color"), QColor(QStringLiteral("#3a3a3a")));
}

// Held to at least 100 ms, so a style value of 0 or 20 still gives an animation with a usable
// length.
int MProgressIndicatorStyle::period() const
{
    return qMax(100, qRound(realAttribute(QStringLiteral("period"), 1000)));
}

MProgressIndicatorView::MProgressIndicatorView(MProgressIndicator *controller)
    : MWidgetView(controller)
    , m_animation(new QVariantAnimation(this))
{
    // The value runs from 0 to 1 over one period and starts again without end; every step asks for
    // a repaint, and drawing reads it through phase().
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

MProgressIndicatorView::~MProgressIndicatorView() = default;

bool MProgressIndicatorView::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

qreal MProgressIndicatorView::phase() const
{
    return m_animation->currentValue().toReal();
}

// Share of the range that is done: a value of 45 in 20 to 120 gives 0.25. An empty range gives 0
// and avoids dividing by zero, and the cast to qreal comes before the division to keep the part
// after the point.
qreal MProgressIndicatorView::fraction() const
{
    const int span = model()->maximum() - model()->minimum();
    return span > 0 ? qreal(model()->value() - model()->minimum()) / span : 0;
}

void MProgressIndicatorView::setupModel()
{
    MWidgetView::setupModel();
    // The unknown duration flag may have been set before this view got the model, so the animation
    // is decided here and not only on later changes.
    updateAnimation();
}

void MProgressIndicatorView::applyStyle()
{
    MWidgetView::applyStyle();
    m_animation->setDuration(style()->period());
}

void MProgressIndicatorView::updateData(const QList<const char *> &modifications)
{
    MWidgetView::updateData(modifications);
    if (MWidgetModel::contains(modifications, "unknownDuration"))
        updateAnimation();
}

void MProgressIndicatorView::notifyItemChange(QGraphicsItem::GraphicsItemChange change, const QVariant &)
{
    // Visibility and scene changes arrive before they take effect; look again afterwards.
    if (change == QGraphicsItem::ItemVisibleHasChanged || change == QGraphicsItem::ItemSceneHasChanged)
        QMetaObject::invokeMethod(this, [this] { updateAnimation(); }, Qt::QueuedConnection);
}

// Can be called at any time and any number of times: it compares the wanted state with the present
// one and starts or stops only on a difference.
void MProgressIndicatorView::updateAnimation()
{
    // Turning only while someone can see it.
    const bool run = model() && model()->unknownDuration() && controller && controller->isOnDisplay();
    if (run && m_animation->state() != QAbstractAnimation::Running)
        m_animation->start();
    else if (!run && m_animation->state() != QAbstractAnimation::Stopped)
        m_animation->stop();
    // Needed without a start or stop too, since the picture may have to change between the moving
    // and the fixed form.
    update();
}

MSpinnerView::MSpinnerView(MProgressIndicator *controller)
    : MProgressIndicatorView(controller)
{
}

QSizeF MSpinnerView::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    // The maximum equals the preferred size, so a layout with room to spare does not stretch the
    // spinner. The call comes back here with PreferredSize and so ends after one step.
    if (which == Qt::MaximumSize)
        return sizeHint(Qt::PreferredSize, constraint);
    QSizeF s = MWidgetView::sizeHint(which, constraint);
    const QMarginsF m = style()->margins();
    // A negative width or height means the base has no answer; 48 plus the margins is used for
    // that side.
    if (s.width() < 0)
        s.setWidth(48 + m.left() + m.right());
    if (s.height() < 0)
        s.setHeight(48 + m.top() + m.bottom());
    return s;
}

void MSpinnerView::drawContents(QPainter *painter, const QStyleOptionGraphicsItem *) const
{
    const QRectF area = contentsRect();
    const qreal side = qMin(area.width(), area.height());
    if (side <= 0)
        return;
    QRectF r(0, 0, side, side);
    r.moveCenter(area.center());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A tenth of the side, but not thinner than 2: a side of 48 gives 4.8, a side of 10 gives 2.
    const qreal pen = qMax<qreal>(2, side / 10);
    // A pen paints half its width on either side of the line, so the circle is drawn half a pen
    // inside the square to keep the stroke from being cut off.
    const QRectF arc = r.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    painter->setPen(QPen(style()->trackColor(), pen));
    painter->drawEllipse(arc);
    QPen front(style()->progressColor(), pen);
    front.setCapStyle(Qt::RoundCap);
    painter->setPen(front);
    if (model()->unknownDuration()) {
        // A quarter arc going round.
        const int start = int(90 * 16 - phase() * 360 * 16);
        painter->drawArc(arc, start, -90 * 16);
    } else {
        // Grows clockwise from the top; a fraction of 0.25 gives a span of -1440, a quarter of the
        // ring.
        painter->drawArc(arc, 90 * 16, int(-fraction() * 360 * 16));
    }
    painter->restore();
}

MProgressBarView::MProgressBarView(MProgressIndicator *controller)
    : MProgressIndicatorView(controller)
{
}

// The width may grow as far as the base allows, but the largest height is the preferred one, so
// the bar does not get thicker in a tall layout.
QSizeF MProgressBarView::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    QSizeF s = MWidgetView::sizeHint(which, constraint);
    if (which == Qt::MaximumSize) {
        s.setHeight(sizeHint(Qt::PreferredSize, constraint).height());
        return s;
    }
    const QMarginsF m = style()->margins();
    if (s.width() < 0)
        s.setWidth((which == Qt::MinimumSize ? 32 : 200) + m.left() + m.right());
    if (s.height() < 0)
        s.setHeight(8 + m.top() + m.bottom());
    return s;
}

void MProgressBarView::drawContents(QPainter *painter, const QStyleOptionGraphicsItem *) const
{
    const QRectF r = contentsRect();
    if (r.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const qreal radius = r.height() / 2;
    painter->setBrush(style()->trackColor());
    painter->drawRoundedRect(r, radius, radius);
    painter->setBrush(style()->progressColor());
    QRectF bar = r;
    if (model()->unknownDuration()) {
        // A chunk sweeping across.
        const qreal w = r.width() / 4;
        // The chunk starts just outside the left edge and ends just outside the right one. For a
        // width of 400 it is 100 wide and its left edge goes from -100 through 150 at phase 0.5 to
        // 400; the intersection cuts off what sticks out.
        bar = QRectF(r.left() + phase() * (r.width() + w) - w, r.top(), w, r.height()).intersected(r);
    } else {
        bar.setWidth(r.width() * fraction());
    }
    // Mirrors the bar for right-to-left layouts: its distance from the left edge becomes its
    // distance from the right one. A bar from 0 to 100 in a width of 400 moves to 300 to 400.
    if (controller->layoutDirection() == Qt::RightToLeft)
        bar.moveRight(r.right() - (bar.left() - r.left()));
    painter->drawRoundedRect(bar, radius, radius);
    painter->restore();
}

// The type names registered here have the same text as spinnerType and barType, so a change to one
// needs the same change to the other.
M_REGISTER_WIDGET_NO_CREATE(MProgressIndicator)
M_REGISTER_STYLE(MProgressIndicatorStyle)
M_REGISTER_VIEW_NEW(MSpinnerView, MProgressIndicator)
M_REGISTER_VIEW_TYPE(MSpinnerView, MProgressIndicator, "spinner")
M_REGISTER_VIEW_TYPE(MProgressBarView, MProgressIndicator, "bar")
