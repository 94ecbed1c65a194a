// GLib's headers first: their `signals` field clashes with Qt's keyword.
#include <tracker-sparql.h>

#include "trackerapi.h"
#include "trackerlog.h"

#include "trackerlivequery.h"

#include "sparqlconnection.h"
#include "sparqlquery.h"
#include "trackerpartialupdater.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Date cells normally arrive as QDateTime but stay text when they could not be parsed. Anything
// that is not an ISO date gives an invalid value, which compare() treats as undated.
QDateTime asDateTime(const QVariant &value)
{
    if (value.userType() == QMetaType::QDateTime)
        return value.toDateTime();
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

// A flat table whose rows are kept sorted by compare(). The binary search in insertionPoint() and
// the in-place check in applyPartial() depend on that order, so the collation and identity columns
// should be settled before rows arrive.
class RowModel : public QAbstractTableModel
{
public:
    explicit RowModel(int columns)
        : columns(columns)
    {
        // Digits in text are compared as numbers, so IMG_2 sorts before IMG_10.
        collator.setNumericMode(true);
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : rows.size();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : columns;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows.size() || index.column() >= columns)
            return QVariant();
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QVariant();
        // value() gives a null variant when a row is shorter than the column count.
        return rows.at(index.row()).value(index.column());
    }

    // -1, 0, 1 by the collation columns; rows equal there keep identity order.
    int compare(const SparqlRow &a, const SparqlRow &b) const
    {
        // The columns are tried in turn, and the first one that differs decides.
        for (const TrackerLiveQuery::Collation &c : collations) {
            const QVariant va = a.value(c.column);
            const QVariant vb = b.value(c.column);
            int r = 0;
            switch (c.type) {
            case QMetaType::QDateTime: {
                const QDateTime da = asDateTime(va), db = asDateTime(vb);
                // Undated rows go last either way.
                if (da.isValid() != db.isValid())
                    return da.isValid() ? -1 : 1;
                r = da < db ? -1 : (db < da ? 1 : 0);
                break;
            }
            case QMetaType::LongLong:
            case QMetaType::Int:
                r = va.toLongLong() < vb.toLongLong() ? -1 : (vb.toLongLong() < va.toLongLong() ? 1 : 0);
                break;
            case QMetaType::Double:
                r = va.toDouble() < vb.toDouble() ? -1 : (vb.toDouble() < va.toDouble() ? 1 : 0);
                break;
            default:
                r = collator.compare(va.toString(), vb.toString());
                r = r < 0 ? -1 : (r > 0 ? 1 : 0);
                break;
            }
            // Dated against undated has already returned above, so this reversal does not move
            // undated rows to the front.
            if (c.order == Qt::DescendingOrder)
                r = -r;
            if (r != 0)
                return r;
        }
        // This tie-break gives rows with different identities a fixed order, so a row has one
        // definite place. It compares text, not numbers: identity 10 comes before 9.
        const QString ia = identity(a), ib = identity(b);
        return ia < ib ? -1 : (ib < ia ? 1 : 0);
    }

    QString identity(const SparqlRow &row) const
    {
        // The separator keeps neighbouring cells apart: 1 and 23 would otherwise give the same 123
        // as 12 and 3. Without identity columns, every row has the same empty identity.
        QStringList parts;
        for (int c : identityColumns)
            parts << row.value(c).toString();
        return parts.join(QChar(0x1f));
    }

    // Where `row` belongs among the rows.
    int insertionPoint(const SparqlRow &row) const
    {
        // Finds the first row that does not sort before the given one, or the end when there is
        // none.
        auto it = std::lower_bound(rows.cbegin(), rows.cend(), row,
                                   [this](const SparqlRow &a, const SparqlRow &b) { return compare(a, b) < 0; });
        return int(it - rows.cbegin());
    }

    int find(const QString &id) const
    {
        for (int i = 0; i < rows.size(); ++i) {
            if (identity(rows.at(i)) == id)
                return i;
        }
        return -1;
    }

    void setInitial(QVector<SparqlRow> fresh)
    {
        // Sorted here by compare(), whatever order the query returned, because later updates use
        // that same comparison.
        std::stable_sort(fresh.begin(), fresh.end(),
                         [this](const SparqlRow &a, const SparqlRow &b) { return compare(a, b) < 0; });
        beginResetModel();
        rows = fresh;
        endResetModel();
    }

    // `asked` identities were reported changed; `fresh` are their rows now.
    void applyPartial(const QSet<QString> &asked, const QVector<SparqlRow> &fresh)
    {
        // Fresh rows that have not been placed yet. When an identity comes twice, the later row
        // replaces the earlier one.
        QHash<QString, SparqlRow> current;
        for (const SparqlRow &row : fresh)
            current.insert(identity(row), row);
        // Gone or moved rows leave first.
        for (int i = rows.size() - 1; i >= 0; --i) {
            // The loop runs from the end, so removing a row does not shift those still to be
            // visited.
            const QString id = identity(rows.at(i));
            if (!asked.contains(id) && !current.contains(id))
                continue;
            // No entry means the row was asked about but is no longer in the result, so it is
            // removed below.
            auto it = current.find(id);
            if (it != current.end()) {
                // A changed row stays where it is if it still sorts between its neighbours. With
                // rows 3, 5 and 9 ascending, 5 turning into 7 is updated in place, which lets
                // views keep their selection; 5 turning into 12 is removed here and inserted again
                // after 9.
                const bool before = i == 0 || compare(rows.at(i - 1), *it) < 0;
                const bool after = i == rows.size() - 1 || compare(*it, rows.at(i + 1)) < 0;
                if (before && after) {
                    rows[i] = *it;
                    // Taken out so that the insertion step below does not add it a second time.
                    current.erase(it);
                    Q_EMIT dataChanged(index(i, 0), index(i, columns - 1));
                    continue;
                }
            }
            beginRemoveRows(QModelIndex(), i, i);
            rows.remove(i);
            endRemoveRows();
        }
        // What is left is new or has moved. The hash has no useful order, so the rows are sorted
        // before they go in.
        QVector<SparqlRow> incoming = current.values().toVector();
        std::stable_sort(incoming.begin(), incoming.end(),
                         [this](const SparqlRow &a, const SparqlRow &b) { return compare(a, b) < 0; });
        for (const SparqlRow &row : incoming) {
            // Looked up anew for each row, since the insertions before it shift the positions.
            const int at = insertionPoint(row);
            beginInsertRows(QModelIndex(), at, at);
            rows.insert(at, row);
            endInsertRows();
        }
    }

    int columns;
    QVector<SparqlRow> rows;
    QList<TrackerLiveQuery::Collation> collations;
    QList<int> identityColumns;
    QCollator collator;
};

} // namespace

