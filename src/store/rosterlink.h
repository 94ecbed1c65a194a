#ifndef ROSTERLINK_H
#define ROSTERLINK_H

#include <TelepathyQt/Feature>
#include <TelepathyQt/PendingOperation>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QThread;
class RosterWorker;

// An answer of the roster worker, on the GUI thread. Finishes once: with the
// worker's outcome, or with an error when none came within its time limit.
class RosterReply : public Tp::PendingOperation
{
    Q_OBJECT

public:
    // The identifiers the request was about (resolve, unblock).
    QStringList identifiers() const { return mIdentifiers; }
    // What the worker read (the blocked identifiers).
    QStringList result() const { return mResult; }

private:
    friend class RosterLink;
    RosterReply(const QStringList &identifiers, int timeoutMs, QObject *parent);
    void answer(bool ok, const QString &errorName, const QString &errorMessage, const QStringList &result);

    QStringList mIdentifiers;
    QStringList mResult;
    QTimer mLimit;
};

// The roster of the store's connection, kept off the GUI thread: a worker
// thread holds a Telepathy proxy of its own for the same connection, made
// ready there with the roster, and hands back plain values. Decoding the
// roster, building its contacts and freeing them never hold the screen.
class RosterLink : public QObject
{
    Q_OBJECT

public:
    // Errors of the replies besides Telepathy's own.
    static const QString NoContactManager;

    explicit RosterLink(const Tp::Features &features, QObject *parent = nullptr);
    // Stops the worker without waiting for it: its contacts are freed there,
    // and the thread is joined, within a time limit, when it has ended or when
    // the application ends.
    ~RosterLink() override;

    // A proxy of the connection at busName and objectPath, made ready with
    // the features; replaces any earlier one.
    RosterReply *open(const QString &busName, const QString &objectPath, int timeoutMs);
    // Drops the proxy; answers still due from it are errors.
    void close();
    // The last open() succeeded and nothing closed it since.
    bool isReady() const { return mReady; }
    bool isOpenFor(const QString &busName, const QString &objectPath) const;
    // Changes with every open() and close(): tells the answers of an earlier
    // proxy apart.
    quint64 generation() const { return mGeneration; }

    // The identifiers of the blocked contacts, in the order of the contact
    // manager's allKnownContacts().
    RosterReply *readBlocked(int timeoutMs);
    // Resolves identifiers into the worker's contacts; the last ones resolved
    // are kept for unblock().
    RosterReply *resolve(const QStringList &identifiers, int timeoutMs);
    // Unblocks the contacts of the identifiers, resolving them first unless
    // the last resolve() did for exactly these on the same proxy.
    RosterReply *unblock(const QStringList &identifiers, int timeoutMs);

Q_SIGNALS:
    // The service blocked or unblocked contacts on the open proxy's
    // connection (identifiers as the contacts' ids).
    void blockingChanged(const QStringList &blocked, const QStringList &unblocked);

private:
    // A request, then call(worker, id, generation) in the worker's thread.
    template <typename Call>
    RosterReply *post(const QStringList &identifiers, int timeoutMs, Call call, quint64 *requestId = nullptr);
    void onAnswered(quint64 id, bool ok, const QString &errorName, const QString &errorMessage,
                    const QStringList &result);
    void ensureWorker();

    Tp::Features mFeatures;
    QThread *mThread = nullptr;
    RosterWorker *mWorker = nullptr;
    quint64 mGeneration = 0;
    quint64 mOpenRequest = 0;
    bool mReady = false;
    QString mBusName;
    QString mObjectPath;
    quint64 mNextRequest = 0;
    QHash<quint64, QPointer<RosterReply>> mPending;
};

#endif
