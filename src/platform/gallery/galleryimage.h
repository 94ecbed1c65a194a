#ifndef GALLERYIMAGE_H
#define GALLERYIMAGE_H

#include <QImage>
#include <QSize>
#include <QString>

// Reading pictures the user did not make for us: a file may be cut short, be
// no picture at all, or declare more pixels than memory holds. Every read is
// bounded; a picture that cannot be read within the bounds is a null image.
namespace GalleryImage {

// Formats that decode straight to a smaller size (JPEG) may declare this
// many pixels; the others are decoded whole first and may declare less.
constexpr qint64 MaxScaledDecodePixels = 120'000'000;
constexpr qint64 MaxFullDecodePixels = 24'000'000;

// The picture scaled and cropped to fill `size` exactly, upright.
QImage readThumbnail(const QString &path, const QSize &size);
// The picture scaled down (never up) to fit `maxSide` x `maxSide`, upright.
QImage readFitting(const QString &path, int maxSide);
// The local file a gallery URL names; empty for anything else.
QString localPath(const QUrl &url);

} // namespace GalleryImage

#endif