// Gives the plain callback function below a way to reach onEvents().
struct TrackerLiveQueryNotice {
    static void deliver(TrackerLiveQuery *query, const QList<qint64> &ids) { query->onEvents(ids); }
};

// At most one partial query runs at a time, and pendingIds collects what is reported meanwhile.
// Both query pointers are null when no such query is under way; the queries have no parent, so
// this object deletes them.
struct TrackerLiveQuery::Private {
    QString query;
    int columns = 0;
    QPointer<SparqlConnection> connection;
    std::unique_ptr<RowModel> model;
    bool updatesEnabled = false;
    std::vector<std::unique_ptr<TrackerPartialUpdater>> updaters;
    int timeout = 30000;
    bool started = false;
    bool initialFinished = false;
    QString error;
    SparqlQuery *initial = nullptr;
    SparqlQuery *partial = nullptr;
    QSet<QString> partialAsked;
    QList<qint64> pendingIds;
    QTimer coalesce;
    TrackerNotifier *notifier = nullptr;
    gulong eventsHandler = 0;
};

TrackerLiveQuery::TrackerLiveQuery(const QString &query, int columnCount, SparqlConnection *connection,
                                   QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->query = query;
    d->columns = columnCount;
    d->connection = connection;
    d->model.reset(new RowModel(columnCount));
    // A burst of notices (a folder copied in, a file and its photo) becomes one query.
    d->coalesce.setSingleShot(true);
    // Every further notice restarts the wait, so the query runs 50 ms after the last one: notices
    // at 0, 30 and 60 ms give one query at about 110 ms.
    d->coalesce.setInterval(50);
    connect(&d->coalesce, &QTimer::timeout, this, &TrackerLiveQuery::runPendingUpdate);
}

TrackerLiveQuery::~TrackerLiveQuery()
{
    // The handler carries a plain pointer to this object, so it must be disconnected before the
    // object goes. Dropping the reference alone would not be enough if something else still held
    // the notifier.
    if (d->notifier) {
        g_signal_handler_disconnect(d->notifier, d->eventsHandler);
        g_object_unref(d->notifier);
    }
    delete d->initial;
    delete d->partial;
    delete d;
}

QString TrackerLiveQuery::queryText() const
{
    return d->query;
}

int TrackerLiveQuery::columnCount() const
{
    return d->columns;
}

// The model belongs to this object and is destroyed with it.
QAbstractItemModel *TrackerLiveQuery::model() const
{
    return d->model.get();
}

// Has to be enabled before start(), which decides there whether to subscribe. Disabling it later
// makes onEvents() ignore further notices.
void TrackerLiveQuery::setUpdatesEnabled(bool enabled)
{
    d->updatesEnabled = enabled;
}

bool TrackerLiveQuery::updatesEnabled() const
{
    return d->updatesEnabled;
}

// Takes ownership; null is ignored. The order of the calls matters, because an update uses the
// first updater that is watching.
void TrackerLiveQuery::addUpdater(TrackerPartialUpdater *updater)
{
    if (updater)
        d->updaters.emplace_back(updater);
}

// Set these and the collation columns before start(): rows already in the model are not sorted
// again.
void TrackerLiveQuery::setIdentityColumns(const QList<int> &columns)
{
    d->model->identityColumns = columns;
}

void TrackerLiveQuery::setCollationColumns(const QList<Collation> &columns)
{
    d->model->collations = columns;
}

