// The connection interfaces the settings store uses, against the demo user:
// each is read, changed, announces the change, and keeps it across a
// reconnection.
#include "connectionextensions.h"
#include "zephraclient.h"

#include <TelepathyQt/Connection>
#include <TelepathyQt/ConnectionLowlevel>
#include <TelepathyQt/Constants>
#include <TelepathyQt/Contact>
#include <TelepathyQt/ContactManager>
#include <TelepathyQt/Debug>
#include <TelepathyQt/PendingContactInfo>
#include <TelepathyQt/PendingHandles>
#include <TelepathyQt/PendingOperation>
#include <TelepathyQt/ReferencedHandles>
#include <TelepathyQt/Types>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace ZephraTest;

namespace {

// Both names come from the proxy classes, so property access, raw calls, signal matching and the
// contract lookup further down share one spelling of each interface.
const QString PolicyInterface = KelvoTp::Client::ConnectionInterfaceQuiboCommunicationPolicyInterface::staticInterfaceName();
const QString ForwardingInterface = KelvoTp::Client::ConnectionInterfaceForwardingInterface::staticInterfaceName();

// Paints one solid colour and encodes it in memory, so the avatar tests can have real picture data
// of a chosen size and type without files on disk. The format must be one that Qt can write.
QByteArray image(int width, int height, const char *format)
{
    QImage picture(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels; filling it gives the encoded picture defined content.
    picture.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

Tp::ContactInfoField field(const QString &name, const QStringList &parameters, const QStringList &values)
{
    return ZephraTest::infoField(name, parameters, values);
}

// Flattens fields to one line so that a failed QCOMPARE shows readable text. A field reads as
// name[parameters]=values with the values joined by a bar, for example
// tel[type=cell]=+358401234567, and a space separates fields.
QString fieldText(const Tp::ContactInfoFieldList &fields)
{
    return ZephraTest::infoFieldsText(fields);
}

// Reads a property with a plain D-Bus Get. An error reply yields an invalid QVariant, and its
// error name goes to the caller if a pointer was given. An invalid QVariant turns into 0 through
// toUInt(), so pass the pointer where 0 and failure must be told apart.
QVariant readProperty(const Tp::ConnectionPtr &connection, const QString &interface, const QString &name,
                  QString *error = nullptr)
{
    const QDBusMessage reply = callConnection(connection, TP_QT_IFACE_PROPERTIES, QStringLiteral("Get"),
                                              {interface, name});
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (error)
            *error = reply.errorName();
        return QVariant();
    }
    // Get returns its value wrapped in a D-Bus variant, which has to be unpacked before the caller
    // can convert it. Using value(0) rather than at(0) tolerates a reply without arguments.
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

// Returns an empty string on success and the D-Bus error name on failure, so one QCOMPARE can
// check either outcome.
QString writeProperty(const Tp::ConnectionPtr &connection, const QString &interface, const QString &name,
                    const QVariant &value)
{
    // Set expects a variant as its third argument, hence the QDBusVariant wrapper. The C++ type
    // inside decides the D-Bus type sent: callers write 1u rather than 1 to send an unsigned
    // integer.
    const QDBusMessage reply = callConnection(connection, TP_QT_IFACE_PROPERTIES, QStringLiteral("Set"),
                                              {interface, name, QVariant::fromValue(QDBusVariant(value))});
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : QString();
}

// An introspection element as text, whatever its layout and attribute order.
QString contractText(const QDomElement &element)
{
    // Attributes are collected as name=value pairs first, because their order in XML carries no
    // meaning and must not affect the comparison.
    QStringList attributes;
    const QDomNamedNodeMap all = element.attributes();
    for (int i = 0; i < all.count(); ++i) {
        const QDomAttr attribute = all.item(i).toAttr();
        attributes << attribute.name() + QLatin1Char('=') + attribute.value();
    }
    // With sorting, an arg element with type="u" and name="Handle" becomes arg(name=Handle
    // type=u), whichever attribute was written first.
    attributes.sort();
    QString text = element.tagName() + QLatin1Char('(') + attributes.join(QLatin1Char(' '));
    // Only child elements are followed, so white space and XML comments drop out. Their order is
    // kept: swapped arguments or methods give a different text.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        text += QLatin1Char(' ') + contractText(child);
    return text + QLatin1Char(')');
}

// Finds an interface by its name attribute at any depth of the document. The first match wins;
// without one the result is a null element, which callers must test with isNull().
QDomElement interfaceElement(const QDomDocument &document, const QString &name)
{
    const QDomNodeList interfaces = document.elementsByTagName(QStringLiteral("interface"));
    for (int i = 0; i < interfaces.count(); ++i) {
        const QDomElement element = interfaces.item(i).toElement();
        if (element.attribute(QStringLiteral("name")) == name)
            return element;
    }
    return QDomElement();
}

// Turns an identifier into a contact handle, with 0 standing for failure. The error is filled in
// both when the whole request fails and when just the identifier is refused; after a timeout it is
// left untouched.
uint requestHandle(const Tp::ConnectionPtr &connection, const QString &id, QString *error = nullptr)
{
    Tp::PendingHandles *op = connection->lowlevel()->requestHandles(Tp::HandleTypeContact, {id});
    QSignalSpy done(op, &Tp::PendingOperation::finished);
    // The operation reports back through the event loop, which runs inside wait(), so a spy
    // created after the request was started still sees the signal.
    if (!done.wait(20000))
        return 0;
    // A finished Telepathy-Qt operation schedules its own deletion, so its error, invalid names
    // and handles are read here, before the event loop runs again.
    if (op->isError()) {
        if (error)
            *error = op->errorName();
        return 0;
    }
    // Telepathy-Qt reports identifiers the service refused as invalid names.
    if (error && !op->invalidNames().isEmpty())
        *error = op->invalidNames().value(id).first;
    // One identifier was asked for, so the first handle is the answer. A refused identifier leaves
    // the list empty and becomes 0.
    return op->handles().isEmpty() ? 0 : op->handles().first();
}

} // namespace

// Qt Test runs the private slots as tests, and init() and cleanup() surround each one, including
// each row of a _data table. A test therefore starts from a reset service with a fresh connection
// in mConnection, and may change the demo user freely. Most tests follow one path: read the seeded
// value, change it, wait for the signal, then call reconnect() and read again, so that the last
// check sees what the service kept rather than what the old connection remembered.
class TestInterfaces : public QObject
{
    Q_OBJECT

public:
    // These contact features make Telepathy-Qt fetch what the tests later read from contacts: the
    // alias, the avatar token and the contact information.
    TestInterfaces()
        : mClient(Tp::Features() << Tp::Contact::FeatureAlias << Tp::Contact::FeatureAvatarToken
                                 << Tp::Contact::FeatureInfo)
    {
    }

Q_SIGNALS:
    // Relays the D-Bus signal of the forwarding interface: forwarding() connects the bus to this
    // signal and a QSignalSpy records it. The uint parameter has to match the D-Bus signature.
    void forwardingChanged(uint handle);

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void aliasing();
    void aliasingRefusals_data();
    void aliasingRefusals();
    void avatars();
    void avatarRefusals_data();
    void avatarRefusals();
    void contactInfo();
    void contactInfoRefusals_data();
    void contactInfoRefusals();
    void balance();
    void blocking();
    void policies();
    void forwarding();
    void publishedContracts_data();
    void publishedContracts();
    void handles_data();
    void handles();
    void presence();

private:
    // Gives the new connection to the caller without touching mConnection, which lets aliasing()
    // hold two at once.
    Tp::ConnectionPtr signIn();
    Tp::ConnectionPtr reconnect();

    Client mClient;
    // The connection under test. reconnect() replaces it, so contacts, managers and interface
    // proxies taken from it earlier must be fetched again afterwards.
    Tp::ConnectionPtr mConnection;
    // Filled once in initTestCase() and passed to each sign-in, so a connection returned by
    // signIn() was asked for the same features.
    Tp::Features mFeatures;
};

void TestInterfaces::initTestCase()
{
    // Telepathy's own D-Bus types must be registered before a call or signal that carries them is
    // made or decoded.
    Tp::registerTypes();
    Tp::enableWarnings(false);
    // Tests rely on these being ready: the self contact for alias and avatar token, the roster for
    // the contact manager's known contacts, and the balance for accountBalance().
    mFeatures << Tp::Connection::FeatureCore << Tp::Connection::FeatureSelfContact << Tp::Connection::FeatureRoster
              << Tp::Connection::FeatureAccountBalance;
    QVERIFY(mClient.ready());
}

void TestInterfaces::init()
{
    // The reset comes before the sign-in, so the new connection starts from the seeded data and
    // not from what the previous test stored.
    QVERIFY(resetService());
    mConnection = signIn();
    QVERIFY(mConnection);
}

void TestInterfaces::cleanup()
{
    // Qt Test calls cleanup() after a failed check too, so a test that returned early does not
    // leave its main connection to the next one.
    mClient.disconnect(mConnection);
    mConnection.reset();
}

Tp::ConnectionPtr TestInterfaces::signIn()
{
    // A failed sign-in is only logged here. The callers put the returned pointer in QVERIFY, which
    // is where the test stops.
    const Outcome o = mClient.connect(signInParameters(QLatin1String(DemoName), QLatin1String(DemoPassword)), mFeatures);
    if (!o.connected)
        qWarning().noquote() << "sign-in failed:" << o.requestError << o.errorName;
    return o.connection;
}

Tp::ConnectionPtr TestInterfaces::reconnect()
{
    // The old session is ended before the new one begins, so later reads go through a connection
    // that has no cached values from before. The return value lets callers write
    // QVERIFY(reconnect()).
    mClient.disconnect(mConnection);
    mConnection = signIn();
    return mConnection;
}

void TestInterfaces::aliasing()
{
    Tp::ContactPtr self = mConnection->selfContact();
    QCOMPARE(self->alias(), QStringLiteral("Demo User"));

    // A second connection of the same user hears the change too.
    Tp::ConnectionPtr other = signIn();
    QVERIFY(other);
    // Both spies are in place before the alias is set, so neither announcement can be missed.
    QSignalSpy otherAlias(other->selfContact().data(), &Tp::Contact::aliasChanged);
    QSignalSpy aliasChanged(self.data(), &Tp::Contact::aliasChanged);

    auto *aliasing = mConnection->optionalInterface<Tp::Client::ConnectionInterfaceAliasingInterface>();
    Tp::AliasMap aliases;
    // Aliases are keyed by handle, and the handle belongs to the connection the call is made on.
    aliases.insert(mConnection->selfHandle(), QStringLiteral("Dee Yoo"));
    QDBusPendingReply<> set = aliasing->SetAliases(aliases);
    set.waitForFinished();
    QVERIFY(!set.isError());
    // The signal may have arrived before this point, and wait() reports only emissions that happen
    // while it runs. Checking count() first avoids waiting ten seconds for a signal already
    // recorded. The same pattern is used in the tests below.
    QVERIFY(aliasChanged.count() || aliasChanged.wait(10000));
    QCOMPARE(self->alias(), QStringLiteral("Dee Yoo"));
    QVERIFY(otherAlias.count() || otherAlias.wait(10000));
    // cleanup() knows only mConnection, so the second connection has to be closed here.
    QVERIFY(mClient.disconnect(other));

    QVERIFY(reconnect());
    QCOMPARE(mConnection->selfContact()->alias(), QStringLiteral("Dee Yoo"));
}

void TestInterfaces::aliasingRefusals_data()
{
    // The self column picks whose alias the test tries to set: the demo user's own, or that of
    // anna.berg.
    QTest::addColumn<bool>("self");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("error");
    QTest::newRow("another contact's alias") << false << "Anna" << QString(TP_QT_ERROR_PERMISSION_DENIED);
    QTest::newRow("empty alias") << true << "" << QString(TP_QT_ERROR_INVALID_ARGUMENT);
    QTest::newRow("alias too long") << true << QString(65, QLatin1Char('x')) << QString(TP_QT_ERROR_INVALID_ARGUMENT);
}

void TestInterfaces::aliasingRefusals()
{
    QFETCH(bool, self);
    QFETCH(QString, alias);
    QFETCH(QString, error);
    // Another contact needs a handle of this connection before it can be named in the alias map.
    const uint handle = self ? mConnection->selfHandle() : requestHandle(mConnection, QStringLiteral("anna.berg"));
    // Handle 0 would mean the lookup failed, and the call below would then be testing a bad handle
    // instead of a missing permission.
    QVERIFY(handle);
    auto *aliasing = mConnection->optionalInterface<Tp::Client::ConnectionInterfaceAliasingInterface>();
    Tp::AliasMap aliases;
    aliases.insert(handle, alias);
    QDBusPendingReply<> set = aliasing->SetAliases(aliases);
    set.waitForFinished();
    // The error name is empty when a call succeeds, so this comparison also fails if the service
    // accepts the alias.
    QCOMPARE(set.error().name(), error);
    QCOMPARE(mConnection->selfContact()->alias(), QStringLiteral("Demo User"));
}

void TestInterfaces::avatars()
{
    // The seeded picture lies beside the file named by QUIBO_SERVICE_SEED, so that variable must
    // be set for this test.
    QFile seedAvatar(QFileInfo(qEnvironmentVariable("QUIBO_SERVICE_SEED")).dir().filePath(QStringLiteral("demo-avatar.jpg")));
    QVERIFY(seedAvatar.open(QIODevice::ReadOnly));
    const QByteArray seedBytes = seedAvatar.readAll();

    auto *avatars = mConnection->optionalInterface<Tp::Client::ConnectionInterfaceAvatarsInterface>();
    // optionalInterface() returns null when the connection does not offer the interface.
    QVERIFY(avatars);
    QDBusPendingReply<QByteArray, QString> got = avatars->RequestAvatar(mConnection->selfHandle(), 5000);
    got.waitForFinished();
    QVERIFY(!got.isError());
    // The bytes are compared, not just the type: the picture must be delivered exactly as it is in
    // the seed.
    QCOMPARE(got.argumentAt<0>(), seedBytes);
    QCOMPARE(got.argumentAt<1>(), QStringLiteral("image/jpeg"));

    const QByteArray png = image(96, 64, "PNG");
    QSignalSpy updated(avatars, &Tp::Client::ConnectionInterfaceAvatarsInterface::AvatarUpdated);
    QDBusPendingReply<QString> set = avatars->SetAvatar(png, QStringLiteral("image/png"));
    set.waitForFinished();
    QVERIFY(!set.isError());
    // The expected token is the SHA-1 of the bytes sent, in lower-case hex. The reply, the
    // AvatarUpdated signal and, after the reconnection, the self contact must all carry it.
    const QString token = QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha1).toHex());
    QCOMPARE(set.value(), token);
    QVERIFY(updated.count() || updated.wait(10000));
    QCOMPARE(updated.first().at(0).toUInt(), mConnection->selfHandle());
    QCOMPARE(updated.first().at(1).toString(), token);

