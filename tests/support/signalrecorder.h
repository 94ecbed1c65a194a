#ifndef SIGNALRECORDER_H
#define SIGNALRECORDER_H

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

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
    // Set while waitFor() runs.
    class SignalWait *mWait = nullptr;
};

#endif
