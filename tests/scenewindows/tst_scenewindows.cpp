// Scene windows on a scene of their own: how they appear, stack, turn and go.

#include <QGraphicsLinearLayout>
#include <QAbstractAnimation>
#include <QGraphicsScene>
#include <QPointer>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "mapplicationpage.h"
#include "mapplicationwindow.h"
#include "mdialog.h"
#include "minfobanner.h"
#include "mlabel.h"
#include "mnamespace.h"
#include "mscenemanager.h"
#include "msheet.h"
#include "uidriver.h"

// Drives pages, sheets, dialogs and banners through appear(), disappear(), dismiss() and their
// answers, and checks state, signals, geometry, stacking and lifetime after each step. Every test
// builds a scene of its own; most use it bare and reach its manager through
// MSceneManager::forScene(). Two things outlive a test, the M_NO_ANIMATIONS variable and the
// orientation tracker, so init() and cleanup() put them back around each test and data row. With
// animations off a test may check results right after a call; with them on it has to wait. The
// metatype declarations let the enums travel in test data columns.
Q_DECLARE_METATYPE(MSceneWindow::DeletionPolicy)
Q_DECLARE_METATYPE(M::OrientationAngle)
Q_DECLARE_METATYPE(M::Orientation)

namespace {
// Counts the runs of createContent() and, if given a log, notes them there, so that a test can see
// where content creation falls among the window's signals.
class RecordingPage : public MApplicationPage
{
public:
    int created = 0;
    // Not owned, and must outlive the last createContent(). Left null, the page only counts.
    QStringList *log = nullptr;

protected:
    void createContent() override
    {
        ++created;
        if (log)
            *log << QStringLiteral("createContent");
        // Given the central widget as parent, the layout installs itself there, and the label is
        // that widget's child, so neither needs deleting here.
        auto *layout = new QGraphicsLinearLayout(Qt::Vertical, centralWidget());
        layout->addItem(new MLabel(QStringLiteral("content"), centralWidget()));
    }
};

// Builds a window without a parent, so the caller owns it until a deletion policy takes over. Any
// kind other than the first three gives a banner; "banner" itself is never compared.
MSceneWindow *makeWindow(const QString &kind)
{
    if (kind == QLatin1String("page"))
        return new MApplicationPage;
    if (kind == QLatin1String("sheet"))
        return new MSheet;
    if (kind == QLatin1String("dialog"))
        return new MDialog(QStringLiteral("Question"), M::Yes | M::No);
    return new MInfoBanner;
}

void setAnimated(bool animated)
{
    // The environment belongs to the whole process, so the setting lasts until the next call.
    // Animations are turned on by writing "0", not by removing the variable, so whoever reads it
    // has to look at the value.
    qputenv("M_NO_ANIMATIONS", animated ? "0" : "1");
}
} // namespace

class TestSceneWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Signal spies keep arguments as QVariant, which needs these types registered by the time
        // a spy records pageChanged or an orientation signal.
        qRegisterMetaType<MApplicationPage *>();
        qRegisterMetaType<M::Orientation>();
        qRegisterMetaType<M::OrientationAngle>();
    }
    // Runs before every data row too, so a test that wants transitions has to switch them on in
    // its own body.
    void init() { setAnimated(false); }
    // The tracker is one per process, and two rows of orientation() leave it at Portrait. Without
    // this, the next row or test would begin there.
    void cleanup() { MOrientationTracker::instance()->setOrientation(M::Landscape); }

    void deletionPolicy_data();
    void deletionPolicy();
    void appearAgainWhileLeavingKeepsTheWindow();
    void firstPageAtOnceLaterPagesSlideIn_data();
    void firstPageAtOnceLaterPagesSlideIn();
    void signalsInOrderAndContentCreatedOnce();
    void bareSceneGetsOneManager();
    void pagesStack();
    void deletingTheCurrentPageShowsThePreviousOne();
    void parentStillOwnsAnAppearedWindow();
    void dialogFinishesOnce_data();
    void dialogFinishesOnce();
    void bannerTimesOutAndIsDeleted();
    void bannersStackNewestOnTop();
    void orientation_data();
    void orientation();
};

