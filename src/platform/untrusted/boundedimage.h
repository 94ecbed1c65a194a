#ifndef BOUNDEDIMAGE_H
#define BOUNDEDIMAGE_H

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

// Decoding pictures that others made: a picture may be cut short, be no
// picture at all, or declare more pixels than memory holds. The declared
// size is checked before anything is decoded, the picture is scaled down
// while it is read, and what cannot be read within the bounds is a null
// image.
namespace BoundedImage {

// Formats that decode straight to a smaller size (JPEG) may declare this
// many pixels; the others are decoded whole first and may declare less.
constexpr qint64 MaxScaledDecodePixels = 120'000'000;
constexpr qint64 MaxFullDecodePixels = 24'000'000;
// Encoded pictures larger than this are not looked at.
constexpr qint64 MaxBytes = 32 * 1024 * 1024;

enum class Scaling {
    Fit,  // within the size, aspect ratio kept
    Fill, // covering the size, aspect ratio kept
};

// The picture scaled down (never up) to `wanted` by `scaling`, upright.
// `format` is a hint ("JPG"); empty: by content.
QImage read(QIODevice *device, const QSize &wanted, Scaling scaling, const QByteArray &format = QByteArray());
QImage readFile(const QString &path, const QSize &wanted, Scaling scaling);
QImage readData(const QByteArray &data, const QSize &wanted, Scaling scaling, const QByteArray &format = QByteArray());

} // namespace BoundedImage

#endif
