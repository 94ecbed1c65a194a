// GLib's headers first: their `signals` field clashes with Qt's keyword.
#include <tracker-sparql.h>

#include "trackerapi.h"

#include "sparqlquery.h"

#include "sparqlconnection.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

namespace {
// What the worker hands back to the query's thread. When the error is set, the rows are empty.
struct Outcome {
    QVector<SparqlRow> rows;
    QString error;
};

QVariant cellValue(const TrackerApi *api, TrackerSparqlCursor *cursor, int column)
{
    switch (api->cursorGetValueType(cursor, column)) {
    case TRACKER_SPARQL_VALUE_TYPE_UNBOUND:
        return QVariant();
    case TRACKER_SPARQL_VALUE_TYPE_INTEGER:
        return QVariant(qint64(api->cursorGetInteger(cursor, column)));
    case TRACKER_SPARQL_VALUE_TYPE_BOOLEAN:
        return QVariant(bool(api->cursorGetBoolean(cursor, column)));
    case TRACKER_SPARQL_VALUE_TYPE_DOUBLE:
        return QVariant(api->cursorGetDouble(cursor, column));
    case TRACKER_SPARQL_VALUE_TYPE_DATETIME: {
        // A text such as 2021-05-01T10:20:30Z becomes a QDateTime. One that does not parse, such
        // as a bare 2021, is kept as text rather than lost.
        const QString text = QString::fromUtf8(api->cursorGetString(cursor, column, nullptr));
        const QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
        return when.isValid() ? QVariant(when) : QVariant(text);
    }
    default:
        return QVariant(QString::fromUtf8(api->cursorGetString(cursor, column, nullptr)));
    }
}

// Blocks; runs in a worker thread. Holds its own references.
Outcome runQuery(TrackerSparqlConnection *connection, const QByteArray &query, int columns, GCancellable *cancellable)
{
    Outcome outcome;
    // An open connection means the library is loaded.
    const TrackerApi *const api = trackerApi();
    // Shared by the query call and the loop over the cursor, so one check at the end covers both.
    GError *error = nullptr;
    TrackerSparqlCursor *cursor = api->connectionQuery(connection, query.constData(), cancellable, &error);
    if (cursor) {
        const int available = api->cursorGetNColumns(cursor);
        // False means either the end of the rows or a failure; the error tells the two apart.
        while (api->cursorNext(cursor, cancellable, &error)) {
            // The row starts with null variants and always has the requested width. With 3 columns
            // asked for and 2 in the cursor, the third cell stays null; cursor columns beyond the
            // requested ones are ignored.
            SparqlRow row(columns);
            for (int c = 0; c < columns && c < available; ++c)
                row[c] = cellValue(api, cursor, c);
            outcome.rows.append(row);
        }
        api->cursorClose(cursor);
        g_object_unref(cursor);
    }
    // A failure part way leaves no partial result: if the cursor breaks after 40 rows, those 40
    // are dropped too.
    if (error) {
        outcome.error = QString::fromUtf8(error->message);
        outcome.rows.clear();
        g_error_free(error);
    }
    // These are the references run() took for the worker, so they are released on success and
    // failure alike.
    g_object_unref(connection);
    g_object_unref(cancellable);
    return outcome;
}
} // namespace

// The cancellable lives as long as the query and is shared by the timer, cancel(), the destructor
// and the worker.
struct SparqlQuery::Private {
    QString query;
    int columns = 0;
    QPointer<SparqlConnection> connection;
    QMetaObject::Connection openedConnection;
    GCancellable *cancellable = nullptr;
    QFutureWatcher<Outcome> watcher;
    QTimer timeout;
    bool started = false;
    bool finished = false;
    QVector<SparqlRow> rows;
    QString error;
};

