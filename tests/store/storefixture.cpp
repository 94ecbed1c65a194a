/*
 * Sets up accounts, server-side users and a running settings store for the store tests, and turns
 * their asynchronous answers into calls that return when the work is done. A test normally signs
 * in once with DemoStore::signIn(), then calls open() and close() around each case; open() builds
 * a store and its watcher on the signed-in account and loads the data. User data is edited as JSON
 * through the service's control calls. The waits are bounded and mostly report failure through a
 * false or null result, so callers have to check what they get back.
 */
#include "storefixture.h"

#include "quiboaccountsettingsstore.h"
#include "busrecorder.h"
#include "signalwait.h"
#include "zephraclient.h"

#include "mlocale.h"

#include <TelepathyQt/Debug>

#include <TelepathyQt/Constants>
#include <TelepathyQt/AccountSet>
#include <TelepathyQt/PendingAccount>
#include <TelepathyQt/PendingOperation>
#include <TelepathyQt/PendingReady>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

namespace StoreTest {

namespace {

const QString Prefix = QStringLiteral("/org/freedesktop/Telepathy/Account/");
const int Timeout = 30000;
// What the store logs when the blocked list has been read again.
const QString BlockedListRead = QStringLiteral("Blocked contacts read:");

// Runs an operation to its end or to the common timeout; false covers both an error and no answer.
bool finished(Tp::PendingOperation *op)
{
    return ZephraTest::finishes(op, Timeout);
}

} // namespace

// One manager serves the whole process and is made ready on first use. If that fails there is a
// warning, but the same manager is still returned and is not made ready again by later calls.
Tp::AccountManagerPtr accountManager()
{
    static Tp::AccountManagerPtr manager;
    if (!manager) {
        manager = Tp::AccountManager::create(QDBusConnection::sessionBus());
        if (!finished(manager->becomeReady()))
            qWarning("the account manager did not become ready");
    }
    return manager;
}

// Creates the account, makes its core feature ready, requests the available presence and, if
// online is set, waits for the connection. The first step that fails gives a null pointer, though
// an account already created stays until removeAccounts().
Tp::AccountPtr createAccount(const QString &name, const QString &password, bool enabled, bool online)
{
    QVariantMap properties;
    properties.insert(TP_QT_IFACE_ACCOUNT + QStringLiteral(".Enabled"), enabled);
    Tp::PendingAccount *op = accountManager()->createAccount(QStringLiteral("zephra"), QStringLiteral("quibo"), name,
                                                             ZephraTest::signInParameters(name, password),
                                                             properties);
    if (!finished(op))
        return Tp::AccountPtr();
    Tp::AccountPtr account = op->account();
    if (!finished(account->becomeReady(Tp::Account::FeatureCore)))
        return Tp::AccountPtr();
    // Requested even when online is false; the function then returns without waiting for the
    // connection to come up.
    if (!finished(account->setRequestedPresence(Tp::Presence::available())))
        return Tp::AccountPtr();
    if (online && !waitForStatus(account, Tp::ConnectionStatusConnected))
        return Tp::AccountPtr();
    return account;
}

// The reason counts only when checkReason is set. On a timeout the status found is logged beside
// the one wanted.
bool waitForStatus(const Tp::AccountPtr &account, Tp::ConnectionStatus status, Tp::ConnectionStatusReason reason,
                   bool checkReason)
{
    const bool reached = SignalWait([&] {
                             // A connected status alone is not enough: isOnline() has to hold as
                             // well, and it is announced by a signal of its own, which is why that
                             // signal is watched too.
                             return account->connectionStatus() == status
                                 && (!checkReason || account->connectionStatusReason() == reason)
                                 && (status != Tp::ConnectionStatusConnected || account->isOnline());
                         })
                             .on(account.data(), &Tp::Account::connectionStatusChanged)
                             .on(account.data(), &Tp::Account::onlinenessChanged)
                             .on(account.data(), &Tp::DBusProxy::invalidated)
                             .wait(Timeout);
    if (!reached)
        qWarning() << "account status" << account->connectionStatus() << "reason"
                   << account->connectionStatusReason() << "instead of" << status << reason;
    return reached;
}

void removeAccounts()
{
    // Every account's removal, as the account manager sees it.
    const Tp::AccountSetPtr all = accountManager()->filterAccounts(QVariantMap());
    // Set up before the first removal, so that no removal signal is missed.
    SignalWait wait([] { return accountManager()->allAccounts().isEmpty(); });
    wait.on(all.data(), &Tp::AccountSet::accountRemoved);
    for (const Tp::AccountPtr &account : accountManager()->allAccounts()) {
        wait.on(account.data(), &Tp::Account::removed).on(account.data(), &Tp::DBusProxy::invalidated);
        // The result is ignored here, since what counts is that the manager's list becomes empty,
        // which the wait below looks for.
        finished(account->remove());
    }
    wait.wait(Timeout);
    // Finished operations delete themselves later; the test may end first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Cuts the common prefix off by length: "/org/freedesktop/Telepathy/Account/zephra/quibo/demo0"
// becomes "zephra/quibo/demo0", the form in which startStore() hands it to the store.
QString accountId(const Tp::AccountPtr &account)
{
    return account->objectPath().mid(Prefix.size());
}

// A reply without arguments or with text that is not JSON gives an empty object and no error.
QJsonObject userState(const QString &name)
{
    const QDBusMessage reply = ZephraTest::control(QStringLiteral("UserState"), {name});
    return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).object();
}

bool setUserState(const QString &name, const QJsonObject &state)
{
    return ZephraTest::controlOk(QStringLiteral("SetUserState"),
                                 {name, QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact))});
}

