#ifndef STOREFIXTURE_H
#define STOREFIXTURE_H

// Mission Control accounts of the local service and a record of what a
// settings store announced, for the store tests.
#include <TelepathyQt/Account>
#include <TelepathyQt/AccountManager>

#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

#include "logcapture.h"
#include "signalrecorder.h"

class BusRecorder;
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
bool changeUser(const QString &name, const std::function<void(QJsonObject &)> &change);
bool changeDemo(const std::function<void(QJsonObject &)> &change);
// A user "Bench User" of the local service with `contacts` roster entries
// "contact.00000"..., every (contacts / blocked)-th blocked, and a profile of
// `fields` fields: some numbers and addresses, the rest other names.
bool makeLargeUser(const QString &name, const QString &password, int contacts, int blocked, int fields);
// A contact information field as the service's records hold it.
QJsonObject profileField(const QString &name, const QStringList &parameters, const QStringList &values);

// Every signal of a store in order, with the store's values at that moment:
// state "status" (connectionStatus()), "forwardingContact", "handle"
// (forwardingHandleValue(), or the forwardingHandle() argument) and
// "avatarBytes".
class StoreWatcher : public SignalRecorder
{
public:
    explicit StoreWatcher(QuiboAccountSettingsStore *store);
};

// The demo user signed in once for a test, and a fresh store for each case,
// loaded, with the recorder's and the watcher's past cleared.
struct DemoStore {
    Tp::AccountPtr account;
    std::unique_ptr<QuiboAccountSettingsStore> store;
    std::unique_ptr<StoreWatcher> watcher;

    bool signIn(const QString &locale);
    bool open(BusRecorder *recorder);
    void close();
};

// start() until initComplete(), then getAccountData() until each value of
// the demo user has arrived.
bool startStore(QuiboAccountSettingsStore *store, StoreWatcher *watcher, const Tp::AccountPtr &account);
// Also until the blocked contacts have been read again.
bool loadAccountData(QuiboAccountSettingsStore *store, StoreWatcher *watcher);
// getBlockingList(), then until the list has been read (announced or not).
bool readBlockingList(QuiboAccountSettingsStore *store);

// Lets queued replies and the operations they finish run.
void settle();

// storeSettings(), then its outcome; false when none came in time.
bool commit(QuiboAccountSettingsStore *store, bool *ok = nullptr, QStringList *failed = nullptr,
            int timeoutMs = 60000);

} // namespace StoreTest

#endif
