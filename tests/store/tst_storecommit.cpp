// Staging and committing: what storeSettings() sends, in which order, and
// what the service holds afterwards. The locale writes Arabic-Indic digits.
#include "busrecorder.h"
#include "quiboaccountsettingsstore.h"
#include "storefixture.h"
#include "zephraclient.h"

#include "connectionextensions.h"
#include "mlocale.h"

#include <TelepathyQt/Connection>
#include <TelepathyQt/PendingReady>
#include <TelepathyQt/Constants>
#include <TelepathyQt/Debug>

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace StoreTest;

namespace {

const QString Demo = QLatin1String(ZephraTest::DemoName);
// Taken from the proxy class, so the expected Set body in screenNameBeforeChatPolicy() follows
// that class if the interface name changes.
const QString PolicyInterface = KelvoTp::Client::ConnectionInterfaceQuiboCommunicationPolicyInterface::staticInterfaceName();

// "+358401234567" in Arabic-Indic digits.
const QString ArabicNumber = QStringLiteral("+") + QString::fromUtf8("\u0663\u0665\u0668\u0664\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667");
// The same twelve digits as ArabicNumber. Tests hand the store one spelling and expect the other
// on the bus, so change both together.
const QString LatinNumber = QStringLiteral("+358401234567");

// The calls that carry settings, as "what: body".
QStringList settingCalls(const QList<BusRecorder::Message> &messages)
{
    // Keeps the order of the recorded messages and drops the rest, such as RequestHandles, so
    // comparing the result checks order as well as content.
    QStringList calls;
    for (const BusRecorder::Message &m : messages) {
        // A Set body reads ('interface', 'property', <value>). Cut at the single quotes, piece 1
        // is the interface and piece 3 the property, so ('org.freedesktop.Telepathy.Account',
        // 'Nickname', <'Renamed'>) gives "Nickname".
        if (m.member == QLatin1String("Set"))
            calls << m.body.section(QLatin1Char('\''), 3, 3) + QStringLiteral(": ") + m.body;
        else if (m.member == QLatin1String("SetForwardingHandle") || m.member == QLatin1String("UnblockContacts")
                 || m.member == QLatin1String("SetContactInfo"))
            calls << m.member + QStringLiteral(": ") + m.body;
    }
    return calls;
}

// Counts the recorded RequestHandles calls that name the identifier. The quotes on both sides keep
// a longer identifier that merely contains this one from matching, and a call naming it twice
// counts once.
int resolutions(const BusRecorder &recorder, const QString &identifier)
{
    int n = 0;
    for (const BusRecorder::Message &m : recorder.messages(QStringLiteral("RequestHandles")))
        n += m.body.contains(QLatin1Char('\'') + identifier + QLatin1Char('\'')) ? 1 : 0;
    return n;
}

QStringList names(const QStringList &calls)
{
    // Cuts at the first colon, which settingCalls() puts right after the name; colons further on
    // in the body do no harm.
    QStringList result;
    for (const QString &call : calls)
        result << call.section(QLatin1Char(':'), 0, 0);
    return result;
}

} // namespace

// Hears the service's ContactInfoChanged on its own.
class InfoListener : public QObject
{
    Q_OBJECT
public:
    // One entry per announcement in order of arrival, so a repeated announcement makes the list
    // longer and fails a comparison with a single handle.
    QList<uint> handles;
public Q_SLOTS:
    void onContactInfoChanged(uint handle, const Tp::ContactInfoFieldList &) { handles << handle; }
};

// Qt Test runs the private slots in the order declared here, against one signed-in account whose
// service state carries over. unblocking() needs spam.sender still blocked when it starts, and
// unblockingAfterReconnection() blocks it again because of that, so moving or adding a test can
// change what another one finds.
class TestStoreCommit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void nothingStagedNothingSent();
    void screenNameBeforeChatPolicy();
    void forwardingVerifiedAndStored();
    void unknownForwardingIdentifier();
    void unblocking();
    void profileMapSent();
    void everythingInOrder();
    void otherContactsInfoIgnored();
    void unblockingAfterReconnection();
    void forwardingProxyOfALiveConnection();

private:
    // True means the request was seen and its answers were given time to arrive, not that the
    // service knew the identifier.
    bool waitForResolution(const QString &identifier);

    DemoStore mDemo;
    BusRecorder mRecorder;
};

