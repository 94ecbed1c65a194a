/*
 * Presents the widgets of the graphics scene to assistive programs through Qt's accessibility
 * interfaces. install registers a factory that makes one interface per object: a window lists the
 * top-level widgets of its scene, an item lists its child widgets and, after them, its cells.
 * Names, roles, states and actions are worked out from the live widget at each question, by
 * testing its type; only the interfaces of cells are kept, by the item that registered them.
 * Children are listed anew on every call too, so an index holds only as long as the scene stays
 * the same.
 */
#include "maccessible.h"

#include "mapplicationpage.h"
#include "mbutton.h"
#include "mcombobox.h"
#include "mdialog.h"
#include "mimagewidget.h"
#include "minfobanner.h"
#include "minputpanelbar.h"
#include "mlabel.h"
#include "mlist.h"
#include "mlistitem.h"
#include "mpannableviewport.h"
#include "mprogressindicator.h"
#include "mscenemanager.h"
#include "mscenewindow.h"
#include "mseparator.h"
#include "mtextedit.h"
#include "mwindow.h"
#include "mwindowchrome_p.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGraphicsWidget>
#include <QKeyEvent>
#include <QPointer>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>

namespace {
// A dynamic property on the widget: setName writes it, and nameOf prefers it to any name it could
// derive. Setting an empty name brings the derived one back.
const char nameProperty[] = "accessibleName";

// Markup is removed so that it is not read aloud: "<b>Mail</b>" becomes "Mail", while "a < b" does
// not look like rich text and stays as it is.
QString plain(const QString &text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Tab focus is taken as the sign of links. Such a label gets the Link role and a press action, and
// is never used to name another control.
bool hasLinks(const MLabel *label)
{
    return label->focusPolicy() & Qt::TabFocus;
}

// Looks only, nothing to read.
bool ignored(const QGraphicsWidget *w)
{
    return qobject_cast<const MPositionIndicator *>(w) != nullptr;
}

// Adds the nearest visible widgets below an item and does not look inside them. With a plain item
// between a widget and two buttons, the buttons come out as the widget's own children. A hidden or
// ignored item takes everything below it along.
void collectChildren(const QGraphicsItem *item, QList<QGraphicsWidget *> &out)
{
    for (QGraphicsItem *child : item->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->isWidget()) {
            auto *w = static_cast<QGraphicsWidget *>(child);
            if (!ignored(w))
                out << w;
        } else {
            // A plain item holds widgets for its parent.
            collectChildren(child, out);
        }
    }
}

QList<QGraphicsWidget *> childrenOf(const QGraphicsItem *item)
{
    QList<QGraphicsWidget *> list;
    collectChildren(item, list);
    // Reading order: top to bottom, then along the line.
    std::stable_sort(list.begin(), list.end(), [](QGraphicsWidget *a, QGraphicsWidget *b) {
        const QRectF ra = a->sceneBoundingRect();
        const QRectF rb = b->sceneBoundingRect();
        // For two widgets with tops at 100 and 103 the left edge decides; at 100 and 105 the upper
        // one comes first.
        if (qAbs(ra.top() - rb.top()) > 4)
            return ra.top() < rb.top();
        return ra.left() < rb.left();
    });
    return list;
}

// What is on screen for the user: while a sheet or dialog is up, only it and
// what stands above it (banners, the keyboard's strip); what it covers cannot be used.
QList<QGraphicsWidget *> topLevelOf(const MWindow *window)
{
    QList<QGraphicsWidget *> list;
    const QGraphicsScene *scene = window->scene();
    if (!scene)
        return list;
    const MSceneWindow *modal = window->sceneManager()->modalSceneWindow();
    // Ascending order puts the top-most item last, which MAccessibleWindow::childAt relies on when
    // it searches from the end.
    for (QGraphicsItem *item : scene->items(Qt::AscendingOrder)) {
        if (item->parentItem() || !item->isVisible() || !item->isWidget())
            continue;
        // With a modal window at z 100, a page at 50 is left out and a banner at 200 stays; an
        // item at exactly 100 stays too.
        if (modal && item != modal && item->zValue() < modal->zValue())
            continue;
        list << static_cast<QGraphicsWidget *>(item);
    }
    return list;
}

// A sheet says what it is by its first text.
QString firstLabelText(const QGraphicsItem *item)
{
    // Goes depth first in reading order: a widget's own text, then what lies inside it, before the
    // next sibling. Texts of blanks only are passed over.
    for (QGraphicsWidget *w : childrenOf(item)) {
        if (auto *label = qobject_cast<const MLabel *>(w)) {
            const QString text = plain(label->text()).simplified();
            if (!text.isEmpty())
                return text;
        }
        const QString below = firstLabelText(w);
        if (!below.isEmpty())
            return below;
    }
    return QString();
}

// Screen positions depend on the view, and the first one stands for all. Null when the item is in
// no scene or no view shows the scene.
QGraphicsView *viewOf(const QGraphicsItem *item)
{
    const QGraphicsScene *scene = item->scene();
    if (!scene || scene->views().isEmpty())
        return nullptr;
    return scene->views().first();
}

// Unlike childrenOf, this also descends into nested widgets, so a label deep inside a row is
// found. The subtree of `skip` is left out, which keeps a control from being named by a label of
// its own.
void collectLabels(const QGraphicsItem *item, const QGraphicsItem *skip, QList<const MLabel *> &out)
{
    for (QGraphicsItem *child : item->childItems()) {
        if (child == skip || !child->isVisible())
            continue;
        if (auto *label = qobject_cast<const MLabel *>(child->toGraphicsObject())) {
            if (!hasLinks(label) && !label->text().isEmpty())
                out << label;
        }
        collectLabels(child, skip, out);
    }
}

// The label that says what `control` is, within its container: for a field
// the nearest one above it, lined up with it; for a switch the first line of
// its row.
enum class Place { Above, Beside };
QString labelOf(const QGraphicsWidget *control, Place place)
{
    const QGraphicsItem *container = control->parentItem();
    if (!container)
        return QString();
    QList<const MLabel *> labels;
    // A field looks only at the widgets beside it in the container; a switch looks at the labels
    // at any depth of its row.
    if (place == Place::Above) {
        for (QGraphicsWidget *w : childrenOf(container)) {
            auto *label = qobject_cast<MLabel *>(w);
            if (label && !hasLinks(label) && !label->text().isEmpty())
                labels << label;
        }
    } else {
        collectLabels(container, control, labels);
    }
    const QRectF f = control->sceneBoundingRect();
    const MLabel *best = nullptr;
    qreal bestGap = 0;
    for (const MLabel *label : qAsConst(labels)) {
        const QRectF l = label->sceneBoundingRect();
        qreal gap = 0;
        if (place == Place::Above) {
            // For a field with its top at 200, a label ending at 190 has a gap of 10 and
            // qualifies; one ending at 110 has 90 and is too far. An overlap of up to 2 is
            // tolerated. The label must also share some of the field's width.
            gap = f.top() - l.bottom();
            const bool lined = l.left() < f.right() && f.left() < l.right();
            if (gap < -2 || gap > 80 || !lined)
                continue;
        } else {
            const bool sameRow = l.top() < f.bottom() && f.top() < l.bottom();
            if (!sameRow)
                continue;
            // Not a distance but the label's own top, so the upper line wins: a title at 40 beats
            // a subtitle at 60.
            gap = l.top();
        }
        // On equal gaps the label found first is kept.
        if (!best || gap < bestGap) {
            best = label;
            bestGap = gap;
        }
    }
    return best ? plain(best->text()) : QString();
}

// What a row says: its labels in reading order.
QString textOfRow(const QGraphicsWidget *row)
{
    // Takes only labels that childrenOf reports for the row itself: "Alice" and "Online" give
    // "Alice, Online".
    QStringList parts;
    for (QGraphicsWidget *w : childrenOf(row)) {
        if (auto *label = qobject_cast<MLabel *>(w)) {
            const QString text = plain(label->text()).simplified();
            if (!text.isEmpty())
                parts << text;
        }
    }
    return parts.join(QLatin1String(", "));
}

// The disabled widget, or the disabled widget holding it, that says why it
// cannot be used; null when none does.
MWidgetController *unavailable(const QGraphicsWidget *w)
{
    if (w->isEnabled())
        return nullptr;
    // Climbs from the widget and takes the nearest reason. An enabled ancestor ends the search, as
    // a reason above it does not explain why this widget is disabled. The cast drops const because
    // doAction later calls tapUnavailable on the result.
    for (QGraphicsItem *item = const_cast<QGraphicsWidget *>(w); item; item = item->parentItem()) {
        if (item->isEnabled())
            return nullptr;
        auto *controller = qobject_cast<MWidgetController *>(item->toGraphicsObject());
        if (controller && !controller->unavailableReason().isEmpty())
            return controller;
    }
    return nullptr;
}

// One cell of an MAccessibleCells widget: no object of its own, so its owner
// keeps it and it checks its owner before each answer.
class CellInterface : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    CellInterface(QGraphicsWidget *owner, int index)
        : m_owner(owner)
        , m_index(index)
    {
    }

