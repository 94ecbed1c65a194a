#ifndef MCOMBOBOX_H
#define MCOMBOBOX_H

#include <QStringList>

#include "maccessible.h"
#include "mwidgetcontroller.h"
#include "mwidgetmodel.h"
#include "mwidgetstyle.h"
#include "mwidgetview.h"

class MComboBoxModel : public MWidgetModel
{
    Q_OBJECT
public:
    explicit MComboBoxModel(QObject *parent = nullptr);
    ~MComboBoxModel() override;

    QString title() const;
    void setTitle(const QString &title);
    QStringList items() const;
    void setItems(const QStringList &items);
    int currentIndex() const;
    void setCurrentIndex(int index);
    bool down() const;
    void setDown(bool down);

private:
    struct Private;
    Private *const d;
};

class MComboBoxPopup;

// A titled choice of one text among several. Tapping it opens a list on top
// of the scene; tapping an entry there makes it current. Nothing is current
// (index -1) until an index is set.
class MComboBox : public MWidgetController
{
    Q_OBJECT
public:
    explicit MComboBox(QGraphicsItem *parent = nullptr);
    ~MComboBox() override;

    MComboBoxModel *model();
    const MComboBoxModel *model() const;

    QString title() const;
    void setTitle(const QString &title);

    void addItem(const QString &text);
    void addItems(const QStringList &texts);
    void insertItem(int index, const QString &text);
    void removeItem(int index);
    void setItemText(int index, const QString &text);
    QString itemText(int index) const;
    int count() const;
    void clear();

    int currentIndex() const;
    QString currentText() const;

    bool isPopupVisible() const;
    // The open list, for tests and the window; null while closed.
    MComboBoxPopup *popup() const;

public Q_SLOTS:
    void setCurrentIndex(int index);
    void showPopup();
    void hidePopup();
    void click();

Q_SIGNALS:
    void currentIndexChanged(int index);
    void clicked();

protected:
    void updateData(const QList<const char *> &modifications) override;
    // A pan that takes the pointer over releases the choice.
    void ungrabMouseEvent(QEvent *event) override;

private:
    struct Private;
    Private *const d;
};

// The list a combo box opens: covers the scene with a dim layer and shows the
// entries in a panel that scrolls by dragging or the wheel. A screen reader
// walks the entries as its items: the one the keys are on has the focus, the
// current choice is selected, and pressing one chooses it as a tap does.
class MComboBoxPopup : public QGraphicsWidget, public MAccessibleCells
{
    Q_OBJECT
public:
    MComboBoxPopup(MComboBox *comboBox, const QRectF &area);
    ~MComboBoxPopup() override;

    // Where entry `index` is drawn now, in scene coordinates (empty when scrolled away).
    QRectF entrySceneRect(int index) const;
    void scrollToEntry(int index);
    // The entry the keys move over (Return or Space chooses it).
    int highlightedEntry() const;
    MComboBox *comboBox() const;

    int accessibleCellCount() const override;
    QString accessibleCellName(int cell) const override;
    QRectF accessibleCellRect(int cell) const override;
    bool isAccessibleCellCurrent(int cell) const override;
    bool isAccessibleCellSelected(int cell) const override;
    void activateAccessibleCell(int cell) override;
    QString accessibleCellsName() const override;

Q_SIGNALS:
    void entryChosen(int index);
    void dismissed();

protected:
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void wheelEvent(QGraphicsSceneWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRectF panelRect() const;
    int entryAt(const QPointF &pos) const;
    void highlight(int index);
    bool typeAhead(const QString &text);
    struct Private;
    Private *const d;
};

class MComboBoxStyle : public MWidgetStyle
{
    Q_OBJECT
public:
    QColor titleColor() const;
    QFont titleFont() const;
    QColor valueColor() const;
    QFont valueFont() const;
    QString indicatorImage() const;
};
M_STYLE_CONTAINER(MComboBoxStyle)

class MComboBoxView : public MWidgetView
{
    Q_OBJECT
    M_VIEW(MComboBoxModel, MComboBoxStyle)
public:
    explicit MComboBoxView(MComboBox *controller);
    ~MComboBoxView() override;

    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

protected:
    void updateData(const QList<const char *> &modifications) override;
    void drawContents(QPainter *painter, const QStyleOptionGraphicsItem *option) const override;

private:
    void updateMode();
};

#endif