void TestStoreCommit::initTestCase()
{
    // The locale decides the digits forwardingContact() returns; forwardingVerifiedAndStored()
    // fails under one that writes Latin digits.
    QVERIFY(mDemo.signIn(QStringLiteral("ar_EG")));
    QVERIFY(mRecorder.start());
}

void TestStoreCommit::cleanupTestCase()
{
    removeAccounts();
}

void TestStoreCommit::init()
{
    // nothingStagedNothingSent() counts recorded messages without clearing first, so calls made
    // while opening must not be left in the recorder after this.
    QVERIFY(mDemo.open(&mRecorder));
}

void TestStoreCommit::cleanup()
{
    mDemo.close();
}

bool TestStoreCommit::waitForResolution(const QString &identifier)
{
    // Identifiers become contacts through RequestHandles and, for contacts not
    // known yet, GetContactAttributes; each settle() lets one answer in.
    if (!mRecorder.waitFor([&] { return resolutions(mRecorder, identifier) > 0; }))
        return false;
    // The recorder shows the request leaving, not its answer. Without these rounds a caller could
    // commit before the store has the contact to unblock.
    for (int i = 0; i < 3; ++i)
        settle();
    return true;
}

void TestStoreCommit::nothingStagedNothingSent()
{
    QVERIFY(commit(mDemo.store.get()));
    // The screen name it already has is no change either.
    mDemo.store->setScreenName(mDemo.store->screenName());
    QVERIFY(commit(mDemo.store.get()));
    // Without sync() an empty list could just mean that the recorder had not caught up yet.
    QVERIFY(mRecorder.sync());
    // Counts messages of every kind, not just those settingCalls() picks, so even a stray lookup
    // fails the test.
    QCOMPARE(mRecorder.messages().size(), 0);
}

void TestStoreCommit::screenNameBeforeChatPolicy()
{
    // Staged in the reverse of the expected order, so the order on the bus has to come from
    // storeSettings() and not from the setter calls.
    mDemo.store->setChatAccessPolicy(1);
    mDemo.store->setScreenName(QStringLiteral("Renamed"));
    // The getter already answers with the staged name, before anything is sent.
    QCOMPARE(mDemo.store->screenName(), QStringLiteral("Renamed"));
    QVERIFY(commit(mDemo.store.get()));
    QVERIFY(mRecorder.sync());
    const QStringList calls = settingCalls(mRecorder.messages());
    QCOMPARE(calls, (QStringList{QStringLiteral("Nickname: ('org.freedesktop.Telepathy.Account', 'Nickname', <'Renamed'>)"),
                                 QStringLiteral("ChatAccessPolicy: ('%1', 'ChatAccessPolicy', <uint32 1>)")
                                     .arg(PolicyInterface)}));
    // A recorded call does not prove that the service has applied it, so its state is polled for
    // up to 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(userState(Demo).value(QStringLiteral("chatAccessPolicy")).toInt(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(userState(Demo).value(QStringLiteral("alias")).toString(), QStringLiteral("Renamed"),
                              20000);
}

void TestStoreCommit::forwardingVerifiedAndStored()
{
    mDemo.store->verifyCallForwardingIdentifier(ArabicNumber);
    QVERIFY(mDemo.watcher->waitFor(QStringLiteral("forwardingHandle")));
    const uint handle = mDemo.watcher->named(QStringLiteral("forwardingHandle")).first().state.value(QStringLiteral("handle")).toUInt();
    // Zero is the answer for an identifier that cannot be resolved, as
    // unknownForwardingIdentifier() shows.
    QVERIFY(handle != 0);
    QVERIFY(mRecorder.sync());
    const QList<BusRecorder::Message> requests = mRecorder.messages(QStringLiteral("RequestHandles"));
    QCOMPARE(requests.size(), 1);
    // The leading 1 is Telepathy's handle type for contacts. The number given in Arabic-Indic
    // digits must be asked for in Latin ones.
    QCOMPARE(requests.first().body, QStringLiteral("(uint32 1, ['%1'])").arg(LatinNumber));

    mRecorder.clear();
    // Drops earlier events, so that a callForwardingSettingsRetrieved from before the commit
    // cannot satisfy the wait below.
    mDemo.watcher->events.clear();
    mDemo.store->setForwardingHandle(handle);
    QVERIFY(commit(mDemo.store.get()));
    QVERIFY(mRecorder.sync());
    QCOMPARE(settingCalls(mRecorder.messages()),
             QStringList{QStringLiteral("SetForwardingHandle: (uint32 %1,)").arg(handle)});
    // The service keeps the identifier behind the handle, in Latin digits, and not the handle
    // number.
    QCOMPARE(userState(Demo).value(QStringLiteral("forwarding")).toString(), LatinNumber);

    // The service announces it; the number comes back in the locale's digits.
    QVERIFY(mDemo.watcher->waitFor(QStringLiteral("callForwardingSettingsRetrieved"), 2));
    QCOMPARE(mDemo.store->forwardingHandleValue(), handle);
    QCOMPARE(mDemo.store->forwardingContact(), ArabicNumber);
}

