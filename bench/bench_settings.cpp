// How long the settings of an existing account take, from the settings
// widget's construction to every row filled, against the bare settings store
// delivering the same values in the same run; and the GUI thread's longest
// stall while the settings fill. For the demo account and a large one.
#include "benchusers.h"
#include "settingsfixture.h"
#include "storefixture.h"
#include "zephraclient.h"

#include "quiboaccounteditwidget.h"
#include "quiboaccounteditwidgetmodel.h"
#include "quiboaccountsettingsstore.h"
#include "quiboaccountsetupcontext.h"

#include "mapplicationwindow.h"

#include <Accounts/Account>
#include <QEventLoop>
#include <QGraphicsScene>
#include <QSet>
#include <functional>

#include <TelepathyQt/Debug>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace SettingsTest;

namespace {

// What filled() waits for in the model. The numbers have to match what the account really holds:
// with a wrong count the condition does not come true and the run ends at the two-minute limit.
struct Expected {
    QString screenName;
    int blocked = 0;
    bool avatar = false;
};

struct Timing {
    qint64 wall = 0;
    qint64 stall = 0; // longest gap between two ticks of a 1 ms timer
};

using BenchUsers::StallMeter;

// True once the rows show their final values; a partly filled model gives false. It takes being
// online, the right name, a balance in place of the "not available" text, the exact number of
// blocked contacts, some profile details, and a picture if one is expected.
bool filled(const QuiboAccountEditWidget *widget, const Expected &e)
{
    const QuiboAccountEditWidgetModel *m = widget->model();
    return m->connectionError() == QLatin1String("Online") && m->screenName() == e.screenName
        && m->currencyValue() != qtTrId("qtn_quib_not_available") && m->blockedContacts().size() == e.blocked
        && !m->profileDetails().isEmpty() && (!e.avatar || !m->avatarData().value(QStringLiteral("image")).toByteArray().isEmpty());
}

// Runs the event loop until `done()` holds (checked whenever `changed` fires) or two minutes pass.
template <typename Sender, typename Signal>
bool runUntil(Sender *sender, Signal changed, const std::function<bool()> &done)
{
    // Checked first, because a condition that already holds may bring no further signal to wake
    // the loop.
    if (done())
        return true;
    QEventLoop loop;
    // The loop is the connection's context, so the handler is gone when this function returns; the
    // sender may live longer, and the handler refers to locals.
    QObject::connect(sender, changed, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    // The loop also ends at the time limit, so the condition is asked again instead of taking the
    // end as success.
    return done();
}

// The settings widget built for the account on a shown window, until every row is filled.
Timing settingsRun(MApplicationWindow *window, Accounts::Account *account, const Expected &e, bool *ok)
{
    // Outlives the widget it makes, which is deleted below. It is built before the clock starts,
    // so its construction is not in the time.
    QuiboAccountSetupContext context(account, AccountsUI::EditExisting, nullptr);
    Timing t;
    BenchUsers::StallMeter meter;
    meter.start();
    QElapsedTimer timer;
    timer.start();
    auto *widget = qobject_cast<QuiboAccountEditWidget *>(context.widget(nullptr));
    window->scene()->addItem(widget);
    // The widget is added straight to the scene, with no layout to size it, so it is given the
    // window's width and its preferred height.
    widget->resize(window->width(), widget->effectiveSizeHint(Qt::PreferredSize).height());
    *ok = runUntil(widget->model(), &MWidgetModel::modified, [&] { return filled(widget, e); });
    // The last change on screen too.
    QCoreApplication::processEvents();
    t.wall = timer.elapsed();
    t.stall = meter.stop();
    // Deleting a graphics item also takes it off its scene, so the widgets of earlier runs do not
    // pile up there.
    delete widget;
    return t;
}

// The bare store, started and read until it has delivered every value.
Timing storeRun(const Tp::AccountPtr &account, bool *ok)
{
    Timing t;
    BenchUsers::StallMeter meter;
    meter.start();
    QElapsedTimer timer;
    timer.start();
    // Created after the clock starts, as the widget is in settingsRun(), so both times include
    // construction.
    QuiboAccountSettingsStore store;
    QSet<QString> seen;
    // Makes a handler that adds one name to the set. As it is a set, a value delivered twice still
    // counts once.
    auto note = [&seen](const char *name) { return [&seen, name] { seen.insert(QLatin1String(name)); }; };
    typedef QuiboAccountSettingsStore S;
    // The values are requested when the store reports that it is ready. start() comes after the
    // connections below, so they are in place by then.
    QObject::connect(&store, &S::initComplete, &store, [&store] { store.getAccountData(); });
    // Eight signals with eight different names, and the wait below ends at a set size of 8. A
    // signal added or taken away here needs the same change there.
    QObject::connect(&store, &S::profileDetailsRetrieved, &store, note("profile"));
    QObject::connect(&store, &S::screenNameRetrieved, &store, note("name"));
    QObject::connect(&store, &S::accountBalanceRetrieved, &store, note("balance"));
    QObject::connect(&store, &S::avatarRetrieved, &store, note("avatar"));
    // This signal and the next are overloaded; qOverload<>() picks the form without arguments,
    // which the handler fits.
    QObject::connect(&store, qOverload<>(&S::callAccessPolicyRetrieved), &store, note("call"));
    QObject::connect(&store, qOverload<>(&S::chatAccessPolicyRetrieved), &store, note("chat"));
    QObject::connect(&store, &S::callForwardingSettingsRetrieved, &store, note("forwarding"));
    QObject::connect(&store, &S::blockedContactsRetrieved, &store, note("blocked"));
    store.setAccountPath(StoreTest::accountId(account));
    store.start();
    QTimer tick; // the check runs after each delivered value
    tick.setInterval(0);
    tick.start();
    *ok = runUntil(&tick, &QTimer::timeout, [&seen] { return seen.size() == 8; });
    t.wall = timer.elapsed();
    t.stall = meter.stop();
    return t;
}

// Orders the runs by wall time and returns the middle one whole, so its stall belongs to the same
// run. The list must not be empty; of four runs the third is taken.
Timing median(QList<Timing> values)
{
    std::sort(values.begin(), values.end(), [](const Timing &a, const Timing &b) { return a.wall < b.wall; });
    return values.at(values.size() / 2);
}

qint64 worstStall(const QList<Timing> &values)
{
    qint64 worst = 0;
    for (const Timing &t : values)
        worst = std::max(worst, t.stall);
    return worst;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("M_NO_ANIMATIONS", "1");
    QApplication app(argc, argv);
    const BenchUsers::Options options = BenchUsers::parseOptions(app, QStringLiteral("Settings widget filled, against the bare store"),
                                                                 QStringLiteral("Timed runs per account."));

    if (!setUpProcess()) {
        std::fprintf(stderr, "run me inside scripts/private-session\n");
        return 1;
    }
    Tp::enableWarnings(false);
    BenchUsers::quietLogs();
    if (!resetAll()) {
        std::fprintf(stderr, "the local service does not answer (is QUIBO_SERVICE_CONTROL=1 set?)\n");
        return 1;
    }
    const int runs = options.runs;
    const BenchUsers::Size large = options.size;
    const QString largeName = QStringLiteral("bench.settings");
    if (!BenchUsers::makeUser(largeName, large)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(largeName));
        return 1;
    }

    struct Case {
        const char *label;
        QString name;
        QString password;
        Expected expected;
    };
    const QList<Case> cases{
        {"demo", QStringLiteral("demo.user"), QStringLiteral("Quibo-Demo-1"), {QStringLiteral("Demo User"), 1, true}},
        {"large", largeName, BenchUsers::Password, {QStringLiteral("Bench User"), large.blocked, false}},
    };

    MApplicationWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }

    std::printf("%-6s %8s %8s %8s | %11s %9s %6s | %13s %11s\n", "", "contacts", "blocked", "fields", "settings ms",
                "store ms", "ratio", "settings stall", "store stall");
    for (const Case &c : cases) {
        const LinkedAccount linked = createLinkedAccount(c.name, c.password);
        if (!linked.account) {
            std::fprintf(stderr, "%s does not come online\n", c.label);
            return 1;
        }
        // runOk is overwritten by each run, so ok gathers the results. The warm-up's outcome is
        // not added to it and does not end the bench.
        bool ok = true;
        bool runOk = true;
        // Warm-up: the service's first answers, Mission Control's caches, the theme.
        settingsRun(&window, linked.account, c.expected, &runOk);
        storeRun(linked.telepathy, &runOk);
        QList<Timing> settings;
        QList<Timing> store;
        for (int i = 0; i < runs; ++i) {
            // The two kinds of run alternate, so a slow stretch of the machine or the service
            // falls on both.
            settings << settingsRun(&window, linked.account, c.expected, &runOk);
            ok = ok && runOk;
            store << storeRun(linked.telepathy, &runOk);
            ok = ok && runOk;
        }
        if (!ok) {
            std::fprintf(stderr, "a run did not fill every row for %s\n", c.label);
            return 1;
        }
        const Timing sm = median(settings);
        const Timing bm = median(store);
        const qint64 settingsStall = worstStall(settings);
        const qint64 storeStall = worstStall(store);
        // The demo account's counts in the table are fixed numbers here, while the large one's
        // come from the options.
        const bool isLarge = c.name == largeName;
        std::printf("%-6s %8d %8d %8d | %11lld %9lld %6.2f | %11lld ms %8lld ms\n", c.label, isLarge ? large.contacts : 4,
                    isLarge ? large.blocked : 1, isLarge ? large.fields : 9, static_cast<long long>(sm.wall),
                    static_cast<long long>(bm.wall), double(sm.wall) / qMax<qint64>(1, bm.wall),
                    static_cast<long long>(settingsStall), static_cast<long long>(storeStall));
        if (isLarge) {
            const QString contacts = BenchUsers::grouped(large.contacts);
            BenchUsers::printRow(QStringLiteral("longest GUI stall while a %1-contact store loads, settings bench").arg(contacts),
                                 storeStall, QStringLiteral("ms"), QStringLiteral("now<=16"));
            BenchUsers::printRow(QStringLiteral("longest GUI stall while the settings of a %1-contact account fill").arg(contacts),
                                 settingsStall, QStringLiteral("ms"), QStringLiteral("now<=16"));
        }
        removeAccounts();
    }
    std::printf("stall: the longest time the GUI thread did not run its event loop during a run (worst of %d)\n", runs);
    return 0;
}
