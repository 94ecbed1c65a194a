// The cropper on screen: the frame stays filled whatever the user does, a
// pinch and the keys zoom, Done and Return hand over the square under the
// frame, Cancel and the back key give it up, and a picture that cannot be
// read offers no Done.
#include "gallery/gallerycropper.h"
#include "gallery/galleryfullscreenpage.h"
#include "gallery/gallerymodel.h"
#include "mapplicationwindow.h"
#include "mbasicsheetheader.h"
#include "mbutton.h"
#include "mlocale.h"
#include "msheet.h"
#include "photofixture.h"
#include "samplephotos.h"
#include "uidriver.h"

#include <QAccessible>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTouchDevice>

#include <memory>

// Drives a real window, a full-screen page and its sheet, and judges the cropper by what it
// reports: its crop square, its zoom and the signals the page sends. One 900 x 600 photo and one
// touch device are made once and shared, while init() builds a fresh window, driver, model and
// page for every test and cleanup() takes them down again. A test first calls open(), which loads
// a picture and waits until the sheet has settled, and only then sends touches, keys, clicks or
// accessible actions. The crop square is in picture pixels, not screen pixels, so
// frameInsidePicture() can check it against the image and the expected cut can be made with a
// plain QImage copy.
class TestGalleryCropper : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void frameStaysFilled_data();
    void frameStaysFilled();
    void pinchZooms();
    void frameShowsTheKeys();
    void keysAndActionsStep_data();
    void keysAndActionsStep();
    void doneHandsOverTheSquare_data();
    void doneHandsOverTheSquare();
    void cancelGivesUp_data();
    void cancelGivesUp();
    void unreadablePictureOffersNoDone();

private:
    void open(const QString &path);
    bool frameInsidePicture() const;
    QPoint viewPoint(const QPointF &cropperPoint) const;

    QTemporaryDir m_dir;
    QString m_photo;
    std::unique_ptr<MApplicationWindow> m_window;
    std::unique_ptr<UiDriver> m_ui;
    std::unique_ptr<GalleryModel> m_model;
    GalleryFullScreenPage *m_page = nullptr;
    QTouchDevice *m_touch = nullptr;
};

void TestGalleryCropper::initTestCase()
{
    // Set here, ahead of the first window, which init() makes.
    qputenv("M_NO_ANIMATIONS", "1");
    // The tests find buttons and names through qtTrId(), so the language is fixed and the
    // catalogue loaded before any widget is built.
    MLocale locale(QStringLiteral("en"));
    locale.installTrCatalog(QStringLiteral("common"));
    MLocale::setDefault(locale);
    QVERIFY(m_dir.isValid());
    m_photo = QDir(m_dir.path()).filePath(QStringLiteral("wide.jpg"));
    // Wider than tall on purpose: the largest square is 600 pixels, which leaves 300 to spare
    // sideways and nothing up or down. The expected numbers in the tests below rest on this size.
    QVERIFY(SamplePhotos::writeJpeg(m_photo, SamplePhotos::landscape(7, QSize(900, 600))));
    m_touch = QTest::createTouchDevice();
}

void TestGalleryCropper::init()
{
    m_window.reset(new MApplicationWindow);
    m_ui.reset(new UiDriver(m_window.get()));
    QVERIFY(m_ui->showWindow());
    m_model.reset(new GalleryModel);
    m_page = new GalleryFullScreenPage(*m_model);
}

// The page goes first because it was built on a reference to the model, and the window goes last
// because the driver and the sheet work on it. Setting the pointer to null keeps the delete
// harmless when init() stopped before it made a page.
void TestGalleryCropper::cleanup()
{
    delete m_page;
    m_page = nullptr;
    m_model.reset();
    m_ui.reset();
    m_window.reset();
}

// The picture is loaded before the sheet appears, so a test starts with the crop already in place.
// A QVERIFY that fails in here returns from this helper only; the calling test is marked as failed
// but runs on.
void TestGalleryCropper::open(const QString &path)
{
    m_page->openItemInCropper(QUrl::fromLocalFile(path));
    m_page->sheet()->appear(m_window.get());
    QVERIFY(m_ui->waitForWindow<MSheet>());
    QVERIFY(m_ui->waitForIdle());
}

// True when the crop is square and lies wholly on the picture. In a 900 x 600 picture a 600 square
// at x = 300 still passes, as its last column is 899; at x = 301 it does not. A picture that did
// not load gives false, since QRect::contains() is false for a null rectangle.
bool TestGalleryCropper::frameInsidePicture() const
{
    const QRect crop = m_page->cropper()->cropRect();
    return crop.width() == crop.height() && QRect(QPoint(0, 0), m_page->cropper()->image().size()).contains(crop);
}

