#ifndef GALLERYIMAGE_H
#define GALLERYIMAGE_H

#include <QImage>
#include <QSize>
#include <QString>

// The gallery's pictures, read through the bounded reader: a picture that
// cannot be read within its bounds is a null image.
namespace GalleryImage {

// The picture scaled and cropped to fill `size` exactly, upright.
QImage readThumbnail(const QString &path, const QSize &size);
// The picture scaled down (never up) to fit `maxSide` x `maxSide`, upright.
QImage readFitting(const QString &path, int maxSide);
// The local file a gallery URL names; empty for anything else.
QString localPath(const QUrl &url);

} // namespace GalleryImage

#endif
