#ifndef SETACCOUNTENABLEDJOB_H
#define SETACCOUNTENABLEDJOB_H

#include <QObject>
#include <QString>

#include <memory>

namespace Accounts {
class Account;
}

// Enables or disables one account in the account database and saves it:
// one result within a time limit. A write that lands after the job failed
// or was cancelled is undone, so the account keeps what it had.
class SetAccountEnabledJob : public QObject
{
    Q_OBJECT
public:
    SetAccountEnabledJob(Accounts::Account *account, bool enabled, QObject *parent);
    ~SetAccountEnabledJob() override;

    void start();
    // The asker is gone: no result, and the account gets its value back.
    void cancel();

Q_SIGNALS:
    void finished(bool success, const QString &message);

private:
    void onSynced();
    void fail(const QString &message, bool writeQueued);
    void restore();

    struct Private;
    std::unique_ptr<Private> d;
};

#endif