// Goes from the cropper's own coordinates through the scene to viewport pixels, which is what
// touch events and a grabbed picture of the viewport need.
QPoint TestGalleryCropper::viewPoint(const QPointF &cropperPoint) const
{
    return m_window->mapFromScene(m_page->cropper()->mapToScene(cropperPoint));
}

void TestGalleryCropper::frameStaysFilled_data()
{
    // The keys are pressed first and the drag follows; a null point means no drag at all.
    QTest::addColumn<QVector<int>>("keys");
    QTest::addColumn<QPoint>("drag");
    QTest::newRow("dragged far right") << QVector<int>{} << QPoint(600, 0);
    QTest::newRow("dragged far up and left") << QVector<int>{} << QPoint(-600, -400);
    QTest::newRow("zoomed in, then dragged") << QVector<int>{Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Plus} << QPoint(-300, 200);
    QTest::newRow("zoomed out past the least") << QVector<int>{Qt::Key_Minus, Qt::Key_Minus} << QPoint(0, 300);
    // Twenty presses are meant to run into the edge, so that the last ones ask for a move that has
    // to be held back.
    QTest::newRow("arrow keys to an edge") << QVector<int>(20, int(Qt::Key_Left)) << QPoint();
}

void TestGalleryCropper::frameStaysFilled()
{
    QFETCH(QVector<int>, keys);
    QFETCH(QPoint, drag);
    open(m_photo);
    GalleryCropper *cropper = m_page->cropper();
    // The opening crop is the full height, centred: (900 - 600) / 2 = 150 pixels are left over on
    // either side.
    QCOMPARE(cropper->cropRect(), QRect(150, 0, 600, 600));
    for (int key : keys)
        UI_VERIFY(*m_ui, pressKey(Qt::Key(key)));
    if (!drag.isNull())
        UI_VERIFY(*m_ui, drag(cropper, drag));
    QVERIFY(frameInsidePicture());
    QVERIFY(cropper->zoom() >= cropper->minimumZoom());
    QVERIFY(cropper->zoom() <= cropper->maximumZoom());
}

void TestGalleryCropper::pinchZooms()
{
    open(m_photo);
    GalleryCropper *cropper = m_page->cropper();
    // The fingers stay level and at equal distances from the middle of the frame, so the gesture
    // is a pure pinch with no sideways drag in it.
    const QPointF c = cropper->frameRect().center();
    const qreal before = cropper->zoom();
    // Two fingers move apart: the picture grows, the frame covers less of it.
    QWidget *vp = m_window->viewport();
    // A touch sequence is sent when its temporary object goes away at the end of the statement.
    // Chaining both fingers in one statement puts them in the same event, which makes this a pinch
    // and not two single touches.
    QTest::touchEvent(vp, m_touch).press(0, viewPoint(c - QPointF(40, 0)), vp).press(1, viewPoint(c + QPointF(40, 0)), vp);
    QTest::touchEvent(vp, m_touch).move(0, viewPoint(c - QPointF(60, 0)), vp).move(1, viewPoint(c + QPointF(60, 0)), vp);
    QTest::touchEvent(vp, m_touch).move(0, viewPoint(c - QPointF(80, 0)), vp).move(1, viewPoint(c + QPointF(80, 0)), vp);
    // Released where the last move ended, so lifting the fingers adds no movement. Their distance
    // went from 80 to 160, a factor of 2; the checks ask for more than 1.5, which leaves room for
    // a threshold before the pinch takes hold.
    QTest::touchEvent(vp, m_touch).release(0, viewPoint(c - QPointF(80, 0)), vp).release(1, viewPoint(c + QPointF(80, 0)), vp);
    QVERIFY2(cropper->zoom() > before * 1.5, qPrintable(QString::number(cropper->zoom() / before)));
    QVERIFY(cropper->cropRect().width() < 600 / 1.5);
    QVERIFY(frameInsidePicture());
}

// The frame is where the keys act: once they are in use it has the focus
// colour; a tap takes that away again.
void TestGalleryCropper::frameShowsTheKeys()
{
    open(m_photo);
    GalleryCropper *cropper = m_page->cropper();
    QVERIFY(cropper->hasFocus());
    // Reads one pixel on the left edge of the frame, halfway down. The grabbed picture is in
    // device pixels, hence the factor: at a ratio of 2, point (10, 50) is read at (20, 100).
    const auto frameColour = [&] {
        const QRectF frame = cropper->frameRect();
        const QPoint at = viewPoint(QPointF(frame.left(), frame.center().y()));
        return m_window->viewport()->grab().toImage().pixelColor(at * m_window->devicePixelRatioF());
    };
    const QColor focus(0xff, 0xc8, 0x3d);
    // Tapped first so that the white frame is a known start, and the later change of colour can
    // only come from the key.
    UI_VERIFY(*m_ui, click(cropper));
    QCOMPARE(frameColour(), QColor(Qt::white));
    UI_VERIFY(*m_ui, pressKey(Qt::Key_Left));
    QCOMPARE(frameColour(), focus);
    UI_VERIFY(*m_ui, click(cropper));
    QCOMPARE(frameColour(), QColor(Qt::white));
}

