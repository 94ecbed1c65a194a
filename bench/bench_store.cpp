// How long a settings store takes, for a large account, to become ready and
// deliver every value, against the same D-Bus calls made bare with QtDBus in
// the same run. Two sizes, a quarter and the full one, show how the work grows.
#include "quiboaccountsettingsstore.h"
#include "storefixture.h"
#include "zephraclient.h"
#include "benchusers.h"

#include "connectionextensions.h"

#include <TelepathyQt/Connection>
#include <TelepathyQt/Constants>
#include <TelepathyQt/Debug>
#include <TelepathyQt/Types>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace StoreTest;
using namespace BenchUsers;

namespace {

const QString PolicyInterface = KelvoTp::Client::ConnectionInterfaceQuiboCommunicationPolicyInterface::staticInterfaceName();
const QString ForwardingInterface = KelvoTp::Client::ConnectionInterfaceForwardingInterface::staticInterfaceName();

struct Timing {
    qint64 wall = 0;
    qint64 cpu = 0;
    qint64 ready = 0; // store only: start() to initComplete()
    qint64 loadStall = 0; // store only: the GUI thread's longest stall from start() to the last value
    qint64 destroyStall = 0; // store only: the same while the store is destroyed and after
};

// The GUI thread's longest stall from the store's deletion through this long
// after it: work it defers to the event loop counts too.
const int AfterDestructionMs = 300;

// One run of the store: start() to the last value.
Timing storeRun(const Tp::AccountPtr &account, const Size &size, bool *ok)
{
    // The run ends once each of these names has been waited for. They are waited for one after
    // another in this order, whatever order the store delivers them in.
    static const char *const values[] = {
        "profileDetailsRetrieved", "screenNameRetrieved", "accountBalanceRetrieved", "avatarRetrieved",
        "callAccessPolicyRetrieved", "chatAccessPolicyRetrieved", "callForwardingSettingsRetrieved",
        "blockedContactsRetrieved",
    };
    Timing t;
    // Read before the store and its watcher are built, so cpu includes their construction, while
    // wall and ready start only just before startStore().
    const qint64 cpu = BenchUsers::cpuMs();
    auto *store = new QuiboAccountSettingsStore;
    // Exists before startStore(), so nothing the store emits while starting can come before its
    // watcher.
    auto *watcher = new StoreWatcher(store);
    {
        // Scoped to this block: the meter is gone before the watcher and the store are deleted, so
        // their destruction cannot count as loading.
        StallMeter meter;
        QElapsedTimer timer;
        timer.start();
        *ok = startStore(store, watcher, account);
        t.ready = timer.elapsed();
        store->getAccountData();
        // After the first failed wait the && skips the remaining ones, so a broken run does not
        // sit through eight of them.
        for (const char *name : values)
            *ok = *ok && watcher->waitFor(QLatin1String(name), 1, 120000);
        t.wall = timer.elapsed();
        t.cpu = BenchUsers::cpuMs() - cpu;
        t.loadStall = meter.longest();
    }
    *ok = *ok && store->blockedContacts().size() == size.blocked && store->profileDetails().size() > size.fields / 2;
    // Deleted before the second meter exists, so destroyStall does not include the watcher's own
    // destruction.
    delete watcher;
    {
        // The meter's timer cannot fire during the delete. A delete that blocks for 40 ms
        // therefore shows up as a gap of about 40 ms, recorded when loop.exec() first lets the
        // timer run.
        StallMeter meter;
        delete store;
        QEventLoop loop;
        QTimer::singleShot(AfterDestructionMs, &loop, &QEventLoop::quit);
        loop.exec();
        t.destroyStall = meter.longest();
    }
    return t;
}

// Blocks without running the event loop. A failed call is not reported here: the error message is
// returned like any reply, and the callers' casts then yield empty or default values.
QDBusMessage call(const QString &service, const QString &path, const QString &interface, const QString &member,
                  const QVariantList &args = QVariantList())
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, member);
    m.setArguments(args);
    return QDBusConnection::sessionBus().call(m, QDBus::Block, 120000);
}

