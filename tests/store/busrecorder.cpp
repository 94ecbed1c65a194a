// Before any Qt header: gio has struct fields named "signals".
#include <gio/gio.h>

#include "busrecorder.h"

#include "signalwait.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {
const char MarkerPrefix[] = "quibo.test.marker";
const QString BusDaemon = QStringLiteral("org.freedesktop.DBus");
}

BusRecorder::BusRecorder() = default;

BusRecorder::~BusRecorder()
{
    // Null if start() was never called or failed before it had a connection.
    if (mConnection) {
        g_dbus_connection_close_sync(mConnection, nullptr, nullptr);
        g_object_unref(mConnection);
    }
}

// Called in GDBus's worker thread, hence the mutex. The filter owns the message it is given:
// returning it passes it on, while dropping it means releasing it and returning null.
GDBusMessage *BusRecorder::filter(GDBusConnection *, GDBusMessage *message, int incoming, void *self)
{
    auto *recorder = static_cast<BusRecorder *>(self);
    QMutexLocker lock(&recorder->mMutex);
    // Until start() sets the flag, incoming messages pass through, because the reply to
    // BecomeMonitor has to reach the waiting call.
    if (!incoming || !recorder->mMonitoring)
        return message;
    // A monitor must never answer: nothing it receives goes further.
    if (g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        Message m;
        m.interface = QString::fromUtf8(g_dbus_message_get_interface(message));
        m.member = QString::fromUtf8(g_dbus_message_get_member(message));
        if (GVariant *body = g_dbus_message_get_body(message)) {
            // TRUE adds type names, so a number prints as "uint32 5" and tests can tell it from
            // other integer types.
            gchar *text = g_variant_print(body, TRUE);
            m.body = QString::fromUtf8(text);
            g_free(text);
        }
        recorder->mMessages << m;
        // waitFor() sets and clears the pointer under the same mutex, so the object can't go away
        // between this test and the wake-up.
        if (recorder->mWait)
            recorder->mWait->wake();
    }
    g_object_unref(message);
    return nullptr;
}

bool BusRecorder::start()
{
    GError *error = nullptr;
    gchar *address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address) {
        qWarning("bus recorder: %s", error->message);
        g_error_free(error);
        return false;
    }
    mConnection = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                             | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (!mConnection) {
        qWarning("bus recorder: %s", error->message);
        g_error_free(error);
        return false;
    }
    // Installed before BecomeMonitor is sent, so the filter is in place by the time the first
    // copies arrive.
    g_dbus_connection_add_filter(mConnection, reinterpret_cast<GDBusMessageFilterFunction>(&BusRecorder::filter),
                                 this, nullptr);

    // Restricts the copies to what this process sends over Qt's shared session connection,
    // identified by its unique bus name.
    const QByteArray rule = "sender='" + QDBusConnection::sessionBus().baseService().toLatin1() + "'";
    GVariantBuilder rules;
    g_variant_builder_init(&rules, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&rules, "s", rule.constData());
    GVariant *reply = g_dbus_connection_call_sync(mConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus.Monitoring", "BecomeMonitor",
                                                  g_variant_new("(asu)", &rules, 0u), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (!reply) {
        qWarning("bus recorder: %s", error->message);
        g_error_free(error);
        return false;
    }
    g_variant_unref(reply);
    {
        QMutexLocker lock(&mMutex);
        mMonitoring = true;
    }
    // A first marker proves that messages really travel from Qt's connection through the bus into
    // mMessages before a test relies on it.
    return sync();
}

bool BusRecorder::sawMarker(const QString &marker) const
{
    QMutexLocker lock(&mMutex);
    for (const Message &m : mMessages) {
        if (m.member == QLatin1String("NameHasOwner") && m.body.contains(marker))
            return true;
    }
    return false;
}

bool BusRecorder::sync()
{
    // The first call gives "quibo.test.marker.m1", the next "m2". A new serial each time keeps a
    // marker still in the list from satisfying a later sync().
    const QString marker = QStringLiteral("%1.m%2").arg(QLatin1String(MarkerPrefix)).arg(++mSerial);
    QDBusMessage call = QDBusMessage::createMethodCall(BusDaemon, QStringLiteral("/org/freedesktop/DBus"), BusDaemon,
                                                       QStringLiteral("NameHasOwner"));
    call << marker;
    // Sent over the same connection as the traffic being watched, so the bus handles it after
    // everything sent earlier. The answer to the query is of no interest.
    if (!QDBusConnection::sessionBus().send(call))
        return false;
    // The copy reaches the monitor on its own connection, in its own thread.
    return waitFor([&] { return sawMarker(marker); }, 10000);
}

bool BusRecorder::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    SignalWait wait(done);
    {
        // Held just long enough to set the pointer. Both the filter and sawMarker(), which done()
        // may call, take this non-recursive mutex, so keeping it during the wait would deadlock.
        QMutexLocker lock(&mMutex);
        mWait = &wait;
    }
    const bool reached = wait.wait(timeoutMs);
    // Taken again so that the pointer is cleared before the local wait object is destroyed, and
    // not while the filter is using it.
    QMutexLocker lock(&mMutex);
    mWait = nullptr;
    return reached;
}

QList<BusRecorder::Message> BusRecorder::messages() const
{
    QMutexLocker lock(&mMutex);
    QList<Message> result;
    for (const Message &m : mMessages) {
        // Leaves out the markers of sync() too, since they are calls on the bus daemon's own
        // interface.
        if (m.interface == BusDaemon)
            continue;
        result << m;
    }
    return result;
}

QList<BusRecorder::Message> BusRecorder::messages(const QString &member) const
{
    QList<Message> result;
    // messages() locks the mutex itself, so it must not be held here.
    for (const Message &m : messages()) {
        if (m.member == member)
            result << m;
    }
    return result;
}

void BusRecorder::clear()
{
    QMutexLocker lock(&mMutex);
    mMessages.clear();
}
