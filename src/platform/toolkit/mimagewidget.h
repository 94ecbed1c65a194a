#ifndef MIMAGEWIDGET_H
#define MIMAGEWIDGET_H

#include <QImage>
#include <QPixmap>

#include "mwidgetcontroller.h"
#include "mwidgetmodel.h"
#include "mwidgetstyle.h"
#include "mwidgetview.h"

class MImageWidgetModel : public MWidgetModel
{
    Q_OBJECT
public:
    explicit MImageWidgetModel(QObject *parent = nullptr);
    ~MImageWidgetModel() override;

    // Theme image id; empty when a pixmap was given directly.
    QString imageId() const;
    void setImageId(const QString &id);
    QSize imageSize() const;
    void setImageSize(const QSize &size);
    QPixmap pixmap() const;
    void setPixmap(const QPixmap &pixmap);
    Qt::AspectRatioMode aspectRatioMode() const;
    void setAspectRatioMode(Qt::AspectRatioMode mode);
    // 0: fit the widget; otherwise the image's own size times the factor.
    qreal zoomFactor() const;
    void setZoomFactor(qreal factor);

private:
    struct Private;
    Private *const d;
};

class MImageWidget : public MWidgetController
{
    Q_OBJECT
public:
    explicit MImageWidget(QGraphicsItem *parent = nullptr);
    explicit MImageWidget(const QString &id, QGraphicsItem *parent = nullptr);
    ~MImageWidget() override;

    MImageWidgetModel *model();
    const MImageWidgetModel *model() const;

    // `size` asks the theme for the image at that size.
    void setImage(const QString &id, const QSize &size = QSize());
    void setImage(const QImage &image);
    void setPixmap(const QPixmap &pixmap);
    QString image() const;
    // The picture shown: the given pixmap, or the theme's image at its own size.
    QPixmap pixmap() const;
    QSizeF imageSize() const;

    void setAspectRatioMode(Qt::AspectRatioMode mode);
    Qt::AspectRatioMode aspectRatioMode() const;
    void setZoomFactor(qreal factor);
    qreal zoomFactor() const;
};

class MImageWidgetStyle : public MWidgetStyle
{
    Q_OBJECT
};
M_STYLE_CONTAINER(MImageWidgetStyle)

class MImageWidgetView : public MWidgetView
{
    Q_OBJECT
    M_VIEW(MImageWidgetModel, MImageWidgetStyle)
public:
    explicit MImageWidgetView(MImageWidget *controller);
    ~MImageWidgetView() override;

    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;
    // Where the picture is drawn, in the widget's coordinates.
    QRectF imageRect() const;

protected:
    void updateData(const QList<const char *> &modifications) override;
    void drawContents(QPainter *painter, const QStyleOptionGraphicsItem *option) const override;
};

#endif