void TestStoreCommit::unknownForwardingIdentifier()
{
    mDemo.store->verifyCallForwardingIdentifier(QStringLiteral("no.such.user"));
    QVERIFY(mDemo.watcher->waitFor(QStringLiteral("forwardingHandle")));
    // Leaves time for a second answer, so the count of one below also rules out a repeated signal.
    settle();
    QCOMPARE(mDemo.watcher->count(QStringLiteral("forwardingHandle")), 1);
    QCOMPARE(mDemo.watcher->named(QStringLiteral("forwardingHandle")).first().state.value(QStringLiteral("handle")).toUInt(), 0u);
}

void TestStoreCommit::unblocking()
{
    QCOMPARE(mDemo.store->blockedContacts(), QStringList{QStringLiteral("spam.sender")});
    const QStringList identifiers{QStringLiteral("spam.sender")};
    mDemo.store->setContactsToUnblock(identifiers);
    QVERIFY(waitForResolution(identifiers.first()));
    // Comes after the first resolution has had time to finish, so it tests a list already resolved
    // rather than one still under way.
    mDemo.store->setContactsToUnblock(identifiers);
    settle();
    QVERIFY(mRecorder.sync());
    // Resolved once: the same list again asks nothing.
    QCOMPARE(resolutions(mRecorder, identifiers.first()), 1);

    mRecorder.clear();
    QVERIFY(commit(mDemo.store.get()));
    QVERIFY(mRecorder.sync());
    const QStringList calls = settingCalls(mRecorder.messages());
    QCOMPARE(names(calls), QStringList{QStringLiteral("UnblockContacts")});
    // Position 3 in the roster is spam.sender; unblockingAfterReconnection() depends on the same
    // position.
    QTRY_VERIFY_WITH_TIMEOUT(!userState(Demo).value(QStringLiteral("roster")).toArray().at(3).toObject()
                                  .value(QStringLiteral("blocked")).toBool(),
                             20000);
    // The store follows the service's blocking change; reading again agrees.
    QTRY_COMPARE(mDemo.store->blockedContacts(), QStringList());
    settle();
    // With the events dropped, the zero count below covers the second reading alone: a list that
    // has not changed is not announced again.
    mDemo.watcher->events.clear();
    QVERIFY(readBlockingList(mDemo.store.get()));
    QCOMPARE(mDemo.store->blockedContacts(), QStringList());
    QCOMPARE(mDemo.watcher->count(QStringLiteral("blockedContactsRetrieved")), 0);
}

void TestStoreCommit::profileMapSent()
{
    // The parts of a vCard address go by position: the street is third, so the two empty strings
    // before it must be kept or every later part would shift.
    const QStringList address{QString(), QString(), QStringLiteral("Esplanadi 1"), QStringLiteral("Helsinki"),
                              QStringLiteral("Uusimaa"), QStringLiteral("00130"), QStringLiteral("Finland")};
    QVariantMap profile;
    // The part after the semicolon becomes a parameter: "tel;work" is sent as field tel with
    // type=work.
    profile.insert(QStringLiteral("tel;work"), ArabicNumber);
    // A list here becomes one field per address, in the order given (b before a), whereas the adr
    // list stays one field with seven values.
    profile.insert(QStringLiteral("email"), QStringList{QStringLiteral("b@example.org"), QStringLiteral("a@example.org")});
    profile.insert(QStringLiteral("adr"), address);
    mDemo.store->setProfileDetails(profile);
    QCOMPARE(mDemo.store->profileDetails(), profile);
    QVERIFY(commit(mDemo.store.get()));
    QVERIFY(mRecorder.sync());
    const QList<BusRecorder::Message> sent = mRecorder.messages(QStringLiteral("SetContactInfo"));
    QCOMPARE(sent.size(), 1);
    // QVariantMap sorts by key, so adr, email, tel come out in that order although tel was
    // inserted first. In the printed form only the first empty parameter list carries its type, as
    // "@as []"; the later ones take it from the first element.
    QCOMPARE(sent.first().body,
             QStringLiteral("([('adr', @as [], ['', '', 'Esplanadi 1', 'Helsinki', 'Uusimaa', '00130', 'Finland']), "
                            "('email', [], ['b@example.org']), ('email', [], ['a@example.org']), "
                            "('tel', ['type=work'], ['%1'])],)")
                 .arg(LatinNumber));
}