SparqlQuery::SparqlQuery(const QString &query, int columnCount, SparqlConnection *connection, QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->query = query;
    d->columns = columnCount;
    d->connection = connection;
    d->cancellable = g_cancellable_new();
    d->timeout.setSingleShot(true);
    d->timeout.setInterval(30000);
    // With a worker running, the cancellation makes it return and the watcher reports the end.
    // Without one, as while the connection is still opening, nothing else would report it, so the
    // query is finished here.
    connect(&d->timeout, &QTimer::timeout, this, [this] {
        g_cancellable_cancel(d->cancellable);
        if (!d->watcher.isRunning())
            finish({}, QStringLiteral("timed out"));
    });
    // A worker may complete just as it is cancelled. Its rows are then discarded, so a cancelled
    // query does not end as a success.
    connect(&d->watcher, &QFutureWatcher<Outcome>::finished, this, [this] {
        const Outcome outcome = d->watcher.result();
        if (g_cancellable_is_cancelled(d->cancellable) && outcome.error.isEmpty())
            finish({}, QStringLiteral("cancelled"));
        else
            finish(outcome.rows, outcome.error);
    });
}

SparqlQuery::~SparqlQuery()
{
    g_cancellable_cancel(d->cancellable);
    // The worker keeps its own references; its result is dropped.
    disconnect(&d->watcher, nullptr, this, nullptr);
    g_object_unref(d->cancellable);
    delete d;
}

QString SparqlQuery::queryText() const
{
    return d->query;
}

void SparqlQuery::setTimeout(int ms)
{
    d->timeout.setInterval(ms);
}

// Each path ends through the event loop, so finished() is not emitted from inside start() and the
// caller may still connect to it afterwards.
void SparqlQuery::start()
{
    if (d->started)
        return;
    d->started = true;
    d->timeout.start();
    if (!d->connection) {
        QTimer::singleShot(0, this, [this] { finish({}, QStringLiteral("no connection")); });
        return;
    }
    // A failed connection has already emitted opened() and will not do so again; waiting for it
    // would last until the timeout. run() reports its error instead.
    if (d->connection->isOpen() || d->connection->hasFailed()) {
        QTimer::singleShot(0, this, &SparqlQuery::run);
        return;
    }
    d->openedConnection = connect(d->connection, &SparqlConnection::opened, this, &SparqlQuery::run);
    // Does nothing when another query has already started the opening; the slot connected above
    // then waits for that same attempt.
    d->connection->open();
}

// Without a running worker, finished() is emitted before this returns. With one, it follows when
// the worker has stopped.
void SparqlQuery::cancel()
{
    g_cancellable_cancel(d->cancellable);
    if (!d->watcher.isRunning())
        finish({}, QStringLiteral("cancelled"));
}

void SparqlQuery::run()
{
    disconnect(d->openedConnection);
    // The query may have been cancelled or timed out while it waited for the connection.
    if (d->finished)
        return;
    if (!d->connection || !d->connection->isOpen()) {
        finish({}, d->connection ? d->connection->errorMessage() : QStringLiteral("no connection"));
        return;
    }
    TrackerSparqlConnection *connection = d->connection->handle();
    // Both references are taken here, before the worker starts, because the connection or this
    // query may be destroyed while it runs. runQuery() releases them.
    g_object_ref(connection);
    g_object_ref(d->cancellable);
    d->watcher.setFuture(QtConcurrent::run(runQuery, connection, d->query.toUtf8(), d->columns, d->cancellable));
}

// The timer, cancel() and the watcher can all arrive here for one query. The first call wins and
// later ones are ignored, which is what keeps finished() to a single emission.
void SparqlQuery::finish(const QVector<SparqlRow> &rows, const QString &error)
{
    if (d->finished)
        return;
    d->finished = true;
    d->timeout.stop();
    d->rows = rows;
    // The caller knows what the query was for and logs the failure.
    d->error = error;
    // Emitted last, so that slots find the rows and the error in place.
    Q_EMIT finished();
}

bool SparqlQuery::isFinished() const
{
    return d->finished;
}

bool SparqlQuery::hasError() const
{
    return !d->error.isEmpty();
}

QString SparqlQuery::errorMessage() const
{
    return d->error;
}

QVector<SparqlRow> SparqlQuery::rows() const
{
    return d->rows;
}
