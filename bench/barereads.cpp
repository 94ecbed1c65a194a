/*
 * Reads one Telepathy account's settings straight over D-Bus, timing each answer, and lays the
 * values out as plain graphics items. run() asks the account manager for the account, takes the
 * connection's path from the answer and sends the connection's reads from there; some of those
 * answers start further reads. Reads counts the calls still out and ends the event loop when the
 * count falls to zero or a call fails, while the reply handlers write into the one Result it
 * shares with run(). fillPage() works afterwards from such a Result and makes no calls of its own.
 */
#include "barereads.h"

#include "connectionextensions.h"

#include <TelepathyQt/Constants>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QBrush>
#include <QFont>
#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>

namespace BareReads {

namespace {

const QString PolicyInterface = KelvoTp::Client::ConnectionInterfaceQuiboCommunicationPolicyInterface::staticInterfaceName();
const QString ForwardingInterface = KelvoTp::Client::ConnectionInterfaceForwardingInterface::staticInterfaceName();

QDBusMessage method(const QString &service, const QString &path, const QString &interface, const QString &member,
                    const QVariantList &args = QVariantList())
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, member);
    m.setArguments(args);
    return m;
}

QDBusMessage getAll(const QString &service, const QString &path, const QString &interface)
{
    return method(service, path, TP_QT_IFACE_PROPERTIES, QStringLiteral("GetAll"), {interface});
}

QDBusMessage get(const QString &service, const QString &path, const QString &interface, const QString &name)
{
    return method(service, path, TP_QT_IFACE_PROPERTIES, QStringLiteral("Get"), {interface, name});
}

// A Get reply carries its value inside a D-Bus variant, which is unwrapped here. A reply without
// arguments gives an invalid QVariant, so toUInt() on it yields 0.
QVariant property(const QDBusMessage &reply)
{
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

// The calls in flight; the loop ends when the last answer is in or one fails.
// Calls still out when the loop ends go with it.
class Reads
{
public:
    explicit Reads(QEventLoop *loop, Result *result) : mLoop(loop), mResult(result) { mClock.start(); }

    void send(const QString &name, const QDBusMessage &message, const std::function<void(const QDBusMessage &)> &onReply)
    {
        // Counted before the call goes out, so a reply handler that sends a follow-up raises the
        // count before its own zero check below.
        ++mPending;
        auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message, 120000), mLoop);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, mLoop, [this, name, onReply, watcher] {
            // Deleted later and not at once, because this runs inside the watcher's own signal.
            watcher->deleteLater();
            --mPending;
            if (watcher->isError()) {
                std::fprintf(stderr, "bare read %s failed: %s\n", qPrintable(name), qPrintable(watcher->error().message()));
                mFailed = true;
                mLoop->quit();
                return;
            }
            // Stamped before onReply, so the time is that of the arrival and leaves out the
            // decoding. The names are the map's keys: a second call under the same name would
            // overwrite the first one's time.
            mResult->answered.insert(name, mClock.elapsed());
            onReply(watcher->reply());
            // Checked only after onReply has run. When the account's answer is the last one out,
            // the count is 0 at this point unless its handler has just sent the connection's
            // reads; testing earlier would end the loop before they were answered.
            if (mPending == 0)
                mLoop->quit();
        });
    }

    // False after a failure and also while calls are out, which is how run() tells that the time
    // limit ended the loop.
    bool done() const { return !mFailed && mPending == 0; }
    qint64 elapsed() const { return mClock.elapsed(); }

private:
    QEventLoop *mLoop;
    Result *mResult;
    QElapsedTimer mClock;
    int mPending = 0;
    bool mFailed = false;
};

} // namespace

