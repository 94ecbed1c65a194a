/*
 * Turns the theme's style sheets and image files into attribute maps and pixmaps, all held in one
 * static Theme. Calls about styles go through loadedTheme(), which parses the sheets on first use
 * and again after a directory change or an added sheet. Image lookups go through theme() alone, so
 * they work without parsing any sheet. Answers are cached at several levels, and a reload empties
 * those caches and raises the generation number, by which holders of styles can tell that theirs
 * are old.
 */
#include "mtheme.h"

#include "mclassregistry.h"
#include "mdatapaths.h"
#include "mwidgetcontroller.h"
#include "toolkitlog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QSvgRenderer>

#include <memory>

namespace {
// The fields have different lifetimes. A reload rebuilds the rules and empties the lookup caches;
// the directory and extraSheets survive it, and the warned sets are emptied only when the
// directory is set.
struct Theme {
    bool loaded = false;
    QString directory;
    QStringList extraSheets;
    QHash<QString, QVariantMap> rules; // selector -> attributes
    // Resolved attributes by type chain, style name and mode: every widget of
    // a kind asks the same question.
    QHash<QString, QVariantMap> resolved;
    // Names that appear after a dot in some selector, stored without the dot and without a mode.
    QSet<QString> styleNames;
    QSet<QString> warnedStyles;
    QSet<QString> warnedImages;
    // Image id -> its file, or empty: a lookup costs a stat per extension and
    // every image widget asks on each size hint.
    QHash<QString, QString> imageFiles;
    // SVG file -> its parsed document, drawn at each size asked for; natural
    // sizes by image id. A layout asks for the size and the paint for the
    // pixels, and neither should parse the file again.
    QHash<QString, std::shared_ptr<QSvgRenderer>> svgDocuments;
    QHash<QString, QSize> imageSizes;
    quint64 generation = 1;
};

Theme &theme()
{
    static Theme t;
    return t;
}

// By hand: a regular expression here would compile the PCRE JIT, and load
// its pages, before the first frame for nothing else.
QString stripComments(const QString &text)
{
    QString out;
    out.reserve(text.size());
    int pos = 0;
    while (pos < text.size()) {
        const int open = text.indexOf(QLatin1String("/*"), pos);
        if (open < 0)
            break;
        const int close = text.indexOf(QLatin1String("*/"), open + 2);
        // An unclosed one is no comment and stays.
        if (close < 0)
            break;
        out += QStringView(text).mid(pos, open - pos);
        pos = close + 2;
    }
    out += QStringView(text).mid(pos);
    return out;
}

// Adds to the rules already in t, so the order of calls decides which sheet wins. A block with no
// closing brace ends the parse, and the blocks before it stay in force.
void parseSheet(Theme &t, const QString &source)
{
    const QString text = stripComments(source);
    int pos = 0;
    while (pos < text.size()) {
        const int open = text.indexOf(QLatin1Char('{'), pos);
        if (open < 0)
            break;
        const int close = text.indexOf(QLatin1Char('}'), open);
        if (close < 0)
            break;
        const QStringList selectors = text.mid(pos, open - pos).split(QLatin1Char(','), Qt::SkipEmptyParts);
        QVariantMap attrs;
        const QStringList decls = text.mid(open + 1, close - open - 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &decl : decls) {
            const int colon = decl.indexOf(QLatin1Char(':'));
            // A declaration without a colon, or starting with one, is dropped. Only the first
            // colon splits, so a value may contain more of them.
            if (colon <= 0)
                continue;
            attrs.insert(decl.left(colon).trimmed(), decl.mid(colon + 1).trimmed());
        }
        for (QString sel : selectors) {
            sel = sel.trimmed();
            if (sel.isEmpty())
                continue;
            // Merged attribute by attribute: a later block for the same selector replaces the
            // attributes it names and leaves the others.
            QVariantMap &target = t.rules[sel];
            for (auto it = attrs.constBegin(); it != attrs.constEnd(); ++it)
                target.insert(it.key(), it.value());
            // "MButton.Big:pressed" and ".Big" both record "Big", so a name that is styled only
            // for one mode still counts as known.
            const int dot = sel.indexOf(QLatin1Char('.'));
            if (dot >= 0) {
                QString name = sel.mid(dot + 1);
                const int colon = name.indexOf(QLatin1Char(':'));
                if (colon >= 0)
                    name.truncate(colon);
                t.styleNames.insert(name);
            }
        }
        pos = close + 1;
    }
}

Theme &loadedTheme()
{
    Theme &t = theme();
    if (t.loaded)
        return t;
    // Set before the work, so a directory without sheets is reported once per load and not on
    // every query. Nothing called below may depend on loadedTheme(); themeDirectory() uses theme()
    // for that reason.
    t.loaded = true;
    t.rules.clear();
    t.resolved.clear();
    t.styleNames.clear();
    t.imageFiles.clear();
    t.svgDocuments.clear();
    t.imageSizes.clear();
    const QDir dir(MTheme::themeDirectory());
    // Filtered by hand: a name filter is a regular expression (see stripComments).
    QStringList sheets;
    // Sorted by name, which fixes the cascade between files: where a.css and b.css set the same
    // attribute for the same selector, b.css wins.
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &name : files) {
        if (name.endsWith(QLatin1String(".css")))
            sheets << name;
    }
    if (sheets.isEmpty())
        qCWarning(lcToolkit) << "MTheme: no style sheet in" << dir.absolutePath();
    for (const QString &name : sheets) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            parseSheet(t, QString::fromUtf8(f.readAll()));
        else
            qCWarning(lcToolkit) << "MTheme: cannot read" << f.fileName();
    }
    // Parsed last on every reload, so added sheets keep overriding the theme's own files, even
    // after a change of directory.
    for (const QString &extra : qAsConst(t.extraSheets))
        parseSheet(t, extra);
    // The counter starts at 1 and the first load makes it 2, so a caller that remembers an older
    // number sees a difference after each reload.
    ++t.generation;
    return t;
}

