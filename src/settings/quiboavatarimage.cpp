/*
 * Turns a picked photo into the JPEG bytes staged as the account's avatar, and avatar bytes from
 * the account into the small framed picture the settings show. Picks go through
 * uploadFromGallery() into the store; account data is decoded, scaled to fit and composed with the
 * theme's mask and frame. Nothing is kept between calls.
 */
#include "quiboavatarimage.h"

#include "mtheme.h"
#include "quiboaccountsettingsstore.h"

#include <QBuffer>
#include <QPainter>
#include <QtDebug>

namespace QuiboAvatarImage {

QImage scaledToFit(const QImage &image, int side)
{
    if (image.isNull())
        return image;
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

Upload uploadFromGallery(const QImage &picked)
{
    if (picked.isNull()) {
        qWarning() << "0 image from Gallery";
        return Upload();
    }
    // A picture within the limit keeps its size: 400x200 becomes 128x64, while 100x50 goes out as
    // it is.
    const QImage image = picked.width() > UploadSide || picked.height() > UploadSide
                             ? scaledToFit(picked, UploadSide)
                             : picked;
    Upload upload;
    if (image.isNull())
        return upload;
    QBuffer buffer(&upload.data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG")) {
        // A failed save may have written some bytes already; clearing them lets isEmpty() tell the
        // caller that there is nothing to send.
        upload.data.clear();
        return upload;
    }
    upload.mimeType = QStringLiteral("image/jpeg");
    return upload;
}

bool stageFromGallery(QuiboAccountSettingsStore *store, const QImage &picked)
{
    const Upload upload = uploadFromGallery(picked);
    if (upload.isEmpty() || !store)
        return false;
    store->setAvatar(upload.data, upload.mimeType);
    return true;
}

QImage composeForItem(const QImage &fitted)
{
    const QSize side(ItemSide, ItemSide);
    const QString maskId = QStringLiteral("meegotouch-contactsui-avatar-mask");
    const QString frameId = QStringLiteral("meegotouch-contactsui-avatar-frame");
    // The theme answers a missing image with a clear one: ask first.
    if (!MTheme::hasImage(maskId) || !MTheme::hasImage(frameId))
        return fitted;
    const QPixmap mask = MTheme::pixmapCopy(maskId, side);
    const QPixmap frame = MTheme::pixmapCopy(frameId, side);
    QImage canvas(side, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // A 64x32 picture lands at (0, 16). Source mode copies its pixels, alpha included, instead of
    // blending them.
    painter.drawImage((ItemSide - fitted.width()) / 2, (ItemSide - fitted.height()) / 2, fitted);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    // The canvas turns clear where the mask is opaque, so the mask marks what goes, not what
    // stays.
    painter.drawPixmap(0, 0, mask);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(0, 0, frame);
    painter.end();
    return canvas;
}

QImage itemImageForData(const QByteArray &data, const QString &mimeType)
{
    const bool jpeg = mimeType.contains(QLatin1String("jpeg"), Qt::CaseInsensitive)
                      || mimeType.contains(QLatin1String("jpg"), Qt::CaseInsensitive);
    // Without a JPEG type the format stays null and Qt detects it from the data.
    QImage image = QImage::fromData(data, jpeg ? "JPG" : nullptr);
    if (image.isNull()) {
        const QString placeholder = QStringLiteral("icon-m-content-avatar-placeholder-inverse");
        if (!MTheme::hasImage(placeholder))
            return QImage();
        return composeForItem(MTheme::pixmapCopy(placeholder, QSize(ItemSide, ItemSide)).toImage());
    }
    return composeForItem(scaledToFit(image, ItemSide));
}

} // namespace QuiboAvatarImage