// The map arrives still marshalled, and qdbus_cast decodes it. A reply without arguments gives an
// invalid variant and so an empty map.
QVariantMap getAll(const QString &service, const QString &path, const QString &interface)
{
    return qdbus_cast<QVariantMap>(call(service, path, TP_QT_IFACE_PROPERTIES, QStringLiteral("GetAll"), {interface})
                                       .arguments().value(0));
}

// Get wraps the value in a D-Bus variant, which is removed here. A structure inside is still a
// QDBusArgument afterwards, so the caller must cast it, as bareReads() does for the balance.
QVariant get(const QString &service, const QString &path, const QString &interface, const QString &name)
{
    return call(service, path, TP_QT_IFACE_PROPERTIES, QStringLiteral("Get"), {interface, name})
        .arguments().value(0).value<QDBusVariant>().variant();
}

// The same reads with QtDBus alone, each answer turned into its Telepathy type.
Timing bareReads(const Tp::AccountPtr &account, const Size &size, QMap<QString, qint64> *parts, bool *ok)
{
    const QString am = TP_QT_ACCOUNT_MANAGER_BUS_NAME;
    const qint64 cpu = BenchUsers::cpuMs();
    QElapsedTimer total;
    total.start();
    QElapsedTimer step;
    // restart() returns the time since the previous lap and begins the next, so the parts follow
    // each other without gaps. They are added to what the map already holds, so one map collects
    // the sum over several runs.
    auto lap = [&](const char *what) { (*parts)[QLatin1String(what)] += step.restart(); };
    step.start();

    getAll(am, TP_QT_ACCOUNT_MANAGER_OBJECT_PATH, TP_QT_IFACE_ACCOUNT_MANAGER);
    const QVariantMap accountProps = getAll(am, account->objectPath(), TP_QT_IFACE_ACCOUNT);
    getAll(am, account->objectPath(), TP_QT_IFACE_ACCOUNT_INTERFACE_AVATAR);
    lap("account manager and account");

    // A connection's bus name is its object path without the leading slash and with dots for
    // slashes: /a/b/c becomes a.b.c. The connection can be called directly this way, without a
    // Telepathy proxy.
    const QString path = qdbus_cast<QDBusObjectPath>(accountProps.value(QStringLiteral("Connection"))).path();
    const QString bus = path.mid(1).replace(QLatin1Char('/'), QLatin1Char('.'));
    const QVariantMap connProps = getAll(bus, path, TP_QT_IFACE_CONNECTION);
    // Stays a uint because QtDBus derives the D-Bus type from the C++ type: an int would be sent
    // as a signed integer, which does not match a handle argument.
    const uint self = connProps.value(QStringLiteral("SelfHandle")).toUInt();
    const QStringList info{TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_INFO};
    qdbus_cast<Tp::ContactAttributesMap>(call(bus, path, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACTS,
                                              QStringLiteral("GetContactAttributes"),
                                              {QVariant::fromValue(Tp::UIntList{self}), info})
                                             .arguments().value(0));
    lap("connection and self contact");

    // Decoding into a map with one entry per handle is part of the measured work, and its size is
    // what gets compared with the expected number of contacts below.
    const Tp::ContactAttributesMap roster = qdbus_cast<Tp::ContactAttributesMap>(
        call(bus, path, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_LIST, QStringLiteral("GetContactListAttributes"),
             {QStringList{TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_BLOCKING, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_INFO},
              false})
            .arguments().value(0));
    const Tp::HandleIdentifierMap blocked = qdbus_cast<Tp::HandleIdentifierMap>(
        call(bus, path, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_BLOCKING, QStringLiteral("RequestBlockedContacts"))
            .arguments().value(0));
    lap("roster and blocked contacts");

    const Tp::ContactInfoFieldList profile = qdbus_cast<Tp::ContactInfoFieldList>(
        call(bus, path, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_INFO, QStringLiteral("RequestContactInfo"), {self})
            .arguments().value(0));
    lap("profile");

    qdbus_cast<Tp::CurrencyAmount>(get(bus, path, TP_QT_IFACE_CONNECTION_INTERFACE_BALANCE,
                                       QStringLiteral("AccountBalance")).value<QDBusArgument>());
    get(bus, path, PolicyInterface, QStringLiteral("CallAccessPolicy"));
    get(bus, path, PolicyInterface, QStringLiteral("ChatAccessPolicy"));
    call(bus, path, ForwardingInterface, QStringLiteral("GetForwardingHandle"));
    lap("balance, policies, forwarding");

    *ok = roster.size() == size.contacts && blocked.size() == size.blocked && profile.size() == size.fields;
    // A failed roster, blocked or profile call decodes to an empty container, so the size
    // comparison above turns it into a failed run.
    Timing t;
    t.wall = total.elapsed();
    t.cpu = BenchUsers::cpuMs() - cpu;
    return t;
}

