// The store finds its account in Mission Control, makes account and
// connection ready, and follows the account off- and online.
#include "busrecorder.h"
#include "quiboaccountsettingsstore.h"
#include "storefixture.h"
#include "zephraclient.h"

#include "infobanner.h"

#include <TelepathyQt/Constants>
#include <TelepathyQt/Debug>
#include <TelepathyQt/PendingOperation>

#include <QTest>

#include <memory>

using namespace StoreTest;

namespace {
// The store adds this prefix to an account id that does not already contain it, so the expected
// paths in accountPath_data() are built from it.
const QString Prefix = QStringLiteral("/org/freedesktop/Telepathy/Account/");
const QString OfflineBanner = QStringLiteral("qtn_quib_settings_offline");

// Store log lines; Telepathy-Qt's own warnings are left out.
QStringList storeLines(const LogCapture &log)
{
    // An empty result means that nothing but Telepathy-Qt wrote to the log while it was captured;
    // noAccountWithThePath() relies on that to show the store stays silent.
    QStringList result;
    for (const QString &line : log.messages()) {
        if (!line.startsWith(QLatin1String("tp-qt")))
            result << line;
    }
    return result;
}

// A banner counts only if text, type, timeout and feedback all match, so a result of 0 rules out
// this exact banner and not every banner. The text goes through qtTrId(), which returns the id
// itself when no translation is loaded, so the comparison holds with or without one.
int offlineBanners()
{
    int n = 0;
    for (const AccountsUI::ShownBanner &b : AccountsUI::shownInfoBanners()) {
        if (b.text == qtTrId("qtn_quib_settings_offline") && b.type == 0 && b.timeout == 3000
            && b.feedback == QLatin1String("warning_snd"))
            ++n;
    }
    return n;
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and cleanup() after each test and
// each data row. Every test builds its store on the stack, so the store is gone before cleanup()
// removes the accounts it was using.
class TestStoreReadiness : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void accountPath_data();
    void accountPath();
    void noQuiboAccount();
    void noAccountWithThePath();
    void accountNotOnline_data();
    void accountNotOnline();
    void offlineAndOnlineAgain();
    void connectingAccount_data();
    void connectingAccount();
    void readsSentWhileBecomingReady();
    void changeAfterAnEarlyRead();
};

// Runs once, before the first test. The Telepathy types must be registered before the first D-Bus
// call that carries them, and the service is reset only here, so whatever a test changes in a user
// on the service stays there for the tests after it.
void TestStoreReadiness::initTestCase()
{
    Tp::registerTypes();
    Tp::enableWarnings(true);
    QVERIFY(ZephraTest::resetService());
    QVERIFY(accountManager()->isReady());
}

// Also runs after a failed row. Left-over accounts would spoil the cases that need none, left-over
// banners would be added to the next row's count, and a left-over fault would hit the next
// sign-in.
void TestStoreReadiness::cleanup()
{
    removeAccounts();
    AccountsUI::clearShownInfoBanners();
    QVERIFY(ZephraTest::controlOk(QStringLiteral("ClearFaults")));
}

// Each row gives an id and the path the store must make of it: the prefix is put in front unless
// the id already contains it.
void TestStoreReadiness::accountPath_data()
{
    QTest::addColumn<QString>("accountId");
    QTest::addColumn<QString>("path");

    QTest::newRow("bare id") << "zephra/quibo/demo_2euser0" << Prefix + QStringLiteral("zephra/quibo/demo_2euser0");
    QTest::newRow("full path") << Prefix + QStringLiteral("zephra/quibo/a0") << Prefix + QStringLiteral("zephra/quibo/a0");
    // The prefix need not be at the start: finding it anywhere in the id is enough to leave the id
    // unchanged.
    QTest::newRow("prefix inside") << QStringLiteral("x") + Prefix + QStringLiteral("y")
                                   << QStringLiteral("x") + Prefix + QStringLiteral("y");
    // The search is case-sensitive, so this id counts as having no prefix and is appended whole,
    // which gives a path with "Account//org" in the middle.
    QTest::newRow("prefix in other case") << "/org/freedesktop/telepathy/account/a0"
                                          << Prefix + QStringLiteral("/org/freedesktop/telepathy/account/a0");
    QTest::newRow("empty") << "" << Prefix;
}

// start() is never called here, so the path comes from the setter alone. The status must still be
// empty at that point; "Offline" is set only by starting.
void TestStoreReadiness::accountPath()
{
    QFETCH(QString, accountId);
    QFETCH(QString, path);
    QuiboAccountSettingsStore store;
    store.setAccountPath(accountId);
    QCOMPARE(store.accountPath(), path);
    QCOMPARE(store.connectionStatus(), QString());
}

// With no account in Mission Control at all, start() must fail once, and every read and change
// after that must be harmless.
void TestStoreReadiness::noQuiboAccount()
{
    LogCapture log;
    QuiboAccountSettingsStore store;
    StoreWatcher watcher(&store);
    store.setAccountPath(QStringLiteral("zephra/quibo/nobody0"));
    store.start();
    // The status is already "Offline" when start() returns, before the test has waited for
    // anything.
    QCOMPARE(store.connectionStatus(), QStringLiteral("Offline"));
    QVERIFY(watcher.waitFor(QStringLiteral("initFailed")));
    QVERIFY(log.contains(QStringLiteral("CANNOT GET EVEN ONE ACCOUNT")));
    // No banner is shown, because there is no account that could have gone offline. Compare
    // accountNotOnline(), where an enabled account that failed to sign in gives one.
    QCOMPARE(offlineBanners(), 0);

    // Without an account nothing can be read or sent, and nothing breaks.
    log.clear();
    store.getAccountData();
    store.getAvatar();
    QVERIFY(log.contains(QStringLiteral("cannot get avatar")));
    store.setScreenName(QStringLiteral("Someone"));
    store.setAvatar(QByteArray("x"), QStringLiteral("image/jpeg"));
    store.setChatAccessPolicy(1);
    store.setForwardingHandle(3);
    store.setContactsToUnblock({QStringLiteral("spam.sender")});
    store.setProfileDetails({{QStringLiteral("note"), QStringLiteral("n")}});
    // Each staged change fails and stays staged; none is reported as stored.
    bool ok = true;
    QStringList failed;
    // The return value of commit() and the flag it fills are separate: the call itself succeeds
    // here while ok turns false. Both flags start with the opposite or an empty value, so the
    // checks below prove that commit() has filled them.
    QVERIFY(commit(&store, &ok, &failed));
    QVERIFY(!ok);
    // The names come in the order the store reports them, not in the order of the setters above,
    // where the avatar was staged second. The comparison depends on that order.
    QCOMPARE(failed, (QStringList{QStringLiteral("screenName"), QStringLiteral("forwarding"),
                                  QStringLiteral("chatAccessPolicy"), QStringLiteral("avatar"),
                                  QStringLiteral("unblock"), QStringLiteral("profile")}));
    QVERIFY(store.hasStagedChanges());
    // The getter returns the staged name, even though storing it has failed.
    QCOMPARE(store.screenName(), QStringLiteral("Someone"));
    QVERIFY(log.contains(QStringLiteral("Failed to store Chat Access Policy")));
    settle();
    // Counted after settling, so that a late second signal would be seen. The total of two events
    // also shows that getAccountData(), getAvatar() and the setters announced nothing.
    QCOMPARE(watcher.count(QStringLiteral("initFailed")), 1);
    QCOMPARE(watcher.count(QStringLiteral("settingsStored")), 1);
    QCOMPARE(watcher.events.size(), 2);
}

// Here Mission Control does hold an account, only not the one asked for. The store must not fall
// back on it, and unlike in noQuiboAccount() it fails without a log line. The log capture starts
// after the account is created, so lines from the sign-in do not count.
void TestStoreReadiness::noAccountWithThePath()
{
    QVERIFY(createAccount(QLatin1String(ZephraTest::DemoName), QLatin1String(ZephraTest::DemoPassword)));
    LogCapture log;
    QuiboAccountSettingsStore store;
    StoreWatcher watcher(&store);
    store.setAccountPath(QStringLiteral("zephra/quibo/somebody_5felse0"));
    store.start();
    QVERIFY(watcher.waitFor(QStringLiteral("initFailed")));
    QCOMPARE(storeLines(log), QStringList());
    QCOMPARE(offlineBanners(), 0);
    QCOMPARE(store.connectionStatus(), QStringLiteral("Offline"));
}

// An enabled account whose sign-in failed shows the reason as its status and raises one banner. A
// disabled account never tried to connect, so its status is plain "Offline" and it raises none.
void TestStoreReadiness::accountNotOnline_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<uint>("reason");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("banners");

