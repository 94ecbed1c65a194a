// The avatar selector through real input: the grid of the session's photos,
// a tap, the cropper, Done or Cancel; what is emitted and in which order the
// sheets close.
#include "gallery/gallerycropper.h"
#include "gallery/galleryfullscreenpage.h"
#include "gallery/gallerygridpage.h"
#include "gallery/gallerymodel.h"
#include "mapplicationwindow.h"
#include "mlabel.h"
#include "mlocale.h"
#include "msheet.h"
#include "photofixture.h"
#include "quiboavatarselector.h"
#include "uidriver.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace PhotoTest;

// The photos are written once for all tests, while window, driver and selector are new for each. A
// test goes through openGrid(), tapRow() and waitForCropper() in that order, since each step
// relies on the sheet the one before brought up.
class TestAvatarSelector : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pickCropDone();
    void cancelAtGrid();
    void cancelAtCropperReturnsToGrid();
    void pickedAgainLater();

private:
    bool openGrid();
    bool tapRow(int row);
    bool waitForCropper();
    // Both sheets are reached through m_selector, so these two may be called only between init()
    // and cleanup().
    MSheet *gridSheet() const { return m_selector->gridPage()->sheet(); }
    MSheet *cropperSheet() const { return m_selector->fullScreenPage()->sheet(); }

    std::unique_ptr<MApplicationWindow> m_window;
    std::unique_ptr<UiDriver> m_ui;
    std::unique_ptr<QuiboAvatarSelector> m_selector;
    // Names of the sheets in the order they disappeared, so one comparison checks both which
    // closed and which went first.
    QStringList m_closed;
};

void TestAvatarSelector::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    MLocale locale(QStringLiteral("en"));
    locale.installTrCatalog(QStringLiteral("common"));
    MLocale::setDefault(locale);
    // Stops here before anything is cleared or written if picturesDir() refuses the home
    // directory.
    QVERIFY2(!picturesDir().isEmpty(), "HOME is not the private session's");
    clearPictures();
    // The photos are a day apart and the grid shows the newest first: row 0 is coast.jpg, row 1
    // hills.jpg, row 2 lake.jpg. The tests pick by these row numbers, so changed dates would
    // change what they pick.
    const QDateTime first(QDate(2024, 8, 1), QTime(10, 0));
    QVERIFY(!writePhoto(QStringLiteral("lake.jpg"), 1, first, QSize(800, 600)).isEmpty());
    QVERIFY(!writePhoto(QStringLiteral("hills.jpg"), 2, first.addDays(1), QSize(600, 800)).isEmpty());
    QVERIFY(!writePhoto(QStringLiteral("coast.jpg"), 3, first.addDays(2), QSize(300, 200)).isEmpty());
}

void TestAvatarSelector::cleanupTestCase()
{
    clearPictures();
}

void TestAvatarSelector::init()
{
    m_window.reset(new MApplicationWindow);
    m_ui.reset(new UiDriver(m_window.get()));
    QVERIFY(m_ui->showWindow());
    m_selector.reset(new QuiboAvatarSelector);
    m_closed.clear();
    // Connected anew for each test, because the sheets belong to the selector just made.
    connect(gridSheet(), &MSceneWindow::disappeared, this, [this] { m_closed << QStringLiteral("grid"); });
    connect(cropperSheet(), &MSceneWindow::disappeared, this, [this] { m_closed << QStringLiteral("cropper"); });
}

void TestAvatarSelector::cleanup()
{
    // Taken down in the reverse order of init(): the driver was given a bare pointer to the
    // window, so the window goes last.
    m_selector.reset();
    m_ui.reset();
    m_window.reset();
}

bool TestAvatarSelector::openGrid()
{
    m_selector->selectAvatar();
    // The sheet itself is compared, so another sheet in front counts as a failure too.
    if (m_ui->waitForWindow<MSheet>() != gridSheet())
        return false;
    GalleryGridPage *page = m_selector->gridPage();
    // The index may still be at work on the photos of initTestCase().
    if (!waitForPhotos(page, 3) || page->model().rowCount() != 3)
        return false;
    // waitForPhotos() is content with three or more, hence the exact count above: a stray fourth
    // photo would shift the rows. The title label shows that the sheet was opened for choosing an
    // avatar.
    return m_ui->find<MLabel>(qtTrId("qtn_comm_set_avatar")) != nullptr;
}

bool TestAvatarSelector::tapRow(int row)
{
    GalleryGridPage *page = m_selector->gridPage();
    // The rectangle is in the page's coordinates; its centre goes through the scene to a viewport
    // pixel, where a real click would land. A null rectangle means there is nothing to tap for
    // that row.
    const QRectF r = page->itemRect(row);
    if (r.isNull())
        return false;
    QTest::mouseClick(m_window->viewport(), Qt::LeftButton, Qt::NoModifier,
                      m_window->mapFromScene(page->mapToScene(r.center())));
    return true;
}

bool TestAvatarSelector::waitForCropper()
{
    // Waits for idle as well, so that the cropper has settled before a test reads its rectangles
    // or sends it input.
    return m_ui->waitForWindow<MSheet>() == cropperSheet() && m_ui->waitForIdle();
}

