#ifndef SIGNALWAIT_H
#define SIGNALWAIT_H

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

// Runs the event loop until a condition holds, looking at it again only when
// one of the signals that can make it true has come, within a time limit. It
// is looked at both right in the signal and once the emitter is done, for
// signals sent before the state they announce is set.
class SignalWait
{
public:
    explicit SignalWait(std::function<bool()> done);
    ~SignalWait();
    SignalWait(const SignalWait &) = delete;
    SignalWait &operator=(const SignalWait &) = delete;

    template<typename Sender, typename Signal>
    SignalWait &on(const Sender *sender, Signal signal)
    {
        if (sender)
            m_connections << QObject::connect(sender, signal, m_context, [this] { recheck(); });
        return *this;
    }
    // False when the time ran out first, with a warning when `what` is named.
    bool wait(int timeoutMs = 10000, const char *what = nullptr);
    // Looks again, for callers that learn of a change other than by a signal.
    void recheck();
    // Looks again soon; callable from any thread while the wait exists.
    void wake();

private:
    std::function<bool()> m_done;
    QObject *m_context;
    QList<QMetaObject::Connection> m_connections;
    class QEventLoop *m_loop = nullptr;
    bool m_queued = false;
};

// Until `done()` holds, looked at again each time `sender` emits `signal`.
template<typename Sender, typename Signal, typename Predicate>
bool waitUntil(const Sender *sender, Signal signal, Predicate done, int timeoutMs = 10000)
{
    return SignalWait(done).on(sender, signal).wait(timeoutMs);
}

// Until `spy` has caught `count` signals in all.
bool waitForCount(class QSignalSpy &spy, int count, int timeoutMs = 5000);

// Until `object` has been destroyed (true at once when it is already gone).
bool waitForDestroyed(QObject *object, int timeoutMs = 10000);
template<typename T>
bool waitForDestroyed(const QPointer<T> &object, int timeoutMs = 10000)
{
    return waitForDestroyed(static_cast<QObject *>(object.data()), timeoutMs);
}

#endif
