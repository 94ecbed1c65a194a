#ifndef LOGCAPTURE_H
#define LOGCAPTURE_H

#include <QString>
#include <QStringList>

// Keeps every message of the process while it lives; captures may nest.
// Warnings and worse still reach the test log; debug output is only kept.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Every message, and the warnings and worse alone.
    QStringList messages() const;
    QStringList warnings() const;
    // Messages containing `text`.
    QStringList containing(const QString &text) const;
    bool contains(const QString &text) const;
    // Waits on the event loop until a message contains `text`.
    bool waitFor(const QString &text, int timeoutMs = 20000) const;
    void clear();

    struct Private;

private:
    Private *const d;
};

#endif
