/*
 * Makes the labels, dividers, buttons and service header the pages share, each with its style name
 * already set. They are created without a parent, so the caller owns a piece until a layout or
 * another item takes it. openInBrowser stands apart: it passes an address to the desktop and
 * reports the outcome.
 */
#include "pageparts.h"

#include "infobanner.h"

#include <QDesktopServices>
#include <QUrl>

#include "quiboheaderitem.h"

#include "mbutton.h"
#include "mimagewidget.h"
#include "mlabel.h"
#include "mseparator.h"

namespace PageParts {

QuiboHeaderItem *serviceHeader(const QString &title, const QString &titleStyleName)
{
    auto *header = new QuiboHeaderItem(nullptr);
    header->setTitle(title);
    header->setTitleStyleName(titleStyleName);
    header->imageWidget()->setImage(QStringLiteral("icon-m-service-quibo"));
    header->imageWidget()->setStyleName(QStringLiteral("CommonMainIcon"));
    return header;
}

MLabel *label(const QString &text, const QString &styleName)
{
    auto *l = new MLabel(text);
    l->setStyleName(styleName);
    return l;
}

MLabel *wrappedLabel(const QString &text, const QString &styleName)
{
    MLabel *l = label(text, styleName);
    // The mode first: it changes nothing until the label wraps, so the text is laid out once.
    l->setWrapMode(QTextOption::WordWrap);
    l->setWordWrap(true);
    return l;
}

MSeparator *separator(const QString &styleName)
{
    auto *s = new MSeparator(nullptr, Qt::Horizontal);
    s->setStyleName(styleName);
    return s;
}

MButton *button(const QString &text, const QString &styleName)
{
    auto *b = new MButton(text);
    b->setStyleName(styleName);
    return b;
}

} // namespace PageParts

namespace PageParts {
bool openInBrowser(const QUrl &url)
{
    // An invalid address, an empty one included, returns false with no banner; a caller that wants
    // the user told has to do so itself.
    if (!url.isValid())
        return false;
    // True means the desktop accepted the request, not that the page has loaded.
    if (QDesktopServices::openUrl(url))
        return true;
    // Long enough to read, or copy down, an address.
    AccountsUI::showInfoBanner(qtTrId("qtn_quib_no_browser").arg(url.toString()), MInfoBanner::BannerType(0), 8000,
                               QStringLiteral("warning_snd"));
    return false;
}
} // namespace PageParts
