/*
 * Turns the theme's string attributes into typed values and keeps, for each widget, the style
 * object that fits its current state. A container gathers the controller's class chain, a style
 * name and a mode, and asks MTheme for the matching attributes when the style is next read. A new
 * name or mode merely drops the cached object; the following read builds another, as it does when
 * the theme generation has moved on. A pointer from currentStyle() is therefore good only until a
 * read that follows such a change.
 */
#include "mwidgetstyle.h"

#include "mtheme.h"
#include "mwidgetcontroller.h"

#include <QHash>
#include <QMetaObject>
#include <memory>
#include <optional>

struct MWidgetStyle::Private {
    QVariantMap attributes;
    // Parsed on first use; the attributes of a style object only change all at once.
    mutable std::optional<QFont> font;
    mutable std::optional<QColor> color;
    mutable std::optional<QMarginsF> margins;
    mutable std::optional<QMarginsF> paddings;
};

MWidgetStyle::MWidgetStyle(QObject *parent)
    : QObject(parent)
    , d(new Private)
{
}

MWidgetStyle::~MWidgetStyle()
{
    delete d;
}

QVariant MWidgetStyle::attribute(const QString &name, const QVariant &defaultValue) const
{
    return d->attributes.value(name, defaultValue);
}

bool MWidgetStyle::hasAttribute(const QString &name) const
{
    return d->attributes.contains(name);
}

void MWidgetStyle::setAttributes(const QVariantMap &attributes)
{
    // The parsed copies belong to the old map, so each of them is dropped with it. A new cached
    // field in Private needs a reset here too, or its accessor keeps returning the old value.
    d->attributes = attributes;
    d->font.reset();
    d->color.reset();
    d->margins.reset();
    d->paddings.reset();
}

QVariantMap MWidgetStyle::attributes() const
{
    return d->attributes;
}

// An absent attribute reaches parseLength() as an empty string, together with the default.
qreal MWidgetStyle::realAttribute(const QString &name, qreal defaultValue) const
{
    return MTheme::parseLength(attribute(name).toString(), defaultValue);
}

// Blank text and text that QColor can't parse both fall back to the default, so an invalid colour
// comes back only if the caller's default is one.
QColor MWidgetStyle::colorAttribute(const QString &name, const QColor &defaultValue) const
{
    const QString text = attribute(name).toString().trimmed();
    if (text.isEmpty())
        return defaultValue;
    const QColor c(text);
    return c.isValid() ? c : defaultValue;
}

QFont MWidgetStyle::font() const
{
    if (d->font)
        return *d->font;
    QFont f(attribute(QStringLiteral("font-family"), QStringLiteral("DejaVu Sans")).toString());
    // Pixel sizes are whole numbers, so a length of 21.6 becomes 22.
    f.setPixelSize(qRound(realAttribute(QStringLiteral("font-size"), 22)));
    const QString weight = attribute(QStringLiteral("font-weight")).toString();
    // Only the exact word "bold" counts; a numeric weight such as "700" leaves the font at its
    // normal weight.
    if (weight == QLatin1String("bold"))
        f.setBold(true);
    if (attribute(QStringLiteral("font-style")).toString() == QLatin1String("italic"))
        f.setItalic(true);
    d->font = f;
    return f;
}

QColor MWidgetStyle::color() const
{
    if (!d->color)
        d->color = colorAttribute(QStringLiteral("color"), QColor(Qt::white));
    return *d->color;
}

QColor MWidgetStyle::backgroundColor() const
{
    return colorAttribute(QStringLiteral("background-color"));
}

QColor MWidgetStyle::borderColor() const
{
    return colorAttribute(QStringLiteral("border-color"));
}

qreal MWidgetStyle::borderWidth() const
{
    return realAttribute(QStringLiteral("border-width"), 0);
}

qreal MWidgetStyle::borderRadius() const
{
    return realAttribute(QStringLiteral("border-radius"), 0);
}

QString MWidgetStyle::backgroundImage() const
{
    return attribute(QStringLiteral("background-image")).toString();
}

// QMarginsF takes left, top, right, bottom. Two lengths 4 and 8 mean 4 above and below and 8 at
// the sides; four lengths 1 2 3 4 give top 1, right 2, bottom 3 and left 4. An absent attribute
// splits into no parts and gives zero margins.
static QMarginsF marginsAttribute(const MWidgetStyle *style, const QString &name)
{
    const QStringList parts = style->attribute(name).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<qreal> v;
    for (const QString &p : parts)
        v << MTheme::parseLength(p, 0);
    switch (v.size()) {
    case 1: return QMarginsF(v[0], v[0], v[0], v[0]);
    case 2: return QMarginsF(v[1], v[0], v[1], v[0]);
    case 4: return QMarginsF(v[3], v[0], v[1], v[2]); // top right bottom left, as in CSS
    default: return QMarginsF();
    }
}

QMarginsF MWidgetStyle::margins() const
{
    if (!d->margins)
        d->margins = marginsAttribute(this, QStringLiteral("margin"));
    return *d->margins;
}

QMarginsF MWidgetStyle::paddings() const
{
    if (!d->paddings)
        d->paddings = marginsAttribute(this, QStringLiteral("padding"));
    return *d->paddings;
}

QSizeF MWidgetStyle::minimumSize() const
{
    // A negative width or height means "not set", separately for each of the two, so a theme may
    // fix one and leave the other to the layout.
    return QSizeF(realAttribute(QStringLiteral("minimum-width"), -1),
                  realAttribute(QStringLiteral("minimum-height"), -1));
}