// Attributes already in the map are overwritten, so callers must merge from the weakest selector
// to the strongest.
void merge(QVariantMap &into, const Theme &t, const QString &selector)
{
    auto it = t.rules.constFind(selector);
    if (it == t.rules.constEnd())
        return;
    for (auto a = it->constBegin(); a != it->constEnd(); ++a)
        into.insert(a.key(), a.value());
}

QString imageFile(const QString &id)
{
    Theme &t = theme();
    const auto known = t.imageFiles.constFind(id);
    if (known != t.imageFiles.constEnd())
        return *known;
    const QDir dir(MTheme::themeDirectory() + QStringLiteral("/images"));
    QString found;
    // The order is the preference: an SVG hides a PNG or JPEG of the same id.
    for (const char *ext : {".svg", ".png", ".jpg"}) {
        const QString path = dir.filePath(id + QLatin1String(ext));
        if (QFileInfo::exists(path)) {
            found = path;
            break;
        }
    }
    // A miss is stored too, as an empty path. An image file added later is therefore not found
    // until a reload clears the cache.
    t.imageFiles.insert(id, found);
    return found;
}

QSvgRenderer &svgDocument(const QString &file)
{
    // The renderer lives on the heap, so the returned reference survives growth of the hash, but
    // not a reload, which clears the documents. Use it at once and do not keep it.
    std::shared_ptr<QSvgRenderer> &document = theme().svgDocuments[file];
    if (!document)
        document = std::make_shared<QSvgRenderer>(file);
    return *document;
}
} // namespace

MWidgetView *MTheme::view(const MWidgetController *controller)
{
    return MClassRegistry::createView(controller);
}

QString MTheme::themeDirectory()
{
    Theme &t = theme();
    // An empty directory means the default data path, looked up on first need; setting an empty
    // directory brings the default back.
    if (t.directory.isEmpty())
        t.directory = MDataPaths::path(QStringLiteral("theme"));
    return t.directory;
}

void MTheme::setThemeDirectory(const QString &directory)
{
    Theme &t = theme();
    t.directory = directory;
    t.loaded = false;
    t.warnedImages.clear();
    t.warnedStyles.clear();
    // Pixmap keys hold only the id and size, not the directory, so pixmaps of the former theme
    // would otherwise be served for the new one. This empties the application's whole pixmap
    // cache.
    QPixmapCache::clear();
    loadedTheme();
}

void MTheme::addStyleSheet(const QString &text)
{
    Theme &t = theme();
    t.extraSheets << text;
    t.loaded = false;
    loadedTheme();
}

quint64 MTheme::generation()
{
    // Goes through loadedTheme() so that a pending reload is counted before the number is read.
    return loadedTheme().generation;
}

