// The extension interface proxies against a recording object on the private bus.
#include "connectionextensions.h"

#include <TelepathyQt/DBusProxy>
#include <TelepathyQt/Feature>
#include <TelepathyQt/PendingOperation>
#include <TelepathyQt/PendingVariant>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using namespace KelvoTp::Client;

namespace {

const QString ServiceName = QStringLiteral("com.example.ExtensionTest");
const QString ObjectPath = QStringLiteral("/com/example/ExtensionTest/Connection");
// Property reads and writes arrive under this interface, with the extension interface's name as
// their first argument.
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Serves both as the recorder's answer and as the expected value. The second entry has no numbers,
// so an empty inner list is carried over the bus too.
KelvoTp::EmergencyServiceList someServices()
{
    KelvoTp::EmergencyService police{QStringLiteral("police"), 1, {QStringLiteral("112"), QStringLiteral("911")}};
    KelvoTp::EmergencyService sea{QStringLiteral("sea-rescue"), 4, {}};
    return {police, sea};
}

// The remote side: records every message on its path and answers from a table.
class Recorder : public QDBusVirtualObject
{
public:
    // In order of arrival. roundTrip() takes its own ping out again, so tests can count what they
    // sent themselves.
    QList<QDBusMessage> received;
    QHash<QString, QDBusMessage> errors; // member -> error reply to send

    QString introspect(const QString &) const override { return QString(); }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        received << message;
        // An entry in errors wins over the table below. Only its name and text are used: the reply
        // is created from the incoming message so that it reaches the caller as the answer to that
        // call.
        if (errors.contains(message.member())) {
            connection.send(message.createErrorReply(errors.value(message.member()).errorName(),
                                                     errors.value(message.member()).errorMessage()));
            return true;
        }
        // Stays empty for members not listed below. That is a complete answer for methods without
        // a result, for a property Set and for the ping of roundTrip().
        QVariantList out;
        if (message.member() == QLatin1String("GetForwardingHandle"))
            out << QVariant::fromValue(42u);
        else if (message.member() == QLatin1String("GetEmergencyServices"))
            out << QVariant::fromValue(someServices());
        else if (message.interface() == PropertiesInterface && message.member() == QLatin1String("Get"))
            out << QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u)));
        // Returning true tells QtDBus that the message has been dealt with; on false it would
        // treat the call as unhandled.
        connection.send(message.createReply(out));
        return true;
    }
};

// A Telepathy proxy the test can invalidate.
class TestProxy : public Tp::StatelessDBusProxy
{
public:
    // The feature is only what the base class requires as its core feature; the tests do not make
    // the proxy ready.
    explicit TestProxy(const QDBusConnection &bus)
        : Tp::StatelessDBusProxy(bus, ServiceName, ObjectPath, Tp::Feature(QStringLiteral("TestProxy"), 0, true))
    {
    }
    // invalidate() is protected in the base class. The invalidated signal comes later from the
    // event loop, so the tests wait for it after this call.
    void kill(const QString &reason, const QString &message) { invalidate(reason, message); }
};
typedef Tp::SharedPtr<TestProxy> TestProxyPtr;

// One proxy of each class on the test object.
struct ProxySet {
    explicit ProxySet(Tp::DBusProxy *proxy)
        : storedMessages(new ConnectionInterfaceStoredMessagesInterface(proxy))
        , policy(new ConnectionInterfaceQuiboCommunicationPolicyInterface(proxy))
        , privacy(new ConnectionInterfacePrivacyInterface(proxy))
        , gsm(new ConnectionInterfaceGSMInterface(proxy))
        , forwarding(new ConnectionInterfaceForwardingInterface(proxy))
        , emergency(new ConnectionInterfaceEmergencyInterface(proxy))
    {
    }
    // Children of the Telepathy proxy, deleted with it.
    ConnectionInterfaceStoredMessagesInterface *storedMessages;
    ConnectionInterfaceQuiboCommunicationPolicyInterface *policy;
    ConnectionInterfacePrivacyInterface *privacy;
    ConnectionInterfaceGSMInterface *gsm;
    ConnectionInterfaceForwardingInterface *forwarding;
    ConnectionInterfaceEmergencyInterface *emergency;

