/*
 * Loads one picture into a cropper and reports the outcome by signal. Done in the header and Enter
 * in the cropper both reach finishCropping(), which emits the cropped image; Cancel and dismissal
 * of the sheet emit croppingCancelled(). The picture and the header may arrive in either order, as
 * both places set whether Done is enabled.
 */
#include "galleryfullscreenpage.h"

#include "gallerycropper.h"
#include "galleryimage.h"
#include "mbasicsheetheader.h"
#include "msheet.h"

#include <QAction>

struct GalleryFullScreenPage::Private {
    GalleryCropper *cropper = nullptr;
    QUrl url;
    // Both actions are null until setupSheetHeader() runs, and the header is their parent.
    QAction *done = nullptr;
    QAction *cancel = nullptr;
};

GalleryFullScreenPage::GalleryFullScreenPage(GalleryModel &model, QGraphicsItem *parent)
    : GalleryPage(model, parent)
    , d(new Private)
{
    d->cropper = new GalleryCropper(this);
    setContent(d->cropper);
    connect(d->cropper, &GalleryCropper::accepted, this, &GalleryFullScreenPage::finishCropping);
}

GalleryFullScreenPage::~GalleryFullScreenPage()
{
    delete d;
}

void GalleryFullScreenPage::openItemInCropper(const QUrl &url)
{
    d->url = url;
    // The crop is later cut from this reduced picture, not from the file.
    d->cropper->setImage(GalleryImage::readFitting(GalleryImage::localPath(url), MaximumSide));
    if (d->done)
        d->done->setEnabled(!d->cropper->image().isNull());
}

QUrl GalleryFullScreenPage::currentUrl() const
{
    return d->url;
}

GalleryCropper *GalleryFullScreenPage::cropper() const
{
    return d->cropper;
}

void GalleryFullScreenPage::finishCropping()
{
    Q_EMIT croppingDone(d->cropper->cropped());
}

void GalleryFullScreenPage::setupSheetHeader(MBasicSheetHeader *header)
{
    d->cancel = new QAction(qtTrId("qtn_comm_cancel"), header);
    d->done = new QAction(qtTrId("qtn_comm_command_done"), header);
    d->done->setEnabled(!d->cropper->image().isNull());
    connect(d->cancel, &QAction::triggered, this, &GalleryFullScreenPage::croppingCancelled);
    connect(d->done, &QAction::triggered, this, &GalleryFullScreenPage::finishCropping);
    header->setNegativeAction(d->cancel);
    header->setPositiveAction(d->done);
    // Focus lets the arrow, zoom and Enter keys reach the cropper.
    connect(sheet(), &MSceneWindow::appearing, this, [this] { d->cropper->setFocus(); });
}

void GalleryFullScreenPage::sheetDismissed()
{
    Q_EMIT croppingCancelled();
}
