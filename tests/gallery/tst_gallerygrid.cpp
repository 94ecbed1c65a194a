// The photo grid on screen: thumbnails and placeholders for pictures that
// cannot be read, picking by tap and by keys, cancelling, scrolling.
#include "gallery/gallerygridpage.h"
#include "gallery/gallerymodel.h"
#include "mapplicationwindow.h"
#include "mlabel.h"
#include "mlocale.h"
#include "msheet.h"
#include "photofixture.h"
#include "samplephotos.h"
#include "uidriver.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QAccessible>
#include <QTest>

#include <memory>

using namespace PhotoTest;

// Shows the grid over a fixed list of files and checks what it draws and which signals it sends.
// Forty photos are written once, and their order in the list is the row order the tests expect.
// init() makes only the window and its driver; a test calls show() with its own list to build
// provider, model and page, and cleanup() removes them. Picks are checked by the URL in the
// signal, and marks on a cell by the colour of a pixel. Thumbnails arrive later than the sheet
// does, so tests that look at them wait for a complete screen first.
class TestGalleryGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void hostileFilesShowPlaceholders();
    void tapPicksOnce();
    void keysPick();
    void screenReaderPicks();
    void currentMarkedWhileKeysInUse_data();
    void currentMarkedWhileKeysInUse();
    void cancelAndBackKey_data();
    void cancelAndBackKey();
    void dragScrollsWithoutPicking();

private:
    void show(const QStringList &paths);
    bool tapRow(int row);

    QTemporaryDir m_dir;
    QStringList m_photos;
    std::unique_ptr<MApplicationWindow> m_window;
    std::unique_ptr<UiDriver> m_ui;
    std::unique_ptr<GalleryModel> m_model;
    std::unique_ptr<FileListProvider> m_provider;
    GalleryGridPage *m_page = nullptr;
};

void TestGalleryGrid::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    MLocale locale(QStringLiteral("en"));
    locale.installTrCatalog(QStringLiteral("common"));
    MLocale::setDefault(locale);
    QVERIFY(m_dir.isValid());
    // The number is padded to two digits, p00.jpg to p39.jpg, so order by name and order by index
    // agree. The scrolling test needs a list too long for one screen.
    for (int i = 0; i < 40; ++i) {
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        QVERIFY(SamplePhotos::writeJpeg(path, SamplePhotos::landscape(i, QSize(320, 240))));
        m_photos << path;
    }
}

void TestGalleryGrid::init()
{
    m_window.reset(new MApplicationWindow);
    m_ui.reset(new UiDriver(m_window.get()));
    QVERIFY(m_ui->showWindow());
}

// The page goes before the model it refers to, and the window last. A test that failed before
// show() leaves a null page, which is harmless to delete.
void TestGalleryGrid::cleanup()
{
    delete m_page;
    m_page = nullptr;
    m_provider.reset();
    m_model.reset();
    m_ui.reset();
    m_window.reset();
}

// Model, provider and page are wired up before the sheet appears. The provider stays in this
// class's hands, so a test can read its query count afterwards.
void TestGalleryGrid::show(const QStringList &paths)
{
    m_model.reset(new GalleryModel);
    m_provider.reset(new FileListProvider(paths));
    m_model->addContentProvider(m_provider.get(), -1);
    m_page = new GalleryGridPage(*m_model);
    // Also the name under which screenReaderPicks() looks for the list.
    m_page->setTopBarText(QStringLiteral("Pick one"));
    m_page->setTopBarShown(true);
    m_page->selectItem();
    m_page->sheet()->appear(m_window.get());
    QVERIFY(m_ui->waitForWindow<MSheet>());
    QVERIFY(m_ui->waitForIdle());
}

