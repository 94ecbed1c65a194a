// How long a settings store takes, for a large account, to deliver every
// value, against the same D-Bus calls made bare with QtDBus in the same run,
// none waiting for another it does not need. Three sizes, a quarter, the full
// one and four times it, show how the work grows and where the GUI stalls.
#include "quiboaccountsettingsstore.h"
#include "storefixture.h"
#include "zephraclient.h"
#include "barereads.h"
#include "benchusers.h"

#include <TelepathyQt/Debug>
#include <TelepathyQt/Types>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace StoreTest;
using namespace BenchUsers;

namespace {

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

// The bare reads; then, untimed, what their decoding freed is given back: the
// next store run would otherwise pay for consolidating it on its first large
// allocation (a GUI stall of 10 ms and more at full size).
Timing bareRun(const Tp::AccountPtr &account, const Size &size, QMap<QString, qint64> *parts, bool *ok)
{
    Timing t;
    {
        const qint64 cpu = BenchUsers::cpuMs();
        const BareReads::Result r = BareReads::run(account->objectPath());
        t.wall = r.wall;
        t.cpu = BenchUsers::cpuMs() - cpu;
        *ok = r.ok && r.roster.size() == size.contacts && r.blocked.size() == size.blocked
            && r.profile.size() == size.fields;
        for (auto it = r.answered.constBegin(); it != r.answered.constEnd(); ++it)
            (*parts)[it.key()] += it.value();
    }
    // After the answers are freed, not before.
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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchUsers::Options options = BenchUsers::parseOptions(app, QStringLiteral("Settings store against bare QtDBus, large account"),
                                                                 QStringLiteral("Timed runs per size."));

    Tp::registerTypes();
    Tp::enableWarnings(false);
    BenchUsers::quietLogs();
    if (!ZephraTest::resetService()) {
        std::fprintf(stderr, "the local service does not answer (is QUIBO_SERVICE_CONTROL=1 set?)\n");
        return 1;
    }

    const BenchUsers::Size full = options.size;
    const Size quarter{full.contacts / 4, full.blocked / 4, full.fields / 4};
    const Size large{full.contacts * 4, full.blocked * 4, full.fields};
    const int runs = options.runs;

    QList<Timing> storeTimes;
    QList<Timing> bareTimes;
    QList<QList<Timing>> storeRuns;
    QMap<QString, qint64> parts;
    qint64 worstStall = 0;
    for (const Size &size : {quarter, full, large}) {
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
        std::printf("%d contacts, %d blocked, %d fields\n", size.contacts, size.blocked, size.fields);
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
        for (int i = 0; i < runs; ++i) {
            // Either side first in turn, so neither always finds the service warmed by the other.
            const bool storeFirst = i % 2 == 0;
            if (!storeFirst) {
                b << bareRun(account, size, &parts, &runOk);
                ok = ok && runOk;
            }
            s << storeRun(account, size, &runOk);
            ok = ok && runOk;
            if (storeFirst) {
                b << bareRun(account, size, &parts, &runOk);
                ok = ok && runOk;
            }
            std::printf("  run %2d (%s first)  store ready %5lld ms, all %5lld ms, cpu %5lld ms, stall %3lld/%3lld ms"
                        " | bare %5lld ms, cpu %5lld ms\n",
                        i + 1, storeFirst ? "store" : "bare ", static_cast<long long>(s.last().ready),
                        static_cast<long long>(s.last().wall), static_cast<long long>(s.last().cpu),
                        static_cast<long long>(s.last().loadStall), static_cast<long long>(s.last().destroyStall),
                        static_cast<long long>(b.last().wall), static_cast<long long>(b.last().cpu));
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
        worstStall = std::max({worstStall, worstOf(s, &Timing::loadStall), worstOf(s, &Timing::destroyStall)});
        std::printf("  median: ready %lld ms, store %lld ms, bare %lld ms, ratio %.2f; cpu store %lld ms, bare %lld ms,"
                    " ratio %.2f\n",
                    static_cast<long long>(medianOf(s, &Timing::ready)), static_cast<long long>(sm.wall),
                    static_cast<long long>(bm.wall), double(sm.wall) / qMax<qint64>(1, bm.wall),
                    static_cast<long long>(sm.cpu), static_cast<long long>(bm.cpu),
                    double(sm.cpu) / qMax<qint64>(1, bm.cpu));
        std::printf("  GUI stall, worst: %lld ms loading, %lld ms destroying\n",
                    static_cast<long long>(worstOf(s, &Timing::loadStall)),
                    static_cast<long long>(worstOf(s, &Timing::destroyStall)));
        std::printf("  bare answers, mean ms from the start:");
        for (auto it = parts.constBegin(); it != parts.constEnd(); ++it)
            std::printf(" %s %.1f;", qPrintable(it.key()), double(it.value()) / runs);
        std::printf("\n");
        if (!ZephraTest::finishes(account->remove()))
            std::fprintf(stderr, "the account of %d contacts was not removed\n", size.contacts);
    }
    auto growth = [](qint64 big, qint64 small) { return double(big) / qMax<qint64>(1, small); };
    std::printf("growth for 4x the size (4 is linear, 16 quadratic): store x%.2f then x%.2f wall, x%.2f then x%.2f cpu;"
                " bare x%.2f then x%.2f wall\n",
                growth(storeTimes.at(1).wall, storeTimes.at(0).wall), growth(storeTimes.at(2).wall, storeTimes.at(1).wall),
                growth(storeTimes.at(1).cpu, storeTimes.at(0).cpu), growth(storeTimes.at(2).cpu, storeTimes.at(1).cpu),
                growth(bareTimes.at(1).wall, bareTimes.at(0).wall), growth(bareTimes.at(2).wall, bareTimes.at(1).wall));
    for (int i : {0, 1}) {
        const int contacts = i == 0 ? quarter.contacts : full.contacts;
        printRow(QStringLiteral("store, start to every value, %1 contacts").arg(grouped(contacts)),
                 storeTimes.at(i).wall, bareTimes.at(i).wall, QStringLiteral("ms"), QStringLiteral("ratio<=1.2"));
    }
    // The bare reads have no GUI to stall: no floor.
    printRow(QStringLiteral("longest GUI stall, a store of any size up to %1 contacts loading or destroyed")
                 .arg(grouped(large.contacts)),
             worstStall, QStringLiteral("ms"), QStringLiteral("now<=16"));
    return 0;
}
