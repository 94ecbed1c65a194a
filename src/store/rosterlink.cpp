/*
 * Runs the blocking side of a connection's roster on a worker thread with its own Telepathy proxy,
 * while callers on the link's thread get a pending reply at once. Each request passes through
 * post(), which numbers it, keeps a RosterReply under that number and queues the call to the
 * worker; the worker's answered() comes back to onAnswered(), which ends the reply unless its time
 * limit did so first. The generation, raised by open() and close(), travels with requests and
 * blocking changes, so leftovers of an earlier connection are refused. An open() must have
 * succeeded before reads, resolving or unblocking can. Destroying the link does not wait for the
 * worker: its thread is handed to a list of ending threads.
 */
#include "rosterlink.h"

#include "storelog.h"

#include <TelepathyQt/ChannelFactory>
#include <TelepathyQt/Connection>
#include <TelepathyQt/ConnectionInterfaceContactBlockingInterface>
#include <TelepathyQt/Constants>
#include <TelepathyQt/Contact>
#include <TelepathyQt/ContactFactory>
#include <TelepathyQt/ContactManager>
#include <TelepathyQt/PendingContacts>
#include <TelepathyQt/PendingReady>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDebug>
#include <QMutex>
#include <QThread>

namespace {

// How long a closed worker may finish what it has sent to the service: past
// D-Bus's own limit for a call (25 s), nothing more is to come.
const int StopLimitMs = 30000;
// How long the end of the application waits for each worker still running.
const int JoinLimitMs = 35000;
// Turns of the worker's loop before a read: what the contact manager has
// already received (a blocking change) is applied over a few of them.
const int ReadTurns = 3;

// Guards endingThreads. Whoever takes a thread out of that list is the one that deletes it, which
// keeps the three places that may do so from deleting it twice.
QMutex endingMutex;
QList<QThread *> endingThreads;

void joinEndingThreads()
{
    QList<QThread *> threads;
    {
        // The list is emptied under the lock but waited for without it, since each wait may last
        // up to JoinLimitMs. A finished handler that runs later no longer finds its thread in the
        // list and leaves it alone.
        QMutexLocker lock(&endingMutex);
        threads.swap(endingThreads);
    }
    for (QThread *thread : threads) {
        // A thread that is still running is left undeleted: destroying a running QThread aborts
        // the process.
        if (thread->wait(JoinLimitMs))
            delete thread;
        else
            qCWarning(lcStore) << "A roster worker did not stop within" << JoinLimitMs << "ms";
    }
}

// The thread of a closed link ends by itself; it is deleted then, or joined
// when the application ends first.
void adoptEndingThread(QThread *thread)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    static bool routineAdded = false;
    if (!routineAdded) {
        qAddPostRoutine(joinEndingThreads);
        routineAdded = true;
    }
    {
        QMutexLocker lock(&endingMutex);
        endingThreads << thread;
    }
    QObject::connect(thread, &QThread::finished, app, [thread] {
        {
            QMutexLocker lock(&endingMutex);
            if (!endingThreads.removeOne(thread))
                return;
        }
        // finished() is emitted from the thread while it is still winding down, so wait() lets it
        // end completely before the object goes.
        thread->wait();
        delete thread;
    });
    // The thread may have finished before the connection above was made, and its signal would then
    // have been missed. If the signal was caught as well, removeOne() succeeds for only one of the
    // two.
    if (thread->isFinished()) {
        QMutexLocker lock(&endingMutex);
        if (endingThreads.removeOne(thread)) {
            lock.unlock();
            thread->wait();
            delete thread;
        }
    }
}

} // namespace

const QString RosterLink::NoContactManager = QStringLiteral("quibo.roster.NoContactManager");

// Lives in the worker thread: every Telepathy object it makes is made, used
// and freed there.
class RosterWorker : public QObject
{
    Q_OBJECT

public:
    explicit RosterWorker(const Tp::Features &features)
        : mFeatures(features)
    {
    }
    ~RosterWorker() override { qCWarning(lcStore) << "The roster worker has stopped"; }

