/*
 * Shows the rows of an item model as a column of cells and turns taps into selection changes and
 * signals. MList hands the item model, creator and selection model to MListModel, and the named
 * changes reach MListView::updateData(). The view then reconnects and rebuilds through fillRows(),
 * which gets a range from rowsInSight(), recycles the cells outside it and has the creator make
 * the missing ones. Panning and resizing lead back to fillRows(). A tap goes the other way: from
 * the view to cellClicked() and the selection model, whose signal calls updateSelectionLook().
 */
#include "mlist.h"

#include "mclassregistry.h"
#include "mlistitem.h"
#include "mpannableviewport.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHash>
#include <QItemSelectionModel>
#include <QPointer>

struct MWidgetRecycler::Private {
    QHash<QString, QList<MWidget *>> kept;
    int maxPerClass = 10;
};

MWidgetRecycler::MWidgetRecycler()
    : d(new Private)
{
}

MWidgetRecycler::~MWidgetRecycler()
{
    for (const QList<MWidget *> &list : qAsConst(d->kept))
        qDeleteAll(list);
    delete d;
}

// Files the widget under its meta object's class name, the same name MAbstractCellCreator asks
// take() for. With the limit at 10, the eleventh widget of a class is deleted at once, so a caller
// must not use the widget afterwards.
void MWidgetRecycler::recycle(MWidget *widget)
{
    if (!widget)
        return;
    QList<MWidget *> &list = d->kept[QString::fromLatin1(widget->metaObject()->className())];
    if (list.size() >= d->maxPerClass) {
        delete widget;
        return;
    }
    // Hiding the focus item would pass the focus on to the next row, and the
    // viewport would pan back to it: a row leaving sight just lets it go.
    if (QGraphicsScene *scene = widget->scene()) {
        QGraphicsItem *focus = scene->focusItem();
        if (focus && (focus == widget || widget->isAncestorOf(focus)))
            focus->clearFocus();
    }
    widget->hide();
    list.append(widget);
}

// Hands out the widget put in last, still hidden and with the content of its former row: the
// caller has to fill and show it.
MWidget *MWidgetRecycler::take(const QString &className)
{
    auto it = d->kept.find(className);
    if (it == d->kept.end() || it->isEmpty())
        return nullptr;
    return it->takeLast();
}

int MWidgetRecycler::maxItemsPerClass() const { return d->maxPerClass; }
// At 0, recycle() deletes what it gets. Lowering the limit drops nothing already kept.
void MWidgetRecycler::setMaxItemsPerClass(int count) { d->maxPerClass = qMax(0, count); }

MCellCreator::~MCellCreator() = default;

QSizeF MCellCreator::cellSize() const
{
    return QSizeF();
}

struct MListModel::Private {
    QPointer<QAbstractItemModel> itemModel;
    MCellCreator *cellCreator = nullptr;
    QPointer<QItemSelectionModel> selectionModel;
    int selectionMode = 0;
};

MListModel::MListModel(QObject *parent)
    : MWidgetModel(parent)
    , d(new Private)
{
}

MListModel::~MListModel()
{
    delete d;
}

QAbstractItemModel *MListModel::itemModel() const { return d->itemModel; }
void MListModel::setItemModel(QAbstractItemModel *model)
{
    setMember(d->itemModel, QPointer<QAbstractItemModel>(model), "itemModel");
}

MCellCreator *MListModel::cellCreator() const { return d->cellCreator; }
void MListModel::setCellCreator(MCellCreator *creator)
{
    setMember(d->cellCreator, creator, "cellCreator");
}

QItemSelectionModel *MListModel::selectionModel() const { return d->selectionModel; }
void MListModel::setSelectionModel(QItemSelectionModel *model)
{
    setMember(d->selectionModel, QPointer<QItemSelectionModel>(model), "selectionModel");
}

