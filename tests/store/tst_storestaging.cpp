// What the user staged survives what the service announces and reconnections,
// every commit ends in one outcome, and a failed setting stays staged.
#include "busrecorder.h"
#include "quiboaccountsettingsstore.h"
#include "storefixture.h"
#include "zephraclient.h"

#include "mlocale.h"

#include <TelepathyQt/Constants>
#include <TelepathyQt/Debug>
#include <TelepathyQt/PendingOperation>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace StoreTest;

namespace {

const QString Demo = QLatin1String(ZephraTest::DemoName);

// Encodes a plain 64 by 64 image in memory. stagedValueWins() uses two colours so that the staged
// bytes differ from the live ones.
QByteArray jpeg(const QColor &color)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The form in which the service's state holds an avatar: the type and the bytes as base64. The
// same encoding of the staged bytes is compared with the service's text later, so the picture has
// to arrive there byte for byte.
QJsonObject avatarState(const QByteArray &image)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("image/jpeg")},
                       {QStringLiteral("data"), QString::fromLatin1(image.toBase64())}};
}

// Asks the service afresh on each call and not the store. It also returns false when the contact
// is not in the roster, so a test must see true before it can take false as proof of unblocking.
bool spamBlocked()
{
    const QJsonArray roster = userState(Demo).value(QStringLiteral("roster")).toArray();
    for (const QJsonValue &entry : roster) {
        if (entry.toObject().value(QStringLiteral("id")).toString() == QLatin1String("spam.sender"))
            return entry.toObject().value(QStringLiteral("blocked")).toBool();
    }
    return false;
}

// Returns the first value of the first "note" field, or an empty string if there is none. With two
// such fields the second would go unnoticed.
QString profileNote(const QJsonObject &state)
{
    for (const QJsonValue &f : state.value(QStringLiteral("profile")).toArray()) {
        if (f.toObject().value(QStringLiteral("name")).toString() == QLatin1String("note"))
            return f.toObject().value(QStringLiteral("values")).toArray().at(0).toString();
    }
    return QString();
}

// Reduces recorded messages to the settings they change, in the order they were sent. Other calls,
// such as RequestHandles, are left out, so tests can compare the whole list.
QStringList settingMembers(const QList<BusRecorder::Message> &messages)
{
    QStringList members;
    for (const BusRecorder::Message &m : messages) {
        // A property Set is named by its property, which is the second quoted text of the body.
        // Splitting ('iface', 'Nickname', <'x'>) at the quotes gives "(" as part 0, iface as 1,
        // the comma as 2 and Nickname as 3.
        if (m.member == QLatin1String("Set"))
            members << m.body.section(QLatin1Char('\''), 3, 3);
        else if (m.member == QLatin1String("SetForwardingHandle") || m.member == QLatin1String("UnblockContacts")
                 || m.member == QLatin1String("SetContactInfo") || m.member == QLatin1String("SetAliases"))
            members << m.member;
    }
    return members;
}

} // namespace

// Stages changes in a store, disturbs it with live changes, lost connections or slow answers, then
// commits and compares three things: the reported outcome, the calls seen on the bus and the state
// the service holds. The account is signed in once and shared, while init() opens a store for each
// test or row and cleanup() closes it. Expected lists of failed settings and of calls follow the
// store's commit order, so changing that order means changing them too.
class TestStoreStaging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void stagedValueWins_data();
    void stagedValueWins();
    void offlineCommitFailsAndRetries();
    void slowService_data();
    void slowService();
    void profileKeepsWhatItDoesNotEdit();
    void secondCommitWaitsForTheFirst();
    void staleUnblockingListDropped();

private:
    bool reconnect();
    uint verifiedHandle(const QString &identifier);

    // Holds the shared account together with the store and watcher of the running test, which are
    // valid between init() and cleanup().
    DemoStore mDemo;
    // Started once for the class. Tests call sync() before clear() or messages(), so that calls
    // already made are not still on their way when the list is emptied or read.
    BusRecorder mRecorder;
};

