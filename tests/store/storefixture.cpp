#include "storefixture.h"

#include "quiboaccountsettingsstore.h"
#include "zephraclient.h"

#include <TelepathyQt/Constants>
#include <TelepathyQt/PendingAccount>
#include <TelepathyQt/PendingOperation>
#include <TelepathyQt/PendingReady>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

namespace StoreTest {

namespace {

const QString Prefix = QStringLiteral("/org/freedesktop/Telepathy/Account/");
const int Timeout = 30000;

bool finished(Tp::PendingOperation *op)
{
    QSignalSpy done(op, &Tp::PendingOperation::finished);
    if (!op->isFinished() && !done.wait(Timeout))
        return false;
    if (op->isError())
        qWarning().noquote() << "operation failed:" << op->errorName() << op->errorMessage();
    return !op->isError();
}

bool until(const std::function<bool()> &condition, int timeoutMs = Timeout)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

QMutex logMutex;
QStringList logLines;
QtMessageHandler previousHandler = nullptr;
int captures = 0;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg) {
        QMutexLocker lock(&logMutex);
        logLines << message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

Tp::AccountManagerPtr accountManager()
{
    static Tp::AccountManagerPtr manager;
    if (!manager) {
        manager = Tp::AccountManager::create(QDBusConnection::sessionBus());
        if (!finished(manager->becomeReady()))
            qWarning("the account manager did not become ready");
    }
    return manager;
}

Tp::AccountPtr createAccount(const QString &name, const QString &password, bool enabled, bool online)
{
    QVariantMap properties;
    properties.insert(TP_QT_IFACE_ACCOUNT + QStringLiteral(".Enabled"), enabled);
    Tp::PendingAccount *op = accountManager()->createAccount(QStringLiteral("zephra"), QStringLiteral("quibo"), name,
                                                             ZephraTest::signInParameters(name, password),
                                                             properties);
    if (!finished(op))
        return Tp::AccountPtr();
    Tp::AccountPtr account = op->account();
    if (!finished(account->becomeReady(Tp::Account::FeatureCore)))
        return Tp::AccountPtr();
    if (!finished(account->setRequestedPresence(Tp::Presence::available())))
        return Tp::AccountPtr();
    if (online && !waitForStatus(account, Tp::ConnectionStatusConnected))
        return Tp::AccountPtr();
    return account;
}

bool waitForStatus(const Tp::AccountPtr &account, Tp::ConnectionStatus status, Tp::ConnectionStatusReason reason,
                   bool checkReason)
{
    const bool reached = until([&] {
        return account->connectionStatus() == status
            && (!checkReason || account->connectionStatusReason() == reason)
            && (status != Tp::ConnectionStatusConnected || account->isOnline());
    });
    if (!reached)
        qWarning() << "account status" << account->connectionStatus() << "reason"
                   << account->connectionStatusReason() << "instead of" << status << reason;
    return reached;
}

void removeAccounts()
{
    for (const Tp::AccountPtr &account : accountManager()->allAccounts())
        finished(account->remove());
    until([] { return accountManager()->allAccounts().isEmpty(); });
}

QString accountId(const Tp::AccountPtr &account)
{
    return account->objectPath().mid(Prefix.size());
}

QJsonObject userState(const QString &name)
{
    const QDBusMessage reply = ZephraTest::control(QStringLiteral("UserState"), {name});
    return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).object();
}

bool setUserState(const QString &name, const QJsonObject &state)
{
    return ZephraTest::controlOk(QStringLiteral("SetUserState"),
                                 {name, QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact))});
}

