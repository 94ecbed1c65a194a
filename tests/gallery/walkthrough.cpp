// Walks through picking an avatar from the session's photos as a user would
// and saves a picture of each step:
//
//   quibo-gallery-walkthrough [DIRECTORY]     (default: ./walkthrough)
//
// Run it inside the private session (scripts/walkthrough.sh does): it fills
// the session's Pictures folder with the demo's sample photos.
#include "gallery/gallerycropper.h"
#include "gallery/galleryfullscreenpage.h"
#include "gallery/gallerygridpage.h"
#include "gallery/gallerymodel.h"
#include "mapplicationpage.h"
#include "mapplicationwindow.h"
#include "mimagewidget.h"
#include "mlabel.h"
#include "mlocale.h"
#include "mscenemanager.h"
#include "msheet.h"
#include "photofixture.h"
#include "avatarimage.h"
#include "quiboavatarselector.h"
#include "uidriver.h"
#include "walkthroughlog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsLinearLayout>
#include <QTest>
#include <QWheelEvent>
#include <cstdio>
#include <memory>

namespace {
using Walkthrough::check;

// Fills the session's Pictures folder, then goes through the avatar selector twice, in landscape
// and in portrait, taking numbered pictures on the way. walk() opens the grid, picks a photo,
// zooms and moves it by wheel, drag and keys, and presses Done; the landscape round also opens the
// unreadable photo and shows the finished avatar. Failed steps are handed to check(), and most of
// them do not stop the walk, so later pictures are still taken. main() sets up the language before
// a window exists, empties the folder at the end and returns what the log's finish() gives.
void shot(UiDriver &ui, const QString &name)
{
    Walkthrough::shot(ui, name);
}

// Returns how many samples were really copied, and 0 when the session's folder is refused, in
// which case nothing is touched. The unreadable extra file is not counted, so with 12 samples the
// folder holds 13 files and the result is 12.
int fillPictures()
{
    const QString pictures = PhotoTest::picturesDir();
    if (pictures.isEmpty())
        return 0;
    // Emptied first because QFile::copy() does not overwrite: a sample left from an earlier run
    // would fail to copy and be missing from the count.
    PhotoTest::clearPictures();
    const QDir samples(qEnvironmentVariable("QUIBO_DATA_DIR") + QStringLiteral("/sample-photos"));
    int n = 0;
    for (const QString &f : samples.entryList({QStringLiteral("*.jpg")}, QDir::Files))
        n += QFile::copy(samples.filePath(f), QDir(pictures).filePath(f)) ? 1 : 0;
    // One that cannot be read: the grid shows a placeholder for it.
    PhotoTest::writeHugeDeclaredJpeg(pictures, QStringLiteral("huge.jpg"));
    return n;
}

// Takes a point in the item's own coordinates and clicks where it lies in the viewport, so the
// same call works when the window is turned.
void tap(MApplicationWindow &window, QGraphicsItem *item, const QPointF &at)
{
    QTest::mouseClick(window.viewport(), Qt::LeftButton, Qt::NoModifier, window.mapFromScene(item->mapToScene(at)));
}

// What the avatar item will show: the settings page is not part of this walk.
class AvatarPreviewPage : public MApplicationPage
{
public:
    explicit AvatarPreviewPage(const QImage &image)
        : m_image(image)
    {
        setTitle(qtTrId("qtn_quib_avatar"));
    }

protected:
    void createContent() override
    {
        auto *column = new QGraphicsLinearLayout(Qt::Vertical, centralWidget());
        column->setContentsMargins(24, 24, 24, 24);
        auto *layout = new QGraphicsLinearLayout(Qt::Horizontal);
        layout->setSpacing(16);
        column->addItem(layout);
        // Takes up the height below the row, which keeps the picture and label at the top of the
        // page.
        column->addStretch();
        auto *image = new MImageWidget;
        image->setImage(m_image);
        // Preferred, largest and least size are the same, so the layout can neither stretch nor
        // squeeze the picture away from 64 x 64.
        image->setPreferredSize(64, 64);
        image->setMaximumSize(64, 64);
        image->setMinimumSize(64, 64);
        layout->addItem(image);
        layout->setAlignment(image, Qt::AlignVCenter);
        auto *label = new MLabel(qtTrId("qtn_quib_avatar"));
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        layout->addItem(label);
        layout->setAlignment(label, Qt::AlignVCenter);
        layout->addStretch();
    }

private:
    QImage m_image;
};

void walk(bool portrait, int photos)
{
    const QString o = portrait ? QStringLiteral("-portrait") : QStringLiteral("-landscape");
    MApplicationWindow window;
    UiDriver ui(&window);
    // The one failure that ends the round, as nothing after it can work without a window.
    if (!check(ui.showWindow(), QStringLiteral("showing the window"), &ui))
        return;
    if (portrait) {
        window.setOrientationAngle(M::Angle90);
        check(waitForUi([&] { return ui.sceneManager()->orientation() == M::Portrait; }, 2000),
              QStringLiteral("turning to portrait"));
    }
    QuiboAvatarSelector selector;
    QImage picked;
    QObject::connect(&selector, &QuiboAvatarSelector::avatarSelected, [&](const QImage &image) { picked = image; });
    selector.selectAvatar();
    GalleryGridPage *grid = selector.gridPage();
    // The row count alone is not enough: rows can be there before their thumbnails are, and the
    // picture would show empty cells. The comparison is "at least" because the unreadable file
    // adds a row beyond the counted photos.
    check(waitForUi([&] { return grid->model().rowCount() >= photos && grid->isScreenComplete(); }, 30000),
          QStringLiteral("the grid filling"));
    shot(ui, QStringLiteral("40-gallery-grid") + o);

    if (!portrait) {
        // The unreadable one: no picture, no Done.
        int broken = -1;
        // Found by its file name, since its place depends on how the index sorts the photos; -1
        // stays when it is not listed.
        for (int row = 0; row < grid->model().rowCount(); ++row) {
            if (grid->model().url(row).fileName() == QLatin1String("huge.jpg"))
                broken = row;
        }
        if (check(broken >= 0 && !grid->itemRect(broken).isNull(), QStringLiteral("the unreadable photo on screen"))) {
            tap(window, grid, grid->itemRect(broken).center());
            // Grid and cropper are both sheets, so the one on top is compared with the page's own
            // sheet to tell which it is.
            check(ui.waitForWindow<MSheet>() == selector.fullScreenPage()->sheet(), QStringLiteral("the cropper"), &ui);
            shot(ui, QStringLiteral("41-gallery-cropper-unreadable"));
            check(ui.click(qtTrId("qtn_comm_cancel")), QStringLiteral("Cancel"), &ui);
            check(ui.waitForWindow<MSheet>() == grid->sheet(), QStringLiteral("back to the grid"), &ui);
        }
    }
    int readable = 0;
    while (readable < grid->model().rowCount() && grid->model().url(readable).fileName() == QLatin1String("huge.jpg"))
        ++readable;
    tap(window, grid, grid->itemRect(readable + 1).center());
    check(ui.waitForWindow<MSheet>() == selector.fullScreenPage()->sheet(), QStringLiteral("the cropper"), &ui);
    shot(ui, QStringLiteral("41-gallery-cropper") + o);

    GalleryCropper *cropper = selector.fullScreenPage()->cropper();
    // The wheel turns over the middle of the frame, and the point has to be in viewport pixels for
    // the event.
    const QPoint centre = window.mapFromScene(cropper->mapToScene(cropper->frameRect().center()));
    // Qt counts 120 for one notch of a common mouse wheel, so 360 stands for three notches in one
    // event.
    QWheelEvent wheel(centre, window.viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 360), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.viewport(), &wheel);
    check(ui.drag(cropper, QPoint(-60, 40)), QStringLiteral("dragging the picture"), &ui);
    shot(ui, QStringLiteral("42-gallery-cropper-zoomed") + o);