void TestGalleryCropper::keysAndActionsStep_data()
{
    // A key or a screen reader's action, and which way the frame goes over
    // the picture (x, y) or whether it zooms.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("zoom");
    // Rows for accessible actions have 0 as their key, and that is what the test goes by when it
    // chooses between a key press and an action.
    const QString none;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << none << 0 << 0 << 1;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << none << 0 << 0 << -1;
    QTest::newRow("+") << int(Qt::Key_Plus) << none << 0 << 0 << 1;
    QTest::newRow("-") << int(Qt::Key_Minus) << none << 0 << 0 << -1;
    // The signs are those of the frame over the picture, not of the picture on screen. Left gives
    // +1 because the picture slides left and the frame ends up further right on it; Up gives +1 in
    // y for the same reason.
    QTest::newRow("left arrow") << int(Qt::Key_Left) << none << 1 << 0 << 0;
    QTest::newRow("right arrow") << int(Qt::Key_Right) << none << -1 << 0 << 0;
    QTest::newRow("up arrow") << int(Qt::Key_Up) << none << 0 << 1 << 0;
    QTest::newRow("down arrow") << int(Qt::Key_Down) << none << 0 << -1 << 0;
    QTest::newRow("increase") << 0 << QAccessibleActionInterface::increaseAction() << 0 << 0 << 1;
    QTest::newRow("decrease") << 0 << QAccessibleActionInterface::decreaseAction() << 0 << 0 << -1;
    QTest::newRow("scroll left") << 0 << QAccessibleActionInterface::scrollLeftAction() << 1 << 0 << 0;
    QTest::newRow("scroll right") << 0 << QAccessibleActionInterface::scrollRightAction() << -1 << 0 << 0;
    QTest::newRow("scroll up") << 0 << QAccessibleActionInterface::scrollUpAction() << 0 << 1 << 0;
    QTest::newRow("scroll down") << 0 << QAccessibleActionInterface::scrollDownAction() << 0 << -1 << 0;
}

// From a zoomed-in view in the middle, each step moves or zooms one way and
// keeps the frame filled; the screen reader finds the cropper named, with a
// value that follows.
void TestGalleryCropper::keysAndActionsStep()
{
    QFETCH(int, key);
    QFETCH(QString, action);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(int, zoom);
    open(m_photo);
    GalleryCropper *cropper = m_page->cropper();
    QVERIFY(cropper->hasFocus());
    // At the opening zoom the crop is as high as the picture, so up and down could not move it.
    // Two steps in leave room on all sides, and room to zoom out too.
    UI_VERIFY(*m_ui, pressKey(Qt::Key_Plus));
    UI_VERIFY(*m_ui, pressKey(Qt::Key_Plus));
    QAccessibleInterface *iface = nullptr;
    // Looked up by walking the window's tree, not asked for directly, so the test also shows that
    // the cropper can be reached from the window.
    for (QAccessibleInterface *i : accessibleTree(m_window.get())) {
        if (i->object() == cropper)
            iface = i;
    }
    QVERIFY2(iface, "the cropper is not in the window's accessible tree");
    QCOMPARE(iface->text(QAccessible::Name), qtTrId("qtn_gall_crop"));
    QVERIFY(iface->state().focusable);
    const QString valueBefore = iface->text(QAccessible::Value);
    const QRect before = cropper->cropRect();
    const qreal zoomBefore = cropper->zoom();
    if (key) {
        UI_VERIFY(*m_ui, pressKey(Qt::Key(key)));
    } else {
        QAccessibleActionInterface *actions = iface->actionInterface();
        QVERIFY(actions);
        QVERIFY2(actions->actionNames().contains(action), qPrintable(actions->actionNames().join(',')));
        actions->doAction(action);
    }
    const QRect after = cropper->cropRect();
    // A zoom may shift the whole-pixel frame by one.
    const auto sign = [](qreal v, qreal slack) { return v > slack ? 1 : v < -slack ? -1 : 0; };
    // Worked out in fractions because QRect::center() gives whole pixels: a width of 301 at x =
    // 300 has its middle at 450.5, not 450. Comparing middles also keeps a zoom, which moves the
    // corners, from counting as a move.
    const auto mid = [](const QRect &r) { return QPointF(r.x() + r.width() / 2.0, r.y() + r.height() / 2.0); };
    QCOMPARE(sign(mid(after).x() - mid(before).x(), 1.01), dx);
    QCOMPARE(sign(mid(after).y() - mid(before).y(), 1.01), dy);
    // Compares the ratio, so the slack is one per cent of the zoom: 2.0 to 2.2 gives 0.1 and
    // counts as +1, 2.0 to 2.01 counts as no zoom.
    QCOMPARE(sign(cropper->zoom() / zoomBefore - 1, 0.01), zoom);
    QVERIFY(frameInsidePicture());
    // Holds for the rows that only move as well, so the spoken value has to tell the position and
    // not just the zoom.
    QVERIFY(iface->text(QAccessible::Value) != valueBefore);
}

