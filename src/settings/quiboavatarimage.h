#ifndef QUIBOAVATARIMAGE_H
#define QUIBOAVATARIMAGE_H

#include <QByteArray>
#include <QImage>
#include <QString>

class QuiboAccountSettingsStore;

// The account's avatar picture: what is sent to the service when a photo was
// picked, and what the avatar item shows.
namespace QuiboAvatarImage {

constexpr int UploadSide = 128;
constexpr int ItemSide = 64;

struct Upload {
    QByteArray data;
    QString mimeType;
    bool isEmpty() const { return data.isEmpty(); }
};

// A picked picture as it goes to the store's setAvatar(): scaled to fit
// 128x128 when larger, as JPEG, "image/jpeg". Empty when there is nothing to
// send; a null picture logs "0 image from Gallery".
Upload uploadFromGallery(const QImage &picked);

// Stages a picked picture as the account's avatar (uploadFromGallery()
// through the store's setAvatar()); false when nothing was staged.
bool stageFromGallery(QuiboAccountSettingsStore *store, const QImage &picked);

// The picture scaled to fit side x side, aspect ratio kept, smooth.
QImage scaledToFit(const QImage &image, int side);

// What the avatar item shows for a picture already fitting 64x64: drawn
// centred on a 64x64 canvas, the theme's mask cut out and its frame on top;
// the picture unchanged when the theme lacks the mask or the frame.
QImage composeForItem(const QImage &fitted);

// The avatar item's picture for avatar data from the account: the JPEG or
// other picture scaled to fit 64x64 and composed, or the composed theme
// placeholder when the data is no picture (null when the theme has none).
QImage itemImageForData(const QByteArray &data, const QString &mimeType);

} // namespace QuiboAvatarImage

#endif