    QVERIFY(reconnect());
    // The earlier proxy belongs to the closed connection, so a new one is taken from the current
    // connection.
    avatars = mConnection->optionalInterface<Tp::Client::ConnectionInterfaceAvatarsInterface>();
    got = avatars->RequestAvatar(mConnection->selfHandle(), 5000);
    got.waitForFinished();
    // Getting the same PNG bytes back shows that the picture was stored without being encoded
    // again.
    QCOMPARE(got.argumentAt<0>(), png);
    QCOMPARE(got.argumentAt<1>(), QStringLiteral("image/png"));
    QCOMPARE(mConnection->selfContact()->avatarToken(), token);

    // A contact without a picture has none to give.
    const uint lena = requestHandle(mConnection, QStringLiteral("lena.fischer"));
    got = avatars->RequestAvatar(lena, 5000);
    got.waitForFinished();
    QCOMPARE(got.error().name(), TP_QT_ERROR_NOT_AVAILABLE);
}

void TestInterfaces::avatarRefusals_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("type");
    // This is a well-formed BMP with a matching type, so the format itself is the reason for
    // refusal.
    QTest::newRow("unsupported type") << image(64, 64, "BMP") << "image/bmp";
    // Here the declared type is an accepted one and the content is what fails.
    QTest::newRow("not an image") << QByteArray("not a picture at all") << "image/jpeg";
    QTest::newRow("empty") << QByteArray() << "image/jpeg";
    // This row and the next hold valid pictures of accepted types, leaving the dimensions as the
    // reason. The 96 by 64 picture in avatars() is accepted.
    QTest::newRow("too small") << image(8, 8, "PNG") << "image/png";
    QTest::newRow("too large") << image(600, 300, "JPG") << "image/jpeg";
}

