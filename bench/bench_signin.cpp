// Signing in as a user feels it: from a press on the sign-in page's Sign in
// button to the account saved (the account database written, the secret in
// signond, the Mission Control account created, enabled and online), against
// the same calls made bare in the same process, each sent when the one before
// answered; and the GUI thread's longest stall meanwhile. Every run signs in
// a user of its own.
#include "accountsfixture.h"
#include "benchusers.h"
#include "signinfixture.h"
#include "storefixture.h"
#include "uidriver.h"
#include "zephraclient.h"

#include "quiboaccountplugin.h"
#include "quiboaccountsetupcontext.h"

#include "infobanner.h"
#include "networksessionmanager.h"
#include "providerpluginprocess.h"

#include <Accounts/Account>
#include <Accounts/Manager>
#include <Accounts/Service>
#include <SignOn/Identity>
#include <SignOn/IdentityInfo>

#include <TelepathyQt/Constants>
#include <TelepathyQt/Debug>
#include <TelepathyQt/Types>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Serves the bare sign-in twice, as the identity's owner and as the sole entry in its access list.
const QString AccessToken = QStringLiteral("account-plugin-quibo::quibo-access");
const QString AccountManagerService = QStringLiteral("org.freedesktop.Telepathy.AccountManager");
const QString AccountManagerPath = QStringLiteral("/org/freedesktop/Telepathy/AccountManager");
const QString UriSchemesKey = QStringLiteral("org.freedesktop.Telepathy.Account.Interface.Addressing.DRAFT.URISchemes");
// Used both as the timeout of one D-Bus call and as the limit for a whole sign-in, so a single
// call that hangs can use up all the time a run has.
const int WaitMs = 30000;

// Where a sign-in's time goes: the times from the press at which it was
// proved, its secret stored, the account saved, saved again with its
// Mission Control link (the end for the bare calls), and accountSaved().
const char *const Steps[] = {"proved", "secret stored", "account saved", "linked and saved", "accountSaved()"};
// Must equal the number of names in Steps, since the step arrays are sized by it and indexed in
// that order. The bare calls fill indexes 0 to 3 and leave the last at 0.
const int StepCount = 5;

// The result of one sign-in, in milliseconds, with steps counted from the press. A wall of 0 means
// the end was not reached, and both kinds of run test for that when they set ok.
struct Run {
    qint64 wall = 0;
    qint64 stall = 0;
    qint64 cpu = 0;
    bool ok = false;
    QVector<qint64> steps = QVector<qint64>(StepCount, 0);
};

// Mission Control's accounts, removed over the bus: a proxy of the account
// manager kept in this process would follow every account of the runs.
bool removeTelepathyAccounts()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bool ok = true;
    // Mission Control lists accounts it cannot use under a property of their own. Reading just the
    // valid ones would leave the others behind for the next run.
    for (const char *property : {"ValidAccounts", "InvalidAccounts"}) {
        QDBusMessage get = QDBusMessage::createMethodCall(AccountManagerService, AccountManagerPath,
                                                          TP_QT_IFACE_PROPERTIES, QStringLiteral("Get"));
        get << TP_QT_IFACE_ACCOUNT_MANAGER << QString::fromLatin1(property);
        const QDBusMessage reply = bus.call(get, QDBus::Block, WaitMs);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return false;
        // The Get reply holds a variant with the array inside, hence the two steps: unwrap the
        // variant, then read the object paths from it.
        const auto paths = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0).value<QDBusVariant>().variant());
        for (const QDBusObjectPath &path : paths) {
            const QDBusMessage remove = QDBusMessage::createMethodCall(AccountManagerService, path.path(),
                                                                       TP_QT_IFACE_ACCOUNT, QStringLiteral("Remove"));
            // The call stands to the left of ok, so && cannot skip it: after one failed removal
            // the remaining accounts are still removed, and the failure is still reported.
            ok = bus.call(remove, QDBus::Block, WaitMs).type() == QDBusMessage::ReplyMessage && ok;
        }
    }
    return ok;
}