    void open(quint64 id, quint64 generation, const QString &busName, const QString &objectPath);
    void close(quint64 generation);
    void readBlocked(quint64 id, quint64 generation, int turns);
    void resolve(quint64 id, quint64 generation, const QStringList &identifiers);
    void unblock(quint64 id, quint64 generation, const QStringList &identifiers);
    void shutdown();

Q_SIGNALS:
    void answered(quint64 id, bool ok, const QString &errorName, const QString &errorMessage,
                  const QStringList &result);
    void blockingChanged(quint64 generation, const QStringList &blocked, const QStringList &unblocked);

private:
    // The contact manager when the proxy asked of is ready; else answers the error.
    Tp::ContactManagerPtr manager(quint64 id, quint64 generation);
    // Passes the service's blocking changes on, for the proxy's generation.
    void watchBlocking();
    void track(Tp::PendingOperation *op);
    void finishShutdown();
    bool resolvedFor(const QStringList &identifiers) const;
    void answerOp(quint64 id, Tp::PendingOperation *op)
    {
        Q_EMIT answered(id, !op->isError(), op->errorName(), op->errorMessage(), QStringList());
    }

    Tp::Features mFeatures;
    Tp::ConnectionPtr mConnection;
    quint64 mGeneration = 0;
    bool mReady = false;
    // The identifiers resolved last and their contacts, on mConnection.
    QStringList mWanted;
    QList<Tp::ContactPtr> mResolved;
    // The blocking interface whose changes are passed on (of mConnection).
    QPointer<QObject> mWatchedBlocking;
    // Operations passed to track() that have not finished yet; shutdown() waits for this to reach
    // 0.
    int mRunning = 0;
    bool mStopping = false;
    bool mStopped = false;
};

// The generation is taken over at once, but mReady only turns true when the proxy has become
// ready, so requests handled in between are answered with an error.
void RosterWorker::open(quint64 id, quint64 generation, const QString &busName, const QString &objectPath)
{
    mGeneration = generation;
    mReady = false;
    // A valid proxy for the same bus name and path is kept, and with it the contacts resolved on
    // it. Contacts belong to the proxy that made them, so they are dropped whenever a new one is
    // created.
    if (!mConnection || !mConnection->isValid() || mConnection->busName() != busName
        || mConnection->objectPath() != objectPath) {
        mWanted.clear();
        mResolved.clear();
        // Factories of this thread: nothing here is shared with the GUI
        // thread's proxy but the handle context, which Telepathy-Qt locks.
        const QDBusConnection bus = QDBusConnection::sessionBus();
        mConnection = Tp::Connection::create(bus, busName, objectPath, Tp::ChannelFactory::create(bus),
                                             Tp::ContactFactory::create());
    }
    Tp::PendingReady *ready = mConnection->becomeReady(mFeatures);
    track(ready);
    connect(ready, &Tp::PendingOperation::finished, this, [this, id, generation](Tp::PendingOperation *op) {
        // Opened as generation 4 and again as 5 before the first answer, the operation of 4
        // finishes with 4 != 5: it is answered as cancelled and leaves mReady to the operation of
        // 5.
        if (generation != mGeneration) {
            Q_EMIT answered(id, false, TP_QT_ERROR_CANCELLED, QStringLiteral("another connection was opened since"),
                            QStringList());
            return;
        }
        mReady = !op->isError();
        if (mReady)
            watchBlocking();
        answerOp(id, op);
    });
}

void RosterWorker::watchBlocking()
{
    auto *blocking = mConnection->optionalInterface<Tp::Client::ConnectionInterfaceContactBlockingInterface>();
    // The proxy hands out the same interface object each time, so opening it again must not
    // connect a second time, or each change would be passed on twice. As a QPointer,
    // mWatchedBlocking turns null when the interface is destroyed.
    if (!blocking || blocking == mWatchedBlocking)
        return;
    mWatchedBlocking = blocking;
    connect(blocking, &Tp::Client::ConnectionInterfaceContactBlockingInterface::BlockedContactsChanged, this,
            [this](const Tp::HandleIdentifierMap &blocked, const Tp::HandleIdentifierMap &unblocked) {
                // Uses the generation of the moment, not one captured at connecting: a proxy that
                // is opened again keeps this connection and must report under its new generation.
                if (mReady)
                    Q_EMIT blockingChanged(mGeneration, blocked.values(), unblocked.values());
            });
}

void RosterWorker::close(quint64 generation)
{
    mGeneration = generation;
    mReady = false;
    mWanted.clear();
    mResolved.clear();
    mConnection.reset();
}