    // The invalidation test walks this list, so an interface added to the set has to be added here
    // as well to be covered.
    QList<Tp::AbstractInterface *> all() const
    {
        return {storedMessages, policy, privacy, gsm, forwarding, emergency};
    }
};

// The data functions run before init() has made the proxies for a row. A row therefore stores a
// function that is handed the current set, not a pointer to a proxy.
typedef std::function<QDBusPendingCall(ProxySet &)> Call;

// The recorder answers from this thread: wait with the event loop running.
bool finish(const QDBusPendingCall &call)
{
    // Covers calls that fail without being sent, which are finished as soon as they are returned.
    if (call.isFinished())
        return true;
    QDBusPendingCallWatcher watcher(call);
    QSignalSpy done(&watcher, &QDBusPendingCallWatcher::finished);
    // True means only that an answer came, be it a result or an error; false means none came
    // within ten seconds. Callers check for errors themselves.
    return done.wait(10000);
}
typedef std::function<Tp::AbstractInterface *(ProxySet &)> Pick;
// Builds a forwarding proxy through one of its constructors; the caller owns it through the parent
// it passes.
typedef std::function<ConnectionInterfaceForwardingInterface *(QObject *parent)> Make;

} // namespace

// Needed to keep these function types in test data columns, which are stored by meta type. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Pick)
Q_DECLARE_METATYPE(Make)

class TestExtensionProxies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once for the whole test case, while init() and cleanup() run around each data row.
    void initTestCase();
    void init();
    void cleanup();

    void classNames_data();
    void classNames();
    void constructors_data();
    void constructors();
    void methodCalls_data();
    void methodCalls();
    void replies();
    void remoteError();
    void properties();
    void invalidatedProxySendsNothing_data();
    void invalidatedProxySendsNothing();
    void signalsRelayed_data();
    void signalsRelayed();
    void invalidationDisconnectsReceivers_data();
    void invalidationDisconnectsReceivers();

private:
    // Waits until every message sent so far on the client bus has been handled.
    bool roundTrip();

    // Gets its real connection in initTestCase(); QDBusConnection has no default constructor, so
    // it needs some name here.
    QDBusConnection mServiceBus{QString()};
    Recorder mRecorder;
    TestProxyPtr mProxy;
    std::unique_ptr<ProxySet> mProxies;
};

void TestExtensionProxies::initTestCase()
{
    // Has to come before the first message that carries an emergency service list, because QtDBus
    // can marshal only registered types.
    KelvoTp::registerTypes();
    // A connection of its own, apart from the sessionBus() the proxies use. Calls and signals so
    // pass through the bus daemon as they would between two processes.
    mServiceBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("extension-test-service"));
    QVERIFY(mServiceBus.isConnected());
    QVERIFY(mServiceBus.registerService(ServiceName));
    // SingleNode hands the recorder messages for exactly this path, not for paths below it.
    QVERIFY(mServiceBus.registerVirtualObject(ObjectPath, &mRecorder, QDBusConnection::SingleNode));
}

void TestExtensionProxies::init()
{
    // The recorder lives as long as the test object, so what an earlier row left has to go or the
    // message counts would be wrong.
    mRecorder.received.clear();
    mRecorder.errors.clear();
    // Made anew for each row, since an invalidated proxy cannot be made valid again.
    mProxy = TestProxyPtr(new TestProxy(QDBusConnection::sessionBus()));
    mProxies.reset(new ProxySet(mProxy.data()));
}

void TestExtensionProxies::cleanup()
{
    // Frees only the struct with its plain pointers. The interfaces themselves go with mProxy on
    // the next line, as its children.
    mProxies.reset();
    mProxy.reset();
}