    // Null once the owner is destroyed, since QPointer clears itself. Other methods go through
    // this or isValid before they use a cell.
    MAccessibleCells *cells() const { return m_owner ? dynamic_cast<MAccessibleCells *>(m_owner.data()) : nullptr; }

    // The index is fixed at creation. When the owner shrinks, the interface stays registered but
    // turns invalid, and it is valid again when the cell returns.
    bool isValid() const override { return cells() && m_index < cells()->accessibleCellCount(); }
    // A null object is also how MAccessibleItem::indexOfChild tells a cell from a widget.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        QAccessibleInterface *p = parent();
        return p ? p->window() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return m_owner ? QAccessible::queryAccessibleInterface(m_owner.data()) : nullptr;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? cells()->accessibleCellName(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QAccessible::Role role() const override
    {
        return isValid() ? cells()->accessibleCellRole(m_index) : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = s.selectable = true;
        // An owner reports a cell that is not on show by an empty rectangle.
        s.invisible = cells()->accessibleCellRect(m_index).isEmpty();
        s.disabled = !cells()->isAccessibleCellEnabled(m_index) || !m_owner->isEnabled();
        s.selected = cells()->isAccessibleCellSelected(m_index);
        // A cell is focused only while its owner has the keyboard focus; the current cell of an
        // unfocused owner is not.
        s.focused = cells()->isAccessibleCellCurrent(m_index) && m_owner->hasFocus();
        return s;
    }
    QRect rect() const override
    {
        QGraphicsView *view = m_owner ? viewOf(m_owner) : nullptr;
        if (!view || !isValid())
            return QRect();
        // The cell's rectangle is in its owner's coordinates and passes through scene and viewport
        // to the screen. The view may be rotated, so mapFromScene gives a polygon, and its
        // bounding rectangle is used.
        const QRectF r = m_owner->mapRectToScene(cells()->accessibleCellRect(m_index));
        const QRect inView = view->mapFromScene(r).boundingRect();
        return QRect(view->viewport()->mapToGlobal(inView.topLeft()), inView.size());
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        return isValid() && !state().disabled ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString &actionName) override
    {
        // Checked again here, because the cell may have gone or been disabled since its actions
        // were listed.
        if (actionName == pressAction() && isValid() && !state().disabled)
            cells()->activateAccessibleCell(m_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return QStringList(); }

private:
    QPointer<QGraphicsWidget> m_owner;
    int m_index;
};

// Null leaves the object to Qt's other factories, so ordinary widgets keep their usual interfaces.
QAccessibleInterface *factory(const QString &, QObject *object)
{
    if (auto *window = qobject_cast<MWindow *>(object))
        return new MAccessibleWindow(window);
    if (auto *widget = qobject_cast<QGraphicsWidget *>(object))
        return new MAccessibleItem(widget);
    return nullptr;
}
} // namespace

namespace MAccessible {

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

void setName(QGraphicsWidget *widget, const QString &name)
{
    if (widget)
        widget->setProperty(nameProperty, name);
}

// The order of the tests decides: a name set by hand, then the owner of cells, then the widget's
// type. An owner of cells returns its answer even when empty, so nothing further down applies to
// it.
QString nameOf(const QGraphicsWidget *widget)
{
    if (!widget)
        return QString();
    const QString set = widget->property(nameProperty).toString();
    if (!set.isEmpty())
        return set;
    if (auto *cells = dynamic_cast<const MAccessibleCells *>(widget))
        return cells->accessibleCellsName();
    if (auto *button = qobject_cast<const MButton *>(widget)) {
        // A bare switch is named by its row.
        if (button->text().isEmpty() && button->isCheckable())
            return labelOf(button, Place::Beside);
        return button->text();
    }
    if (auto *label = qobject_cast<const MLabel *>(widget))
        return plain(label->text());
    // The prompt is the fallback for a field with no fitting label above it.
    if (auto *edit = qobject_cast<const MTextEdit *>(widget)) {
        const QString label = labelOf(edit, Place::Above);
        return label.isEmpty() ? edit->prompt() : label;
    }
    if (auto *combo = qobject_cast<const MComboBox *>(widget))
        return combo->title();
    if (auto *item = qobject_cast<const MListItem *>(widget)) {
        if (auto *basic = qobject_cast<const MBasicListItem *>(item))
            return basic->title();
        return textOfRow(item);
    }
    if (auto *banner = qobject_cast<const MInfoBanner *>(widget))
        return banner->bodyText();
    if (auto *dialog = qobject_cast<const MDialog *>(widget))
        return dialog->title();
    if (auto *page = qobject_cast<const MApplicationPage *>(widget))
        return page->title();
    // Of the scene windows that get this far only a sheet has a name; the others end up with an
    // empty one.
    if (auto *window = qobject_cast<const MSceneWindow *>(widget)) {
        if (window->windowType() == MSceneWindow::Sheet)
            return firstLabelText(window);
    }
    return QString();
}

} // namespace MAccessible

MAccessibleCells::~MAccessibleCells() = default;
QAccessible::Role MAccessibleCells::accessibleCellRole(int) const { return QAccessible::ListItem; }
// A widget with a single choice needs only to say which cell is current. One where selection and
// current cell differ has to override this.
bool MAccessibleCells::isAccessibleCellSelected(int cell) const { return isAccessibleCellCurrent(cell); }
bool MAccessibleCells::isAccessibleCellEnabled(int) const { return true; }
QAccessible::Role MAccessibleCells::accessibleCellsRole() const { return QAccessible::List; }
QString MAccessibleCells::accessibleCellsName() const { return QString(); }

MAccessibleActions::~MAccessibleActions() = default;
QAccessible::Role MAccessibleActions::accessibleActionsRole() const { return QAccessible::Grouping; }
QString MAccessibleActions::accessibleValue() const { return QString(); }

MAccessibleItem::MAccessibleItem(QGraphicsWidget *widget)
    : QAccessibleObject(widget)
{
}

// Cells have no QObject whose end would remove them from Qt's registry, so their interfaces are
// deleted here, by id.
MAccessibleItem::~MAccessibleItem()
{
    for (QAccessible::Id id : qAsConst(m_cells))
        QAccessible::deleteAccessibleInterface(id);
}

MAccessibleCells *MAccessibleItem::cells() const
{
    return dynamic_cast<MAccessibleCells *>(widget());
}

// Registers all the cells up to the one asked for: asking for cell 3 first makes 0 to 3. The
// position in m_cells is thus the cell's index, which indexOfChild depends on. The list does not
// shrink with the widget; the range check above hides the surplus.
QAccessibleInterface *MAccessibleItem::cell(int index) const
{
    MAccessibleCells *c = cells();
    if (!c || index < 0 || index >= c->accessibleCellCount())
        return nullptr;
    while (m_cells.size() <= index)
        m_cells.append(QAccessible::registerAccessibleInterface(new CellInterface(widget(), m_cells.size())));
    return QAccessible::accessibleInterface(m_cells.at(index));
}

QGraphicsWidget *MAccessibleItem::widget() const
{
    return static_cast<QGraphicsWidget *>(object());
}

bool MAccessibleItem::isValid() const
{
    return QAccessibleObject::isValid() && widget();
}

QAccessibleInterface *MAccessibleItem::parent() const
{
    // Skips plain items just as collectChildren does, so that parent and child agree. A top-level
    // widget has the view as its parent.
    QGraphicsItem *p = widget()->parentItem();
    while (p && !p->isWidget())
        p = p->parentItem();
    if (p)
        return QAccessible::queryAccessibleInterface(static_cast<QGraphicsWidget *>(p));
    if (QGraphicsView *view = viewOf(widget()))
        return QAccessible::queryAccessibleInterface(view);
    return nullptr;
}

int MAccessibleItem::childCount() const
{
    MAccessibleCells *c = cells();
    return childrenOf(widget()).size() + (c ? c->accessibleCellCount() : 0);
}

QAccessibleInterface *MAccessibleItem::child(int index) const
{
    const QList<QGraphicsWidget *> children = childrenOf(widget());
    // Widgets come first, then cells: with 2 widgets and 5 cells, index 1 is a widget and index 4
    // is cell 2. An index past the end is turned down by cell().
    if (index >= children.size())
        return cell(index - children.size());
    if (index < 0)
        return nullptr;
    return QAccessible::queryAccessibleInterface(children.at(index));
}

int MAccessibleItem::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    const QList<QGraphicsWidget *> children = childrenOf(widget());
    if (!child->object()) {
        // The inverse of child: cell 2 behind 2 widgets gives 4. A cell of another item is not in
        // m_cells and gives -1.
        const int cellIndex = m_cells.indexOf(QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child)));
        return cellIndex < 0 ? -1 : children.size() + cellIndex;
    }
    return children.indexOf(qobject_cast<QGraphicsWidget *>(child->object()));
}

