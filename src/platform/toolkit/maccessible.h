#ifndef MACCESSIBLE_H
#define MACCESSIBLE_H

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>

class QGraphicsWidget;
class MWindow;

// What a screen reader reads of the toolkit: the window's scene windows and
// bars, and below them every widget with its role, name and state, through
// Qt's accessibility interfaces. Installed by the first window.
namespace MAccessible {
void install();
// Names a widget whose own text does not say what it is.
void setName(QGraphicsWidget *widget, const QString &name);
// The accessible name of a widget: what was set with setAccessibleName(),
// else its own text, else (for a field) the label just above it.
QString nameOf(const QGraphicsWidget *widget);
}

// One graphics widget of the scene.
class MAccessibleItem : public QAccessibleObject, public QAccessibleActionInterface
{
public:
    explicit MAccessibleItem(QGraphicsWidget *widget);

    QGraphicsWidget *widget() const;

    bool isValid() const override;
    QAccessibleInterface *parent() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QRect rect() const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;
};

// The window: its children are the scene windows and bars on screen.
class MAccessibleWindow : public QAccessibleWidget
{
public:
    explicit MAccessibleWindow(MWindow *window);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
};

#endif
