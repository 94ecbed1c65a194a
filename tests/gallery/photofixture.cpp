/*
 * Supplies gallery tests with picture files, damaged images, waits and a fixed content provider.
 * Photos go to the Pictures directory of a private test home, and picturesDir() is the gate: when
 * it returns an empty path, writePhoto() and clearPictures() do nothing. The writers for damaged
 * files take a directory from the caller instead, and report failure with an empty path. The waits
 * tie a condition on the page to the signals that can make it true.
 */
#include "photofixture.h"

#include "samplephotos.h"
#include "signalwait.h"

#include "gallery/gallerygridpage.h"
#include "gallery/gallerymodel.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>

namespace PhotoTest {

QString picturesDir()
{
    const QString root = qEnvironmentVariable("QUIBO_PRIVATE_ROOT");
    const QString home = qEnvironmentVariable("HOME");
    // The added slash makes this a match on whole directory names: with root "/tmp/t", the home
    // "/tmp/t/home" passes, but "/tmp/t2" and "/tmp/t" itself do not.
    if (root.isEmpty() || !QDir::cleanPath(home).startsWith(QDir::cleanPath(root) + QLatin1Char('/')))
        return QString();
    const QString dir = QDir(home).filePath(QStringLiteral("Pictures"));
    QDir().mkpath(dir);
    return dir;
}

// `taken` is handed to the JPEG writer, while `fileTime` becomes the file's modification time; an
// invalid `fileTime` leaves the time of writing. Returns the final path, or an empty string if a
// step fails.
QString writePhoto(const QString &name, int seed, const QDateTime &taken, const QSize &size, const QDateTime &fileTime)
{
    const QString dir = picturesDir();
    if (dir.isEmpty())
        return QString();
    const QString path = QDir(dir).filePath(name);
    // Written beside and renamed in, so the index never sees half a file.
    const QString part = QDir(dir).filePath(QStringLiteral(".") + name + QStringLiteral(".part"));
    if (!SamplePhotos::writeJpeg(part, SamplePhotos::landscape(seed, size), taken))
        return QString();
    // Done before the rename, so the photo already has its final time when it appears under its
    // real name. ReadWrite keeps the contents that WriteOnly would truncate.
    if (fileTime.isValid()) {
        QFile f(part);
        if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(fileTime, QFileDevice::FileModificationTime))
            return QString();
    }
    // QFile::rename() does not overwrite, so an earlier photo of that name has to go first.
    QFile::remove(path);
    if (!QFile::rename(part, path))
        return QString();
    return path;
}

