/*
 * Holds the process-wide tables that turn class names into views and styles. Registration calls
 * fill them, createView() and createStyle() run the stored factories, and the find functions only
 * hand out the descriptive entry. Views are stored under controller class and view type together,
 * and creating one climbs the controller's class chain until something matches.
 */
#include "mclassregistry.h"

#include "mwidgetcontroller.h"

#include <QHash>
#include <QMetaObject>

namespace {
// The entry describes the class for findView(), and the factory builds it for createView().
struct ViewEntry {
    MClassRegistry::Entry entry;
    MClassRegistry::ViewFactory factory = nullptr;
};
struct StyleEntry {
    MClassRegistry::Entry entry;
    MClassRegistry::StyleFactory factory = nullptr;
};
struct Registry {
    QHash<QString, MClassRegistry::Entry> widgets;
    QHash<QString, ViewEntry> views; // key: controller class + '/' + view type
    QHash<QString, StyleEntry> styles;
};
// Filled by static initialisers: must exist before the first of them runs.
Registry &registry()
{
    // A static inside a function is built on the first call, so the order in which source files
    // are initialised does not matter.
    static Registry r;
    return r;
}
QString viewKey(const QString &controllerClass, const QString &viewType)
{
    // An empty type and "default" give the same key: both turn MButton into "MButton/default".
    return controllerClass + QLatin1Char('/') + (viewType.isEmpty() ? QStringLiteral("default") : viewType);
}
} // namespace

void MClassRegistry::registerWidget(const char *className, const QString &assemblyName, int assemblyType)
{
    Entry e;
    e.className = QString::fromLatin1(className);
    e.assemblyName = assemblyName;
    e.assemblyType = assemblyType;
    // Inserting replaces an entry of the same name, so the last registration wins.
    registry().widgets.insert(e.className, e);
}

void MClassRegistry::registerView(const char *controllerClass, const QString &viewType, const char *viewClass,
                                  const char *styleType, ViewFactory factory, const QString &assemblyName,
                                  int assemblyType)
{
    ViewEntry v;
    // For a view, className holds the controller's class; the view's own class goes into
    // viewClass.
    v.entry.className = QString::fromLatin1(controllerClass);
    v.entry.viewClass = QString::fromLatin1(viewClass);
    v.entry.styleType = QString::fromLatin1(styleType);
    v.entry.assemblyName = assemblyName;
    v.entry.assemblyType = assemblyType;
    v.factory = factory;
    registry().views.insert(viewKey(v.entry.className, viewType), v);
}

void MClassRegistry::registerStyle(const char *styleClass, const QString &assemblyName, int assemblyType,
                                   StyleFactory factory)
{
    StyleEntry s;
    s.entry.className = QString::fromLatin1(styleClass);
    s.entry.assemblyName = assemblyName;
    s.entry.assemblyType = assemblyType;
    s.factory = factory;
    registry().styles.insert(s.entry.className, s);
}

MWidgetView *MClassRegistry::createView(const MWidgetController *controller)
{
    if (!controller)
        return nullptr;
    const QString type = controller->viewType();
    // Each class is tried with the wanted type and then with its default before its base class is
    // looked at. A subclass of MButton with no views of its own and type "outline" ends at
    // "MButton/outline"; had it registered a default view, that one would be taken instead.
    for (const QMetaObject *mo = controller->metaObject(); mo; mo = mo->superClass()) {
        const QString cls = QString::fromLatin1(mo->className());
        auto it = registry().views.constFind(viewKey(cls, type));
        if (it == registry().views.constEnd())
            it = registry().views.constFind(viewKey(cls, QString()));
        // The factory takes a non-const controller, hence the cast.
        if (it != registry().views.constEnd())
            return it->factory(const_cast<MWidgetController *>(controller));
    }
    // No class in the chain has a fitting view, so callers must expect null.
    return nullptr;
}

MWidgetStyle *MClassRegistry::createStyle(const QString &styleClass)
{
    // Only the exact name counts; base classes are not searched as they are for views.
    auto it = registry().styles.constFind(styleClass);
    return it == registry().styles.constEnd() ? nullptr : it->factory();
}

bool MClassRegistry::findWidget(const QString &className, Entry *entry)
{
    auto it = registry().widgets.constFind(className);
    if (it == registry().widgets.constEnd())
        return false;
    // The entry may be null when a caller only asks whether the class is known. On a miss it is
    // left untouched.
    if (entry)
        *entry = *it;
    return true;
}

bool MClassRegistry::findView(const QString &controllerClass, const QString &viewType, Entry *entry)
{
    // An exact lookup, unlike createView(): neither the default type nor a base class stands in.
    // False here therefore does not mean that createView() would return null.
    auto it = registry().views.constFind(viewKey(controllerClass, viewType));
    if (it == registry().views.constEnd())
        return false;
    if (entry)
        *entry = it->entry;
    return true;
}

bool MClassRegistry::findStyle(const QString &styleClass, Entry *entry)
{
    auto it = registry().styles.constFind(styleClass);
    if (it == registry().styles.constEnd())
        return false;
    if (entry)
        *entry = it->entry;
    return true;
}
