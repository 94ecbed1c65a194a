/*
 * Lays out a wrapped text with an optional icon before it, and takes the banner away again.
 * Appearing starts a single-shot timer that ends in disappear(), and disappearing for whatever
 * reason stops it. A tap released inside the banner emits clicked() and then dismisses it. The
 * icon widget lives as long as the banner but is in the layout only while an icon id is set.
 */
#include "minfobanner.h"

#include "mimagewidget.h"
#include "mlabel.h"

#include <QGraphicsLinearLayout>
#include <QGraphicsSceneMouseEvent>
#include <QPointer>
#include <QTimer>

struct MInfoBanner::Private {
    BannerType type = Information;
    QString iconID;
    MImageWidget *icon = nullptr;
    MLabel *body = nullptr;
    // Its interval also stores the time-out; 0 means the banner does not go by itself.
    QTimer timer;
};

MInfoBanner::MInfoBanner(BannerType type)
    : MSceneWindow(InfoBanner, nullptr, nullptr)
    , d(new Private)
{
    d->type = type;
    // Replace the view the base class made for itself before the style name
    // reaches it: a view replaced while restyling would be used after deletion.
    view();
    setStyleName(type == Event ? QStringLiteral("EventBanner") : QStringLiteral("InformationBanner"));
    auto *layout = new QGraphicsLinearLayout(Qt::Horizontal, this);
    layout->setContentsMargins(16, 12, 16, 12);
    d->icon = new MImageWidget(this);
    d->icon->setStyleName(QStringLiteral("InfoBannerIcon"));
    d->icon->hide();
    d->body = new MLabel(this);
    d->body->setStyleName(QStringLiteral("InfoBannerBodyText"));
    d->body->setWordWrap(true);
    // The banner takes the taps on its text.
    d->body->setAcceptedMouseButtons(Qt::NoButton);
    layout->addItem(d->body);
    layout->setStretchFactor(d->body, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    d->timer.setSingleShot(true);
    d->timer.setInterval(3000);
    connect(&d->timer, &QTimer::timeout, this, &MSceneWindow::disappear);
    connect(this, &MSceneWindow::appearing, this, [this] {
        // A timer with interval 0 would fire as soon as the event loop runs, so it is not started
        // at all.
        if (d->timer.interval() > 0)
            d->timer.start();
    });
    connect(this, &MSceneWindow::disappearing, &d->timer, &QTimer::stop);
}

MInfoBanner::~MInfoBanner()
{
    delete d;
}

MInfoBanner::BannerType MInfoBanner::bannerType() const
{
    return d->type;
}

QString MInfoBanner::bodyText() const
{
    return d->body->text();
}

void MInfoBanner::setBodyText(const QString &text)
{
    d->body->setText(text);
    // The text wraps, so a different length can need a different height.
    updateGeometry();
}

QString MInfoBanner::iconID() const
{
    return d->iconID;
}

void MInfoBanner::setIconID(const QString &id)
{
    if (id == d->iconID)
        return;
    d->iconID = id;
    auto *layout = static_cast<QGraphicsLinearLayout *>(this->layout());
    // The body is in the layout from construction on, so a second item can only be the icon.
    const bool placed = layout->count() > 1;
    if (id.isEmpty()) {
        // Removing the item does not delete it; the banner stays its parent and the next id reuses
        // it.
        if (placed)
            layout->removeItem(d->icon);
        d->icon->hide();
    } else {
        d->icon->setImage(id);
        if (!placed) {
            layout->insertItem(0, d->icon);
            layout->setAlignment(d->icon, Qt::AlignVCenter);
        }
        d->icon->show();
    }
}

int MInfoBanner::timeout() const
{
    return d->timer.interval();
}

void MInfoBanner::setTimeout(int milliseconds)
{
    d->timer.setInterval(qMax(0, milliseconds));
    // On a banner already showing, the full new time counts from now. Otherwise the interval is
    // just stored until appearing starts the timer.
    if (milliseconds <= 0)
        d->timer.stop();
    else if (sceneWindowState() == Appearing || sceneWindowState() == Appeared)
        d->timer.start();
}

void MInfoBanner::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Accepting the press makes the banner the mouse grabber, without which the release would not
    // arrive.
    event->accept();
}

void MInfoBanner::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    // Sliding off the banner before letting go cancels the tap.
    if (!rect().contains(event->pos()))
        return;
    // A slot on clicked() may delete the banner, so it is checked before dismiss().
    QPointer<MInfoBanner> guard(this);
    Q_EMIT clicked();
    if (guard)
        dismiss();
}
