// Pictures from outside: the declared size is checked before decoding,
// pictures are scaled down while read, and what is refused or broken is a
// null image, in little time and memory.
#include "boundedimage.h"
#include "photofixture.h"
#include "samplephotos.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QTest>

#include <sys/resource.h>

namespace {

// Encodes in memory; the buffer writes straight into `bytes`, so the array is complete once save()
// returns.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The most this process has held in memory so far, in KiB.
long peakResidentKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports this in KiB. It is a high-water mark that never falls, so the difference of
    // two readings shows only growth beyond the earlier peak.
    return usage.ru_maxrss;
}

} // namespace

// One test driven by a table: read() runs once for each row of read_data() and checks the
// resulting size as well as the time and memory spent.
class TestBoundedImage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void read_data();
    void read();
};

void TestBoundedImage::read_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("wanted");
    // Carried as an int and cast back in read(), which spares the enum a metatype declaration.
    QTest::addColumn<int>("scaling");
    QTest::addColumn<QSize>("expected"); // empty: refused
    const int fit = int(BoundedImage::Scaling::Fit);
    const int fill = int(BoundedImage::Scaling::Fill);
    const QByteArray photo = SamplePhotos::jpeg(SamplePhotos::landscape(1, QSize(400, 300)));
    const QByteArray tall = encoded(SamplePhotos::landscape(2, QSize(90, 400)), "PNG");

    // Fit keeps the whole picture inside the box: 400x300 is scaled by 64/400, giving 64x48.
    QTest::newRow("JPEG fitted") << photo << QByteArray("JPG") << QSize(64, 64) << fit << QSize(64, 48);
    // Fill covers the box, so the shorter side decides: 300 becomes 64 and 400 * 64 / 300 = 85.3
    // becomes 85.
    QTest::newRow("JPEG filling") << photo << QByteArray() << QSize(64, 64) << fill << QSize(85, 64);
    // The height decides here: 90 * 100 / 400 = 22.5, which is expected as 22.
    QTest::newRow("PNG fitted") << tall << QByteArray() << QSize(100, 100) << fit << QSize(22, 100);
    QTest::newRow("smaller: never enlarged") << photo << QByteArray() << QSize(1024, 1024) << fit << QSize(400, 300);
    // read() depends on the names of these rows: the word "declaring" turns on the header check,
    // and the number after the last x is the side it expects.
    QTest::newRow("JPEG declaring 30000x30000") << PhotoTest::hugeDeclaredJpeg(30000) << QByteArray("JPG")
                                                << QSize(64, 64) << fit << QSize();
    QTest::newRow("JPEG declaring 65500x65500") << PhotoTest::hugeDeclaredJpeg(65500) << QByteArray("JPG")
                                                << QSize(64, 64) << fit << QSize();
    QTest::newRow("PNG declaring 30000x30000") << PhotoTest::hugeDeclaredPng(30000) << QByteArray() << QSize(64, 64)
                                               << fit << QSize();
    QTest::newRow("PNG declaring 65500x65500") << PhotoTest::hugeDeclaredPng(65500) << QByteArray() << QSize(64, 64)
                                               << fit << QSize();
    // A third of the data is still enough for a picture of the full target size; the missing rest
    // does not make it a refusal.
    QTest::newRow("cut short") << photo.left(photo.size() / 3) << QByteArray("JPG") << QSize(64, 64) << fit
                               << QSize(64, 48);
    // A given format is binding: the same bytes are read in the "PNG fitted" row, where none is
    // named.
    QTest::newRow("PNG named JPEG") << tall << QByteArray("JPG") << QSize(64, 64) << fit << QSize();
    QTest::newRow("no picture") << QByteArray("not a picture") << QByteArray() << QSize(64, 64) << fit << QSize();
    QTest::newRow("nothing") << QByteArray() << QByteArray() << QSize(64, 64) << fit << QSize();
    // The photo in front is intact; only the padding takes the data past MaxBytes, so the length
    // alone has to cause the refusal.
    QTest::newRow("more bytes than taken") << photo + QByteArray(int(BoundedImage::MaxBytes), '\0') << QByteArray()
                                           << QSize(64, 64) << fit << QSize();
    QTest::newRow("no size wanted") << photo << QByteArray() << QSize() << fit << QSize();
}

void TestBoundedImage::read()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, format);
    QFETCH(QSize, wanted);
    QFETCH(int, scaling);
    QFETCH(QSize, expected);
    // The hostile headers are believed: what is refused is refused for its size.
    const QString row = QString::fromLatin1(QTest::currentDataTag());
    if (row.contains(QLatin1String("declaring"))) {
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        const int side = row.section(QLatin1Char('x'), -1).toInt();
        // QImageReader takes the size from the header without decoding the pixels, so this check
        // costs little memory itself.
        QCOMPARE(QImageReader(&buffer).size(), QSize(side, side));
    }
    // Read right before the call, so that the memory used to build the rows is already part of the
    // baseline.
    const long before = peakResidentKib();
    QElapsedTimer clock;
    clock.start();
    const QImage image = BoundedImage::readData(data, wanted, BoundedImage::Scaling(scaling), format);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    // A picture of the declared size would take gigabytes.
    const long grownKib = peakResidentKib() - before;
    // At 4 bytes a pixel, 30000x30000 needs about 3.4 GiB, far beyond the 64 MiB allowed here.
    QVERIFY2(grownKib < 64 * 1024, qPrintable(QStringLiteral("%1 MiB more at the peak").arg(grownKib / 1024)));
    // Refusals are tested with isNull() because a null image has the size 0x0, which is not equal
    // to the invalid QSize() in the table.
    if (expected.isEmpty())
        QVERIFY(image.isNull());
    else
        QCOMPARE(image.size(), expected);
}

// Decoding to QImage needs no window system, so the test runs with a core application only.
QTEST_GUILESS_MAIN(TestBoundedImage)
#include "tst_boundedimage.moc"
