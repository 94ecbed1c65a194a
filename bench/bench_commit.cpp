// How long the settings store takes to send one change of every setting, and
// the longest stretch the event loop waits meanwhile, against the same calls
// made bare with QtDBus in the same run, one after the other, each awaited
// (the commit's order is part of what it promises), the sides taking turns
// at going first.
#include "benchusers.h"
#include "quiboaccountsettingsstore.h"
#include "storefixture.h"
#include "zephraclient.h"

#include "connectionextensions.h"

#include <TelepathyQt/Account>
#include <TelepathyQt/Connection>
#include <TelepathyQt/Constants>
#include <TelepathyQt/Debug>
#include <TelepathyQt/Types>

#include <QBuffer>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace StoreTest;

namespace {

// The account under test, which is also the identifier whose handle the bare side renames.
const QString Demo = QLatin1String(ZephraTest::DemoName);
const QString PolicyInterface = KelvoTp::Client::ConnectionInterfaceQuiboCommunicationPolicyInterface::staticInterfaceName();
const QString ForwardingInterface = KelvoTp::Client::ConnectionInterfaceForwardingInterface::staticInterfaceName();

// Each round gets its own colour, so the avatar really changes. The hue moves by 47 degrees a
// round and wraps at 360: round 1 gives 47 and round 8 gives 376 - 360 = 16.
QByteArray jpeg(int round)
{
    QImage image(128, 128, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((round * 47) % 360, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The settings in the form the store takes them. The keys join a field's name and its kind, as in
// "tel;cell", and the values carry the round number so that neighbouring rounds differ; the phone
// number uses only its last digit, so round 12 ends in 2.
QVariantMap profile(int round)
{
    return {{QStringLiteral("note"), QStringLiteral("round %1").arg(round)},
            {QStringLiteral("tel;cell"), QStringLiteral("+3584012345%1").arg(round % 10)},
            {QStringLiteral("email"), QStringList{QStringLiteral("demo%1@example.org").arg(round)}}};
}

// The same profile as the bare call needs it: "tel;cell" is split into the field "tel" with the
// parameter "type=cell". Building it from profile() keeps both sides sending equal content, in the
// map's own key order.
Tp::ContactInfoFieldList profileFields(int round)
{
    const QVariantMap map = profile(round);
    Tp::ContactInfoFieldList fields;
    fields << ZephraTest::infoField(QStringLiteral("email"), {}, map.value(QStringLiteral("email")).toStringList())
           << ZephraTest::infoField(QStringLiteral("note"), {}, {map.value(QStringLiteral("note")).toString()})
           << ZephraTest::infoField(QStringLiteral("tel"), {QStringLiteral("type=cell")},
                                    {map.value(QStringLiteral("tel;cell")).toString()});
    return fields;
}

// Turns an identifier into the number the connection knows it by. An answer without handles gives
// 0.
uint handleOf(const Tp::ConnectionPtr &connection, const QString &id)
{
    const QDBusMessage reply = ZephraTest::callConnection(connection, TP_QT_IFACE_CONNECTION,
                                                          QStringLiteral("RequestHandles"), {1u, QStringList{id}});
    const Tp::UIntList handles = qdbus_cast<Tp::UIntList>(reply.arguments().value(0));
    return handles.value(0);
}

// Each call sent when the one before has answered, as the store does.
bool runBare(const QList<QDBusMessage> &calls)
{
    QEventLoop loop;
    int next = 0;
    bool ok = true;
    // A std::function and not auto, because the lambda has to call itself by name from the reply
    // handler.
    std::function<void()> send = [&] {
        if (next == calls.size()) {
            loop.quit();
            return;
        }
        // next moves on as the call is sent, so the handler's send() picks the following one.
        auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(calls.at(next++)));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [&, watcher] {
            // One failure makes the result false for good, yet the remaining calls are still sent.
            ok = ok && !watcher->isError();
            if (watcher->isError())
                std::fprintf(stderr, "bare call failed: %s\n", qPrintable(watcher->error().message()));
            watcher->deleteLater();
            send();
        });
    };
    send();
    // One limit for the whole sequence, not for each call.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return ok && next == calls.size();
}

// The value is wrapped in a QDBusVariant because the D-Bus Set method takes a variant as its third
// argument; put in directly, it would go out under its own type and not match the method's
// signature.
QDBusMessage propertySet(const QString &service, const QString &path, const QString &interface,
                         const QString &name, const QVariant &value)
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, TP_QT_IFACE_PROPERTIES, QStringLiteral("Set"));
    m << interface << name << QVariant::fromValue(QDBusVariant(value));
    return m;
}

} // namespace

using BenchUsers::median;

