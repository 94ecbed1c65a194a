// The device's photos from the session's own photo index: newest first, the
// same capture time by file name descending, and kept current while the grid
// is on screen.
#include "gallery/gallerygridpage.h"
#include "gallery/gallerymodel.h"
#include "mapplicationwindow.h"
#include "mlocale.h"
#include "msheet.h"
#include "photofixture.h"
#include "quiboimagecontentprovider.h"
#include "uidriver.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace PhotoTest;

namespace {
// Indexing a handful of photos takes about a second; the first start of the
// index a few more.
constexpr int IndexTimeout = 30000;
} // namespace

// The two tests build on each other and run in the order declared: newestFirst() creates the model
// and provider and fills them, and gridFollowsTheFolder() goes on with the same objects and the
// same folder.
class TestPhotoProvider : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void newestFirst();
    void gridFollowsTheFolder();

private:
    // Declared before the provider, which is constructed on *m_model. Members are destroyed in
    // reverse order, so the provider goes first even if cleanupTestCase() did not get to it.
    std::unique_ptr<GalleryModel> m_model;
    std::unique_ptr<QuiboImageContentProvider> m_provider;
};

void TestPhotoProvider::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    MLocale locale(QStringLiteral("en"));
    locale.installTrCatalog(QStringLiteral("common"));
    MLocale::setDefault(locale);
    // Must come before clearPictures(): an empty path means that this is not the private session,
    // and nothing may be deleted then.
    QVERIFY2(!picturesDir().isEmpty(), "HOME is not the private session's");
    clearPictures();
    const QDateTime noon(QDate(2024, 3, 10), QTime(12, 0));
    QVERIFY(!writePhoto(QStringLiteral("harbour.jpg"), 1, noon.addDays(-30)).isEmpty());
    // Two photos with the same capture time, so that only the file name can decide between them.
    QVERIFY(!writePhoto(QStringLiteral("same-time-a.jpg"), 2, noon).isEmpty());
    QVERIFY(!writePhoto(QStringLiteral("same-time-b.jpg"), 3, noon).isEmpty());
    // No EXIF: counts from the file's own time.
    QVERIFY(!writePhoto(QStringLiteral("scan.jpg"), 4, QDateTime(), QSize(320, 240),
                        QDateTime(QDate(2023, 5, 1), QTime(8, 0), Qt::UTC)).isEmpty());
}

void TestPhotoProvider::cleanupTestCase()
{
    // The provider goes before the model it refers to, and both before the folder is emptied, so
    // no query is still following the files while they are removed.
    m_provider.reset();
    m_model.reset();
    clearPictures();
}