void TestStoreStaging::initTestCase()
{
    QVERIFY(mDemo.signIn(QStringLiteral("en_GB")));
    QVERIFY(mRecorder.start());
}

void TestStoreStaging::cleanupTestCase()
{
    removeAccounts();
}

// Faults go first, since a leftover one could disturb the reconnection. A test may end with the
// account offline, so it is brought back before the store opens; the store then starts on a
// connected account.
void TestStoreStaging::init()
{
    QVERIFY(ZephraTest::controlOk(QStringLiteral("ClearFaults")));
    if (!mDemo.account->isOnline()) {
        mDemo.account->reconnect();
        QVERIFY(waitForStatus(mDemo.account, Tp::ConnectionStatusConnected));
    }
    QVERIFY(mDemo.open(&mRecorder));
}

// Staged changes go with the store. The row "never answers" of slowService() ends with one still
// staged, which must not reach the next test.
void TestStoreStaging::cleanup()
{
    mDemo.close();
}

// Drops the connection, waits until the store is ready again and loads its data anew. Returns
// false as soon as one of these steps fails.
bool TestStoreStaging::reconnect()
{
    // Counted before the connection ends: the watcher still holds earlier initComplete events, and
    // the wait below has to be for one more than these.
    const int before = mDemo.watcher->count(QStringLiteral("initComplete"));
    if (!ZephraTest::controlOk(QStringLiteral("EndConnections"),
                               {QString(TP_QT_ERROR_NETWORK_ERROR), uint(Tp::ConnectionStatusReasonNetworkError)}))
        return false;
    if (!mDemo.watcher->waitFor(QStringLiteral("connectionStateChanged")))
        return false;
    // Mission Control may have reconnected by itself already, in which case no request is made.
    if (!mDemo.account->isOnline())
        mDemo.account->reconnect();
    return mDemo.watcher->waitFor(QStringLiteral("initComplete"), before + 1)
        && loadAccountData(mDemo.store.get(), mDemo.watcher.get());
}

// Turns an identifier into the number that setForwardingHandle() takes. The answer comes as a
// signal, and 0 stands for no answer in time, so callers check for it before staging.
uint TestStoreStaging::verifiedHandle(const QString &identifier)
{
    // Earlier answers stay in the watcher's list, so the wait is for one more than now and the
    // newest is read.
    const int before = mDemo.watcher->count(QStringLiteral("forwardingHandle"));
    mDemo.store->verifyCallForwardingIdentifier(identifier);
    if (!mDemo.watcher->waitFor(QStringLiteral("forwardingHandle"), before + 1))
        return 0;
    return mDemo.watcher->named(QStringLiteral("forwardingHandle")).last().arguments.value(0).toUInt();
}

// The row name is also the key for the branches in the test, and for the two policies the name of
// the value in the service's state. A new row needs a branch of its own there.
void TestStoreStaging::stagedValueWins_data()
{
    QTest::addColumn<QString>("setting");
    for (const char *setting :
         {"screenName", "forwarding", "chatAccessPolicy", "callAccessPolicy", "avatar", "unblock", "profile"})
        QTest::newRow(setting) << QString::fromLatin1(setting);
}

