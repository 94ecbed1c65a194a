/*
 * Implements a button as a model that holds its state, a controller with the public calls and
 * signals, and views that draw it and take input. A view turns a press into the model's "down"
 * flag, and a release into MButton::click(), which toggles a checkable button and emits clicked().
 * Changes to the model come back through updateData() as a list of member names: the controller
 * emits toggled() from them, and the view picks a new style mode or asks for a new layout. The
 * registrations at the end tell the class registry which views and which style belong to the
 * button.
 */
#include "mbutton.h"

#include "minputmode.h"

#include "mclassregistry.h"
#include "mtheme.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>

struct MButtonModel::Private {
    QString text;
    QString iconID;
    bool checkable = false;
    bool checked = false;
    bool down = false;
};

MButtonModel::MButtonModel(QObject *parent)
    : MWidgetModel(parent)
    , d(new Private)
{
}

MButtonModel::~MButtonModel()
{
    delete d;
}

QString MButtonModel::text() const { return d->text; }
// The name passed to setMember() here has to match the one tested in the updateData() methods
// below, or a change would go unnoticed there.
void MButtonModel::setText(const QString &text) { setMember(d->text, text, "text"); }
QString MButtonModel::iconID() const { return d->iconID; }
void MButtonModel::setIconID(const QString &id) { setMember(d->iconID, id, "iconID"); }
bool MButtonModel::checkable() const { return d->checkable; }
// Leaves "checked" as it is; MButton::setCheckable() is the one that clears it.
void MButtonModel::setCheckable(bool checkable) { setMember(d->checkable, checkable, "checkable"); }
bool MButtonModel::down() const { return d->down; }
void MButtonModel::setDown(bool down) { setMember(d->down, down, "down"); }
bool MButtonModel::checked() const { return d->checked; }
// Only true is refused. False gets through whatever "checkable" says, so a button can be unchecked
// at any time.
void MButtonModel::setChecked(bool checked)
{
    // A button that cannot be checked stays unchecked.
    if (checked && !d->checkable)
        return;
    setMember(d->checked, checked, "checked");
}

const QString MButton::switchType = QStringLiteral("switch");

// The checked state that listeners know of. Comparing the model with it keeps toggled() from being
// emitted when the state has not really changed.
struct MButton::Private {
    bool lastChecked = false;
};

MButton::MButton(QGraphicsItem *parent)
    : MButton(parent, nullptr)
{
}

MButton::MButton(const QString &text, QGraphicsItem *parent)
    : MButton(parent, nullptr)
{
    setText(text);
}

// A null model is replaced by a new, empty one, which is how the two shorter constructors get
// theirs.
MButton::MButton(QGraphicsItem *parent, MButtonModel *model)
    : MWidgetController(model ? model : new MButtonModel, parent)
    , d(new Private)
{
    // Starting from the model's own state means that an existing model that is already checked
    // causes no toggled() of its own. The parameter hides the method of the same name, hence
    // this->.
    d->lastChecked = this->model()->checked();
    setFocusPolicy(Qt::StrongFocus);
}

MButton::~MButton()
{
    delete d;
}

// The cast relies on the constructor, which accepts nothing but an MButtonModel.
MButtonModel *MButton::model()
{
    return static_cast<MButtonModel *>(MWidgetController::model());
}

const MButtonModel *MButton::model() const
{
    return static_cast<const MButtonModel *>(MWidgetController::model());
}

QString MButton::text() const { return model()->text(); }
void MButton::setText(const QString &text) { model()->setText(text); }
QString MButton::iconID() const { return model()->iconID(); }
void MButton::setIconID(const QString &id) { model()->setIconID(id); }
bool MButton::isCheckable() const { return model()->checkable(); }
void MButton::setCheckable(bool checkable)
{
    // Unchecking comes first, so that listeners do not meet a button that is checked but no longer
    // checkable.
    if (!checkable)
        model()->setChecked(false);
    model()->setCheckable(checkable);
}
bool MButton::isChecked() const { return model()->checked(); }
void MButton::setChecked(bool checked) { model()->setChecked(checked); }
bool MButton::isDown() const { return model()->down(); }
void MButton::setDown(bool down) { model()->setDown(down); }

// Views call this at the end of a tap or key press, and code may call it directly. A disabled
// button does nothing, not even emit clicked().
void MButton::click()
{
    if (!isEnabled())
        return;
    MInputMode::takeFocusFromField(this);
    // The state changes before the signal goes out, so clicked() carries the new state: an
    // unchecked checkable button emits toggled(true) and then clicked(true).
    if (isCheckable())
        setChecked(!isChecked());
    Q_EMIT clicked(isChecked());
}