// Crosses twelve cases with animations off and on, which makes 24 rows. KeepWhenDone never
// deletes, DestroyWhenDone deletes after either way of leaving, and DestroyWhenDismissed deletes
// after dismiss() or an accepted dialog but not after a plain disappear().
void TestSceneWindows::deletionPolicy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<MSceneWindow::DeletionPolicy>("policy");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("animated");
    QTest::addColumn<bool>("deleted");

    // Has no field for animation, since the loop below supplies it.
    struct Row {
        const char *name;
        const char *kind;
        MSceneWindow::DeletionPolicy policy;
        const char *action;
        bool deleted;
    };
    const Row rows[] = {
        {"keep, disappear", "page", MSceneWindow::KeepWhenDone, "disappear", false},
        {"keep, dismiss", "page", MSceneWindow::KeepWhenDone, "dismiss", false},
        {"when done, disappear", "page", MSceneWindow::DestroyWhenDone, "disappear", true},
        {"when done, dismiss", "page", MSceneWindow::DestroyWhenDone, "dismiss", true},
        {"when dismissed, disappear", "page", MSceneWindow::DestroyWhenDismissed, "disappear", false},
        {"when dismissed, dismiss", "page", MSceneWindow::DestroyWhenDismissed, "dismiss", true},
        {"sheet when dismissed, disappear", "sheet", MSceneWindow::DestroyWhenDismissed, "disappear", false},
        {"sheet when dismissed, dismiss", "sheet", MSceneWindow::DestroyWhenDismissed, "dismiss", true},
        {"dialog when dismissed, disappear", "dialog", MSceneWindow::DestroyWhenDismissed, "disappear", false},
        {"dialog when dismissed, accepted", "dialog", MSceneWindow::DestroyWhenDismissed, "accept", true},
        {"dialog keep, accepted", "dialog", MSceneWindow::KeepWhenDone, "accept", false},
        {"banner when done, disappear", "banner", MSceneWindow::DestroyWhenDone, "disappear", true},
    };
    for (bool animated : {false, true}) {
        for (const Row &r : rows) {
            // The suffix keeps the row names distinct, for instance "keep, dismiss" and "keep,
            // dismiss (animated)".
            QTest::addRow("%s%s", r.name, animated ? " (animated)" : "")
                << QString::fromLatin1(r.kind) << r.policy << QString::fromLatin1(r.action) << animated << r.deleted;
        }
    }
}

void TestSceneWindows::deletionPolicy()
{
    QFETCH(QString, kind);
    QFETCH(MSceneWindow::DeletionPolicy, policy);
    QFETCH(QString, action);
    QFETCH(bool, animated);
    QFETCH(bool, deleted);
    setAnimated(animated);

    QGraphicsScene scene;
    // The QPointer turns null when the window is destroyed, and that is how both branches at the
    // end tell whether the policy deleted it.
    QPointer<MSceneWindow> window = makeWindow(kind);
    QSignalSpy appeared(window.data(), &MSceneWindow::appeared);
    QSignalSpy disappeared(window.data(), &MSceneWindow::disappeared);
    window->appear(&scene, policy);
    QVERIFY(waitForCount(appeared, 1));
    QCOMPARE(appeared.count(), 1);
    QCOMPARE(window->sceneWindowState(), MSceneWindow::Appeared);

    // accept() exists only on the dialog, so a row with that action must be of kind "dialog" for
    // the cast to hold. Both such rows are.
    if (action == QLatin1String("disappear"))
        window->disappear();
    else if (action == QLatin1String("dismiss"))
        window->dismiss();
    else
        static_cast<MDialog *>(window.data())->accept();
    QVERIFY(waitForCount(disappeared, 1));
    QCOMPARE(disappeared.count(), 1);

    if (deleted) {
        QVERIFY(waitForDestroyed(window));
    } else {
        // A deletion asked for with deleteLater() waits as a posted event. Delivering those events
        // now makes a wrongly scheduled deletion show as a null pointer in the next check, not
        // after the test has passed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window.isNull());
        QCOMPARE(window->sceneWindowState(), MSceneWindow::Disappeared);
        QVERIFY(!window->isVisible());
        // The policy left the window alone, so the test still has to delete it.
        delete window.data();
    }
}

