#ifndef EVENTLOG_H
#define EVENTLOG_H

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// What a test run saw happen, in order, as short texts ("stored",
// "error0:<message>"), with waits that look again at each new one.
class EventLog : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Until `done()` holds, looked at again on each new event.
    bool waitForEvents(const std::function<bool()> &done, int timeoutMs = 20000);
    // Until `event` is among the events.
    bool waitForEvent(const QString &event, int timeoutMs = 30000);

    QStringList events;

Q_SIGNALS:
    void noted();

protected:
    void note(const QString &event);
};

#endif