// The bare reads; then, untimed, what their decoding freed is given back: the
// next store run would otherwise pay for consolidating it on its first large
// allocation (a GUI stall of 10 ms and more at full size).
Timing bareRun(const Tp::AccountPtr &account, const Size &size, QMap<QString, qint64> *parts, bool *ok)
{
    // The decoded roster and profile are locals of bareReads(), freed when it returns. That is why
    // the trim sits in this separate function: it comes after they are freed and after both clocks
    // were read.
    const Timing t = bareReads(account, size, parts, ok);
    malloc_trim(0);
    return t;
}

// Picks one whole run by its wall time, so the other fields come from that same run and are not
// medians of their own. With walls of 90, 70 and 80 ms, the 80 ms run is returned. The list must
// not be empty, which holds because there is at least one run per size.
Timing median(QList<Timing> values)
{
    std::sort(values.begin(), values.end(), [](const Timing &a, const Timing &b) { return a.wall < b.wall; });
    return values.at(values.size() / 2);
}

// Takes the median of one field by itself, unlike median() above, so the result may come from a
// different run for each field.
qint64 medianOf(const QList<Timing> &values, qint64 Timing::*field)
{
    QList<qint64> v;
    for (const Timing &t : values)
        v << t.*field;
    return BenchUsers::median(v);
}

qint64 worstOf(const QList<Timing> &values, qint64 Timing::*field)
{
    qint64 worst = 0;
    for (const Timing &t : values)
        worst = std::max(worst, t.*field);
    return worst;
}

} // namespace