void TestSceneWindows::appearAgainWhileLeavingKeepsTheWindow()
{
    // Without transitions disappear() would be over when it returns, and there would be no moment
    // of leaving to interrupt.
    setAnimated(true);
    QGraphicsScene scene;
    QPointer<MApplicationPage> page = new MApplicationPage;
    QSignalSpy appeared(page.data(), &MSceneWindow::appeared);
    page->appear(&scene, MSceneWindow::DestroyWhenDone);
    QVERIFY(waitForCount(appeared, 1));
    QCOMPARE(appeared.count(), 1);

    page->disappear();
    // Proves that the window is on its way out and not yet gone; otherwise the second appear()
    // would test a plain reappearance.
    QCOMPARE(page->sceneWindowState(), MSceneWindow::Disappearing);
    page->appear(&scene, MSceneWindow::DestroyWhenDone);
    QVERIFY(waitForCount(appeared, 2));
    QCOMPARE(appeared.count(), 2);
    // The transition out must be gone, not merely overtaken: it would still end in a deletion.
    const QList<QAbstractAnimation *> animations = page->findChildren<QAbstractAnimation *>();
    for (QAbstractAnimation *a : animations)
        QVERIFY(a->state() != QAbstractAnimation::Running);
    // Delivers any deletion the interrupted disappear() may have posted, before the pointer is
    // trusted to show that the page lived.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!page.isNull());
    QCOMPARE(page->sceneWindowState(), MSceneWindow::Appeared);
    QVERIFY(page->isVisible());
    delete page.data();
}

void TestSceneWindows::firstPageAtOnceLaterPagesSlideIn_data()
{
    QTest::addColumn<bool>("inWindow");
    QTest::newRow("bare scene") << false;
    QTest::newRow("application window") << true;
}

