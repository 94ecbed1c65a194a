/*
 * Shows the rows of an item model as a column of cell widgets. MList stores the item model, cell
 * creator and selection in MListModel, and MListView reacts to the changed member names by
 * reconnecting, rebuilding cells or refreshing highlights. Discarded cells go to the list's
 * recycler, from which a creator can take them back during the same rebuild. Taps travel the other
 * way: the view turns a cell or a position into a row and calls cellClicked(), which updates the
 * selection before it emits the signal. The selection model always belongs to the current item
 * model, so the two are replaced together.
 */
#include "mlist.h"

#include "mclassregistry.h"
#include "mlistitem.h"

#include <QAbstractItemModel>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QItemSelectionModel>
#include <QPointer>

// Keyed by the meta-object's class name, the same string MAbstractCellCreator passes to take().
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
    // Widgets handed out by take() have left these lists, so just the unclaimed ones are deleted.
    for (const QList<MWidget *> &list : qAsConst(d->kept))
        qDeleteAll(list);
    delete d;
}

void MWidgetRecycler::recycle(MWidget *widget)
{
    if (!widget)
        return;
    QList<MWidget *> &list = d->kept[QString::fromLatin1(widget->metaObject()->className())];
    // The limit counts per class: with 10, an eleventh widget of one class is deleted at once,
    // while other classes still have room.
    if (list.size() >= d->maxPerClass) {
        delete widget;
        return;
    }
    widget->hide();
    list.append(widget);
}

MWidget *MWidgetRecycler::take(const QString &className)
{
    auto it = d->kept.find(className);
    if (it == d->kept.end() || it->isEmpty())
        return nullptr;
    // The widget is still hidden and keeps the state of its last use, so the taker has to show and
    // refill it.
    return it->takeLast();
}

int MWidgetRecycler::maxItemsPerClass() const { return d->maxPerClass; }
// Zero turns reuse off, as recycle() then deletes whatever it gets. Lowering the limit does not
// trim lists that are already longer.
void MWidgetRecycler::setMaxItemsPerClass(int count) { d->maxPerClass = qMax(0, count); }

MCellCreator::~MCellCreator() = default;

// A default QSizeF is -1 by -1, so it fails the "> 0" tests in the view and the cells are measured
// instead.
QSizeF MCellCreator::cellSize() const
{
    return QSizeF();
}

// The two QPointers become null when their object dies. The creator is a plain pointer, valid just
// as long as MList keeps the creator it owns.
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
    // The name has to match the string MListView::updateData() looks for, here and in the setters
    // below.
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
    delete d;
}

MListModel *MList::model() { return static_cast<MListModel *>(MWidgetController::model()); }
const MListModel *MList::model() const { return static_cast<const MListModel *>(MWidgetController::model()); }

void MList::setItemModel(QAbstractItemModel *itemModel)
{
    if (itemModel == model()->itemModel())
        return;
    // Without this, destroying the replaced model later would run the lambda below and delete the
    // selection of the new one.
    if (QAbstractItemModel *previous = model()->itemModel())
        disconnect(previous, &QObject::destroyed, this, nullptr);
    // The old selection model is deleted last, after both members have been replaced, so nothing
    // that reacts in between meets a deleted object. The selection is set before the item model so
    // that a rebuild for the new rows reads highlights from the matching selection.
    QItemSelectionModel *old = d->selection;
    d->selection = itemModel ? new QItemSelectionModel(itemModel) : nullptr;
    model()->setSelectionModel(d->selection);
    model()->setItemModel(itemModel);
    delete old;
    // The selection cannot outlive what it selects in.
    if (itemModel)
        connect(itemModel, &QObject::destroyed, this, [this] {
            // QItemSelectionModel makes itself a child of its item model, and destroyed() is
            // emitted before children are deleted. Deleting it here takes it out of the child
            // list, and clearing the pointer keeps ~MList() from deleting it again.
            delete d->selection;
            d->selection = nullptr;
            model()->setSelectionModel(nullptr);
            model()->setItemModel(nullptr);
        });
}

QAbstractItemModel *MList::itemModel() const { return model()->itemModel(); }

void MList::setCellCreator(MCellCreator *creator)
{
    // Passing the current creator again must stop here: below, the same object would be held by
    // two unique_ptrs and deleted twice.
    if (creator == d->creator.get())
        return;
    // Held until the function ends, so the model's plain pointer already names the new creator
    // when the old one is deleted.
    std::unique_ptr<MCellCreator> old = std::move(d->creator);
    d->creator.reset(creator);
    model()->setCellCreator(creator);
}

const MCellCreator *MList::cellCreator() const { return d->creator.get(); }

void MList::setSelectionMode(SelectionMode mode)
{
    model()->setSelectionMode(mode);
    // Other mode changes keep what is selected; going from multiple to single drops the extra
    // items at the next selectItem().
    if (mode == NoSelection && d->selection)
        d->selection->clearSelection();
}