void TestInterfaces::avatarRefusals()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, type);
    auto *avatars = mConnection->optionalInterface<Tp::Client::ConnectionInterfaceAvatarsInterface>();
    // The token is read before the attempt, so the test does not depend on the value in the seed.
    const QString before = mConnection->selfContact()->avatarToken();
    QDBusPendingReply<QString> set = avatars->SetAvatar(data, type);
    set.waitForFinished();
    QCOMPARE(set.error().name(), TP_QT_ERROR_INVALID_ARGUMENT);
    // Reconnecting makes the comparison use the stored avatar. For the empty row it also shows
    // that empty data does not remove the picture.
    QVERIFY(reconnect());
    QCOMPARE(mConnection->selfContact()->avatarToken(), before);
}

void TestInterfaces::contactInfo()
{
    Tp::ContactPtr self = mConnection->selfContact();
    Tp::PendingContactInfo *request = self->requestInfo();
    QSignalSpy requested(request, &Tp::PendingOperation::finished);
    QVERIFY(requested.wait(10000));
    QVERIFY(!request->isError());
    // The seeded fields are kept as text, because the refresh below must deliver the same list.
    const QString seed = fieldText(request->infoFields().allFields());
    QVERIFY2(seed.contains(QStringLiteral("tel[type=cell]=+358401234567")), qPrintable(seed));
    // An address has seven positional values. The two leading bars are empty first and second
    // values, so the street comes third.
    QVERIFY(seed.contains(QStringLiteral("adr[]=||Esplanadi 1|Helsinki|Uusimaa|00130|Finland")));
    QVERIFY(seed.contains(QStringLiteral("x-gender[]=F")));

    auto *info = mConnection->optionalInterface<Tp::Client::ConnectionInterfaceContactInfoInterface>();
    QSignalSpy changed(info, &Tp::Client::ConnectionInterfaceContactInfoInterface::ContactInfoChanged);

    // A refresh delivers the fields again as a change.
    self->refreshInfo();
    QVERIFY(changed.wait(10000));
    QCOMPARE(changed.first().at(0).toUInt(), mConnection->selfHandle());
    // The spy holds the signal's argument as a raw D-Bus structure, and qdbus_cast turns it into
    // the field list.
    QCOMPARE(fieldText(qdbus_cast<Tp::ContactInfoFieldList>(changed.first().at(1))), seed);
    // Without this, first() further down would still return the refresh, with the seeded fields,
    // instead of the change made by SetContactInfo.
    changed.clear();

    // What the profile page sends: empty entries included.
    Tp::ContactInfoFieldList fields;
    fields << field(QStringLiteral("adr"), {}, {QString(), QString(), QString(), QStringLiteral("Turku"),
                                                QString(), QString(), QStringLiteral("Finland")})
           << field(QStringLiteral("bday"), {}, {QStringLiteral("1985-12-24")})
           << field(QStringLiteral("email"), {}, {QStringLiteral("one@example.org")})
           << field(QStringLiteral("email"), {}, {QString()})
           << field(QStringLiteral("email"), {}, {QStringLiteral("three@example.org")})
           << field(QStringLiteral("tel"), {QStringLiteral("type=home")}, {QStringLiteral("+35821555000")})
           << field(QStringLiteral("tel"), {QStringLiteral("type=work")}, {QString()})
           << field(QStringLiteral("x-gender"), {}, {QString()});
    QDBusPendingReply<> set = info->SetContactInfo(fields);
    set.waitForFinished();
    QVERIFY2(!set.isError(), qPrintable(set.error().message()));
    // Of the eight fields sent, five remain: the empty e-mail, work number and gender are dropped.
    // Empty values inside the address stay, since position gives them meaning: three empty, Turku,
    // two empty, Finland. The seeded cell number is gone as well, so the call replaces the whole
    // list instead of merging into it.
    const QString stored = QStringLiteral("adr[]=|||Turku|||Finland bday[]=1985-12-24 email[]=one@example.org "
                                          "email[]=three@example.org tel[type=home]=+35821555000");
    QVERIFY(changed.count() || changed.wait(10000));
    QCOMPARE(fieldText(qdbus_cast<Tp::ContactInfoFieldList>(changed.first().at(1))), stored);

    QVERIFY(reconnect());
    info = mConnection->optionalInterface<Tp::Client::ConnectionInterfaceContactInfoInterface>();
    // Asks for the fields over the new connection, so the answer cannot come from the object that
    // sent them.
    QDBusPendingReply<Tp::ContactInfoFieldList> got = info->RequestContactInfo(mConnection->selfHandle());
    got.waitForFinished();
    QCOMPARE(fieldText(got.value()), stored);
}

