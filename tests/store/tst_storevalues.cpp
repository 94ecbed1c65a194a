// Every value the store reads from a live account, and every change the
// service announces afterwards.
#include "busrecorder.h"
#include "quiboaccountsettingsstore.h"
#include "storefixture.h"
#include "zephraclient.h"

#include "mlocale.h"

#include <TelepathyQt/Constants>
#include <TelepathyQt/Debug>
#include <TelepathyQt/PendingOperation>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace StoreTest;

namespace {

const QString Demo = QLatin1String(ZephraTest::DemoName);

// The image lies beside the service's seed file, whose path comes from the environment. If it
// cannot be read the result is empty, which valuesRead() rules out before it compares.
QByteArray demoAvatar()
{
    QFile file(QFileInfo(qEnvironmentVariable("QUIBO_SERVICE_SEED")).absolutePath()
               + QStringLiteral("/demo-avatar.jpg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The demo image with one byte changed: a new token, so no cached copy.
QByteArray otherImage(char mark)
{
    // The tests pass the marks 'a', 'b' and 'c', which gives each its own image, so that an image
    // cached for one cannot answer for another.
    QByteArray image = demoAvatar();
    image[image.size() / 2] = mark;
    return image;
}

// Changes the user's state in place. An empty image removes the entry altogether; any other is
// stored as base64 text, because JSON cannot hold raw bytes.
void setAvatar(QJsonObject &state, const QByteArray &image)
{
    if (image.isEmpty())
        state.remove(QStringLiteral("avatar"));
    else
        state[QStringLiteral("avatar")] = QJsonObject{{QStringLiteral("type"), QStringLiteral("image/jpeg")},
                                                      {QStringLiteral("data"), QString::fromLatin1(image.toBase64())}};
}

} // namespace

// All tests but avatarFromTheConnection() share one store that stays online, so they build on each
// other in the order declared. valuesRead() has to come first, since it expects the values the
// demo user starts with, and the later tests change them.
class TestStoreValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void valuesRead();
    void screenNameFollowsTheAccount();
    void avatarChanges_data();
    void avatarChanges();
    void balanceChanges();
    void forwardingChanges();
    void staleForwardingLookupDropped();
    void profileChangesOfTheSelfContact();
    void policyReadFailure();
    void avatarFromTheConnection_data();
    void avatarFromTheConnection();
    void secondRunAfterReconnecting();

private:
    Tp::AccountPtr mAccount;
    std::unique_ptr<QuiboAccountSettingsStore> mStore;
    std::unique_ptr<StoreWatcher> mWatcher;
};

// Starts the shared store and loads its data once.
void TestStoreValues::initTestCase()
{
    Tp::registerTypes();
    Tp::enableWarnings(true);
    // Pins the locale before the store formats a balance, so that the expected text does not
    // depend on the machine's settings.
    MLocale::setDefault(MLocale(QStringLiteral("en_GB")));
    QVERIFY(ZephraTest::resetService());
    mAccount = createAccount(Demo, QLatin1String(ZephraTest::DemoPassword));
    QVERIFY(mAccount);
    mStore.reset(new QuiboAccountSettingsStore);
    mWatcher.reset(new StoreWatcher(mStore.get()));
    QVERIFY(startStore(mStore.get(), mWatcher.get(), mAccount));
    QVERIFY(loadAccountData(mStore.get(), mWatcher.get()));
    QCOMPARE(mWatcher->count(QStringLiteral("blockedContactsRetrieved")), 1);
    // No forwarding: announced once, nothing looked up.
    QCOMPARE(mWatcher->count(QStringLiteral("callForwardingSettingsRetrieved")), 1);
}

void TestStoreValues::cleanupTestCase()
{
    // The watcher goes before the store it watches, and the store before the account it uses.
    mWatcher.reset();
    mStore.reset();
    removeAccounts();
}

// Runs before every test and data row. Settling comes before clearing, so that late signals of the
// previous test are dropped with the rest and not counted in the next one.
void TestStoreValues::init()
{
    QVERIFY(ZephraTest::controlOk(QStringLiteral("ClearFaults")));
    settle();
    mWatcher->events.clear();
}

void TestStoreValues::valuesRead()
{
    QuiboAccountSettingsStore &s = *mStore;
    QCOMPARE(s.connectionStatus(), QStringLiteral("Online"));
    QCOMPARE(s.screenName(), QStringLiteral("Demo User"));
    // The expected text is formatted by the same locale class and not written out, so the test
    // checks amount and currency without fixing the notation.
    QCOMPARE(s.accountBalance(), MLocale(QStringLiteral("en_GB")).formatCurrency(12.5, QStringLiteral("EUR")));
    QCOMPARE(s.chatAccessPolicy(), 0u);
    QCOMPARE(s.callAccessPolicy(), 1u);
    // A handle of 0 means that calls are not forwarded, and then there is no contact either.
    QCOMPARE(s.forwardingHandleValue(), 0u);
    QCOMPARE(s.forwardingContact(), QString());
    QCOMPARE(s.blockedContacts(), QStringList{QStringLiteral("spam.sender")});

    // Without this check a missing image file would make the next comparison one of two empty
    // arrays.
    QVERIFY(!demoAvatar().isEmpty());
    QCOMPARE(s.avatar().avatarData, demoAvatar());
    QCOMPARE(s.avatar().MIMEType, QStringLiteral("image/jpeg"));

    const QVariantMap profile = s.profileDetails();
    // A field's type becomes part of its key, so the numbers for "cell" and "work" stand side by
    // side as two entries. Fields with more than one value, such as the e-mail addresses, come as
    // a string list.
    QCOMPARE(profile.value(QStringLiteral("tel;cell")).toString(), QStringLiteral("+358401234567"));
    QCOMPARE(profile.value(QStringLiteral("tel;work")).toString(), QStringLiteral("+35891234567"));
    QCOMPARE(profile.value(QStringLiteral("email")).toStringList(),
             (QStringList{QStringLiteral("demo.user@example.org"), QStringLiteral("demo@work.example.com")}));
    // The address keeps all seven of its parts. The first two are empty but must stay, since the
    // meaning of each part depends on its position.
    QCOMPARE(profile.value(QStringLiteral("adr")).toStringList(),
             (QStringList{QString(), QString(), QStringLiteral("Esplanadi 1"), QStringLiteral("Helsinki"),
                          QStringLiteral("Uusimaa"), QStringLiteral("00130"), QStringLiteral("Finland")}));
    QCOMPARE(profile.value(QStringLiteral("bday")).toString(), QStringLiteral("1990-04-12"));
    QCOMPARE(profile.value(QStringLiteral("x-gender")).toString(), QStringLiteral("F"));
    // Only six keys are compared above; the total catches an entry that was lost or added beside
    // them.
    QCOMPARE(profile.size(), 8);
}

void TestStoreValues::screenNameFollowsTheAccount()
{
    QVERIFY(ZephraTest::controlOk(QStringLiteral("ClearFaults")));
    QVERIFY(changeDemo([](QJsonObject &s) { s[QStringLiteral("alias")] = QStringLiteral("Renamed Elsewhere"); }));
    QVERIFY(mWatcher->waitFor(QStringLiteral("screenNameRetrieved")));
    QCOMPARE(mStore->screenName(), QStringLiteral("Renamed Elsewhere"));
    // The first signal ends the wait, so a second one for the same change would be seen only after
    // settling.
    settle();
    QCOMPARE(mWatcher->count(QStringLiteral("screenNameRetrieved")), 1);
}

// Removing the image empties the store's avatar but is not announced, hence 0. That row also
// leaves the demo user without an image for the tests that follow.
void TestStoreValues::avatarChanges_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("announcements");

    QTest::newRow("new image") << otherImage('a') << 1;
    QTest::newRow("no image") << QByteArray() << 0;
}

void TestStoreValues::avatarChanges()
{
    QFETCH(QByteArray, image);
    QFETCH(int, announcements);

    LogCapture log;
    QVERIFY(changeDemo([&image](QJsonObject &s) { setAvatar(s, image); }));
    // Waits for the store's log line and not for a signal, because the row without an image emits
    // none. The texts must match the store's letter by letter, double spaces included.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Received  a proper image with type"))
                                 || log.contains(QStringLiteral("Received a  0 Avatar image")),
                             20000);
    settle();
    QCOMPARE(mWatcher->count(QStringLiteral("avatarRetrieved")), announcements);
    QCOMPARE(mStore->avatar().avatarData, image);
}

