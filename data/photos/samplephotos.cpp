/*
 * Draws landscapes from a seed, encodes them as JPEG and splices a capture date into the encoded
 * bytes. writeDemoSet() drives the whole path: landscape() paints an image, writeJpeg() passes it
 * to jpeg(), and that calls exifBlock() when there is a valid date. Nothing is shared between
 * calls, and failure travels back as an empty byte array, then false, then a lower count.
 */
#include "samplephotos.h"

#include <libexif/exif-data.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <cstdlib>
#include <cstring>

namespace {

// The EXIF block (APP1 payload, "Exif\0\0" header included) with the date.
QByteArray exifBlock(const QDateTime &taken)
{
    ExifData *data = exif_data_new();
    exif_data_set_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_data_type(data, EXIF_DATA_TYPE_COMPRESSED);
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    // Fills in the entries the specification requires, going by the data type and byte order, so
    // those are set first.
    exif_data_fix(data);
    const QByteArray text = taken.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1();
    auto put = [&](ExifIfd ifd, ExifTag tag) {
        ExifEntry *entry = exif_content_get_entry(data->ifd[ifd], tag);
        if (!entry) {
            entry = exif_entry_new();
            // The entry joins its directory before it is initialized, because libexif needs the
            // parent to do that. The directory holds its own reference, so the unref below drops
            // just the local one.
            exif_content_add_entry(data->ifd[ifd], entry);
            exif_entry_initialize(entry, tag);
            exif_entry_unref(entry);
        }
        // ASCII with its terminating zero: 20 bytes.
        if (entry->size >= unsigned(text.size() + 1))
            std::memcpy(entry->data, text.constData(), size_t(text.size() + 1));
    };
    put(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
    put(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_DIGITIZED);
    put(EXIF_IFD_0, EXIF_TAG_DATE_TIME);
    unsigned char *bytes = nullptr;
    unsigned int length = 0;
    exif_data_save_data(data, &bytes, &length);
    QByteArray block(reinterpret_cast<const char *>(bytes), int(length));
    // The block above is a copy, and libexif allocated this buffer for the caller to free.
    std::free(bytes);
    exif_data_unref(data);
    return block;
}

} // namespace

namespace SamplePhotos {

QByteArray jpeg(const QImage &image, const QDateTime &taken, int quality)
{
    QByteArray plain;
    QBuffer buffer(&plain);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", quality))
        return QByteArray();
    if (!taken.isValid())
        return plain;
    const QByteArray exif = exifBlock(taken);
    // A JPEG segment length is 16 bits and counts its own two bytes, so the payload can have at
    // most 65535 - 2 = 65533. Without a usable block the photo goes out undated.
    if (exif.isEmpty() || exif.size() > 65533)
        return plain;
    // SOI, then the APP1 segment, then the rest of the encoder's stream.
    QByteArray out = plain.left(2);
    const int segment = exif.size() + 2;
    // The length is big-endian whatever the EXIF byte order: 300 bytes of EXIF give 302, written
    // as 0x01 0x2e.
    out.append(char(0xff)).append(char(0xe1)).append(char(segment >> 8)).append(char(segment & 0xff));
    out.append(exif);
    out.append(plain.mid(2));
    return out;
}

bool writeJpeg(const QString &path, const QImage &image, const QDateTime &taken)
{
    const QByteArray bytes = jpeg(image, taken);
    QFile file(path);
    // An empty encoding stops here before open(), so a file already at the path is not truncated
    // for it.
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QImage landscape(int seed, const QSize &size)
{
    QRandomGenerator random(quint32(seed) * 7919u + 17u);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = size.width(), h = size.height();
    const QColor skies[] = {QColor(0x6f, 0xb3, 0xe8), QColor(0xf2, 0x9e, 0x6b), QColor(0x3a, 0x4f, 0x8f),
                            QColor(0x9f, 0xd3, 0xc7), QColor(0xe8, 0xc3, 0x6f), QColor(0x8a, 0x6f, 0xc8)};
    // Six skies in rotation, so seeds 0 and 6 share one. The seed must not be negative, as it
    // indexes the array.
    const QColor sky = skies[seed % 6];
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, sky.darker(130));
    g.setColorAt(0.7, sky.lighter(130));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xf1, 0xb8));
    const qreal sun = h * (0.08 + random.bounded(8) / 100.0);
    p.drawEllipse(QPointF(w * (0.2 + random.bounded(60) / 100.0), h * (0.18 + random.bounded(20) / 100.0)), sun, sun);
    // Painted back to front: the bases lie at 55, 68 and 81 percent of the height, and each nearer
    // layer is darker and covers part of the one behind.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hills;
        const qreal base = h * (0.55 + layer * 0.13);
        hills.moveTo(0, h);
        hills.lineTo(0, base);
        // Steps of a sixth of the width; qMax keeps the step at 1 or more, or an image narrower
        // than 6 would loop forever.
        for (int x = 0; x <= w; x += qMax(1, w / 6)) {
            const qreal y = base - h * (random.bounded(14) / 100.0);
            hills.quadTo(x - w / 12.0, y - h * 0.06, x, y);
        }
        hills.lineTo(w, h);
        hills.closeSubpath();
        const QColor green = QColor::fromHsv((90 + seed * 23 + layer * 12) % 150 + 60, 120 + layer * 30, 150 - layer * 35);
        p.setBrush(green);
        p.drawPath(hills);
    }
    return image;
}

int writeDemoSet(const QString &directory)
{
    QDir().mkpath(directory);
    const QDateTime first(QDate(2024, 6, 1), QTime(9, 30));
    const QSize sizes[] = {QSize(1600, 1200), QSize(1200, 1600), QSize(1600, 900), QSize(1200, 1200)};
    int written = 0;
    // samplephotos_main.cpp compares the returned count with 12, so the two numbers must change
    // together. A photo that fails does not stop the rest.
    for (int i = 0; i < 12; ++i) {
        const QString path = QDir(directory).filePath(QStringLiteral("sample-%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0')));
        // Spreads dates and times of day: photo 0 is from 1 June at 09:30:00, photo 1 from 10 June
        // at 10:31:17.
        const QDateTime taken = first.addDays(i * 9).addSecs(i * 3677);
        if (writeJpeg(path, landscape(i, sizes[i % 4]), taken))
            ++written;
    }
    return written;
}

} // namespace SamplePhotos
