/*
 * Implements a box that shows a title and the chosen entry, and the list that opens over the scene
 * to choose another. A tap or activation key goes from the view to MComboBox::click(), which opens
 * a popup; the popup answers with entryChosen() or dismissed(), and the box closes it and, for a
 * choice, sets the index. Entries and index live in the model, and the popup reads them through
 * the box instead of keeping a copy. The popup holds its own scroll position, highlight and typed
 * letters, which last as long as it is open.
 */
#include "mcombobox.h"

#include "mclassregistry.h"
#include "minputmode.h"
#include "mtheme.h"

#include <QAccessible>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QElapsedTimer>
#include <QtMath>

struct MComboBoxModel::Private {
    QString title;
    QStringList items;
    // -1 stands for no chosen entry.
    int currentIndex = -1;
    bool down = false;
};

MComboBoxModel::MComboBoxModel(QObject *parent)
    : MWidgetModel(parent)
    , d(new Private)
{
}

MComboBoxModel::~MComboBoxModel()
{
    delete d;
}

QString MComboBoxModel::title() const { return d->title; }
void MComboBoxModel::setTitle(const QString &title)
{
    setMember(d->title, title, "title");
}

QStringList MComboBoxModel::items() const { return d->items; }
void MComboBoxModel::setItems(const QStringList &items)
{
    setMember(d->items, items, "items");
}

int MComboBoxModel::currentIndex() const { return d->currentIndex; }
// Takes the index unchecked; MComboBox::setCurrentIndex() is where the range is tested.
void MComboBoxModel::setCurrentIndex(int index)
{
    setMember(d->currentIndex, index, "currentIndex");
}

bool MComboBoxModel::down() const { return d->down; }
void MComboBoxModel::setDown(bool down)
{
    setMember(d->down, down, "down");
}

struct MComboBox::Private {
    // Guarded, because the popup belongs to the scene once shown and may be deleted with it. Null
    // also means that no list is open.
    QPointer<MComboBoxPopup> popup;
};

MComboBox::MComboBox(QGraphicsItem *parent)
    : MWidgetController(new MComboBoxModel, parent)
    , d(new Private)
{
    setFocusPolicy(Qt::StrongFocus);
}

MComboBox::~MComboBox()
{
    // The popup has no parent item, so it would outlive the box if it were not deleted here. If it
    // is already gone the pointer is null and nothing happens.
    delete d->popup.data();
    delete d;
}

MComboBoxModel *MComboBox::model() { return static_cast<MComboBoxModel *>(MWidgetController::model()); }
const MComboBoxModel *MComboBox::model() const
{
    return static_cast<const MComboBoxModel *>(MWidgetController::model());
}

QString MComboBox::title() const { return model()->title(); }
void MComboBox::setTitle(const QString &title) { model()->setTitle(title); }

void MComboBox::addItem(const QString &text) { insertItem(count(), text); }

// Appends the texts in one change of the model. Indices of existing entries stay the same, so the
// current one needs no correction.
void MComboBox::addItems(const QStringList &texts)
{
    model()->setItems(model()->items() + texts);
}

void MComboBox::insertItem(int index, const QString &text)
{
    QStringList items = model()->items();
    // Out of range means the nearest end: in a list of three, 99 appends at 3 and -5 inserts at 0.
    index = qBound(0, index, items.size());
    items.insert(index, text);
    model()->setItems(items);
    // The current entry stays the same text.
    if (currentIndex() >= index)
        model()->setCurrentIndex(currentIndex() + 1);
}

// Entries after the removed one move up, so a current index of 2 becomes 1 when entry 0 goes.
// Removing the current entry leaves none chosen. An index out of range is ignored.
void MComboBox::removeItem(int index)
{
    QStringList items = model()->items();
    if (index < 0 || index >= items.size())
        return;
    items.removeAt(index);
    const int current = currentIndex();
    // Between this call and the next the index may point past the end; itemText() copes with that
    // by returning an empty string.
    model()->setItems(items);
    if (current == index)
        model()->setCurrentIndex(-1);
    else if (current > index)
        model()->setCurrentIndex(current - 1);
}