    QTest::newRow("network error") << true << QString(TP_QT_ERROR_NETWORK_ERROR)
                                   << uint(Tp::ConnectionStatusReasonNetworkError) << "NetworkError" << 1;
    QTest::newRow("authentication failed") << true << QString(TP_QT_ERROR_AUTHENTICATION_FAILED)
                                           << uint(Tp::ConnectionStatusReasonAuthenticationFailed)
                                           << "AuthenticationFailed" << 1;
    QTest::newRow("disabled") << false << QString() << uint(Tp::ConnectionStatusReasonNoneSpecified) << "Offline"
                              << 0;
}

void TestStoreReadiness::accountNotOnline()
{
    QFETCH(bool, enabled);
    QFETCH(QString, fault);
    QFETCH(uint, reason);
    QFETCH(QString, status);
    QFETCH(int, banners);

    // The fault has to be in place before the account is created, because an enabled account
    // starts to connect at once.
    if (!fault.isEmpty())
        QVERIFY(ZephraTest::controlOk(QStringLiteral("SetFault"), {QStringLiteral("Connect"), fault, QString(), 0u, -1}));
    Tp::AccountPtr account = createAccount(QLatin1String(ZephraTest::DemoName),
                                           QLatin1String(ZephraTest::DemoPassword), enabled, false);
    QVERIFY(account);
    // Waits until the sign-in has really failed, so that the store meets an account that is
    // already offline and not one still connecting, which connectingAccount() covers. A disabled
    // account has no attempt to wait for.
    if (!fault.isEmpty())
        QVERIFY(waitForStatus(account, Tp::ConnectionStatusDisconnected, Tp::ConnectionStatusReason(reason), true));

    QuiboAccountSettingsStore store;
    StoreWatcher watcher(&store);
    store.setAccountPath(accountId(account));
    store.start();
    QVERIFY(watcher.waitFor(QStringLiteral("initFailed")));
    QCOMPARE(store.connectionStatus(), status);
    // Gives a second initFailed or a late initComplete time to arrive before they are counted.
    settle();
    QCOMPARE(watcher.count(QStringLiteral("initFailed")), 1);
    QCOMPARE(watcher.count(QStringLiteral("initComplete")), 0);
    QCOMPARE(offlineBanners(), banners);
}