// Setting up a model whose checked state differs from the last one reported counts as a change and
// is announced like one.
void MButton::setupModel()
{
    MWidgetController::setupModel();
    if (d->lastChecked != model()->checked()) {
        d->lastChecked = model()->checked();
        Q_EMIT toggled(d->lastChecked);
    }
}

void MButton::updateData(const QList<const char *> &modifications)
{
    MWidgetController::updateData(modifications);
    // Whoever changed the model, listeners hear of every change of state.
    if (MWidgetModel::contains(modifications, "checked") && d->lastChecked != model()->checked()) {
        // Stored before emitting: a slot that calls setChecked() again is then compared with the
        // state just announced, not with the one before it.
        d->lastChecked = model()->checked();
        Q_EMIT toggled(d->lastChecked);
    }
}

// The height falls back to the width, so a style that sets just "icon-width" to 48 gets a 48 by 48
// icon.
QSizeF MButtonStyle::iconSize() const
{
    const qreal w = realAttribute(QStringLiteral("icon-width"), 32);
    const qreal h = realAttribute(QStringLiteral("icon-height"), w);
    return QSizeF(w, h);
}

QColor MButtonStyle::checkedColor() const
{
    return colorAttribute(QStringLiteral("checked-color"), QColor(QStringLiteral("#2f8fe0")));
}

QColor MButtonStyle::thumbColor() const
{
    return colorAttribute(QStringLiteral("thumb-color"), QColor(QStringLiteral("#f0f0f0")));
}

// True from the press of an activation key until its release, so that a release is acted on only
// if its press came here too.
struct MButtonView::Private {
    bool keyDown = false;
};

MButtonView::MButtonView(MButton *controller)
    : MWidgetView(controller)
    , d(new Private)
{
}

MButtonView::~MButtonView()
{
    delete d;
}

MButton *MButtonView::button() const
{
    return static_cast<MButton *>(controller);
}

// The model may already be checked or down, so the style mode has to be brought in line before
// later changes arrive.
void MButtonView::setupModel()
{
    MWidgetView::setupModel();
    updateMode();
}

void MButtonView::updateData(const QList<const char *> &modifications)
{
    MWidgetView::updateData(modifications);
    if (MWidgetModel::contains(modifications, "down") || MWidgetModel::contains(modifications, "checked"))
        updateMode();
    // Text and icon decide the size hint, so the layout has to ask for it again.
    if (MWidgetModel::contains(modifications, "text") || MWidgetModel::contains(modifications, "iconID"))
        updateGeometry();
}

void MButtonView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // A button disabled while held would otherwise still be down when it is enabled again.
        if (!controller->isEnabled() && model()->down())
            model()->setDown(false);
        updateMode();
    }
}

// The first state that applies wins: disabled, then pressed, then selected. A checked button that
// is held therefore looks pressed, and goes back to selected when let go.
void MButtonView::updateMode()
{
    QString mode = QStringLiteral("default");
    if (!controller->isEnabled())
        mode = QStringLiteral("disabled");
    else if (model()->down())
        mode = QStringLiteral("pressed");
    else if (model()->checked())
        mode = QStringLiteral("selected");
    // Without a change of mode there is no need to go through styleChanged().
    if (style().mode() == mode)
        return;
    style().setMode(mode);
    styleChanged();
}

// Keeps the sizes the base class gives and fills in those it left negative from margins, paddings
// and content. With paddings of 10, no margins, a 32 by 32 icon, a font 20 high and a text 100
// wide, the preferred size is 20 + 32 + 8 + 100 = 160 by 20 + 32 = 52.
QSizeF MButtonView::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    QSizeF s = MWidgetView::sizeHint(which, constraint);
    if (which == Qt::MaximumSize) {
        // As wide as a layout wants, never taller than it should be.
        if (!style()->hasAttribute(QStringLiteral("maximum-height")))
            s.setHeight(sizeHint(Qt::PreferredSize, constraint).height());
        return s;
    }
    if (which != Qt::PreferredSize && which != Qt::MinimumSize)
        return s;
    const QMarginsF m = style()->margins();
    const QMarginsF p = style()->paddings();
    const QFontMetricsF fm(style()->font());
    qreal w = m.left() + m.right() + p.left() + p.right();
    qreal h = m.top() + m.bottom() + p.top() + p.bottom();
    qreal contentW = 0;
    qreal contentH = fm.height();
    if (!model()->iconID().isEmpty()) {
        const QSizeF icon = style()->iconSize();
        contentW += icon.width();
        contentH = qMax(contentH, icon.height());
    }
    // The gap of 8 between icon and text is the one drawContents() leaves; change both together.
    if (!model()->text().isEmpty())
        contentW += (contentW > 0 ? 8 : 0) + fm.horizontalAdvance(model()->text());
    // Text can be elided, so the minimum width asks for at most two line heights of content: 40
    // instead of 140 in the example above.
    if (which == Qt::MinimumSize && s.width() < 0)
        contentW = qMin<qreal>(contentW, 2 * fm.height());
    if (s.width() < 0)
        s.setWidth(w + contentW);
    if (s.height() < 0)
        s.setHeight(h + contentH);
    return s;
}

