/*
 * Carries the enabled state of accounts from the account database over to their Telepathy
 * accounts. Saved accounts, the manager's enabled events and direct calls all lead to update(),
 * which creates the Telepathy account manager on first need and queues ids until it is ready;
 * apply() then compares the two states and sends a change only where they differ. Every update
 * that is counted must reach finishOne() exactly once, whether it is answered, refused, timed out
 * or needless, because isBusy() and idle() rest on that count.
 */
#include "telepathyenabledsync.h"

#include "accountsuilog.h"

#include <Accounts/Manager>
#include <Accounts/Service>

#include <TelepathyQt/Account>
#include <TelepathyQt/AccountManager>
#include <TelepathyQt/PendingOperation>
#include <TelepathyQt/PendingReady>
#include <TelepathyQt/Types>

#include <QDebug>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <memory>

namespace AccountsUI {

namespace {
// Mission Control that does not answer must not keep the process waiting.
const int AnswerTimeoutMs = 10000;
} // namespace

struct TelepathyEnabledSync::Private {
    Accounts::Manager *manager = nullptr;
    Tp::AccountManagerPtr telepathy;
    bool telepathyReady = false;
    // Used for identity only: destroyed() hands over a plain QObject pointer, which is enough to
    // take the entry out.
    QSet<QObject *> watched;
    // Accounts to bring in step once the account manager is ready.
    QList<Accounts::AccountId> queued;
    int outstanding = 0;
};

TelepathyEnabledSync::TelepathyEnabledSync(Accounts::Manager *manager, QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->manager = manager;
    connect(manager, &Accounts::Manager::enabledEvent, this, &TelepathyEnabledSync::update);
    connect(manager, &Accounts::Manager::accountCreated, this, [this](Accounts::AccountId id) {
        if (Accounts::Account *account = d->manager->account(id))
            watch(account);
    });
    const Accounts::AccountIdList ids = manager->accountList(QStringLiteral("IM"));
    for (Accounts::AccountId id : ids) {
        if (Accounts::Account *account = manager->account(id))
            watch(account);
    }
}

TelepathyEnabledSync::~TelepathyEnabledSync()
{
    delete d;
}

// Both switches must be on: an account that is enabled with its first service disabled gives
// false. Without services the account's own switch decides. The global scope is selected again at
// the end.
bool TelepathyEnabledSync::enabledForService(Accounts::Account *account)
{
    account->selectService(Accounts::Service());
    bool enabled = account->enabled();
    const Accounts::ServiceList services = account->services(QString());
    if (!services.isEmpty()) {
        account->selectService(services.first());
        enabled = enabled && account->enabled();
        account->selectService(Accounts::Service());
    }
    return enabled;
}

void TelepathyEnabledSync::watch(Accounts::Account *account)
{
    // A second connection to synced() would send each update twice, so known accounts are skipped.
    if (!account || d->watched.contains(account))
        return;
    d->watched.insert(account);
    connect(account, &QObject::destroyed, this, [this](QObject *gone) { d->watched.remove(gone); });
    QPointer<Accounts::Account> guarded(account);
    connect(account, &Accounts::Account::synced, this, [this, guarded] {
        if (guarded)
            update(guarded->id());
    });
}

bool TelepathyEnabledSync::isBusy() const
{
    return d->outstanding > 0;
}

void TelepathyEnabledSync::update(Accounts::AccountId id)
{
    // An account that has not been stored yet has id 0; it returns before the count is raised.
    if (id == 0)
        return;
    // Counted before the manager is ready, so isBusy() is already true for queued ids.
    ++d->outstanding;
    if (!d->telepathy) {
        Tp::registerTypes();
        d->telepathy = Tp::AccountManager::create();
        connect(d->telepathy->becomeReady(), &Tp::PendingOperation::finished, this,
                &TelepathyEnabledSync::onManagerReady);
    }
    if (!d->telepathyReady) {
        d->queued << id;
        return;
    }
    apply(id);
}

void TelepathyEnabledSync::onManagerReady(Tp::PendingOperation *op)
{
    // The queue is copied and emptied first, because a receiver of updated() may call update() and
    // append to it during the loop.
    const QList<Accounts::AccountId> queued = d->queued;
    d->queued.clear();
    if (op->isError()) {
        qCWarning(lcAccountsUi) << "AccountsUI: the Telepathy account manager is not available:" << op->errorName();
        // Dropping the manager lets the next update() create a new one and try again.
        d->telepathy.reset();
        for (Accounts::AccountId id : queued) {
            Q_EMIT updated(id, false, false);
            finishOne();
        }
        return;
    }
    d->telepathyReady = true;
    for (Accounts::AccountId id : queued)
        apply(id);
}

void TelepathyEnabledSync::apply(Accounts::AccountId id)
{
    Accounts::Account *account = d->manager->account(id);
    QString path;
    bool enabled = false;
    if (account) {
        watch(account);
        enabled = enabledForService(account);
        const Accounts::ServiceList services = account->services(QString());
        if (!services.isEmpty()) {
            account->selectService(services.first());
            path = account->valueAsString(QStringLiteral("tmc-uid"));
            account->selectService(Accounts::Service());
        }
    }
    // The id may be a bare account name as well as a full object path.
    const QString prefix = QStringLiteral("/org/freedesktop/Telepathy/Account/");
    // A stored "gabble/jabber/user0" becomes
    // "/org/freedesktop/Telepathy/Account/gabble/jabber/user0"; a full path stays as it is.
    if (!path.isEmpty() && !path.contains(prefix))
        path.prepend(prefix);
    const Tp::AccountPtr telepathy = path.isEmpty() ? Tp::AccountPtr() : d->telepathy->accountForObjectPath(path);
    // With no Telepathy account, or one already in step, the update ends without updated().
    if (!telepathy || telepathy->isEnabled() == enabled) {
        finishOne();
        return;
    }
    Tp::PendingOperation *op = telepathy->setEnabled(enabled);
    // The timer is a child of the operation and goes away with it.
    auto *timer = new QTimer(op);
    timer->setSingleShot(true);
    // Shared by the copies of `finish` in both connections, so an answer that comes after the
    // timeout is neither reported nor counted again.
    auto done = std::make_shared<bool>(false);
    auto finish = [this, id, enabled, done](bool success, const QString &error) {
        if (*done)
            return;
        *done = true;
        if (!success)
            qCWarning(lcAccountsUi) << "AccountsUI: the Telepathy account could not follow the account database:"
                                    << error;
        Q_EMIT updated(id, enabled, success);
        finishOne();
    };
    connect(op, &Tp::PendingOperation::finished, this, [finish](Tp::PendingOperation *op) {
        finish(!op->isError(), op->errorName());
    });
    connect(timer, &QTimer::timeout, this, [finish] { finish(false, QStringLiteral("no answer")); });
    timer->start(AnswerTimeoutMs);
}

// With two updates outstanding, the first call brings the count to 1 silently and the second to 0,
// which emits idle().
void TelepathyEnabledSync::finishOne()
{
    if (d->outstanding > 0 && --d->outstanding == 0)
        Q_EMIT idle();
}

} // namespace AccountsUI
