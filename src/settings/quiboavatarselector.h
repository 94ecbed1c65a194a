#ifndef QUIBOAVATARSELECTOR_H
#define QUIBOAVATARSELECTOR_H

#include <QImage>
#include <QObject>
#include <QUrl>

class GalleryGridPage;
class GalleryFullScreenPage;

// Lets the user pick a photo from the gallery and crop it: the grid in one
// sheet, the cropper in another above it.
class QuiboAvatarSelector : public QObject
{
    Q_OBJECT
public:
    explicit QuiboAvatarSelector(QObject *parent = nullptr);
    ~QuiboAvatarSelector() override;

    // Shows the photo grid on the application's active window.
    void selectAvatar();

    GalleryGridPage *gridPage() const;
    GalleryFullScreenPage *fullScreenPage() const;

Q_SIGNALS:
    void avatarSelected(QImage image);

private Q_SLOTS:
    void onGridItemSelected(QUrl url);
    void onCroppingDone(QImage image);
    void onSingleSelectionCancelled();

private:
    struct Private;
    Private *const d;
};

#endif
