// The roster of a large account, made ready, read and unblocked in the
// store's worker thread: the same blocked list as the roster read on this
// thread, unblocking through it, and the store or the connection going away
// while the roster still loads.
#include "busrecorder.h"
#include "quiboaccountsettingsstore.h"
#include "storefixture.h"
#include "zephraclient.h"

#include <TelepathyQt/Connection>
#include <TelepathyQt/Constants>
#include <TelepathyQt/Contact>
#include <TelepathyQt/ContactManager>
#include <TelepathyQt/Debug>
#include <TelepathyQt/PendingReady>

#include <QJsonArray>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace StoreTest;

namespace {

// A user of its own, so that the large roster and the changes to it do not touch the demo user.
const QString User = QStringLiteral("roster.user");
const QString Password = QStringLiteral("Roster-Pass-1");
// Sizes of the roster made in initTestCase(). The tests compare the length of the blocked list
// with the second number, so a test that unblocks contacts has to block them again.
const int Contacts = 3000;
const int Blocked = 120;
// Must match the store's log line. cleanup() waits for it after every test that had a store, so
// rewording it in the store makes those tests fail by timeout.
const QString WorkerStopped = QStringLiteral("The roster worker has stopped");
// Holds the roster's proxy in the middle of its readiness.
const uint RosterDelayMs = 1500;

// Reads the user's state from the service directly, past the store and Telepathy-Qt, so it can
// serve as an independent reference for both.
QStringList blockedOnTheService()
{
    QStringList ids;
    for (const QJsonValue &entry : userState(User).value(QStringLiteral("roster")).toArray()) {
        if (entry.toObject().value(QStringLiteral("blocked")).toBool())
            ids << entry.toObject().value(QStringLiteral("id")).toString();
    }
    return ids;
}

// Takes its list by value, so the caller's order is kept. The lists compared in these tests come
// from different sources and need agree only in content.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// The account and the recorder are shared by all tests, while each test makes its own store and
// watcher. The watcher is built on a plain pointer to the store and is declared after it, so it is
// destroyed first.
class TestStoreRoster : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void blockedListOfALargeRoster();
    void unblockingThroughTheRoster();
    void destroyedWhileTheRosterLoads();
    void connectionLostWhileTheRosterLoads();

private:
    std::unique_ptr<QuiboAccountSettingsStore> newStore();
    bool delayRoster();

    Tp::AccountPtr mAccount;
    BusRecorder mRecorder;
    std::unique_ptr<QuiboAccountSettingsStore> mStore;
    std::unique_ptr<StoreWatcher> mWatcher;
};

// The user must exist on the service before the account signs in as that user. The recorder starts
// last, so the traffic of the account's creation is not in it.
void TestStoreRoster::initTestCase()
{
    Tp::registerTypes();
    Tp::enableWarnings(true);
    QVERIFY(ZephraTest::resetService());
    QVERIFY(makeLargeUser(User, Password, Contacts, Blocked, 20));
    mAccount = createAccount(User, Password);
    QVERIFY(mAccount);
    QVERIFY(mRecorder.start());
}

void TestStoreRoster::cleanupTestCase()
{
    removeAccounts();
}

// connectionLostWhileTheRosterLoads() ends the shared account's connection, and may leave it
// offline if it fails half-way. Faults are cleared first so that they cannot disturb the new
// sign-in.
void TestStoreRoster::init()
{
    QVERIFY(ZephraTest::controlOk(QStringLiteral("ClearFaults")));
    if (!mAccount->isOnline()) {
        mAccount->reconnect();
        QVERIFY(waitForStatus(mAccount, Tp::ConnectionStatusConnected));
    }
}

