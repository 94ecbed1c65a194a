/*
 * Supplies the provider defaults, so a subclass that cannot fail need not override hasError().
 */
#include "gallerycontentprovider.h"

GalleryContentProvider::GalleryContentProvider(QObject *parent)
    : QObject(parent)
{
}

GalleryContentProvider::~GalleryContentProvider() = default;

bool GalleryContentProvider::hasError() const
{
    return false;
}