QAccessibleInterface *MAccessibleItem::childAt(int x, int y) const
{
    // From the end, so cells are tried before child widgets, and where widgets overlap the later
    // one in reading order wins.
    for (int i = childCount() - 1; i >= 0; --i) {
        QAccessibleInterface *c = child(i);
        if (c && c->rect().contains(x, y))
            return c;
    }
    return nullptr;
}

QString MAccessibleItem::text(QAccessible::Text t) const
{
    const QGraphicsWidget *w = widget();
    switch (t) {
    case QAccessible::Name:
        return MAccessible::nameOf(w);
    case QAccessible::Description: {
        QString description;
        if (auto *edit = qobject_cast<const MTextEdit *>(w))
            description = edit->prompt();
        else if (auto *basic = qobject_cast<const MBasicListItem *>(w))
            description = basic->subtitle();
        // The reason follows the description after a comma, or stands alone when there is none.
        if (const MWidgetController *holder = unavailable(w))
            description = description.isEmpty() ? holder->unavailableReason()
                                                 : description + QLatin1String(", ") + holder->unavailableReason();
        return description;
    }
    case QAccessible::Value:
        // A widget with actions of its own answers for its value even when it is empty; the types
        // below are then not tried.
        if (auto *own = dynamic_cast<const MAccessibleActions *>(w))
            return own->accessibleValue();
        if (auto *edit = qobject_cast<const MTextEdit *>(w)) {
            // A hidden text is read as its length in dots, never as itself.
            switch (edit->echoMode()) {
            case MTextEditModel::Normal: return edit->text();
            case MTextEditModel::NoEcho: return QString();
            default: return QString(edit->text().size(), QChar(0x25CF));
            }
        }
        if (auto *combo = qobject_cast<const MComboBox *>(w))
            return combo->currentText();
        // An open popup reports the entry under the highlight, not the chosen one, so the value
        // changes as the highlight moves.
        if (auto *popup = qobject_cast<const MComboBoxPopup *>(w))
            return popup->comboBox() ? popup->comboBox()->itemText(popup->highlightedEntry()) : QString();
        if (auto *progress = qobject_cast<const MProgressIndicator *>(w)) {
            // An empty range would divide by zero, and an unknown duration has no share to tell.
            // From 0 to 200, a value of 50 gives 100 * 50 / 200 = "25%".
            if (progress->unknownDuration() || progress->maximum() <= progress->minimum())
                return QString();
            return QString::number(100 * (progress->value() - progress->minimum())
                                   / (progress->maximum() - progress->minimum()))
                   + QLatin1Char('%');
        }
        return QString();
    default:
        return QString();
    }
}

