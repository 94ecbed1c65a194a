#ifndef PAGEPARTS_H
#define PAGEPARTS_H

#include <QString>

class QUrl;

class MButton;
class MLabel;
class MSeparator;
class QuiboHeaderItem;

// The small pieces every Quibo page is built from, styled once here.
namespace PageParts {
// The service icon beside `title`.
QuiboHeaderItem *serviceHeader(const QString &title, const QString &titleStyleName);
MLabel *label(const QString &text, const QString &styleName);
// A label that wraps at word boundaries.
MLabel *wrappedLabel(const QString &text, const QString &styleName);
// A horizontal divider or spacer; its height comes from the style.
MSeparator *separator(const QString &styleName);
MButton *button(const QString &text, const QString &styleName);
// Opens `url` in the browser; without one, a banner gives the address so the
// user can open it elsewhere. False when no browser took it.
bool openInBrowser(const QUrl &url);
} // namespace PageParts

#endif
