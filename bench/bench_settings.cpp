// How long the settings of an existing account take, from the settings
// widget's construction to every row filled, against a bare floor in the same
// run: the same reads made with QtDBus and their values put on a plain page
// of graphics items; the settings store alone is shown beside them. And the
// GUI thread's longest stall while the settings fill. For the demo account
// and a large one.
#include "barereads.h"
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
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QJsonObject>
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

// What a run must show before it counts as filled. The blocked count has to match exactly, while
// avatar works one way: true asks for image data, false leaves the avatar unchecked. main() writes
// the two policies into the user's state before the runs, so a row still at its default cannot
// pass.
struct Expected {
    QString screenName;
    int blocked = 0;
    bool avatar = false;
    // Both policies and the forwarding are set to what no empty row shows.
    quint32 chatAccessPolicy = 1;
    quint32 callAccessPolicy = 1;
};

// Both values are milliseconds from one run. median() sorts by wall alone, so the stall inside its
// result is that run's stall and not a median stall.
struct Timing {
    qint64 wall = 0;
    qint64 stall = 0; // longest gap between two ticks of a 1 ms timer
};

using BenchUsers::StallMeter;

// Called again at each change of the model, so it just reads. The rows arrive in no fixed order
// and the tests must hold together at one moment. The currency row starts from a translated
// placeholder, so it is compared with that text instead of with an empty string.
bool filled(const QuiboAccountEditWidget *widget, const Expected &e)
{
    const QuiboAccountEditWidgetModel *m = widget->model();
    return m->connectionError() == QLatin1String("Online") && m->screenName() == e.screenName
        && m->currencyValue() != qtTrId("qtn_quib_not_available") && m->blockedContacts().size() == e.blocked
        && !m->profileDetails().isEmpty() && (!e.avatar || !m->avatarData().value(QStringLiteral("image")).toByteArray().isEmpty())
        && m->chatAccessPolicy() == e.chatAccessPolicy && m->callAccessPolicy() == e.callAccessPolicy
        && m->forwardingHandle() != 0 && !m->forwardingContact().isEmpty();
}

// The floor: the bare reads, their values on a plain page of graphics items,
// and the page drawn.
Timing floorRun(MApplicationWindow *window, const Tp::AccountPtr &account, const Expected &e, bool *ok)
{
    Timing t;
    // The meter starts before the wall timer and stops after it is read, so the stall covers at
    // least the timed span.
    BenchUsers::StallMeter meter;
    meter.start();
    QElapsedTimer timer;
    timer.start();
    const BareReads::Result r = BareReads::run(account->objectPath());
    // Made without a parent, so it belongs to this function until addItem() hands it to the scene.
    auto *page = new QGraphicsRectItem(0, 0, window->width(), window->height());
    page->setPen(Qt::NoPen);
    const bool avatar = BareReads::fillPage(r, page, window->width());
    window->scene()->addItem(page);
    // The scene passes its changes on to the view through the event loop. They are let through
    // first, so the repaint that follows draws the new page inside the timed span.
    QCoreApplication::processEvents();
    // Drawn, as the settings are below.
    window->viewport()->repaint();
    // Read before the checks and the message below, which therefore cost the floor nothing.
    t.wall = timer.elapsed();
    t.stall = meter.stop();
    *ok = r.ok && r.blocked.size() == e.blocked && r.chatAccessPolicy == e.chatAccessPolicy
        && r.callAccessPolicy == e.callAccessPolicy && r.forwardingHandle != 0 && !r.forwardingContact.isEmpty() && avatar && (!e.avatar || !r.avatar.isEmpty());
    if (!*ok)
        std::fprintf(stderr, "floor: read %d, blocked %d, policies %u %u, forwarding %u, avatar %d\n", r.ok,
                     int(r.blocked.size()), r.chatAccessPolicy, r.callAccessPolicy, r.forwardingHandle, avatar);
    // A deleted graphics item takes itself out of its scene, so the shared window is free of this
    // page for the next run.
    delete page;
    return t;
}