StoreWatcher::StoreWatcher(QuiboAccountSettingsStore *store)
    : mStore(store)
{
    typedef QuiboAccountSettingsStore S;
    connect(store, &S::connectionStateChanged, this, [this] { record("connectionStateChanged"); });
    connect(store, &S::initComplete, this, [this] { record("initComplete"); });
    connect(store, &S::initFailed, this, [this] { record("initFailed"); });
    connect(store, &S::screenNameRetrieved, this, [this] { record("screenNameRetrieved"); });
    connect(store, &S::avatarRetrieved, this, [this] { record("avatarRetrieved"); });
    connect(store, &S::accountBalanceRetrieved, this, [this] { record("accountBalanceRetrieved"); });
    connect(store, qOverload<>(&S::callAccessPolicyRetrieved), this, [this] { record("callAccessPolicyRetrieved"); });
    connect(store, qOverload<>(&S::chatAccessPolicyRetrieved), this, [this] { record("chatAccessPolicyRetrieved"); });
    connect(store, &S::callForwardingSettingsRetrieved, this,
            [this] { record("callForwardingSettingsRetrieved", mStore->forwardingHandleValue()); });
    connect(store, &S::blockedContactsRetrieved, this, [this] { record("blockedContactsRetrieved"); });
    connect(store, &S::forwardingHandle, this, [this](uint handle) { record("forwardingHandle", handle); });
    connect(store, &S::profileDetailsRetrieved, this, [this] { record("profileDetailsRetrieved"); });
}

void StoreWatcher::record(const char *name, uint handle)
{
    Event e;
    e.name = QLatin1String(name);
    e.status = mStore->connectionStatus();
    e.forwardingContact = mStore->forwardingContact();
    e.handle = handle;
    e.avatarBytes = mStore->avatar().avatarData.size();
    events << e;
}

int StoreWatcher::count(const QString &name) const
{
    return named(name).size();
}

QList<StoreWatcher::Event> StoreWatcher::named(const QString &name) const
{
    QList<Event> result;
    for (const Event &e : events) {
        if (e.name == name)
            result << e;
    }
    return result;
}

bool StoreWatcher::waitFor(const QString &name, int total, int timeoutMs)
{
    if (until([&] { return count(name) >= total; }, timeoutMs))
        return true;
    qWarning().noquote() << "waited in vain for" << total << name << "; seen" << count(name);
    return false;
}

bool startStore(QuiboAccountSettingsStore *store, StoreWatcher *watcher, const Tp::AccountPtr &account)
{
    store->setAccountPath(accountId(account));
    store->start();
    return watcher->waitFor(QStringLiteral("initComplete"));
}

bool loadAccountData(QuiboAccountSettingsStore *store, StoreWatcher *watcher)
{
    // Announced at least once per run for the demo user; the blocked list
    // only when someone is blocked, so it is left to the tests.
    static const char *const announced[] = {
        "profileDetailsRetrieved", "screenNameRetrieved", "accountBalanceRetrieved", "avatarRetrieved",
        "callAccessPolicyRetrieved", "chatAccessPolicyRetrieved", "callForwardingSettingsRetrieved",
    };
    QHash<QString, int> before;
    for (const char *name : announced)
        before.insert(QLatin1String(name), watcher->count(QLatin1String(name)));
    store->getAccountData();
    for (const char *name : announced) {
        if (!watcher->waitFor(QLatin1String(name), before.value(QLatin1String(name)) + 1))
            return false;
    }
    settle();
    return true;
}

LogCapture::LogCapture()
{
    QMutexLocker lock(&logMutex);
    if (captures++ == 0)
        previousHandler = qInstallMessageHandler(captureMessage);
    logLines.clear();
}

LogCapture::~LogCapture()
{
    QMutexLocker lock(&logMutex);
    if (--captures == 0)
        qInstallMessageHandler(previousHandler);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&logMutex);
    return logLines;
}

bool LogCapture::contains(const QString &text) const
{
    for (const QString &line : lines()) {
        if (line.contains(text))
            return true;
    }
    return false;
}

void LogCapture::clear()
{
    QMutexLocker lock(&logMutex);
    logLines.clear();
}

void settle()
{
    // A blocking round trip to the service and to Mission Control: their
    // answers to everything sent before are then queued here.
    ZephraTest::control(QStringLiteral("Connections"));
    QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Telepathy.AccountManager"), QStringLiteral("/org/freedesktop/Telepathy/AccountManager"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    QDBusConnection::sessionBus().call(ping, QDBus::Block, Timeout);
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace StoreTest