// Takes a snapshot of the store's values as each signal is recorded, so a test can check what the
// store already reported when it announced a change.
StoreWatcher::StoreWatcher(QuiboAccountSettingsStore *store)
    : SignalRecorder(store, [store](const QString &signal, const QVariantList &arguments) {
        QVariantMap state;
        state.insert(QStringLiteral("status"), store->connectionStatus());
        state.insert(QStringLiteral("forwardingContact"), store->forwardingContact());
        // For forwardingHandle the number comes from the signal's own argument; for other signals
        // it is read from the store.
        state.insert(QStringLiteral("handle"), signal == QLatin1String("forwardingHandle")
                                                   ? arguments.value(0).toUInt()
                                                   : store->forwardingHandleValue());
        state.insert(QStringLiteral("avatarBytes"), store->avatar().avatarData.size());
        return state;
    })
{
}

// Reads the user's state, lets the callback edit it and writes the whole object back, so fields
// the callback leaves alone keep their values.
bool changeUser(const QString &name, const std::function<void(QJsonObject &)> &change)
{
    QJsonObject state = userState(name);
    change(state);
    return setUserState(name, state);
}

bool changeDemo(const std::function<void(QJsonObject &)> &change)
{
    return changeUser(QLatin1String(ZephraTest::DemoName), change);
}

// Builds one entry as the service keeps it, for example name "tel", parameters ["type=home"] and
// values ["+35840000000"].
QJsonObject profileField(const QString &name, const QStringList &parameters, const QStringList &values)
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("parameters"), QJsonArray::fromStringList(parameters)},
                       {QStringLiteral("values"), QJsonArray::fromStringList(values)}};
}

// Adds a user and fills in a roster and profile of the given sizes. Names and numbers are derived
// from the loop index, so two runs with the same arguments produce the same data.
bool makeLargeUser(const QString &name, const QString &password, int contacts, int blocked, int fields)
{
    if (!ZephraTest::controlOk(QStringLiteral("AddUser"), {name, password, name + QStringLiteral("@example.org")}))
        return false;
    QJsonObject state = userState(name);
    QJsonArray roster;
    // Spreads the blocked contacts evenly: 100 contacts with 10 blocked give a step of 10, so
    // numbers 9, 19 and so on to 99 are blocked. The count is exact when blocked divides contacts;
    // 10 and 4 give a step of 2 and five blocked. blocked must not exceed contacts, so that the
    // step is at least 1. With none blocked the step is contacts + 1, whose last remainder no
    // index reaches.
    const int every = blocked > 0 ? contacts / blocked : contacts + 1;
    for (int i = 0; i < contacts; ++i) {
        roster.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("contact.%1").arg(i, 5, 10, QLatin1Char('0'))},
                                  {QStringLiteral("alias"), QStringLiteral("Contact %1").arg(i)},
                                  {QStringLiteral("blocked"), i % every == every - 1}});
    }
    QJsonArray profile;
    static const char *const types[] = {"type=home", "type=work", "type=cell"};
    // Of ten fields in a row one is a phone number, one an email address and eight are x-bench
    // fields. Phone fields fall on 0, 10, 20 and 30, whose remainders by 3 are 0, 1, 2 and 0, so
    // they go through home, work and cell in turn.
    for (int i = 0; i < fields; ++i) {
        if (i % 10 == 0)
            profile.append(profileField(QStringLiteral("tel"), {QLatin1String(types[i % 3])},
                                        {QStringLiteral("+35840%1").arg(i, 6, 10, QLatin1Char('0'))}));
        else if (i % 10 == 1)
            profile.append(profileField(QStringLiteral("email"), {}, {QStringLiteral("a%1@example.org").arg(i)}));
        else
            profile.append(profileField(QStringLiteral("x-bench-%1").arg(i, 5, 10, QLatin1Char('0')), {},
                                        {QStringLiteral("value %1").arg(i)}));
    }
    // These three keys are replaced; whatever else AddUser put into the state is sent back
    // unchanged.
    state[QStringLiteral("roster")] = roster;
    state[QStringLiteral("profile")] = profile;
    state[QStringLiteral("alias")] = QStringLiteral("Bench User");
    return setUserState(name, state);
}