QSizeF MWidgetStyle::preferredSize() const
{
    return QSizeF(realAttribute(QStringLiteral("preferred-width"), -1),
                  realAttribute(QStringLiteral("preferred-height"), -1));
}

QSizeF MWidgetStyle::maximumSize() const
{
    return QSizeF(realAttribute(QStringLiteral("maximum-width"), -1),
                  realAttribute(QStringLiteral("maximum-height"), -1));
}

Qt::Alignment MWidgetStyle::horizontalAlign() const
{
    const QString a = attribute(QStringLiteral("text-align")).toString();
    if (a == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (a == QLatin1String("right"))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

struct MWidgetStyleContainer::Private {
    QString objectName;
    QString type;
    QString styleName;
    QString mode = QStringLiteral("default");
    QStringList controllerClasses;
    // Null means "build on next read". This and the two numbers below are mutable because the
    // const currentStyle() refreshes them.
    mutable std::unique_ptr<MWidgetStyle> style;
    // MTheme::generation() as it was when the style was built; any difference makes the style
    // stale.
    mutable quint64 themeGeneration = 0;
    mutable quint64 revision = 0;
};

namespace {
quint64 nextStyleRevision()
{
    // One counter serves every container, so no two builds share a number. The first build gets 1,
    // which leaves 0 for a container that has built nothing yet.
    static quint64 counter = 0;
    return ++counter;
}
} // namespace

MWidgetStyleContainer::MWidgetStyleContainer()
    : d(new Private)
{
}

MWidgetStyleContainer::~MWidgetStyleContainer()
{
    delete d;
}

void MWidgetStyleContainer::initialize(const QString &objectName, const QString &type,
                                       const MWidgetController *parent)
{
    d->objectName = objectName;
    d->type = type;
    d->controllerClasses.clear();
    if (parent) {
        // Collects names from the most derived class up to and including MWidgetController; the Qt
        // classes above it are of no use to the theme lookup.
        for (const QMetaObject *mo = parent->metaObject(); mo; mo = mo->superClass()) {
            const QString name = QString::fromLatin1(mo->className());
            d->controllerClasses << name;
            if (name == QLatin1String("MWidgetController"))
                break;
        }
        // The name is copied once. A later change on the controller has to come in through
        // setStyleName().
        d->styleName = parent->styleName();
    }
    d->style.reset();
}

void MWidgetStyleContainer::setStyleName(const QString &styleName)
{
    // Setting the same name again keeps the style object and its revision, so caches keyed on the
    // revision stay valid.
    if (styleName == d->styleName)
        return;
    d->styleName = styleName;
    d->style.reset();
}

QString MWidgetStyleContainer::styleName() const { return d->styleName; }
QString MWidgetStyleContainer::objectName() const { return d->objectName; }
QString MWidgetStyleContainer::type() const { return d->type; }

void MWidgetStyleContainer::setModeDefault() { setMode(QStringLiteral("default")); }
void MWidgetStyleContainer::setModePressed() { setMode(QStringLiteral("pressed")); }
void MWidgetStyleContainer::setModeSelected() { setMode(QStringLiteral("selected")); }
void MWidgetStyleContainer::setModeDisabled() { setMode(QStringLiteral("disabled")); }

void MWidgetStyleContainer::setMode(const QString &mode)
{
    if (mode == d->mode)
        return;
    d->mode = mode;
    d->style.reset();
}

QString MWidgetStyleContainer::mode() const { return d->mode; }

const MWidgetStyle *MWidgetStyleContainer::operator->() const
{
    return currentStyle();
}

const MWidgetStyle *MWidgetStyleContainer::currentStyle() const
{
    if (!d->style || d->themeGeneration != MTheme::generation()) {
        // Frees the previous style object, and with it any pointer a caller still holds from an
        // earlier read.
        d->style.reset(createStyle());
        QStringList types;
        // Prepending puts the base class first, so a style class Foo derived directly from
        // MWidgetStyle gives "MWidgetStyle", "Foo". The names come from the meta-object, so a
        // subclass needs Q_OBJECT to appear under its own name.
        for (const QMetaObject *mo = d->style->metaObject(); mo; mo = mo->superClass()) {
            types.prepend(QString::fromLatin1(mo->className()));
            if (qstrcmp(mo->className(), "MWidgetStyle") == 0)
                break;
        }
        // Reversed in a copy to get the same base-first order. Reversing the member itself would
        // flip the order on every rebuild.
        QStringList classes = d->controllerClasses;
        std::reverse(classes.begin(), classes.end());
        d->style->setAttributes(MTheme::styleAttributes(types + classes, d->styleName, d->mode));
        d->themeGeneration = MTheme::generation();
        d->revision = nextStyleRevision();
    }
    return d->style.get();
}

quint64 MWidgetStyleContainer::revision() const
{
    // Brings the style up to date first; otherwise a pending change of name, mode or theme would
    // still report the old number.
    currentStyle();
    return d->revision;
}

QString MWidgetStyleContainer::styleType() const
{
    return QStringLiteral("MWidgetStyle");
}

// The caller takes ownership. An override must return the type its typed operator->() casts to,
// since that static_cast is not checked.
MWidgetStyle *MWidgetStyleContainer::createStyle() const
{
    return new MWidgetStyle;
}