// The staged value must be what the store shows after the service has changed the same setting and
// again after a reconnection. The commit must then succeed, leave nothing staged and put the
// staged value on the service in place of the live one.
void TestStoreStaging::stagedValueWins()
{
    QFETCH(QString, setting);
    QuiboAccountSettingsStore *s = mDemo.store.get();
    const QByteArray staged = jpeg(Qt::darkGreen);
    const QByteArray live = jpeg(Qt::red);
    uint forwardTo = 0;
    // Set by the branch for the setting and called twice below, before and after the reconnection.
    // Calling it unset would throw std::bad_function_call.
    std::function<bool()> shows;

    // Stage, then the service changes the same value on its own.
    if (setting == QLatin1String("screenName")) {
        s->setScreenName(QStringLiteral("Staged Name"));
        shows = [s] { return s->screenName() == QLatin1String("Staged Name"); };
        QVERIFY(changeDemo([](QJsonObject &st) { st[QStringLiteral("alias")] = QStringLiteral("Live Name"); }));
        // The check further down proves something only once the live value has reached the store,
        // hence the wait for its signal.
        QVERIFY(mDemo.watcher->waitFor(QStringLiteral("screenNameRetrieved")));
    } else if (setting == QLatin1String("forwarding")) {
        forwardTo = verifiedHandle(QStringLiteral("anna.berg"));
        QVERIFY(forwardTo != 0);
        s->setForwardingHandle(forwardTo);
        // The number and the contact's name must both follow the staged choice; a store that kept
        // the number but showed the live name would fail here.
        shows = [s, forwardTo] {
            return s->forwardingHandleValue() == forwardTo && s->forwardingContact() == QLatin1String("anna.berg");
        };
        QVERIFY(ZephraTest::controlOk(QStringLiteral("SetForwarding"), {Demo, QStringLiteral("mikko.salo")}));
        QVERIFY(mDemo.watcher->waitFor(QStringLiteral("callForwardingSettingsRetrieved"), 2));
    } else if (setting == QLatin1String("chatAccessPolicy") || setting == QLatin1String("callAccessPolicy")) {
        const bool chat = setting == QLatin1String("chatAccessPolicy");
        const uint now = chat ? s->chatAccessPolicy() : s->callAccessPolicy();
        // Picks a value that differs from the current one, so that a real change is staged: 0
        // becomes 1, while 1 or 2 becomes 0.
        const uint wanted = now == 0 ? 1 : 0;
        chat ? s->setChatAccessPolicy(wanted) : s->setCallAccessPolicy(wanted);
        shows = [s, chat, wanted] { return (chat ? s->chatAccessPolicy() : s->callAccessPolicy()) == wanted; };
        // No announcement for policies: the re-read below is their live change.
    } else if (setting == QLatin1String("avatar")) {
        s->setAvatar(staged, QStringLiteral("image/jpeg"));
        shows = [s, staged] { return s->avatar().avatarData == staged; };
        QVERIFY(changeDemo([live](QJsonObject &st) { st[QStringLiteral("avatar")] = avatarState(live); }));
        QVERIFY(mDemo.watcher->waitFor(QStringLiteral("avatarRetrieved")));
    } else if (setting == QLatin1String("unblock")) {
        // The contact has to be blocked at this point, or the check after the commit would pass
        // without anything having been unblocked.
        QVERIFY(spamBlocked());
        s->setContactsToUnblock({QStringLiteral("spam.sender")});
        // This branch checks no displayed value. Its proof is the service's roster after the
        // commit, which shows that the staged list outlived the reconnection.
        shows = [] { return true; };
    } else if (setting == QLatin1String("profile")) {
        QVariantMap profile = s->profileDetails();
        profile.insert(QStringLiteral("note"), QStringLiteral("staged note"));
        s->setProfileDetails(profile);
        shows = [s] { return s->profileDetails().value(QStringLiteral("note")) == QLatin1String("staged note"); };
        // Rebuilds the profile without the old note and appends the live one. That leaves a single
        // note field, which matters because profileNote() stops at the first.
        QVERIFY(changeDemo([](QJsonObject &st) {
            QJsonArray fields;
            for (const QJsonValue &f : st.value(QStringLiteral("profile")).toArray()) {
                if (f.toObject().value(QStringLiteral("name")).toString() != QLatin1String("note"))
                    fields << f;
            }
            fields << profileField(QStringLiteral("note"), {}, {QStringLiteral("live note")});
            st[QStringLiteral("profile")] = fields;
        }));
        QVERIFY(mDemo.watcher->waitFor(QStringLiteral("profileDetailsRetrieved")));
    }
    QVERIFY(shows());

    // A reconnection reads everything again.
    QVERIFY(reconnect());
    QVERIFY(shows());

    bool ok = false;
    QStringList failed;
    QVERIFY(commit(s, &ok, &failed));
    QVERIFY2(ok, qPrintable(failed.join(QLatin1Char(' '))));
    QVERIFY(!s->hasStagedChanges());

    // Taken once after the commit and enough for the settings compared directly. The avatar is
    // polled for up to 20 seconds with a fresh state each time, as it may reach the service after
    // the commit has ended.
    const QJsonObject state = userState(Demo);
    if (setting == QLatin1String("screenName"))
        QCOMPARE(state.value(QStringLiteral("alias")).toString(), QStringLiteral("Staged Name"));
    else if (setting == QLatin1String("forwarding"))
        QCOMPARE(state.value(QStringLiteral("forwarding")).toString(), QStringLiteral("anna.berg"));
    else if (setting == QLatin1String("chatAccessPolicy"))
        QCOMPARE(uint(state.value(setting).toInt()), s->chatAccessPolicy());
    else if (setting == QLatin1String("callAccessPolicy"))
        QCOMPARE(uint(state.value(setting).toInt()), s->callAccessPolicy());
    else if (setting == QLatin1String("avatar"))
        QTRY_COMPARE_WITH_TIMEOUT(userState(Demo).value(QStringLiteral("avatar")).toObject()
                                      .value(QStringLiteral("data")).toString(),
                                  QString::fromLatin1(staged.toBase64()), 20000);
    else if (setting == QLatin1String("unblock"))
        QVERIFY(!spamBlocked());
    else if (setting == QLatin1String("profile"))
        QCOMPARE(profileNote(state), QStringLiteral("staged note"));
}