void TestGalleryCropper::doneHandsOverTheSquare_data()
{
    QTest::addColumn<QString>("by");
    QTest::newRow("Done") << "Done";
    QTest::newRow("Return") << "Return";
    QTest::newRow("press action") << "press action";
}

void TestGalleryCropper::doneHandsOverTheSquare()
{
    QFETCH(QString, by);
    open(m_photo);
    QSignalSpy done(m_page, &GalleryFullScreenPage::croppingDone);
    QSignalSpy cancelled(m_page, &GalleryFullScreenPage::croppingCancelled);
    // Zoomed and moved away from the opening crop, so that handing over the default square would
    // fail the comparison at the end.
    UI_VERIFY(*m_ui, pressKey(Qt::Key_Plus));
    UI_VERIFY(*m_ui, pressKey(Qt::Key_Right));
    // Read before Done, while the cropper still shows what the user chose.
    const QRect crop = m_page->cropper()->cropRect();
    if (by == "Return") {
        UI_VERIFY(*m_ui, pressReturn());
    } else if (by == "Done") {
        UI_VERIFY(*m_ui, click(qtTrId("qtn_comm_command_done")));
    } else {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m_page->cropper());
        QVERIFY(iface && iface->actionInterface());
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    QCOMPARE(done.count(), 1);
    QCOMPARE(cancelled.count(), 0);
    // The result must equal the cut from the loaded image pixel for pixel, not a copy of what the
    // screen shows.
    QCOMPARE(done.at(0).at(0).value<QImage>(), m_page->cropper()->image().copy(crop));
}

void TestGalleryCropper::cancelGivesUp_data()
{
    QTest::addColumn<bool>("backKey");
    QTest::newRow("Cancel") << false;
    QTest::newRow("back key") << true;
}

void TestGalleryCropper::cancelGivesUp()
{
    QFETCH(bool, backKey);
    open(m_photo);
    // The spies start after the sheet is open, so they count only what the cancelling itself
    // sends.
    QSignalSpy done(m_page, &GalleryFullScreenPage::croppingDone);
    QSignalSpy cancelled(m_page, &GalleryFullScreenPage::croppingCancelled);
    if (backKey)
        UI_VERIFY(*m_ui, pressKey(Qt::Key_Escape));
    else
        UI_VERIFY(*m_ui, click(qtTrId("qtn_comm_cancel")));
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(done.count(), 0);
}

void TestGalleryCropper::unreadablePictureOffersNoDone()
{
    // The header declares 30000 pixels a side, and the picture must be turned down: the cropper's
    // image stays null.
    open(PhotoTest::writeHugeDeclaredJpeg(m_dir.path(), QStringLiteral("huge.jpg")));
    QSignalSpy done(m_page, &GalleryFullScreenPage::croppingDone);
    QVERIFY(m_page->cropper()->image().isNull());
    auto *header = qobject_cast<MBasicSheetHeader *>(m_page->sheet()->headerWidget());
    QVERIFY(header && header->positiveButton());
    QVERIFY(!header->positiveButton()->isEnabled());
    // Return is a second way to Done that does not go through the button, so it is tried on its
    // own.
    UI_VERIFY(*m_ui, pressReturn());
    QCOMPARE(done.count(), 0);
    // A readable one after it can be cropped again.
    m_page->openItemInCropper(QUrl::fromLocalFile(m_photo));
    // The sheet stayed open between the two pictures, so the same button has to be switched back
    // on by loading alone.
    QVERIFY(header->positiveButton()->isEnabled());
}

QTEST_MAIN(TestGalleryCropper)
#include "tst_gallerycropper.moc"
