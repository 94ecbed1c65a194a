#ifndef SIGNALRECORDER_H
#define SIGNALRECORDER_H

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class QEventLoop;

// The one wait of the tests and benchmarks: runs the event loop until done()
// holds, checked at the start and whenever something it listens to happens,
// within a time limit. Never a poll: a wait ends as soon as what it awaits
// has come.
class EventWait : public QObject
{
public:
    // Checks again whenever the signal fires (queued from another thread).
    template <typename Sender, typename Signal>
    EventWait &on(const Sender *sender, Signal signal)
    {
        QObject::connect(sender, signal, this, [this] { check(); });
        return *this;
    }
    // Checks again soon; from any thread.
    void wake();
    // Checks again now; from the waiting thread.
    void check();
    bool until(const std::function<bool()> &done, int timeoutMs = 30000);

private:
    QEventLoop *mLoop = nullptr;
    std::function<bool()> mDone;
};

// Every signal of one object in the order it came, with its arguments and,
// through `snapshot`, what the object held at that moment. Waits run the
// event loop until the awaited signal arrives, within a time limit.
class SignalRecorder : public QObject
{
public:
    struct Event {
        QString name;
        QVariantList arguments;
        QVariantMap state;
    };
    using Snapshot = std::function<QVariantMap(const QString &signal, const QVariantList &arguments)>;

    explicit SignalRecorder(QObject *target, Snapshot snapshot = Snapshot());

    QList<Event> events;
    int count(const QString &name) const;
    QList<Event> named(const QString &name) const;
    // Until `name` has been seen `total` times in all.
    bool waitFor(const QString &name, int total = 1, int timeoutMs = 30000);

    int qt_metacall(QMetaObject::Call call, int id, void **arguments) override;

private:
    QObject *mTarget;
    Snapshot mSnapshot;
    QList<int> mSignals;
    EventWait mWait;
};

#endif