int MListModel::selectionMode() const { return d->selectionMode; }
void MListModel::setSelectionMode(int mode)
{
    setMember(d->selectionMode, mode, "selectionMode");
}

struct MList::Private {
    MWidgetRecycler recycler;
    std::unique_ptr<MCellCreator> creator;
    QItemSelectionModel *selection = nullptr;
};

MList::MList(QGraphicsItem *parent)
    : MWidgetController(new MListModel, parent)
    , d(new Private)
{
}

MList::~MList()
{
    delete d->selection;
    // The recycler goes with d while its widgets may still be child items of the list. A deleted
    // item leaves its parent first, so the base class does not delete it again.
    delete d;
}

MListModel *MList::model() { return static_cast<MListModel *>(MWidgetController::model()); }
const MListModel *MList::model() const { return static_cast<const MListModel *>(MWidgetController::model()); }

// A selection holds indexes of one model, so a new item model gets a new selection model. Setting
// the same model again returns early and keeps the selection.
void MList::setItemModel(QAbstractItemModel *itemModel)
{
    if (itemModel == model()->itemModel())
        return;
    // Without this, the later death of the former model would run the handler below and delete the
    // new model's selection.
    if (QAbstractItemModel *previous = model()->itemModel())
        disconnect(previous, &QObject::destroyed, this, nullptr);
    QItemSelectionModel *old = d->selection;
    d->selection = itemModel ? new QItemSelectionModel(itemModel) : nullptr;
    model()->setSelectionModel(d->selection);
    model()->setItemModel(itemModel);
    delete old;
    // The selection cannot outlive what it selects in.
    if (itemModel)
        connect(itemModel, &QObject::destroyed, this, [this] {
            delete d->selection;
            d->selection = nullptr;
            model()->setSelectionModel(nullptr);
            model()->setItemModel(nullptr);
        });
}

QAbstractItemModel *MList::itemModel() const { return model()->itemModel(); }

void MList::setCellCreator(MCellCreator *creator)
{
    if (creator == d->creator.get())
        return;
    // The old creator lives until this function returns, so MListModel, which holds a plain
    // pointer, does not point at a deleted one while it changes over.
    std::unique_ptr<MCellCreator> old = std::move(d->creator);
    d->creator.reset(creator);
    model()->setCellCreator(creator);
}

const MCellCreator *MList::cellCreator() const { return d->creator.get(); }

// Turning selection off also clears it, so that no old choice comes back later. Going from multi
// to single selection keeps the selected rows until the next selectItem().
void MList::setSelectionMode(SelectionMode mode)
{
    model()->setSelectionMode(mode);
    if (mode == NoSelection && d->selection)
        d->selection->clearSelection();
}

MList::SelectionMode MList::selectionMode() const { return SelectionMode(model()->selectionMode()); }
QItemSelectionModel *MList::selectionModel() const { return d->selection; }
MWidgetRecycler &MList::recycler() { return d->recycler; }

MWidget *MList::cellAt(const QModelIndex &index) const
{
    const auto *v = qobject_cast<const MListView *>(view());
    return v && index.isValid() ? v->cellAt(index.row()) : nullptr;
}

// Single selection replaces the former choice, so selecting a chosen row again leaves it chosen;
// multi selection toggles the row.
void MList::selectItem(const QModelIndex &index)
{
    if (!d->selection || !index.isValid())
        return;
    switch (selectionMode()) {
    case SingleSelection:
        d->selection->select(index, QItemSelectionModel::ClearAndSelect);
        break;
    case MultiSelection:
        d->selection->select(index, QItemSelectionModel::Toggle);
        break;
    default:
        break;
    }
}

// The selection changes first, so a slot on itemClicked() sees the new state. The signal comes in
// NoSelection mode too.
void MList::cellClicked(const QModelIndex &index)
{
    selectItem(index);
    Q_EMIT itemClicked(index);
}

