#ifndef MLIST_H
#define MLIST_H

#include <QModelIndex>
#include <QPair>

#include "mwidgetcontroller.h"
#include "mwidgetmodel.h"
#include "mwidgetstyle.h"
#include "mwidgetview.h"

class QAbstractItemModel;
class QItemSelectionModel;

// Keeps cells that left a list so the cell creator can reuse them.
class MWidgetRecycler
{
public:
    MWidgetRecycler();
    ~MWidgetRecycler();

    // Hides and keeps `widget` (deleted when the recycler is full or goes away).
    void recycle(MWidget *widget);
    // A kept widget of the class, or null. The caller owns it again.
    MWidget *take(const QString &className);
    int maxItemsPerClass() const;
    void setMaxItemsPerClass(int count);

private:
    Q_DISABLE_COPY(MWidgetRecycler)
    struct Private;
    Private *const d;
};

// Makes and fills the list's cells from the item model's rows.
class MCellCreator
{
public:
    virtual ~MCellCreator();
    virtual MWidget *createCell(const QModelIndex &index, MWidgetRecycler &recycler) const = 0;
    virtual void updateCell(const QModelIndex &index, MWidget *cell) const = 0;
    // Size of one cell; an empty size means the cell's own preferred size.
    virtual QSizeF cellSize() const;
};

// Creates cells of class T (reused from the recycler when one is kept) and
// leaves filling them to updateCell().
template <class T>
class MAbstractCellCreator : public MCellCreator
{
public:
    MWidget *createCell(const QModelIndex &index, MWidgetRecycler &recycler) const override
    {
        MWidget *cell = recycler.take(QString::fromLatin1(T::staticMetaObject.className()));
        if (!cell)
            cell = new T;
        updateCell(index, cell);
        return cell;
    }
};

class MListModel : public MWidgetModel
{
    Q_OBJECT
public:
    explicit MListModel(QObject *parent = nullptr);
    ~MListModel() override;

    QAbstractItemModel *itemModel() const;
    void setItemModel(QAbstractItemModel *model);
    MCellCreator *cellCreator() const;
    void setCellCreator(MCellCreator *creator);
    QItemSelectionModel *selectionModel() const;
    void setSelectionModel(QItemSelectionModel *model);
    int selectionMode() const;
    void setSelectionMode(int mode);

private:
    struct Private;
    Private *const d;
};

// A column of cells, one per row of an item model, made by a cell creator.
// The list is as tall as its rows; a pannable page scrolls it. When the
// creator gives a cell size, only the rows in sight have cells, so a list of
// any length costs what the screen shows.
class MList : public MWidgetController
{
    Q_OBJECT
public:
    enum SelectionMode { NoSelection = 0, SingleSelection = 1, MultiSelection = 2 };
    Q_ENUM(SelectionMode)

    explicit MList(QGraphicsItem *parent = nullptr);
    ~MList() override;

    MListModel *model();
    const MListModel *model() const;

    // Not owned. A new selection model comes with it.
    void setItemModel(QAbstractItemModel *itemModel);
    QAbstractItemModel *itemModel() const;
    // Owned by the list.
    void setCellCreator(MCellCreator *creator);
    const MCellCreator *cellCreator() const;
    void setSelectionMode(SelectionMode mode);
    SelectionMode selectionMode() const;
    QItemSelectionModel *selectionModel() const;

    // The cell showing `index`, or null (also for a row out of sight).
    MWidget *cellAt(const QModelIndex &index) const;
    MWidgetRecycler &recycler();

public Q_SLOTS:
    void selectItem(const QModelIndex &index);

Q_SIGNALS:
    void itemClicked(const QModelIndex &index);
    void itemLongTapped(const QModelIndex &index);

private:
    friend class MListView;
    void cellClicked(const QModelIndex &index);
    struct Private;
    Private *const d;
};

class MListStyle : public MWidgetStyle
{
    Q_OBJECT
};
M_STYLE_CONTAINER(MListStyle)

class MListView : public MWidgetView
{
    Q_OBJECT
    M_VIEW(MListModel, MListStyle)
public:
    explicit MListView(MList *controller);
    ~MListView() override;

    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

    MWidget *cellAt(int row) const;
    int rowAt(const QPointF &pos) const;

protected:
    void setupModel() override;
    void updateData(const QList<const char *> &modifications) override;

private:
    void connectItemModel();
    void rebuild();
    // Makes the cells of the rows in sight and lets the others go.
    void fillRows();
    void releaseCell(MWidget *cell);
    void watchViewport();
    // First and last row to have a cell (last < first: none).
    QPair<int, int> rowsInSight() const;
    // The creator's cell height; 0 when cells size themselves.
    qreal fixedRowHeight() const;
    void updateRows(int first, int last);
    void relayoutCells();
    void updateSelectionLook();
    qreal rowHeight(int row, qreal width) const;
    struct Private;
    Private *const d;
};

#endif