// The first match wins. Widgets with cells or own actions choose their role before any type is
// tested, and what matches nothing is a Grouping.
QAccessible::Role MAccessibleItem::role() const
{
    const QGraphicsWidget *w = widget();
    if (MAccessibleCells *c = cells())
        return c->accessibleCellsRole();
    if (auto *own = dynamic_cast<const MAccessibleActions *>(w))
        return own->accessibleActionsRole();
    if (auto *button = qobject_cast<const MButton *>(w))
        return button->isCheckable() ? QAccessible::CheckBox : QAccessible::PushButton;
    if (qobject_cast<const MTextEdit *>(w))
        return QAccessible::EditableText;
    if (auto *label = qobject_cast<const MLabel *>(w))
        return hasLinks(label) ? QAccessible::Link : QAccessible::StaticText;
    if (qobject_cast<const MComboBox *>(w))
        return QAccessible::ComboBox;
    if (qobject_cast<const MList *>(w))
        return QAccessible::List;
    if (qobject_cast<const MListItem *>(w))
        return QAccessible::ListItem;
    if (qobject_cast<const MImageWidget *>(w))
        return QAccessible::Graphic;
    if (qobject_cast<const MSeparator *>(w))
        return QAccessible::Separator;
    if (qobject_cast<const MProgressIndicator *>(w))
        return QAccessible::ProgressBar;
    if (qobject_cast<const MNavigationBar *>(w) || qobject_cast<const MToolBar *>(w)
        || qobject_cast<const MInputPanelBar *>(w))
        return QAccessible::ToolBar;
    if (qobject_cast<const MPannableViewport *>(w))
        return QAccessible::Pane;
    if (auto *window = qobject_cast<const MSceneWindow *>(w)) {
        switch (window->windowType()) {
        case MSceneWindow::MessageBox: return QAccessible::AlertMessage;
        case MSceneWindow::Dialog:
        case MSceneWindow::Sheet: return QAccessible::Dialog;
        case MSceneWindow::InfoBanner: return QAccessible::AlertMessage;
        case MSceneWindow::ApplicationPage: return QAccessible::Pane;
        default: return QAccessible::Pane;
        }
    }
    return QAccessible::Grouping;
}