void TestStoreValues::balanceChanges()
{
    // The balance is sent as an amount and a number of decimals: 999 with 1 decimal is 99.9.
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetBalance"), {Demo, 999, 1u, QStringLiteral("USD")}));
    QVERIFY(mWatcher->waitFor(QStringLiteral("accountBalanceRetrieved")));
    QCOMPARE(mStore->accountBalance(), MLocale(QStringLiteral("en_GB")).formatCurrency(99.9, QStringLiteral("USD")));
    // With 10 decimals 1234567890 becomes 0.1234567890. A unit that is no currency code is put
    // after the plain number, and every decimal is kept.
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetBalance"), {Demo, 1234567890, 10u, QStringLiteral("credits")}));
    // The events were not cleared after the first change, so the second announcement brings the
    // count to 2.
    QVERIFY(mWatcher->waitFor(QStringLiteral("accountBalanceRetrieved"), 2));
    QCOMPARE(mStore->accountBalance(), QStringLiteral("0.1234567890 credits"));
}

// Switching forwarding on gives two announcements: first the handle with an empty contact, then
// the same handle with the contact that was looked up.
void TestStoreValues::forwardingChanges()
{
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetForwarding"), {Demo, QStringLiteral("anna.berg")}));
    QVERIFY(mWatcher->waitFor(QStringLiteral("callForwardingSettingsRetrieved"), 2));
    // This is a copy, so its handle can still be compared after the watcher's events are cleared
    // below.
    const QList<SignalRecorder::Event> events = mWatcher->named(QStringLiteral("callForwardingSettingsRetrieved"));
    QVERIFY(events.at(0).state.value(QStringLiteral("handle")).toUInt() != 0);
    QCOMPARE(events.at(0).state.value(QStringLiteral("forwardingContact")).toString(), QString());
    QCOMPARE(events.at(1).state.value(QStringLiteral("handle")).toUInt(), events.at(0).state.value(QStringLiteral("handle")).toUInt());
    QCOMPARE(events.at(1).state.value(QStringLiteral("forwardingContact")).toString(), QStringLiteral("anna.berg"));

    // Read again: the contact is cleared with the read and looked up anew.
    mWatcher->events.clear();
    mStore->getCallForwardingHandle();
    QVERIFY(mWatcher->waitFor(QStringLiteral("callForwardingSettingsRetrieved"), 2));
    QCOMPARE(mWatcher->events.at(0).state.value(QStringLiteral("forwardingContact")).toString(), QString());
    QCOMPARE(mWatcher->events.at(0).state.value(QStringLiteral("handle")).toUInt(), events.at(0).state.value(QStringLiteral("handle")).toUInt());
    QCOMPARE(mWatcher->events.at(1).state.value(QStringLiteral("forwardingContact")).toString(), QStringLiteral("anna.berg"));

    // Off again: one announcement, no lookup.
    mWatcher->events.clear();
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetForwarding"), {Demo, QString()}));
    QVERIFY(mWatcher->waitFor(QStringLiteral("callForwardingSettingsRetrieved")));
    // Gives a wrongly started lookup time to announce itself before the count.
    settle();
    QCOMPARE(mWatcher->count(QStringLiteral("callForwardingSettingsRetrieved")), 1);
    QCOMPARE(mStore->forwardingHandleValue(), 0u);
    QCOMPARE(mStore->forwardingContact(), QString());
}

