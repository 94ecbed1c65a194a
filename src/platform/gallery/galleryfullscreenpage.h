#ifndef GALLERYFULLSCREENPAGE_H
#define GALLERYFULLSCREENPAGE_H

#include "gallerypage.h"

#include <QImage>
#include <QUrl>

class GalleryCropper;

// One picture across the whole sheet, in a cropper: Done hands over the
// cropped picture, Cancel or the back key give it up.
class GalleryFullScreenPage : public GalleryPage
{
    Q_OBJECT
public:
    // Pictures are read scaled down to fit this square, for memory.
    static constexpr int MaximumSide = 2048;

    explicit GalleryFullScreenPage(GalleryModel &model, QGraphicsItem *parent = nullptr);
    ~GalleryFullScreenPage() override;

    void openItemInCropper(const QUrl &url);
    QUrl currentUrl() const;
    GalleryCropper *cropper() const;

Q_SIGNALS:
    void croppingDone(const QImage &image);
    void croppingCancelled();

protected:
    void setupSheetHeader(MBasicSheetHeader *header) override;
    void sheetDismissed() override;

private:
    void finishCropping();
    struct Private;
    Private *const d;
};

#endif