// The first page is the window's first picture: complete when appear()
// returns. Pages after it keep their transition.
void TestSceneWindows::firstPageAtOnceLaterPagesSlideIn()
{
    QFETCH(bool, inWindow);
    setAnimated(true);
    QGraphicsScene bareScene;
    // Null in the "bare scene" row. The manager and the show() helper both choose by it, so each
    // row stays with one scene throughout.
    std::unique_ptr<MApplicationWindow> window(inWindow ? new MApplicationWindow : nullptr);
    MSceneManager *manager = window ? window->sceneManager() : MSceneManager::forScene(&bareScene);
    const auto show = [&](MSceneWindow *w) {
        if (window)
            w->appear(window.get());
        else
            w->appear(&bareScene);
    };
    // findChildren() searches the whole tree of child objects, so nested animations count too. One
    // parented elsewhere would be missed, which is why the manager's isAnimating() is asked as
    // well.
    const auto running = [](QObject *o) {
        const QList<QAbstractAnimation *> animations = o->findChildren<QAbstractAnimation *>();
        return std::any_of(animations.begin(), animations.end(),
                           [](QAbstractAnimation *a) { return a->state() == QAbstractAnimation::Running; });
    };

    auto *first = new RecordingPage;
    QSignalSpy firstAppeared(first, &MSceneWindow::appeared);
    show(first);
    // No event loop has run since show(), so a count of 1 means that the signal was sent from
    // inside appear().
    QCOMPARE(firstAppeared.count(), 1);
    QCOMPARE(first->sceneWindowState(), MSceneWindow::Appeared);
    QCOMPARE(first->created, 1);
    QVERIFY(first->isVisible());
    // Full page area and full opacity together rule out a page caught at the start of a slide or a
    // fade, whatever its state says.
    QCOMPARE(first->geometry(), manager->pageArea());
    QCOMPARE(first->opacity(), 1.0);
    QVERIFY(!manager->isAnimating());
    QVERIFY(!running(first));
    if (window) {
        // As the program does: the window opens on its finished page.
        window->show();
        // The page area is asked for again, as it stands after show(): the page has to fit the
        // opened window, and opening must not start a transition.
        QCOMPARE(first->geometry(), manager->pageArea());
        QVERIFY(!manager->isAnimating());
    }

    auto *second = new MApplicationPage;
    QSignalSpy secondAppeared(second, &MSceneWindow::appeared);
    show(second);
    // Animations were on for the first page as well, so the difference comes from a page already
    // being there.
    QCOMPARE(second->sceneWindowState(), MSceneWindow::Appearing);
    QVERIFY(manager->isAnimating());
    QVERIFY(running(second));
    // It comes in from the right.
    QVERIFY(second->pos().x() > manager->pageArea().left());
    // Checked before the event loop runs again: appeared belongs to the end of the transition, not
    // to its start.
    QCOMPARE(secondAppeared.count(), 0);
    QTRY_COMPARE(secondAppeared.count(), 1);
    QCOMPARE(second->geometry(), manager->pageArea());
    // Waited for separately, because the old page need not be hidden at the very moment the new
    // one reports appeared.
    QTRY_VERIFY(!first->isVisible());

    // Back to the first page and on again: the second is still a later page.
    second->disappear();
    QVERIFY(manager->isAnimating());
    // A covered page is hidden but keeps the state Appeared, so going back to it passes through no
    // Appearing.
    QCOMPARE(first->sceneWindowState(), MSceneWindow::Appeared);
    // Lets the page leave completely, so that the next show() is a new appearance and not the
    // interrupted departure tested above.
    QTRY_COMPARE(second->sceneWindowState(), MSceneWindow::Disappeared);
    show(second);
    QCOMPARE(second->sceneWindowState(), MSceneWindow::Appearing);
    QTRY_COMPARE(secondAppeared.count(), 2);
}

// Shows and hides one page three times and compares the full sequence of events, so a missing,
// doubled or misplaced signal fails the test as surely as a second createContent().
void TestSceneWindows::signalsInOrderAndContentCreatedOnce()
{
    QGraphicsScene scene;
    // Declared ahead of the page and so destroyed after it; both the page and the lambdas write
    // here through a pointer or reference.
    QStringList log;
    RecordingPage page;
    page.log = &log;
    // One loop can take all four signals because they share a signature, and so have the same
    // member pointer type.
    for (auto signal : {&MSceneWindow::appearing, &MSceneWindow::appeared, &MSceneWindow::disappearing,
                        &MSceneWindow::disappeared}) {
        // The signal is captured by value since the loop variable changes; the log and the page
        // live as long as the connections do.
        connect(&page, signal, this, [&log, signal, &page] {
            const char *name = signal == &MSceneWindow::appearing     ? "appearing"
                               : signal == &MSceneWindow::appeared    ? "appeared"
                               : signal == &MSceneWindow::disappearing ? "disappearing"
                                                                       : "disappeared";
            log << QString::fromLatin1(name);
            // The content is there for anyone who reacts to the page appearing.
            if (signal == &MSceneWindow::appearing && !page.isContentCreated())
                log << QStringLiteral("no content yet");
        });
    }
    QVERIFY(!page.isContentCreated());
    // init() has turned animations off, so every appear() and disappear() is complete before the
    // next call.
    for (int i = 0; i < 3; ++i) {
        page.appear(&scene);
        page.disappear();
    }
    QCOMPARE(page.created, 1);
    QVERIFY(page.isContentCreated());
    // Creation comes once, ahead of the first appearing, and is followed by three rounds of four
    // signals: 13 entries in all. An entry of "no content yet" has no place in the list and would
    // fail the comparison.
    QStringList expected{QStringLiteral("createContent")};
    for (int i = 0; i < 3; ++i)
        expected << QStringLiteral("appearing") << QStringLiteral("appeared") << QStringLiteral("disappearing")
                 << QStringLiteral("disappeared");
    QCOMPARE(log, expected);
}