void TestStoreValues::staleForwardingLookupDropped()
{
    // A number the roster does not know is looked up on the service, slowly;
    // forwarding is switched off meanwhile.
    LogCapture log;
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetFault"),
                                  {QStringLiteral("GetContactAttributes"), QString(), QString(), 500u, 1}));
    // Switched off before the store has even asked: the change is on its way
    // to the store ahead of the lookup's answer.
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetForwarding"), {Demo, QStringLiteral("+358401234567")}));
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetForwarding"), {Demo, QString()}));
    // The two announcements are the handle arriving and the handle going back to 0. A third would
    // be the late lookup being applied.
    QVERIFY(mWatcher->waitFor(QStringLiteral("callForwardingSettingsRetrieved"), 2));
    // Waits until the answer of the slow lookup has reached the store. Without this the checks
    // below could pass merely because the answer was still on its way.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("No. of contacts found")), 20000);
    settle();
    // Shows that the answer was received and discarded because the handle it belonged to is no
    // longer the current one.
    QVERIFY(log.contains(QStringLiteral("Dropped the contact of an earlier forwarding handle")));
    QCOMPARE(mWatcher->count(QStringLiteral("callForwardingSettingsRetrieved")), 2);
    QCOMPARE(mStore->forwardingHandleValue(), 0u);
    QCOMPARE(mStore->forwardingContact(), QString());
}

