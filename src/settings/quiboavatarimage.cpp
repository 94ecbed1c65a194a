#include "quiboavatarimage.h"

#include "mtheme.h"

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
    const QImage image = picked.width() > UploadSide || picked.height() > UploadSide
                             ? scaledToFit(picked, UploadSide)
                             : picked;
    Upload upload;
    if (image.isNull())
        return upload;
    QBuffer buffer(&upload.data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG")) {
        upload.data.clear();
        return upload;
    }
    upload.mimeType = QStringLiteral("image/jpeg");
    return upload;
}

QImage composeForItem(const QImage &fitted)
{
    const QSize side(ItemSide, ItemSide);
    QPixmap mask = MTheme::pixmapCopy(QStringLiteral("meegotouch-contactsui-avatar-mask"), side);
    QPixmap frame = MTheme::pixmapCopy(QStringLiteral("meegotouch-contactsui-avatar-frame"), side);
    if (mask.isNull() || frame.isNull())
        return fitted;
    QImage canvas(side, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage((ItemSide - fitted.width()) / 2, (ItemSide - fitted.height()) / 2, fitted);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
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
    QImage image = QImage::fromData(data, jpeg ? "JPG" : nullptr);
    if (image.isNull()) {
        const QPixmap placeholder = MTheme::pixmapCopy(QStringLiteral("icon-m-content-avatar-placeholder-inverse"),
                                                       QSize(ItemSide, ItemSide));
        if (placeholder.isNull())
            return QImage();
        return composeForItem(placeholder.toImage());
    }
    return composeForItem(scaledToFit(image, ItemSide));
}

} // namespace QuiboAvatarImage