QAccessible::State MAccessibleItem::state() const
{
    QAccessible::State s;
    const QGraphicsWidget *w = widget();
    s.invisible = !w->isVisible();
    s.disabled = !w->isEnabled();
    // Both are needed: the item's focusable flag and a focus policy that lets focus in.
    s.focusable = (w->flags() & QGraphicsItem::ItemIsFocusable) && w->focusPolicy() != Qt::NoFocus;
    s.focused = w->hasFocus();
    if (auto *button = qobject_cast<const MButton *>(w)) {
        s.checkable = button->isCheckable();
        s.checked = button->isChecked();
        s.pressed = button->isDown();
    }
    if (auto *edit = qobject_cast<const MTextEdit *>(w)) {
        s.editable = !edit->isReadOnly();
        s.readOnly = edit->isReadOnly();
        // Any echo mode but Normal counts, the same modes whose text is withheld from Value.
        s.passwordEdit = edit->echoMode() != MTextEditModel::Normal;
        s.multiLine = edit->lineMode() == MTextEditModel::MultiLine;
        s.selectableText = true;
    }
    if (auto *label = qobject_cast<const MLabel *>(w))
        s.linked = hasLinks(label);
    if (auto *list = qobject_cast<const MList *>(w))
        s.multiSelectable = list->selectionMode() == MList::MultiSelection;
    if (auto *item = qobject_cast<const MListItem *>(w)) {
        // A row of a list that selects: its look is the selection.
        auto *list = qobject_cast<const MList *>(item->parentWidget());
        // The list must be the row's direct parent widget. In a list without selection a
        // highlighted row is not reported as selected.
        if (list && list->selectionMode() != MList::NoSelection) {
            s.selectable = true;
            s.selected = item->isHighlighted();
        }
    }
    if (auto *window = qobject_cast<const MSceneWindow *>(w))
        s.modal = window->isModal();
    // Goes together with the empty Value text for an unknown duration.
    if (auto *progress = qobject_cast<const MProgressIndicator *>(w))
        s.busy = progress->unknownDuration();
    return s;
}

