#include "setaccountenabledjob.h"

#include "setuplog.h"
#include "waitlimit.h"

#include <Accounts/Account>
#include <Accounts/Error>
#include <Accounts/Service>

#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace {
enum State { Idle, Saving, Done, Unwanted, Restoring };
}

struct SetAccountEnabledJob::Private {
    QPointer<Accounts::Account> account;
    bool enabled = false;
    bool previous = false;
    State state = Idle;
    // A locked database makes libaccounts wait as long as the lock is held.
    QTimer limit;
};

SetAccountEnabledJob::SetAccountEnabledJob(Accounts::Account *account, bool enabled, QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->account = account;
    d->enabled = enabled;
    d->limit.setSingleShot(true);
    d->limit.setInterval(AccountsUI::waitLimitMs("QUIBO_SAVE_TIMEOUT_MS", 30000));
    connect(&d->limit, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("the account database did not answer within %1 ms").arg(d->limit.interval()), true);
    });
}

SetAccountEnabledJob::~SetAccountEnabledJob() = default;

void SetAccountEnabledJob::start()
{
    if (!d->account) {
        // Reported from the event loop, as every other outcome.
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("no such account"), false); });
        return;
    }
    d->state = Saving;
    d->account->selectService(Accounts::Service());
    d->previous = d->account->enabled();
    d->account->setEnabled(d->enabled);
    // sync() may report before it returns.
    connect(d->account, &Accounts::Account::synced, this, &SetAccountEnabledJob::onSynced);
    connect(d->account, &Accounts::Account::error, this, [this](Accounts::Error error) {
        if (d->state == Saving)
            fail(error.message(), false);
        else
            d->state = Done;
    });
    d->limit.start();
    d->account->sync();
}

void SetAccountEnabledJob::cancel()
{
    d->limit.stop();
    if (d->state == Saving) {
        // Still on its way: undone when it lands.
        d->state = Unwanted;
    } else if (d->state == Done) {
        restore();
    }
}

void SetAccountEnabledJob::onSynced()
{
    switch (d->state) {
    case Saving:
        d->limit.stop();
        d->state = Done;
        Q_EMIT finished(true, QString());
        return;
    case Unwanted:
        qCWarning(lcSetup) << "SetAccountEnabledJob :: a late save of account" << d->account->id() << "is undone";
        restore();
        return;
    default:
        d->state = Done;
        return;
    }
}

void SetAccountEnabledJob::fail(const QString &message, bool writeQueued)
{
    if (d->state != Saving && d->state != Idle)
        return;
    d->limit.stop();
    qCWarning(lcSetup) << "SetAccountEnabledJob :: account not saved ::" << message;
    // A write libaccounts still has queued is undone when it lands.
    d->state = writeQueued && d->account ? Unwanted : Done;
    Q_EMIT finished(false, message);
}

void SetAccountEnabledJob::restore()
{
    if (!d->account) {
        d->state = Done;
        return;
    }
    d->state = Restoring;
    // libaccounts takes the next store once the one that answered has returned.
    QTimer::singleShot(0, this, [this] {
        if (!d->account) {
            d->state = Done;
            return;
        }
        d->account->selectService(Accounts::Service());
        d->account->setEnabled(d->previous);
        d->account->sync();
    });
}
