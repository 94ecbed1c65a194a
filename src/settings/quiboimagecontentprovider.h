#ifndef QUIBOIMAGECONTENTPROVIDER_H
#define QUIBOIMAGECONTENTPROVIDER_H

#include "gallery/gallerycontentprovider.h"

class GalleryModel;

// The device's photos for the gallery, newest first, kept current by a live
// query on the photo index.
class QuiboImageContentProvider : public GalleryContentProvider
{
    Q_OBJECT
public:
    // The live query's columns, in the order of its SELECT list.
    enum Column { Url, FileName, Created, MimeType, Favorite, Duration, Urn, TrackerId, ColumnCount };

    static QString queryText();
    static QString updateCondition();

    QuiboImageContentProvider(GalleryModel &model, QObject *parent = nullptr);
    ~QuiboImageContentProvider() override;

    QAbstractItemModel *model() const override;
    void queryContent() override;
    bool isLoading() const override;
    bool hasError() const override;

private Q_SLOTS:
    void onInitialQueryFinished();

private:
    struct Private;
    Private *const d;
};

#endif