// A null return means that the request has already been answered with its error, so callers just
// return and must not answer again. The reason of an invalidated proxy is passed on, and a missing
// manager has an error name of its own.
Tp::ContactManagerPtr RosterWorker::manager(quint64 id, quint64 generation)
{
    if (generation != mGeneration || !mConnection || !mReady) {
        Q_EMIT answered(id, false, TP_QT_ERROR_NOT_AVAILABLE, QStringLiteral("the roster is not ready"), QStringList());
        return Tp::ContactManagerPtr();
    }
    if (!mConnection->isValid()) {
        Q_EMIT answered(id, false, mConnection->invalidationReason(), mConnection->invalidationMessage(),
                        QStringList());
        return Tp::ContactManagerPtr();
    }
    const Tp::ContactManagerPtr contactManager = mConnection->contactManager();
    if (!contactManager)
        Q_EMIT answered(id, false, RosterLink::NoContactManager, QStringLiteral("no contact manager"), QStringList());
    return contactManager;
}

// Queues itself again until turns reaches 0: called with 3, it goes round with 2, 1 and 0, and the
// fourth call reads. The generation is checked only then, so a connection closed in the meantime
// gives an error and not an old list.
void RosterWorker::readBlocked(quint64 id, quint64 generation, int turns)
{
    if (turns > 0) {
        QMetaObject::invokeMethod(
            this, [this, id, generation, turns] { readBlocked(id, generation, turns - 1); }, Qt::QueuedConnection);
        return;
    }
    const Tp::ContactManagerPtr contactManager = manager(id, generation);
    if (!contactManager)
        return;
    QStringList blocked;
    // Looks only at contacts the manager already holds and sends no request to the service.
    const Tp::Contacts known = contactManager->allKnownContacts();
    for (const Tp::ContactPtr &contact : known) {
        if (contact->isBlocked())
            blocked << contact->id();
    }
    Q_EMIT answered(id, true, QString(), QString(), blocked);
}

// Prepares a later unblock(): the contacts stay here in mResolved and the answer carries only
// success or the error. A newer list replaces mWanted at once, so the late result of an older one
// is answered but not kept.
void RosterWorker::resolve(quint64 id, quint64 generation, const QStringList &identifiers)
{
    const Tp::ContactManagerPtr contactManager = manager(id, generation);
    if (!contactManager)
        return;
    mWanted = identifiers;
    mResolved.clear();
    Tp::PendingContacts *pending = contactManager->contactsForIdentifiers(identifiers);
    track(pending);
    connect(pending, &Tp::PendingOperation::finished, this, [this, id, generation, identifiers, pending] {
        // Only the list asked for last is kept.
        if (!pending->isError() && generation == mGeneration && identifiers == mWanted)
            mResolved = pending->contacts();
        answerOp(id, pending);
    });
}

// True only if the same identifiers were asked for in the same order and each contact came back
// under exactly that id. If one of three is missing, or the service gives an id in another
// spelling, unblock() resolves anew.
bool RosterWorker::resolvedFor(const QStringList &identifiers) const
{
    if (identifiers != mWanted || mResolved.size() != identifiers.size())
        return false;
    for (int i = 0; i < mResolved.size(); ++i) {
        if (mResolved.at(i)->id() != identifiers.at(i))
            return false;
    }
    return true;
}

void RosterWorker::unblock(quint64 id, quint64 generation, const QStringList &identifiers)
{
    const Tp::ContactManagerPtr contactManager = manager(id, generation);
    if (!contactManager)
        return;
    // Holds the contact manager by value, as it may run only after a further round trip to the
    // service.
    auto unblockContacts = [this, id, contactManager](const QList<Tp::ContactPtr> &contacts) {
        Tp::PendingOperation *op = contactManager->unblockContacts(contacts);
        track(op);
        connect(op, &Tp::PendingOperation::finished, this, [this, id, op] { answerOp(id, op); });
    };
    if (resolvedFor(identifiers)) {
        unblockContacts(mResolved);
        return;
    }
    // Not resolved on this proxy yet: resolve now, then unblock.
    Tp::PendingContacts *pending = contactManager->contactsForIdentifiers(identifiers);
    track(pending);
    connect(pending, &Tp::PendingOperation::finished, this,
            [this, id, generation, identifiers, pending, unblockContacts] {
                if (pending->isError()) {
                    answerOp(id, pending);
                } else if (generation != mGeneration || !mConnection) {
                    // The connection may have been closed or replaced while the contacts were
                    // being resolved; nothing is unblocked on it then.
                    Q_EMIT answered(id, false, TP_QT_ERROR_CANCELLED,
                                    QStringLiteral("the roster's connection was closed"), QStringList());
                } else if (pending->contacts().size() != identifiers.size()) {
                    // All or nothing: with two contacts found for three identifiers, none is
                    // unblocked.
                    Q_EMIT answered(id, false, TP_QT_ERROR_INVALID_HANDLE,
                                    QStringLiteral("not every contact to unblock is known"), QStringList());
                } else {
                    unblockContacts(pending->contacts());
                }
            });
}