// Five settings are staged, then the connection is lost. The first commit may store just the one
// that belongs to the account; the second, back online, must send the other four and not repeat
// the first.
void TestStoreStaging::offlineCommitFailsAndRetries()
{
    mDemo.store->setScreenName(QStringLiteral("Offline Name"));
    mDemo.store->setChatAccessPolicy(1);
    mDemo.store->setCallAccessPolicy(1);
    mDemo.store->setContactsToUnblock({QStringLiteral("mikko.salo")});
    QVariantMap profile = mDemo.store->profileDetails();
    profile.insert(QStringLiteral("note"), QStringLiteral("written offline"));
    mDemo.store->setProfileDetails(profile);

    QVERIFY(ZephraTest::controlOk(QStringLiteral("EndConnections"),
                                  {QString(TP_QT_ERROR_NETWORK_ERROR), uint(Tp::ConnectionStatusReasonNetworkError)}));
    QVERIFY(mDemo.watcher->waitFor(QStringLiteral("connectionStateChanged")));
    QCOMPARE(mDemo.store->connectionStatus(), QStringLiteral("Offline"));
    // Emptied after the loss is known, so that the list below holds what the commit itself sends.
    mRecorder.clear();
    bool ok = true;
    QStringList failed;
    QVERIFY(commit(mDemo.store.get(), &ok, &failed));
    QVERIFY(!ok);
    // The account keeps the screen name for the next connection; everything
    // that needs the connection fails and stays staged.
    QCOMPARE(failed, (QStringList{QStringLiteral("chatAccessPolicy"), QStringLiteral("callAccessPolicy"),
                                  QStringLiteral("unblock"), QStringLiteral("profile")}));
    QVERIFY(mRecorder.sync());
    // The four failed settings do not show up among the calls at all. The one that does is the
    // Nickname property, set on the account, which needs no connection.
    QCOMPARE(settingMembers(mRecorder.messages()), QStringList{QStringLiteral("Nickname")});
    // A failed commit must not bring back the old values: the store goes on showing what the user
    // staged.
    QCOMPARE(mDemo.store->chatAccessPolicy(), 1u);
    QCOMPARE(mDemo.store->profileDetails().value(QStringLiteral("note")).toString(), QStringLiteral("written offline"));

    // Back online: the retry sends what failed, and only that.
    if (!mDemo.account->isOnline())
        mDemo.account->reconnect();
    QVERIFY(mDemo.watcher->waitFor(QStringLiteral("initComplete")));
    QVERIFY(loadAccountData(mDemo.store.get(), mDemo.watcher.get()));
    QVERIFY(mRecorder.sync());
    // Leaves out the traffic of reconnecting and reloading, so that just the calls of the retry
    // are compared.
    mRecorder.clear();
    QVERIFY(commit(mDemo.store.get(), &ok, &failed));
    QVERIFY2(ok, qPrintable(failed.join(QLatin1Char(' '))));
    QVERIFY(mRecorder.sync());
    // The same order as the list of failures above, with the profile sent as SetContactInfo.
    // Nickname is absent because the first commit already stored it.
    QCOMPARE(settingMembers(mRecorder.messages()),
             (QStringList{QStringLiteral("ChatAccessPolicy"), QStringLiteral("CallAccessPolicy"),
                          QStringLiteral("UnblockContacts"), QStringLiteral("SetContactInfo")}));
    const QJsonObject state = userState(Demo);
    QCOMPARE(state.value(QStringLiteral("chatAccessPolicy")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("callAccessPolicy")).toInt(), 1);
    QCOMPARE(profileNote(state), QStringLiteral("written offline"));
    // The retry sent no name, so this one got to the service before it, with the account's new
    // connection.
    QCOMPARE(state.value(QStringLiteral("alias")).toString(), QStringLiteral("Offline Name"));
}