void TestStoreReadiness::connectingAccount_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("banners");
    // A sign-in that takes its time is waited for, not shown as offline.
    QTest::newRow("comes online") << QString() << "Online" << 0;
    // A refusal that comes while the store is waiting must end the same way as one that happened
    // before it started: the reason as status and one banner.
    QTest::newRow("refused at the end") << QString(TP_QT_ERROR_AUTHENTICATION_FAILED) << "AuthenticationFailed" << 1;
}

void TestStoreReadiness::connectingAccount()
{
    QFETCH(QString, fault);
    QFETCH(QString, status);
    QFETCH(int, banners);
    // The delay of 3000 ms keeps the account in the connecting state long enough for the store to
    // be started in the middle of it. With an empty error name the call is only delayed and then
    // succeeds, which is the first row.
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetFault"), {QStringLiteral("Connect"), fault, QString(), 3000u, 1}));
    Tp::AccountPtr account = createAccount(QLatin1String(ZephraTest::DemoName),
                                           QLatin1String(ZephraTest::DemoPassword), true, false);
    QVERIFY(account);
    // Without this wait the store could start before the attempt has begun and would see an
    // account that is merely offline.
    QVERIFY(waitForStatus(account, Tp::ConnectionStatusConnecting));

    QuiboAccountSettingsStore store;
    StoreWatcher watcher(&store);
    store.setAccountPath(accountId(account));
    store.start();
    // The row without a fault must end in initComplete and the other in initFailed; the counts
    // below then check that the failure came once or not at all.
    const QString outcome = fault.isEmpty() ? QStringLiteral("initComplete") : QStringLiteral("initFailed");
    QVERIFY(watcher.waitFor(outcome));
    settle();
    QCOMPARE(store.connectionStatus(), status);
    QCOMPARE(watcher.count(QStringLiteral("initFailed")), fault.isEmpty() ? 0 : 1);
    QCOMPARE(offlineBanners(), banners);
}

void TestStoreReadiness::offlineAndOnlineAgain()
{
    Tp::AccountPtr account = createAccount(QLatin1String(ZephraTest::DemoName), QLatin1String(ZephraTest::DemoPassword));
    QVERIFY(account);
    QuiboAccountSettingsStore store;
    StoreWatcher watcher(&store);
    QVERIFY(startStore(&store, &watcher, account));
    QCOMPARE(store.connectionStatus(), QStringLiteral("Online"));
    // Getting ready for the first time is announced by initComplete alone; connectionStateChanged
    // is kept for changes after that.
    QCOMPARE(watcher.count(QStringLiteral("connectionStateChanged")), 0);
    QCOMPARE(offlineBanners(), 0);
    // Cleared so that the sequence compared below begins with the loss of the connection.
    watcher.events.clear();

    QVERIFY(ZephraTest::controlOk(QStringLiteral("EndConnections"),
                                  {QString(TP_QT_ERROR_NETWORK_ERROR), uint(Tp::ConnectionStatusReasonNetworkError)}));
    QVERIFY(watcher.waitFor(QStringLiteral("connectionStateChanged")));
    QCOMPARE(watcher.events.first().name, QStringLiteral("connectionStateChanged"));
    // Each recorded event carries the status that belonged to it. A connection lost while the
    // store was running reads "Offline", although the same network error at start gives
    // "NetworkError" in accountNotOnline().
    QCOMPARE(watcher.events.first().state.value(QStringLiteral("status")).toString(), QStringLiteral("Offline"));
    QCOMPARE(offlineBanners(), 1);

    // Back online, by Mission Control's own retry or by asking for it.
    if (!account->isOnline())
        account->reconnect();
    QVERIFY(watcher.waitFor(QStringLiteral("initComplete")));
    QStringList sequence;
    for (const SignalRecorder::Event &e : watcher.events)
        sequence << e.name + QLatin1Char(':') + e.state.value(QStringLiteral("status")).toString();
    // The new status must be announced before initComplete, and nothing may come between or after,
    // so a repeated signal or a failed attempt in the meantime would break this comparison.
    QCOMPARE(sequence, (QStringList{QStringLiteral("connectionStateChanged:Offline"),
                                    QStringLiteral("connectionStateChanged:Online"),
                                    QStringLiteral("initComplete:Online")}));
    QCOMPARE(store.connectionStatus(), QStringLiteral("Online"));
    // Shows that reads work on the new connection and do not still go to the old one.
    QVERIFY(loadAccountData(&store, &watcher));
}

