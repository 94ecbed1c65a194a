/*
 * Shows the gallery model's photos as a scrolling grid whose thumbnails are read on worker
 * threads. request() starts a job for each missing picture near the screen; the job posts its
 * result to deliver() on the grid's own thread, which stores it, and announce() reports when the
 * screen has become complete. Scrolling, resizing and model changes lead back to request(). The
 * cache and the sets of failed and running URLs are used on the grid's thread alone, while the set
 * of wanted URLs is shared with the workers under a mutex. Taps, keys and the screen reader meet
 * in activate(), which reports the photo in single selection.
 */
#include "gallerygridpage.h"

#include "maccessible.h"

#include "galleryimage.h"
#include "gallerymodel.h"
#include "mbasicsheetheader.h"
#include "minputmode.h"
#include "msheet.h"

#include <QAction>
#include <QCache>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRunnable>
#include <QSet>
#include <QStyleOptionGraphicsItem>
#include <QThreadPool>
#include <QtMath>

#include <memory>

namespace {

constexpr int Spacing = 4;
constexpr int MinimumCell = 150;
constexpr int ThumbnailSide = 176;
// A 176 by 176 thumbnail at 4 bytes a pixel costs 121, so about 338 of them fit.
constexpr int CacheKilobytes = 40 * 1024;
constexpr qreal PanThreshold = 12;

// Which pictures are still wanted; workers skip the rest.
struct Wanted {
    QMutex mutex;
    QSet<QString> paths;
    bool contains(const QString &path)
    {
        QMutexLocker lock(&mutex);
        return paths.contains(path);
    }
};

class GalleryGrid;

// Reads one thumbnail on a pool thread. The URL is kept as text because that is the key of the
// grid's cache and sets. The pool deletes the job after run(), and the grid's destructor waits for
// running jobs, so the plain grid pointer holds throughout.
class ThumbnailJob : public QRunnable
{
public:
    ThumbnailJob(GalleryGrid *grid, std::shared_ptr<Wanted> wanted, const QString &url)
        : grid(grid), wanted(std::move(wanted)), url(url)
    {
    }
    void run() override;
    GalleryGrid *grid;
    std::shared_ptr<Wanted> wanted;
    QString url;
};

class GalleryGrid : public QGraphicsWidget, public MAccessibleCells
{
public:
    explicit GalleryGrid(GalleryModel &model, GalleryGridPage *page)
        : QGraphicsWidget(page), model(model), page(page), wanted(std::make_shared<Wanted>())
    {
        setFlag(ItemIsFocusable);
        setFocusPolicy(Qt::StrongFocus);
        setFlag(ItemClipsToShape);
        // Fingers reach the grid as the mouse events Qt makes of touches.
        setAcceptTouchEvents(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setPreferredSize(0, 0);
        // Leaves a core to the user interface where there is one to spare: one thread on two
        // cores, three on four or more.
        pool.setMaxThreadCount(qBound(1, QThread::idealThreadCount() - 1, 3));
        cache.setMaxCost(CacheKilobytes);
        auto changed = [this] { modelChanged(); };
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, this, changed);
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, this, changed);
        QObject::connect(&model, &QAbstractItemModel::modelReset, this, changed);
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, this, changed);
        // The loading state decides both screenComplete() and the text of an empty grid, so its
        // end matters even when no row changes.
        QObject::connect(&model, &GalleryModel::loadingChanged, this, changed);
        QObject::connect(&model, &QAbstractItemModel::dataChanged, this,
                         [this](const QModelIndex &from, const QModelIndex &to) {
                             // The file may hold another picture now.
                             for (int r = from.row(); r <= to.row(); ++r) {
                                 // Without "this" the name would mean the constructor's parameter,
                                 // which the lambda does not capture.
                                 const QString url = this->model.url(r).toString();
                                 cache.remove(url);
                                 failed.remove(url);
                             }
                             modelChanged();
                         });
    }

    // Emptying the wanted set makes jobs that are just starting skip their reading, clear() drops
    // the queued ones, and waitForDone() waits for those running, which still use the grid
    // pointer. Results already posted are discarded by Qt together with the grid.
    ~GalleryGrid() override
    {
        {
            QMutexLocker lock(&wanted->mutex);
            wanted->paths.clear();
        }
        pool.clear();
        pool.waitForDone();
    }

    // At least three columns, however narrow: 480 wide gives 3, 800 gives 5.
    int columns() const { return qMax(3, int(size().width()) / MinimumCell); }
    // One gap more than there are columns, for both edges: 480 wide with 3 columns leaves 464,
    // about 154.7 a cell. Negative while the grid has no width, which rowsIn() checks for.
    qreal cell() const { return (size().width() - Spacing * (columns() + 1)) / columns(); }
    qreal rowHeight() const { return cell() + Spacing; }
    qreal contentHeight() const
    {
        // Rounds up so that a part-filled last line counts: 10 photos in 3 columns make 4 lines.
        const int rows = (model.rowCount() + columns() - 1) / columns();
        return rows * rowHeight() + Spacing;
    }
    qreal maxOffset() const { return qMax<qreal>(0, contentHeight() - size().height()); }

    // Item coordinates with the scrolling already taken off, so the result may lie above or below
    // the grid. With 3 columns, row 4 is the second cell of the second line.
    QRectF rectOf(int row) const
    {
        const int c = row % columns();
        const int r = row / columns();
        return QRectF(Spacing + c * (cell() + Spacing), Spacing + r * rowHeight() - offset, cell(), cell());
    }

    QList<int> rowsIn(qreal top, qreal bottom) const
    {
        QList<int> rows;
        if (size().isEmpty() || cell() <= 0)
            return rows;
        const int n = model.rowCount();
        const int firstLine = qMax(0, int((top + offset) / rowHeight()));
        const int lastLine = int((bottom + offset) / rowHeight());
        for (int line = firstLine; line <= lastLine; ++line) {
            for (int c = 0; c < columns(); ++c) {
                const int row = line * columns() + c;
                // The last line may run past the model's end, and a line may reach the band with
                // its spacing alone.
                if (row < n && rectOf(row).intersects(QRectF(0, top, size().width(), bottom - top)))
                    rows << row;
            }
        }
        return rows;
    }
    QList<int> visible() const { return rowsIn(0, size().height()); }

    bool shown(int row) const { return cache.contains(model.url(row).toString()); }
    bool placeholder(int row) const { return failed.contains(model.url(row).toString()); }
    // Unreadable pictures count as done, or one broken file would hold up the screen for good. An
    // empty model is complete once it has stopped loading.
    bool screenComplete() const
    {
        for (int row : visible()) {
            if (!shown(row) && !placeholder(row))
                return false;
        }
        return !model.isLoading();
    }

    void setOffset(qreal y)
    {
        const qreal bounded = qBound<qreal>(0, y, maxOffset());
        // qFuzzyCompare() does not work against 0, hence the added 1. Because an unchanged offset
        // returns here without a request(), modelChanged() and resizeEvent() make their own.
        if (qFuzzyCompare(bounded + 1, offset + 1))
            return;
        offset = bounded;
        request();
        update();
    }

    // Scrolls by the least that brings the whole cell in, plus the spacing. rectOf() has the
    // offset taken off, so it is added back.
    void ensureVisible(int row)
    {
        const QRectF r = rectOf(row);
        if (r.top() < 0)
            setOffset(offset + r.top() - Spacing);
        else if (r.bottom() > size().height())
            setOffset(offset + r.bottom() - size().height() + Spacing);
    }

    void modelChanged()
    {
        // An empty model leaves 0, not -1, as the current row.
        current = qBound(0, current, qMax(0, model.rowCount() - 1));
        // Fewer rows may have made the content shorter than the old offset allows.
        setOffset(offset);
        request();
        update();
        announce();
    }

    // Decodes what is on screen first, then the next two screens.
    void request()
    {
        const qreal h = size().height();
        const QList<int> rows = rowsIn(0, h) + rowsIn(h, 3 * h);
        // A row cut by the bottom edge is in both lists and can appear here twice; the inFlight
        // check below keeps it to one job.
        QStringList order;
        for (int row : rows) {
            const QString url = model.url(row).toString();
            if (!cache.contains(url) && !failed.contains(url))
                order << url;
        }
        {
            // Replacing the whole set lets queued jobs for rows scrolled away give up. It has to
            // happen before the jobs start, or a worker could find its own URL missing and skip
            // it.
            QMutexLocker lock(&wanted->mutex);
            wanted->paths = QSet<QString>(order.begin(), order.end());
        }
        for (const QString &url : qAsConst(order)) {
            if (inFlight.contains(url))
                continue;
            inFlight.insert(url);
            pool.start(new ThumbnailJob(this, wanted, url));
        }
    }

    void deliver(const QString &url, const QImage &image, bool skipped)
    {
        // Skipped jobs lose their mark too, so a later request() can start them again; they do not
        // count as failed.
        inFlight.remove(url);
        if (skipped)
            return;
        // A failed URL is not tried again until dataChanged() for its row clears it. A good
        // picture becomes a pixmap here, not in the worker, and the cache owns it; a cost of at
        // least 1 keeps tiny pictures from counting as free.
        if (image.isNull())
            failed.insert(url);
        else
            cache.insert(url, new QPixmap(QPixmap::fromImage(image)),
                         qMax(1, image.width() * image.height() * 4 / 1024));
        update();
        announce();
    }

    void announce()
    {
        const bool complete = screenComplete();
        // The signal marks the change from incomplete to complete since the previous call, so
        // further deliveries to a complete screen do not repeat it.
        if (complete && !wasComplete)
            Q_EMIT page->screenCompleted();
        wasComplete = complete;
        // Starts jobs again for visible pictures that the cache has dropped meanwhile; those still
        // in flight are passed over.
        if (!complete)
            request();
    }

    void resizeEvent(QGraphicsSceneResizeEvent *event) override
    {
        QGraphicsWidget::resizeEvent(event);
        // The column count and cell size follow the width, so the old offset may now lie beyond
        // the end.
        setOffset(offset);
        request();
        announce();
    }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *) override
    {
        painter->fillRect(rect(), QColor(0x0b, 0x0b, 0x0b));
        const int n = model.rowCount();
        if (n == 0) {
            painter->setPen(QColor(0xa0, 0xa0, 0xa0));
            QFont f = painter->font();
            f.setPixelSize(24);
            painter->setFont(f);
            // Loading is asked about first, so an error or "no photos" shows only once loading has
            // ended.
            painter->drawText(rect(), Qt::AlignCenter,
                              model.isLoading() ? qtTrId("qtn_gall_loading")
                              : model.hasError() ? qtTrId("qtn_gall_unavailable")
                                                 : qtTrId("qtn_gall_no_photos"));
            return;
        }
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        for (int row : rowsIn(option->exposedRect.top(), option->exposedRect.bottom())) {
            const QRectF r = rectOf(row);
            const QString url = model.url(row).toString();
            // object() also marks the picture as recently used, so those being painted are the
            // last to be dropped; contains() does not.
            if (const QPixmap *pixmap = cache.object(url))
                painter->drawPixmap(r, *pixmap, QRectF(pixmap->rect()));
            else
                drawPlaceholder(painter, r, failed.contains(url));
            if (row == pressed)
                painter->fillRect(r, QColor(0x80, 0x2f, 0x8f, 0xe0));
            if (row == current && hasFocus() && MInputMode::keyboardInUse(scene())) {
                painter->setPen(QPen(QColor(0x2f, 0x8f, 0xe0), 3));
                // Inset by half the pen's width, which keeps the frame inside its cell.
                painter->drawRect(r.adjusted(1.5, 1.5, -1.5, -1.5));
            }
        }
        // How far down we are, when there is more than a screen.
        if (maxOffset() > 0) {
            const qreal h = size().height();
            // The bar is to the grid as the grid is to the content: 800 high with 3200 of content
            // gives 200, and at offset 1200 of 2400 it starts at 300. The check above keeps the
            // division from meeting 0.
            const qreal barHeight = qMax<qreal>(24, h * h / contentHeight());
            const qreal y = (h - barHeight) * offset / maxOffset();
            painter->fillRect(QRectF(size().width() - 5, y, 4, barHeight), QColor(0x70, 0x70, 0x70));
        }
    }

    static void drawPlaceholder(QPainter *painter, const QRectF &r, bool broken)
    {
        painter->fillRect(r, QColor(0x26, 0x26, 0x26));
        // A framed picture with a mountain and a sun; struck through when unreadable.
        const QRectF icon(r.center().x() - r.width() / 5, r.center().y() - r.height() / 6.5, r.width() / 2.5,
                          r.height() / 3.25);
        // Pen, brush and antialiasing must not carry over to the cells painted next.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor(0x60, 0x60, 0x60), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(icon);
        QPolygonF hill;
        hill << icon.bottomLeft() << QPointF(icon.left() + icon.width() * 0.4, icon.top() + icon.height() * 0.4)
             << QPointF(icon.left() + icon.width() * 0.65, icon.top() + icon.height() * 0.7)
             << QPointF(icon.left() + icon.width() * 0.8, icon.top() + icon.height() * 0.55) << icon.bottomRight();
        painter->drawPolyline(hill);
        painter->drawEllipse(QPointF(icon.left() + icon.width() * 0.75, icon.top() + icon.height() * 0.28),
                             icon.width() * 0.08, icon.width() * 0.08);
        if (broken)
            painter->drawLine(icon.topRight() + QPointF(4, -4), icon.bottomLeft() + QPointF(-4, 4));
        painter->restore();
    }

    int rowAt(const QPointF &pos) const
    {
        for (int row : visible()) {
            if (rectOf(row).contains(pos))
                return row;
        }
        return -1;
    }

    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        pressPos = event->pos();
        pressOffset = offset;
        panning = false;
        pressed = rowAt(event->pos());
        update();
        event->accept();
    }

    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override
    {
        const qreal dy = event->pos().y() - pressPos.y();
        // Sideways movement also ends the tap, though only the vertical part scrolls. Panning then
        // lasts until the button is released, even if the pointer returns.
        if (!panning && (qAbs(dy) > PanThreshold || qAbs(event->pos().x() - pressPos.x()) > PanThreshold)) {
            panning = true;
            pressed = -1;
            update();
        }
        if (panning)
            setOffset(pressOffset - dy);
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        const int row = pressed;
        pressed = -1;
        update();
        // A tap counts when it ends on the cell where it began; a press in a gap has row -1 and
        // does nothing.
        if (!panning && row >= 0 && row == rowAt(event->pos())) {
            current = row;
            activate(row);
        }
        panning = false;
    }

    void wheelEvent(QGraphicsSceneWheelEvent *event) override
    {
        // A delta of 120 scrolls by 60 pixels.
        setOffset(offset - event->delta() / 2.0);
        event->accept();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const int n = model.rowCount();
        int next = current;
        switch (event->key()) {
        case Qt::Key_Left: next = current - 1; break;
        case Qt::Key_Right: next = current + 1; break;
        case Qt::Key_Up: next = current - columns(); break;
        case Qt::Key_Down: next = current + columns(); break;
        // Moves by the full lines that fit: 800 over 158.7 makes 5 lines, 15 photos in 3 columns.
        // A grid lower than one line still moves by one.
        case Qt::Key_PageUp: next = current - columns() * qMax(1, int(size().height() / rowHeight())); break;
        case Qt::Key_PageDown: next = current + columns() * qMax(1, int(size().height() / rowHeight())); break;
        case Qt::Key_Home: next = 0; break;
        case Qt::Key_End: next = n - 1; break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (n > 0)
                activate(current);
            event->accept();
            return;
        default:
            event->ignore();
            return;
        }
        if (n > 0) {
            // Steps beyond the ends stop at the first or last photo: Up from row 1 in 3 columns
            // asks for -2 and gets 0.
            current = qBound(0, next, n - 1);
            ensureVisible(current);
        }
        update();
        event->accept();
    }

    void activate(int row);

    // A screen reader reads the photos by their file names and picks one as a tap does.
    int accessibleCellCount() const override { return model.rowCount(); }
    QString accessibleCellsName() const override { return page->topBarText(); }
    QString accessibleCellName(int row) const override { return model.url(row).fileName(); }
    // Rows scrolled out of sight get an empty rectangle.
    QRectF accessibleCellRect(int row) const override { return rectOf(row).intersected(rect()); }
    bool isAccessibleCellCurrent(int row) const override { return row == current; }
    void activateAccessibleCell(int row) override
    {
        current = row;
        activate(row);
    }

    GalleryModel &model;
    GalleryGridPage *page;
    // A pool of its own, so the destructor waits for this grid's jobs and no others.
    QThreadPool pool;
    std::shared_ptr<Wanted> wanted;
    // Keyed by URL and not by row, so pictures stay right when rows are inserted or removed.
    QCache<QString, QPixmap> cache;
    QSet<QString> failed;
    // URLs with a job queued or running whose result has not yet been delivered.
    QSet<QString> inFlight;
    qreal offset = 0;
    QPointF pressPos;
    qreal pressOffset = 0;
    bool panning = false;
    // The row under a press that may still become a tap, or -1.
    int pressed = -1;
    int current = 0;
    bool wasComplete = false;
};