// Measures the quarter size first and the full size second; the summary after the loop relies on
// that order. Any setup step or run that fails ends the program with 1 before the summary is
// printed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchUsers::Options options = BenchUsers::parseOptions(app, QStringLiteral("Settings store against bare QtDBus, large account"),
                                                                 QStringLiteral("Timed runs per size."));

    // Needed before the first bare call: without the registration QtDBus can neither send
    // Tp::UIntList nor decode the Telepathy types.
    Tp::registerTypes();
    Tp::enableWarnings(false);
    BenchUsers::quietLogs();
    if (!ZephraTest::resetService()) {
        std::fprintf(stderr, "the local service does not answer (is QUIBO_SERVICE_CONTROL=1 set?)\n");
        return 1;
    }

    const BenchUsers::Size full = options.size;
    // Integer division: the defaults 10000, 500 and 1000 give 2500, 125 and 250. Sizes not
    // divisible by 4 are rounded down, so the growth is then slightly more than fourfold.
    const Size quarter{full.contacts / 4, full.blocked / 4, full.fields / 4};
    const int runs = options.runs;

    std::printf("%8s %8s %8s | %9s %9s %9s %6s | %9s %9s %6s\n", "contacts", "blocked", "fields", "ready ms",
                "store ms", "bare ms", "ratio", "store cpu", "bare cpu", "ratio");
    // These lists get one entry per size: index 0 is the quarter, index 1 the full size.
    QList<Timing> storeTimes;
    QList<Timing> bareTimes;
    QList<QList<Timing>> storeRuns;
    QMap<QString, qint64> parts;
    for (const Size &size : {quarter, full}) {
        const QString name = QStringLiteral("bench.user%1").arg(size.contacts);
        if (!makeUser(name, size)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(name));
            return 1;
        }
        Tp::AccountPtr account = createAccount(name, Password);
        if (!account) {
            std::fprintf(stderr, "%s does not come online\n", qPrintable(name));
            return 1;
        }
        // Every run overwrites runOk, so the timed loop folds it into ok after each one; a later
        // success cannot hide an earlier failure there.
        bool ok = true;
        bool runOk = true;
        // Warm-up: the service's first answers, Mission Control's caches.
        storeRun(account, size, &runOk);
        QMap<QString, qint64> warmParts;
        bareRun(account, size, &warmParts, &runOk);
        ok = ok && runOk;
        QList<Timing> s;
        QList<Timing> b;
        parts.clear();
        // Store and bare runs alternate, so a slow drift of the machine or the service affects
        // both sides alike.
        for (int i = 0; i < runs; ++i) {
            s << storeRun(account, size, &runOk);
            ok = ok && runOk;
            b << bareRun(account, size, &parts, &runOk);
            ok = ok && runOk;
        }
        if (!ok) {
            std::fprintf(stderr, "a run did not deliver every value for %d contacts\n", size.contacts);
            return 1;
        }
        const Timing sm = median(s);
        const Timing bm = median(b);
        storeTimes << sm;
        bareTimes << bm;
        storeRuns << s;
        // Times are whole milliseconds, so a very short bare run can read 0; the divisor of at
        // least 1 keeps the ratio finite.
        std::printf("%8d %8d %8d | %9lld %9lld %9lld %6.2f | %9lld %9lld %6.2f\n", size.contacts, size.blocked,
                    size.fields, static_cast<long long>(sm.ready), static_cast<long long>(sm.wall),
                    static_cast<long long>(bm.wall), double(sm.wall) / qMax<qint64>(1, bm.wall),
                    static_cast<long long>(sm.cpu), static_cast<long long>(bm.cpu),
                    double(sm.cpu) / qMax<qint64>(1, bm.cpu));
        // This ready time can differ from the one in the table row. For runs with wall/ready of
        // 100/40, 110/20 and 120/30, the row shows 20, from the run with the median wall, while
        // medianOf() gives 30.
        std::printf("%8s ready ms, median %lld (bare %lld); GUI stall, worst: %lld ms loading, %lld ms destroying\n", "",
                    static_cast<long long>(medianOf(s, &Timing::ready)), static_cast<long long>(bm.wall),
                    static_cast<long long>(worstOf(s, &Timing::loadStall)),
                    static_cast<long long>(worstOf(s, &Timing::destroyStall)));
        account->remove();
    }
    auto growth = [](qint64 big, qint64 small) { return double(big) / qMax<qint64>(1, small); };
    std::printf("growth for 4x the size (4 is linear, 16 quadratic): store x%.2f wall, x%.2f cpu; "
                "bare x%.2f wall, x%.2f cpu\n",
                growth(storeTimes.at(1).wall, storeTimes.at(0).wall), growth(storeTimes.at(1).cpu, storeTimes.at(0).cpu),
                growth(bareTimes.at(1).wall, bareTimes.at(0).wall), growth(bareTimes.at(1).cpu, bareTimes.at(0).cpu));
    // The map was cleared at the start of each size, so it now holds the full size alone, summed
    // over its runs. The lines come out sorted by name, not in call order.
    std::printf("bare calls at full size, mean of %d runs:\n", runs);
    for (auto it = parts.constBegin(); it != parts.constEnd(); ++it)
        std::printf("  %-32s %8.1f ms\n", qPrintable(it.key()), double(it.value()) / runs);
    // The bare reads block the thread throughout: no stall floor.
    printRow(QStringLiteral("longest GUI stall while a %1-contact store loads").arg(grouped(full.contacts)),
             worstOf(storeRuns.at(1), &Timing::loadStall), QStringLiteral("ms"), QStringLiteral("now<=16"));
    // The floor is the whole bare read at the same size: ready after 110 ms against 100 ms bare is
    // a ratio of 1.1, within the goal.
    printRow(QStringLiteral("store ready at %1 contacts").arg(grouped(quarter.contacts)),
             medianOf(storeRuns.at(0), &Timing::ready), bareTimes.at(0).wall, QStringLiteral("ms"),
             QStringLiteral("ratio<=1.2"));
    printRow(QStringLiteral("longest GUI stall destroying a %1-contact store").arg(grouped(full.contacts)),
             worstOf(storeRuns.at(1), &Timing::destroyStall), QStringLiteral("ms"), QStringLiteral("now<=16"));
    // The goals are only printed, not checked, so 0 means that the measurements were completed,
    // not that the goals were met.
    return 0;
}