// The first window to appear on a scene without a manager brings one into being. The second
// window, and forScene() afterwards, must find that one and not create another.
void TestSceneWindows::bareSceneGetsOneManager()
{
    QGraphicsScene scene;
    MApplicationPage page;
    MSheet sheet;
    page.appear(&scene);
    sheet.appear(&scene);
    QVERIFY(page.sceneManager());
    QCOMPARE(sheet.sceneManager(), page.sceneManager());
    QCOMPARE(MSceneManager::forScene(&scene), page.sceneManager());
    QCOMPARE(page.scene(), &scene);
    QCOMPARE(page.geometry(), QRectF(0, 0, 854, 480));
    QCOMPARE(sheet.geometry(), QRectF(0, 0, 854, 480));
    QCOMPARE(scene.sceneRect(), QRectF(0, 0, 854, 480));
    // The page is on the scene too, but the sheet above it is what the manager reports as modal.
    QCOMPARE(page.sceneManager()->modalSceneWindow(), &sheet);
}

void TestSceneWindows::pagesStack()
{
    QGraphicsScene scene;
    MSceneManager *manager = MSceneManager::forScene(&scene);
    QSignalSpy changed(manager, &MSceneManager::pageChanged);
    MApplicationPage first;
    MApplicationPage second;

    first.appear(&scene);
    second.appear(&scene);
    QCOMPARE(manager->currentPage(), &second);
    // The history holds the pages beneath the current one, never the current page itself.
    QCOMPARE(manager->pageHistory(), QList<MApplicationPage *>{&first});
    QVERIFY(second.isVisible());
    QVERIFY(!first.isVisible());
    // Being covered hides a page without making it leave: its state stays Appeared, and only
    // isVisible() tells the difference.
    QCOMPARE(first.sceneWindowState(), MSceneWindow::Appeared);
    QCOMPARE(changed.count(), 2);

    second.disappear();
    QCOMPARE(manager->currentPage(), &first);
    QVERIFY(first.isVisible());
    QVERIFY(!second.isVisible());
    QCOMPARE(changed.count(), 3);
    // The signal carries the page that is now current, here the one uncovered, not the one that
    // left.
    QCOMPARE(changed.last().first().value<MApplicationPage *>(), &first);
    QVERIFY(manager->pageHistory().isEmpty());

    // A page already in the history comes back to the top.
    second.appear(&scene);
    // The first page lies in the history under the second at this point. It is moved, not added
    // again: the history becomes {second}, where a mere push would have left {first, second}.
    first.appear(&scene);
    QCOMPARE(manager->currentPage(), &first);
    QCOMPARE(manager->pageHistory(), QList<MApplicationPage *>{&second});
}

void TestSceneWindows::deletingTheCurrentPageShowsThePreviousOne()
{
    QGraphicsScene scene;
    MSceneManager *manager = MSceneManager::forScene(&scene);
    MApplicationPage first;
    // On the heap, unlike the first page, because it is deleted in the middle of the test.
    auto *second = new MApplicationPage;
    first.appear(&scene);
    second->appear(&scene);
    // Set up after both pages have appeared, so the one signal counted below comes from the
    // deletion alone.
    QSignalSpy changed(manager, &MSceneManager::pageChanged);
    // Deleted while current and without disappear(), so the manager has to drop it and bring back
    // the page below unasked.
    delete second;
    QCOMPARE(manager->currentPage(), &first);
    QVERIFY(first.isVisible());
    QCOMPARE(changed.count(), 1);
}