void TestInterfaces::contactInfoRefusals_data()
{
    QTest::addColumn<Tp::ContactInfoFieldList>("fields");
    // Starts a list with one field; rows that need more append them with further << operators.
    auto one = [](const Tp::ContactInfoField &f) { return Tp::ContactInfoFieldList() << f; };
    QTest::newRow("unknown field") << one(field(QStringLiteral("fn"), {}, {QStringLiteral("Demo")}));
    QTest::newRow("phone type fax") << one(field(QStringLiteral("tel"), {QStringLiteral("type=fax")}, {QStringLiteral("+3585551234")}));
    QTest::newRow("phone number with letters") << one(field(QStringLiteral("tel"), {QStringLiteral("type=cell")}, {QStringLiteral("call me")}));
    // Either number would do alone; the row repeats type=home to test that a phone type can occur
    // only once.
    QTest::newRow("two home numbers") << (one(field(QStringLiteral("tel"), {QStringLiteral("type=home")}, {QStringLiteral("+3585551234")}))
                                          << field(QStringLiteral("tel"), {QStringLiteral("type=home")}, {QStringLiteral("+3585551235")}));
    // One value short of the seven that an address needs.
    QTest::newRow("address of six values") << one(field(QStringLiteral("adr"), {}, {QStringLiteral("a"), QString(), QString(), QString(), QString(), QString()}));
    QTest::newRow("bad e-mail") << one(field(QStringLiteral("email"), {}, {QStringLiteral("not-an-address")}));
    // The text has the right year-month-day form, but February has no 30th day, so checking the
    // pattern alone would not catch it.
    QTest::newRow("birthday not a date") << one(field(QStringLiteral("bday"), {}, {QStringLiteral("1990-02-30")}));
    QTest::newRow("birthday in the future") << one(field(QStringLiteral("bday"), {}, {QStringLiteral("2999-01-01")}));
    QTest::newRow("gender X") << one(field(QStringLiteral("x-gender"), {}, {QStringLiteral("X")}));
    // contactInfo() sends three e-mail entries and is accepted; this list has one more, and its
    // addresses are well formed.
    QTest::newRow("four e-mails") << (one(field(QStringLiteral("email"), {}, {QStringLiteral("a@example.org")}))
                                      << field(QStringLiteral("email"), {}, {QStringLiteral("b@example.org")})
                                      << field(QStringLiteral("email"), {}, {QStringLiteral("c@example.org")})
                                      << field(QStringLiteral("email"), {}, {QStringLiteral("d@example.org")}));
}