struct MListView::Private {
    // The cells made, by row. With a fixed cell size only the rows in sight
    // (and a few beyond) have one; otherwise every row.
    QHash<int, MWidget *> cells;
    // The reverse of cells. The two must change together: releaseCell() clears the entry here and
    // leaves the one in cells to its caller.
    QHash<const MWidget *, int> rowOf;
    QPointer<MPannableViewport> viewport;
    QMetaObject::Connection viewportConnection;
    QList<QMetaObject::Connection> modelConnections;
    QMetaObject::Connection selectionConnection;
    int pressedRow = -1;
};

namespace {
// Rows made beyond those in sight, so that a short pan shows no gap.
const int RowsAhead = 4;
// In sight of no viewport or view (not shown yet): as many as a tall screen holds.
const qreal UnseenHeight = 2000;
} // namespace

MListView::MListView(MList *controller)
    : MWidgetView(controller)
    , d(new Private)
{
}

// The connected lambdas use d, and QObject would cut the connections only after d is gone.
MListView::~MListView()
{
    for (const auto &c : qAsConst(d->modelConnections))
        disconnect(c);
    disconnect(d->selectionConnection);
    disconnect(d->viewportConnection);
    delete d;
}

MWidget *MListView::cellAt(int row) const
{
    return d->cells.value(row);
}

void MListView::setupModel()
{
    MWidgetView::setupModel();
    connectItemModel();
    rebuild();
}

// The order matters: signals move to the new models before the cells are rebuilt, and the
// highlight comes last, on the cells that then exist.
void MListView::updateData(const QList<const char *> &modifications)
{
    MWidgetView::updateData(modifications);
    if (MWidgetModel::contains(modifications, "itemModel") || MWidgetModel::contains(modifications, "selectionModel"))
        connectItemModel();
    if (MWidgetModel::contains(modifications, "itemModel") || MWidgetModel::contains(modifications, "cellCreator"))
        rebuild();
    if (MWidgetModel::contains(modifications, "selectionModel") || MWidgetModel::contains(modifications, "selectionMode"))
        updateSelectionLook();
}

void MListView::connectItemModel()
{
    for (const auto &c : qAsConst(d->modelConnections))
        disconnect(c);
    d->modelConnections.clear();
    disconnect(d->selectionConnection);
    if (QAbstractItemModel *m = model()->itemModel()) {
        // Rows added, removed or moved shift the numbers that cells and rowOf go by, so everything
        // is rebuilt. dataChanged leaves the numbers alone and just refreshes cells.
        auto all = [this] { rebuild(); };
        d->modelConnections << connect(m, &QAbstractItemModel::modelReset, this, all)
                            << connect(m, &QAbstractItemModel::rowsInserted, this, all)
                            << connect(m, &QAbstractItemModel::rowsRemoved, this, all)
                            << connect(m, &QAbstractItemModel::rowsMoved, this, all)
                            << connect(m, &QAbstractItemModel::layoutChanged, this, all)
                            << connect(m, &QAbstractItemModel::dataChanged, this,
                                       [this](const QModelIndex &tl, const QModelIndex &br) { updateRows(tl.row(), br.row()); });
    }
    if (QItemSelectionModel *s = model()->selectionModel())
        d->selectionConnection = connect(s, &QItemSelectionModel::selectionChanged, this, [this] { updateSelectionLook(); });
}

// The default cellSize() is QSizeF(), whose height is -1, so callers must test for more than 0,
// not for nonzero.
qreal MListView::fixedRowHeight() const
{
    const MCellCreator *creator = model()->cellCreator();
    return creator ? creator->cellSize().height() : 0;
}

