/*
 * Shows one picture, taken either from a theme image id with an optional size or from a pixmap
 * given directly. The controller's setters write the model and keep the two sources apart by
 * clearing one when the other is set; if both are present, the pixmap wins. The view reads the
 * model back for its size hint, for the rectangle the picture fills and for painting. When it
 * paints a theme picture it asks the theme for it at the size being drawn, so the model needs to
 * hold no more than the id.
 */
#include "mimagewidget.h"

#include "mclassregistry.h"
#include "mtheme.h"

#include <QPainter>
#include <QtMath>

struct MImageWidgetModel::Private {
    QString imageId;
    QSize imageSize;
    QPixmap pixmap;
    Qt::AspectRatioMode aspectRatioMode = Qt::KeepAspectRatio;
    qreal zoomFactor = 0;
};

MImageWidgetModel::MImageWidgetModel(QObject *parent)
    : MWidgetModel(parent)
    , d(new Private)
{
}

MImageWidgetModel::~MImageWidgetModel()
{
    delete d;
}

QString MImageWidgetModel::imageId() const { return d->imageId; }
void MImageWidgetModel::setImageId(const QString &id)
{
    setMember(d->imageId, id, "imageId");
}

QSize MImageWidgetModel::imageSize() const { return d->imageSize; }
void MImageWidgetModel::setImageSize(const QSize &size)
{
    setMember(d->imageSize, size, "imageSize");
}

QPixmap MImageWidgetModel::pixmap() const { return d->pixmap; }
void MImageWidgetModel::setPixmap(const QPixmap &pixmap)
{
    // Pixmaps compare by identity: a new picture is always a change.
    if (d->pixmap.isNull() && pixmap.isNull())
        return;
    // Copies of one QPixmap share a cache key, so setting the same picture again notifies nobody.
    // Going from a picture to a null pixmap or back passes both tests and counts as a change.
    if (!pixmap.isNull() && d->pixmap.cacheKey() == pixmap.cacheKey())
        return;
    d->pixmap = pixmap;
    memberModified("pixmap");
}

Qt::AspectRatioMode MImageWidgetModel::aspectRatioMode() const { return d->aspectRatioMode; }
void MImageWidgetModel::setAspectRatioMode(Qt::AspectRatioMode mode)
{
    setMember(d->aspectRatioMode, mode, "aspectRatioMode");
}

qreal MImageWidgetModel::zoomFactor() const { return d->zoomFactor; }
void MImageWidgetModel::setZoomFactor(qreal factor)
{
    // The tolerance of qFuzzyCompare() is relative, so nothing but 0 would equal 0. With 1 added
    // to both sides, 0 and 1e-15 count as the same factor.
    if (qFuzzyCompare(d->zoomFactor + 1, factor + 1))
        return;
    d->zoomFactor = factor;
    memberModified("zoomFactor");
}

MImageWidget::MImageWidget(QGraphicsItem *parent)
    : MWidgetController(new MImageWidgetModel, parent)
{
}

MImageWidget::MImageWidget(const QString &id, QGraphicsItem *parent)
    : MImageWidget(parent)
{
    setImage(id);
}

MImageWidget::~MImageWidget() = default;

// The downcast relies on the constructor having installed an MImageWidgetModel.
MImageWidgetModel *MImageWidget::model() { return static_cast<MImageWidgetModel *>(MWidgetController::model()); }
const MImageWidgetModel *MImageWidget::model() const
{
    return static_cast<const MImageWidgetModel *>(MWidgetController::model());
}

void MImageWidget::setImage(const QString &id, const QSize &size)
{
    // The pixmap has precedence over an id in pixmap(), imageSize() and drawContents(), so one
    // left in place would hide the theme image.
    model()->setPixmap(QPixmap());
    model()->setImageSize(size);
    model()->setImageId(id);
    // The theme logs an unknown id once.
    if (!id.isEmpty() && !MTheme::hasImage(id))
        MTheme::pixmapCopy(id);
}

void MImageWidget::setImage(const QImage &image)
{
    setPixmap(QPixmap::fromImage(image));
}

void MImageWidget::setPixmap(const QPixmap &pixmap)
{
    // With the id cleared, image() returns an empty string, and a null pixmap leaves the widget
    // without a picture.
    model()->setImageId(QString());
    model()->setImageSize(QSize());
    model()->setPixmap(pixmap);
}

QString MImageWidget::image() const { return model()->imageId(); }