// The index stays the same, so currentIndexChanged() is not emitted even when the current entry
// gets a new text.
void MComboBox::setItemText(int index, const QString &text)
{
    QStringList items = model()->items();
    if (index < 0 || index >= items.size())
        return;
    items[index] = text;
    model()->setItems(items);
}

// value() gives an empty string for an index out of range, which makes currentText() empty when
// nothing is chosen.
QString MComboBox::itemText(int index) const { return model()->items().value(index); }
int MComboBox::count() const { return model()->items().size(); }

void MComboBox::clear()
{
    model()->setItems(QStringList());
    model()->setCurrentIndex(-1);
}

int MComboBox::currentIndex() const { return model()->currentIndex(); }
QString MComboBox::currentText() const { return itemText(currentIndex()); }

// -1 clears the choice. Other values outside the list are ignored and the old choice stays, which
// also covers an entry that vanished while the popup was open.
void MComboBox::setCurrentIndex(int index)
{
    if (index < -1 || index >= count())
        return;
    model()->setCurrentIndex(index);
}

void MComboBox::updateData(const QList<const char *> &modifications)
{
    MWidgetController::updateData(modifications);
    if (MWidgetModel::contains(modifications, "currentIndex"))
        Q_EMIT currentIndexChanged(model()->currentIndex());
    // An open list paints straight from the model, so a repaint is enough to show new texts.
    if (MWidgetModel::contains(modifications, "items") && d->popup)
        d->popup->update();
}

// The mouse can be taken away without a release event reaching the view; the box would then stay
// pressed.
void MComboBox::ungrabMouseEvent(QEvent *event)
{
    model()->setDown(false);
    MWidgetController::ungrabMouseEvent(event);
}

bool MComboBox::isPopupVisible() const { return d->popup; }
MComboBoxPopup *MComboBox::popup() const { return d->popup; }

void MComboBox::click()
{
    if (!isEnabled())
        return;
    MInputMode::takeFocusFromField(this);
    // Emitted before the list opens, so a slot can still fill in the entries; showPopup() does
    // nothing for an empty box.
    Q_EMIT clicked();
    showPopup();
}

// Does nothing if a list is already open, the box is in no scene, or there are no entries.
void MComboBox::showPopup()
{
    if (d->popup || !scene() || count() == 0)
        return;
    // The list covers what the first view shows of the scene; the whole scene rectangle serves
    // only if there is no view. A view may be rotated, which is why the mapped polygon is turned
    // into its bounding rectangle.
    QRectF area = scene()->sceneRect();
    const QList<QGraphicsView *> views = scene()->views();
    if (!views.isEmpty())
        area = views.first()->mapToScene(views.first()->viewport()->rect()).boundingRect();
    auto *popup = new MComboBoxPopup(this, area);
    d->popup = popup;
    // The popup has to be in the scene before it can become its active panel or take the focus.
    scene()->addItem(popup);
    // With nothing chosen the index is -1, and the list starts at its first entry.
    popup->scrollToEntry(qMax(0, currentIndex()));
    // Keys reach a panel only while it is the active one.
    scene()->setActivePanel(popup);
    popup->setFocus(Qt::PopupFocusReason);
    connect(popup, &MComboBoxPopup::entryChosen, this, [this](int index) {
        // Closing comes first, so slots on currentIndexChanged() find the list gone and can open
        // it again. The index is a copy and survives the closing.
        hidePopup();
        setCurrentIndex(index);
    });
    connect(popup, &MComboBoxPopup::dismissed, this, &MComboBox::hidePopup);
}