Result run(const QString &accountPath, int limitMs)
{
    const QString am = TP_QT_ACCOUNT_MANAGER_BUS_NAME;
    Result r;
    QEventLoop loop;
    Reads reads(&loop, &r);

    auto connectionReads = [&](const QString &path) {
        // A Telepathy connection's bus name is its object path without the leading slash and with
        // dots for slashes: /org/freedesktop/Telepathy/Connection/a/b/c becomes
        // org.freedesktop.Telepathy.Connection.a.b.c. No call is needed to find it.
        const QString bus = path.mid(1).replace(QLatin1Char('/'), QLatin1Char('.'));
        reads.send(QStringLiteral("connection"), getAll(bus, path, TP_QT_IFACE_CONNECTION), [&, bus, path](const QDBusMessage &m) {
            // Two reads need the self handle, so they wait for this answer; the reads sent after
            // this block need only the bus name and path and go out at once.
            const uint self = qdbus_cast<QVariantMap>(m.arguments().value(0)).value(QStringLiteral("SelfHandle")).toUInt();
            // The answer is cast to its type like the others but not kept, so this read counts in
            // the wall time and leaves nothing in the Result.
            reads.send(QStringLiteral("self contact"),
                       method(bus, path, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACTS, QStringLiteral("GetContactAttributes"),
                              {QVariant::fromValue(Tp::UIntList{self}),
                               QStringList{TP_QT_IFACE_CONNECTION_INTERFACE_ALIASING}, false}),
                       [&](const QDBusMessage &a) { qdbus_cast<Tp::ContactAttributesMap>(a.arguments().value(0)); });
            reads.send(QStringLiteral("profile"),
                       method(bus, path, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_INFO, QStringLiteral("RequestContactInfo"),
                              {self}),
                       [&](const QDBusMessage &a) { r.profile = qdbus_cast<Tp::ContactInfoFieldList>(a.arguments().value(0)); });
        });
        reads.send(QStringLiteral("roster"),
                   method(bus, path, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_LIST, QStringLiteral("GetContactListAttributes"),
                          {QStringList{TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_BLOCKING,
                                       TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_INFO},
                           false}),
                   [&](const QDBusMessage &a) { r.roster = qdbus_cast<Tp::ContactAttributesMap>(a.arguments().value(0)); });
        reads.send(QStringLiteral("blocked"),
                   method(bus, path, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_BLOCKING, QStringLiteral("RequestBlockedContacts")),
                   [&](const QDBusMessage &a) { r.blocked = qdbus_cast<Tp::HandleIdentifierMap>(a.arguments().value(0)); });
        // The balance is a D-Bus structure, so the variant holds a QDBusArgument still to be taken
        // apart; the policies below are plain numbers and need no such cast.
        reads.send(QStringLiteral("balance"),
                   get(bus, path, TP_QT_IFACE_CONNECTION_INTERFACE_BALANCE, QStringLiteral("AccountBalance")),
                   [&](const QDBusMessage &a) { r.balance = qdbus_cast<Tp::CurrencyAmount>(property(a).value<QDBusArgument>()); });
        reads.send(QStringLiteral("call policy"), get(bus, path, PolicyInterface, QStringLiteral("CallAccessPolicy")),
                   [&](const QDBusMessage &a) { r.callAccessPolicy = property(a).toUInt(); });
        reads.send(QStringLiteral("chat policy"), get(bus, path, PolicyInterface, QStringLiteral("ChatAccessPolicy")),
                   [&](const QDBusMessage &a) { r.chatAccessPolicy = property(a).toUInt(); });
        // The target need not be in the roster: its identifier is asked
        // for, as the settings show it.
        reads.send(QStringLiteral("forwarding"), method(bus, path, ForwardingInterface, QStringLiteral("GetForwardingHandle")),
                   [&, bus, path](const QDBusMessage &a) {
                       r.forwardingHandle = a.arguments().value(0).toUInt();
                       // Handle 0 means no forwarding. forwardingContact then stays empty, which
                       // fillPage() shows as "Off", and no contact is asked for.
                       if (r.forwardingHandle == 0)
                           return;
                       reads.send(QStringLiteral("forwarding contact"),
                                  method(bus, path, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACTS,
                                         QStringLiteral("GetContactAttributes"),
                                         {QVariant::fromValue(Tp::UIntList{r.forwardingHandle}), QStringList(), true}),
                                  [&](const QDBusMessage &c) {
                                      r.forwardingContact = qdbus_cast<Tp::ContactAttributesMap>(c.arguments().value(0))
                                                                .value(r.forwardingHandle)
                                                                .value(TP_QT_IFACE_CONNECTION + QLatin1String("/contact-id"))
                                                                .toString();
                                  });
                   });
    };

    reads.send(QStringLiteral("account"), getAll(am, accountPath, TP_QT_IFACE_ACCOUNT), [&](const QDBusMessage &m) {
        const QVariantMap props = qdbus_cast<QVariantMap>(m.arguments().value(0));
        r.screenName = props.value(QStringLiteral("Nickname")).toString();
        // A missing or empty Connection property gives an empty path, and Telepathy writes "/" for
        // an account with no connection; both are taken as offline below.
        const QString connection = qdbus_cast<QDBusObjectPath>(props.value(QStringLiteral("Connection"))).path();
        if (connection.isEmpty() || connection == QLatin1String("/"))
            loop.quit(); // offline: nothing more to read, and not done
        else
            connectionReads(connection);
    });
    // Sent without waiting for the account's answer, since the account path is all it needs.
    reads.send(QStringLiteral("avatar"), getAll(am, accountPath, TP_QT_IFACE_ACCOUNT_INTERFACE_AVATAR),
               [&](const QDBusMessage &m) {
                   const QVariantMap props = qdbus_cast<QVariantMap>(m.arguments().value(0));
                   r.avatar = qdbus_cast<Tp::Avatar>(props.value(QStringLiteral("Avatar"))).avatarData;
               });
    // If this fires first, calls are still pending and done() is false, so a read cut short does
    // not count as ok.
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    r.wall = reads.elapsed();
    // done() alone is not enough: for an offline account the avatar may already be in, leaving
    // nothing pending and no failure. Asking for the "connection" answer keeps that case from
    // passing as a full read.
    r.ok = reads.done() && r.answered.contains(QStringLiteral("connection"));
    return r;
}

