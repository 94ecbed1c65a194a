// Reading pictures from the user's folder: every read is bounded, and what
// cannot be read within the bounds is a null image, never a crash.
#include "galleryimage.h"
#include "photofixture.h"
#include "samplephotos.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// The data functions write their pictures or sizes into table rows, and the test functions read
// each one back through GalleryImage. The files live in one temporary folder that disappears with
// the test object.
class TestGalleryImage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void thumbnail_data();
    void thumbnail();
    void fittingNeverEnlarges_data();
    void fittingNeverEnlarges();

private:
    QTemporaryDir m_dir;
};

void TestGalleryImage::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestGalleryImage::thumbnail_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("readable");
    const QString dir = m_dir.path();
    const QString photo = QDir(dir).filePath(QStringLiteral("photo.jpg"));
    QVERIFY(SamplePhotos::writeJpeg(photo, SamplePhotos::landscape(1, QSize(400, 300))));
    const QString tall = QDir(dir).filePath(QStringLiteral("tall.png"));
    QVERIFY(SamplePhotos::landscape(2, QSize(90, 400)).save(tall));

    QTest::newRow("a photo") << photo << true;
    // At 90x400 this picture is narrower than the thumbnail. Fitting it inside 176x176 would give
    // about 40x176, so the full square expected below means that the reader fills the square.
    QTest::newRow("a tall PNG") << tall << true;
    // Counts as readable: the part of the picture that is there is enough for a thumbnail.
    QTest::newRow("a cut-off JPEG") << PhotoTest::writeTruncatedJpeg(dir, QStringLiteral("cut.jpg")) << true;
    QTest::newRow("text named .jpg") << PhotoTest::writeNotAJpeg(dir, QStringLiteral("notes.jpg")) << false;
    // Decoded at four bytes a pixel this would take 3.6 GB, so it has to be refused and come back
    // as a null image.
    QTest::newRow("a JPEG declaring 30000x30000") << PhotoTest::writeHugeDeclaredJpeg(dir, QStringLiteral("huge.jpg")) << false;
    QTest::newRow("a missing file") << QDir(dir).filePath(QStringLiteral("gone.jpg")) << false;
}

void TestGalleryImage::thumbnail()
{
    QFETCH(QString, path);
    QFETCH(bool, readable);
    const QImage image = GalleryImage::readThumbnail(path, QSize(176, 176));
    // One comparison covers both directions: a readable file must give an image, and an unreadable
    // one must not.
    QCOMPARE(!image.isNull(), readable);
    if (readable)
        QCOMPARE(image.size(), QSize(176, 176));
}

void TestGalleryImage::fittingNeverEnlarges_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("side");
    QTest::addColumn<QSize>("expected");
    // The longer side is brought down to the limit and the other follows: 800/1600 is one half, so
    // 1200 becomes 600. In the portrait row the height decides: 400/1600 is a quarter, so 1200
    // becomes 300.
    QTest::newRow("larger: fits") << QSize(1600, 1200) << 800 << QSize(800, 600);
    QTest::newRow("portrait: fits") << QSize(1200, 1600) << 400 << QSize(300, 400);
    // Both sides are below 2048 already, so the stored size has to come back unchanged.
    QTest::newRow("smaller: as it is") << QSize(300, 200) << 2048 << QSize(300, 200);
}

void TestGalleryImage::fittingNeverEnlarges()
{
    QFETCH(QSize, stored);
    QFETCH(int, side);
    QFETCH(QSize, expected);
    // Each data row writes the same file name again, so the size read must be that of the current
    // row.
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("fit.jpg"));
    QVERIFY(SamplePhotos::writeJpeg(path, SamplePhotos::landscape(5, stored)));
    QCOMPARE(GalleryImage::readFitting(path, side).size(), expected);
}

QTEST_MAIN(TestGalleryImage)
#include "tst_galleryimage.moc"
