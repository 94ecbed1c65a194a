/*
 * Connects to the signals that the target's class adds to QObject and stores each emission as an
 * Event. There are no declared slots: qt_metacall() receives the calls, and mSignals maps each
 * slot number to the target's method index. waitFor() publishes its wait in mWait so that each new
 * event rechecks the count.
 */
#include "signalrecorder.h"

#include "signalwait.h"

#include <QDebug>
#include <QMetaMethod>

SignalRecorder::SignalRecorder(QObject *target, Snapshot snapshot)
    : mTarget(target)
    , mSnapshot(std::move(snapshot))
{
    const QMetaObject *meta = target->metaObject();
    const int slotBase = QObject::staticMetaObject.methodCount();
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() != QMetaMethod::Signal)
            continue;
        // Each signal goes to a slot index of its own past QObject's, caught
        // in qt_metacall as QSignalSpy does.
        if (QMetaObject::connect(target, i, this, slotBase + mSignals.size(), Qt::DirectConnection))
            mSignals << i;
    }
}

int SignalRecorder::qt_metacall(QMetaObject::Call call, int id, void **arguments)
{
    // The base class subtracts its own method count, so a connection made to slotBase + 2 arrives
    // here as 2 and picks mSignals.at(2).
    id = QObject::qt_metacall(call, id, arguments);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    if (id < mSignals.size()) {
        const QMetaMethod method = mTarget->metaObject()->method(mSignals.at(id));
        Event e;
        e.name = QString::fromLatin1(method.name());
        // arguments[0] is reserved for the return value, so parameter 0 is at index 1. QVariant
        // copies the value, which may not outlive the emission.
        for (int i = 0; i < method.parameterCount(); ++i)
            e.arguments << QVariant(method.parameterType(i), arguments[i + 1]);
        if (mSnapshot)
            e.state = mSnapshot(e.name, e.arguments);
        // Appended before the recheck, because the wait's condition counts this list.
        events << e;
        if (mWait)
            mWait->recheck();
    }
    return id - mSignals.size();
}

int SignalRecorder::count(const QString &name) const
{
    int n = 0;
    for (const Event &e : events)
        n += e.name == name ? 1 : 0;
    return n;
}

QList<SignalRecorder::Event> SignalRecorder::named(const QString &name) const
{
    QList<Event> result;
    for (const Event &e : events) {
        if (e.name == name)
            result << e;
    }
    return result;
}

bool SignalRecorder::waitFor(const QString &name, int total, int timeoutMs)
{
    // Earlier events count as well: with two already recorded, a total of 3 needs one more.
    SignalWait wait([this, name, total] { return count(name) >= total; });
    mWait = &wait;
    const bool seen = wait.wait(timeoutMs);
    mWait = nullptr;
    if (seen)
        return true;
    qWarning().noquote() << "waited in vain for" << total << name << "; seen" << count(name);
    return false;
}