void TestStoreStaging::slowService_data()
{
    QTest::addColumn<uint>("delayMs");
    QTest::addColumn<bool>("stored");
    // Lies under the commit limit of 5000 ms set in the test, so the late answer still counts as
    // success.
    QTest::newRow("answers after 3 s") << 3000u << true;
    // Ten minutes are far beyond both the 5 second limit and the 30 seconds the test waits, so the
    // commit has to end by its own limit.
    QTest::newRow("never answers") << 600000u << false;
}

void TestStoreStaging::slowService()
{
    QFETCH(uint, delayMs);
    QFETCH(bool, stored);
    // Looked up before the commit, so that the delayed SetForwardingHandle is the slow step and
    // not the search for the contact.
    const uint handle = verifiedHandle(QStringLiteral("lena.fischer"));
    QVERIFY(handle != 0);
    mDemo.store->setCommitTimeout(5000);
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetFault"),
                                  {QStringLiteral("SetForwardingHandle"), QString(), QString(), delayMs, 1}));
    mDemo.store->setForwardingHandle(handle);
    // Commits after the forwarding. Its absence from the failures shows that a step given up does
    // not stop the ones behind it.
    mDemo.store->setChatAccessPolicy(0);

    // The event loop keeps running while the service takes its time.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    QElapsedTimer elapsed;
    elapsed.start();
    // Set to the opposite of what the row expects, so that an outcome never written by commit() is
    // noticed.
    bool ok = !stored;
    QStringList failed;
    QVERIFY(commit(mDemo.store.get(), &ok, &failed, 30000));
    ticker.stop();
    QCOMPARE(ok, stored);
    // At one tick every 10 ms, 3 seconds allow about 300 and 5 seconds about 500. Asking for more
    // than 50 leaves room for a slow machine, while a commit that blocked the thread would stay
    // far below.
    QVERIFY2(ticks > 50, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(elapsed.elapsed())));
    if (stored) {
        QVERIFY(failed.isEmpty());
        QCOMPARE(userState(Demo).value(QStringLiteral("forwarding")).toString(), QStringLiteral("lena.fischer"));
    } else {
        // Given up after the limit; the policy after it still went out.
        QCOMPARE(failed, QStringList{QStringLiteral("forwarding")});
        // The handle is still shown and staged after the limit, so the user's choice can be
        // committed again.
        QCOMPARE(mDemo.store->forwardingHandleValue(), handle);
        QVERIFY(mDemo.store->hasStagedChanges());
    }
}

