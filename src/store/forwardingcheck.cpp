/*
 * Turns the D-Bus reply to a forwarding target lookup into the result of one operation. The
 * constructor watches the call; its answer either stores the first handle and finishes, or
 * finishes with an error. Until then cancel() can end the operation by destroying the watcher.
 */
#include "forwardingcheck.h"

#include <TelepathyQt/Constants>
#include <TelepathyQt/Types>

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

struct ForwardingCheck::Private {
    QString shown;
    uint handle = 0;
    std::unique_ptr<QDBusPendingCallWatcher> watcher;
};

ForwardingCheck::ForwardingCheck(const QDBusPendingCall &call, const Tp::ConnectionPtr &connection,
                                 const QString &shown)
    : Tp::PendingOperation(connection)
    , d(new Private)
{
    d->shown = shown;
    d->watcher.reset(new QDBusPendingCallWatcher(call));
    connect(d->watcher.get(), &QDBusPendingCallWatcher::finished, this, [this] {
        QDBusPendingReply<Tp::UIntList> reply = *d->watcher;
        // The watcher is still emitting finished here, so it is freed later from the event loop.
        d->watcher.release()->deleteLater();
        if (reply.isError()) {
            setFinishedWithError(reply.error());
            return;
        }
        const Tp::UIntList handles = reply.value();
        // 0 is no valid Telepathy handle: [42, 7] gives 42, while [] and [0] end in an error.
        if (handles.isEmpty() || handles.first() == 0) {
            setFinishedWithError(TP_QT_ERROR_INVALID_HANDLE, QStringLiteral("no handle for the identifier"));
            return;
        }
        d->handle = handles.first();
        setFinished();
    });
}

ForwardingCheck::~ForwardingCheck() = default;

uint ForwardingCheck::handle() const
{
    return d->handle;
}

QString ForwardingCheck::shown() const
{
    return d->shown;
}

void ForwardingCheck::cancel(const QString &why)
{
    if (isFinished())
        return;
    // Freed with its reply unheard.
    d->watcher.reset();
    setFinishedWithError(TP_QT_ERROR_CANCELLED, why);
}
