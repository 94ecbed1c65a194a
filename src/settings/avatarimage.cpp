/*
 * Turns avatar bytes into the picture of the settings row, and a picked picture into JPEG bytes
 * for the store. Towards the screen, data is decoded, fitted and then composed with the theme's
 * mask and frame; towards the service, a picture is shrunk if needed, encoded and staged. Failures
 * travel as null images or empty byte arrays, which each step checks or passes on.
 */
#include "avatarimage.h"

#include "boundedimage.h"
#include "mtheme.h"
#include "quiboaccountsettingsstore.h"
#include "settingslog.h"

#include <QBuffer>
#include <QPainter>
#include <QtDebug>

namespace AvatarImage {

QImage decode(const QByteArray &data, const QString &mimeType, int maxSide)
{
    const QString type = mimeType.toLower();
    // A type such as "image/JPEG" is lowered first and so matches; it then gives the reader the
    // format "JPG". Other types pass no format name.
    const bool jpeg = type.contains(QLatin1String("jpeg")) || type.contains(QLatin1String("jpg"));
    return BoundedImage::readData(data, QSize(maxSide, maxSide), BoundedImage::Scaling::Fit,
                                  jpeg ? QByteArray("JPG") : QByteArray());
}

QImage fitted(const QImage &image, int size)
{
    if (image.isNull())
        return image;
    // The longer side becomes size: with 64, a 32 x 16 picture grows to 64 x 32.
    return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage forStoring(const QImage &image)
{
    // One side over the limit is enough: 256 x 100 becomes 128 x 50, while 100 x 100 is returned
    // unscaled.
    if (image.width() > storedSize || image.height() > storedSize)
        return fitted(image, storedSize);
    return image;
}

QByteArray encodeJpeg(const QImage &image)
{
    QByteArray bytes;
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG"))
        return QByteArray();
    return bytes;
}

QImage compose(const QImage &picture, const QImage &mask, const QImage &frame)
{
    if (mask.isNull() || frame.isNull())
        return picture;
    QImage canvas(shownSize, shownSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Centres the picture: one of 64 x 48 is drawn at (0, 8), and the strips above and below stay
    // transparent.
    painter.drawImage((shownSize - picture.width()) / 2, (shownSize - picture.height()) / 2, picture);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.drawImage(0, 0, mask);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, frame);
    painter.end();
    return canvas;
}

QImage composeForItem(const QImage &picture)
{
    const QSize size(shownSize, shownSize);
    const QString maskId = QStringLiteral("meegotouch-contactsui-avatar-mask");
    const QString frameId = QStringLiteral("meegotouch-contactsui-avatar-frame");
    // The theme answers a missing image with a clear one: ask first.
    if (!MTheme::hasImage(maskId) || !MTheme::hasImage(frameId))
        return picture;
    return compose(picture, MTheme::pixmapCopy(maskId, size).toImage(), MTheme::pixmapCopy(frameId, size).toImage());
}

QImage itemImageForData(const QByteArray &data, const QString &mimeType)
{
    const QImage image = decode(data, mimeType, shownSize);
    // decode() has only shrunk the picture, so fitted() is still needed to bring a small one up to
    // the row's size.
    if (!image.isNull())
        return composeForItem(fitted(image, shownSize));
    const QString placeholder = QStringLiteral("icon-m-content-avatar-placeholder-inverse");
    if (!MTheme::hasImage(placeholder))
        return QImage();
    return composeForItem(MTheme::pixmapCopy(placeholder, QSize(shownSize, shownSize)).toImage());
}

QByteArray uploadFromGallery(const QImage &picked)
{
    if (picked.isNull()) {
        qCWarning(lcSettings) << "0 image from Gallery";
        return QByteArray();
    }
    return encodeJpeg(forStoring(picked));
}

bool stageFromGallery(QuiboAccountSettingsStore *store, const QImage &picked)
{
    const QByteArray bytes = uploadFromGallery(picked);
    // Empty bytes stand for a null picture as well as a failed encoding; either way the store
    // keeps the avatar it had.
    if (bytes.isEmpty() || !store)
        return false;
    store->setAvatar(bytes, QStringLiteral("image/jpeg"));
    return true;
}

} // namespace AvatarImage