// The service holds fields with parameters, several parts, a repeated name and an unusual name.
// Changing the note alone must leave the others as they were, in the same order and with their
// empty parts.
void TestStoreStaging::profileKeepsWhatItDoesNotEdit()
{
    const QJsonArray held{
        profileField(QStringLiteral("adr"), {QStringLiteral("X-ISO-COUNTRY=FI")},
              {QString(), QString(), QStringLiteral("Esplanadi 1"), QStringLiteral("Helsinki"),
               QStringLiteral("Uusimaa"), QStringLiteral("00130"), QStringLiteral("Finland")}),
        profileField(QStringLiteral("email"), {}, {QStringLiteral("demo@example.org")}),
        profileField(QStringLiteral("n"), {}, {QStringLiteral("User"), QStringLiteral("Demo"), QString(), QString(), QString()}),
        profileField(QStringLiteral("note"), {}, {QStringLiteral("before")}),
        profileField(QStringLiteral("org"), {}, {QStringLiteral("Quibo Oy"), QStringLiteral("Support")}),
        profileField(QStringLiteral("tel"), {QStringLiteral("type=fax")}, {QStringLiteral("+35891234567")}),
        profileField(QStringLiteral("tel"), {}, {QStringLiteral("+35840111222")}),
        profileField(QStringLiteral("tel"), {QStringLiteral("type=cell")}, {QStringLiteral("+35840333444")}),
        profileField(QStringLiteral("x-foo"), {QStringLiteral("type=bar")}, {QStringLiteral("one"), QStringLiteral("two")}),
    };
    QVERIFY(changeDemo([held](QJsonObject &st) { st[QStringLiteral("profile")] = held; }));
    QVERIFY(mDemo.watcher->waitFor(QStringLiteral("profileDetailsRetrieved")));
    // Of the three "tel" fields, the one with type=cell must be picked for the mobile number,
    // although it comes last.
    const QVariantMap shown = mDemo.store->profileDetails();
    // The fax number is not the mobile number.
    QCOMPARE(shown.value(QStringLiteral("tel;cell")).toString(), QStringLiteral("+35840333444"));

    QVariantMap edited = shown;
    edited.insert(QStringLiteral("note"), QStringLiteral("after"));
    mDemo.store->setProfileDetails(edited);
    bool ok = false;
    QStringList failed;
    QVERIFY(commit(mDemo.store.get(), &ok, &failed));
    QVERIFY2(ok, qPrintable(failed.join(QLatin1Char(' '))));

    QJsonArray expected = held;
    // Counts from zero in the list above: adr is 0, email 1, n 2 and note 3. A field added in
    // front of the note moves this index.
    expected[3] = profileField(QStringLiteral("note"), {}, {QStringLiteral("after")});
    const QJsonArray now = userState(Demo).value(QStringLiteral("profile")).toArray();
    // The loop runs over the expected fields and would not notice additional ones, so the sizes
    // are compared first.
    QCOMPARE(now.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(now.at(i).toObject(), expected.at(i).toObject());
}

// The first commit is held up at the forwarding while a screen name is staged and a second commit
// requested. The second must wait its turn, report an outcome of its own and send nothing that the
// first has sent.
void TestStoreStaging::secondCommitWaitsForTheFirst()
{
    const uint handle = verifiedHandle(QStringLiteral("mikko.salo"));
    QVERIFY(handle != 0);
    // The answer takes a second, which is the time the test has to stage the name and ask for the
    // second commit.
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetFault"),
                                  {QStringLiteral("SetForwardingHandle"), QString(), QString(), 1000u, 1}));
    mDemo.store->setForwardingHandle(handle);
    mDemo.store->setCallAccessPolicy(1);
    QSignalSpy outcomes(mDemo.store.get(), &QuiboAccountSettingsStore::settingsStored);
    Tp::PendingOperation *first = mDemo.store->storeSettings();
    // Connected before the event loop runs again, so the signal cannot be missed. Telepathy-Qt
    // operations delete themselves after finishing, so from then on the test reads the spies and
    // not the pointers.
    QSignalSpy firstDone(first, &Tp::PendingOperation::finished);
    // Staged while the first commit waits for the service: its turn for the
    // screen name has passed, so the second commit sends it, and only it.
    QVERIFY(mRecorder.sync());
    // Once this call is on the bus, the first commit is past the screen name, which comes earlier
    // in the order. Staging it sooner could let the first commit take it along.
    QTRY_VERIFY_WITH_TIMEOUT(!mRecorder.messages(QStringLiteral("SetForwardingHandle")).isEmpty(), 10000);
    mDemo.store->setScreenName(QStringLiteral("Second Commit"));
    Tp::PendingOperation *second = mDemo.store->storeSettings();
    QSignalSpy secondDone(second, &Tp::PendingOperation::finished);
    // Waiting for the second is enough: the first must be finished by then, which the next check
    // confirms.
    QVERIFY(secondDone.wait(30000));
    QCOMPARE(firstDone.count(), 1);
    QCOMPARE(outcomes.count(), 2);
    QVERIFY(outcomes.at(0).at(0).toBool());
    QVERIFY(outcomes.at(1).at(0).toBool());
    QVERIFY(mRecorder.sync());
    // The first two calls come from the first commit, the last two from the second. One screen
    // name gives two calls while online, Nickname on the account and SetAliases on the connection;
    // offlineCommitFailsAndRetries() sees just the first of them.
    QCOMPARE(settingMembers(mRecorder.messages()),
             (QStringList{QStringLiteral("SetForwardingHandle"), QStringLiteral("CallAccessPolicy"),
                          QStringLiteral("Nickname"), QStringLiteral("SetAliases")}));
}