// Must be called before the caller connects its own handler, as it is throughout: the count then
// falls first. Even if that ends the worker, the handler still runs, because finishShutdown() only
// schedules the deletion.
void RosterWorker::track(Tp::PendingOperation *op)
{
    ++mRunning;
    connect(op, &Tp::PendingOperation::finished, this, [this] {
        --mRunning;
        if (mStopping && mRunning == 0)
            finishShutdown();
    });
}

void RosterWorker::shutdown()
{
    mStopping = true;
    // Drops the proxy and makes later requests fail in manager(), while operations already under
    // way keep running and are still counted.
    close(0);
    // What was sent is answered first: its operations hold the proxy and
    // free it, and its contacts, when they end here.
    if (mRunning == 0) {
        finishShutdown();
        return;
    }
    QTimer::singleShot(StopLimitMs, this, [this] {
        if (mStopped)
            return;
        qCWarning(lcStore) << "The roster worker stopped with" << mRunning << "operations unanswered after"
                           << StopLimitMs
                           << "ms";
        finishShutdown();
    });
}

// Can be reached from the last tracked operation and from the time limit; mStopped lets only the
// first through. Deleting the worker is also what makes its thread quit, by the connection in
// ensureWorker().
void RosterWorker::finishShutdown()
{
    if (mStopped)
        return;
    mStopped = true;
    // Later: a finished operation still emits to us.
    deleteLater();
}

// The limit runs from the moment of asking, so it covers the time in the worker's queue and all
// steps of a request, such as resolving before unblocking.
RosterReply::RosterReply(const QStringList &identifiers, int timeoutMs, QObject *parent)
    : Tp::PendingOperation(Tp::SharedPtr<Tp::RefCounted>())
    , mIdentifiers(identifiers)
{
    setParent(parent);
    mLimit.setSingleShot(true);
    connect(&mLimit, &QTimer::timeout, this, [this, timeoutMs] {
        answer(false, TP_QT_ERROR_NOT_AVAILABLE,
               QStringLiteral("the roster did not answer within %1 ms").arg(timeoutMs), QStringList());
    });
    mLimit.start(timeoutMs);
}

// The first answer wins, be it the worker's, the time limit's or the link's own at its end. The
// result is stored before finishing, so that it is there for whoever is told.
void RosterReply::answer(bool ok, const QString &errorName, const QString &errorMessage, const QStringList &result)
{
    if (isFinished())
        return;
    mLimit.stop();
    mResult = result;
    if (ok)
        setFinished();
    else
        setFinishedWithError(errorName, errorMessage);
}

RosterLink::RosterLink(const Tp::Features &features, QObject *parent)
    : QObject(parent)
    , mFeatures(features)
{
}

RosterLink::~RosterLink()
{
    // Unanswered replies end now; they go with the link.
    const QHash<quint64, QPointer<RosterReply>> pending = mPending;
    for (const QPointer<RosterReply> &reply : pending) {
        if (reply)
            reply->answer(false, TP_QT_ERROR_CANCELLED, QStringLiteral("the settings store was closed"), QStringList());
    }
    if (!mWorker)
        return;
    RosterWorker *worker = mWorker;
    // Queued behind the requests already posted, so the worker starts on those before it shuts
    // down. The lambda must not use the link, which is gone by then.
    QMetaObject::invokeMethod(worker, [worker] { worker->shutdown(); }, Qt::QueuedConnection);
    adoptEndingThread(mThread);
}

