/*
 * Ends an operation with the outcome of one D-Bus call. When the answer comes, the base finishes
 * with the error itself or hands a good reply to replied(), which a subclass overrides to read the
 * value. Until then cancel() can end the operation by destroying the watcher.
 */
#include "pendingcall.h"

#include <TelepathyQt/Constants>
#include <TelepathyQt/Types>

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

struct PendingCall::Private {
    std::unique_ptr<QDBusPendingCallWatcher> watcher;
};

PendingCall::PendingCall(const QDBusPendingCall &call, const Tp::ConnectionPtr &connection)
    : Tp::PendingOperation(connection)
    , d(new Private)
{
    d->watcher.reset(new QDBusPendingCallWatcher(call));
    connect(d->watcher.get(), &QDBusPendingCallWatcher::finished, this, [this] {
        // Taken out of d but not deleted yet: replied() still reads from it, and its own signal is
        // still being emitted.
        QDBusPendingCallWatcher *reply = d->watcher.release();
        reply->deleteLater();
        if (reply->isError())
            setFinishedWithError(reply->error());
        else
            replied(reply);
    });
}

PendingCall::~PendingCall() = default;

void PendingCall::cancel(const QString &why)
{
    if (isFinished())
        return;
    // Freed with its reply unheard.
    d->watcher.reset();
    setFinishedWithError(TP_QT_ERROR_CANCELLED, why);
}

void PendingCall::replied(QDBusPendingCallWatcher *)
{
    setFinished();
}

ForwardingCheck::ForwardingCheck(const QDBusPendingCall &call, const Tp::ConnectionPtr &connection,
                                 const QString &shown)
    : PendingCall(call, connection)
    , mShown(shown)
{
}

uint ForwardingCheck::handle() const
{
    return mHandle;
}

QString ForwardingCheck::shown() const
{
    return mShown;
}

// Must finish the operation on both paths, since the base does nothing more after a good reply.
void ForwardingCheck::replied(QDBusPendingCallWatcher *reply)
{
    const Tp::UIntList handles = QDBusPendingReply<Tp::UIntList>(*reply).value();
    // [42, 7] gives handle 42; [] and [0] fail and leave handle() at 0.
    if (handles.isEmpty() || handles.first() == 0) {
        setFinishedWithError(TP_QT_ERROR_INVALID_HANDLE, QStringLiteral("no handle for the identifier"));
        return;
    }
    mHandle = handles.first();
    setFinished();
}