void MComboBox::hidePopup()
{
    MComboBoxPopup *popup = d->popup;
    if (!popup)
        return;
    // Cleared first, so that a second call caused by hiding the popup or moving the focus returns
    // at once.
    d->popup = nullptr;
    // Asked before hide(), since a hidden item loses the focus.
    const bool hadFocus = popup->hasFocus();
    popup->hide();
    // It may be in the middle of its own event handler.
    popup->deleteLater();
    // The keys go back to the box the list was opened from.
    if (hadFocus && isVisible())
        setFocus(Qt::PopupFocusReason);
}

QColor MComboBoxStyle::titleColor() const { return color(); }
QFont MComboBoxStyle::titleFont() const { return font(); }

QColor MComboBoxStyle::valueColor() const
{
    return colorAttribute(QStringLiteral("value-color"), QColor(QStringLiteral("#2f8fe0")));
}

// Unless the style sets "value-font-size", the value is written at 80 percent of the title's size:
// 30 pixels give 24. This counts on a font sized in pixels, as pixelSize() is -1 for one sized in
// points.
QFont MComboBoxStyle::valueFont() const
{
    QFont f = font();
    f.setPixelSize(qRound(realAttribute(QStringLiteral("value-font-size"), f.pixelSize() * 0.8)));
    return f;
}

QString MComboBoxStyle::indicatorImage() const
{
    return attribute(QStringLiteral("indicator-image")).toString();
}

// ---------------------------------------------------------------------------

struct MComboBoxPopup::Private {
    // The box may be deleted before the popup, so the methods below test this pointer before they
    // use it.
    QPointer<MComboBox> comboBox;
    QRectF area;
    // How far the rows have moved up, from 0 to what maxScroll() allows.
    qreal scroll = 0;
    qreal rowHeight = 64;
    qreal headerHeight = 56;
    QPointF pressPos;
    // The scroll position when the press began; a drag is measured from it.
    qreal pressScroll = 0;
    bool pressed = false;
    bool dragging = false;
    // The entry under the press, or -1. A release chooses it only if it happens on the same entry.
    int pressedEntry = -1;
    // The entry that the keys move and choose. It starts at the current entry but changes nothing
    // in the box until it is chosen.
    int highlighted = 0;
    // The letters typed so far for the search by name; typedAt tells when the last one came.
    QString typed;
    QElapsedTimer typedAt;
};

MComboBoxPopup::MComboBoxPopup(MComboBox *comboBox, const QRectF &area)
    : QGraphicsWidget(nullptr)
    , d(new Private)
{
    d->comboBox = comboBox;
    d->area = area;
    setPos(area.topLeft());
    resize(area.size());
    setZValue(2000);
    setFocusPolicy(Qt::StrongFocus);
    // Modality works for panels only, so the flag and the next call belong together. They keep
    // input from the rest of the scene while the list is open.
    setFlag(QGraphicsItem::ItemIsPanel);
    setPanelModality(QGraphicsItem::SceneModal);
    // Without a parent item there is no direction to inherit, so it is copied from the box.
    setLayoutDirection(comboBox->layoutDirection());
    d->highlighted = qMax(0, comboBox->currentIndex());
}

MComboBoxPopup::~MComboBoxPopup()
{
    delete d;
}

// Centres the panel and leaves at least 24 free on each side. In an area of 800 by 480, three
// entries give 560 by 56 + 3 * 64 = 248. Twenty would need 1336 and get 432, and the rest is
// reached by scrolling. A tiny area gives an empty panel, not a negative one.
QRectF MComboBoxPopup::panelRect() const
{
    const int n = d->comboBox ? d->comboBox->count() : 0;
    const QRectF r = rect();
    const qreal w = qMin<qreal>(r.width() - 48, 560);
    const qreal h = qMin(r.height() - 48, d->headerHeight + n * d->rowHeight);
    QRectF panel(0, 0, qMax<qreal>(w, 0), qMax<qreal>(h, 0));
    panel.moveCenter(r.center());
    return panel;
}

