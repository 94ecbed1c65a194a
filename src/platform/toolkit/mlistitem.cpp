/*
 * Gives a list row its taps, long presses and key presses, and a ready-made row with an image and
 * two labels. The view takes the raw events and sets the item's down flag; the setter calls back
 * into updateMode(), which picks the style mode. A release inside the row or an activation key
 * ends in click(), a long hold in longPress(). MBasicListItem makes its child widgets when first
 * asked for and builds its grid once, at polish or at the first size hint, whichever comes first.
 */
#include "mlistitem.h"

#include "mclassregistry.h"
#include "mimagewidget.h"
#include "minputmode.h"
#include "mlabel.h"

#include <QGraphicsGridLayout>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QTimer>

struct MListItem::Private {
    bool down = false;
    bool highlighted = false;
};

MListItem::MListItem(QGraphicsItem *parent)
    : MWidgetController(parent)
    , d(new Private)
{
    // A row is reached and pressed by keys as well as by taps.
    setFocusPolicy(Qt::StrongFocus);
}

MListItem::~MListItem()
{
    delete d;
}

// The inner call is virtual, so a subclass that raises the preferred height, as MBasicListItem
// does for its style, raises the maximum with it.
QSizeF MListItem::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    // A row is as tall as its content, however much room a layout has.
    if (which == Qt::MaximumSize) {
        QSizeF s = MWidgetController::sizeHint(which, constraint);
        s.setHeight(sizeHint(Qt::PreferredSize, constraint).height());
        return s;
    }
    return MWidgetController::sizeHint(which, constraint);
}

// When another item takes the mouse, no release follows. Clearing the flag here ends the pressed
// look and makes a running long press timer do nothing.
void MListItem::ungrabMouseEvent(QEvent *event)
{
    setDown(false);
    MWidgetController::ungrabMouseEvent(event);
}

bool MListItem::isDown() const { return d->down; }
bool MListItem::isHighlighted() const { return d->highlighted; }

static void refreshMode(const MWidgetView *view)
{
    if (auto *v = qobject_cast<MListItemView *>(const_cast<MWidgetView *>(view)))
        v->updateMode();
}

void MListItem::setDown(bool down)
{
    if (d->down == down)
        return;
    d->down = down;
    refreshMode(view());
}

void MListItem::setHighlighted(bool highlighted)
{
    if (d->highlighted == highlighted)
        return;
    d->highlighted = highlighted;
    refreshMode(view());
}

void MListItem::click()
{
    if (!isEnabled())
        return;
    MInputMode::takeFocusFromField(this);
    Q_EMIT clicked();
}


void MListItem::longPress()
{
    if (isEnabled())
        Q_EMIT longPressed();
}

struct MListItemView::Private {
    QTimer longPressTimer;
    bool longPressed = false;
};

MListItemView::MListItemView(MListItem *controller)
    : MWidgetView(controller)
    , d(new Private)
{
    d->longPressTimer.setSingleShot(true);
    d->longPressTimer.setInterval(800);
    // Held for 800 ms, the row reports a long press and stops being down, so the release that
    // follows does not click as well. A release at 500 ms stops the timer and clicks.
    connect(&d->longPressTimer, &QTimer::timeout, this, [this] {
        auto *item = static_cast<MListItem *>(this->controller);
        if (!item->isDown())
            return;
        d->longPressed = true;
        item->setDown(false);
        item->longPress();
    });
}

MListItemView::~MListItemView()
{
    delete d;
}

// Disabled wins over pressed, and pressed over selected: a highlighted row looks pressed while
// held and selected again afterwards.
void MListItemView::updateMode()
{
    auto *item = static_cast<MListItem *>(controller);
    QString mode = QStringLiteral("default");
    if (!item->isEnabled())
        mode = QStringLiteral("disabled");
    else if (item->isDown())
        mode = QStringLiteral("pressed");
    else if (item->isHighlighted())
        mode = QStringLiteral("selected");
    if (style().mode() == mode)
        return;
    style().setMode(mode);
    styleChanged();
}

// Disabling a row in mid-press drops the press, so its release does not click.
void MListItemView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (!controller->isEnabled())
            static_cast<MListItem *>(controller)->setDown(false);
        updateMode();
    }
}

void MListItemView::keyPressEvent(QKeyEvent *event)
{
    if (!MInputMode::isActivationKey(event) || !controller->isEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
    // A key held down repeats; the repeats are accepted but click nothing more.
    if (!event->isAutoRepeat())
        static_cast<MListItem *>(controller)->click();
}

void MListItemView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !controller->isEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
    d->longPressed = false;
    static_cast<MListItem *>(controller)->setDown(true);
    d->longPressTimer.start();
}

// Sliding out lifts the row and stops the timer. Sliding back in presses it again, so a release
// still clicks, but the timer is not restarted. After a long press the row stays up.
void MListItemView::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    const bool inside = controller->rect().contains(event->pos());
    if (!d->longPressed)
        static_cast<MListItem *>(controller)->setDown(inside);
    if (!inside)
        d->longPressTimer.stop();
}

void MListItemView::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    d->longPressTimer.stop();
    auto *item = static_cast<MListItem *>(controller);
    // Read before setDown(false) wipes it.
    const bool wasDown = item->isDown();
    item->setDown(false);
    if (wasDown && !d->longPressed && controller->rect().contains(event->pos()))
        item->click();
}

struct MBasicListItem::Private {
    ItemStyle style = SingleTitle;
    MImageWidget *image = nullptr;
    MLabel *title = nullptr;
    MLabel *subtitle = nullptr;
    bool layoutDone = false;
    bool building = false;
};

