/*
 * Carries one client connection of the local Telepathy service from setup to its end. setup() must
 * run first; Connect then passes through doConnect(), authenticate() and signIn(), and success
 * copies the user's record into d->user and turns the status to Connected. Later changes go the
 * long way round: updateUser() stores an edited copy in the UserDirectory, whose userChanged
 * signal brings it back through onUserChanged() and announce() to the interfaces. Refusals, drops
 * and resets leave through end() and finish(), a client's Disconnect through
 * onDisconnectRequested(), and the finished flag lets just one of these paths release the
 * connection.
 */
#include "connection.h"

#include "accountrules.h"
#include "faults.h"
#include "interfaces.h"
#include "service.h"
#include "signonsecret.h"
#include "userdirectory.h"
#include "zephralog.h"

#include <TelepathyQt/Constants>
#include <TelepathyQt/Utils>

#include <QDBusMessage>
#include <QDebug>
#include <QHash>
#include <QPointer>
#include <QTimer>

namespace Zephra {

namespace {

// A connection nobody connects is dropped, as a server would time it out.
const int UnusedConnectionTimeoutMs = 120000;

// The characters are overwritten before clear(), which alone would let go of the buffer with the
// text still in it. An empty string passes through unchanged, so the same secret may be wiped more
// than once.
void wipe(QString *secret)
{
    secret->fill(QLatin1Char('\0'));
    secret->clear();
}

} // namespace

// The table is built on the first call and kept. Several errors fold into one reason: a refused, a
// failed and a lost connection all come out as NetworkError. A name that is not listed, the empty
// one included, gives NoneSpecified.
uint reasonForError(const QString &errorName)
{
    static const QHash<QString, uint> reasons = {
        {TP_QT_ERROR_NETWORK_ERROR, Tp::ConnectionStatusReasonNetworkError},
        {TP_QT_ERROR_CONNECTION_REFUSED, Tp::ConnectionStatusReasonNetworkError},
        {TP_QT_ERROR_CONNECTION_FAILED, Tp::ConnectionStatusReasonNetworkError},
        {TP_QT_ERROR_CONNECTION_LOST, Tp::ConnectionStatusReasonNetworkError},
        {TP_QT_ERROR_AUTHENTICATION_FAILED, Tp::ConnectionStatusReasonAuthenticationFailed},
        {TP_QT_ERROR_ENCRYPTION_ERROR, Tp::ConnectionStatusReasonEncryptionError},
        {TP_QT_ERROR_REGISTRATION_EXISTS, Tp::ConnectionStatusReasonNameInUse},
        {TP_QT_ERROR_ALREADY_CONNECTED, Tp::ConnectionStatusReasonNameInUse},
        {TP_QT_ERROR_CONNECTION_REPLACED, Tp::ConnectionStatusReasonNameInUse},
        {TP_QT_ERROR_CERT_NOT_PROVIDED, Tp::ConnectionStatusReasonCertNotProvided},
        {TP_QT_ERROR_CERT_UNTRUSTED, Tp::ConnectionStatusReasonCertUntrusted},
        {TP_QT_ERROR_CERT_EXPIRED, Tp::ConnectionStatusReasonCertExpired},
        {TP_QT_ERROR_CERT_NOT_ACTIVATED, Tp::ConnectionStatusReasonCertNotActivated},
        {TP_QT_ERROR_CERT_HOSTNAME_MISMATCH, Tp::ConnectionStatusReasonCertHostnameMismatch},
        {TP_QT_ERROR_CERT_FINGERPRINT_MISMATCH, Tp::ConnectionStatusReasonCertFingerprintMismatch},
        {TP_QT_ERROR_CERT_SELF_SIGNED, Tp::ConnectionStatusReasonCertSelfSigned},
        {TP_QT_ERROR_CANCELLED, Tp::ConnectionStatusReasonRequested},
    };
    return reasons.value(errorName, Tp::ConnectionStatusReasonNoneSpecified);
}

struct QuiboConnection::Private {
    // Borrowed; null until setup() and used without a check afterwards.
    Service *service = nullptr;
    // The password is emptied after sign-in and again at the end; the other fields stay.
    SignInRequest request;
    QString uniqueName;
    // Two directions of one mapping. ensureHandle() fills both together and nothing removes
    // entries, so a handle keeps its meaning for the life of the connection, even after the
    // contact has left the roster.
    QHash<uint, QString> identifiers;
    QHash<QString, uint> handles;
    // Starts at 1 because 0 stands for no handle in Telepathy.
    uint nextHandle = 1;
    // Snapshot of the stored record, replaced as a whole by signIn() and onUserChanged(); a
    // default record until sign-in succeeds.
    UserRecord user;
    // Set by the first Connect and never cleared: a repeated Connect becomes a no-op, and the
    // timer for unused connections leaves this one alone.
    bool connectStarted = false;
    // Turns true once, before the name and the service's reference are given up.
    bool finished = false;
    // ConnectionError went out; the status change follows.
    bool ending = false;
    bool nameReleased = false;