// Read when a query is created, so a query already running keeps its old limit.
void TrackerLiveQuery::setTimeout(int ms)
{
    d->timeout = ms;
}

bool TrackerLiveQuery::isInitialQueryFinished() const
{
    return d->initialFinished;
}

bool TrackerLiveQuery::hasError() const
{
    return !d->error.isEmpty();
}

QString TrackerLiveQuery::errorMessage() const
{
    return d->error;
}

static void onNotifierEvents(TrackerNotifier *, const gchar *, const gchar *, GPtrArray *events, gpointer data)
{
    // Just the ids are copied, not the kind of event: asking for the rows again shows whether each
    // was added, changed or removed.
    QList<qint64> ids;
    ids.reserve(int(events->len));
    for (guint i = 0; i < events->len; ++i)
        ids << trackerApi()->notifierEventGetId(static_cast<TrackerNotifierEvent *>(g_ptr_array_index(events, i)));
    TrackerLiveQueryNotice::deliver(static_cast<TrackerLiveQuery *>(data), ids);
}

void TrackerLiveQuery::start()
{
    if (d->started)
        return;
    d->started = true;
    d->initial = new SparqlQuery(d->query, d->columns, d->connection);
    d->initial->setTimeout(d->timeout);
    connect(d->initial, &SparqlQuery::finished, this, &TrackerLiveQuery::onInitialQueryDone);
    if (d->updatesEnabled && d->connection) {
        // Notices that come while the initial query runs are kept for afterwards.
        auto subscribe = [this] {
            // After a failed opening the connection is not open, so no notifier is created.
            if (d->notifier || !d->connection || !d->connection->isOpen())
                return;
            d->notifier = trackerApi()->connectionCreateNotifier(d->connection->handle());
            d->eventsHandler = g_signal_connect(d->notifier, "events", G_CALLBACK(onNotifierEvents), this);
        };
        if (d->connection->isOpen())
            subscribe();
        else
            connect(d->connection, &SparqlConnection::opened, this, subscribe);
    }
    // Comes last so that subscribe is connected to opened() ahead of the query's own slot. The
    // notifier then exists before the initial query runs, and no change falls between the two.
    d->initial->start();
}

void TrackerLiveQuery::onInitialQueryDone()
{
    SparqlQuery *query = d->initial;
    d->initial = nullptr;
    // Deleted later because this slot is called from the query's own signal.
    query->deleteLater();
    if (query->hasError()) {
        d->error = query->errorMessage();
        qCWarning(lcTracker) << "TrackerLiveQuery: initial query failed:" << d->error;
    } else {
        d->model->setInitial(query->rows());
    }
    // Set after a failure as well, so waiting updates are released and can still bring rows into
    // the empty model.
    d->initialFinished = true;
    Q_EMIT initialQueryFinished();
    if (!d->pendingIds.isEmpty())
        d->coalesce.start();
}

void TrackerLiveQuery::onEvents(const QList<qint64> &ids)
{
    // Without an updater no narrowed query can be built, so the ids are not collected.
    if (!d->updatesEnabled || d->updaters.empty())
        return;
    d->pendingIds << ids;
    // While a query is running the ids simply wait; the slot that handles its end starts the
    // timer.
    if (d->initialFinished && !d->partial)
        d->coalesce.start();
}

void TrackerLiveQuery::runPendingUpdate()
{
    if (d->partial || d->pendingIds.isEmpty() || !d->initialFinished)
        return;
    // The batch is taken before the query is built, so ids reported while it runs form the next
    // batch. Ids for which no updater gives a query are dropped with it.
    const QList<qint64> ids = d->pendingIds;
    d->pendingIds.clear();
    // One updater narrows the query; the first that watches anything.
    TrackerPartialUpdater *updater = nullptr;
    for (const auto &u : d->updaters) {
        if (u->isWatching()) {
            updater = u.get();
            break;
        }
    }
    if (!updater)
        return;
    const QString text = updater->partialQuery(ids);
    if (text.isEmpty())
        return;
    d->partialAsked.clear();
    // Id 42 becomes the text 42, which is what identity() gives for a single integer column. A row
    // that vanished is recognised by this match, so the identity has to be that id alone.
    for (qint64 id : ids)
        d->partialAsked.insert(QString::number(id));
    d->partial = new SparqlQuery(text, d->columns, d->connection);
    d->partial->setTimeout(d->timeout);
    connect(d->partial, &SparqlQuery::finished, this, [this] {
        SparqlQuery *query = d->partial;
        // Cleared before the model changes and rowsUpdated() is emitted, so notices that arrive in
        // the slots can start the timer again.
        d->partial = nullptr;
        query->deleteLater();
        if (query->hasError()) {
            // The rows stay as they were; the next notice tries again.
            qCWarning(lcTracker) << "TrackerLiveQuery: update query failed:" << query->errorMessage();
        } else {
            d->model->applyPartial(d->partialAsked, query->rows());
            Q_EMIT rowsUpdated();
        }
        // Ids that came in while this query ran get a round of their own, after the usual wait.
        if (!d->pendingIds.isEmpty())
            d->coalesce.start();
    });
    d->partial->start();
}