// Nothing of a run stays for the next: no account in the database or in
// Mission Control (another enabled account would ask the user to choose).
bool clearAccounts()
{
    // The account database and Mission Control hold separate records, so both are emptied. The
    // return value speaks for Mission Control alone, and settle() runs whether or not the removal
    // worked.
    AccountsFixture::clear();
    const bool ok = removeTelepathyAccounts();
    StoreTest::settle();
    return ok;
}

// The sign-in page with the user's name and password typed in; the press on
// Sign in to the framework's accountSaved().
Run signInRun(const QString &name)
{
    // Static, so the arguments outlive each SignInRun built from them. The array ends in a null
    // pointer, as the one given to main() does.
    static int argc = 1;
    static char arg0[] = "quiboplugin";
    static char *argv[] = {arg0, nullptr};
    Run r;
    SignInRun run(argc, argv);
    if (!run.open()) {
        std::fprintf(stderr, "the sign-in page did not open\n");
        return r;
    }
    UiDriver &ui = *run.ui;
    // The steps run from left to right and stop at the first that fails: name, Return, password,
    // button brought into view, page idle. None of this is timed.
    if (!ui.type(run.nameEdit(), name) || !ui.pressReturn() || !ui.type(run.passwordEdit(), BenchUsers::Password)
        || !run.reveal(run.signInButton()) || !ui.waitForIdle()) {
        std::fprintf(stderr, "cannot fill in the sign-in page: %s\n", qPrintable(ui.lastError()));
        return r;
    }
    // Work left over from the typing is finished here and not counted against the press.
    StoreTest::settle();

    // Declared after run, so it is destroyed first. It is the context of the connections below,
    // which are therefore gone before the plugin and the account are taken down.
    QEventLoop loop;
    QElapsedTimer timer;
    bool failed = false;
    // The one successful end. The last step and the wall time are the same reading, so they agree
    // exactly.
    QObject::connect(run.plugin.get(), &AccountsUI::ProviderPluginProcess::accountSaved, &loop, [&] {
        r.wall = r.steps[4] = timer.elapsed();
        loop.quit();
    });
    QObject::connect(run.context, &AccountsUI::AbstractSetupContext::validated, &loop,
                     [&] { r.steps[0] = timer.elapsed(); });
    QObject::connect(run.context, &AccountsUI::AbstractSetupContext::stored, &loop,
                     [&] { r.steps[1] = timer.elapsed(); });
    // The account is synced once when it is saved and again with its Mission Control link, so the
    // first signal fills steps[2] and the second steps[3]. Without the limit a third would write
    // into steps[4], which belongs to accountSaved().
    int syncs = 0;
    QObject::connect(run.account, &Accounts::Account::synced, &loop, [&] {
        if (syncs < 2)
            r.steps[2 + syncs++] = timer.elapsed();
    });
    QObject::connect(run.context, &AccountsUI::AbstractSetupContext::error, &loop, [&] {
        failed = true;
        loop.quit();
    });
    // A timeout just leaves the loop. The wall time is then still 0, and that is what turns ok
    // false below.
    QTimer::singleShot(WaitMs, &loop, &QEventLoop::quit);
    BenchUsers::StallMeter meter;
    meter.start();
    const qint64 cpu = BenchUsers::cpuMs();
    // Started right before the click, so the press itself and whatever the page does in answer to
    // it are part of the time.
    timer.start();
    if (!ui.click(run.signInButton())) {
        std::fprintf(stderr, "cannot press Sign in: %s\n", qPrintable(ui.lastError()));
        return r;
    }
    loop.exec();
    r.cpu = BenchUsers::cpuMs() - cpu;
    r.stall = meter.stop();
    // Both tests are needed: failed covers an error the context reported, the wall time covers a
    // run that ended without any answer.
    r.ok = !failed && r.wall > 0;
    if (!r.ok)
        std::fprintf(stderr, "sign-in of %s not saved: %s\n", qPrintable(name), qPrintable(run.events.join(QLatin1Char(' '))));
    return r;
}