QRect MAccessibleItem::rect() const
{
    QGraphicsView *view = viewOf(widget());
    if (!view)
        return QRect();
    const QRect inView = view->mapFromScene(widget()->sceneBoundingRect()).boundingRect();
    return QRect(view->viewport()->mapToGlobal(inView.topLeft()), inView.size());
}

QAccessibleInterface *MAccessibleItem::focusChild() const
{
    if (MAccessibleCells *c = cells()) {
        // The owner itself has the focus while the user moves among its cells, so the current cell
        // is given in its place. If no cell is current, the search goes on below.
        if (widget()->hasFocus()) {
            for (int i = 0; i < c->accessibleCellCount(); ++i) {
                if (c->isAccessibleCellCurrent(i))
                    return cell(i);
            }
        }
    }
    const QGraphicsScene *scene = widget()->scene();
    QGraphicsItem *focus = scene ? scene->focusItem() : nullptr;
    // isAncestorOf is false for the item itself, so a focused widget is not its own focus child.
    // The result may lie at any depth.
    if (!focus || !focus->isWidget() || !widget()->isAncestorOf(focus))
        return nullptr;
    return QAccessible::queryAccessibleInterface(static_cast<QGraphicsWidget *>(focus));
}

void *MAccessibleItem::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    if (type == QAccessible::EditableTextInterface) {
        auto *edit = qobject_cast<MTextEdit *>(widget());
        // Editing is offered only for a field that can be written; replaceText tests this again,
        // and whether the field is enabled, at the time of the change.
        return edit && !edit->isReadOnly() ? static_cast<QAccessibleEditableTextInterface *>(this) : nullptr;
    }
    return QAccessibleObject::interface_cast(type);
}

