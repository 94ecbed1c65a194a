#ifndef STOREFIXTURE_H
#define STOREFIXTURE_H

// Mission Control accounts of the local service and a record of what a
// settings store announced, for the store tests.
#include <TelepathyQt/Account>
#include <TelepathyQt/AccountManager>

#include <QJsonObject>
#include <QObject>
#include <QStringList>

class QuiboAccountSettingsStore;

namespace StoreTest {

// Mission Control's account manager, ready; the tests' own, not the store's.
Tp::AccountManagerPtr accountManager();
// A Quibo account signed in as the given user of the local service, enabled
// or not, asked to be available; waits until it is online when online is set.
Tp::AccountPtr createAccount(const QString &name, const QString &password, bool enabled = true,
                             bool online = true);
bool waitForStatus(const Tp::AccountPtr &account, Tp::ConnectionStatus status,
                   Tp::ConnectionStatusReason reason = Tp::ConnectionStatusReasonNoneSpecified,
                   bool checkReason = false);
void removeAccounts();
// The account id the setup context hands over: the object path without the
// account manager's prefix.
QString accountId(const Tp::AccountPtr &account);

// The service's record of a user, and replacing parts of it.
QJsonObject userState(const QString &name);
bool setUserState(const QString &name, const QJsonObject &state);

// Every signal of a store in order, with the store's values at that moment.
class StoreWatcher : public QObject
{
    Q_OBJECT
public:
    struct Event {
        QString name;
        QString status;           // connectionStatus()
        QString forwardingContact;
        uint handle = 0;          // forwardingHandleValue(), or the forwardingHandle() argument
        int avatarBytes = 0;
    };

    explicit StoreWatcher(QuiboAccountSettingsStore *store);
    QList<Event> events;
    int count(const QString &name) const;
    QList<Event> named(const QString &name) const;
    // Waits until name has been seen `total` times in all.
    bool waitFor(const QString &name, int total = 1, int timeoutMs = 30000);

private:
    void record(const char *name, uint handle = 0);
    QuiboAccountSettingsStore *mStore;
};

// start() until initComplete(), then getAccountData() until each value of
// the demo user has arrived.
bool startStore(QuiboAccountSettingsStore *store, StoreWatcher *watcher, const Tp::AccountPtr &account);
bool loadAccountData(QuiboAccountSettingsStore *store, StoreWatcher *watcher);

// Warnings logged while it lives, also passed on to the test log.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString &text) const;
    void clear();
};

// Lets queued replies and the operations they finish run.
void settle();

} // namespace StoreTest

#endif
