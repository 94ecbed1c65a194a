/*
 * Turns encoded pictures into images no larger than asked for, or a null image on refusal.
 * readFile() and readData() only open their source and hand it to read(), which checks the encoded
 * size, has boundedSize() choose the target from the declared size, and decodes last.
 */
#include "boundedimage.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {

// The size to decode to, or an empty size when the picture is refused.
QSize boundedSize(QImageReader &reader, const QSize &wanted, BoundedImage::Scaling scaling)
{
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty())
        return QSize();
    // Widened before multiplying: 50000 x 50000 would overflow an int.
    const qint64 pixels = qint64(full.width()) * full.height();
    const bool scalesWhileDecoding =
        reader.supportsOption(QImageIOHandler::ScaledSize) && reader.format().toLower() == "jpeg";
    if (pixels > (scalesWhileDecoding ? BoundedImage::MaxScaledDecodePixels : BoundedImage::MaxFullDecodePixels))
        return QSize();
    // A 4000 x 3000 picture wanted at 400 x 400 becomes 400 x 300 with Fit and 533 x 400 with
    // Fill.
    QSize target = full.scaled(wanted, scaling == BoundedImage::Scaling::Fill ? Qt::KeepAspectRatioByExpanding
                                                                               : Qt::KeepAspectRatio);
    if (target.width() > full.width() || target.height() > full.height())
        target = full;
    // Rounding can leave a thin picture without height: 10000 x 1 fitted into 100 x 100 gives 100
    // x 0, which read() would take for a refusal.
    return target.expandedTo(QSize(1, 1));
}

} // namespace

namespace BoundedImage {

QImage read(QIODevice *device, const QSize &wanted, Scaling scaling, const QByteArray &format)
{
    if (!device || wanted.isEmpty() || device->size() > MaxBytes)
        return QImage();
    QImageReader reader(device, format);
    // Without a hint the content tells the format, whatever a file is named.
    reader.setDecideFormatFromContent(format.isEmpty());
    // Turned pictures come out upright; sizes are those of the stored picture.
    reader.setAutoTransform(true);
    const QSize target = boundedSize(reader, wanted, scaling);
    if (target.isEmpty())
        return QImage();
    reader.setScaledSize(target);
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

QImage readFile(const QString &path, const QSize &wanted, Scaling scaling)
{
    if (path.isEmpty())
        return QImage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return read(&file, wanted, scaling);
}

QImage readData(const QByteArray &data, const QSize &wanted, Scaling scaling, const QByteArray &format)
{
    if (data.isEmpty())
        return QImage();
    QBuffer buffer;
    // The data is set first because QBuffer ignores setData() once open.
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer, wanted, scaling, format);
}

} // namespace BoundedImage
