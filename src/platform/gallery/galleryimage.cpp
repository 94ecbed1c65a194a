/*
 * Reads local pictures at a reduced size. Both public readers go through readBounded(), which
 * takes the size the file declares, lets boundedSize() refuse it or choose a size to decode to,
 * and only then decodes. readThumbnail() afterwards crops to the exact size, while readFitting()
 * keeps the whole picture.
 */
#include "galleryimage.h"

#include <QImageReader>
#include <QUrl>

namespace {

// The size to decode to, or an empty size when the picture is refused.
QSize boundedSize(QImageReader &reader, const QSize &wanted, bool fill)
{
    QSize full = reader.size();
    if (!full.isValid() || full.isEmpty())
        return QSize();
    // Counted in 64 bits, as the product of two int sides can overflow an int.
    const qint64 pixels = qint64(full.width()) * full.height();
    const bool scalesWhileDecoding = reader.supportsOption(QImageIOHandler::ScaledSize)
        && reader.format().toLower() == "jpeg";
    if (pixels > (scalesWhileDecoding ? GalleryImage::MaxScaledDecodePixels : GalleryImage::MaxFullDecodePixels))
        return QSize();
    QSize target = full.scaled(wanted, fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    if (target.width() > full.width() || target.height() > full.height())
        target = full;
    // A very flat picture can round down to nothing: 10000x20 fitted into 200x200 gives 200x0,
    // which becomes 200x1 so that it is not taken for a refusal.
    return target.expandedTo(QSize(1, 1));
}

QImage readBounded(const QString &path, const QSize &wanted, bool fill)
{
    if (path.isEmpty() || wanted.isEmpty())
        return QImage();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // Turned pictures come out upright; sizes are those of the stored picture.
    reader.setAutoTransform(true);
    const QSize target = boundedSize(reader, wanted, fill);
    if (target.isEmpty())
        return QImage();
    reader.setScaledSize(target);
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

} // namespace

namespace GalleryImage {

QImage readThumbnail(const QString &path, const QSize &size)
{
    QImage image = readBounded(path, size, true);
    if (image.isNull())
        return image;
    // A picture kept at its stored size or turned upright may not match yet. One of 300x100 wanted
    // at 200x200 is scaled to 600x200 here and cropped from x = 200.
    if (image.size() != size) {
        image = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const int x = (image.width() - size.width()) / 2;
        const int y = (image.height() - size.height()) / 2;
        image = image.copy(x, y, size.width(), size.height());
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage readFitting(const QString &path, int maxSide)
{
    return readBounded(path, QSize(maxSide, maxSide), false);
}

QString localPath(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace GalleryImage
