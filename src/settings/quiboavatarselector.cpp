#include "quiboavatarselector.h"

#include "gallery/galleryfullscreenpage.h"
#include "gallery/gallerygridpage.h"
#include "gallery/gallerymodel.h"
#include "mapplicationwindow.h"
#include "msheet.h"
#include "quiboimagecontentprovider.h"
#include "settingslog.h"

#include <QPointer>
#include <QtDebug>

struct QuiboAvatarSelector::Private {
    GalleryModel *galleryModel = nullptr;
    QuiboImageContentProvider *provider = nullptr;
    // The scene deletes them with their sheets when the window goes first.
    QPointer<GalleryGridPage> gridPage;
    QPointer<GalleryFullScreenPage> fullScreenPage;
};

QuiboAvatarSelector::QuiboAvatarSelector(QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->galleryModel = new GalleryModel;
    d->provider = new QuiboImageContentProvider(*d->galleryModel);
    d->galleryModel->addContentProvider(d->provider, -1);
    d->gridPage = new GalleryGridPage(*d->galleryModel);
    d->fullScreenPage = new GalleryFullScreenPage(*d->galleryModel);

    d->gridPage->setTopBarText(qtTrId("qtn_comm_set_avatar"));
    d->gridPage->setTopBarShown(true);
    d->gridPage->selectItem();

    connect(d->gridPage, &GalleryGridPage::itemSelected, this, &QuiboAvatarSelector::onGridItemSelected);
    connect(d->gridPage, &GalleryGridPage::singleSelectionCancelled, this,
            &QuiboAvatarSelector::onSingleSelectionCancelled);
    connect(d->fullScreenPage, &GalleryFullScreenPage::croppingDone, this, &QuiboAvatarSelector::onCroppingDone);
    connect(d->fullScreenPage, &GalleryFullScreenPage::croppingCancelled, d->fullScreenPage->sheet(),
            &MSceneWindow::disappear);
}

QuiboAvatarSelector::~QuiboAvatarSelector()
{
    // The pages and the provider were built on the model by reference, so they go before it. A
    // page that has already gone leaves a null pointer here, and deleting that does nothing.
    delete d->fullScreenPage;
    delete d->gridPage;
    delete d->provider;
    delete d->galleryModel;
    delete d;
}

GalleryGridPage *QuiboAvatarSelector::gridPage() const
{
    return d->gridPage;
}

GalleryFullScreenPage *QuiboAvatarSelector::fullScreenPage() const
{
    return d->fullScreenPage;
}

static MApplicationWindow *windowForSheets()
{
    MApplicationWindow *window = MApplicationWindow::activeWindow();
    if (!window)
        qCWarning(lcSettings) << "QuiboAvatarSelector: no window to show the gallery on";
    return window;
}

void QuiboAvatarSelector::selectAvatar()
{
    MApplicationWindow *window = windowForSheets();
    if (!window || !d->gridPage)
        return;
    // KeepWhenDone leaves the sheet alive after it disappears, so the same page serves the next
    // selection.
    d->gridPage->sheet()->appear(window, MSceneWindow::KeepWhenDone);
}

void QuiboAvatarSelector::onGridItemSelected(QUrl url)
{
    MApplicationWindow *window = windowForSheets();
    if (!window || !d->fullScreenPage)
        return;
    d->fullScreenPage->openItemInCropper(url);
    d->fullScreenPage->sheet()->appear(window, MSceneWindow::KeepWhenDone);
}

void QuiboAvatarSelector::onCroppingDone(QImage image)
{
    if (!d->gridPage || !d->fullScreenPage)
        return;
    MSheet *grid = d->gridPage->sheet();
    // The connection made below outlives this crop, so later closings of the grid, a cancelled one
    // included, reach the cropper too. UniqueConnection keeps further crops from adding more of
    // them.
    MSheet *cropper = d->fullScreenPage->sheet();
    // The cropper closes once the grid beneath it has gone.
    connect(grid, &MSceneWindow::disappeared, cropper, &MSceneWindow::disappear, Qt::UniqueConnection);
    grid->disappear();
    Q_EMIT avatarSelected(image);
}

void QuiboAvatarSelector::onSingleSelectionCancelled()
{
    if (d->gridPage)
        d->gridPage->sheet()->disappear();
}