void MButtonView::drawContents(QPainter *painter, const QStyleOptionGraphicsItem *) const
{
    const QRectF r = contentsRect();
    if (r.isEmpty())
        return;
    painter->save();
    QRectF textRect = r;
    const QString text = model()->text();
    if (!model()->iconID().isEmpty()) {
        const QSizeF iconSize = style()->iconSize();
        const QPixmap pm = MTheme::pixmapCopy(model()->iconID(), iconSize.toSize());
        QRectF iconRect(QPointF(), iconSize);
        // An icon without text is centred. With text it goes to the left edge and the text starts
        // 8 after it: with the left edge at 10 and an icon 32 wide, at 50.
        if (text.isEmpty()) {
            iconRect.moveCenter(r.center());
        } else {
            iconRect.moveTopLeft(QPointF(r.left(), r.center().y() - iconSize.height() / 2));
            textRect.setLeft(iconRect.right() + 8);
        }
        painter->drawPixmap(iconRect.topLeft(), pm);
    }
    if (!text.isEmpty()) {
        painter->setFont(style()->font());
        painter->setPen(textColor());
        const QFontMetricsF fm(style()->font());
        const QString shown = fm.elidedText(text, Qt::ElideRight, textRect.width());
        Qt::Alignment align = model()->iconID().isEmpty() ? style()->horizontalAlign() : Qt::AlignLeft;
        // The style's alignment counts only if "text-align" is really set; a button without an
        // icon is otherwise centred.
        if (!style()->hasAttribute(QStringLiteral("text-align")) && model()->iconID().isEmpty())
            align = Qt::AlignHCenter;
        painter->drawText(textRect, int(align | Qt::AlignVCenter), shown);
    }
    painter->restore();
}

QColor MButtonView::textColor() const
{
    return style()->color();
}

void MButtonView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !controller->isEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
    // Set before the signal, so that slots on pressed() find isDown() true.
    model()->setDown(true);
    Q_EMIT button()->pressed();
}

void MButtonView::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // Sliding off the button releases it without a click; sliding back presses it again.
    const bool inside = controller->rect().contains(event->pos());
    if (inside != model()->down())
        model()->setDown(inside);
    event->accept();
}

void MButtonView::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // Has to be read before the flag is cleared below. It is false if the pointer slid off or the
    // button was disabled in the meantime, and then released() comes without a click.
    const bool wasDown = model()->down();
    const bool inside = controller->rect().contains(event->pos());
    model()->setDown(false);
    Q_EMIT button()->released();
    // Enabled is asked again here because a slot on released() may just have disabled the button.
    if (wasDown && inside && controller->isEnabled())
        button()->click();
}