// Later merges win. For the chain A, B with style name S and mode "pressed" the order is *, A,
// A:pressed, B, B:pressed, .S, .S:pressed, A.S, A.S:pressed, B.S, B.S:pressed. So a plain rule for
// B overrides a pressed rule for A, and a rule with the style name beats one without it.
QVariantMap MTheme::styleAttributes(const QStringList &typeChain, const QString &styleName, const QString &mode)
{
    Theme &t = loadedTheme();
    QString key = typeChain.join(QLatin1Char(','));
    key += QLatin1Char('|') + styleName + QLatin1Char('|') + mode;
    const auto cached = t.resolved.constFind(key);
    if (cached != t.resolved.constEnd())
        return *cached;
    // An empty mode and "default" both mean the plain rules, with no suffix looked up.
    const bool modal = !mode.isEmpty() && mode != QLatin1String("default");
    const QString suffix = QLatin1Char(':') + mode;
    QVariantMap attrs;
    merge(attrs, t, QStringLiteral("*"));
    for (const QString &type : typeChain) {
        merge(attrs, t, type);
        if (modal)
            merge(attrs, t, type + suffix);
    }
    if (!styleName.isEmpty()) {
        const QString dotted = QLatin1Char('.') + styleName;
        merge(attrs, t, dotted);
        if (modal)
            merge(attrs, t, dotted + suffix);
        for (const QString &type : typeChain) {
            merge(attrs, t, type + dotted);
            if (modal)
                merge(attrs, t, type + dotted + suffix);
        }
    }
    t.resolved.insert(key, attrs);
    return attrs;
}

bool MTheme::hasStyleName(const QString &styleName)
{
    return loadedTheme().styleNames.contains(styleName);
}

void MTheme::checkStyleName(const QString &styleName)
{
    Theme &t = loadedTheme();
    if (styleName.isEmpty() || t.styleNames.contains(styleName) || t.warnedStyles.contains(styleName))
        return;
    t.warnedStyles.insert(styleName);
    qCWarning(lcToolkit) << "MTheme: no style for style name" << styleName;
}

bool MTheme::hasImage(const QString &id)
{
    return !id.isEmpty() && !imageFile(id).isEmpty();
}

QSize MTheme::imageSize(const QString &id)
{
    Theme &t = theme();
    const auto known = t.imageSizes.constFind(id);
    if (known != t.imageSizes.constEnd())
        return *known;
    const QString file = imageFile(id);
    QSize size;
    if (file.endsWith(QLatin1String(".svg")))
        size = svgDocument(file).defaultSize();
    else if (!file.isEmpty())
        size = QImageReader(file).size(); // the header only
    // The invalid size of a missing image is remembered as well.
    t.imageSizes.insert(id, size);
    return size;
}

QPixmap MTheme::pixmapCopy(const QString &id, const QSize &size)
{
    // The requested size is part of the key, so each size is its own entry; a call without a size
    // uses -1x-1.
    const QString key = QStringLiteral("mtheme:%1:%2x%3").arg(id).arg(size.width()).arg(size.height());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const QString file = imageFile(id);
    if (file.isEmpty()) {
        Theme &t = theme();
        if (!t.warnedImages.contains(id)) {
            t.warnedImages.insert(id);
            qCWarning(lcToolkit) << "MTheme: no image for id" << id;
        }
        pixmap = QPixmap(size.isValid() && !size.isEmpty() ? size : QSize(1, 1));
        pixmap.fill(Qt::transparent);
        return pixmap;
    }
    if (file.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer &renderer = svgDocument(file);
        // Vector images are drawn straight at the target size, while bitmaps below are loaded and
        // then stretched to it without keeping their proportions.
        const QSize target = size.isValid() && !size.isEmpty() ? size : renderer.defaultSize();
        pixmap = QPixmap(target);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
    } else {
        pixmap.load(file);
        if (size.isValid() && !size.isEmpty() && pixmap.size() != size)
            pixmap = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

qreal MTheme::parseLength(const QString &text, qreal defaultValue)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return defaultValue;
    qreal factor = 1;
    if (t.endsWith(QLatin1String("px"))) {
        t.chop(2);
    } else if (t.endsWith(QLatin1String("mm"))) {
        t.chop(2);
        // 96 pixels to the inch and 25.4 mm to the inch: "1.5mm" gives 1.5 * 96 / 25.4, about
        // 5.67.
        factor = 96.0 / 25.4;
    }
    bool ok = false;
    const qreal v = t.toDouble(&ok);
    // Any other unit leaves text that is no number, so "2em" yields the default.
    return ok ? v * factor : defaultValue;
}
