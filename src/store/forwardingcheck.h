#ifndef FORWARDINGCHECK_H
#define FORWARDINGCHECK_H

#include <TelepathyQt/Connection>
#include <TelepathyQt/PendingOperation>

#include <QString>

#include <memory>

class QDBusPendingCall;

// One check of a call forwarding target, owned by whoever asked for it. It
// finishes once: with the target's handle, with an error, or, after
// cancel(), as cancelled with no answer applied anywhere. The call carries
// its own time limit.
class ForwardingCheck : public Tp::PendingOperation
{
    Q_OBJECT

public:
    // `shown` is the target as the user sees it.
    ForwardingCheck(const QDBusPendingCall &call, const Tp::ConnectionPtr &connection, const QString &shown);
    ~ForwardingCheck() override;

    // 0 until finished without error.
    uint handle() const;
    QString shown() const;
    // Ends the check now; a later answer is dropped.
    void cancel(const QString &why);

private:
    struct Private;
    const std::unique_ptr<Private> d;
};

#endif