// Letters typed within this many ms of each other make one name.
constexpr int TypeAheadPause = 1000;

// The scroll position at which the last row touches the bottom: 20 rows of 64 with 376 visible
// give 904. It is 0 when everything fits.
static qreal maxScroll(qreal rows, qreal rowHeight, qreal visible)
{
    return qMax<qreal>(0, rows * rowHeight - visible);
}

// Cut to the part of the row that shows; an entry scrolled out of view gives an empty rectangle.
QRectF MComboBoxPopup::entrySceneRect(int index) const
{
    const QRectF panel = panelRect();
    const QRectF rows = panel.adjusted(0, d->headerHeight, 0, 0);
    const QRectF r(rows.left(), rows.top() + index * d->rowHeight - d->scroll, rows.width(), d->rowHeight);
    return mapRectToScene(r.intersected(rows));
}

void MComboBoxPopup::scrollToEntry(int index)
{
    const QRectF panel = panelRect();
    const qreal visible = panel.height() - d->headerHeight;
    const int n = d->comboBox ? d->comboBox->count() : 0;
    // Puts the entry in the middle as far as the ends allow. With 376 visible, entry 10 of 20
    // gives 640 - 156 = 484, while entry 1 would give -92 and becomes 0.
    d->scroll = qBound<qreal>(0, index * d->rowHeight - (visible - d->rowHeight) / 2,
                              maxScroll(n, d->rowHeight, visible));
    update();
}

// Gives -1 for the header, for points outside the panel and below the last entry.
int MComboBoxPopup::entryAt(const QPointF &pos) const
{
    const QRectF panel = panelRect();
    const QRectF rows = panel.adjusted(0, d->headerHeight, 0, 0);
    if (!rows.contains(pos) || !d->comboBox)
        return -1;
    // The inverse of the row position used in paint(): 100 below the top of the rows, with a
    // scroll of 484, is 584 / 64, so entry 9.
    const int index = int((pos.y() - rows.top() + d->scroll) / d->rowHeight);
    return index >= 0 && index < d->comboBox->count() ? index : -1;
}