// Finds the nearest pannable viewport above the list. It runs with each fillRows() because the
// parent may have changed; an unchanged viewport keeps its one connection.
void MListView::watchViewport()
{
    MPannableViewport *viewport = nullptr;
    for (QGraphicsItem *item = controller->parentItem(); item && !viewport; item = item->parentItem())
        viewport = qobject_cast<MPannableViewport *>(item->toGraphicsObject());
    if (viewport == d->viewport)
        return;
    disconnect(d->viewportConnection);
    d->viewport = viewport;
    if (viewport)
        d->viewportConnection = connect(viewport, &MPannableViewport::positionChanged, this, [this] { fillRows(); });
}

// Cuts the list's rectangle down to what shows and divides by the row height. With rows 50 high,
// the content top at 0 and y 500 to 900 showing, first is 10 - 4 = 6 and last is 18 + 4 = 22; a
// list of 20 rows stops at 19.
QPair<int, int> MListView::rowsInSight() const
{
    QAbstractItemModel *m = model()->itemModel();
    const int rows = m ? m->rowCount() : 0;
    const qreal h = fixedRowHeight();
    if (rows == 0)
        return qMakePair(0, -1);
    // Without a fixed height a row's place depends on the cells above it.
    if (h <= 0)
        return qMakePair(0, rows - 1);
    const QRectF area = contentsRect();
    // What of the list shows: cut by every item on the way up that clips,
    // and by the window's view.
    QRectF seen = controller->rect();
    bool cut = false;
    for (QGraphicsItem *item = controller->parentItem(); item; item = item->parentItem()) {
        if (item->flags() & QGraphicsItem::ItemClipsChildrenToShape) {
            seen &= controller->mapFromItem(item, item->boundingRect()).boundingRect();
            cut = true;
        }
    }
    if (QGraphicsScene *scene = controller->scene()) {
        for (QGraphicsView *view : scene->views()) {
            seen &= controller->mapFromScene(view->mapToScene(view->viewport()->rect()).boundingRect()).boundingRect();
            cut = true;
            break;
        }
    }
    // Nothing cuts the list yet: rows 50 high give 2000 / 50 + 4, so rows 0 to 44.
    if (!cut)
        seen = QRectF(area.left(), area.top(), area.width(), UnseenHeight);
    // Wholly out of sight, the list keeps its first rows: a strip of no height at the top gives 0
    // to RowsAhead.
    if (seen.isEmpty())
        seen = QRectF(area.left(), area.top(), area.width(), 0);
    const int first = qBound(0, int((seen.top() - area.top()) / h) - RowsAhead, rows - 1);
    const int last = qBound(first, int((seen.bottom() - area.top()) / h) + RowsAhead, rows - 1);
    return qMakePair(first, last);
}

// Cuts the signals to this view, or a cell reused later would be connected twice and report each
// tap twice. recycle() may delete the cell, so it goes last. The caller removes the cell from
// cells, which lets rebuild() loop over that hash.
void MListView::releaseCell(MWidget *cell)
{
    disconnect(cell, nullptr, this, nullptr);
    d->rowOf.remove(cell);
    static_cast<MList *>(controller)->recycler().recycle(cell);
}

// The pressed row is forgotten, since its number may now stand for another item that the release
// must not click. updateGeometry() is needed because the height follows the number of rows.
void MListView::rebuild()
{
    for (MWidget *cell : qAsConst(d->cells))
        releaseCell(cell);
    d->cells.clear();
    d->rowOf.clear();
    d->pressedRow = -1;
    fillRows();
    updateGeometry();
}