void clearPictures()
{
    const QString dir = picturesDir();
    if (dir.isEmpty())
        return;
    // Hidden files are included because a ".name.part" file stays behind when writePhoto() fails
    // midway. Subdirectories are left alone.
    for (const QString &f : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(QDir(dir).filePath(f));
}

static QByteArray smallJpeg()
{
    return SamplePhotos::jpeg(SamplePhotos::landscape(3, QSize(64, 48)));
}

static QString write(const QString &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(dir).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

QString writeTruncatedJpeg(const QString &dir, const QString &name)
{
    const QByteArray whole = SamplePhotos::jpeg(SamplePhotos::landscape(4, QSize(640, 480)));
    // Keeps the first third, so the file starts as a JPEG and breaks off before its end.
    return write(dir, name, whole.left(whole.size() / 3));
}

QString writeNotAJpeg(const QString &dir, const QString &name)
{
    return write(dir, name, QByteArray("These are holiday notes, not a picture.\n").repeated(40));
}

QByteArray hugeDeclaredJpeg(int side)
{
    QByteArray bytes = smallJpeg();
    // The frame header (SOF0): marker, length, precision, height, width.
    const int sof = bytes.indexOf(QByteArray("\xff\xc0", 2));
    if (sof < 0)
        return QByteArray();
    // Height and width are two bytes each, high byte first: a side of 30000 (0x7530) is stored as
    // 0x75, 0x30. The side must fit 16 bits, at most 65535. The image data remains that of 64 by
    // 48 pixels.
    bytes[sof + 5] = char(side >> 8);
    bytes[sof + 6] = char(side & 0xff);
    bytes[sof + 7] = char(side >> 8);
    bytes[sof + 8] = char(side & 0xff);
    return bytes;
}

QByteArray hugeDeclaredPng(int side)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!SamplePhotos::landscape(3, QSize(64, 48)).save(&buffer, "PNG"))
        return QByteArray();
    // IHDR right after the signature: length, type, width, height, ..., CRC.
    const int ihdr = 8;
    // Width is at bytes 16 to 19 and height at 20 to 23, both with the high byte first.
    for (int i = 0; i < 4; ++i) {
        bytes[ihdr + 8 + i] = char((quint32(side) >> (24 - 8 * i)) & 0xff);
        bytes[ihdr + 12 + i] = char((quint32(side) >> (24 - 8 * i)) & 0xff);
    }
    // The chunk's CRC-32 over type and data, so that decoders believe it.
    quint32 crc = 0xffffffffu;
    // Covers bytes 12 to 28: four of type and thirteen of data. The length field before them is
    // not part of the checksum, and the result goes to bytes 29 to 32.
    for (int i = ihdr + 4; i < ihdr + 8 + 13; ++i) {
        crc ^= quint8(bytes.at(i));
        // The negated low bit is a mask of all ones or all zeros, so the polynomial is applied
        // only when a 1 is shifted out.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    for (int i = 0; i < 4; ++i)
        bytes[ihdr + 21 + i] = char((crc >> (24 - 8 * i)) & 0xff);
    return bytes;
}

QString writeHugeDeclaredJpeg(const QString &dir, const QString &name, int side)
{
    const QByteArray bytes = hugeDeclaredJpeg(side);
    return bytes.isEmpty() ? QString() : write(dir, name, bytes);
}

bool waitForPhotos(GalleryGridPage *page, int rows, int timeoutMs)
{
    GalleryModel *model = &page->model();
    // Enough rows alone do not end the wait; the screen must be complete too. Rows may come by
    // insertion or by a model reset, so both signals are watched besides the page's own.
    return SignalWait([page, model, rows] { return model->rowCount() >= rows && page->isScreenComplete(); })
        .on(page, &GalleryGridPage::screenCompleted)
        .on(model, &QAbstractItemModel::rowsInserted)
        .on(model, &QAbstractItemModel::modelReset)
        .wait(timeoutMs, "the photos on the grid");
}

bool waitForScreenComplete(GalleryGridPage *page, int timeoutMs)
{
    return waitUntil(page, &GalleryGridPage::screenCompleted, [page] { return page->isScreenComplete(); }, timeoutMs);
}

// Collects the display text of the top-level rows in model order; an empty model gives an empty
// list.
QStringList column(const QAbstractItemModel *model, int column)
{
    QStringList values;
    for (int r = 0; r < model->rowCount(); ++r)
        values << model->index(r, column).data().toString();
    return values;
}

FileListProvider::FileListProvider(const QStringList &paths, QObject *parent)
    : GalleryContentProvider(parent)
{
    // Six columns, of which only the first two carry text, the file's URL and its name; the rest
    // are empty items. The files themselves are not opened, so paths to missing or broken ones can
    // be listed. The provider owns the model as its parent.
    auto *model = new QStandardItemModel(0, 6, this);
    for (const QString &path : paths) {
        QList<QStandardItem *> row;
        row << new QStandardItem(QUrl::fromLocalFile(path).toString())
            << new QStandardItem(QFileInfo(path).fileName()) << new QStandardItem << new QStandardItem
            << new QStandardItem << new QStandardItem;
        model->appendRow(row);
    }
    m_model = model;
}

FileListProvider::~FileListProvider() = default;

QAbstractItemModel *FileListProvider::model() const
{
    return m_model;
}

void FileListProvider::queryContent()
{
    // Only counts the request, so a test can tell how often it was asked; the rows stay as the
    // constructor made them.
    ++queries;
}

bool FileListProvider::isLoading() const
{
    // The rows are complete once the constructor returns, so there is no loading phase to report.
    return false;
}

} // namespace PhotoTest