// Sets up one account and one store, runs the rounds and prints the medians. It returns 1 as soon
// as the set-up or either side fails, so the rows are printed only when both sides reported
// success in every round.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int runs = BenchUsers::parseRuns(app, QStringLiteral("Committing every setting, against the bare calls"),
                                           QStringLiteral("Timed runs."), 9);

    // Has to come before any Telepathy type is sent or read over D-Bus, as QtDBus can only marshal
    // types registered with it.
    Tp::registerTypes();
    Tp::enableWarnings(false);
    BenchUsers::quietLogs();
    if (!ZephraTest::resetService()) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    Tp::AccountPtr account = createAccount(Demo, QLatin1String(ZephraTest::DemoPassword));
    if (!account) {
        std::fprintf(stderr, "no account\n");
        return 1;
    }
    QuiboAccountSettingsStore store;
    StoreWatcher watcher(&store);
    if (!startStore(&store, &watcher, account) || !loadAccountData(&store, &watcher)) {
        std::fprintf(stderr, "the store did not become ready\n");
        return 1;
    }
    const Tp::ConnectionPtr connection = account->connection();
    // The handles are looked up once, before any clock runs, so that the bare side is not charged
    // for finding them.
    const uint forwardA = handleOf(connection, QStringLiteral("anna.berg"));
    const uint forwardB = handleOf(connection, QStringLiteral("mikko.salo"));
    const uint spam = handleOf(connection, QStringLiteral("spam.sender"));
    const uint self = handleOf(connection, Demo);
    const QString busName = connection->busName();
    const QString path = connection->objectPath();
    // Nickname and avatar are properties of the account, set through the account manager; the
    // other bare calls go to the connection's own bus name.
    const QString mc = QStringLiteral("org.freedesktop.Telepathy.AccountManager");

    BenchUsers::StallMeter meter;
    // What one side did in one round. Both times are in ms, and ok stays false until the changes
    // have gone through.
    struct Side {
        bool ok = false;
        qint64 wall = 0;
        qint64 stall = 0;
    };
    auto blockSpam = [&] {
        // Blocked again, so each side unblocks for real.
        ZephraTest::callConnection(connection, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_BLOCKING,
                                   QStringLiteral("BlockContacts"), {QVariant::fromValue(Tp::UIntList{spam}), false});
        settle();
    };
    // Hands the store a full set of changes, then times the commit alone: encoding the picture and
    // calling the setters come before the clock starts.
    auto storeSide = [&](int round) {
        blockSpam();
        store.setScreenName(QStringLiteral("Store %1").arg(round));
        // Odd rounds set forwardA, chat 1 and call 0; even rounds set forwardB, chat 0 and call 1.
        // bareSide uses the opposite parity, so in one round the two never set the same value.
        store.setForwardingHandle(round % 2 ? forwardA : forwardB);
        store.setChatAccessPolicy(round % 2);
        store.setCallAccessPolicy((round + 1) % 2);
        store.setAvatar(jpeg(round), QStringLiteral("image/jpeg"));
        store.setContactsToUnblock({QStringLiteral("spam.sender")});
        store.setProfileDetails(profile(round));
        settle();
        Side side;
        QElapsedTimer wall;
        meter.start();
        wall.start();
        bool ok = false;
        // Two results have to hold: what commit() returns and the flag it fills in.
        side.ok = commit(&store, &ok) && ok;
        // The wall time is taken before the meter is stopped, so stopping it is not counted.
        side.wall = wall.elapsed();
        side.stall = meter.stop();
        if (!side.ok)
            std::fprintf(stderr, "the store's commit failed in round %d\n", round);
        return side;
    };
    // The same changes the other way round, so that each side changes every value.
    auto bareSide = [&](int round) {
        blockSpam();
        Tp::AliasMap aliases;
        // The bare side sets the name twice, here as the alias of the self handle and below as the
        // account's Nickname.
        aliases.insert(self, QStringLiteral("Bare %1").arg(round));
        QDBusMessage setAliases = QDBusMessage::createMethodCall(busName, path, TP_QT_IFACE_CONNECTION_INTERFACE_ALIASING,
                                                                 QStringLiteral("SetAliases"));
        setAliases << QVariant::fromValue(aliases);
        QDBusMessage forwarding = QDBusMessage::createMethodCall(busName, path, ForwardingInterface,
                                                                 QStringLiteral("SetForwardingHandle"));
        forwarding << (round % 2 ? forwardB : forwardA);
        Tp::Avatar avatar;
        // The shift by 1000 gives a different picture from the store's in the same round: 47000 %
        // 360 moves the hue by 200 degrees, so in round 1 the store sends hue 47 and this side
        // 247.
        avatar.avatarData = jpeg(round + 1000);
        avatar.MIMEType = QStringLiteral("image/jpeg");
        QDBusMessage unblock = QDBusMessage::createMethodCall(busName, path,
                                                              TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_BLOCKING,
                                                              QStringLiteral("UnblockContacts"));
        // The bare call needs the handle, where the store is given the identifier.
        unblock << QVariant::fromValue(Tp::UIntList{spam});
        QDBusMessage info = QDBusMessage::createMethodCall(busName, path, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_INFO,
                                                           QStringLiteral("SetContactInfo"));
        // One round ahead of the store. Round 0 leaves profile 1 behind, round 1 sends 2 here and
        // then 1 from the store, and round 2 has the store send 2 again, so each step changes the
        // fields.
        info << QVariant::fromValue(profileFields(round + 1));
        // Built in full before the clock starts; runBare() sends them in this order. The uint
        // casts matter: the policies would otherwise travel as signed integers inside their
        // variants, a different D-Bus type.
        const QList<QDBusMessage> calls{
            propertySet(mc, account->objectPath(), TP_QT_IFACE_ACCOUNT, QStringLiteral("Nickname"),
                        QStringLiteral("Bare %1").arg(round)),
            setAliases,
            forwarding,
            propertySet(busName, path, PolicyInterface, QStringLiteral("ChatAccessPolicy"), uint((round + 1) % 2)),
            propertySet(busName, path, PolicyInterface, QStringLiteral("CallAccessPolicy"), uint(round % 2)),
            propertySet(mc, account->objectPath(), TP_QT_IFACE_ACCOUNT_INTERFACE_AVATAR, QStringLiteral("Avatar"),
                        QVariant::fromValue(avatar)),
            unblock,
            info,
        };
        settle();
        Side side;
        QElapsedTimer wall;
        meter.start();
        wall.start();
        side.ok = runBare(calls);
        side.wall = wall.elapsed();
        side.stall = meter.stop();
        if (!side.ok)
            std::fprintf(stderr, "the bare calls failed in round %d\n", round);
        return side;
    };

    // Timed rounds only; round 0 never gets this far.
    QList<qint64> storeWall, storeStall, bareWall, bareStall;
    // Runs one round more than asked for, since round 0 is thrown away: 9 runs make 10 rounds.
    for (int round = 0; round <= runs; ++round) {
        // Either side first in turn, so neither always finds the service warmed by the other.
        const bool storeFirst = round % 2 == 0;
        // The turn order and the parity of the values belong together. Whoever goes first sets
        // forwardB, chat 0 and call 1, whoever goes second sets forwardA, chat 1 and call 0, so
        // the values flip at every step across rounds too. With a fixed order, round 1 would begin
        // by setting what round 0 had just left.
        Side b;
        if (!storeFirst)
            b = bareSide(round);
        const Side s = storeSide(round);
        if (storeFirst)
            b = bareSide(round);
        if (!s.ok || !b.ok)
            return 1;
        if (round == 0)
            continue; // warm-up
        std::printf("  run %2d (%s first)  store %5lld ms, stall %3lld ms | bare %5lld ms, stall %3lld ms\n", round,
                    storeFirst ? "store" : "bare ", static_cast<long long>(s.wall), static_cast<long long>(s.stall),
                    static_cast<long long>(b.wall), static_cast<long long>(b.stall));
        storeWall << s.wall;
        storeStall << s.stall;
        bareWall << b.wall;
        bareStall << b.stall;
    }
    const qint64 sw = median(storeWall), bw = median(bareWall);
    std::printf("commit of every setting, median of %d runs\n", runs);
    std::printf("  store  %5lld ms   longest event loop stall %3lld ms (max %lld)\n", sw, median(storeStall),
                *std::max_element(storeStall.begin(), storeStall.end()));
    std::printf("  bare   %5lld ms   longest event loop stall %3lld ms (max %lld)\n", bw, median(bareStall),
                *std::max_element(bareStall.begin(), bareStall.end()));
    // A bare median of 0 ms prints 0.00 instead of dividing by zero; 120 against 100 ms prints
    // 1.20.
    std::printf("  ratio  %.2f\n", bw > 0 ? double(sw) / double(bw) : 0.0);
    BenchUsers::printRow(QStringLiteral("commit of every setting"), sw, bw, QStringLiteral("ms"),
                         QStringLiteral("ratio<=1.2"));
    // This row takes the maximum and not the median, so a single long stall in any timed round
    // decides it.
    BenchUsers::printRow(QStringLiteral("longest GUI stall committing every setting"),
                         *std::max_element(storeStall.begin(), storeStall.end()), QStringLiteral("ms"),
                         QStringLiteral("now<=16"));
    removeAccounts();
    return 0;
}