bool TestExtensionProxies::roundTrip()
{
    // D-Bus keeps the order of one sender's messages: once this answer is
    // back, everything sent earlier has reached the recorder.
    QDBusMessage ping = QDBusMessage::createMethodCall(ServiceName, ObjectPath, QStringLiteral("com.example.Sync"),
                                                       QStringLiteral("Ping"));
    // The recorder answers from this same thread, so the wait has to keep the event loop running;
    // a plain blocking call would run into its timeout.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ping, QDBus::BlockWithGui, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return false;
    // Removes the ping from the record. After a call that sent nothing, the list holds just the
    // ping and is empty again once this returns.
    return !mRecorder.received.isEmpty() && mRecorder.received.takeLast().member() == QLatin1String("Ping");
}

void TestExtensionProxies::classNames_data()
{
    QTest::addColumn<Pick>("pick");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("interfaceName");

    // Written out as the XML has them: the check of the generated names that
    // the other tests use.
    QTest::newRow("stored messages")
        << Pick([](ProxySet &s) { return s.storedMessages; })
        << "KelvoTp::Client::ConnectionInterfaceStoredMessagesInterface"
        << "com.dexol.Telepathy.Connection.Interface.StoredMessages";
    QTest::newRow("communication policy")
        << Pick([](ProxySet &s) { return s.policy; })
        << "KelvoTp::Client::ConnectionInterfaceQuiboCommunicationPolicyInterface"
        << "com.dexol.Telepathy.Connection.Interface.Quibo.CommunicationPolicy";
    QTest::newRow("privacy")
        << Pick([](ProxySet &s) { return s.privacy; })
        << "KelvoTp::Client::ConnectionInterfacePrivacyInterface"
        << "org.freedesktop.Telepathy.Connection.Interface.Privacy.DRAFT";
    QTest::newRow("gsm")
        << Pick([](ProxySet &s) { return s.gsm; })
        << "KelvoTp::Client::ConnectionInterfaceGSMInterface"
        << "com.dexol.Telepathy.Connection.Interface.GSM";
    // D-Bus interface names are case-sensitive, so the capital letter here must not be evened out
    // with the other rows.
    QTest::newRow("forwarding, capital D")
        << Pick([](ProxySet &s) { return s.forwarding; })
        << "KelvoTp::Client::ConnectionInterfaceForwardingInterface"
        << "com.Dexol.Telepathy.Connection.Interface.Forwarding";
    QTest::newRow("emergency")
        << Pick([](ProxySet &s) { return s.emergency; })
        << "KelvoTp::Client::ConnectionInterfaceEmergencyInterface"
        << "com.dexol.Telepathy.Connection.Interface.Emergency";
}

void TestExtensionProxies::classNames()
{
    QFETCH(Pick, pick);
    QFETCH(QString, className);
    QFETCH(QString, interfaceName);

    Tp::AbstractInterface *proxy = pick(*mProxies);
    QCOMPARE(QString::fromLatin1(proxy->metaObject()->className()), className);
    // A matching name returns the object's own address, the name of a base class is accepted too,
    // and an unknown name gives null.
    QCOMPARE(proxy->qt_metacast(className.toLatin1().constData()), static_cast<void *>(proxy));
    QVERIFY(proxy->qt_metacast("Tp::AbstractInterface"));
    QVERIFY(!proxy->qt_metacast("KelvoTp::Client::NoSuchInterface"));
    QCOMPARE(proxy->interface(), interfaceName);
    QCOMPARE(proxy->service(), ServiceName);
    QCOMPARE(proxy->path(), ObjectPath);
    // Built from a Telepathy proxy: owned by it, on its bus.
    QCOMPARE(proxy->parent(), static_cast<QObject *>(mProxy.data()));
    // The set is built from mProxy alone, so the bus, service and path can only have come from it.
    QCOMPARE(proxy->connection().name(), QDBusConnection::sessionBus().name());
}

