#ifndef BUSRECORDER_H
#define BUSRECORDER_H

#include <QList>
#include <QMutex>
#include <QString>

#include <functional>

#include "signalrecorder.h"

typedef struct _GDBusConnection GDBusConnection;

// Copies of every message this process sends on the session bus, taken by a
// bus monitor: what the store sent, in the order the bus saw it.
class BusRecorder
{
public:
    struct Message {
        QString interface;
        QString member;
        QString body; // GVariant text with types, e.g. "(uint32 5,)"
    };

    BusRecorder();
    ~BusRecorder();

    bool start();
    // Waits until the monitor has seen a marker sent now: every message sent
    // before it has then been recorded.
    bool sync();
    // Messages since the last clear(), markers and bus daemon calls left out.
    QList<Message> messages() const;
    QList<Message> messages(const QString &member) const;
    void clear();
    // Runs the event loop until `done()` holds, checked as each message is recorded.
    bool waitFor(const std::function<bool()> &done, int timeoutMs = 20000);

private:
    static struct _GDBusMessage *filter(GDBusConnection *connection, struct _GDBusMessage *message, int incoming,
                                        void *self);
    bool sawMarker(const QString &marker) const;

    GDBusConnection *mConnection = nullptr;
    mutable QMutex mMutex;
    QList<Message> mMessages;
    bool mMonitoring = false;
    int mSerial = 0;
    // Set while waitFor() runs, under the mutex: woken from the monitor's thread.
    class SignalWait *mWait = nullptr;
};

#endif