void MComboBoxPopup::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!d->comboBox)
        return;
    const MComboBoxStyle *s = nullptr;
    // The colours come from the box's own style. If it has some other kind of view, the built-in
    // ones are used.
    if (auto *v = qobject_cast<const MComboBoxView *>(d->comboBox->view()))
        s = v->style().operator->();
    const QColor text = s ? s->color() : QColor(Qt::white);
    const QColor accent = s ? s->valueColor() : QColor(QStringLiteral("#2f8fe0"));
    const QColor panelColor = s ? s->colorAttribute(QStringLiteral("popup-background-color"), QColor(QStringLiteral("#1c1c1c")))
                                : QColor(QStringLiteral("#1c1c1c"));
    QFont font = s ? s->font() : QFont();
    painter->save();
    // Dims everything behind the panel.
    painter->fillRect(rect(), QColor(0, 0, 0, 170));
    const QRectF panel = panelRect();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(panelColor);
    painter->drawRoundedRect(panel, 8, 8);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Absolute: the painter of a right-to-left item would mirror it back.
    const int hAlign = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    painter->setFont(font);
    painter->setPen(text);
    painter->drawText(panel.adjusted(24, 0, -24, 0).intersected(QRectF(panel.left(), panel.top(), panel.width(), d->headerHeight)),
                      hAlign | Qt::AlignVCenter, d->comboBox->title());
    const QRectF rows = panel.adjusted(0, d->headerHeight, 0, 0);
    painter->setClipRect(rows);
    const int n = d->comboBox->count();
    // Paints just the rows that show. With a scroll of 484 and 376 visible those are 7 to 13; the
    // clipping above cuts the partly visible ones at the ends.
    const int first = qMax(0, int(d->scroll / d->rowHeight));
    const int last = qMin(n - 1, int((d->scroll + rows.height()) / d->rowHeight));
    for (int i = first; i <= last; ++i) {
        const QRectF r(rows.left(), rows.top() + i * d->rowHeight - d->scroll, rows.width(), d->rowHeight);
        // A drag will not choose the entry, so it is no longer marked once dragging starts.
        if (i == d->pressedEntry && !d->dragging)
            painter->fillRect(r, accent.darker(160));
        painter->setPen(i == d->comboBox->currentIndex() ? accent : text);
        painter->drawText(r.adjusted(24, 0, -24, 0), hAlign | Qt::AlignVCenter,
                          QFontMetricsF(font).elidedText(d->comboBox->itemText(i), Qt::ElideRight, r.width() - 48));
        // The frame shows where the keys are, so it is left out while the keyboard is not in use.
        if (i == d->highlighted && MInputMode::keyboardInUse(scene())) {
            painter->save();
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(s ? s->colorAttribute(QStringLiteral("focus-frame-color"), QColor(0xff, 0xc8, 0x3d))
                                   : QColor(0xff, 0xc8, 0x3d), 3));
            painter->drawRect(r.adjusted(2.5, 2.5, -2.5, -2.5));
            painter->restore();
        }
    }
    // Where in a long list the panel is: a bar along the trailing edge.
    const qreal total = n * d->rowHeight;
    // This test also keeps maxScroll() above 0 for the division below. With 20 rows and 376
    // visible the bar is 376 * 376 / 1280, about 110 high, and at full scroll its lower end meets
    // the bottom of the rows.
    if (total > rows.height() && rows.height() > 0) {
        const qreal barHeight = qMax<qreal>(24, rows.height() * rows.height() / total);
        const qreal y = rows.top() + (rows.height() - barHeight) * d->scroll / maxScroll(n, d->rowHeight, rows.height());
        const qreal x = rtl ? rows.left() + 2 : rows.right() - 8;
        painter->setPen(Qt::NoPen);
        painter->setBrush(text.darker(150));
        painter->drawRoundedRect(QRectF(x, y, 6, barHeight), 3, 3);
    }
    painter->restore();
}

void MComboBoxPopup::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    d->pressed = true;
    d->dragging = false;
    d->pressPos = event->pos();
    d->pressScroll = d->scroll;
    d->pressedEntry = entryAt(event->pos());
    update();
}

void MComboBoxPopup::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    if (!d->pressed)
        return;
    const qreal dy = event->pos().y() - d->pressPos.y();
    // Small movements still count as a tap. Once past 8 it stays a drag until the release, even if
    // the pointer comes back.
    if (!d->dragging && qAbs(dy) > 8)
        d->dragging = true;
    if (d->dragging) {
        const QRectF panel = panelRect();
        const int n = d->comboBox ? d->comboBox->count() : 0;
        // Reckoned from the start of the press and not from the last move, so the rows keep to the
        // pointer after it has run past either end. Moving up by 50 scrolls 50 further down the
        // list.
        d->scroll = qBound<qreal>(0, d->pressScroll - dy, maxScroll(n, d->rowHeight, panel.height() - d->headerHeight));
        update();
    }
}

void MComboBoxPopup::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    const bool wasDrag = d->dragging;
    const int pressed = d->pressedEntry;
    // The state is reset before the signals below, because their slots close the popup.
    d->pressed = false;
    d->dragging = false;
    d->pressedEntry = -1;
    update();
    if (wasDrag)
        return;
    // A tap beside the panel closes the list without a choice; a tap on the header does nothing.
    if (!panelRect().contains(event->pos())) {
        Q_EMIT dismissed();
        return;
    }
    const int index = entryAt(event->pos());
    if (index >= 0 && index == pressed)
        Q_EMIT entryChosen(index);
}