void TestSceneWindows::parentStillOwnsAnAppearedWindow()
{
    QGraphicsScene scene;
    auto *owner = new QGraphicsWidget;
    scene.addItem(owner);
    owner->hide();
    QPointer<MApplicationPage> page = new MApplicationPage(owner);
    page->appear(&scene);
    // Out of the hidden owner's tree, or it could not be seen.
    QVERIFY(!page->parentItem());
    QVERIFY(page->isVisible());
    // The page is no longer a child item of its owner, so the usual deletion of child items would
    // pass it by. It must still go with the owner it was constructed with.
    delete owner;
    QVERIFY(page.isNull());
}

void TestSceneWindows::dialogFinishesOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("accepted");
    QTest::addColumn<int>("rejected");
    QTest::newRow("accept") << "accept" << int(MDialog::Accepted) << 1 << 0;
    QTest::newRow("reject") << "reject" << int(MDialog::Rejected) << 0 << 1;
    QTest::newRow("dismiss") << "dismiss" << int(MDialog::Rejected) << 0 << 1;
    QTest::newRow("back key") << "back" << int(MDialog::Rejected) << 0 << 1;
    // The code 7 is neither Accepted nor Rejected, so finished carries it while accepted and
    // rejected both stay silent.
    QTest::newRow("done with a code of its own") << "done" << 7 << 0 << 0;
}

void TestSceneWindows::dialogFinishesOnce()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    QFETCH(int, accepted);
    QFETCH(int, rejected);
    // Animated, so that a second answer arrives while the first is still fading out.
    setAnimated(true);
    QGraphicsScene scene;
    MDialog dialog(QStringLiteral("Question"), M::Yes | M::No);
    QSignalSpy acceptedSpy(&dialog, &MDialog::accepted);
    QSignalSpy rejectedSpy(&dialog, &MDialog::rejected);
    QSignalSpy finishedSpy(&dialog, &MDialog::finished);
    QSignalSpy disappeared(&dialog, &MSceneWindow::disappeared);
    // The answers below come without waiting for appeared, so the dialog must also take one while
    // it is still coming in.
    dialog.appear(&scene);

    // The same answer is given twice with no event loop between. The second must change nothing,
    // so finished and disappeared are each counted once.
    for (int i = 0; i < 2; ++i) {
        if (how == QLatin1String("accept"))
            dialog.accept();
        else if (how == QLatin1String("reject"))
            dialog.reject();
        else if (how == QLatin1String("dismiss"))
            dialog.dismiss();
        else if (how == QLatin1String("back"))
            dialog.sceneManager()->requestBack();
        else
            dialog.done(7);
    }
    QVERIFY(waitForCount(disappeared, 1));
    QCOMPARE(disappeared.count(), 1);
    QCOMPARE(finishedSpy.count(), 1);
    QCOMPARE(finishedSpy.first().first().toInt(), result);
    QCOMPARE(dialog.result(), result);
    QCOMPARE(acceptedSpy.count(), accepted);
    QCOMPARE(rejectedSpy.count(), rejected);
    // These answers came from calls or the back request, so no button is recorded, not even after
    // accept().
    QVERIFY(!dialog.clickedButton());
}

void TestSceneWindows::bannerTimesOutAndIsDeleted()
{
    QGraphicsScene scene;
    QPointer<MInfoBanner> banner = new MInfoBanner(MInfoBanner::Event);
    banner->setBodyText(QStringLiteral("Could not connect"));
    // Nothing in this test calls disappear(); the timeout has to send the banner away, and the
    // policy then deletes it.
    banner->setTimeout(50);
    QSignalSpy disappeared(banner.data(), &MSceneWindow::disappeared);
    banner->appear(&scene, MSceneWindow::DestroyWhenDone);
    QCOMPARE(banner->sceneWindowState(), MSceneWindow::Appeared);
    QVERIFY(banner->zValue() > 0);
    QVERIFY(waitForDestroyed(banner));
    // The spy keeps its own record, so it can still be read after the banner it listened to is
    // gone.
    QCOMPARE(disappeared.count(), 1);
}