void TestStoreCommit::everythingInOrder()
{
    // Staged first because the identifier has to be resolved before the commit can unblock the
    // contact.
    mDemo.store->setContactsToUnblock({QStringLiteral("mikko.salo")});
    QVERIFY(waitForResolution(QStringLiteral("mikko.salo")));
    mDemo.store->setProfileDetails({{QStringLiteral("note"), QStringLiteral("all at once")}});
    // 13 is the two leading bytes, the space and the ten characters of "not really", without the
    // terminating zero.
    mDemo.store->setAvatar(QByteArray("\xff\xd8 not really", 13), QStringLiteral("image/jpeg"));
    mDemo.store->setCallAccessPolicy(0);
    mDemo.store->setChatAccessPolicy(0);
    // Zero is a value to send, not a sign that nothing is staged: SetForwardingHandle is expected
    // below, just as both policies are with 0.
    mDemo.store->setForwardingHandle(0);
    mDemo.store->setScreenName(QStringLiteral("Everything"));
    mRecorder.clear();
    QVERIFY(commit(mDemo.store.get()));
    QVERIFY(mRecorder.sync());
    QCOMPARE(names(settingCalls(mRecorder.messages())),
             (QStringList{QStringLiteral("Nickname"), QStringLiteral("SetForwardingHandle"),
                          QStringLiteral("ChatAccessPolicy"), QStringLiteral("CallAccessPolicy"),
                          QStringLiteral("Avatar"), QStringLiteral("UnblockContacts"),
                          QStringLiteral("SetContactInfo")}));

    // What reached the service leaves staging: a second commit sends nothing.
    QVERIFY(!mDemo.store->hasStagedChanges());
    mRecorder.clear();
    QVERIFY(commit(mDemo.store.get()));
    QVERIFY(mRecorder.sync());
    // Looks at setting calls alone, so other traffic would not fail this check.
    QCOMPARE(settingCalls(mRecorder.messages()), QStringList());
}

void TestStoreCommit::otherContactsInfoIgnored()
{
    // A refresh of another contact makes the service announce that contact's fields.
    QVERIFY(setUserState(QStringLiteral("anna.berg"),
                         QJsonObject{{QStringLiteral("alias"), QStringLiteral("Anna Berg")},
                                     {QStringLiteral("profile"),
                                      QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("note")},
                                                             {QStringLiteral("values"), QJsonArray{"not mine"}}}}}}));
    const Tp::ConnectionPtr connection = mDemo.account->connection();
    QVERIFY(connection);
    // Asks for the handle directly on the connection, past the store, because RefreshContactInfo
    // takes handles and not identifiers.
    const QDBusMessage handles = ZephraTest::callConnection(connection, TP_QT_IFACE_CONNECTION,
                                                            QStringLiteral("RequestHandles"),
                                                            {1u, QStringList{QStringLiteral("anna.berg")}});
    QCOMPARE(handles.type(), QDBusMessage::ReplyMessage);
    const Tp::UIntList anna = qdbus_cast<Tp::UIntList>(handles.arguments().value(0));
    QCOMPARE(anna.size(), 1);

    InfoListener listener;
    // The listener proves that the announcement went out. Without it, a store that stayed silent
    // could not be told from a service that announced nothing.
    QVERIFY(QDBusConnection::sessionBus().connect(connection->busName(), connection->objectPath(),
                                                  TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_INFO,
                                                  QStringLiteral("ContactInfoChanged"), &listener,
                                                  SLOT(onContactInfoChanged(uint, Tp::ContactInfoFieldList))));
    const QVariantMap before = mDemo.store->profileDetails();
    const QDBusMessage refresh = ZephraTest::callConnection(connection, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_INFO,
                                                            QStringLiteral("RefreshContactInfo"),
                                                            {QVariant::fromValue(anna)});
    QCOMPARE(refresh.type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE_WITH_TIMEOUT(listener.handles, anna, 20000);
    // Gives the store time to react to the announcement before the checks that it did not.
    settle();
    QCOMPARE(mDemo.watcher->count(QStringLiteral("profileDetailsRetrieved")), 0);
    QCOMPARE(mDemo.store->profileDetails(), before);
}

