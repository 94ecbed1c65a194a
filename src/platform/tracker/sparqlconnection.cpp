// GLib's headers first: their `signals` field clashes with Qt's keyword.
#include <tracker-sparql.h>

#include "trackerapi.h"
#include "trackerlog.h"

#include "sparqlconnection.h"

#include <QPointer>
#include <QTimer>
#include <QtDebug>

// The cancellable exists from open() until its answer arrives and is null otherwise. The handle is
// set by a successful answer and keeps that one reference until the destructor drops it.
struct SparqlConnection::Private {
    QString busName;
    TrackerSparqlConnection *handle = nullptr;
    GCancellable *cancellable = nullptr;
    QTimer timeout;
    bool started = false;
    bool failed = false;
    QString error;
};

namespace {
// Allocated apart from the connection because the answer may come after the connection is
// destroyed. Whoever receives the answer deletes it.
struct OpenRequest {
    QPointer<SparqlConnection> owner;
    std::function<void(TrackerSparqlConnection *, const QString &)> done;
};
} // namespace

QString SparqlConnection::defaultService()
{
    return QStringLiteral("org.freedesktop.Tracker3.Miner.Files");
}

SparqlConnection::SparqlConnection(QObject *parent)
    : SparqlConnection(defaultService(), parent)
{
}

SparqlConnection::SparqlConnection(const QString &busName, QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->busName = busName;
    d->timeout.setSingleShot(true);
    d->timeout.setInterval(30000);
    // This just cancels. The pending call then ends with an error, and the usual callback turns
    // that into opened(false).
    connect(&d->timeout, &QTimer::timeout, this, [this] {
        if (d->cancellable)
            g_cancellable_cancel(d->cancellable);
    });
}

SparqlConnection::~SparqlConnection()
{
    if (d->cancellable) {
        // The pending callback finds its owner gone and only frees what it got.
        g_cancellable_cancel(d->cancellable);
        g_object_unref(d->cancellable);
    }
    if (d->handle)
        g_object_unref(d->handle);
    delete d;
}

QString SparqlConnection::busName() const
{
    return d->busName;
}

void SparqlConnection::setTimeout(int ms)
{
    d->timeout.setInterval(ms);
}

bool SparqlConnection::isOpen() const
{
    return d->handle != nullptr;
}

bool SparqlConnection::hasFailed() const
{
    return d->failed;
}

QString SparqlConnection::errorMessage() const
{
    return d->error;
}

TrackerSparqlConnection *SparqlConnection::handle() const
{
    return d->handle;
}

static void onBusConnectionReady(GObject *, GAsyncResult *result, gpointer data)
{
    auto *request = static_cast<OpenRequest *>(data);
    GError *error = nullptr;
    // A connection returned here comes with a reference: done() hands it on to the handle, and
    // without an owner it is dropped below.
    TrackerSparqlConnection *connection = trackerApi()->connectionBusNewFinish(result, &error);
    const QString message = error ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    // done() uses the raw pointer of its SparqlConnection, so the owner has to be checked before
    // the call.
    if (request->owner)
        request->done(connection, message);
    else if (connection)
        g_object_unref(connection);
    delete request;
}

void SparqlConnection::open()
{
    if (d->started)
        return;
    // Not reset anywhere, so there is one attempt per object: after a failure, another open() does
    // nothing.
    d->started = true;
    d->cancellable = g_cancellable_new();
    auto *request = new OpenRequest;
    request->owner = this;
    request->done = [this](TrackerSparqlConnection *connection, const QString &message) {
        d->timeout.stop();
        g_object_unref(d->cancellable);
        d->cancellable = nullptr;
        // A cancelled or timed-out attempt also ends here, with the library's message as the
        // error.
        if (!connection) {
            d->failed = true;
            d->error = message.isEmpty() ? QStringLiteral("no connection") : message;
            qCWarning(lcTracker) << "SparqlConnection: cannot reach" << d->busName << d->error;
            Q_EMIT opened(false);
            return;
        }
        d->handle = connection;
        Q_EMIT opened(true);
    };
    // Started before the library is looked up, so done() can stop the timer and release the
    // cancellable in the same way on both paths.
    d->timeout.start();
    const TrackerApi *const api = trackerApi();
    if (!api) {
        // Answered from the event loop, as the bus answers.
        QTimer::singleShot(0, [request] {
            if (request->owner)
                request->done(nullptr, QStringLiteral("the photo index library cannot be loaded"));
            // The shot has no context object, so it still runs and frees the request when the
            // connection has gone first.
            delete request;
        });
        return;
    }
    api->connectionBusNewAsync(d->busName.toUtf8().constData(), nullptr, nullptr, d->cancellable,
                                            onBusConnectionReady, request);
}
