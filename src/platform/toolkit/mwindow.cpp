#include "mwindow.h"

#include "mscenemanager.h"

#include <QGraphicsScene>
#include <QKeyEvent>

struct MWindow::Private {
    MSceneManager *manager = nullptr;
};

MWindow::MWindow(QWidget *parent)
    : QGraphicsView(parent)
    , d(new Private)
{
    auto *scene = new QGraphicsScene(this);
    d->manager = new MSceneManager(scene, scene);
    setScene(scene);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundBrush(Qt::black);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setAlignment(Qt::AlignCenter);
    connect(d->manager, &MSceneManager::orientationAngleChanged, this, [this](M::OrientationAngle angle) {
        // A window of its own on a desktop turns with the scene; on a fixed
        // screen the picture turns instead.
        const QSize room = size();
        const bool roomPortrait = room.height() > room.width();
        if (isWindow() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            && roomPortrait != (orientation() == M::Portrait))
            resize(room.transposed());
        updateTransform();
        Q_EMIT orientationAngleChanged(angle);
    });
    connect(d->manager, &MSceneManager::orientationChanged, this, &MWindow::orientationChanged);
    resize(d->manager->visibleSceneSize(M::Landscape));
    updateTransform();
}

MWindow::~MWindow()
{
    // The scene's windows go while the view is still whole.
    disconnect(d->manager, nullptr, this, nullptr);
    delete scene();
    delete d;
}

MSceneManager *MWindow::sceneManager() const
{
    return d->manager;
}

M::Orientation MWindow::orientation() const
{
    return d->manager->orientation();
}

M::OrientationAngle MWindow::orientationAngle() const
{
    return d->manager->orientationAngle();
}

QSize MWindow::visibleSceneSize() const
{
    return d->manager->visibleSceneSize();
}

void MWindow::setOrientationAngle(M::OrientationAngle angle)
{
    d->manager->setOrientationAngle(angle);
}

void MWindow::updateTransform()
{
    const QSizeF logical = d->manager->visibleSceneSize();
    const QSizeF room = viewport()->size();
    // The angle is measured from a landscape screen; a portrait one is a quarter
    // turn along already.
    const int native = room.height() > room.width() ? 90 : 0;
    const int angle = (d->manager->orientationAngle() - native + 360) % 360;
    const bool turned = angle == 90 || angle == 270;
    const QSizeF shown = turned ? logical.transposed() : logical;
    const qreal scale = qMin(room.width() / shown.width(), room.height() / shown.height());
    QTransform t;
    t.rotate(angle);
    t.scale(scale, scale);
    setTransform(t);
    centerOn(QRectF(QPointF(), logical).center());
}

void MWindow::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    updateTransform();
}

void MWindow::keyPressEvent(QKeyEvent *event)
{
    const bool turnKey = event->key() == Qt::Key_F11
                         || (event->key() == Qt::Key_R && (event->modifiers() & Qt::ControlModifier));
    if (turnKey) {
        setOrientationAngle(orientation() == M::Landscape ? M::Angle90 : M::Angle0);
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
    if (!event->isAccepted() && event->key() == Qt::Key_Escape && d->manager->requestBack())
        event->accept();
}