void TestStoreCommit::unblockingAfterReconnection()
{
    // Staged before the connection drops, sent on the next one.
    QVERIFY(setUserState(Demo, [] {
        // Starts from the current state so the other fields survive. The JSON values are copies,
        // so each changed level must be put back: the contact into the roster, the roster into the
        // state.
        QJsonObject state = userState(Demo);
        QJsonArray roster = state.value(QStringLiteral("roster")).toArray();
        QJsonObject spam = roster.at(3).toObject();
        spam[QStringLiteral("blocked")] = true;
        roster[3] = spam;
        state[QStringLiteral("roster")] = roster;
        return state;
    }()));
    settle();
    QVERIFY(readBlockingList(mDemo.store.get()));
    QCOMPARE(mDemo.store->blockedContacts(), QStringList{QStringLiteral("spam.sender")});
    mDemo.store->setContactsToUnblock({QStringLiteral("spam.sender")});
    QVERIFY(waitForResolution(QStringLiteral("spam.sender")));

    QVERIFY(ZephraTest::controlOk(QStringLiteral("EndConnections"),
                                  {QString(TP_QT_ERROR_NETWORK_ERROR), uint(Tp::ConnectionStatusReasonNetworkError)}));
    QVERIFY(mDemo.watcher->waitFor(QStringLiteral("connectionStateChanged")));
    // The account may already be online again by now; it is asked to reconnect only if it is not.
    if (!mDemo.account->isOnline())
        mDemo.account->reconnect();
    QVERIFY(mDemo.watcher->waitFor(QStringLiteral("initComplete")));
    // Otherwise the lookup from before the drop would satisfy the wait below. Handles belong to
    // one connection, so the new one has to resolve the identifier again.
    mRecorder.clear();
    QVERIFY(loadAccountData(mDemo.store.get(), mDemo.watcher.get()));
    QVERIFY(waitForResolution(QStringLiteral("spam.sender")));
    QVERIFY(commit(mDemo.store.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!userState(Demo).value(QStringLiteral("roster")).toArray().at(3).toObject()
                                  .value(QStringLiteral("blocked")).toBool(),
                             20000);
}

void TestStoreCommit::forwardingProxyOfALiveConnection()
{
    typedef KelvoTp::Client::ConnectionInterfaceForwardingInterface Forwarding;
    const Tp::ConnectionPtr connection = mDemo.account->connection();
    QVERIFY(connection);
    Tp::PendingReady *ready = connection->becomeReady();
    // A Telepathy operation reports finished from the event loop, so a spy attached right after
    // the call still catches it.
    QSignalSpy readyDone(ready, &Tp::PendingOperation::finished);
    QVERIFY(readyDone.wait(20000));
    // The maker word of this one name starts with a capital D.
    QVERIFY(connection->hasInterface(QStringLiteral("com.Dexol.Telepathy.Connection.Interface.Forwarding")));
    QVERIFY(!connection->hasInterface(QStringLiteral("com.dexol.Telepathy.Connection.Interface.Forwarding")));
    Forwarding *forwarding = connection->optionalInterface<Forwarding>();
    QVERIFY(forwarding);
    // The connection keeps the proxy and hands out the same one each time, so callers must not
    // delete it.
    QCOMPARE(connection->optionalInterface<Forwarding>(), forwarding);

    // Set up before the connection is ended, so the signal cannot slip by unseen.
    QSignalSpy invalidated(connection.data(), &Tp::DBusProxy::invalidated);
    QVERIFY(ZephraTest::controlOk(QStringLiteral("EndConnections"),
                                  {QString(TP_QT_ERROR_NETWORK_ERROR), uint(Tp::ConnectionStatusReasonNetworkError)}));
    QVERIFY(invalidated.wait(20000));
    mRecorder.clear();
    QDBusPendingReply<> reply = forwarding->SetForwardingHandle(5);
    // Once the connection is invalidated the proxy answers by itself: the reply is finished
    // without any waiting and carries the connection's own reason and message.
    QVERIFY(reply.isFinished());
    QVERIFY(reply.isError());
    QCOMPARE(reply.error().name(), connection->invalidationReason());
    QCOMPARE(reply.error().message(), connection->invalidationMessage());
    QVERIFY(mRecorder.sync());
    // The failed call must not have reached the bus at all.
    QCOMPARE(mRecorder.messages(QStringLiteral("SetForwardingHandle")).size(), 0);
}

QTEST_GUILESS_MAIN(TestStoreCommit)
#include "tst_storecommit.moc"
