#ifndef MCLASSREGISTRY_H
#define MCLASSREGISTRY_H

#include <QString>

class MWidgetController;
class MWidgetView;
class MWidgetStyle;

// Which library ("assembly") a widget, view or style class comes from, and how
// the theme builds views and styles by class name.
namespace MClassRegistry {

struct Entry {
    QString className;
    QString assemblyName;
    int assemblyType = 0;
    QString viewClass;   // views only
    QString styleType;   // views only: the style type the view asks for
};

using ViewFactory = MWidgetView *(*)(MWidgetController *controller);
using StyleFactory = MWidgetStyle *(*)();

void registerWidget(const char *className, const QString &assemblyName, int assemblyType);
void registerView(const char *controllerClass, const QString &viewType, const char *viewClass,
                  const char *styleType, ViewFactory factory, const QString &assemblyName,
                  int assemblyType);
void registerStyle(const char *styleClass, const QString &assemblyName, int assemblyType,
                   StyleFactory factory);

// Looks up a registered view for the controller class (walking up its class
// chain) and the given view type, falling back to the default type.
MWidgetView *createView(const MWidgetController *controller);
MWidgetStyle *createStyle(const QString &styleClass);

bool findWidget(const QString &className, Entry *entry = nullptr);
bool findView(const QString &controllerClass, const QString &viewType, Entry *entry = nullptr);
bool findStyle(const QString &styleClass, Entry *entry = nullptr);

} // namespace MClassRegistry

#ifndef M_ASSEMBLY_NAME
#define M_ASSEMBLY_NAME "toolkit"
#endif
#ifndef M_ASSEMBLY_TYPE
#define M_ASSEMBLY_TYPE 0
#endif

#define M_REGISTRY_CONCAT2(a, b) a##b
#define M_REGISTRY_CONCAT(a, b) M_REGISTRY_CONCAT2(a, b)

// A widget created only in code (no creator function).
#define M_REGISTER_WIDGET_NO_CREATE(CLASS)                                             \
    static const bool M_REGISTRY_CONCAT(mWidgetRegistered_, CLASS) = [] {              \
        MClassRegistry::registerWidget(#CLASS, QStringLiteral(M_ASSEMBLY_NAME), M_ASSEMBLY_TYPE); \
        return true;                                                                   \
    }();

// VIEW is the default view of CONTROLLER; the view's style type is STYLE.
#define M_REGISTER_VIEW_NEW(VIEW, CONTROLLER) M_REGISTER_VIEW_TYPE(VIEW, CONTROLLER, "default")

#define M_REGISTER_VIEW_TYPE(VIEW, CONTROLLER, TYPE)                                   \
    static const bool M_REGISTRY_CONCAT(mViewRegistered_, __LINE__) = [] {             \
        MClassRegistry::registerView(                                                  \
            #CONTROLLER, QStringLiteral(TYPE), #VIEW, VIEW::staticStyleType(),          \
            [](MWidgetController *c) -> MWidgetView * {                                \
                return new VIEW(static_cast<CONTROLLER *>(c));                         \
            },                                                                         \
            QStringLiteral(M_ASSEMBLY_NAME), M_ASSEMBLY_TYPE);                         \
        return true;                                                                   \
    }();

#define M_REGISTER_STYLE(STYLE)                                                        \
    static const bool M_REGISTRY_CONCAT(mStyleRegistered_, STYLE) = [] {               \
        MClassRegistry::registerStyle(#STYLE, QStringLiteral(M_ASSEMBLY_NAME), M_ASSEMBLY_TYPE, \
                                      []() -> MWidgetStyle * { return new STYLE; });   \
        return true;                                                                   \
    }();

#endif
