/*
 * Runs a nested event loop until a predicate turns true or a timer ends it. Connected signals call
 * recheck(), which tests the predicate at once and, when that fails, queues one more test for
 * after the emitter has returned; wake() gets there through a posted call. m_loop is set only
 * while the loop runs, so a signal at another time does nothing.
 */
#include "signalwait.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

SignalWait::SignalWait(std::function<bool()> done)
    : m_done(std::move(done))
    , m_context(new QObject)
{
}

SignalWait::~SignalWait()
{
    for (const QMetaObject::Connection &c : qAsConst(m_connections))
        QObject::disconnect(c);
    delete m_context;
}

bool SignalWait::wait(int timeoutMs, const char *what)
{
    // What the caller's code deleted later goes now, as QTest::qWait has it:
    // the loop below counts it as its own and would keep it until it returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (m_done())
        return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
    // Asked once more, so a condition met just as the time ran out still counts.
    if (m_done())
        return true;
    if (what)
        qWarning().noquote() << "waited in vain" << timeoutMs << "ms for" << what;
    return false;
}

void SignalWait::recheck()
{
    if (!m_loop)
        return;
    if (m_done()) {
        m_loop->quit();
        return;
    }
    // A burst of signals shares one queued look.
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_queued = false;
            if (m_loop && m_done())
                m_loop->quit();
        },
        Qt::QueuedConnection);
}

void SignalWait::wake()
{
    QMetaObject::invokeMethod(m_context, [this] { recheck(); }, Qt::QueuedConnection);
}

bool waitForDestroyed(QObject *object, int timeoutMs)
{
    const QPointer<QObject> watched = object;
    return SignalWait([&watched] { return watched.isNull(); }).on(watched.data(), &QObject::destroyed).wait(timeoutMs);
}

bool waitForCount(QSignalSpy &spy, int count, int timeoutMs)
{
    QElapsedTimer since;
    since.start();
    while (spy.count() < count) {
        // Each pass waits only for the time left: of 5000 ms with 1200 gone, 3800.
        const qint64 left = timeoutMs - since.elapsed();
        if (left <= 0 || !spy.wait(int(left)))
            break;
    }
    return spy.count() >= count;
}