void MAccessibleItem::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void MAccessibleItem::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

// Deleting and inserting are special cases of this: an empty text, or an empty range. In "hello",
// replacing 1 to 3 with "a" gives "halo" and puts the cursor at 2.
void MAccessibleItem::replaceText(int startOffset, int endOffset, const QString &text)
{
    auto *edit = qobject_cast<MTextEdit *>(widget());
    if (!edit || edit->isReadOnly() || !edit->isEnabled())
        return;
    const QString old = edit->text();
    // Offsets from outside are clamped: in a text of 5, an end of 99 becomes 5. The end cannot lie
    // before the start, so a reversed range becomes a plain insertion.
    const int from = qBound(0, startOffset, old.size());
    const int to = qBound(from, endOffset, old.size());
    QString changed = old;
    changed.replace(from, to - from, text);
    // When the field does not take the text, the cursor stays where it is. The bound covers a
    // field that ends up with less text than was set.
    if (edit->setText(changed))
        edit->setCursorPosition(qMin(from + text.size(), edit->text().size()));
}

// Lists what doAction will carry out, and the two have to be changed together. As in role, the
// first matching type decides.
QStringList MAccessibleItem::actionNames() const
{
    const QGraphicsWidget *w = widget();
    // A disabled widget that says why says it when pressed.
    if (!w->isEnabled())
        return unavailable(w) ? QStringList{pressAction()} : QStringList();
    if (auto *own = dynamic_cast<const MAccessibleActions *>(w))
        return own->accessibleActionNames();
    if (auto *button = qobject_cast<const MButton *>(w))
        return button->isCheckable() ? QStringList{toggleAction()} : QStringList{pressAction()};
    if (auto *label = qobject_cast<const MLabel *>(w))
        return hasLinks(label) ? QStringList{pressAction()} : QStringList();
    // A row that does not take focus by click is not offered as pressable; doAction tests the same
    // policy.
    if (qobject_cast<const MListItem *>(w) && (w->focusPolicy() & Qt::ClickFocus))
        return {pressAction(), setFocusAction()};
    if (qobject_cast<const MComboBox *>(w))
        return {showMenuAction(), pressAction(), setFocusAction()};
    if ((w->flags() & QGraphicsItem::ItemIsFocusable) && (w->focusPolicy() & Qt::TabFocus))
        return QStringList{setFocusAction()};
    return QStringList();
}