void TestStoreRoster::cleanup()
{
    // Every store's worker ends by itself once the store is gone.
    LogCapture log;
    // Remembered before the reset: a test that failed before it made a store has no worker to wait
    // for, and waiting would only add a second failure. The capture above is opened before the
    // store goes, so the worker's last line cannot be missed.
    const bool hadStore = bool(mStore);
    // The watcher goes before the store it watches.
    mWatcher.reset();
    mStore.reset();
    if (hadStore)
        QVERIFY(log.waitFor(WorkerStopped, 40000));
    QVERIFY(!log.contains(QStringLiteral("operations unanswered")));
    QVERIFY(ZephraTest::controlOk(QStringLiteral("ClearFaults")));
}

// The store is returned with its path set but not started, so that the caller can attach a watcher
// first and miss no signal.
std::unique_ptr<QuiboAccountSettingsStore> TestStoreRoster::newStore()
{
    std::unique_ptr<QuiboAccountSettingsStore> store(new QuiboAccountSettingsStore);
    store->setAccountPath(accountId(mAccount));
    return store;
}

// The roster's first read of the service waits; true once this process has asked it.
bool TestStoreRoster::delayRoster()
{
    // The two empty strings mean no error, so the read is only late and still succeeds. The fault
    // is used up by one call; a store opened afterwards loads without the delay.
    return ZephraTest::controlOk(QStringLiteral("SetFault"),
                                 {QStringLiteral("GetContactListAttributes"), QString(), QString(), RosterDelayMs, 1});
}

// Compares the list from the worker thread with two references: the service's own state and a
// roster read by Telepathy-Qt on this thread.
void TestStoreRoster::blockedListOfALargeRoster()
{
    mStore = newStore();
    mWatcher.reset(new StoreWatcher(mStore.get()));
    QVERIFY(startStore(mStore.get(), mWatcher.get(), mAccount));
    QVERIFY(loadAccountData(mStore.get(), mWatcher.get()));
    QCOMPARE(mWatcher->count(QStringLiteral("blockedContactsRetrieved")), 1);
    const QStringList blocked = mStore->blockedContacts();
    QCOMPARE(blocked.size(), Blocked);
    // A set drops duplicates, so equal sizes prove that no contact is listed twice.
    QCOMPARE(blocked.toSet().size(), Blocked);
    QCOMPARE(sorted(blocked), sorted(blockedOnTheService()));

    // The same as the roster read on this thread the way the store did it.
    const Tp::ConnectionPtr connection = mAccount->connection();
    QVERIFY(connection);
    // The contact manager knows the whole roster only once the roster feature is ready; before
    // that the comparison would run on an incomplete list.
    Tp::PendingReady *ready = connection->becomeReady(Tp::Features() << Tp::Connection::FeatureCore
                                                                     << Tp::Connection::FeatureRoster);
    // A pending operation reports its end from the event loop, so a spy attached after the call
    // still sees it.
    QSignalSpy readyDone(ready, &Tp::PendingOperation::finished);
    QVERIFY(readyDone.wait(30000));
    QVERIFY(!ready->isError());
    QStringList here;
    for (const Tp::ContactPtr &contact : connection->contactManager()->allKnownContacts()) {
        if (contact->isBlocked())
            here << contact->id();
    }
    QCOMPARE(sorted(blocked), sorted(here));

    // Read again: each blocked contact once, announced again.
    QVERIFY(loadAccountData(mStore.get(), mWatcher.get()));
    QCOMPARE(mStore->blockedContacts().size(), Blocked);
    QCOMPARE(mStore->blockedContacts().toSet().size(), Blocked);
    // The events were not cleared between the two loads, so the count covers both.
    QCOMPARE(mWatcher->count(QStringLiteral("blockedContactsRetrieved")), 2);
}