    // By keys alone: Page Down a step out, the arrows move the picture,
    // Page Up zooms in again.
    const QRect beforeKeys = cropper->cropRect();
    // One step out and three in leave the zoom two steps closer than before, so the crop must
    // differ even if the arrow presses met an edge. Single presses are not checked; the result is,
    // just below.
    for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Up, Qt::Key_Up,
                        Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageUp})
        ui.pressKey(key);
    check(cropper->hasFocus() && cropper->cropRect() != beforeKeys, QStringLiteral("the keys moving the crop"));
    shot(ui, QStringLiteral("42-gallery-cropper-by-keys") + o);

    check(ui.click(qtTrId("qtn_comm_command_done")), QStringLiteral("Done"), &ui);
    // Done has to close both the cropper and the grid behind it, so the wait is for no modal
    // window at all.
    check(waitForUi([&] { return !ui.modalWindow(); }, 5000), QStringLiteral("the sheets closing"));
    if (!portrait && check(!picked.isNull(), QStringLiteral("the picked picture"))) {
        auto *page = new AvatarPreviewPage(AvatarImage::composeForItem(
            AvatarImage::fitted(picked, AvatarImage::shownSize)));
        // The page is destroyed by the window system once it is dismissed, so it is not deleted
        // here.
        page->appear(&window, MSceneWindow::DestroyWhenDone);
        shot(ui, QStringLiteral("43-avatar-item-preview"));
    }
    window.setOrientationAngle(M::Angle0);
}
} // namespace

int main(int argc, char **argv)
{
    // Put in the environment before the application object and the first window are made.
    qputenv("M_NO_ANIMATIONS", "1");
    QApplication app(argc, argv);
    if (!Walkthrough::start(QStringLiteral("gallery walkthrough"), argc, argv))
        return 2;
    MLocale locale(QStringLiteral("en"));
    locale.installTrCatalog(QStringLiteral("quibo"));
    locale.installTrCatalog(QStringLiteral("common"));
    MLocale::setDefault(locale);
    const int photos = fillPictures();
    // Zero means a refused folder or no samples copied; either way there is nothing to pick, so it
    // stops before opening a window.
    if (photos == 0) {
        std::fprintf(stderr, "gallery walkthrough: run me inside scripts/private-session, with the sample photos built\n");
        return 2;
    }
    // Both rounds use the same photos, and so the folder is emptied only after the second.
    walk(false, photos);
    walk(true, photos);
    PhotoTest::clearPictures();
    return Walkthrough::finish();
}