// Adds one field and replaces another in a single change, then checks that the store shows both
// and has kept the rest.
void TestStoreValues::profileChangesOfTheSelfContact()
{
    QVERIFY(changeDemo([](QJsonObject &s) {
        QJsonArray profile = s.value(QStringLiteral("profile")).toArray();
        // The parameter "type=home" turns the field "tel" into the key "tel;home" in the store.
        profile.append(profileField(QStringLiteral("tel"), {QStringLiteral("type=home")}, {QStringLiteral("+3589555")}));
        for (int i = 0; i < profile.size(); ++i) {
            if (profile.at(i).toObject().value(QStringLiteral("name")) == QLatin1String("note"))
                profile[i] = profileField(QStringLiteral("note"), {}, {QStringLiteral("changed")});
        }
        s[QStringLiteral("profile")] = profile;
    }));
    QVERIFY(mWatcher->waitFor(QStringLiteral("profileDetailsRetrieved")));
    const QVariantMap profile = mStore->profileDetails();
    QCOMPARE(profile.value(QStringLiteral("note")).toString(), QStringLiteral("changed"));
    QCOMPARE(profile.value(QStringLiteral("tel;home")).toString(), QStringLiteral("+3589555"));
    // The two e-mail addresses were not touched and must still be there, neither lost nor doubled
    // by the update.
    QCOMPARE(profile.value(QStringLiteral("email")).toStringList().size(), 2);
}

void TestStoreValues::policyReadFailure()
{
    BusRecorder recorder;
    QVERIFY(recorder.start());
    LogCapture log;
    // The fault names one property, so only the chat policy fails and the call policy read beside
    // it still gets its value. It is used up by one call, which lets the later read succeed.
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetFault"),
                                  {QStringLiteral("Get.ChatAccessPolicy"), QString(TP_QT_ERROR_NETWORK_ERROR),
                                   QStringLiteral("no answer"), 0u, 1}));
    mStore->getQuiboPrivacyPolicies();
    QVERIFY(mWatcher->waitFor(QStringLiteral("chatAccessPolicyRetrieved")));
    QVERIFY(mWatcher->waitFor(QStringLiteral("callAccessPolicyRetrieved")));
    // Shown as not available, not as "anyone".
    QCOMPARE(mStore->chatAccessPolicy(), QuiboAccountSettingsStore::PolicyNotAvailable);
    QCOMPARE(mStore->callAccessPolicy(), 1u);

    // The view hands the value back unchanged: nothing of it is sent.
    recorder.clear();
    mStore->setChatAccessPolicy(mStore->chatAccessPolicy());
    QVERIFY(commit(mStore.get()));
    QVERIFY(recorder.sync());
    // The value for "not available" is no policy the service could be given, so no property may be
    // set; the store only writes the log line checked next.
    QCOMPARE(recorder.messages(QStringLiteral("Set")).size(), 0);
    QVERIFY(log.contains(QStringLiteral("Failed to store Chat Access Policy")));

    // Read again once the service answers.
    mStore->getQuiboPrivacyPolicies();
    // The second announcement of this test, since the events are not cleared between the two
    // reads.
    QVERIFY(mWatcher->waitFor(QStringLiteral("chatAccessPolicyRetrieved"), 2));
    QCOMPARE(mStore->chatAccessPolicy(), 0u);
}

void TestStoreValues::avatarFromTheConnection_data()
{
    QTest::addColumn<bool>("requestFails");
    QTest::newRow("connection has the image") << false;
    QTest::newRow("connection refuses") << true;
}