void MComboBoxPopup::wheelEvent(QGraphicsSceneWheelEvent *event)
{
    event->accept();
    const QRectF panel = panelRect();
    const int n = d->comboBox ? d->comboBox->count() : 0;
    // One usual wheel step of 120 moves the list by 60, a little less than a row.
    d->scroll = qBound<qreal>(0, d->scroll - event->delta() / 2.0,
                              maxScroll(n, d->rowHeight, panel.height() - d->headerHeight));
    update();
}

int MComboBoxPopup::highlightedEntry() const { return d->highlighted; }
MComboBox *MComboBoxPopup::comboBox() const { return d->comboBox; }

// For assistive tools a cell is an entry and has the same index. The current cell is the one the
// keys are on, the selected cell the one chosen in the box, and activating a cell takes the same
// way as a tap.
int MComboBoxPopup::accessibleCellCount() const { return d->comboBox ? d->comboBox->count() : 0; }
QString MComboBoxPopup::accessibleCellName(int cell) const { return d->comboBox ? d->comboBox->itemText(cell) : QString(); }
// entrySceneRect() answers in scene coordinates, and this turns them back into the popup's own.
QRectF MComboBoxPopup::accessibleCellRect(int cell) const { return mapRectFromScene(entrySceneRect(cell)); }
bool MComboBoxPopup::isAccessibleCellCurrent(int cell) const { return cell == d->highlighted; }
bool MComboBoxPopup::isAccessibleCellSelected(int cell) const { return d->comboBox && cell == d->comboBox->currentIndex(); }
void MComboBoxPopup::activateAccessibleCell(int cell) { Q_EMIT entryChosen(cell); }
QString MComboBoxPopup::accessibleCellsName() const { return d->comboBox ? d->comboBox->title() : QString(); }

// Stops at both ends of the list, so callers may pass an index beyond them, such as -1 for Up on
// the first entry.
void MComboBoxPopup::highlight(int index)
{
    const int n = d->comboBox ? d->comboBox->count() : 0;
    if (n == 0)
        return;
    index = qBound(0, index, n - 1);
    const bool moved = d->highlighted != index;
    d->highlighted = index;
    const QRectF panel = panelRect();
    const qreal visible = panel.height() - d->headerHeight;
    const qreal top = index * d->rowHeight;
    // Scrolls just far enough to show the whole row. From the top with 376 visible, entry 10 ends
    // at 704 and gives a scroll of 328.
    if (top < d->scroll)
        d->scroll = top;
    else if (top + d->rowHeight > d->scroll + visible)
        d->scroll = qMin(top + d->rowHeight - visible, maxScroll(n, d->rowHeight, visible));
    update();
    // A screen reader reads the entry the keys moved to.
    if (moved && hasFocus() && QAccessible::isActive()) {
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(this);
        // The list may have no accessible interface or no such child. The child index has to equal
        // the entry index for the right entry to be read.
        if (QAccessibleInterface *entry = list ? list->child(index) : nullptr) {
            QAccessibleEvent event(entry, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    }
}

// Typing the first letters of an entry goes to it; the same letter again
// goes on to the next entry that starts with it.
bool MComboBoxPopup::typeAhead(const QString &text)
{
    // False means the text was no use for a search and the caller may pass the key on. A printable
    // letter returns true even when no entry matches.
    if (!d->comboBox || text.isEmpty() || !text.at(0).isPrint())
        return false;
    // The timer is invalid until the first letter. After a longer pause the letter begins a new
    // name.
    if (!d->typedAt.isValid() || d->typedAt.elapsed() > TypeAheadPause)
        d->typed.clear();
    d->typedAt.restart();
    // A repeated single letter is not appended, so "b" and "b" again look for "b" twice and do not
    // turn into a search for "bb".
    const bool repeated = d->typed.size() == 1 && d->typed.compare(text, Qt::CaseInsensitive) == 0;
    if (!repeated)
        d->typed += text;
    const int n = d->comboBox->count();
    // A new search starts at the entry shown; a repeated letter after it.
    const int start = d->highlighted + (repeated || d->typed.size() == 1 ? 1 : 0);
    for (int step = 0; step < n; ++step) {
        // Wraps around, so the search reaches entries before the start as well, and the
        // highlighted one last.
        const int i = (start + step) % n;
        if (d->comboBox->itemText(i).startsWith(d->typed, Qt::CaseInsensitive)) {
            highlight(i);
            return true;
        }
    }
    return true;
}

void MComboBoxPopup::keyPressEvent(QKeyEvent *event)
{
    const int n = d->comboBox ? d->comboBox->count() : 0;
    // One row less than fits, so a row of the old page stays in sight: 376 / 64 is 5, which gives
    // steps of 4. It is at least 1, so the keys still move in a very low panel.
    const int page = qMax(1, int((panelRect().height() - d->headerHeight) / d->rowHeight) - 1);
    // Set before the keys are handled, so that the repaint shows the frame around the highlighted
    // entry.
    MInputMode::setKeyboardInUse(scene(), true);
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Back:
        event->accept();
        Q_EMIT dismissed();
        return;
    case Qt::Key_Up: highlight(d->highlighted - 1); break;
    case Qt::Key_Down: highlight(d->highlighted + 1); break;
    case Qt::Key_PageUp: highlight(d->highlighted - page); break;
    case Qt::Key_PageDown: highlight(d->highlighted + page); break;
    case Qt::Key_Home: highlight(0); break;
    case Qt::Key_End: highlight(n - 1); break;
    case Qt::Key_Space:
        // Within a name being typed a blank is part of it.
        if (!d->typed.isEmpty() && d->typedAt.isValid() && d->typedAt.elapsed() <= TypeAheadPause) {
            typeAhead(event->text());
            break;
        }
        Q_FALLTHROUGH();
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        event->accept();
        // Entries may have been removed while the list was open, so the highlight can lie past the
        // end.
        if (d->highlighted >= 0 && d->highlighted < n)
            Q_EMIT entryChosen(d->highlighted);
        return;
    default:
        // Combinations with Ctrl or Alt are not typing; they are ignored here and left for others
        // to handle.
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier) || !typeAhead(event->text())) {
            event->ignore();
            return;
        }
        break;
    }
    event->accept();
}