MBasicListItem::MBasicListItem(ItemStyle style, QGraphicsItem *parent)
    : MListItem(parent)
    , d(new Private)
{
    d->style = style;
}

MBasicListItem::~MBasicListItem()
{
    delete d;
}

MBasicListItem::ItemStyle MBasicListItem::itemStyle() const { return d->style; }

// Before the first layout, storing the style is enough. Later the grid is thrown away and built
// again; setLayout(nullptr) deletes the grid but not the widgets in it, which are used again.
void MBasicListItem::setItemStyle(ItemStyle style)
{
    if (d->style == style)
        return;
    d->style = style;
    if (d->layoutDone) {
        d->layoutDone = false;
        setLayout(nullptr);
        initLayout();
    }
}

QString MBasicListItem::title() const { return d->title ? d->title->text() : QString(); }
void MBasicListItem::setTitle(const QString &title) { titleLabelWidget()->setText(title); }
QString MBasicListItem::subtitle() const { return d->subtitle ? d->subtitle->text() : QString(); }
// The label is made even in a style without a subtitle; it stays hidden and keeps its text until
// the style shows it.
void MBasicListItem::setSubtitle(const QString &subtitle) { subtitleLabelWidget()->setText(subtitle); }

MImageWidget *MBasicListItem::imageWidget()
{
    if (!d->image) {
        d->image = new MImageWidget(this);
        d->image->setVisible(d->style == IconWithTitle || d->style == IconWithTitleAndSubtitle);
    }
    return d->image;
}

// Takes ownership and deletes the former image. After null, a style with an icon gets a new empty
// image from imageWidget() when the grid is built.
void MBasicListItem::setImageWidget(MImageWidget *imageWidget)
{
    if (imageWidget == d->image)
        return;
    delete d->image;
    d->image = imageWidget;
    if (imageWidget)
        imageWidget->setParentItem(this);
    if (d->layoutDone) {
        d->layoutDone = false;
        setLayout(nullptr);
        initLayout();
    }
}

MLabel *MBasicListItem::titleLabelWidget()
{
    if (!d->title) {
        d->title = new MLabel(this);
        d->title->setTextElide(true);
    }
    return d->title;
}

MLabel *MBasicListItem::subtitleLabelWidget()
{
    if (!d->subtitle) {
        d->subtitle = new MLabel(this);
        d->subtitle->setTextElide(true);
        d->subtitle->setVisible(d->style == TitleWithSubtitle || d->style == IconWithTitleAndSubtitle);
    }
    return d->subtitle;
}

// With icon and subtitle, the image sits at row 0, column 0 over two rows, the title at 0, 1 and
// the subtitle at 1, 1; without an icon the text moves to column 0. Widgets the style leaves out
// are hidden, as they would otherwise stay in view outside the grid.
QGraphicsLayout *MBasicListItem::createLayout()
{
    auto *grid = new QGraphicsGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    MLabel *title = titleLabelWidget();
    const bool icon = d->style == IconWithTitle || d->style == IconWithTitleAndSubtitle;
    const bool sub = d->style == TitleWithSubtitle || d->style == IconWithTitleAndSubtitle;
    const int textColumn = icon ? 1 : 0;
    if (icon) {
        imageWidget()->setVisible(true);
        grid->addItem(imageWidget(), 0, 0, sub ? 2 : 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    } else if (d->image) {
        d->image->setVisible(false);
    }
    grid->addItem(title, 0, textColumn, sub ? Qt::AlignLeft | Qt::AlignBottom : Qt::AlignLeft | Qt::AlignVCenter);
    if (sub) {
        subtitleLabelWidget()->setVisible(true);
        grid->addItem(subtitleLabelWidget(), 1, textColumn, Qt::AlignLeft | Qt::AlignTop);
    } else if (d->subtitle) {
        d->subtitle->setVisible(false);
    }
    grid->setColumnStretchFactor(textColumn, 1);
    return grid;
}

// Building the layout can ask for a size hint, which calls this again; the building flag stops
// that second run before layoutDone is set.
void MBasicListItem::initLayout()
{
    if (d->layoutDone || d->building)
        return;
    d->building = true;
    QGraphicsLayout *l = createLayout();
    if (l && layout() != l)
        setLayout(l);
    d->layoutDone = true;
    d->building = false;
}

void MBasicListItem::polishEvent()
{
    initLayout();
    MListItem::polishEvent();
}

// A layout may ask for the size before the row is polished, so the grid is built here if need be.
// The style's height is a lower limit: content of 60 with a style of 80 gives 80, content of 100
// stays 100. The style's width replaces the content's. A negative value leaves the side alone.
QSizeF MBasicListItem::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    const_cast<MBasicListItem *>(this)->initLayout();
    QSizeF s = MListItem::sizeHint(which, constraint);
    // The style may fix the row's height (and width).
    if (which == Qt::PreferredSize || which == Qt::MinimumSize) {
        const QSizeF styled = view() ? view()->sizeHint(which, constraint) : QSizeF(-1, -1);
        if (styled.height() >= 0)
            s.setHeight(qMax(s.height(), styled.height()));
        if (styled.width() >= 0)
            s.setWidth(styled.width());
    }
    return s;
}

M_REGISTER_WIDGET_NO_CREATE(MListItem)
M_REGISTER_WIDGET_NO_CREATE(MBasicListItem)
M_REGISTER_VIEW_NEW(MListItemView, MListItem)