void TestInterfaces::contactInfoRefusals()
{
    QFETCH(Tp::ContactInfoFieldList, fields);
    auto *info = mConnection->optionalInterface<Tp::Client::ConnectionInterfaceContactInfoInterface>();
    // The state is requested before and after the attempt, and each call is finished before the
    // next begins. A refused list must leave the stored fields as they were, with no part of it
    // applied.
    QDBusPendingReply<Tp::ContactInfoFieldList> before = info->RequestContactInfo(mConnection->selfHandle());
    before.waitForFinished();
    QDBusPendingReply<> set = info->SetContactInfo(fields);
    set.waitForFinished();
    QCOMPARE(set.error().name(), TP_QT_ERROR_INVALID_ARGUMENT);
    QDBusPendingReply<Tp::ContactInfoFieldList> after = info->RequestContactInfo(mConnection->selfHandle());
    after.waitForFinished();
    QCOMPARE(fieldText(after.value()), fieldText(before.value()));
}

void TestInterfaces::balance()
{
    Tp::CurrencyAmount amount = mConnection->accountBalance();
    // The amount is an integer and the scale says how many of its digits are decimals: 1250 with
    // scale 2 is 12.50 EUR.
    QCOMPARE(amount.amount, 1250);
    QCOMPARE(amount.scale, 2u);
    QCOMPARE(amount.currency, QStringLiteral("EUR"));

    QSignalSpy changed(mConnection.data(), &Tp::Connection::accountBalanceChanged);
    // The balance is changed through the service's control call, not through the connection, so
    // the connection has to learn of it by itself. It covers a negative amount and a currency that
    // is no ISO code: -75 with scale 1 is -7.5 credits.
    QVERIFY(controlOk(QStringLiteral("SetBalance"), {QLatin1String(DemoName), -75, 1u, QStringLiteral("credits")}));
    QVERIFY(changed.wait(10000));
    amount = mConnection->accountBalance();
    QCOMPARE(amount.amount, -75);
    QCOMPARE(amount.scale, 1u);
    QCOMPARE(amount.currency, QStringLiteral("credits"));

    QVERIFY(reconnect());
    QCOMPARE(mConnection->accountBalance().amount, -75);
}