void RosterLink::ensureWorker()
{
    if (mWorker)
        return;
    mThread = new QThread;
    mThread->setObjectName(QStringLiteral("roster"));
    // Made without a parent, since an object with a parent cannot be moved to another thread.
    mWorker = new RosterWorker(mFeatures);
    mWorker->moveToThread(mThread);
    connect(mWorker, &RosterWorker::answered, this, &RosterLink::onAnswered);
    connect(mWorker, &RosterWorker::blockingChanged, this,
            [this](quint64 generation, const QStringList &blocked, const QStringList &unblocked) {
                // A change may have been on its way between the threads when the link was closed
                // or opened anew; it is dropped here.
                if (generation == mGeneration && mReady)
                    Q_EMIT blockingChanged(blocked, unblocked);
            });
    QThread *thread = mThread;
    // Direct, because the QThread object lives in the thread that made it: a queued call would
    // need that thread's event loop, while quit() may be called from the worker's own.
    connect(mWorker, &QObject::destroyed, thread, [thread] { thread->quit(); }, Qt::DirectConnection);
    mThread->start();
}

void RosterLink::onAnswered(quint64 id, bool ok, const QString &errorName, const QString &errorMessage,
                            const QStringList &result)
{
    // Readiness follows the last open() even when its reply has already run out of time, so a slow
    // connection still becomes usable. Answers to earlier opens carry another number and change
    // nothing.
    if (id == mOpenRequest) {
        mOpenRequest = 0;
        mReady = ok;
    }
    const QPointer<RosterReply> reply = mPending.take(id);
    if (reply)
        reply->answer(ok, errorName, errorMessage, result);
}

// The generation has to be raised before post(), which copies it into the request. The names are
// noted at once, so isOpenFor() is already true while the connection is still being made ready,
// and stays so if that fails.
RosterReply *RosterLink::open(const QString &busName, const QString &objectPath, int timeoutMs)
{
    ++mGeneration;
    mReady = false;
    mBusName = busName;
    mObjectPath = objectPath;
    return post(
        QStringList(), timeoutMs,
        [busName, objectPath](RosterWorker *worker, quint64 id, quint64 generation) {
            worker->open(id, generation, busName, objectPath);
        },
        &mOpenRequest);
}

void RosterLink::close()
{
    ++mGeneration;
    mReady = false;
    // A late answer to the open() under way can then no longer set mReady.
    mOpenRequest = 0;
    mBusName.clear();
    mObjectPath.clear();
    if (!mWorker)
        return;
    RosterWorker *worker = mWorker;
    const quint64 generation = mGeneration;
    QMetaObject::invokeMethod(worker, [worker, generation] { worker->close(generation); }, Qt::QueuedConnection);
}

bool RosterLink::isOpenFor(const QString &busName, const QString &objectPath) const
{
    return !mBusName.isEmpty() && mBusName == busName && mObjectPath == objectPath;
}

// Runs call in the worker thread with the request's number and the generation at the time of
// asking. The reply is entered in mPending before the call is queued, so its answer always finds
// it; if the caller deletes the reply early, the entry goes and the answer is ignored.
template <typename Call>
RosterReply *RosterLink::post(const QStringList &identifiers, int timeoutMs, Call call, quint64 *requestId)
{
    ensureWorker();
    const quint64 id = ++mNextRequest;
    if (requestId)
        *requestId = id;
    auto *reply = new RosterReply(identifiers, timeoutMs, this);
    mPending.insert(id, reply);
    connect(reply, &QObject::destroyed, this, [this, id] { mPending.remove(id); });
    RosterWorker *worker = mWorker;
    const quint64 generation = mGeneration;
    QMetaObject::invokeMethod(
        worker, [worker, id, generation, call] { call(worker, id, generation); }, Qt::QueuedConnection);
    return reply;
}

RosterReply *RosterLink::readBlocked(int timeoutMs)
{
    return post(QStringList(), timeoutMs,
                [](RosterWorker *worker, quint64 id, quint64 generation) { worker->readBlocked(id, generation, ReadTurns); });
}

RosterReply *RosterLink::resolve(const QStringList &identifiers, int timeoutMs)
{
    return post(identifiers, timeoutMs, [identifiers](RosterWorker *worker, quint64 id, quint64 generation) {
        worker->resolve(id, generation, identifiers);
    });
}

RosterReply *RosterLink::unblock(const QStringList &identifiers, int timeoutMs)
{
    return post(identifiers, timeoutMs, [identifiers](RosterWorker *worker, quint64 id, quint64 generation) {
        worker->unblock(id, generation, identifiers);
    });
}

#include "rosterlink.moc"