void MListView::fillRows()
{
    watchViewport();
    auto *list = static_cast<MList *>(controller);
    QAbstractItemModel *m = model()->itemModel();
    MCellCreator *creator = model()->cellCreator();
    // Without a model or creator the range 0 to -1 holds no row, so the loop below releases the
    // cells there are.
    const QPair<int, int> wanted = m && creator ? rowsInSight() : qMakePair(0, -1);
    // Cells of rows out of sight go back to the recycler first, so that the
    // new rows can take them.
    for (auto it = d->cells.begin(); it != d->cells.end();) {
        if (it.key() < wanted.first || it.key() > wanted.second) {
            releaseCell(it.value());
            it = d->cells.erase(it);
        } else {
            ++it;
        }
    }
    bool made = false;
    // Rows that have a cell keep it. Panning from rows 6-22 to 10-26 releases 6 to 9 and makes 23
    // to 26.
    for (int row = wanted.first; row <= wanted.second; ++row) {
        if (d->cells.contains(row))
            continue;
        MWidget *cell = creator->createCell(m->index(row, 0), list->recycler());
        if (!cell)
            continue;
        cell->setParentItem(controller);
        cell->show();
        if (auto *item = qobject_cast<MListItem *>(cell)) {
            connect(item, &MListItem::clicked, this, [this, cell] {
                // Looked up at the time of the tap; -1 stands for a cell that was released.
                const int r = d->rowOf.value(cell, -1);
                if (r >= 0 && model()->itemModel())
                    static_cast<MList *>(this->controller)->cellClicked(model()->itemModel()->index(r, 0));
            });
            connect(item, &MListItem::longPressed, this, [this, cell] {
                const int r = d->rowOf.value(cell, -1);
                if (r >= 0 && model()->itemModel())
                    Q_EMIT static_cast<MList *>(this->controller)->itemLongTapped(model()->itemModel()->index(r, 0));
            });
        }
        d->cells.insert(row, cell);
        d->rowOf.insert(cell, row);
        made = true;
    }
    // A reused cell may still bear the highlight of its former row.
    if (made)
        updateSelectionLook();
    relayoutCells();
}

// A changed row without a cell is passed over, as its cell is made from the model later. New
// content may alter the height of a cell that sizes itself, hence updateGeometry().
void MListView::updateRows(int first, int last)
{
    QAbstractItemModel *m = model()->itemModel();
    MCellCreator *creator = model()->cellCreator();
    if (!m || !creator)
        return;
    for (auto it = d->cells.cbegin(); it != d->cells.cend(); ++it) {
        if (it.key() >= first && it.key() <= last)
            creator->updateCell(m->index(it.key(), 0), it.value());
    }
    relayoutCells();
    updateGeometry();
}

qreal MListView::rowHeight(int row, qreal width) const
{
    const qreal fixed = fixedRowHeight();
    if (fixed > 0)
        return fixed;
    MWidget *cell = d->cells.value(row);
    return cell ? cell->effectiveSizeHint(Qt::PreferredSize, QSizeF(width, -1)).height() : 0;
}

// A fixed height gives the place from the row number alone: row 3 at 50 high starts 150 below the
// top. Otherwise heights add up from row 0, so rows 30, 50 and 40 high start at 0, 30 and 80.
void MListView::relayoutCells()
{
    const QRectF area = contentsRect();
    const qreal fixed = fixedRowHeight();
    if (fixed > 0) {
        for (auto it = d->cells.cbegin(); it != d->cells.cend(); ++it) {
            // The creator's size is the cell's size, whatever the cell would like.
            it.value()->setMinimumHeight(fixed);
            it.value()->setMaximumHeight(fixed);
            it.value()->setGeometry(QRectF(area.left(), area.top() + it.key() * fixed, area.width(), fixed));
        }
        return;
    }
    const QAbstractItemModel *items = model()->itemModel();
    qreal y = area.top();
    for (int row = 0, rows = items ? items->rowCount() : 0; row < rows; ++row) {
        const qreal h = rowHeight(row, area.width());
        if (MWidget *cell = d->cells.value(row))
            cell->setGeometry(QRectF(area.left(), y, area.width(), h));
        y += h;
    }
}

void MListView::resizeEvent(QGraphicsSceneResizeEvent *)
{
    fillRows();
}