void TestExtensionProxies::constructors_data()
{
    QTest::addColumn<Make>("make");
    QTest::addColumn<QString>("connectionName");

    // Differs from the default session bus by name, which lets the test tell whether a constructor
    // used the bus it was given. The lambdas capture it by value because they run after this
    // function has returned.
    const QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                                QStringLiteral("extension-test-other"));
    QTest::newRow("session bus")
        << Make([](QObject *parent) { return new ConnectionInterfaceForwardingInterface(ServiceName, ObjectPath, parent); })
        << QDBusConnection::sessionBus().name();
    QTest::newRow("given bus")
        << Make([other](QObject *parent) {
               return new ConnectionInterfaceForwardingInterface(other, ServiceName, ObjectPath, parent);
           })
        << other.name();
    QTest::newRow("main interface, its parent")
        << Make([](QObject *parent) {
               // Destroyed when the lambda returns, so the new proxy has to take over its parent,
               // service and path and must not rely on the object itself.
               Tp::Client::ConnectionInterface main(ServiceName, ObjectPath, parent);
               return new ConnectionInterfaceForwardingInterface(main);
           })
        << QDBusConnection::sessionBus().name();
    QTest::newRow("main interface, other parent")
        << Make([other](QObject *parent) {
               // Has no parent here, so the owner the test finds can only come from the second
               // constructor argument.
               Tp::Client::ConnectionInterface main(other, ServiceName, ObjectPath);
               return new ConnectionInterfaceForwardingInterface(main, parent);
           })
        << other.name();
}

void TestExtensionProxies::constructors()
{
    QFETCH(Make, make);
    QFETCH(QString, connectionName);

    // Deletes the proxy at the end of the test.
    QObject owner;
    ConnectionInterfaceForwardingInterface *proxy = make(&owner);
    QCOMPARE(proxy->parent(), &owner);
    QCOMPARE(proxy->connection().name(), connectionName);
    QCOMPARE(proxy->service(), ServiceName);
    QCOMPARE(proxy->path(), ObjectPath);
    QCOMPARE(proxy->interface(), ConnectionInterfaceForwardingInterface::staticInterfaceName());
    QVERIFY(proxy->isValid());

    // A real call shows that the constructor left a working proxy, not just the right names: 42 is
    // what the recorder answers to this member.
    QDBusPendingReply<uint> reply = proxy->GetForwardingHandle();
    QVERIFY(finish(reply));
    QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
    QCOMPARE(reply.value(), 42u);
}

void TestExtensionProxies::methodCalls_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("interfaceName");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QVariantList>("arguments");

    const QString stored = ConnectionInterfaceStoredMessagesInterface::staticInterfaceName();
    const QString forwarding = ConnectionInterfaceForwardingInterface::staticInterfaceName();
    const QString emergency = ConnectionInterfaceEmergencyInterface::staticInterfaceName();
    // Captured by value below, as the lambda runs long after this list is gone.
    const QStringList tokens{QStringLiteral("token-1"), QStringLiteral("token-2")};
    QTest::newRow("DeliverStoredMessages")
        << Call([tokens](ProxySet &s) { return s.storedMessages->DeliverStoredMessages(tokens); })
        << stored << "DeliverStoredMessages" << "as"
        << QVariantList{tokens};
    // An empty list must still go out as a string array, with the signature "as" and one argument.
    QTest::newRow("ExpungeMessages, empty list")
        << Call([](ProxySet &s) { return s.storedMessages->ExpungeMessages(QStringList()); })
        << stored << "ExpungeMessages" << "as"
        << QVariantList{QStringList()};
    QTest::newRow("SetStorageState")
        << Call([](ProxySet &s) { return s.storedMessages->SetStorageState(true); })
        << stored << "SetStorageState" << "b"
        << QVariantList{true};
    QTest::newRow("GetForwardingHandle")
        << Call([](ProxySet &s) { return s.forwarding->GetForwardingHandle(); })
        << forwarding << "GetForwardingHandle" << ""
        << QVariantList();
    // The literal is a signed int, but the expected argument and the signature "u" require it to
    // leave as an unsigned one.
    QTest::newRow("SetForwardingHandle")
        << Call([](ProxySet &s) { return s.forwarding->SetForwardingHandle(5); })
        << forwarding << "SetForwardingHandle" << "u"
        << QVariantList{5u};
    // The timeout is for the caller's side only and must not show up in the message: the one
    // argument expected is the handle 0.
    QTest::newRow("SetForwardingHandle 0, with a timeout")
        << Call([](ProxySet &s) { return s.forwarding->SetForwardingHandle(0, 2000); })
        << forwarding << "SetForwardingHandle" << "u"
        << QVariantList{0u};
    QTest::newRow("GetEmergencyServices")
        << Call([](ProxySet &s) { return s.emergency->GetEmergencyServices(); })
        << emergency << "GetEmergencyServices" << ""
        << QVariantList();
}