// Unblocks three contacts, refused at first and then accepted, and follows the result on the bus,
// on the service and in the store's own list.
void TestStoreRoster::unblockingThroughTheRoster()
{
    mStore = newStore();
    mWatcher.reset(new StoreWatcher(mStore.get()));
    QVERIFY(startStore(mStore.get(), mWatcher.get(), mAccount));
    QVERIFY(loadAccountData(mStore.get(), mWatcher.get()));
    const QStringList before = mStore->blockedContacts();
    // Ensures that the first, middle and last entries are different contacts; with 120 entries
    // they are at positions 0, 60 and 119.
    QVERIFY(before.size() >= 10);
    const QStringList chosen{before.at(0), before.at(before.size() / 2), before.last()};

    // The service refuses once: the commit says so and keeps them staged.
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetFault"),
                                  {QStringLiteral("UnblockContacts"), QString(TP_QT_ERROR_NETWORK_ERROR),
                                   QStringLiteral("refused for the test"), 0u, 1}));
    mStore->setContactsToUnblock(chosen);
    bool ok = true;
    QStringList failed;
    QVERIFY(commit(mStore.get(), &ok, &failed));
    QVERIFY(!ok);
    QCOMPARE(failed, QStringList{QStringLiteral("unblock")});
    QVERIFY(mStore->hasStagedChanges());
    // After the refusal the service must still block everyone, so nothing was unblocked in part.
    QCOMPARE(sorted(blockedOnTheService()), sorted(before));

    // Retried: sent once with the three contacts' handles, staging empties.
    QVERIFY(mRecorder.sync());
    // Drops the refused call, which leaves only the retry to be counted below. The contacts are
    // not staged again: the second commit has to find them where the first one left them.
    mRecorder.clear();
    QVERIFY(commit(mStore.get(), &ok, &failed));
    QVERIFY(ok);
    QVERIFY(failed.isEmpty());
    QVERIFY(!mStore->hasStagedChanges());
    QVERIFY(mRecorder.sync());
    const QList<BusRecorder::Message> unblocked = mRecorder.messages(QStringLiteral("UnblockContacts"));
    QCOMPARE(unblocked.size(), 1);
    // Asks the service for the handles of the same ids in the same order, to compare them with
    // what the store sent.
    const QDBusMessage handles = ZephraTest::callConnection(mAccount->connection(), TP_QT_IFACE_CONNECTION,
                                                            QStringLiteral("RequestHandles"), {1u, chosen});
    const Tp::UIntList expected = qdbus_cast<Tp::UIntList>(handles.arguments().value(0));
    QCOMPARE(expected.size(), chosen.size());
    // The recorder gives the arguments as text in which only the first number of an array carries
    // its type: handles 4, 9 and 12 would read ([uint32 4, 9, 12],). The comparison also fixes the
    // order, which is that of the staged list.
    QCOMPARE(unblocked.first().body,
             QStringLiteral("([uint32 %1, %2, %3],)").arg(expected.at(0)).arg(expected.at(1)).arg(expected.at(2)));
    QStringList left = before;
    for (const QString &id : chosen)
        left.removeAll(id);
    QCOMPARE(sorted(blockedOnTheService()), sorted(left));

    // The list follows the service's blocking changes, and a new read agrees.
    QTRY_COMPARE(sorted(mStore->blockedContacts()), sorted(left));
    settle();
    QVERIFY(readBlockingList(mStore.get()));
    QCOMPARE(sorted(mStore->blockedContacts()), sorted(left));

    // Blocked again for the other cases.
    QVERIFY(changeUser(User, [&chosen](QJsonObject &state) {
        // JSON values are copies, so a changed entry has to be written back into the array and the
        // array back into the state, or the change would be lost.
        QJsonArray roster = state.value(QStringLiteral("roster")).toArray();
        for (int i = 0; i < roster.size(); ++i) {
            QJsonObject entry = roster.at(i).toObject();
            if (chosen.contains(entry.value(QStringLiteral("id")).toString())) {
                entry[QStringLiteral("blocked")] = true;
                roster[i] = entry;
            }
        }
        state[QStringLiteral("roster")] = roster;
    }));
}