void TestAvatarSelector::pickCropDone()
{
    // Made before the grid opens, so an emission at any point of the test is counted.
    QSignalSpy selected(m_selector.get(), &QuiboAvatarSelector::avatarSelected);
    QVERIFY(openGrid());
    QVERIFY(tapRow(0));
    QVERIFY(waitForCropper());
    GalleryFullScreenPage *full = m_selector->fullScreenPage();
    QCOMPARE(full->currentUrl().fileName(), QStringLiteral("coast.jpg"));
    GalleryCropper *cropper = full->cropper();
    QCOMPARE(cropper->image().size(), QSize(300, 200));
    // At first the frame holds the whole height, centred.
    QCOMPARE(cropper->cropRect(), QRect(50, 0, 200, 200));

    // A wheel turn zooms in, a drag moves the picture under the frame.
    const QPoint centre = m_window->mapFromScene(cropper->mapToScene(cropper->frameRect().center()));
    // An angle of 240 is two notches of an ordinary wheel, at 120 each. sendEvent() delivers at
    // once, so the crop can be checked on the next line.
    QWheelEvent wheel(centre, m_window->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_window->viewport(), &wheel);
    QVERIFY(cropper->cropRect().width() < 200);
    const QRect zoomed = cropper->cropRect();
    // Dragging the picture right by 40 brings parts further left under the frame, so the crop's x
    // falls. Its size must not change, since a drag does not zoom.
    UI_VERIFY(*m_ui, drag(cropper, QPoint(40, 0)));
    QVERIFY(cropper->cropRect().x() < zoomed.x());
    QCOMPARE(cropper->cropRect().size(), zoomed.size());
    // Taken before Done, as the reference for the emitted image; nothing may move the picture
    // between here and the click.
    const QImage expected = cropper->cropped();
    QCOMPARE(expected.width(), expected.height());

    UI_VERIFY(*m_ui, click(qtTrId("qtn_comm_command_done")));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).value<QImage>(), expected);
    // The avatar was already checked as emitted when click() returned; only the closing of the
    // sheets is waited for.
    UI_TRY_COMPARE(m_closed, (QStringList{"grid", "cropper"}));
    QCOMPARE(gridSheet()->sceneWindowState(), MSceneWindow::Disappeared);
    QCOMPARE(cropperSheet()->sceneWindowState(), MSceneWindow::Disappeared);
    // Counted again now that both sheets are gone, to catch a second emission caused by their
    // closing.
    QCOMPARE(selected.count(), 1);
}

void TestAvatarSelector::cancelAtGrid()
{
    QSignalSpy selected(m_selector.get(), &QuiboAvatarSelector::avatarSelected);
    QVERIFY(openGrid());
    UI_VERIFY(*m_ui, click(qtTrId("qtn_comm_cancel")));
    UI_TRY_COMPARE(m_closed, QStringList{"grid"});
    // This sheet was not opened in the test, so it is still in its first state and m_closed names
    // the grid alone.
    QCOMPARE(cropperSheet()->sceneWindowState(), MSceneWindow::Disappeared);
    QVERIFY(!m_ui->modalWindow());
    QCOMPARE(selected.count(), 0);
}

void TestAvatarSelector::cancelAtCropperReturnsToGrid()
{
    QSignalSpy selected(m_selector.get(), &QuiboAvatarSelector::avatarSelected);
    QVERIFY(openGrid());
    QVERIFY(tapRow(1));
    QVERIFY(waitForCropper());
    UI_VERIFY(*m_ui, click(qtTrId("qtn_comm_cancel")));
    UI_TRY_COMPARE(m_closed, QStringList{"cropper"});
    // Giving up one picture must leave the grid open and in front, ready for another choice.
    QCOMPARE(m_ui->modalWindow(), gridSheet());
    QCOMPARE(gridSheet()->sceneWindowState(), MSceneWindow::Appeared);

    // The back key on the grid leaves it too.
    UI_VERIFY(*m_ui, pressKey(Qt::Key_Escape));
    UI_TRY_COMPARE(m_closed, (QStringList{"cropper", "grid"}));
    QCOMPARE(selected.count(), 0);
}

void TestAvatarSelector::pickedAgainLater()
{
    QSignalSpy selected(m_selector.get(), &QuiboAvatarSelector::avatarSelected);
    // Both rounds use the same selector, which shows that a finished pick leaves it fit for the
    // next. Row 0 is not used: round 0 taps row 1 and round 1 taps row 2.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(openGrid());
        QVERIFY(tapRow(round + 1));
        QVERIFY(waitForCropper());
        UI_VERIFY(*m_ui, pressReturn());
        // m_closed goes on growing over the rounds, so the sheet's own state is watched instead.
        UI_TRY_COMPARE(cropperSheet()->sceneWindowState(), MSceneWindow::Disappeared);
        QCOMPARE(selected.count(), round + 1);
    }
    // hills.jpg, then lake.jpg: squares as tall as their shorter side.
    QCOMPARE(selected.at(0).at(0).value<QImage>().size(), QSize(600, 600));
    // The pictures are 800x600 and 600x800, so the square has a side of 600 either way and is not
    // scaled down.
    QCOMPARE(selected.at(1).at(0).value<QImage>().size(), QSize(600, 600));
}

QTEST_MAIN(TestAvatarSelector)
#include "tst_avatarselector.moc"
