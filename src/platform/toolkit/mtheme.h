#ifndef MTHEME_H
#define MTHEME_H

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class MWidgetController;
class MWidgetView;

// The theme: style sheets (*.css in the theme directory) mapping style types,
// widget classes and style names to attributes, and images by logical ID
// (images/<id>.svg or .png). Unknown style names and image IDs are logged once.
//
// Style sheet rules: `Selector[, Selector] { attribute: value; ... }` where a
// selector is `Type`, `.StyleName`, `Type.StyleName`, each optionally followed
// by `:mode` (pressed, selected, disabled). More specific rules win.
class MTheme
{
public:
    static MWidgetView *view(const MWidgetController *controller);

    static QPixmap pixmapCopy(const QString &id, const QSize &size = QSize());
    static bool hasImage(const QString &id);
    // The image's own size (an SVG's default size), without drawing it;
    // invalid when there is no such image.
    static QSize imageSize(const QString &id);

    static QVariantMap styleAttributes(const QStringList &typeChain, const QString &styleName,
                                       const QString &mode);
    static bool hasStyleName(const QString &styleName);
    // Logs (once per name) a style name no rule mentions.
    static void checkStyleName(const QString &styleName);

    // Directory the theme is read from; tests may point it elsewhere.
    static QString themeDirectory();
    static void setThemeDirectory(const QString &directory);
    // Adds rules after the theme's own (later rules win).
    static void addStyleSheet(const QString &text);

    // Bumped whenever the rules change, so cached styles are re-read.
    static quint64 generation();

    // "12", "12px", "1.5mm" -> pixels.
    static qreal parseLength(const QString &text, qreal defaultValue);
};

#endif