// The reads that need no more than the connection's name go out while it
// becomes ready, once: the first read of the data takes their answers.
void TestStoreReadiness::readsSentWhileBecomingReady()
{
    Tp::AccountPtr account = createAccount(QLatin1String(ZephraTest::DemoName), QLatin1String(ZephraTest::DemoPassword));
    QVERIFY(account);
    // The recorder must run before the store starts, or it would miss the early reads.
    BusRecorder recorder;
    QVERIFY(recorder.start());
    QuiboAccountSettingsStore store;
    StoreWatcher watcher(&store);
    // Turns the recorded calls into a sorted list of names. A property read has a body such as
    // ('interface', 'ChatAccessPolicy'); split at the quotes, field 1 is the interface and field 3
    // the property, which is the name kept.
    auto reads = [&recorder] {
        QStringList names;
        for (const BusRecorder::Message &m : recorder.messages()) {
            if (m.member == QLatin1String("Get") && m.body.contains(QLatin1String("AccessPolicy")))
                names << m.body.section(QLatin1Char('\''), 3, 3);
            else if (m.member == QLatin1String("GetForwardingHandle") || m.member == QLatin1String("RequestContactInfo"))
                names << m.member;
        }
        // Sorted because the calls may go out in any order; the expected list must therefore stay
        // in alphabetical order too.
        names.sort();
        return names;
    };
    const QStringList once{QStringLiteral("CallAccessPolicy"), QStringLiteral("ChatAccessPolicy"),
                           QStringLiteral("GetForwardingHandle"), QStringLiteral("RequestContactInfo")};
    QVERIFY(startStore(&store, &watcher, account));
    // Makes sure the calls sent so far have reached the recorder before they are listed.
    QVERIFY(recorder.sync());
    QCOMPARE(reads(), once);
    QVERIFY(loadAccountData(&store, &watcher));
    QVERIFY(recorder.sync());
    // The recorder has not been cleared, so a read sent a second time by loadAccountData() would
    // appear here as a duplicate name.
    QCOMPARE(reads(), once);
    QCOMPARE(store.callAccessPolicy(), 1u);
}

// A change the service announces after an early read was sent is newer than
// that read's answer, taken later.
void TestStoreReadiness::changeAfterAnEarlyRead()
{
    Tp::AccountPtr account = createAccount(QLatin1String(ZephraTest::DemoName), QLatin1String(ZephraTest::DemoPassword));
    QVERIFY(account);
    QuiboAccountSettingsStore store;
    StoreWatcher watcher(&store);
    QVERIFY(startStore(&store, &watcher, account));
    // The early read answered "no forwarding"; then the service changes it.
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetForwarding"),
                                  {QLatin1String(ZephraTest::DemoName), QStringLiteral("anna.berg")}));
    // The change must have reached the store before the data is loaded; otherwise the test would
    // not show that the older answer loses against it.
    QVERIFY(watcher.waitFor(QStringLiteral("callForwardingSettingsRetrieved")));
    QVERIFY(loadAccountData(&store, &watcher));
    QVERIFY(store.forwardingHandleValue() != 0);
    QCOMPARE(store.forwardingContact(), QStringLiteral("anna.berg"));
    // Forwarding belongs to the user on the service, and cleanup() does not reset it, so it is
    // switched off here for whatever runs next.
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetForwarding"), {QLatin1String(ZephraTest::DemoName), QString()}));
}

// The tests need an event loop for D-Bus but no display, so the main function creates no GUI
// application.
QTEST_GUILESS_MAIN(TestStoreReadiness)
#include "tst_storereadiness.moc"
