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

// A widget that draws many items itself (the photos of a grid, the days of a
// month) shows them to a screen reader through this: each cell becomes a
// child that can be read, focused and pressed.
class MAccessibleCells
{
public:
    virtual ~MAccessibleCells();
    virtual int accessibleCellCount() const = 0;
    virtual QString accessibleCellName(int cell) const = 0;
    virtual QAccessible::Role accessibleCellRole(int cell) const;
    // In the widget's coordinates; empty while the cell is not on screen.
    virtual QRectF accessibleCellRect(int cell) const = 0;
    // The cell the keys are on (or the chosen one).
    virtual bool isAccessibleCellCurrent(int cell) const = 0;
    // The chosen one, where that is not the cell the keys are on; by default
    // the current one.
    virtual bool isAccessibleCellSelected(int cell) const;
    virtual bool isAccessibleCellEnabled(int cell) const;
    // What a tap on the cell does.
    virtual void activateAccessibleCell(int cell) = 0;
    // The role and name of the widget that holds the cells.
    virtual QAccessible::Role accessibleCellsRole() const;
    virtual QString accessibleCellsName() const;
};

// A widget that the keys change in other ways than a press (a slider, a
// crop frame) offers a screen reader the same through its own actions.
class MAccessibleActions
{
public:
    virtual ~MAccessibleActions();
    virtual QAccessible::Role accessibleActionsRole() const;
    virtual QStringList accessibleActionNames() const = 0;
    virtual void doAccessibleAction(const QString &name) = 0;
    virtual QString accessibleValue() const;
};

// One graphics widget of the scene.
class MAccessibleItem : public QAccessibleObject, public QAccessibleActionInterface,
                        public QAccessibleEditableTextInterface
{
public:
    explicit MAccessibleItem(QGraphicsWidget *widget);
    ~MAccessibleItem() override;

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

    // A field's text, as the keys would change it (validator and length kept).
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    MAccessibleCells *cells() const;
    // The interface of cell `index`, made on first use and kept.
    QAccessibleInterface *cell(int index) const;
    mutable QVector<QAccessible::Id> m_cells;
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