// ---------------------------------------------------------------------------

MComboBoxView::MComboBoxView(MComboBox *controller)
    : MWidgetView(controller)
{
}

MComboBoxView::~MComboBoxView() = default;

void MComboBoxView::updateData(const QList<const char *> &modifications)
{
    MWidgetView::updateData(modifications);
    if (MWidgetModel::contains(modifications, "down"))
        updateMode();
    // The title is the one text whose width enters the size hint; the value is elided instead, so
    // a new choice does not disturb the layout.
    if (MWidgetModel::contains(modifications, "title"))
        updateGeometry();
}

void MComboBoxView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // The press would otherwise still be held in the model when the box is enabled again.
        if (!controller->isEnabled())
            model()->setDown(false);
        updateMode();
    }
}

void MComboBoxView::updateMode()
{
    QString mode = QStringLiteral("default");
    if (!controller->isEnabled())
        mode = QStringLiteral("disabled");
    else if (model()->down())
        mode = QStringLiteral("pressed");
    if (style().mode() == mode)
        return;
    style().setMode(mode);
    styleChanged();
}

QSizeF MComboBoxView::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    QSizeF s = MWidgetView::sizeHint(which, constraint);
    if (which == Qt::MaximumSize) {
        // The box may grow in width but is kept to its preferred height.
        s.setHeight(sizeHint(Qt::PreferredSize, constraint).height());
        return s;
    }
    const QMarginsF m = style()->margins();
    const QMarginsF p = style()->paddings();
    const QFontMetricsF title(style()->titleFont());
    const QFontMetricsF value(style()->valueFont());
    // The 40 makes room for the 32 wide arrow. The minimum leaves the title out, as it can be
    // elided: a title 100 wide with paddings of 10 prefers 160 and can shrink to 60.
    if (s.width() < 0)
        s.setWidth((which == Qt::MinimumSize ? 0 : title.horizontalAdvance(model()->title())) + 40 + m.left()
                   + m.right() + p.left() + p.right());
    if (s.height() < 0)
        s.setHeight(title.height() + value.height() + m.top() + m.bottom() + p.top() + p.bottom());
    return s;
}