bool fillPage(const Result &r, QGraphicsItem *page, qreal width)
{
    const int profileLines = 8;
    // Each line takes 36 pixels from here down. The six fixed lines start at 80 to 260, the first
    // profile field at 296 and the eighth, the last allowed, at 548.
    qreal y = 80;
    QFont font;
    font.setPixelSize(18);
    auto line = [&](const QString &label, const QString &value) {
        // The items are children of the page, which owns and deletes them.
        auto *caption = new QGraphicsSimpleTextItem(label, page);
        caption->setFont(font);
        caption->setBrush(QColor(0xc0, 0xc0, 0xc0));
        caption->setPos(24, y);
        auto *text = new QGraphicsSimpleTextItem(value, page);
        text->setFont(font);
        text->setBrush(Qt::white);
        text->setPos(width / 2, y);
        y += 36;
    };
    const QImage avatar = QImage::fromData(r.avatar);
    // Scaled to fit 48 by 48 with its shape kept, so 96 by 64 becomes 48 by 32. Placed at width -
    // 64, a full 48 pixel picture leaves 16 pixels to the right edge.
    if (!avatar.isNull())
        (new QGraphicsPixmapItem(QPixmap::fromImage(avatar.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation)),
                                 page))->setPos(width - 64, 8);
    line(QStringLiteral("Name"), r.screenName);
    // The amount is a whole number with the decimal point moved by scale: 1234 with scale 2 is
    // 12.34.
    line(QStringLiteral("Balance"),
         QLocale().toCurrencyString(r.balance.amount / std::pow(10.0, r.balance.scale), r.balance.currency));
    line(QStringLiteral("Who can chat"), QString::number(r.chatAccessPolicy));
    line(QStringLiteral("Who can call"), QString::number(r.callAccessPolicy));
    line(QStringLiteral("Forwarding"), r.forwardingContact.isEmpty() ? QStringLiteral("Off") : r.forwardingContact);
    line(QStringLiteral("Blocked"), QString::number(r.blocked.size()));
    for (int i = 0; i < qMin(profileLines, r.profile.size()); ++i)
        line(r.profile.at(i).fieldName, r.profile.at(i).fieldValue.join(QLatin1Char(' ')));
    // An account without an avatar counts as success; only data that does not decode gives false.
    return r.avatar.isEmpty() || !avatar.isNull();
}

} // namespace BareReads