QPixmap MImageWidget::pixmap() const
{
    if (!model()->pixmap().isNull() || model()->imageId().isEmpty())
        return model()->pixmap();
    return MTheme::pixmapCopy(model()->imageId(), model()->imageSize());
}

QSizeF MImageWidget::imageSize() const
{
    // The size before zooming: the pixmap's, else the size asked for, else the theme's own. An id
    // the theme does not know gives an invalid size, which makes imageRect() empty.
    if (!model()->pixmap().isNull())
        return model()->pixmap().size();
    if (model()->imageId().isEmpty() || !MTheme::hasImage(model()->imageId()))
        return QSizeF();
    if (model()->imageSize().isValid())
        return model()->imageSize();
    return MTheme::imageSize(model()->imageId());
}

void MImageWidget::setAspectRatioMode(Qt::AspectRatioMode mode) { model()->setAspectRatioMode(mode); }
Qt::AspectRatioMode MImageWidget::aspectRatioMode() const { return model()->aspectRatioMode(); }
// A negative factor becomes 0, which means fitting the widget. The model's own setter does not
// clamp.
void MImageWidget::setZoomFactor(qreal factor) { model()->setZoomFactor(qMax<qreal>(0, factor)); }
qreal MImageWidget::zoomFactor() const { return model()->zoomFactor(); }

MImageWidgetView::MImageWidgetView(MImageWidget *controller)
    : MWidgetView(controller)
{
}

MImageWidgetView::~MImageWidgetView() = default;

void MImageWidgetView::updateData(const QList<const char *> &modifications)
{
    MWidgetView::updateData(modifications);
    // Id, size, pixmap and zoom factor all enter sizeHint(), so layouts have to ask for it again.
    updateGeometry();
}

QSizeF MImageWidgetView::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    // A picture keeps its size in layouts.
    if (which == Qt::MaximumSize)
        return sizeHint(Qt::PreferredSize, constraint);
    QSizeF s = MWidgetView::sizeHint(which, constraint);
    const QMarginsF m = style()->margins();
    const QMarginsF p = style()->paddings();
    QSizeF image = static_cast<MImageWidget *>(controller)->imageSize();
    if (model()->zoomFactor() > 0)
        image *= model()->zoomFactor();
    // Margins and paddings are added after zooming and are not scaled. A 100 x 50 picture at zoom
    // 2 with margins of 10 on each side and no paddings gives 220 x 120.
    image += QSizeF(m.left() + m.right() + p.left() + p.right(), m.top() + m.bottom() + p.top() + p.bottom());
    // The style's size wins; the picture's own size fills what it leaves open.
    if (s.width() < 0)
        s.setWidth(which == Qt::MinimumSize ? 0 : image.width());
    // A minimum of 0 lets a layout make the widget smaller than its picture.
    if (s.height() < 0)
        s.setHeight(which == Qt::MinimumSize ? 0 : image.height());
    return s;
}

QRectF MImageWidgetView::imageRect() const
{
    const QRectF area = contentsRect();
    QSizeF image = static_cast<MImageWidget *>(controller)->imageSize();
    if (image.isEmpty() || area.isEmpty())
        return QRectF();
    // Zoom 2 draws a 100 x 50 picture as 200 x 100 whatever the area. Zoom 0 with KeepAspectRatio
    // fits it into a 300 x 300 area as 300 x 150.
    QSizeF target = model()->zoomFactor() > 0 ? image * model()->zoomFactor()
                                              : image.scaled(area.size(), model()->aspectRatioMode());
    QRectF r(QPointF(), target);
    r.moveCenter(area.center());
    return r;
}

void MImageWidgetView::drawContents(QPainter *painter, const QStyleOptionGraphicsItem *) const
{
    const QRectF r = imageRect();
    if (r.isEmpty())
        return;
    QPixmap pm = model()->pixmap();
    if (pm.isNull())
        pm = MTheme::pixmapCopy(model()->imageId(), r.size().toSize());
    if (pm.isNull())
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // A zoomed picture, or one fitted with KeepAspectRatioByExpanding, can be larger than the
    // contents rectangle; the overhang is cut off here. Intersecting respects a clip the painter
    // already has.
    painter->setClipRect(contentsRect(), Qt::IntersectClip);
    // The source is the whole pixmap in its own pixels, so it fills the target even if its size
    // differs.
    painter->drawPixmap(r, pm, QRectF(pm.rect()));
    painter->restore();
}

M_REGISTER_WIDGET_NO_CREATE(MImageWidget)
M_REGISTER_STYLE(MImageWidgetStyle)
M_REGISTER_VIEW_NEW(MImageWidgetView, MImageWidget)