void TestPhotoProvider::newestFirst()
{
    m_model.reset(new GalleryModel);
    m_provider.reset(new QuiboImageContentProvider(*m_model));
    m_model->addContentProvider(m_provider.get(), -1);
    // Adding the provider must not start anything by itself. Loading begins with queryContent(),
    // and the spy is in place before that call to see both changes.
    QVERIFY(!m_provider->isLoading());
    QSignalSpy loading(m_provider.get(), &GalleryContentProvider::loadingChanged);
    m_model->queryContent();
    QVERIFY(m_provider->isLoading());
    QVERIFY(waitUntil(m_provider.get(), &GalleryContentProvider::loadingChanged, [this] { return !m_provider->isLoading(); },
                      IndexTimeout));
    // One change to loading and one back.
    QCOMPARE(loading.count(), 2);

    // Photos the index had not reached yet come in as updates.
    QAbstractItemModel *rows = m_provider->model();
    // Waits until the list has four rows, looking again at each of the three signals that can
    // change the count. A timeout is not checked here: the comparison below then fails and shows
    // the actual number.
    SignalWait([rows] { return rows->rowCount() == 4; })
        .on(rows, &QAbstractItemModel::rowsInserted)
        .on(rows, &QAbstractItemModel::rowsRemoved)
        .on(rows, &QAbstractItemModel::modelReset)
        .wait(IndexTimeout);
    QCOMPARE(rows->rowCount(), 4);
    QCOMPARE(rows->columnCount(), 8);
    // The two photos taken at noon on 10 March 2024 lead, b before a because equal times go by
    // name descending. harbour.jpg is 30 days older, and scan.jpg has only its file time from
    // 2023.
    QCOMPARE(column(rows, QuiboImageContentProvider::FileName),
             (QStringList{"same-time-b.jpg", "same-time-a.jpg", "harbour.jpg", "scan.jpg"}));
    QCOMPARE(rows->index(0, QuiboImageContentProvider::Url).data().toUrl(),
             QUrl::fromLocalFile(QDir(picturesDir()).filePath(QStringLiteral("same-time-b.jpg"))));
    QCOMPARE(rows->index(0, QuiboImageContentProvider::MimeType).data().toString(), QStringLiteral("image/jpeg"));
    QCOMPARE(rows->index(0, QuiboImageContentProvider::Favorite).data().toBool(), false);
    // A still picture has no duration, and the value must be null, not zero.
    QVERIFY(rows->index(0, QuiboImageContentProvider::Duration).data().isNull());
    QVERIFY(rows->index(0, QuiboImageContentProvider::TrackerId).data().toLongLong() > 0);
    // Row 2 is harbour.jpg: 10 March minus 30 days is 9 February, as 2024 is a leap year.
    QCOMPARE(rows->index(2, QuiboImageContentProvider::Created).data().toDateTime().date(), QDate(2024, 2, 9));
    // The gallery's own list has the same order.
    QCOMPARE(m_model->rowCount(), 4);
    QCOMPARE(m_model->data(m_model->index(3), GalleryModel::FileNameRole).toString(), QStringLiteral("scan.jpg"));
}

void TestPhotoProvider::gridFollowsTheFolder()
{
    // The model comes from newestFirst(), so this test cannot be run alone.
    QVERIFY(m_model);
    MApplicationWindow window;
    UiDriver ui(&window);
    QVERIFY(ui.showWindow());
    // Declared after the window and the driver, so it is destroyed before them. The model outlives
    // all three.
    GalleryGridPage page(*m_model);
    page.sheet()->appear(&window);
    QVERIFY(ui.waitForWindow<MSheet>());
    QVERIFY(waitForScreenComplete(&page));
    QCOMPARE(page.visibleRows().size(), 4);

    // The spy has to exist before the file is written, or an insertion could be missed and the
    // wait would run into its timeout. The same goes for the removal further down.
    QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
    const QString added = writePhoto(QStringLiteral("newest.jpg"), 5, QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
    QVERIFY(!added.isEmpty());
    QVERIFY(inserted.wait(IndexTimeout));
    QCOMPARE(m_model->rowCount(), 5);
    // A capture time in 2025 is newer than all the others, so the photo must be inserted at row 0
    // and not appended.
    QCOMPARE(m_model->url(0), QUrl::fromLocalFile(added));
    // The row arrives before its picture has been read, so this check is repeated for up to ten
    // seconds.
    UI_TRY_VERIFY_WITH_TIMEOUT(page.isThumbnailShown(0), 10000);

    QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);
    QVERIFY(QFile::remove(QDir(picturesDir()).filePath(QStringLiteral("harbour.jpg"))));
    QVERIFY(removed.wait(IndexTimeout));
    QCOMPARE(column(m_provider->model(), QuiboImageContentProvider::FileName),
             (QStringList{"newest.jpg", "same-time-b.jpg", "same-time-a.jpg", "scan.jpg"}));
    // One added and one removed leaves four. The comparison is retried because the page may follow
    // the model a little later.
    UI_TRY_COMPARE(page.visibleRows().size(), 4);
    QVERIFY(waitForScreenComplete(&page));
}

QTEST_MAIN(TestPhotoProvider)
#include "tst_photoprovider.moc"
