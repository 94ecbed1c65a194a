#ifndef ZEPHRA_FAULTS_H
#define ZEPHRA_FAULTS_H

#include <QHash>
#include <QString>

namespace Tp { class DBusError; }

namespace Zephra {

// Faults a test asks for through the control interface: the next calls of a
// member (a D-Bus method name such as "SetAvatar", or "Connect" for the
// sign-in round trip) are delayed and/or fail with a given error.
class Faults
{
public:
    struct Fault {
        QString errorName;   // empty: only delay
        QString message;
        uint delayMs = 0;
        int remaining = -1;  // -1: every call
        // A refused sign-in only: the status reason (-1: the error's own)
        // and how long after ConnectionError the status change follows.
        int reason = -1;
        uint statusDelayMs = 0;
    };

    static Faults &instance();

    void set(const QString &member, const Fault &fault);
    void clear();
    // Takes the fault for one call of member, if there is one.
    bool take(const QString &member, Fault *fault);
    // For synchronous handlers: waits out the delay with the event loop
    // running, then sets error when the fault fails the call.
    bool apply(const QString &member, Tp::DBusError *error);
    // True while a delay runs its own event loop inside some call.
    bool delaying() const { return mDelays > 0; }
    // Faults are set that no call has used up yet.
    bool pending() const { return !mFaults.isEmpty(); }

private:
    QHash<QString, Fault> mFaults;
    int mDelays = 0;
};

} // namespace Zephra

#endif