void TestStoreStaging::staleUnblockingListDropped()
{
    // The first list resolves slowly; the user has chosen another one meanwhile.
    LogCapture log;
    // Delays one RequestHandles by half a second, so that the answer for the first list can arrive
    // after the second list has replaced it.
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetFault"),
                                  {QStringLiteral("RequestHandles"), QString(), QString(), 500u, 1}));
    mDemo.store->setContactsToUnblock({QStringLiteral("anna.berg")});
    mDemo.store->setContactsToUnblock({QStringLiteral("spam.sender")});
    // Waiting for this line makes sure the late answer has come and been dropped before the
    // commit. Committing sooner would not test whether it can still slip into the list.
    QVERIFY(log.waitFor(QStringLiteral("Dropped the contacts of an earlier unblocking list")));
    bool ok = false;
    QStringList failed;
    QVERIFY(commit(mDemo.store.get(), &ok, &failed));
    QVERIFY(ok);
    QVERIFY(mRecorder.sync());
    const QList<BusRecorder::Message> unblocked = mRecorder.messages(QStringLiteral("UnblockContacts"));
    QCOMPARE(unblocked.size(), 1);
    // The test asks the service for the contact's handle itself, because the number is the
    // service's to give and cannot be written down here.
    const QDBusMessage handles = ZephraTest::callConnection(mDemo.account->connection(), TP_QT_IFACE_CONNECTION,
                                                            QStringLiteral("RequestHandles"),
                                                            {1u, QStringList{QStringLiteral("spam.sender")}});
    const Tp::UIntList spam = qdbus_cast<Tp::UIntList>(handles.arguments().value(0));
    QCOMPARE(spam.size(), 1);
    // For a handle of 7 the body must read ([uint32 7],). A second number in it would mean that
    // the dropped contact was unblocked as well.
    QCOMPARE(unblocked.first().body, QStringLiteral("([uint32 %1],)").arg(spam.first()));
}

// No GUI application is needed, since the QImage used in jpeg() works without one.
QTEST_GUILESS_MAIN(TestStoreStaging)
#include "tst_storestaging.moc"
