#include "avatarimage.h"

#include <QBuffer>
#include <QPainter>

namespace AvatarImage {

QImage decode(const QByteArray &data, const QString &mimeType)
{
    QImage image;
    const QString type = mimeType.toLower();
    if (type.contains(QLatin1String("jpeg")) || type.contains(QLatin1String("jpg")))
        image.loadFromData(data, "JPG");
    else
        image.loadFromData(data);
    return image;
}

QImage fitted(const QImage &image, int size)
{
    if (image.isNull())
        return image;
    return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage forStoring(const QImage &image)
{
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
    painter.drawImage((shownSize - picture.width()) / 2, (shownSize - picture.height()) / 2, picture);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.drawImage(0, 0, mask);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, frame);
    painter.end();
    return canvas;
}

} // namespace AvatarImage
