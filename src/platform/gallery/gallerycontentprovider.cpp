#include "gallerycontentprovider.h"

GalleryContentProvider::GalleryContentProvider(QObject *parent)
    : QObject(parent)
{
}

GalleryContentProvider::~GalleryContentProvider() = default;