void TestInterfaces::blocking()
{
    Tp::ContactManagerPtr manager = mConnection->contactManager();
    QStringList roster;
    QStringList blocked;
    Tp::ContactPtr spam;
    Tp::ContactPtr anna;
    // One pass gathers the roster, the blocked identifiers and the two contacts that are used
    // below.
    for (const Tp::ContactPtr &c : manager->allKnownContacts()) {
        roster << c->id();
        if (c->isBlocked())
            blocked << c->id();
        if (c->id() == QLatin1String("spam.sender"))
            spam = c;
        if (c->id() == QLatin1String("anna.berg"))
            anna = c;
    }
    // The contacts come as a set without a dependable order, so the identifiers are sorted before
    // the comparison.
    roster.sort();
    QCOMPARE(roster, QStringList({QStringLiteral("anna.berg"), QStringLiteral("lena.fischer"),
                                  QStringLiteral("mikko.salo"), QStringLiteral("spam.sender")}));
    QCOMPARE(blocked, QStringList() << QStringLiteral("spam.sender"));
    // Both pointers are dereferenced from here on, so the test must stop if either contact was not
    // found.
    QVERIFY(spam && anna);
    QCOMPARE(anna->alias(), QStringLiteral("Anna Berg"));

    QSignalSpy spamChanged(spam.data(), &Tp::Contact::blockStatusChanged);
    QSignalSpy annaChanged(anna.data(), &Tp::Contact::blockStatusChanged);
    Tp::PendingOperation *unblock = manager->unblockContacts(QList<Tp::ContactPtr>() << spam);
    QSignalSpy unblocked(unblock, &Tp::PendingOperation::finished);
    QVERIFY(unblocked.wait(10000));
    QVERIFY(!unblock->isError());
    // The end of the operation and the change of the contact's block status are separate signals,
    // so each is waited for.
    QVERIFY(spamChanged.count() || spamChanged.wait(10000));
    QVERIFY(!spam->isBlocked());
    Tp::PendingOperation *block = manager->blockContacts(QList<Tp::ContactPtr>() << anna);
    QSignalSpy blockDone(block, &Tp::PendingOperation::finished);
    QVERIFY(blockDone.wait(10000));
    QVERIFY(!block->isError());
    QVERIFY(annaChanged.count() || annaChanged.wait(10000));
    QVERIFY(anna->isBlocked());

    QVERIFY(reconnect());
    blocked.clear();
    for (const Tp::ContactPtr &c : mConnection->contactManager()->allKnownContacts()) {
        if (c->isBlocked())
            blocked << c->id();
    }
    // Unblocking one contact and blocking the other swaps the list, so this single comparison
    // shows that both changes were stored.
    QCOMPARE(blocked, QStringList() << QStringLiteral("anna.berg"));

    // Blocking oneself is refused.
    const QDBusMessage self = callConnection(mConnection, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_BLOCKING,
                                             QStringLiteral("BlockContacts"),
                                             {QVariant::fromValue(Tp::UIntList() << mConnection->selfHandle()), false});
    // errorName() is empty for a normal reply, so accepting the call would fail here too.
    QCOMPARE(self.errorName(), TP_QT_ERROR_INVALID_ARGUMENT);
}

