#ifndef ACCOUNTSUI_INFOBANNER_H
#define ACCOUNTSUI_INFOBANNER_H

#include <QString>
#include <QStringList>

#include "minfobanner.h"

namespace AccountsUI {

// A transient banner on the active window with the given text, type, time-out
// (ms) and feedback sound. Every text shown is also kept for inspection.
void showInfoBanner(const QString &text, MInfoBanner::BannerType type = MInfoBanner::Information,
                    unsigned int timeout = 3000, const QString &feedback = QString());

struct ShownBanner {
    QString text;
    int type;
    unsigned int timeout;
    QString feedback;
};
QList<ShownBanner> shownInfoBanners();
void clearShownInfoBanners();

} // namespace AccountsUI

#endif