// Runs the event loop until `done()` holds (checked whenever `changed` fires) or two minutes pass.
template <typename Sender, typename Signal>
bool runUntil(Sender *sender, Signal changed, const std::function<bool()> &done)
{
    // When the condition already holds, no further signal may come, and the loop would then sit
    // out the whole two minutes.
    if (done())
        return true;
    QEventLoop loop;
    // The loop is the context object, so the connection ends with it on return and a later signal
    // cannot reach the captured references.
    QObject::connect(sender, changed, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    // Asked afresh, because the loop also ends on the timeout: false then means that time ran out
    // with the condition still unmet.
    return done();
}

// The settings widget built for the account on a shown window, until every row is filled.
Timing settingsRun(MApplicationWindow *window, Accounts::Account *account, const Expected &e, bool *ok)
{
    // Made before the timer starts, so the measured time begins with the widget. It lives on the
    // stack and outlasts the widget, which is deleted before this function returns.
    QuiboAccountSetupContext context(account, AccountsUI::EditExisting, nullptr);
    Timing t;
    BenchUsers::StallMeter meter;
    meter.start();
    QElapsedTimer timer;
    timer.start();
    // With EditExisting the context has to give a QuiboAccountEditWidget: the lines below reach
    // the model through that type.
    auto *widget = qobject_cast<QuiboAccountEditWidget *>(context.widget(nullptr));
    window->scene()->addItem(widget);
    // As wide as the window but as tall as the widget prefers, so the rows are laid out at their
    // full height even when the window is shorter.
    widget->resize(window->width(), widget->effectiveSizeHint(Qt::PreferredSize).height());
    *ok = runUntil(widget->model(), &MWidgetModel::modified, [&] { return filled(widget, e); });
    // Balance, profile details and avatar are tested by filled() but not printed here. If the
    // printed values all look right, one of those three is what did not arrive.
    if (!*ok) {
        const QuiboAccountEditWidgetModel *m = widget->model();
        std::fprintf(stderr, "settings: %s, name %s, blocked %d, policies %u %u, forwarding %u %s\n",
                     qPrintable(m->connectionError()), qPrintable(m->screenName()), int(m->blockedContacts().size()),
                     m->chatAccessPolicy(), m->callAccessPolicy(), m->forwardingHandle(),
                     qPrintable(m->forwardingContact()));
    }
    // The last change on screen too, drawn.
    QCoreApplication::processEvents();
    window->viewport()->repaint();
    t.wall = timer.elapsed();
    t.stall = meter.stop();
    // Taken down after both readings, so the teardown is not measured, and the next run builds a
    // new widget from a new context.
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
    QuiboAccountSettingsStore store;
    // Names go into a set, so a signal that fires twice counts once. The wait ends at size 8, one
    // for each of the eight names noted below; a further value to wait for needs its connection
    // and a higher number there.
    QSet<QString> seen;
    auto note = [&seen](const char *name) { return [&seen, name] { seen.insert(QLatin1String(name)); }; };
    typedef QuiboAccountSettingsStore S;
    // The data is asked for once the store reports that it is initialised. This and the other
    // connections are made before start(), so an early signal is not lost.
    QObject::connect(&store, &S::initComplete, &store, [&store] { store.getAccountData(); });
    QObject::connect(&store, &S::profileDetailsRetrieved, &store, note("profile"));
    QObject::connect(&store, &S::screenNameRetrieved, &store, note("name"));
    QObject::connect(&store, &S::accountBalanceRetrieved, &store, note("balance"));
    QObject::connect(&store, &S::avatarRetrieved, &store, note("avatar"));
    // This signal and the chat one are overloaded; qOverload<>() picks the form without arguments,
    // which a plain member pointer could not settle.
    QObject::connect(&store, qOverload<>(&S::callAccessPolicyRetrieved), &store, note("call"));
    QObject::connect(&store, qOverload<>(&S::chatAccessPolicyRetrieved), &store, note("chat"));
    QObject::connect(&store, &S::callForwardingSettingsRetrieved, &store, note("forwarding"));
    QObject::connect(&store, &S::blockedContactsRetrieved, &store, note("blocked"));
    store.setAccountPath(StoreTest::accountId(account));
    store.start();
    // runUntil() watches one signal of one sender, but eight signals matter here. A timer with
    // interval 0 fires on each pass of the event loop and so stands in for them.
    QTimer tick; // the check runs after each delivered value
    tick.setInterval(0);
    tick.start();
    *ok = runUntil(&tick, &QTimer::timeout, [&seen] { return seen.size() == 8; });
    t.wall = timer.elapsed();
    t.stall = meter.stop();
    return t;
}

// Takes its list by value, so sorting leaves the caller's run order alone. With an even count it
// gives the upper middle: of 4 runs, index 2, the third fastest. The list must not be empty.
Timing median(QList<Timing> values)
{
    std::sort(values.begin(), values.end(), [](const Timing &a, const Timing &b) { return a.wall < b.wall; });
    return values.at(values.size() / 2);
}

// Looks at the stalls of the whole list, whichever run they fell in, since one long freeze is what
// a user notices. An empty list gives 0.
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

    // One account to measure. forwardTo goes into the user's state; the runs then check that some
    // forwarding handle and contact are present, not that they are this one.
    struct Case {
        const char *label;
        QString name;
        QString password;
        Expected expected;
        QString forwardTo;
    };
    const QList<Case> cases{
        {"demo", QStringLiteral("demo.user"), QStringLiteral("Quibo-Demo-1"), {QStringLiteral("Demo User"), 1, true},
         QStringLiteral("mikko.salo")},
        {"large", largeName, BenchUsers::Password, {QStringLiteral("Bench User"), large.blocked, false},
         QStringLiteral("contact.00000")},
    };

    MApplicationWindow window;
    window.show();
    // One window serves all the runs. A window that is not on screen may not draw, which would
    // drop the painting from the timings.
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }

    for (const Case &c : cases) {
        const bool isLarge = c.name == largeName;
        // Written before the account is linked, so the values are in place by the time the first
        // run reads them.
        const bool set = StoreTest::changeUser(c.name, [&](QJsonObject &state) {
            state[QStringLiteral("chatAccessPolicy")] = int(c.expected.chatAccessPolicy);
            state[QStringLiteral("callAccessPolicy")] = int(c.expected.callAccessPolicy);
            state[QStringLiteral("forwarding")] = c.forwardTo;
        });
        // If the state could not be changed, an empty LinkedAccount stands in, so the test below
        // catches that failure as well as a failed link.
        const LinkedAccount linked = set ? createLinkedAccount(c.name, c.password) : LinkedAccount();
        if (!linked.account) {
            std::fprintf(stderr, "%s does not come online\n", c.label);
            return 1;
        }
        // The demo account's figures are typed in and serve this line alone. The 1 blocked contact
        // repeats what its entry in cases expects.
        std::printf("%s: %d contacts, %d blocked, %d fields\n", c.label, isLarge ? large.contacts : 4,
                    isLarge ? large.blocked : 1, isLarge ? large.fields : 9);
        bool ok = true;
        // Overwritten by each run, which is why the timed runs fold it into ok one by one. The
        // warm-up results are not folded in, so a slow first fill does not fail the bench.
        bool runOk = true;
        // Warm-up: the service's first answers, Mission Control's caches, the theme.
        settingsRun(&window, linked.account, c.expected, &runOk);
        floorRun(&window, linked.telepathy, c.expected, &runOk);
        storeRun(linked.telepathy, &runOk);
        QList<Timing> settings;
        QList<Timing> floor;
        QList<Timing> store;
        for (int i = 0; i < runs; ++i) {
            // Either side first in turn, so neither always finds the service warmed by the other.
            const bool settingsFirst = i % 2 == 0;
            // Runs 0, 2, 4 take the settings first and runs 1, 3, 5 the floor. The store run comes
            // last either way, as it is shown beside the two and not set against them.
            if (!settingsFirst) {
                floor << floorRun(&window, linked.telepathy, c.expected, &runOk);
                ok = ok && runOk;
            }
            settings << settingsRun(&window, linked.account, c.expected, &runOk);
            ok = ok && runOk;
            if (settingsFirst) {
                floor << floorRun(&window, linked.telepathy, c.expected, &runOk);
                ok = ok && runOk;
            }
            store << storeRun(linked.telepathy, &runOk);
            ok = ok && runOk;
            std::printf("  run %2d (%s first)  settings %5lld ms, stall %3lld ms | floor %5lld ms | store %5lld ms,"
                        " stall %3lld ms\n",
                        i + 1, settingsFirst ? "settings" : "floor   ", static_cast<long long>(settings.last().wall),
                        static_cast<long long>(settings.last().stall), static_cast<long long>(floor.last().wall),
                        static_cast<long long>(store.last().wall), static_cast<long long>(store.last().stall));
        }
        // Checked after the loop, so the lines of all the runs are printed before a failure stops
        // the bench.
        if (!ok) {
            std::fprintf(stderr, "a run did not fill every row for %s\n", c.label);
            return 1;
        }
        // The three medians are picked separately and may come from different runs: settings at
        // 110 ms and a floor at 100 ms give a ratio of 1.10. The floor is raised to at least 1 ms
        // before dividing, as it could round to 0.
        const Timing sm = median(settings);
        const Timing fm = median(floor);
        const Timing bm = median(store);
        const qint64 settingsStall = worstStall(settings);
        const qint64 storeStall = worstStall(store);
        std::printf("  median: settings %lld ms, floor %lld ms, ratio %.2f; store alone %lld ms;"
                    " stall, worst: settings %lld ms, store %lld ms\n",
                    static_cast<long long>(sm.wall), static_cast<long long>(fm.wall),
                    double(sm.wall) / qMax<qint64>(1, fm.wall), static_cast<long long>(bm.wall),
                    static_cast<long long>(settingsStall), static_cast<long long>(storeStall));
        // The limits in these rows are text that is printed with the numbers. Nothing here
        // compares against them, and the exit code does not depend on them.
        if (isLarge) {
            const QString contacts = BenchUsers::grouped(large.contacts);
            BenchUsers::printRow(QStringLiteral("settings, %1 contacts, filled").arg(contacts), sm.wall, fm.wall,
                                 QStringLiteral("ms"), QStringLiteral("ratio<=1.15"));
            BenchUsers::printRow(QStringLiteral("longest GUI stall while a %1-contact store loads, settings bench").arg(contacts),
                                 storeStall, QStringLiteral("ms"), QStringLiteral("now<=16"));
            BenchUsers::printRow(QStringLiteral("longest GUI stall while the settings of a %1-contact account fill").arg(contacts),
                                 settingsStall, QStringLiteral("ms"), QStringLiteral("now<=16"));
        } else {
            BenchUsers::printRow(QStringLiteral("settings of the demo account, filled"), sm.wall, fm.wall,
                                 QStringLiteral("ms"), QStringLiteral("ratio<=1.3"));
        }
        // The next account starts without this one present.
        removeAccounts();
    }
    std::printf("stall: the longest time the GUI thread did not run its event loop during a run (worst of %d)\n", runs);
    return 0;
}