void TestInterfaces::policies()
{
    // The seeded values are 0 for chat and 1 for calls. The writes below swap them, so each valid
    // write is a real change.
    QCOMPARE(readProperty(mConnection, PolicyInterface, QStringLiteral("ChatAccessPolicy")).toUInt(), 0u);
    QCOMPARE(readProperty(mConnection, PolicyInterface, QStringLiteral("CallAccessPolicy")).toUInt(), 1u);
    QCOMPARE(writeProperty(mConnection, PolicyInterface, QStringLiteral("ChatAccessPolicy"), 1u), QString());
    QCOMPARE(writeProperty(mConnection, PolicyInterface, QStringLiteral("CallAccessPolicy"), 0u), QString());
    // The value 5 is refused after 0 was written to the same property. The read after the
    // reconnection expects 0, so it also shows that the refused write changed nothing.
    QCOMPARE(writeProperty(mConnection, PolicyInterface, QStringLiteral("CallAccessPolicy"), 5u),
             QString(TP_QT_ERROR_INVALID_ARGUMENT));

    QVERIFY(reconnect());
    QCOMPARE(readProperty(mConnection, PolicyInterface, QStringLiteral("ChatAccessPolicy")).toUInt(), 1u);
    QCOMPARE(readProperty(mConnection, PolicyInterface, QStringLiteral("CallAccessPolicy")).toUInt(), 0u);
}

void TestInterfaces::forwarding()
{
    QVERIFY(mConnection->interfaces().contains(ForwardingInterface));
    // The maker word of this one name has a capital D; the usual spelling is not it.
    QVERIFY(!mConnection->interfaces().contains(QStringLiteral("com.dexol.Telepathy.Connection.Interface.Forwarding")));
    QDBusMessage got = callConnection(mConnection, ForwardingInterface, QStringLiteral("GetForwardingHandle"));
    // Handle 0 means that no forwarding is set.
    QCOMPARE(got.arguments().value(0).toUInt(), 0u);

    // The number is given with spaces and a hyphen on purpose; its stored form is checked after
    // the reconnection.
    const uint number = requestHandle(mConnection, QStringLiteral("+358 40 765-4321"));
    QVERIFY(number);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QSignalSpy changed(this, SIGNAL(forwardingChanged(uint)));
    // The subscription must exist before the handle is set, or the announcement would be lost. It
    // is limited to this connection's bus name and object path, and connect() returns false if it
    // cannot be made.
    QVERIFY(bus.connect(mConnection->busName(), mConnection->objectPath(), ForwardingInterface,
                        QStringLiteral("ForwardingChanged"), this, SIGNAL(forwardingChanged(uint))));
    QDBusMessage set = callConnection(mConnection, ForwardingInterface, QStringLiteral("SetForwardingHandle"), {number});
    QVERIFY(set.type() != QDBusMessage::ErrorMessage);
    QVERIFY(changed.count() || changed.wait(10000));
    QCOMPARE(changed.first().at(0).toUInt(), number);

    // A number that is no handle of this connection gives an invalid handle error, whereas the
    // user's own handle below is valid but not a permitted target, which is an invalid argument.
    set = callConnection(mConnection, ForwardingInterface, QStringLiteral("SetForwardingHandle"), {9999u});
    QCOMPARE(set.errorName(), TP_QT_ERROR_INVALID_HANDLE);
    set = callConnection(mConnection, ForwardingInterface, QStringLiteral("SetForwardingHandle"), {mConnection->selfHandle()});
    QCOMPARE(set.errorName(), TP_QT_ERROR_INVALID_ARGUMENT);

    QVERIFY(reconnect());
    got = callConnection(mConnection, ForwardingInterface, QStringLiteral("GetForwardingHandle"));
    // Handles are meaningful only within one connection, so this number need not equal the earlier
    // one. The target is compared by its identifier instead, obtained through InspectHandles.
    const uint handle = got.arguments().value(0).toUInt();
    QVERIFY(handle);
    const QDBusMessage ids = callConnection(mConnection, TP_QT_IFACE_CONNECTION, QStringLiteral("InspectHandles"),
                                            {uint(Tp::HandleTypeContact), QVariant::fromValue(Tp::UIntList() << handle)});
    QCOMPARE(ids.arguments().value(0).toStringList(), QStringList() << QStringLiteral("+358407654321"));

    // Forwarding is switched off with handle 0.
    QVERIFY(callConnection(mConnection, ForwardingInterface, QStringLiteral("SetForwardingHandle"), {0u}).type()
            != QDBusMessage::ErrorMessage);
    // A second reconnection shows that switching forwarding off is stored too.
    QVERIFY(reconnect());
    got = callConnection(mConnection, ForwardingInterface, QStringLiteral("GetForwardingHandle"));
    QCOMPARE(got.arguments().value(0).toUInt(), 0u);
}

