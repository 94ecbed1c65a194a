#ifndef PENDINGCALL_H
#define PENDINGCALL_H

#include <TelepathyQt/Connection>
#include <TelepathyQt/PendingOperation>

#include <QString>

#include <memory>

class QDBusPendingCall;
class QDBusPendingCallWatcher;

// One D-Bus call of the store as an operation that owns its reply: it
// finishes once, with the reply or its error, within the call's own time
// limit; cancel() ends it at once and lets the reply go unheard, so nothing
// of it outlives whoever gave it up.
class PendingCall : public Tp::PendingOperation
{
    Q_OBJECT

public:
    PendingCall(const QDBusPendingCall &call, const Tp::ConnectionPtr &connection);
    ~PendingCall() override;

    void cancel(const QString &why);

protected:
    // The reply has come without error; finishes the operation.
    virtual void replied(QDBusPendingCallWatcher *reply);

private:
    struct Private;
    const std::unique_ptr<Private> d;
};

// The check of a call forwarding target, owned by whoever asked for it.
class ForwardingCheck : public PendingCall
{
    Q_OBJECT

public:
    // `shown` is the target as the user sees it.
    ForwardingCheck(const QDBusPendingCall &call, const Tp::ConnectionPtr &connection, const QString &shown);

    // 0 until finished without error.
    uint handle() const;
    QString shown() const;

protected:
    void replied(QDBusPendingCallWatcher *reply) override;

private:
    QString mShown;
    uint mHandle = 0;
};

#endif