MList::SelectionMode MList::selectionMode() const { return SelectionMode(model()->selectionMode()); }
QItemSelectionModel *MList::selectionModel() const { return d->selection; }
MWidgetRecycler &MList::recycler() { return d->recycler; }

MWidget *MList::cellAt(const QModelIndex &index) const
{
    const auto *v = qobject_cast<const MListView *>(view());
    // Only the row of the index counts. A row without a cell, or a view of another type, gives
    // null.
    return v && index.isValid() ? v->cellAt(index.row()) : nullptr;
}

void MList::selectItem(const QModelIndex &index)
{
    if (!d->selection || !index.isValid())
        return;
    // In single mode, choosing the selected item again leaves it selected. In multiple mode it is
    // toggled, so a second tap deselects it.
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

void MList::cellClicked(const QModelIndex &index)
{
    // Selecting first lets handlers of itemClicked() read the updated selection. The signal is
    // emitted in NoSelection mode too.
    selectItem(index);
    Q_EMIT itemClicked(index);
}

// The position in cells is what the view takes for the model row. pressedRow is -1 when no press
// is pending.
struct MListView::Private {
    QList<MWidget *> cells;
    QList<QMetaObject::Connection> modelConnections;
    QMetaObject::Connection selectionConnection;
    int pressedRow = -1;
};

MListView::MListView(MList *controller)
    : MWidgetView(controller)
    , d(new Private)
{
}

MListView::~MListView()
{
    // The lambdas use d, so the connections are cut before it is deleted; QObject's own clean-up
    // would come later. The cells stay, being child items of the controller.
    for (const auto &c : qAsConst(d->modelConnections))
        disconnect(c);
    disconnect(d->selectionConnection);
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

// Does the least work a change needs: a new selection mode touches highlights alone, a new creator
// rebuilds without reconnecting, and a new item model does both. Connections are renewed before
// the rebuild.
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
    // The connections are stored because the model already returns the new objects here, so the
    // previous senders can't be asked for. Disconnecting a handle that is empty or whose sender is
    // gone does nothing.
    for (const auto &c : qAsConst(d->modelConnections))
        disconnect(c);
    d->modelConnections.clear();
    disconnect(d->selectionConnection);
    if (QAbstractItemModel *m = model()->itemModel()) {
        // Changes to the set or order of rows rebuild the column; dataChanged alone keeps the
        // cells and refills them in place.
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

// Recycles the old cells before creating new ones, so the creator can reuse them. With 30 cells of
// one class, an empty recycler and its limit of 10, 10 are kept and 20 deleted; building 30 rows
// again through MAbstractCellCreator then takes those 10 and makes 20. With no item model or no
// creator the list ends up empty.
void MListView::rebuild()
{
    auto *list = static_cast<MList *>(controller);
    for (MWidget *cell : qAsConst(d->cells)) {
        // A reused cell is connected again below; with the old connection left in place, one tap
        // would count twice.
        disconnect(cell, nullptr, this, nullptr);
        list->recycler().recycle(cell);
    }
    d->cells.clear();
    // A press from before the rebuild must not match whichever row now lies under the finger.
    d->pressedRow = -1;
    QAbstractItemModel *m = model()->itemModel();
    MCellCreator *creator = model()->cellCreator();
    if (m && creator) {
        const int rows = m->rowCount();
        d->cells.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            MWidget *cell = creator->createCell(m->index(row, 0), list->recycler());
            if (!cell)
                continue;
            cell->setParentItem(controller);
            // Undoes the hide() done by recycle().
            cell->show();
            if (auto *item = qobject_cast<MListItem *>(cell)) {
                connect(item, &MListItem::clicked, this, [this, cell] {
                    // The row is looked up by cell when the tap arrives, not captured when the
                    // cell is made. A cell no longer in the list gives -1 and is ignored.
                    const int r = d->cells.indexOf(cell);
                    if (r >= 0 && model()->itemModel())
                        static_cast<MList *>(this->controller)->cellClicked(model()->itemModel()->index(r, 0));
                });
                connect(item, &MListItem::longPressed, this, [this, cell] {
                    const int r = d->cells.indexOf(cell);
                    // Emitted directly instead of through cellClicked(), so a long tap leaves the
                    // selection unchanged.
                    if (r >= 0 && model()->itemModel())
                        Q_EMIT static_cast<MList *>(this->controller)->itemLongTapped(model()->itemModel()->index(r, 0));
                });
            }
            d->cells.append(cell);
        }
    }
    // Reused cells still carry the highlight of their former row, so it is set anew for each.
    // updateGeometry() then reports that the size hint may have changed.
    updateSelectionLook();
    relayoutCells();
    updateGeometry();
}

void MListView::updateRows(int first, int last)
{
    QAbstractItemModel *m = model()->itemModel();
    MCellCreator *creator = model()->cellCreator();
    if (!m || !creator)
        return;
    // The range is cut to existing cells: a change of rows 3 to 50 in a list of 8 cells updates 3
    // to 7.
    for (int row = qMax(0, first); row <= last && row < d->cells.size(); ++row)
        creator->updateCell(m->index(row, 0), d->cells.at(row));
    // New content can change a cell's height, which moves the rows after it.
    relayoutCells();
    updateGeometry();
}

qreal MListView::rowHeight(int row, qreal width) const
{
    const MCellCreator *creator = model()->cellCreator();
    const QSizeF fixed = creator ? creator->cellSize() : QSizeF();
    if (fixed.height() > 0)
        return fixed.height();
    MWidget *cell = d->cells.value(row);
    // Asks for the height at the given width, so wrapped content can make a row taller. The -1
    // leaves the height unconstrained.
    return cell ? cell->effectiveSizeHint(Qt::PreferredSize, QSizeF(width, -1)).height() : 0;
}

void MListView::relayoutCells()
{
    const QRectF area = contentsRect();
    const MCellCreator *creator = model()->cellCreator();
    const qreal fixed = creator ? creator->cellSize().height() : -1;
    // Cells are stacked without gaps: with a top of 8 and heights 40, 60 and 50, they start at 8,
    // 48 and 108.
    qreal y = area.top();
    for (int row = 0; row < d->cells.size(); ++row) {
        const qreal h = rowHeight(row, area.width());
        MWidget *cell = d->cells.at(row);
        if (fixed > 0) {
            // The creator's size is the cell's size, whatever the cell would like.
            cell->setMinimumHeight(fixed);
            cell->setMaximumHeight(fixed);
        }
        cell->setGeometry(QRectF(area.left(), y, area.width(), h));
        y += h;
    }
}

void MListView::resizeEvent(QGraphicsSceneResizeEvent *)
{
    relayoutCells();
}

// Fills in just the dimensions the base class leaves negative, so a size it already gives wins.
// Minimum and preferred height are the same sum of row heights, which means a layout is not told
// the rows can shrink.
QSizeF MListView::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    QSizeF s = MWidgetView::sizeHint(which, constraint);
    if (which == Qt::MaximumSize)
        return s;
    const QMarginsF m = style()->margins();
    const QMarginsF p = style()->paddings();
    const qreal extraW = m.left() + m.right() + p.left() + p.right();
    // Rows are measured at the width left inside margins and paddings: a constraint of 480 with 8
    // and 4 on each side gives 456. Without a constraint the current width is used.
    const qreal width = constraint.width() > 0 ? constraint.width() - extraW : controller->size().width() - extraW;
    qreal height = 0, cellWidth = 0;
    const MCellCreator *creator = model()->cellCreator();
    for (int row = 0; row < d->cells.size(); ++row) {
        height += rowHeight(row, width);
        const qreal w = creator && creator->cellSize().width() > 0
                            ? creator->cellSize().width()
                            : d->cells.at(row)->effectiveSizeHint(which == Qt::MinimumSize ? Qt::MinimumSize : Qt::PreferredSize).width();
        cellWidth = qMax(cellWidth, w);
    }
    if (s.width() < 0)
        s.setWidth(cellWidth + extraW);
    if (s.height() < 0)
        s.setHeight(height + m.top() + m.bottom() + p.top() + p.bottom());
    return s;
}

int MListView::rowAt(const QPointF &pos) const
{
    // QRectF::contains() includes the edges, so a point on the border shared by two rows belongs
    // to the upper one. Gaps such as margins give -1.
    for (int row = 0; row < d->cells.size(); ++row)
        if (d->cells.at(row)->geometry().contains(pos))
            return row;
    return -1;
}

void MListView::updateSelectionLook()
{
    QItemSelectionModel *s = model()->selectionModel();
    for (int row = 0; row < d->cells.size(); ++row) {
        // In NoSelection mode the highlight stays off even if other code selects through the
        // selection model.
        if (auto *item = qobject_cast<MListItem *>(d->cells.at(row)))
            item->setHighlighted(s && model()->selectionMode() != MList::NoSelection && s->isRowSelected(row, QModelIndex()));
    }
}

void MListView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Cells that handle taps themselves never pass them here.
    d->pressedRow = event->button() == Qt::LeftButton ? rowAt(event->pos()) : -1;
    // An ignored press is offered to the items beneath, and this view then gets no release for it.
    if (d->pressedRow < 0)
        event->ignore();
    else
        event->accept();
}

void MListView::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    const int row = d->pressedRow;
    // Cleared before cellClicked(), whose handlers may change the model and rebuild the cells.
    d->pressedRow = -1;
    // Press and release must hit the same row: pressing row 2 and letting go over row 3 does
    // nothing.
    if (row >= 0 && row == rowAt(event->pos()) && model()->itemModel())
        static_cast<MList *>(controller)->cellClicked(model()->itemModel()->index(row, 0));
}

M_REGISTER_WIDGET_NO_CREATE(MList)
M_REGISTER_STYLE(MListStyle)
M_REGISTER_VIEW_NEW(MListView, MList)