// Fills in the width or height that the base class leaves negative. Ten rows fixed at 50, with
// margins of 8 and paddings of 4 on each side, come to 500 + 16 + 8 = 524 high.
QSizeF MListView::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    QSizeF s = MWidgetView::sizeHint(which, constraint);
    if (which == Qt::MaximumSize)
        return s;
    const QMarginsF m = style()->margins();
    const QMarginsF p = style()->paddings();
    const qreal extraW = m.left() + m.right() + p.left() + p.right();
    const qreal width = constraint.width() > 0 ? constraint.width() - extraW : controller->size().width() - extraW;
    const MCellCreator *creator = model()->cellCreator();
    const QSizeF fixed = creator ? creator->cellSize() : QSizeF();
    const QAbstractItemModel *items = model()->itemModel();
    const int rows = items ? items->rowCount() : 0;
    qreal height = 0, cellWidth = 0;
    if (fixed.height() > 0) {
        height = rows * fixed.height();
    } else {
        for (int row = 0; row < rows; ++row)
            height += rowHeight(row, width);
    }
    if (fixed.width() > 0) {
        cellWidth = fixed.width();
    } else {
        // Measures the cells made, so with a fixed height but no fixed width the result depends on
        // the rows in sight.
        for (MWidget *cell : qAsConst(d->cells))
            cellWidth = qMax(cellWidth, cell->effectiveSizeHint(which == Qt::MinimumSize ? Qt::MinimumSize : Qt::PreferredSize).width());
    }
    if (s.width() < 0)
        s.setWidth(cellWidth + extraW);
    if (s.height() < 0)
        s.setHeight(height + m.top() + m.bottom() + p.top() + p.bottom());
    return s;
}

// With a fixed height the row is computed and needs no cell: y 130 at 50 high gives row 2. The x
// position plays no part there. Space below the last row gives -1.
int MListView::rowAt(const QPointF &pos) const
{
    const qreal fixed = fixedRowHeight();
    if (fixed > 0) {
        const QRectF area = contentsRect();
        if (pos.y() < area.top() || !area.contains(QPointF(area.left(), pos.y())))
            return -1;
        const int row = int((pos.y() - area.top()) / fixed);
        const QAbstractItemModel *items = model()->itemModel();
        return items && row < items->rowCount() ? row : -1;
    }
    for (auto it = d->cells.cbegin(); it != d->cells.cend(); ++it)
        if (it.value()->geometry().contains(pos))
            return it.key();
    return -1;
}

// Cells already right are skipped, which keeps a screen reader from hearing about rows that did
// not change.
void MListView::updateSelectionLook()
{
    QItemSelectionModel *s = model()->selectionModel();
    const bool selecting = s && model()->selectionMode() != MList::NoSelection;
    for (auto it = d->cells.cbegin(); it != d->cells.cend(); ++it) {
        auto *item = qobject_cast<MListItem *>(it.value());
        const bool selected = selecting && s->isRowSelected(it.key(), QModelIndex());
        if (!item || item->isHighlighted() == selected)
            continue;
        item->setHighlighted(selected);
        // A screen reader says that the row was chosen or let go.
        if (QAccessible::isActive()) {
            QAccessible::State changed;
            changed.selected = true;
            QAccessibleStateChangeEvent event(item, changed);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void MListView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Cells that handle taps themselves never pass them here.
    d->pressedRow = event->button() == Qt::LeftButton ? rowAt(event->pos()) : -1;
    if (d->pressedRow < 0)
        event->ignore();
    else
        event->accept();
}

void MListView::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    const int row = d->pressedRow;
    // Cleared before the click, whose slots may rebuild the list. A release on another row than
    // the press clicks nothing.
    d->pressedRow = -1;
    if (row >= 0 && row == rowAt(event->pos()) && model()->itemModel())
        static_cast<MList *>(controller)->cellClicked(model()->itemModel()->index(row, 0));
}

M_REGISTER_WIDGET_NO_CREATE(MList)
M_REGISTER_STYLE(MListStyle)
M_REGISTER_VIEW_NEW(MListView, MList)
