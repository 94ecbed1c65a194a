#ifndef SAMPLEPHOTOS_H
#define SAMPLEPHOTOS_H

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

namespace SamplePhotos {

// A JPEG of `image`; with a valid `taken`, its EXIF block gives that as the
// capture date (DateTimeOriginal), as a camera writes it: local time, no zone.
QByteArray jpeg(const QImage &image, const QDateTime &taken = QDateTime(), int quality = 88);
bool writeJpeg(const QString &path, const QImage &image, const QDateTime &taken = QDateTime());

// A drawn landscape (sky, sun, hills), different for each seed.
QImage landscape(int seed, const QSize &size);

// The demo's photos: a few landscapes with capture dates. Returns how many were written.
int writeDemoSet(const QString &directory);

} // namespace SamplePhotos

#endif