void MComboBoxView::drawContents(QPainter *painter, const QStyleOptionGraphicsItem *) const
{
    const QRectF r = contentsRect();
    if (r.isEmpty())
        return;
    const bool rtl = controller->layoutDirection() == Qt::RightToLeft;
    // Absolute: the painter of a right-to-left item would mirror it back.
    const int hAlign = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    const qreal indicator = 32;
    // Keeps the texts clear of the arrow, which is on the left when reading right to left.
    QRectF text = r.adjusted(rtl ? indicator : 0, 0, rtl ? 0 : -indicator, 0);
    const QFontMetricsF tm(style()->titleFont());
    painter->save();
    painter->setFont(style()->titleFont());
    painter->setPen(style()->titleColor());
    const QRectF titleRect(text.left(), text.top(), text.width(), tm.height());
    painter->drawText(titleRect, hAlign | Qt::AlignVCenter, tm.elidedText(model()->title(), Qt::ElideRight, text.width()));
    // With no entry chosen the index is -1 and this is empty, so the second line stays blank.
    const QString current = model()->items().value(model()->currentIndex());
    const QFontMetricsF vm(style()->valueFont());
    painter->setFont(style()->valueFont());
    painter->setPen(style()->valueColor());
    painter->drawText(QRectF(text.left(), titleRect.bottom(), text.width(), vm.height()), hAlign | Qt::AlignVCenter,
                      vm.elidedText(current, Qt::ElideRight, text.width()));
    // The opening arrow at the trailing edge.
    const QRectF ind(rtl ? r.left() : r.right() - indicator, r.center().y() - indicator / 2, indicator, indicator);
    const QString image = style()->indicatorImage();
    // Without an image in the style, or if the theme does not have it, an arrow pointing down is
    // drawn by hand, 16 wide and 8 high.
    if (!image.isEmpty() && MTheme::hasImage(image)) {
        painter->drawPixmap(ind.toRect(), MTheme::pixmapCopy(image, ind.size().toSize()));
    } else {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(style()->color(), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = ind.center();
        painter->drawPolyline(QPolygonF() << c + QPointF(-8, -4) << c + QPointF(0, 4) << c + QPointF(8, -4));
    }
    painter->restore();
}

void MComboBoxView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !controller->isEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
    model()->setDown(true);
}

void MComboBoxView::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    // Sliding off lets the box go and sliding back presses it again, so the release can tell from
    // this flag whether to open the list.
    model()->setDown(controller->rect().contains(event->pos()));
}

void MComboBoxView::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    // Read before it is cleared; a box disabled during the press is no longer down and does not
    // open.
    const bool wasDown = model()->down();
    model()->setDown(false);
    if (wasDown && controller->rect().contains(event->pos()))
        static_cast<MComboBox *>(controller)->click();
}

// Acts on the press itself, unlike MButtonView, which waits for the release. The opened popup then
// takes the focus and gets the keys that follow.
void MComboBoxView::keyPressEvent(QKeyEvent *event)
{
    if (MInputMode::isActivationKey(event)) {
        event->accept();
        static_cast<MComboBox *>(controller)->click();
        return;
    }
    event->ignore();
}

// Runs while static objects are initialised, so that the view and style can be found by class name
// when a box needs them.
M_REGISTER_WIDGET_NO_CREATE(MComboBox)
M_REGISTER_STYLE(MComboBoxStyle)
M_REGISTER_VIEW_NEW(MComboBoxView, MComboBox)