void ThumbnailJob::run()
{
    // Looked up once, just before the reading; a read that has begun is carried through. The skip
    // is reported as well, since deliver() has to clear the inFlight mark.
    if (!wanted->contains(url)) {
        QMetaObject::invokeMethod(grid, [g = grid, u = url] { g->deliver(u, QImage(), true); }, Qt::QueuedConnection);
        return;
    }
    const QImage image = GalleryImage::readThumbnail(GalleryImage::localPath(QUrl(url)), QSize(ThumbnailSide, ThumbnailSide));
    // The lambda copies what it needs because the job may be deleted before it runs. The queued
    // connection runs it on the grid's thread.
    QMetaObject::invokeMethod(grid, [g = grid, u = url, image] { g->deliver(u, image, false); }, Qt::QueuedConnection);
}

} // namespace

struct GalleryGridPage::Private {
    GalleryGrid *grid = nullptr;
    bool single = false;
    QAction *cancel = nullptr;
};

// Without selectItem() beforehand, activating a photo reports nothing.
void GalleryGrid::activate(int row)
{
    const QUrl url = model.url(row);
    if (page->isSingleSelection() && url.isValid())
        Q_EMIT page->itemSelected(url);
}

GalleryGridPage::GalleryGridPage(GalleryModel &model, QGraphicsItem *parent)
    : GalleryPage(model, parent)
    , d(new Private)
{
    d->grid = new GalleryGrid(model, this);
    setContent(d->grid);
}