void TestSceneWindows::bannersStackNewestOnTop()
{
    QGraphicsScene scene;
    MApplicationPage page;
    MDialog dialog(QStringLiteral("Question"), M::Ok);
    page.appear(&scene);
    dialog.appear(&scene);
    MInfoBanner older;
    older.setBodyText(QStringLiteral("older"));
    older.setTimeout(0);
    MInfoBanner newer;
    newer.setBodyText(QStringLiteral("newer"));
    newer.setTimeout(0);
    older.appear(&scene);
    newer.appear(&scene);

    QCOMPARE(newer.geometry().top(), 0.0);
    // Needed for the next check to mean anything: with a height of zero, both banners could lie at
    // the top and still satisfy it.
    QVERIFY(newer.geometry().height() > 0);
    // The older banner starts where the newer ends. If the newer were 70 high, the older would
    // have its top at 70.
    QCOMPARE(older.geometry().top(), newer.geometry().bottom());
    QVERIFY(newer.zValue() > dialog.zValue());
    QVERIFY(older.zValue() > dialog.zValue());

    newer.disappear();
    // The gap closes as soon as the newer banner leaves; with animations off, the move is complete
    // at once.
    QCOMPARE(older.geometry().top(), 0.0);
}

void TestSceneWindows::orientation_data()
{
    QTest::addColumn<M::OrientationAngle>("angle");
    QTest::addColumn<M::Orientation>("orientation");
    QTest::addColumn<int>("orientationSignals");
    QTest::newRow("0 to 90") << M::Angle90 << M::Portrait << 1;
    QTest::newRow("0 to 270") << M::Angle270 << M::Portrait << 1;
    // Half a turn changes the angle but stays Landscape, so the angle signal is sent without an
    // orientation signal.
    QTest::newRow("0 to 180") << M::Angle180 << M::Landscape << 0;
}

void TestSceneWindows::orientation()
{
    QFETCH(M::OrientationAngle, angle);
    QFETCH(M::Orientation, orientation);
    QFETCH(int, orientationSignals);
    QGraphicsScene scene;
    MSceneManager *manager = MSceneManager::forScene(&scene);
    MApplicationPage page;
    MSheet sheet;
    page.appear(&scene);
    sheet.appear(&scene);
    // The spies begin after both windows have appeared, so they count only what the turn itself
    // causes.
    QSignalSpy angleSpy(manager, &MSceneManager::orientationAngleChanged);
    QSignalSpy orientationSpy(manager, &MSceneManager::orientationChanged);
    QSignalSpy trackerSpy(MOrientationTracker::instance(), &MOrientationTracker::orientationChanged);

    manager->setOrientationAngle(angle);
    QCOMPARE(angleSpy.count(), 1);
    QCOMPARE(orientationSpy.count(), orientationSignals);
    // The manager was turned, not the tracker, yet the tracker must follow, and signal exactly as
    // often as the manager does.
    QCOMPARE(trackerSpy.count(), orientationSignals);
    QCOMPARE(manager->orientation(), orientation);
    QCOMPARE(MOrientationTracker::instance()->orientation(), orientation);
    // Portrait swaps the sides of the 854 by 480 scene. Page, sheet and scene rectangle must all
    // follow, including the page under the sheet.
    const QSizeF expected = orientation == M::Portrait ? QSizeF(480, 854) : QSizeF(854, 480);
    QCOMPARE(page.size(), expected);
    QCOMPARE(sheet.size(), expected);
    QCOMPARE(scene.sceneRect().size(), expected);
}

QTEST_MAIN(TestSceneWindows)
#include "tst_scenewindows.moc"