void TestStoreRoster::destroyedWhileTheRosterLoads()
{
    // The delay must be set before the store starts, as the roster is read while the store becomes
    // ready.
    QVERIFY(delayRoster());
    QVERIFY(mRecorder.sync());
    // Earlier tests have made the same read; without clearing, the wait below would end at once on
    // one of their calls.
    mRecorder.clear();
    LogCapture log;
    mStore = newStore();
    mWatcher.reset(new StoreWatcher(mStore.get()));
    mStore->start();
    // Once the call is on the bus its answer is still held back, so the store is destroyed while
    // the worker waits for it.
    QVERIFY(mRecorder.waitFor(
        [this] { return !mRecorder.messages(QStringLiteral("GetContactListAttributes")).isEmpty(); }));
    // Confirms that the roster was still loading when the store was destroyed.
    QCOMPARE(mWatcher->count(QStringLiteral("initComplete")), 0);
    mWatcher.reset();
    mStore.reset();
    // The worker ends once the roster's answer has come (within its limit),
    // freeing its proxy and contacts in its own thread.
    QVERIFY(log.waitFor(WorkerStopped, 40000));
    QVERIFY(!log.contains(QStringLiteral("operations unanswered")));

    // A store opened afterwards loads in full.
    mStore = newStore();
    mWatcher.reset(new StoreWatcher(mStore.get()));
    QVERIFY(startStore(mStore.get(), mWatcher.get(), mAccount));
    QVERIFY(loadAccountData(mStore.get(), mWatcher.get()));
    QCOMPARE(mStore->blockedContacts().size(), Blocked);
}

void TestStoreRoster::connectionLostWhileTheRosterLoads()
{
    QVERIFY(delayRoster());
    QVERIFY(mRecorder.sync());
    mRecorder.clear();
    mStore = newStore();
    mWatcher.reset(new StoreWatcher(mStore.get()));
    mStore->start();
    QVERIFY(mRecorder.waitFor(
        [this] { return !mRecorder.messages(QStringLiteral("GetContactListAttributes")).isEmpty(); }));
    // Sent while the roster's answer is held back, so the connection goes away under a read that
    // has begun.
    QVERIFY(ZephraTest::controlOk(QStringLiteral("EndConnections"),
                                  {QString(TP_QT_ERROR_NETWORK_ERROR), uint(Tp::ConnectionStatusReasonNetworkError)}));
    // One outcome for the attempt: it failed, and was never ready.
    QVERIFY(mWatcher->waitFor(QStringLiteral("initFailed")));
    QVERIFY(mWatcher->waitFor(QStringLiteral("connectionStateChanged")));
    QCOMPARE(mWatcher->named(QStringLiteral("connectionStateChanged")).first().state.value(QStringLiteral("status")).toString(),
             QStringLiteral("Offline"));
    // Looks only at the events up to the first initFailed. An initComplete after it would belong
    // to the new connection and is allowed.
    for (const SignalRecorder::Event &e : mWatcher->events) {
        if (e.name == QLatin1String("initFailed"))
            break;
        QVERIFY2(e.name != QLatin1String("initComplete"), "ready before the roster was");
    }
    // A roster that did not finish must leave no partial list behind.
    QVERIFY(mStore->blockedContacts().isEmpty());

    // Online again: ready once, and the list read on the new connection.
    if (!mAccount->isOnline())
        mAccount->reconnect();
    QVERIFY(mWatcher->waitFor(QStringLiteral("initComplete")));
    QVERIFY(loadAccountData(mStore.get(), mWatcher.get()));
    QCOMPARE(mStore->connectionStatus(), QStringLiteral("Online"));
    QCOMPARE(mStore->blockedContacts().size(), Blocked);
    QCOMPARE(mStore->blockedContacts().toSet().size(), Blocked);
    settle();
    // Counted over the whole test: one failure for the lost connection and one success for the new
    // one, with time given for a stray second signal.
    QCOMPARE(mWatcher->count(QStringLiteral("initComplete")), 1);
    QCOMPARE(mWatcher->count(QStringLiteral("initFailed")), 1);
}

QTEST_GUILESS_MAIN(TestStoreRoster)
#include "tst_storeroster.moc"