    // Borrowed pointers to the concrete interfaces; the shared pointers handed to plugInterface()
    // own the objects.
    ContactListInterface *contactList = nullptr;
    ContactBlockingInterface *blocking = nullptr;
    AliasingInterface *aliasing = nullptr;
    AvatarsInterface *avatars = nullptr;
    ContactInfoInterface *contactInfo = nullptr;
    BalanceInterface *balance = nullptr;
    PresenceInterface *presence = nullptr;
    ForwardingInterface *forwarding = nullptr;
};

QuiboConnection::QuiboConnection(const QDBusConnection &dbusConnection, const QString &cmName,
                                 const QString &protocolName, const QVariantMap &parameters)
    : Tp::BaseConnection(dbusConnection, cmName, protocolName, parameters), d(new Private)
{
}

// Covers a connection that goes without having been finished; after finish() the password is
// already empty.
QuiboConnection::~QuiboConnection()
{
    // No bus call here: the last reference may go while the process exits,
    // and a blocking call then never returns. The name went at the end.
    wipe(&d->request.password);
}

// Sends the request without waiting for an answer, so it cannot block. A connection that was never
// registered has no name to give back, and nameReleased keeps a second call from sending again.
void QuiboConnection::releaseBusName()
{
    if (d->nameReleased || !isRegistered())
        return;
    d->nameReleased = true;
    QDBusMessage release = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
    release << busName();
    dbusConnection().send(release);
}

// Must run once, before the connection is registered on the bus: registration needs uniqueName(),
// and the interfaces have to be plugged by then.
void QuiboConnection::setup(Service *service, const SignInRequest &request)
{
    static uint serial = 0;
    d->service = service;
    d->request = request;
    const QString who = request.name.isEmpty() ? QStringLiteral("credentials%1").arg(request.credentialsId)
                                               : request.name;
    // The serial keeps connections of one user apart: if alice signs in twice in a fresh process,
    // the names are alice_1 and alice_2. Credentials id 7 without a name, coming third, gives
    // credentials7_3. Escaping also replaces any percent sign, so the second arg() cannot take
    // part of the name for its placeholder.
    d->uniqueName = QStringLiteral("%1_%2").arg(Tp::escapeAsIdentifier(who)).arg(++serial);

    setConnectCallback(Tp::memFun(this, &QuiboConnection::doConnect));
    setRequestHandlesCallback([this](uint type, const QStringList &ids, Tp::DBusError *error) {
        Tp::UIntList result;
        if (type != Tp::HandleTypeContact) {
            error->set(TP_QT_ERROR_NOT_IMPLEMENTED, QStringLiteral("only contact handles exist"));
            return result;
        }
        if (!applyFault(QStringLiteral("RequestHandles"), error))
            return result;
        // One bad id fails the whole request with an empty list, yet handles already made for the
        // ids before it stay in the mapping and are found again at the next try.
        for (const QString &id : ids) {
            const QString normal = Rules::normalizedIdentifier(id);
            if (normal.isEmpty()) {
                error->set(TP_QT_ERROR_INVALID_HANDLE, QStringLiteral("not a Quibo name or a phone number"));
                return Tp::UIntList();
            }
            const bool isName = Rules::normalizedPhoneNumber(normal).isEmpty();
            // Only names are looked up; a phone number gets its handle without asking the
            // directory. The user's own name and roster entries pass as well, so a roster contact
            // without a record can still be addressed. A Corrupt record counts as existing, since
            // only Missing refuses.
            if (isName && normal != d->user.name && d->user.rosterIndex(normal) < 0
                && d->service->directory()->find(normal) == UserDirectory::Missing) {
                error->set(TP_QT_ERROR_INVALID_HANDLE, QStringLiteral("no such Quibo name"));
                return Tp::UIntList();
            }
            result << ensureHandle(normal);
        }
        return result;
    });
    setInspectHandlesCallback([this](uint type, const Tp::UIntList &handles, Tp::DBusError *error) {
        QStringList result;
        if (type != Tp::HandleTypeContact) {
            error->set(TP_QT_ERROR_INVALID_ARGUMENT, QStringLiteral("only contact handles exist"));
            return result;
        }
        // Checked before the loop, because value() answers an unknown handle with an empty string
        // and not with an error.
        if (!checkHandles(handles, error))
            return result;
        for (uint h : handles)
            result << d->identifiers.value(h);
        return result;
    });

    plugInterface(Tp::BaseConnectionRequestsInterface::create(this));
    plugInterface(Tp::AbstractConnectionInterfacePtr(new ContactsInterface(this)));
    d->contactList = new ContactListInterface(this);
    plugInterface(Tp::AbstractConnectionInterfacePtr(d->contactList));
    d->blocking = new ContactBlockingInterface(this);
    plugInterface(Tp::AbstractConnectionInterfacePtr(d->blocking));
    d->aliasing = new AliasingInterface(this);
    plugInterface(Tp::AbstractConnectionInterfacePtr(d->aliasing));
    d->avatars = new AvatarsInterface(this);
    plugInterface(Tp::AbstractConnectionInterfacePtr(d->avatars));
    d->contactInfo = new ContactInfoInterface(this);
    plugInterface(Tp::AbstractConnectionInterfacePtr(d->contactInfo));
    d->balance = new BalanceInterface(this);
    plugInterface(Tp::AbstractConnectionInterfacePtr(d->balance));
    d->presence = new PresenceInterface(this);
    plugInterface(Tp::AbstractConnectionInterfacePtr(d->presence));
    plugInterface(Tp::AbstractConnectionInterfacePtr(new PolicyInterface(this)));
    d->forwarding = new ForwardingInterface(this);
    plugInterface(Tp::AbstractConnectionInterfacePtr(d->forwarding));

    connect(this, &Tp::BaseConnection::disconnected, this, &QuiboConnection::onDisconnectRequested);
    connect(service->directory(), &UserDirectory::userChanged, this, &QuiboConnection::onUserChanged);
    connect(service->directory(), &UserDirectory::wasReset, this, &QuiboConnection::onDirectoryReset);
    // With this as its context the timer goes away with the object. A Connect within the 120000
    // ms, two minutes, is enough to disarm it, however the sign-in turns out.
    QTimer::singleShot(UnusedConnectionTimeoutMs, this, [this] {
        if (!d->connectStarted)
            finish();
    });
}

QString QuiboConnection::uniqueName() const
{
    return d->uniqueName;
}

Service *QuiboConnection::service() const
{
    return d->service;
}

bool QuiboConnection::isConnected() const
{
    return status() == Tp::ConnectionStatusConnected;
}

// Empty until signIn() has succeeded.
QString QuiboConnection::userName() const
{
    return d->user.name;
}

// The id must be normalised already, or two spellings of one contact would get two handles. The
// first new id gets 1, the next 2, and a known id its old number.
uint QuiboConnection::ensureHandle(const QString &normalizedId)
{
    auto it = d->handles.constFind(normalizedId);
    if (it != d->handles.constEnd())
        return it.value();
    const uint handle = d->nextHandle++;
    d->handles.insert(normalizedId, handle);
    d->identifiers.insert(handle, normalizedId);
    return handle;
}

// Gives an empty string for a handle that was never handed out; where that must be an error,
// checkHandles() comes first.
QString QuiboConnection::identifier(uint handle) const
{
    return d->identifiers.value(handle);
}

// Stops at the first unknown handle and names it in the error. An empty list passes, and error is
// left untouched on success.
bool QuiboConnection::checkHandles(const Tp::UIntList &handles, Tp::DBusError *error) const
{
    for (uint h : handles) {
        if (!d->identifiers.contains(h)) {
            error->set(TP_QT_ERROR_INVALID_HANDLE, QStringLiteral("handle %1 is not known").arg(h));
            return false;
        }
    }
    return true;
}

// One unknown handle fails the call with an empty map, not a partial one. The contact id goes into
// every entry; the other attributes are added only when their interface is listed.
Tp::ContactAttributesMap QuiboConnection::contactAttributes(const Tp::UIntList &handles,
                                                            const QStringList &interfaces, Tp::DBusError *error)
{
    Tp::ContactAttributesMap result;
    if (!checkHandles(handles, error))
        return result;
    const Tp::SimpleContactPresences presences = d->presence->getPresences(handles);
    for (uint h : handles) {
        const QString id = d->identifiers.value(h);
        QVariantMap attributes;
        attributes.insert(TP_QT_IFACE_CONNECTION + QLatin1String("/contact-id"), id);
        if (interfaces.contains(TP_QT_IFACE_CONNECTION_INTERFACE_ALIASING))
            attributes.insert(TP_QT_IFACE_CONNECTION_INTERFACE_ALIASING + QLatin1String("/alias"),
                              AliasingInterface::aliasOf(this, h));
        if (interfaces.contains(TP_QT_IFACE_CONNECTION_INTERFACE_AVATARS))
            attributes.insert(TP_QT_IFACE_CONNECTION_INTERFACE_AVATARS + QLatin1String("/token"),
                              AvatarsInterface::tokenOf(this, h));
        if (interfaces.contains(TP_QT_IFACE_CONNECTION_INTERFACE_SIMPLE_PRESENCE))
            attributes.insert(TP_QT_IFACE_CONNECTION_INTERFACE_SIMPLE_PRESENCE + QLatin1String("/presence"),
                              QVariant::fromValue(presences.value(h)));
        const int index = d->user.rosterIndex(id);
        if (interfaces.contains(TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_LIST)) {
            // Being in the roster counts as subscribed both ways, so subscribe and publish share
            // one value and a pending state never comes up here.
            const uint state = index >= 0 ? Tp::SubscriptionStateYes : Tp::SubscriptionStateNo;
            attributes.insert(TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_LIST + QLatin1String("/subscribe"), state);
            attributes.insert(TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_LIST + QLatin1String("/publish"), state);
        }
        // The index test has to come first: someone outside the roster has a negative index, which
        // at() must not see, and is reported as not blocked.
        if (interfaces.contains(TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_BLOCKING))
            attributes.insert(TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_BLOCKING + QLatin1String("/blocked"),
                              index >= 0 && d->user.roster.at(index).blocked);
        // Only the user's own handle carries contact info; for other contacts the key is left out,
        // not sent empty.
        if (interfaces.contains(TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_INFO) && h == selfHandle())
            attributes.insert(TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_INFO + QLatin1String("/info"),
                              QVariant::fromValue(ContactInfoInterface::infoOf(this, h)));
        result.insert(h, attributes);
    }
    return result;
}

const UserRecord &QuiboConnection::user() const
{
    return d->user;
}

// The change works on a copy, so a failed store leaves d->user as it was. Success does not assign
// d->user here either: onUserChanged() does that, the same way as for the user's other
// connections.
bool QuiboConnection::updateUser(const std::function<void(UserRecord &)> &change, Tp::DBusError *error)
{
    if (!isConnected()) {
        error->set(TP_QT_ERROR_DISCONNECTED, QStringLiteral("the connection is not connected"));
        return false;
    }
    UserRecord record = d->user;
    change(record);
    QString problem;
    if (!d->service->directory()->update(record, &problem)) {
        qCWarning(lcZephra).noquote() << "zephra: cannot store a change for" << record.name << ":" << problem;
        error->set(TP_QT_ERROR_SERVICE_BUSY, problem);
        return false;
    }
    // userChanged has announced the change to every connection of the user.
    return true;
}

bool QuiboConnection::applyFault(const QString &member, Tp::DBusError *error)
{
    // A delay runs the event loop: the connection may end meanwhile and must
    // outlive the call that is being delayed, until its reply has gone.
    Tp::SharedPtr<QuiboConnection> keep(this);
    bool ok = Faults::instance().apply(member, error);
    // keep itself dies at the return; the copy held by this empty lambda lasts until the event
    // loop next runs.
    QTimer::singleShot(0, [keep] {});
    // The fault's own error wins; the ended connection is reported only when apply() let the call
    // through.
    if (ok && d->finished) {
        error->set(TP_QT_ERROR_DISCONNECTED, QStringLiteral("the connection has ended"));
        ok = false;
    }
    return ok;
}

// The first ending wins: once ending is set, a later call is ignored together with its error and
// reason.
void QuiboConnection::end(const QString &errorName, uint reason, const QVariantMap &details, uint statusDelayMs)
{
    if (d->ending)
        return;
    // With the status already Disconnected, as before Connect, there is no change to announce, so
    // the connection goes straight to finish() without a ConnectionError.
    if (d->finished || status() == Tp::ConnectionStatusDisconnected) {
        if (!d->finished)
            finish();
        return;
    }
    d->ending = true;
    QDBusMessage signal = QDBusMessage::createSignal(objectPath(), TP_QT_IFACE_CONNECTION,
                                                     QStringLiteral("ConnectionError"));
    signal << errorName << details;
    dbusConnection().send(signal);
    // During a delay the client may disconnect by itself; finished is then set and the late call
    // does nothing. The status is set before finish() gives up the bus name. With a statusDelayMs
    // of 500, ConnectionError leaves now and the status changes half a second later.
    const auto disconnect = [this, reason] {
        if (d->finished)
            return;
        setStatus(Tp::ConnectionStatusDisconnected, reason);
        finish();
    };
    if (statusDelayMs == 0)
        disconnect();
    else
        QTimer::singleShot(int(statusDelayMs), this, disconnect);
}

// Returns as soon as the status is Connecting. How the sign-in went shows later as a status
// change; error only reports a connection that had already ended.
void QuiboConnection::doConnect(Tp::DBusError *error)
{
    if (d->connectStarted)
        return; // Connect on a connection that is already on its way does nothing.
    if (d->finished) {
        error->set(TP_QT_ERROR_DISCONNECTED, QStringLiteral("the connection has ended"));
        return;
    }
    d->connectStarted = true;
    setStatus(Tp::ConnectionStatusConnecting, Tp::ConnectionStatusReasonRequested);
    // The answer comes after a round trip to the server, from the event loop.
    Faults::Fault fault;
    const bool faulty = Faults::instance().take(QStringLiteral("Connect"), &fault);
    QPointer<QuiboConnection> self(this);
    // A fault without an error name merely delays: with delayMs 2000 the sign-in starts two
    // seconds later. Without a fault the delay is 0, which still waits for the event loop. A
    // Disconnect in the meantime sets finished and stops the attempt.
    QTimer::singleShot(faulty ? static_cast<int>(fault.delayMs) : 0, this, [self, faulty, fault] {
        if (!self || self->d->finished)
            return;
        if (faulty && !fault.errorName.isEmpty()) {
            QVariantMap details;
            if (!fault.message.isEmpty())
                details.insert(QStringLiteral("debug-message"), fault.message);
            // A reason of 0 or more is taken as given; a negative one is worked out from the error
            // name, so a lost connection becomes NetworkError.
            const uint reason = fault.reason >= 0 ? uint(fault.reason) : reasonForError(fault.errorName);
            self->end(fault.errorName, reason, details, fault.statusDelayMs);
            return;
        }
        self->authenticate();
    });
}

// Stored credentials are fetched only when the request relies on a credentials id and carries no
// password; a password that came along is used instead.
void QuiboConnection::authenticate()
{
    if (!d->request.useCredentialsId || !d->request.password.isEmpty()) {
        signIn();
        return;
    }
    SignonSecret *fetch = SignonSecret::fetch(d->request.credentialsId, this);
    connect(fetch, &SignonSecret::fetched, this, [this](const QString &userName, const QString &secret) {
        const QString name = Rules::normalizedName(userName);
        // Both sides are normalised, so spelling does not matter here. A request without a name
        // accepts whichever name the credentials hold.
        if (!d->request.name.isEmpty() && d->request.name != name) {
            end(TP_QT_ERROR_AUTHENTICATION_FAILED, Tp::ConnectionStatusReasonAuthenticationFailed,
                {{QStringLiteral("debug-message"), QStringLiteral("the credentials belong to another name")}});
            return;
        }
        d->request.name = name;
        d->request.password = secret;
        signIn();
    });
    connect(fetch, &SignonSecret::failed, this, [this](const QString &message) {
        qCWarning(lcZephra).noquote() << "zephra: credentials" << d->request.credentialsId << "unavailable:" << message;
        end(TP_QT_ERROR_AUTHENTICATION_FAILED, Tp::ConnectionStatusReasonAuthenticationFailed,
            {{QStringLiteral("debug-message"), QStringLiteral("the stored credentials cannot be read")}});
    });
}

void QuiboConnection::signIn()
{
    UserDirectory *directory = d->service->directory();
    const SignInRequest &r = d->request;
    UserRecord record;
    const UserDirectory::Lookup lookup = directory->find(r.name, &record);

    // A damaged record is neither a missing account nor a wrong password, so sign-in answers with
    // an error of its own. A registration goes on, and is refused as a taken name unless the name
    // rules refuse it first.
    if (!r.registration && lookup == UserDirectory::Corrupt) {
        end(TP_QT_ERROR_NOT_AVAILABLE, Tp::ConnectionStatusReasonNoneSpecified,
            {{QStringLiteral("debug-message"), QStringLiteral("the account cannot be served")}});
        return;
    }
    if (r.registration) {
        // Each broken rule gives the same Telepathy error, so the rule's own error name travels in
        // the details.
        auto refuse = [this](const QString &errorName) {
            end(TP_QT_ERROR_INVALID_ARGUMENT, Tp::ConnectionStatusReasonNoneSpecified,
                {{QStringLiteral("x-kelvo-registration"), errorName},
                 {QStringLiteral("debug-message"), QStringLiteral("registration refused: %1").arg(errorName)}});
        };
        QString problem = Rules::nameError(r.name);
        if (!problem.isEmpty())
            return refuse(problem);
        // Comes before the password and email checks, so a taken name is reported even when those
        // are bad too. Found and Corrupt both count as taken.
        if (lookup != UserDirectory::Missing) {
            end(TP_QT_ERROR_REGISTRATION_EXISTS, Tp::ConnectionStatusReasonNameInUse,
                {{QStringLiteral("debug-message"), QStringLiteral("the name is taken")}});
            return;
        }
        problem = Rules::passwordError(r.password, r.name);
        if (problem.isEmpty())
            problem = Rules::emailError(r.email);
        if (!problem.isEmpty())
            return refuse(problem);
        record = UserRecord();
        record.name = r.name;
        record.passwordHash = UserDirectory::hashPassword(r.password);
        record.email = r.email;
        record.alias = r.name;
        // An empty hash is treated as a failure, and the test then skips create(), so no account
        // is stored without a password hash.
        if (record.passwordHash.isEmpty() || !directory->create(record, &problem)) {
            end(TP_QT_ERROR_SERVICE_BUSY, Tp::ConnectionStatusReasonNoneSpecified,
                {{QStringLiteral("debug-message"), QStringLiteral("the account cannot be created")}});
            return;
        }
    } else if (lookup == UserDirectory::Missing || !UserDirectory::verifyPassword(record.passwordHash, r.password)) {
        // An unknown name and a wrong password get the same answer, so the client cannot tell them
        // apart.
        end(TP_QT_ERROR_AUTHENTICATION_FAILED, Tp::ConnectionStatusReasonAuthenticationFailed,
            {{QStringLiteral("debug-message"), QStringLiteral("wrong name or password")}});
        return;
    }
    wipe(&d->request.password);

    // The record, the self contact and the roster's handles are in place before the status turns
    // Connected, because a client may ask for them as soon as it sees that status.
    d->user = record;
    const uint self = ensureHandle(record.name);
    setSelfContact(self, record.name);
    for (const RosterEntry &entry : record.roster)
        ensureHandle(entry.id);
    d->contactList->setContactListState(Tp::ContactListStateSuccess);
    d->presence->goOnline();
    setStatus(Tp::ConnectionStatusConnected, Tp::ConnectionStatusReasonRequested);
}

void QuiboConnection::finish()
{
    if (d->finished)
        return;
    // Set before disconnected() is emitted: that signal also calls onDisconnectRequested(), which
    // would otherwise release the connection a second time.
    d->finished = true;
    wipe(&d->request.password);
    releaseBusName();
    // The manager drops its reference on disconnected(); the service keeps one
    // until the event loop is back, so nothing is deleted under our feet.
    Q_EMIT disconnected();
    d->service->release(this);
}

// Runs for a requested disconnect and also for the signal from finish(). A requested end sends no
// ConnectionError. The clean-up repeats that of finish() without emitting disconnected(), which
// would lead straight back here.
void QuiboConnection::onDisconnectRequested()
{
    if (status() != Tp::ConnectionStatusDisconnected)
        setStatus(Tp::ConnectionStatusDisconnected, Tp::ConnectionStatusReasonRequested);
    if (!d->finished) {
        d->finished = true;
        wipe(&d->request.password);
        releaseBusName();
        d->service->release(this);
    }
}

// If the record cannot be read back, the old snapshot stays. d->user is replaced before
// announce(), so an interface that reads user() while announcing sees the new state.
void QuiboConnection::onUserChanged(const QString &name)
{
    if (!isConnected() || name != d->user.name)
        return;
    UserRecord now;
    if (d->service->directory()->find(name, &now) != UserDirectory::Found)
        return;
    const UserRecord before = d->user;
    d->user = now;
    announce(before, now);
}

// After a reset the snapshot in d->user may match no stored account, so the connection ends as if
// the server had dropped it.
void QuiboConnection::onDirectoryReset()
{
    end(TP_QT_ERROR_CONNECTION_LOST, Tp::ConnectionStatusReasonNetworkError,
        {{QStringLiteral("debug-message"), QStringLiteral("the service was reset")}});
}

// Handles come first, since a contact new in the roster may have none yet. Contacts found only in
// before keep theirs, as handles are never removed.
void QuiboConnection::announce(const UserRecord &before, const UserRecord &after)
{
    for (const RosterEntry &entry : after.roster)
        ensureHandle(entry.id);
    d->contactList->announce(before, after);
    d->blocking->announce(before, after);
    d->aliasing->announce(before, after);
    d->avatars->announce(before, after);
    d->contactInfo->announce(before, after);
    d->balance->announce(before, after);
    d->forwarding->announce(before, after);
}

} // namespace Zephra