// The same calls as the sign-in makes, made bare: the connection manager's
// sign-in round trip, the secret into signond, the account database, then
// Mission Control's account until it is online, and the database again.
class BareSignIn : public QObject
{
    Q_OBJECT
public:
    // Prepares the identity and the account before the clock starts, as on the page side, where
    // the page is already open when the timing begins. The steps then drive one another: each
    // answer sends the next call, from requestConnection() to the second onSynced().
    BareSignIn(const QString &name)
        : m_name(name)
    {
        m_info.setCaption(QStringLiteral("Quibo"));
        m_info.setMethod(QStringLiteral("password"), QStringList() << QStringLiteral("password"));
        m_info.setAccessControlList(QStringList() << AccessToken);
        m_info.setOwner(AccessToken);
        // As the setup context, which makes its identity when it is made.
        m_identity = SignOn::Identity::newIdentity(m_info, this);
        connect(m_identity, &SignOn::Identity::credentialsStored, this, &BareSignIn::onCredentialsStored);
        connect(m_identity, &SignOn::Identity::error, this,
                [this](const SignOn::Error &e) { fail(QStringLiteral("signond: ") + e.message()); });
        m_account = AccountsFixture::manager()->createAccount(QStringLiteral("quibo"));
        // The first service the account offers is kept, because part of the settings are written
        // under it and part under the account itself.
        const Accounts::ServiceList services = m_account->services(QString());
        if (!services.isEmpty())
            m_service = services.first();
        connect(m_account, &Accounts::Account::synced, this, &BareSignIn::onSynced);
        connect(m_account, &Accounts::Account::error, this,
                [this](Accounts::Error e) { fail(QStringLiteral("accounts: ") + e.message()); });
    }

    // Good for one sign-in per object. The flags, the error and m_accountPath are not reset, so a
    // second call would take the wrong branches; main() makes a new object each time.
    Run run()
    {
        Run r;
        // Bound to m_loop, a member, so a shot still pending when the run is over goes away with
        // the object.
        QTimer::singleShot(WaitMs, &m_loop, [this] { fail(QStringLiteral("no end in time")); });
        BenchUsers::StallMeter meter;
        meter.start();
        const qint64 cpu = BenchUsers::cpuMs();
        m_timer.start();
        // Sends the first call and returns at once. The rest happens inside the loop below, until
        // onSynced() or fail() quits it.
        requestConnection();
        m_loop.exec();
        r.cpu = BenchUsers::cpuMs() - cpu;
        r.wall = m_wall;
        r.steps = m_steps;
        r.stall = meter.stop();
        r.ok = m_error.isEmpty() && m_wall > 0;
        if (!r.ok)
            std::fprintf(stderr, "bare sign-in of %s: %s\n", qPrintable(m_name), qPrintable(m_error));
        return r;
    }

private Q_SLOTS:
    void onConnectionStatus(uint status, uint reason)
    {
        // Once the connection has been up, later changes no longer matter. In particular, the
        // Disconnect sent by connected() must not be taken for a failed sign-in.
        if (m_connectionUp)
            return;
        if (status == Tp::ConnectionStatusDisconnected) {
            fail(QStringLiteral("the connection went down, reason %1").arg(reason));
        } else if (status == Tp::ConnectionStatusConnected) {
            m_connectionUp = true;
            connected();
        }
    }