void MAccessibleItem::doAction(const QString &actionName)
{
    QGraphicsWidget *w = widget();
    if (!w->isEnabled()) {
        // A press goes to the widget that holds the reason, which may be an ancestor. No other
        // action reaches a disabled widget.
        if (MWidgetController *holder = unavailable(w)) {
            if (actionName == pressAction())
                holder->tapUnavailable();
        }
        return;
    }
    if (auto *own = dynamic_cast<MAccessibleActions *>(w)) {
        // Only names the widget lists right now are passed on; others are dropped, including a
        // focus request it does not list.
        if (own->accessibleActionNames().contains(actionName))
            own->doAccessibleAction(actionName);
        return;
    }
    if (auto *button = qobject_cast<MButton *>(w)) {
        // Both names do the same, although actionNames lists just the one that fits the button.
        if (actionName == pressAction() || actionName == toggleAction())
            button->click();
        return;
    }
    if (auto *label = qobject_cast<MLabel *>(w)) {
        if (actionName == pressAction() && hasLinks(label) && w->scene()) {
            // As the keyboard opens the link.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            w->scene()->sendEvent(w, &press);
        }
        return;
    }
    // A row or combo box returns only after a click; any other action name falls through to the
    // focus request at the end.
    if (auto *item = qobject_cast<MListItem *>(w)) {
        if (actionName == pressAction() && (w->focusPolicy() & Qt::ClickFocus)) {
            item->click();
            return;
        }
    }
    if (auto *combo = qobject_cast<MComboBox *>(w)) {
        if (actionName == pressAction() || actionName == showMenuAction()) {
            combo->click();
            return;
        }
    }
    if (actionName == setFocusAction())
        w->setFocus(Qt::OtherFocusReason);
}

QStringList MAccessibleItem::keyBindingsForAction(const QString &) const
{
    return QStringList();
}

MAccessibleWindow::MAccessibleWindow(MWindow *window)
    : QAccessibleWidget(window, QAccessible::Window)
{
}

// Counts the scene's widgets in place of the window's child QWidgets, so the count drops while a
// modal window hides what it covers.
int MAccessibleWindow::childCount() const
{
    return topLevelOf(static_cast<MWindow *>(widget())).size();
}

QAccessibleInterface *MAccessibleWindow::child(int index) const
{
    const QList<QGraphicsWidget *> list = topLevelOf(static_cast<MWindow *>(widget()));
    if (index < 0 || index >= list.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(list.at(index));
}

int MAccessibleWindow::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    // A cell has no object, so the cast gives null, which is never in the list, and the answer is
    // -1.
    return topLevelOf(static_cast<MWindow *>(widget()))
        .indexOf(qobject_cast<QGraphicsWidget *>(child->object()));
}

QAccessibleInterface *MAccessibleWindow::childAt(int x, int y) const
{
    // The top-most first.
    for (int i = childCount() - 1; i >= 0; --i) {
        QAccessibleInterface *c = child(i);
        if (c && c->rect().contains(x, y))
            return c;
    }
    return nullptr;
}

QAccessibleInterface *MAccessibleWindow::focusChild() const
{
    // Gives the focused widget at any depth, not just a top-level one. Focus on a plain item that
    // is no widget gives null.
    const QGraphicsScene *scene = static_cast<QGraphicsView *>(widget())->scene();
    QGraphicsItem *focus = scene ? scene->focusItem() : nullptr;
    if (!focus || !focus->isWidget())
        return nullptr;
    return QAccessible::queryAccessibleInterface(static_cast<QGraphicsWidget *>(focus));
}
