#ifndef GALLERYCONTENTPROVIDER_H
#define GALLERYCONTENTPROVIDER_H

#include <QObject>

class QAbstractItemModel;

// A source of gallery items. Its model is a table with (at least) the columns
// url, file name, created, MIME type, favourite and duration, in that order.
class GalleryContentProvider : public QObject
{
    Q_OBJECT
public:
    explicit GalleryContentProvider(QObject *parent = nullptr);
    ~GalleryContentProvider() override;

    // Null when the provider has nothing to offer.
    virtual QAbstractItemModel *model() const = 0;
    // Starts filling the model; the gallery model calls it once.
    virtual void queryContent() = 0;
    virtual bool isLoading() const = 0;
    // The content could not be fetched (the model stays as it was).
    virtual bool hasError() const;

Q_SIGNALS:
    void loadingChanged();
};

#endif
