#include "infobanner.h"

#include "mapplicationwindow.h"

namespace AccountsUI {

namespace {
QList<ShownBanner> &shown()
{
    static QList<ShownBanner> list;
    return list;
}
} // namespace

void showInfoBanner(const QString &text, MInfoBanner::BannerType type, unsigned int timeout,
                    const QString &feedback)
{
    shown().append(ShownBanner{text, int(type), timeout, feedback});
    // The feedback sound has no player here; the banner itself is what the user sees.
    MApplicationWindow *window = MApplicationWindow::activeWindow();
    if (!window)
        return;
    auto *banner = new MInfoBanner(type);
    banner->setBodyText(text);
    banner->setTimeout(int(timeout));
    banner->appear(window, MSceneWindow::DestroyWhenDone);
}

QList<ShownBanner> shownInfoBanners()
{
    return shown();
}

void clearShownInfoBanners()
{
    shown().clear();
}

} // namespace AccountsUI