    void onAccountProperties(const QVariantMap &properties)
    {
        // The signal carries just the properties that changed, so a map without ConnectionStatus
        // is normal and is passed over.
        const auto status = properties.constFind(QStringLiteral("ConnectionStatus"));
        if (status == properties.constEnd() || status->toUInt() != Tp::ConnectionStatusConnected || m_accountOnline)
            return;
        // Going online and the answer to the presence request can come in either order. Each side
        // sets its flag and looks at the other's, so whichever comes second calls linked(), and it
        // is called once.
        m_accountOnline = true;
        if (m_presenceAnswered)
            linked();
    }

private:
    // Sends a message without blocking and hands the reply to next. An error reply ends the run
    // through fail(). After any failure next is not called, so the chain stops even if an earlier
    // call still gets its answer.
    void call(const QDBusMessage &message, const std::function<void(const QDBusMessage &)> &next)
    {
        auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message, WaitMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, next] {
            // Deleted later and not at once, because this code runs inside the watcher's own
            // signal.
            watcher->deleteLater();
            const QDBusMessage reply = watcher->reply();
            if (reply.type() != QDBusMessage::ReplyMessage)
                fail(errorText(reply));
            else if (m_error.isEmpty())
                next(reply);
        });
    }
    static QString errorText(const QDBusMessage &reply) { return reply.errorName() + QLatin1Char(' ') + reply.errorMessage(); }

    // Builds a property write on the new Mission Control account. It needs m_accountPath, so it
    // can be used only after CreateAccount has answered. The value is wrapped in a QDBusVariant
    // because Set takes a variant, whatever the property's own type.
    QDBusMessage set(const QString &interface, const QString &name, const QVariant &value) const
    {
        QDBusMessage m = QDBusMessage::createMethodCall(AccountManagerService, m_accountPath, TP_QT_IFACE_PROPERTIES,
                                                        QStringLiteral("Set"));
        m << interface << name << QVariant::fromValue(QDBusVariant(value));
        return m;
    }

    void requestConnection()
    {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Telepathy.ConnectionManager.zephra"),
            QStringLiteral("/org/freedesktop/Telepathy/ConnectionManager/zephra"), TP_QT_IFACE_CONNECTION_MANAGER,
            QStringLiteral("RequestConnection"));
        m << QStringLiteral("quibo") << ZephraTest::signInParameters(m_name, BenchUsers::Password);
        call(m, [this](const QDBusMessage &reply) {
            m_bus = reply.arguments().value(0).toString();
            m_path = qdbus_cast<QDBusObjectPath>(reply.arguments().value(1)).path();
            // Subscribed before Connect is sent, so a status change that comes quickly is not
            // missed.
            QDBusConnection::sessionBus().connect(m_bus, m_path, TP_QT_IFACE_CONNECTION, QStringLiteral("StatusChanged"),
                                                  this, SLOT(onConnectionStatus(uint, uint)));
            call(QDBusMessage::createMethodCall(m_bus, m_path, TP_QT_IFACE_CONNECTION, QStringLiteral("Connect")),
                 [this](const QDBusMessage &) {
                     // The Connected signal may arrive before this reply or after it. The flag
                     // lets connected() go on at the second of the two.
                     m_connectAnswered = true;
                     if (m_connectionUp)
                         connected();
                 });
        });
    }

    void connected()
    {
        // Reached from the status signal and from the Connect reply. If the signal comes first,
        // this returns and the reply calls again; if the reply comes first, it makes no call and
        // the signal makes the one that counts.
        if (!m_connectAnswered || !m_connectionUp)
            return;
        m_steps[0] = m_timer.elapsed();
        QDBusConnection::sessionBus().disconnect(m_bus, m_path, TP_QT_IFACE_CONNECTION, QStringLiteral("StatusChanged"),
                                                 this, SLOT(onConnectionStatus(uint, uint)));
        // Proved; the validator leaves without waiting for the connection to go.
        QDBusConnection::sessionBus().asyncCall(
            QDBusMessage::createMethodCall(m_bus, m_path, TP_QT_IFACE_CONNECTION, QStringLiteral("Disconnect")));
        // Values go to whichever service is selected at the moment, and an empty Service means the
        // account itself. The order therefore decides where each lands: name and username on the
        // account, the URI schemes under the service.
        m_account->selectService(Accounts::Service());
        m_account->setDisplayName(m_name);
        m_account->setValue(QStringLiteral("username"), m_name);
        m_account->selectService(m_service);
        m_account->setValue(UriSchemesKey, QStringLiteral("tel;"));
        m_info.setUserName(m_name);
        // The second argument asks signond to keep the secret and not just use it once.
        m_info.setSecret(BenchUsers::Password, true);
        m_identity->storeCredentials(m_info);
        // m_info is a member and would otherwise hold the password for as long as this object
        // lives.
        m_info.setSecret(QString(), false);
    }

    void onCredentialsStored(quint32 id)
    {
        m_steps[1] = m_timer.elapsed();
        // Needed again after the first sync, when the id is passed to Mission Control among the
        // account's parameters.
        m_credentialsId = id;
        m_account->selectService(Accounts::Service());
        m_account->setValue(QStringLiteral("CredentialsId"), int(id));
        // Enabled is kept separately for the account and for the service, so it is set once under
        // each selection. The credentials id is likewise written in both places, under different
        // keys.
        m_account->setEnabled(true);
        m_account->selectService(m_service);
        m_account->setValue(QStringLiteral("parameters/CredentialsId"), uint(id));
        m_account->setEnabled(true);
        m_account->selectService(Accounts::Service());
        // Answered by the first call of onSynced(), while m_accountPath is still empty.
        m_account->sync();
    }

    void onSynced()
    {
        // Runs twice, and the path tells the two apart. It is empty after the first save, which
        // goes on to create the Mission Control account, and set after the second, which ends the
        // run.
        if (!m_accountPath.isEmpty()) {
            m_wall = m_steps[3] = m_timer.elapsed();
            m_loop.quit();
            return;
        }
        m_steps[2] = m_timer.elapsed();
        QDBusMessage m = QDBusMessage::createMethodCall(AccountManagerService, AccountManagerPath,
                                                        TP_QT_IFACE_ACCOUNT_MANAGER, QStringLiteral("CreateAccount"));
        const QVariantMap parameters{{QStringLiteral("CredentialsId"), uint(m_credentialsId)},
                                     {QStringLiteral("account"), m_name}};
        // In order: connection manager, protocol, display name, parameters, properties. The
        // properties stay empty because Enabled, ConnectAutomatically and RequestedPresence are
        // set by calls of their own below.
        m << QStringLiteral("zephra") << QStringLiteral("quibo") << m_name << parameters << QVariantMap();
        call(m, [this](const QDBusMessage &reply) {
            m_accountPath = qdbus_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
            // Subscribed before the account is enabled, as it may come online while the property
            // calls are still being answered.
            QDBusConnection::sessionBus().connect(AccountManagerService, m_accountPath, TP_QT_IFACE_ACCOUNT,
                                                  QStringLiteral("AccountPropertyChanged"), this,
                                                  SLOT(onAccountProperties(QVariantMap)));
            // The three writes are nested so that each goes out after the one before it was
            // answered, which makes the floor a strict sequence with no overlap.
            call(set(TP_QT_IFACE_ACCOUNT, QStringLiteral("Enabled"), true), [this](const QDBusMessage &) {
                call(set(TP_QT_IFACE_ACCOUNT, QStringLiteral("ConnectAutomatically"), true), [this](const QDBusMessage &) {
                    const Tp::SimplePresence available{Tp::ConnectionPresenceTypeAvailable, QStringLiteral("available"),
                                                       QString()};
                    call(set(TP_QT_IFACE_ACCOUNT, QStringLiteral("RequestedPresence"), QVariant::fromValue(available)),
                         [this](const QDBusMessage &) {
                             m_presenceAnswered = true;
                             if (m_accountOnline)
                                 linked();
                         });
                });
            });
        });
    }

    void linked()
    {
        QDBusConnection::sessionBus().disconnect(AccountManagerService, m_accountPath, TP_QT_IFACE_ACCOUNT,
                                                 QStringLiteral("AccountPropertyChanged"), this,
                                                 SLOT(onAccountProperties(QVariantMap)));
        m_account->selectService(m_service);
        // Stored under the service, then written by the second sync. By now m_accountPath is set,
        // so onSynced() takes that sync as the end.
        m_account->setValue(QStringLiteral("tmc-uid"), m_accountPath);
        m_account->selectService(Accounts::Service());
        m_account->sync();
    }

    void fail(const QString &error)
    {
        // Keeps the first error, since later ones tend to follow from it. Quitting the loop lets
        // run() report it.
        if (m_error.isEmpty())
            m_error = error;
        m_loop.quit();
    }

    QString m_name;
    SignOn::IdentityInfo m_info;
    SignOn::Identity *m_identity = nullptr;
    Accounts::Account *m_account = nullptr;
    Accounts::Service m_service;
    QEventLoop m_loop;
    QElapsedTimer m_timer;
    qint64 m_wall = 0;
    QVector<qint64> m_steps = QVector<qint64>(StepCount, 0);
    QString m_error;
    QString m_bus;
    QString m_path;
    // Read together by connected(), which goes on when both are true.
    bool m_connectAnswered = false;
    bool m_connectionUp = false;
    quint32 m_credentialsId = 0;
    // Empty until CreateAccount answers. It is also the mark by which onSynced() knows which save
    // it is answering.
    QString m_accountPath;
    // This and m_accountOnline form the second pair of flags: linked() waits for both.
    bool m_presenceAnswered = false;
    bool m_accountOnline = false;
};

} // namespace