// Uses its own store, user and account, so that the shared store is left alone.
void TestStoreValues::avatarFromTheConnection()
{
    QFETCH(bool, requestFails);

    // A user of its own whose image Mission Control cannot fetch, so the
    // account holds none and the store asks the connection.
    const QString name = requestFails ? QStringLiteral("avatar.two") : QStringLiteral("avatar.one");
    const QString password = QStringLiteral("Avatar-Pass-1");
    QVERIFY(ZephraTest::controlOk(QStringLiteral("AddUser"), {name, password, name + QStringLiteral("@example.org")}));
    const QByteArray image = otherImage(requestFails ? 'c' : 'b');
    QVERIFY(changeUser(name, [&image](QJsonObject &s) { setAvatar(s, image); }));
    // Fails the call with the plural name, RequestAvatars, while the store's own request uses the
    // singular RequestAvatar and fails only in the second row. Both faults must be set before the
    // account is created, as the image is asked for once it is online.
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetFault"), {QStringLiteral("RequestAvatars"),
                                                               QString(TP_QT_ERROR_NOT_AVAILABLE), QString(), 0u, -1}));
    if (requestFails)
        QVERIFY(ZephraTest::controlOk(QStringLiteral("SetFault"), {QStringLiteral("RequestAvatar"),
                                                                   QString(TP_QT_ERROR_NOT_AVAILABLE), QString(), 0u, -1}));
    Tp::AccountPtr account = createAccount(name, password);
    QVERIFY(account);

    LogCapture log;
    QuiboAccountSettingsStore store;
    StoreWatcher watcher(&store);
    QVERIFY(startStore(&store, &watcher, account));
    store.getAvatar();
    QVERIFY(watcher.waitFor(QStringLiteral("avatarRetrieved")));
    // The first announcement carries the account's empty image; only after it does the answer of
    // the connection follow, if there is one.
    QCOMPARE(watcher.named(QStringLiteral("avatarRetrieved")).first().state.value(QStringLiteral("avatarBytes")).toInt(), 0);
    QVERIFY(log.contains(QStringLiteral("Got a 0 Avatar image")));
    // A refused request must leave the empty image in place and add no announcement. No signal
    // marks that end, so the log line is waited for.
    if (requestFails) {
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Request Avatar didnot yield any avatar")), 20000);
        settle();
        QCOMPARE(watcher.count(QStringLiteral("avatarRetrieved")), 1);
        QCOMPARE(store.avatar().avatarData, QByteArray());
    } else {
        QVERIFY(watcher.waitFor(QStringLiteral("avatarRetrieved"), 2));
        QCOMPARE(store.avatar().avatarData, image);
        QCOMPARE(store.avatar().MIMEType, QStringLiteral("image/jpeg"));
    }
    QVERIFY(ZephraTest::controlOk(QStringLiteral("ClearFaults")));
    // The spy is attached before the removal starts. Waiting for the end leaves only the shared
    // demo account for the next test.
    QSignalSpy removed(account.data(), &Tp::Account::removed);
    account->remove();
    QVERIFY(removed.wait());
}

// Checks that neither a new connection nor a repeated load makes the store listen twice to the
// same change, which would show as doubled announcements.
void TestStoreValues::secondRunAfterReconnecting()
{
    QVERIFY(ZephraTest::controlOk(QStringLiteral("EndConnections"),
                                  {QString(TP_QT_ERROR_NETWORK_ERROR), uint(Tp::ConnectionStatusReasonNetworkError)}));
    QVERIFY(mWatcher->waitFor(QStringLiteral("connectionStateChanged")));
    if (!mAccount->isOnline())
        mAccount->reconnect();
    QVERIFY(mWatcher->waitFor(QStringLiteral("initComplete")));
    // Once for the new connection, and once more as after a repeated initComplete().
    QVERIFY(loadAccountData(mStore.get(), mWatcher.get()));
    QVERIFY(loadAccountData(mStore.get(), mWatcher.get()));
    // The single blocked contact must not be added again by the second load, although each load
    // announces the list.
    QCOMPARE(mStore->blockedContacts(), QStringList{QStringLiteral("spam.sender")});
    QCOMPARE(mWatcher->count(QStringLiteral("blockedContactsRetrieved")), 2);

    mWatcher->events.clear();
    // From here on one change of each kind is made and its announcement awaited; the counts are
    // compared together at the end.
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetBalance"), {Demo, 100, 2u, QStringLiteral("EUR")}));
    QVERIFY(mWatcher->waitFor(QStringLiteral("accountBalanceRetrieved")));
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetForwarding"), {Demo, QStringLiteral("mikko.salo")}));
    QVERIFY(mWatcher->waitFor(QStringLiteral("callForwardingSettingsRetrieved"), 2));
    QVERIFY(changeDemo([](QJsonObject &s) { s[QStringLiteral("alias")] = QStringLiteral("Once More"); }));
    QVERIFY(mWatcher->waitFor(QStringLiteral("screenNameRetrieved")));
    QVERIFY(changeDemo([](QJsonObject &s) {
        QJsonArray profile = s.value(QStringLiteral("profile")).toArray();
        profile.append(profileField(QStringLiteral("url"), {}, {QStringLiteral("https://example.org/new")}));
        s[QStringLiteral("profile")] = profile;
    }));
    QVERIFY(mWatcher->waitFor(QStringLiteral("profileDetailsRetrieved")));
    // A doubled announcement may come later than the one waited for, so all counts are taken only
    // after settling.
    settle();
    QCOMPARE(mWatcher->count(QStringLiteral("accountBalanceRetrieved")), 1);
    // Two is the normal number for one change: the handle first, then its contact.
    QCOMPARE(mWatcher->count(QStringLiteral("callForwardingSettingsRetrieved")), 2);
    QCOMPARE(mWatcher->count(QStringLiteral("screenNameRetrieved")), 1);
    QCOMPARE(mWatcher->count(QStringLiteral("profileDetailsRetrieved")), 1);
}

QTEST_GUILESS_MAIN(TestStoreValues)
#include "tst_storevalues.moc"
