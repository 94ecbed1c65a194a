/*
 * Collects the process's Qt messages through one shared handler that copies each message to every
 * live capture. The first capture installs the handler and the last one to go puts the previous
 * one back. capturesMutex guards the list, and each capture's own mutex guards its entries and
 * wait state; the handler takes them in that order. waitFor() runs a local event loop that the
 * handler quits when the awaited text is logged.
 */
#include "logcapture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QTimer>

struct LogCapture::Private {
    struct Entry {
        QtMsgType type;
        QString text;
    };
    mutable QMutex mutex;
    QList<Entry> entries;
    // Set while waitFor() runs.
    QEventLoop *loop = nullptr;
    QString awaited;
};

namespace {

QMutex capturesMutex;
QList<LogCapture::Private *> captures;
QtMessageHandler previousHandler = nullptr;

bool isWarning(QtMsgType type)
{
    return type != QtDebugMsg && type != QtInfoMsg;
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&capturesMutex);
        for (LogCapture::Private *capture : captures) {
            QMutexLocker entries(&capture->mutex);
            capture->entries.append({type, message});
            // Queued because the message may come from another thread, and because a quit posted
            // before exec() starts is still delivered once it runs.
            if (capture->loop && message.contains(capture->awaited))
                QMetaObject::invokeMethod(capture->loop, "quit", Qt::QueuedConnection);
        }
    }
    if (isWarning(type) && previousHandler)
        previousHandler(type, context, message);
}

} // namespace

LogCapture::LogCapture()
    : d(new Private)
{
    QMutexLocker lock(&capturesMutex);
    if (captures.isEmpty())
        previousHandler = qInstallMessageHandler(handler);
    captures << d;
}

LogCapture::~LogCapture()
{
    {
        QMutexLocker lock(&capturesMutex);
        // The handler holds the same mutex while it walks the list, so after this no thread can
        // still be using d when it is deleted.
        captures.removeAll(d);
        if (captures.isEmpty())
            qInstallMessageHandler(previousHandler);
    }
    delete d;
}

QStringList LogCapture::messages() const
{
    QMutexLocker lock(&d->mutex);
    QStringList result;
    for (const Private::Entry &e : d->entries)
        result << e.text;
    return result;
}

QStringList LogCapture::warnings() const
{
    QMutexLocker lock(&d->mutex);
    QStringList result;
    for (const Private::Entry &e : d->entries) {
        if (isWarning(e.type))
            result << e.text;
    }
    return result;
}

QStringList LogCapture::containing(const QString &text) const
{
    return messages().filter(text);
}

bool LogCapture::contains(const QString &text) const
{
    return !containing(text).isEmpty();
}

bool LogCapture::waitFor(const QString &text, int timeoutMs) const
{
    if (contains(text))
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    {
        QMutexLocker lock(&d->mutex);
        d->loop = &loop;
        d->awaited = text;
    }
    // Looks again now that the loop is registered: a message logged between the first check and
    // the registration did not trigger a quit.
    if (!contains(text))
        loop.exec();
    QMutexLocker lock(&d->mutex);
    // The loop is a local object, so the handler must lose the pointer before this function
    // returns. The lock is released before contains(), which takes the same non-recursive mutex.
    d->loop = nullptr;
    lock.unlock();
    return contains(text);
}

void LogCapture::clear()
{
    QMutexLocker lock(&d->mutex);
    d->entries.clear();
}
