/*
 * Turns picture files into images of a wanted size, leaving decoding and its limits to
 * BoundedImage and handing a null image straight back.
 */
#include "galleryimage.h"

#include "boundedimage.h"

#include <QUrl>

namespace GalleryImage {

QImage readThumbnail(const QString &path, const QSize &size)
{
    QImage image = BoundedImage::readFile(path, size, BoundedImage::Scaling::Fill);
    if (image.isNull())
        return image;
    if (image.size() != size) {
        image = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // Centres the crop: a 400x300 image expanded for 100x100 becomes 133x100, so x is 16 and y
        // is 0.
        const int x = (image.width() - size.width()) / 2;
        const int y = (image.height() - size.height()) / 2;
        image = image.copy(x, y, size.width(), size.height());
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage readFitting(const QString &path, int maxSide)
{
    return BoundedImage::readFile(path, QSize(maxSide, maxSide), BoundedImage::Scaling::Fit);
}

QString localPath(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace GalleryImage