void TestExtensionProxies::methodCalls()
{
    QFETCH(Call, call);
    QFETCH(QString, interfaceName);
    QFETCH(QString, member);
    QFETCH(QString, signature);
    QFETCH(QVariantList, arguments);

    QDBusPendingCall pending = call(*mProxies);
    QVERIFY(finish(pending));
    QVERIFY2(!pending.isError(), qPrintable(pending.error().message()));
    // Exactly one message: the proxy may not send anything of its own, such as an introspection or
    // a property read, around the call.
    QCOMPARE(mRecorder.received.size(), 1);
    const QDBusMessage sent = mRecorder.received.first();
    QCOMPARE(sent.path(), ObjectPath);
    QCOMPARE(sent.interface(), interfaceName);
    QCOMPARE(sent.member(), member);
    // Checked besides the arguments because it fixes the types on the wire, where comparing
    // variants might let a converted number pass.
    QCOMPARE(sent.signature(), signature);
    QCOMPARE(sent.arguments(), arguments);
}

void TestExtensionProxies::replies()
{
    QDBusPendingReply<uint> handle = mProxies->forwarding->GetForwardingHandle();
    QVERIFY(finish(handle));
    QVERIFY(handle.isValid());
    QCOMPARE(handle.value(), 42u);

    QDBusPendingReply<KelvoTp::EmergencyServiceList> services = mProxies->emergency->GetEmergencyServices();
    // The type has to be known under its full name with the namespace, and that name has to lead
    // to the same id as the C++ type.
    QCOMPARE(QMetaType::type("KelvoTp::EmergencyServiceList"), qMetaTypeId<KelvoTp::EmergencyServiceList>());
    QVERIFY(finish(services));
    QVERIFY2(services.isValid(), qPrintable(services.error().message()));
    // An array of structures, each made of a string, an unsigned number and an array of strings,
    // in the order of the fields in someServices().
    QCOMPARE(services.reply().signature(), QStringLiteral("a(suas)"));
    QCOMPARE(services.value(), someServices());
}

void TestExtensionProxies::remoteError()
{
    // Affects this member only, and init() clears it before the next test.
    mRecorder.errors.insert(QStringLiteral("SetForwardingHandle"),
                            QDBusMessage::createError(QStringLiteral("com.example.Error.Refused"),
                                                      QStringLiteral("not today")));
    QDBusPendingReply<> reply = mProxies->forwarding->SetForwardingHandle(7);
    QVERIFY(finish(reply));
    QVERIFY(reply.isError());
    QCOMPARE(reply.error().name(), QStringLiteral("com.example.Error.Refused"));
    QCOMPARE(reply.error().message(), QStringLiteral("not today"));
    // QtDBus has no code of its own for this error name and reports Other, so callers have to tell
    // such errors apart by name.
    QCOMPARE(reply.error().type(), QDBusError::Other);
}