void MButtonView::keyPressEvent(QKeyEvent *event)
{
    if (!MInputMode::isActivationKey(event) || !controller->isEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
    // Repeats of a held key are accepted but do nothing, so holding the key gives one press and
    // does not pass the repeats on.
    if (event->isAutoRepeat() || d->keyDown)
        return;
    d->keyDown = true;
    model()->setDown(true);
    Q_EMIT button()->pressed();
}

void MButtonView::keyReleaseEvent(QKeyEvent *event)
{
    if (!MInputMode::isActivationKey(event) || event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    event->accept();
    // The key may have gone down while something else had the focus; such a release must not
    // click.
    if (!d->keyDown)
        return;
    d->keyDown = false;
    model()->setDown(false);
    Q_EMIT button()->released();
    // A key has no position to test, so the release clicks straight away; click() itself checks
    // that the button is enabled.
    button()->click();
}

MButtonSwitchView::MButtonSwitchView(MButton *controller)
    : MButtonView(controller)
{
}

MButtonSwitchView::~MButtonSwitchView() = default;

QSizeF MButtonSwitchView::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    if (which == Qt::MaximumSize)
        return sizeHint(Qt::PreferredSize, constraint);
    // Calls MWidgetView past MButtonView, because a switch shows neither text nor icon. Without
    // margins or sizes from the style it is 84 by 40.
    QSizeF s = MWidgetView::sizeHint(which, constraint);
    const QMarginsF m = style()->margins();
    if (s.width() < 0)
        s.setWidth(style()->realAttribute(QStringLiteral("switch-width"), 84) + m.left() + m.right());
    if (s.height() < 0)
        s.setHeight(style()->realAttribute(QStringLiteral("switch-height"), 40) + m.top() + m.bottom());
    return s;
}

void MButtonSwitchView::drawBackground(QPainter *, const QStyleOptionGraphicsItem *) const
{
    // The track is the whole look; no button plate behind it.
}

void MButtonSwitchView::drawContents(QPainter *painter, const QStyleOptionGraphicsItem *) const
{
    const QRectF area = controller->contentsRect();
    const qreal w = qMin(area.width(), style()->realAttribute(QStringLiteral("switch-width"), 84));
    const qreal h = qMin(area.height(), style()->realAttribute(QStringLiteral("switch-height"), 40));
    if (w <= 0 || h <= 0)
        return;
    QRectF track(0, 0, w, h);
    // Sits at the trailing end, as switches do in settings rows.
    track.moveCenter(area.center());
    // The centring above settles the vertical place; this replaces just the horizontal one.
    if (controller->layoutDirection() == Qt::RightToLeft)
        track.moveLeft(area.left());
    else
        track.moveRight(area.right());
    const bool on = model()->checked();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor trackColor = on ? style()->checkedColor() : style()->colorAttribute(QStringLiteral("background-color"), QColor(QStringLiteral("#4a4a4a")));
    if (!controller->isEnabled())
        trackColor.setAlphaF(0.4);
    painter->setPen(Qt::NoPen);
    painter->setBrush(trackColor);
    painter->drawRoundedRect(track, h / 2, h / 2);
    const qreal inset = 3;
    const qreal knob = h - 2 * inset;
    // On is the right end when reading left to right and the left end when reading right to left;
    // off is the opposite. In a track 84 by 40 starting at 0 the knob is 34 wide, and its left
    // edge is at 47 on the right or 3 on the left.
    const bool knobRight = (on != (controller->layoutDirection() == Qt::RightToLeft));
    const QRectF knobRect(knobRight ? track.right() - inset - knob : track.left() + inset,
                          track.top() + inset, knob, knob);
    QColor thumb = style()->thumbColor();
    if (model()->down())
        thumb = thumb.darker(120);
    painter->setBrush(thumb);
    painter->drawEllipse(knobRect);
    painter->restore();
}

const QString MButtonOutlineView::viewType = QStringLiteral("outline");

MButtonOutlineView::MButtonOutlineView(MButton *controller)
    : MButtonView(controller)
{
}

MButtonOutlineView::~MButtonOutlineView() = default;

QColor MButtonOutlineView::outlineColor() const
{
    return style()->colorAttribute(QStringLiteral("outline-color"), style()->backgroundColor());
}

// Disabled text leaves the outline colour for the style's plain one, as the frame in
// drawBackground() does.
QColor MButtonOutlineView::textColor() const
{
    return controller->isEnabled() ? outlineColor() : style()->color();
}

void MButtonOutlineView::drawBackground(QPainter *painter, const QStyleOptionGraphicsItem *) const
{
    const QRectF r = controller->contentsRect();
    if (r.isEmpty())
        return;
    const qreal width = qMax<qreal>(2, style()->borderWidth());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor fill = outlineColor();
    // The plate is fully transparent until the button is held, then a quarter opaque.
    fill.setAlphaF(model()->down() ? 0.25 : 0.0);
    painter->setBrush(fill);
    painter->setPen(QPen(controller->isEnabled() ? outlineColor() : style()->color(), width));
    const qreal radius = style()->borderRadius();
    // A pen paints half its width on either side of the path, so the path moves in by that half to
    // keep the outline inside the contents.
    painter->drawRoundedRect(r.adjusted(width / 2, width / 2, -width / 2, -width / 2), radius, radius);
    painter->restore();
}

// These run while static objects are initialised, before a button asks for its view. The type
// names must equal switchType and viewType above. The view macros build a variable name from the
// line number, so each needs a line of its own.
M_REGISTER_WIDGET_NO_CREATE(MButton)
M_REGISTER_STYLE(MButtonStyle)
M_REGISTER_VIEW_NEW(MButtonView, MButton)
M_REGISTER_VIEW_TYPE(MButtonSwitchView, MButton, "switch")
M_REGISTER_VIEW_TYPE(MButtonOutlineView, MButton, "outline")
