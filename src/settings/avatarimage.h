#ifndef AVATARIMAGE_H
#define AVATARIMAGE_H

#include <QByteArray>
#include <QImage>
#include <QString>

class QuiboAccountSettingsStore;

// How an avatar is read, shrunk and dressed for the settings row, and how a
// chosen picture is prepared for the service.
namespace AvatarImage {

// Side of the picture in the settings row.
constexpr int shownSize = 64;
// Largest side of a picture sent to the service.
constexpr int storedSize = 128;

// JPEG when the type names jpeg or jpg in any letter case, else by content;
// read through the bounded reader, scaled down (never up) to fit maxSide.
// Null for what is no picture or declares more than the reader takes.
QImage decode(const QByteArray &data, const QString &mimeType, int maxSide = storedSize);
// Fits within size x size, aspect ratio kept; smaller pictures are scaled up.
QImage fitted(const QImage &image, int size);
// Pictures larger than storedSize either way are fitted to it; others kept.
QImage forStoring(const QImage &image);
// Empty when encoding fails.
QByteArray encodeJpeg(const QImage &image);
// The picture centred on a shownSize canvas, cut by the mask (its opaque
// parts are removed) and covered by the frame. Null mask or frame: the
// picture as it is.
QImage compose(const QImage &picture, const QImage &mask, const QImage &frame);

// compose() with the theme's avatar mask and frame.
QImage composeForItem(const QImage &picture);
// What the settings row shows for the account's avatar data: the picture
// fitted and composed, or the theme's placeholder when the data is no picture
// (null when the theme has none).
QImage itemImageForData(const QByteArray &data, const QString &mimeType);

// A picked picture as the service gets it: fitted to storedSize, JPEG.
// Empty for a null picture, which logs "0 image from Gallery".
QByteArray uploadFromGallery(const QImage &picked);
// Stages uploadFromGallery() as the avatar, "image/jpeg"; false when nothing
// was staged.
bool stageFromGallery(QuiboAccountSettingsStore *store, const QImage &picked);

} // namespace AvatarImage

#endif