GalleryGridPage::~GalleryGridPage()
{
    // The grid goes while the page is still whole: it points back to the page, and its destructor
    // waits for the workers.
    delete d->grid;
    delete d;
}

void GalleryGridPage::selectItem()
{
    d->single = true;
}

bool GalleryGridPage::isSingleSelection() const
{
    return d->single;
}

int GalleryGridPage::columnCount() const
{
    return d->grid->columns();
}

QRectF GalleryGridPage::itemRect(int row) const
{
    const QRectF r = d->grid->rectOf(row);
    // Rows that do not exist or are scrolled away give an empty rectangle; for others the visible
    // part is returned, in the page's coordinates.
    if (row < 0 || row >= model().rowCount() || !r.intersects(d->grid->rect()))
        return QRectF();
    return d->grid->mapRectToItem(this, r.intersected(d->grid->rect()));
}

QList<int> GalleryGridPage::visibleRows() const
{
    return d->grid->visible();
}

bool GalleryGridPage::isThumbnailShown(int row) const
{
    return d->grid->shown(row);
}

bool GalleryGridPage::isPlaceholderShown(int row) const
{
    return d->grid->placeholder(row);
}

bool GalleryGridPage::isScreenComplete() const
{
    return d->grid->screenComplete();
}

void GalleryGridPage::scrollToRow(int row)
{
    d->grid->ensureVisible(row);
}

void GalleryGridPage::setupSheetHeader(MBasicSheetHeader *header)
{
    d->cancel = new QAction(qtTrId("qtn_comm_cancel"), header);
    // Cancel passes straight on as the page's own signal, the same one a dismissed sheet sends.
    connect(d->cancel, &QAction::triggered, this, &GalleryGridPage::singleSelectionCancelled);
    header->setNegativeAction(d->cancel);
    // The pictures are asked for when the grid is first shown.
    connect(sheet(), &MSceneWindow::appearing, this, [this] {
        model().queryContent();
        // With the focus here the arrow keys work without a tap first.
        d->grid->setFocus();
    });
}

void GalleryGridPage::sheetDismissed()
{
    Q_EMIT singleSelectionCancelled();
}
