#ifndef PHOTOFIXTURE_H
#define PHOTOFIXTURE_H

// Photos in the private session's own Pictures folder, which the session's
// photo index watches, and pictures made to break a reader.
#include <QAbstractItemModel>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "gallery/gallerycontentprovider.h"

class GalleryPage;
class GalleryGridPage;

namespace PhotoTest {

// $HOME/Pictures, refused (empty) unless HOME lies inside the private session.
QString picturesDir();
// A drawn photo; `taken` goes into its EXIF block when valid, else the file's
// time is set to `fileTime` when that is valid.
QString writePhoto(const QString &name, int seed, const QDateTime &taken, const QSize &size = QSize(320, 240),
                   const QDateTime &fileTime = QDateTime());
void clearPictures();

// Hostile files, written into `dir`.
QString writeTruncatedJpeg(const QString &dir, const QString &name);
QString writeNotAJpeg(const QString &dir, const QString &name);
QString writeHugeDeclaredJpeg(const QString &dir, const QString &name, int side = 30000);
// A small picture whose header declares side x side pixels.
QByteArray hugeDeclaredJpeg(int side = 30000);
QByteArray hugeDeclaredPng(int side = 30000);

// Until the grid holds at least `rows` photos and every row on screen shows
// its picture or placeholder; looked at again as rows come and the screen
// completes.
bool waitForPhotos(GalleryGridPage *page, int rows, int timeoutMs = 30000);
// Until the page's screen is complete.
bool waitForScreenComplete(GalleryGridPage *page, int timeoutMs = 10000);

// The values of one column of a model, top to bottom.
QStringList column(const QAbstractItemModel *model, int column);

// A content provider over a fixed list of files.
class FileListProvider : public GalleryContentProvider
{
    Q_OBJECT
public:
    explicit FileListProvider(const QStringList &paths, QObject *parent = nullptr);
    ~FileListProvider() override;
    QAbstractItemModel *model() const override;
    void queryContent() override;
    bool isLoading() const override;
    int queries = 0;

private:
    QAbstractItemModel *m_model;
};

} // namespace PhotoTest

#endif