void TestExtensionProxies::properties()
{
    Tp::PendingVariant *read = mProxies->policy->requestPropertyChatAccessPolicy();
    // A pending operation deletes itself some time after it has finished, so its result is read
    // before the event loop runs again.
    QSignalSpy readDone(read, &Tp::PendingOperation::finished);
    QVERIFY(readDone.wait());
    QVERIFY(!read->isError());
    // The recorder answers 1 wrapped in a D-Bus variant, as the standard Get does; the result here
    // must be unwrapped already.
    QCOMPARE(read->result().toUInt(), 1u);
    QCOMPARE(mRecorder.received.last().arguments(),
             (QVariantList{QString(ConnectionInterfaceQuiboCommunicationPolicyInterface::staticInterfaceName()),
                           QStringLiteral("ChatAccessPolicy")}));

    // The recorder answers a Set with an empty reply, which has to count as success.
    Tp::PendingOperation *write = mProxies->policy->setPropertyCallAccessPolicy(1);
    QSignalSpy writeDone(write, &Tp::PendingOperation::finished);
    QVERIFY(writeDone.wait());
    QVERIFY(!write->isError());
    const QDBusMessage set = mRecorder.received.last();
    QCOMPARE(set.interface(), PropertiesInterface);
    QCOMPARE(set.member(), QStringLiteral("Set"));
    // Interface name, property name and the value in a variant.
    QCOMPARE(set.signature(), QStringLiteral("ssv"));
    QCOMPARE(set.arguments().at(1).toString(), QStringLiteral("CallAccessPolicy"));
    // Argument 2 arrives as a QDBusVariant, and the number has to be taken out of it before its
    // type can be checked.
    const QVariant value = set.arguments().at(2).value<QDBusVariant>().variant();
    // The call passes a plain 1; it has to be sent as unsigned, and toUInt() alone would also
    // accept a signed number.
    QCOMPARE(value.userType(), int(QMetaType::UInt));
    QCOMPARE(value.toUInt(), 1u);
}

void TestExtensionProxies::invalidatedProxySendsNothing_data()
{
    // Sharing the rows means that a method added there is tested here as well. Only the call
    // column is used by this test.
    methodCalls_data();
}

void TestExtensionProxies::invalidatedProxySendsNothing()
{
    QFETCH(Call, call);

    QSignalSpy invalidated(mProxy.data(), &Tp::DBusProxy::invalidated);
    mProxy->kill(QStringLiteral("org.freedesktop.Telepathy.Error.Disconnected"), QStringLiteral("the line went dead"));
    // Only after the signal is it certain that the interfaces have been told, so their state is
    // checked from here on.
    QVERIFY(invalidated.wait());
    for (Tp::AbstractInterface *proxy : mProxies->all())
        QVERIFY(!proxy->isValid());

    QDBusPendingCall pending = call(*mProxies);
    // Checked without finish(): the error has to be there at once, before the event loop has run.
    QVERIFY(pending.isFinished());
    QVERIFY(pending.isError());
    // The caller sees the name and text passed to kill(), not a general D-Bus error.
    QCOMPARE(pending.error().name(), QStringLiteral("org.freedesktop.Telepathy.Error.Disconnected"));
    QCOMPARE(pending.error().message(), QStringLiteral("the line went dead"));
    // The ping goes out on the bus connection directly, so the dead proxy does not hold it back. A
    // message sent by the call would have arrived before it and would show in the count below.
    QVERIFY(roundTrip());
    QCOMPARE(mRecorder.received.size(), 0);
}

void TestExtensionProxies::signalsRelayed_data()
{
    QTest::addColumn<Pick>("pick");
    // The signal with its parameter types as the meta object spells them; the tests cut the bare
    // D-Bus name out of it.
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QVariantList>("arguments");

    QTest::newRow("MessagesExpunged")
        << Pick([](ProxySet &s) { return s.storedMessages; }) << "MessagesExpunged(QStringList)"
        << QVariantList{QStringList{QStringLiteral("token-9")}};
    QTest::newRow("PrivacyServicesChanged")
        << Pick([](ProxySet &s) { return s.privacy; }) << "PrivacyServicesChanged(QStringList)"
        << QVariantList{QStringList{QStringLiteral("presence"), QStringLiteral("calls")}};
    QTest::newRow("ForwardingChanged")
        << Pick([](ProxySet &s) { return s.forwarding; }) << "ForwardingChanged(uint)" << QVariantList{42u};
    QTest::newRow("EmergencyServicesChanged")
        << Pick([](ProxySet &s) { return s.emergency; })
        << "EmergencyServicesChanged(KelvoTp::EmergencyServiceList)"
        << QVariantList{QVariant::fromValue(someServices())};
}

