/*
 * Keeps events as texts and lets callers wait on them; note() appends before it emits, so a woken
 * condition sees the new event.
 */
#include "eventlog.h"

#include "signalwait.h"

bool EventLog::waitForEvents(const std::function<bool()> &done, int timeoutMs)
{
    return SignalWait(done).on(this, &EventLog::noted).wait(timeoutMs);
}

bool EventLog::waitForEvent(const QString &event, int timeoutMs)
{
    return waitForEvents([this, event] { return events.contains(event); }, timeoutMs);
}

void EventLog::note(const QString &event)
{
    events << event;
    Q_EMIT noted();
}
