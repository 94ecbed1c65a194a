#ifndef GALLERYPAGE_H
#define GALLERYPAGE_H

#include "mstylablewidget.h"

class GalleryModel;
class MBasicSheetHeader;
class MSheet;

// A page of the gallery: an optional top bar with a text above the page's
// content, shown full screen in its own sheet.
class GalleryPage : public MStylableWidget
{
    Q_OBJECT
public:
    explicit GalleryPage(GalleryModel &model, QGraphicsItem *parent = nullptr);
    ~GalleryPage() override;

    GalleryModel &model() const;

    void setTopBarText(const QString &text);
    QString topBarText() const;
    void setTopBarShown(bool shown);
    bool isTopBarShown() const;

    // The sheet that shows the page, made on first call; the page belongs to
    // it from then on, and deleting the page deletes the sheet.
    MSheet *sheet();

protected:
    // The content under the top bar; set once by the subclass.
    void setContent(QGraphicsWidget *content);
    // Gives the sheet's header its actions.
    virtual void setupSheetHeader(MBasicSheetHeader *header) = 0;
    // The user left the sheet with the back key.
    virtual void sheetDismissed() = 0;

private:
    friend class GallerySheet;
    struct Private;
    Private *const d;
};

#endif