using BenchUsers::median;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = BenchUsers::parseRuns(app, QStringLiteral("Sign-in on the page, pressed to saved, against the bare calls"),
                                           QStringLiteral("Timed pairs of runs."), 15);

    if (!AccountsFixture::setUp()) {
        std::fprintf(stderr, "run me inside scripts/private-session\n");
        return 1;
    }
    // Has to come before the bare runs, because their presence request sends a Tp::SimplePresence,
    // and QtDBus can send such a type only once it is registered.
    Tp::registerTypes(); // as the program's main() does
    Tp::enableWarnings(false);
    installEnglish();
    AccountsUI::NetworkSessionManager::setBehaviour(AccountsUI::NetworkSessionManager::Ready);
    BenchUsers::quietLogs();
    if (!ZephraTest::resetService()) {
        std::fprintf(stderr, "the local service does not answer (is QUIBO_SERVICE_CONTROL=1 set?)\n");
        return 1;
    }

    QList<qint64> ours, bare, ourStalls, bareStalls, ourCpu, bareCpu;
    // Indexed by step first and then by run, so the median of one step can be taken straight from
    // its list.
    QVector<QList<qint64>> ourSteps(StepCount), bareSteps(StepCount);
    // Pair 0 warms up: the theme, the service, signond and Mission Control started.
    for (int pair = 0; pair <= runs; ++pair) {
        const QString ourName = QStringLiteral("bench.signin.%1").arg(pair);
        const QString bareName = QStringLiteral("bench.bare.%1").arg(pair);
        // Both users are made before either sign-in, so creating them is not timed and does not
        // fall between the two turns.
        if (!BenchUsers::addUser(ourName) || !BenchUsers::addUser(bareName)) {
            std::fprintf(stderr, "cannot create the users of run %d\n", pair);
            return 1;
        }
        Run o, b;
        // Which goes first changes each pair, so a drift weighs on both alike.
        for (int turn = 0; turn < 2; ++turn) {
            // Done before each turn and not once a pair, as the first sign-in leaves an account
            // that the second must not find.
            if (!clearAccounts()) {
                std::fprintf(stderr, "the accounts of the last run did not go\n");
                return 1;
            }
            AccountsUI::clearShownInfoBanners();
            // For an even pair the page goes first. For pair 1, turn 0 compares true with false
            // and takes the bare calls, and turn 1 compares false with false and takes the page.
            if ((turn == 0) == (pair % 2 == 0)) {
                o = signInRun(ourName);
            } else {
                BareSignIn floor(bareName);
                b = floor.run();
            }
        }
        // The run has already printed its reason. A failure ends the bench here, in the warm-up
        // pair too, so the medians rest on complete sign-ins.
        if (!o.ok || !b.ok)
            return 1;
        if (pair == 0)
            continue;
        std::printf("  run %2d (%s first)  page %5lld ms, stall %3lld ms | bare %5lld ms\n", pair,
                    pair % 2 == 0 ? "page" : "bare", static_cast<long long>(o.wall), static_cast<long long>(o.stall),
                    static_cast<long long>(b.wall));
        // Standard output is buffered when it goes to a file or pipe; flushing shows each pair as
        // it finishes.
        std::fflush(stdout);
        ours << o.wall;
        bare << b.wall;
        ourStalls << o.stall;
        bareStalls << b.stall;
        ourCpu << o.cpu;
        bareCpu << b.cpu;
        for (int i = 0; i < StepCount; ++i) {
            ourSteps[i] << o.steps.at(i);
            bareSteps[i] << b.steps.at(i);
        }
    }
    clearAccounts();

    const qint64 om = median(ours), bm = median(bare);
    // The medians are taken separately and need not come from the same pair. A bare median of 0 ms
    // counts as 1, so the division holds.
    const double ratio = double(om) / double(std::max<qint64>(1, bm));
    // Needs at least one timed pair, as the largest element of an empty list cannot be read.
    const qint64 worstStall = *std::max_element(ourStalls.begin(), ourStalls.end());
    std::printf("sign-in, press on Sign in to the account saved, median of %d paired runs\n", runs);
    std::printf("  page   %5lld ms   (fastest %lld, slowest %lld)\n", static_cast<long long>(om),
                static_cast<long long>(*std::min_element(ours.begin(), ours.end())),
                static_cast<long long>(*std::max_element(ours.begin(), ours.end())));
    std::printf("  bare   %5lld ms   (fastest %lld, slowest %lld)\n", static_cast<long long>(bm),
                static_cast<long long>(*std::min_element(bare.begin(), bare.end())),
                static_cast<long long>(*std::max_element(bare.begin(), bare.end())));
    std::printf("  ratio  %.2f\n", ratio);
    std::printf("  this process's CPU time, median: page %lld ms, bare %lld ms\n", static_cast<long long>(median(ourCpu)),
                static_cast<long long>(median(bareCpu)));
    std::printf("longest GUI stall during a sign-in: %lld ms worst, %lld ms median (bare calls: %lld ms worst)\n",
                static_cast<long long>(worstStall), static_cast<long long>(median(ourStalls)),
                static_cast<long long>(*std::max_element(bareStalls.begin(), bareStalls.end())));
    std::printf("  where the time goes, median ms from the press:\n");
    // Each step has its own median, so the lines of a column may come from different runs. The
    // last page line still equals the page median above, since that step and the wall time are one
    // reading. The bare calls have no accountSaved(), so index 4 shows a dash.
    for (int i = 0; i < StepCount; ++i) {
        const QByteArray bareStep = i < 4 ? QByteArray::number(median(bareSteps.at(i))) : QByteArray("-");
        std::printf("    %-18s page %5lld   bare %5s\n", Steps[i], static_cast<long long>(median(ourSteps.at(i))),
                    bareStep.constData());
    }
    // Tab-separated: name, measured value, value compared with, unit, limit. The stall row has a
    // dash where there is no value to compare with. The limit is printed and not tested, so a slow
    // result still exits with 0.
    std::printf("ROW\tpress Sign in to account saved\t%lld\t%lld\tms\tratio<=1.1\n", static_cast<long long>(om),
                static_cast<long long>(bm));
    std::printf("ROW\tlongest GUI stall during sign-in\t%lld\t-\tms\tnow<=16\n", static_cast<long long>(worstStall));
    return 0;
}

#include "bench_signin.moc"