// Sent from the connection that owns the service name, because the proxies listen only to signals
// from that service.
static void emitRemote(const QDBusConnection &bus, const QString &interfaceName, const QString &name,
                       const QVariantList &arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(ObjectPath, interfaceName, name);
    signal.setArguments(arguments);
    QVERIFY(bus.send(signal));
}

void TestExtensionProxies::signalsRelayed()
{
    QFETCH(Pick, pick);
    QFETCH(QString, signal);
    QFETCH(QVariantList, arguments);

    Tp::AbstractInterface *proxy = pick(*mProxies);
    // The digit is what the SIGNAL() macro puts before a signature. Writing it out allows a signal
    // name that is known only at run time.
    const QByteArray signature = QByteArray("2") + signal.toLatin1();
    QSignalSpy spy(proxy, signature.constData());
    // Fails when the proxy class has no signal of exactly this signature, which would otherwise
    // look like a signal that never came.
    QVERIFY(spy.isValid());
    // The match rule is added asynchronously; a round trip makes sure it is in place.
    QVERIFY(roundTrip());
    // The part before the bracket is the D-Bus member: "ForwardingChanged(uint)" gives
    // "ForwardingChanged".
    emitRemote(mServiceBus, proxy->interface(), signal.section(QLatin1Char('('), 0, 0), arguments);
    QVERIFY(spy.wait());
    QCOMPARE(spy.size(), 1);
    // The list is taken out of its variant so that the type's own comparison decides; comparing
    // variants of a custom type may not use it.
    if (signal.startsWith(QLatin1String("Emergency")))
        QCOMPARE(spy.first().first().value<KelvoTp::EmergencyServiceList>(), someServices());
    else
        QCOMPARE(spy.first(), arguments);
}

void TestExtensionProxies::invalidationDisconnectsReceivers_data()
{
    // The same signals as in the relay test, so each one shown to arrive there is also shown to
    // stop here.
    signalsRelayed_data();
}

void TestExtensionProxies::invalidationDisconnectsReceivers()
{
    QFETCH(Pick, pick);
    QFETCH(QString, signal);
    QFETCH(QVariantList, arguments);

    // A second, valid set on the same object tells when a signal has been delivered.
    TestProxyPtr witnessProxy(new TestProxy(QDBusConnection::sessionBus()));
    // Has a Telepathy proxy of its own, so killing mProxy leaves it valid.
    ProxySet witnesses(witnessProxy.data());

    const QByteArray signature = QByteArray("2") + signal.toLatin1();
    Tp::AbstractInterface *proxy = pick(*mProxies);
    QSignalSpy spy(proxy, signature.constData());
    QSignalSpy witness(pick(witnesses), signature.constData());
    // Both spies are connected before this, so both subscriptions are in place when the signal
    // goes out.
    QVERIFY(roundTrip());

    QSignalSpy invalidated(mProxy.data(), &Tp::DBusProxy::invalidated);
    mProxy->kill(QStringLiteral("org.freedesktop.Telepathy.Error.Cancelled"), QStringLiteral("gone"));
    // Receivers may be disconnected as late as this signal, so the remote signal is sent only
    // afterwards.
    QVERIFY(invalidated.wait());

    const QString name = signal.section(QLatin1Char('('), 0, 0);
    // Sent once for both spies: proxy and witness have the same service, path and interface.
    emitRemote(mServiceBus, proxy->interface(), name, arguments);
    QVERIFY(witness.wait());
    QCOMPARE(spy.size(), 0);
}

// Runs with an event loop but without a display, which is enough for D-Bus and lets the test run
// on a machine without a screen.
QTEST_GUILESS_MAIN(TestExtensionProxies)
#include "tst_extensionproxies.moc"
