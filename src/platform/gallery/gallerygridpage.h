#ifndef GALLERYGRIDPAGE_H
#define GALLERYGRIDPAGE_H

#include "gallerypage.h"

#include <QUrl>

// The gallery's items as a grid of thumbnails that scrolls with a drag, the
// wheel or the keys. Thumbnails are decoded off the GUI thread, only for the
// rows on screen and the next two screens, and kept in a bounded cache; a picture
// that cannot be read shows a placeholder.
class GalleryGridPage : public GalleryPage
{
    Q_OBJECT
public:
    explicit GalleryGridPage(GalleryModel &model, QGraphicsItem *parent = nullptr);
    ~GalleryGridPage() override;

    // From now on a tap picks one item: itemSelected(url).
    void selectItem();
    bool isSingleSelection() const;

    // What is on screen, for those who drive the page.
    int columnCount() const;
    QRectF itemRect(int row) const; // in the page's coordinates; null when off screen
    QList<int> visibleRows() const;
    bool isThumbnailShown(int row) const;
    bool isPlaceholderShown(int row) const;
    // Every row on screen has its thumbnail or its placeholder.
    bool isScreenComplete() const;
    void scrollToRow(int row);

Q_SIGNALS:
    void itemSelected(const QUrl &url);
    void singleSelectionCancelled();
    // The rows on screen all show their picture or placeholder.
    void screenCompleted();

protected:
    void setupSheetHeader(MBasicSheetHeader *header) override;
    void sheetDismissed() override;

private:
    struct Private;
    Private *const d;
};

#endif