// Clicks the middle of a row's cell through the viewport, as a user would. A row with a null
// rectangle is not clicked and gives false, so the caller can tell a missing cell from a click
// without effect.
bool TestGalleryGrid::tapRow(int row)
{
    const QRectF r = m_page->itemRect(row);
    if (r.isNull())
        return false;
    const QPoint at = m_window->mapFromScene(m_page->mapToScene(r.center()));
    QTest::mouseClick(m_window->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

void TestGalleryGrid::hostileFilesShowPlaceholders()
{
    const QString dir = m_dir.path();
    // Good photos stand first and last, around the three bad files, so a reader that gave up at a
    // bad one would leave row 4 without its picture.
    const QStringList files{m_photos.at(0), writeTruncatedJpeg(dir, QStringLiteral("cut.jpg")),
                            writeNotAJpeg(dir, QStringLiteral("notes.jpg")),
                            writeHugeDeclaredJpeg(dir, QStringLiteral("huge.jpg")), m_photos.at(1)};
    show(files);
    QVERIFY(m_ui->find<MLabel>(QStringLiteral("Pick one")));
    QVERIFY(waitForScreenComplete(m_page));
    QVERIFY(m_page->isThumbnailShown(0));
    QVERIFY(m_page->isThumbnailShown(4));
    QVERIFY(m_page->isPlaceholderShown(2));
    QVERIFY(m_page->isPlaceholderShown(3));
    // The cut-off JPEG shows what it has, or a placeholder; either way a cell.
    QVERIFY(m_page->isThumbnailShown(1) || m_page->isPlaceholderShown(1));
    QVERIFY(m_ui->screenshot(QDir(dir).filePath(QStringLiteral("grid.png"))));
}

void TestGalleryGrid::tapPicksOnce()
{
    show(m_photos);
    QSignalSpy picked(m_page, &GalleryGridPage::itemSelected);
    QVERIFY(tapRow(3));
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toUrl(), QUrl::fromLocalFile(m_photos.at(3)));
    // Opening the grid and picking from it must ask the provider for its files once only.
    QCOMPARE(m_provider->queries, 1);
}

void TestGalleryGrid::keysPick()
{
    show(m_photos);
    QSignalSpy picked(m_page, &GalleryGridPage::itemSelected);
    UI_VERIFY(*m_ui, pressKey(Qt::Key_Right));
    UI_VERIFY(*m_ui, pressKey(Qt::Key_Down));
    UI_VERIFY(*m_ui, pressReturn());
    QCOMPARE(picked.count(), 1);
    // Right goes from row 0 to row 1 and Down adds one full line: with 4 columns that is row 5.
    // The column count is asked of the page, so the test does not depend on the width of the
    // window.
    QCOMPARE(picked.at(0).at(0).toUrl(), QUrl::fromLocalFile(m_photos.at(1 + m_page->columnCount())));
}

void TestGalleryGrid::screenReaderPicks()
{
    show(m_photos);
    QSignalSpy picked(m_page, &GalleryGridPage::itemSelected);
    QAccessibleInterface *grid = nullptr;
    for (QAccessibleInterface *i : accessibleTree(m_window.get())) {
        if (i->role() == QAccessible::List && i->text(QAccessible::Name) == QStringLiteral("Pick one"))
            grid = i;
    }
    QVERIFY2(grid, "no list named by the top bar");
    // The list must report all forty photos to a screen reader, not just those on screen.
    QCOMPARE(grid->childCount(), m_photos.size());
    QAccessibleInterface *third = grid->child(2);
    QCOMPARE(third->role(), QAccessible::ListItem);
    QCOMPARE(third->text(QAccessible::Name), QFileInfo(m_photos.at(2)).fileName());
    QCOMPARE(grid->indexOfChild(third), 2);
    QVERIFY(!third->rect().isEmpty());
    third->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toUrl(), QUrl::fromLocalFile(m_photos.at(2)));
}

void TestGalleryGrid::currentMarkedWhileKeysInUse_data()
{
    QTest::addColumn<bool>("keysBefore");
    QTest::newRow("opened by a key") << true;
    QTest::newRow("opened by a tap") << false;
}

// Opened from a row by Return, the grid shows at once which photo Return
// would pick; opened by a tap, nothing is marked until a key is pressed.
void TestGalleryGrid::currentMarkedWhileKeysInUse()
{
    QFETCH(bool, keysBefore);
    // The key comes before the grid exists, so the grid has to learn from outside itself that keys
    // are in use.
    if (keysBefore)
        UI_VERIFY(*m_ui, pressKey(Qt::Key_Tab));
    show(m_photos);
    QVERIFY(PhotoTest::waitForScreenComplete(m_page));
    // Looks 2 units inside the left edge of the first cell, halfway down, where the mark is drawn
    // over the photo. The point is scaled to device pixels, as the grabbed picture is, and the
    // colour has to match exactly.
    const auto marked = [this] {
        const QRectF r = m_page->itemRect(0);
        const QPointF edge = m_page->mapToScene(QPointF(r.left() + 2, r.center().y()));
        const QPoint at = m_window->mapFromScene(edge);
        return m_window->viewport()->grab().toImage().pixelColor(at * m_window->devicePixelRatioF())
               == QColor(0x2f, 0x8f, 0xe0);
    };
    QCOMPARE(marked(), keysBefore);
    // Home because it leaves the first row current, and that is the only cell the check looks at.
    UI_VERIFY(*m_ui, pressKey(Qt::Key_Home));
    QVERIFY(marked());
}

void TestGalleryGrid::cancelAndBackKey_data()
{
    QTest::addColumn<bool>("backKey");
    QTest::newRow("Cancel") << false;
    QTest::newRow("back key") << true;
}

void TestGalleryGrid::cancelAndBackKey()
{
    QFETCH(bool, backKey);
    show(m_photos);
    QSignalSpy cancelled(m_page, &GalleryGridPage::singleSelectionCancelled);
    QSignalSpy picked(m_page, &GalleryGridPage::itemSelected);
    if (backKey)
        UI_VERIFY(*m_ui, pressKey(Qt::Key_Escape));
    else
        UI_VERIFY(*m_ui, click(qtTrId("qtn_comm_cancel")));
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(picked.count(), 0);
    // Closing is the owner's business: the sheet stays until told.
    QCOMPARE(m_page->sheet()->sceneWindowState(), MSceneWindow::Appeared);
}

void TestGalleryGrid::dragScrollsWithoutPicking()
{
    show(m_photos);
    QSignalSpy picked(m_page, &GalleryGridPage::itemSelected);
    // Row 0 must be seen before the drag, or its absence afterwards would prove nothing.
    QVERIFY(m_page->visibleRows().contains(0));
    QVERIFY(waitForScreenComplete(m_page));
    UI_VERIFY(*m_ui, drag(m_page, QPoint(0, -300)));
    QCOMPARE(picked.count(), 0);
    QVERIFY(!m_page->visibleRows().contains(0));
    // How far the drag gets depends on the window and cell size, so either the last photo or any
    // row past 10 at the bottom will do.
    QVERIFY(m_page->visibleRows().contains(39) || m_page->visibleRows().last() > 10);
    // The rows that came into view get their pictures.
    QVERIFY(waitForScreenComplete(m_page));
}

QTEST_MAIN(TestGalleryGrid)
#include "tst_gallerygrid.moc"