void TestInterfaces::publishedContracts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("interface");
    QTest::newRow("communication policy") << "communicationpolicy.xml" << PolicyInterface;
    QTest::newRow("forwarding") << "forwarding.xml" << ForwardingInterface;
}

// What the connection publishes is the interface's XML, which the plugin's
// proxies are made from too.
void TestInterfaces::publishedContracts()
{
    QFETCH(QString, file);
    QFETCH(QString, interface);

    // QUIBO_SOURCE_DIR must point at the source tree, as the contract is read from there when the
    // test runs.
    QFile xml(QDir(qEnvironmentVariable("QUIBO_SOURCE_DIR")).filePath(QStringLiteral("src/extensions/interfaces/") + file));
    QVERIFY2(xml.open(QIODevice::ReadOnly), qPrintable(xml.fileName()));
    QDomDocument contract;
    QVERIFY(contract.setContent(&xml));
    const QDomElement expected = interfaceElement(contract, interface);
    // This check and the one on the published element are needed: contractText() gives the same
    // "()" for two null elements, so the comparison alone would pass with both missing.
    QVERIFY(!expected.isNull());

    const QDBusMessage reply = callConnection(mConnection, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                              QStringLiteral("Introspect"));
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QDomDocument published;
    QVERIFY(published.setContent(reply.arguments().value(0).toString()));
    const QDomElement actual = interfaceElement(published, interface);
    QVERIFY2(!actual.isNull(), qPrintable(interface));
    // Comparing texts ignores layout and attribute order, yet still catches a changed name, type,
    // access or annotation, or a missing member.
    QCOMPARE(contractText(actual), contractText(expected));
}

void TestInterfaces::handles_data()
{
    // The normal column is the identifier expected back from the service; an empty one means that
    // the identifier must be refused.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("normal");
    QTest::newRow("roster contact") << "anna.berg" << "anna.berg";
    QTest::newRow("known name in capitals") << "Mikko.Salo" << "mikko.salo";
    // Spaces, brackets and hyphens are removed and the leading plus is kept.
    QTest::newRow("international number") << "+358 (40) 111 2222" << "+358401112222";
    // A local number loses its punctuation in the same way, but gets no country code.
    QTest::newRow("local number") << "040-111 2222" << "0401112222";
    QTest::newRow("unknown name") << "no.such.user" << "";
    QTest::newRow("neither name nor number") << "who?" << "";
    QTest::newRow("too few digits") << "12" << "";
}

void TestInterfaces::handles()
{
    QFETCH(QString, id);
    QFETCH(QString, normal);
    QString error;
    const uint handle = requestHandle(mConnection, id, &error);
    if (normal.isEmpty()) {
        // Refusal has to show in both ways: no handle, and an error name that requestHandle()
        // takes from the invalid names or the failed request.
        QCOMPARE(handle, 0u);
        QCOMPARE(error, TP_QT_ERROR_INVALID_HANDLE);
        return;
    }
    QVERIFY(handle);
    // The handle is translated back to text, which reveals the identifier the service settled on,
    // such as mikko.salo for Mikko.Salo.
    const QDBusMessage ids = callConnection(mConnection, TP_QT_IFACE_CONNECTION, QStringLiteral("InspectHandles"),
                                            {uint(Tp::HandleTypeContact), QVariant::fromValue(Tp::UIntList() << handle)});
    QCOMPARE(ids.arguments().value(0).toStringList(), QStringList() << normal);
}

void TestInterfaces::presence()
{
    auto *presence = mConnection->optionalInterface<Tp::Client::ConnectionInterfaceSimplePresenceInterface>();
    QVERIFY(presence);
    QSignalSpy changed(presence, &Tp::Client::ConnectionInterfaceSimplePresenceInterface::PresencesChanged);
    QDBusPendingReply<> set = presence->SetPresence(QStringLiteral("away"), QStringLiteral("lunch"));
    set.waitForFinished();
    QVERIFY(!set.isError());
    QVERIFY(changed.count() || changed.wait(10000));
    // The signal carries a map from contact handle to presence, from which the user's own entry is
    // picked.
    const Tp::SimpleContactPresences presences = qdbus_cast<Tp::SimpleContactPresences>(changed.first().at(0));
    QCOMPARE(presences.value(mConnection->selfHandle()).status, QStringLiteral("away"));
    // Offline cannot be chosen as a presence here; the tests leave the service by disconnecting.
    set = presence->SetPresence(QStringLiteral("offline"), QString());
    set.waitForFinished();
    QCOMPARE(set.error().name(), TP_QT_ERROR_INVALID_ARGUMENT);
}

// Creates a QCoreApplication, so no display is needed, while the spies and D-Bus signals still get
// their event loop. QImage works without a GUI application.
QTEST_GUILESS_MAIN(TestInterfaces)
#include "tst_zephrainterfaces.moc"