bool DemoStore::signIn(const QString &locale)
{
    Tp::registerTypes();
    Tp::enableWarnings(true);
    // Set before open() creates a store, so that the store starts out under the locale being
    // tested.
    MLocale::setDefault(MLocale(locale));
    if (!ZephraTest::resetService())
        return false;
    account = createAccount(QLatin1String(ZephraTest::DemoName), QLatin1String(ZephraTest::DemoPassword));
    return bool(account);
}

bool DemoStore::open(BusRecorder *recorder)
{
    // Staged changes stay for the life of a store: a fresh one per case.
    store.reset(new QuiboAccountSettingsStore);
    watcher.reset(new StoreWatcher(store.get()));
    if (!startStore(store.get(), watcher.get(), account) || !loadAccountData(store.get(), watcher.get()))
        return false;
    // Waits until the start-up traffic has been recorded before it is cleared. Without this, late
    // copies would turn up among the messages of the test case.
    if (recorder && !recorder->sync())
        return false;
    if (recorder)
        recorder->clear();
    // The signals of start-up and loading are dropped as well, so a case counts from zero.
    watcher->events.clear();
    return true;
}

void DemoStore::close()
{
    // Goes first because its snapshot function holds a plain pointer to the store.
    watcher.reset();
    store.reset();
}

// The watcher must already be attached to this store, as it is what notices initComplete.
bool startStore(QuiboAccountSettingsStore *store, StoreWatcher *watcher, const Tp::AccountPtr &account)
{
    store->setAccountPath(accountId(account));
    store->start();
    return watcher->waitFor(QStringLiteral("initComplete"));
}

bool loadAccountData(QuiboAccountSettingsStore *store, StoreWatcher *watcher)
{
    // Announced at least once per run for the demo user; the blocked list
    // only when someone is blocked, so it is left to the tests.
    static const char *const announced[] = {
        "profileDetailsRetrieved", "screenNameRetrieved", "accountBalanceRetrieved", "avatarRetrieved",
        "callAccessPolicyRetrieved", "chatAccessPolicyRetrieved", "callForwardingSettingsRetrieved",
    };
    // The watcher may hold signals from earlier loads, so the waits below count from here and not
    // from zero.
    QHash<QString, int> before;
    for (const char *name : announced)
        before.insert(QLatin1String(name), watcher->count(QLatin1String(name)));
    // Capturing starts before the request, so the log line can't slip by while the signals are
    // being awaited.
    LogCapture log;
    store->getAccountData();
    for (const char *name : announced) {
        // The profile twice: as read, then as the refresh asked for announces it.
        const int runs = qstrcmp(name, "profileDetailsRetrieved") == 0 ? 2 : 1;
        // With three profile signals seen before, this waits for the fifth; the other names need
        // one more than before.
        if (!watcher->waitFor(QLatin1String(name), before.value(QLatin1String(name)) + runs))
            return false;
    }
    // The log line stands in for a signal here, since an empty blocked list is not announced.
    if (!log.waitFor(BlockedListRead))
        return false;
    settle();
    return true;
}

// Waits for the log line and not for a signal, so it also works when nobody is blocked. The
// capture has to exist before the request is made.
bool readBlockingList(QuiboAccountSettingsStore *store)
{
    LogCapture log;
    store->getBlockingList();
    return log.waitFor(BlockedListRead);
}

void settle()
{
    // A blocking round trip to the service and to Mission Control: their
    // answers to everything sent before are then queued here.
    ZephraTest::control(QStringLiteral("Connections"));
    QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Telepathy.AccountManager"), QStringLiteral("/org/freedesktop/Telepathy/AccountManager"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // Blocks until Mission Control has answered; the content of the reply does not matter.
    QDBusConnection::sessionBus().call(ping, QDBus::Block, Timeout);
    // Handling one event can post others, so several rounds are run to let such chains play out.
    // The number of rounds is fixed, so it ends even if events keep coming.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Returns whether an outcome arrived in time, not whether saving worked; that is in *ok. Both out
// parameters may be null, and they stay untouched on a timeout.
bool commit(QuiboAccountSettingsStore *store, bool *ok, QStringList *failed, int timeoutMs)
{
    QEventLoop loop;
    bool done = false;
    // Connected before storeSettings() is called, because the store may announce the outcome from
    // within that call.
    QMetaObject::Connection c = QObject::connect(
        store, &QuiboAccountSettingsStore::settingsStored, &loop,
        [&](bool success, const QStringList &failedSettings) {
            done = true;
            if (ok)
                *ok = success;
            if (failed)
                *failed = failedSettings;
            loop.quit();
        });
    store->storeSettings();
    // The loop is the timer's context object, so a timeout that comes due after this function has
    // returned does nothing.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // If the outcome came during storeSettings(), quit() had no running loop to stop, and entering
    // it now would wait for the whole timeout.
    if (!done)
        loop.exec();
    // The lambda refers to locals of this function, so it must not be called by a later signal.
    QObject::disconnect(c);
    if (!done)
        qWarning() << "no outcome of storeSettings() within" << timeoutMs << "ms";
    return done;
}

} // namespace StoreTest
