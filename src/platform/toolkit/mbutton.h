#ifndef MBUTTON_H
#define MBUTTON_H

#include "mwidgetcontroller.h"
#include "mwidgetmodel.h"
#include "mwidgetstyle.h"
#include "mwidgetview.h"

class MButtonModel : public MWidgetModel
{
    Q_OBJECT
public:
    explicit MButtonModel(QObject *parent = nullptr);
    ~MButtonModel() override;

    QString text() const;
    void setText(const QString &text);
    QString iconID() const;
    void setIconID(const QString &id);
    bool checkable() const;
    void setCheckable(bool checkable);
    bool checked() const;
    void setChecked(bool checked);
    // The pointer (or key) holds the button down.
    bool down() const;
    void setDown(bool down);

private:
    struct Private;
    Private *const d;
};

class MButton : public MWidgetController
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(bool checkable READ isCheckable WRITE setCheckable)
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked NOTIFY toggled)
public:
    explicit MButton(QGraphicsItem *parent = nullptr);
    explicit MButton(const QString &text, QGraphicsItem *parent = nullptr);
    // Shows an existing model (takes ownership of it).
    explicit MButton(QGraphicsItem *parent, MButtonModel *model);
    ~MButton() override;

    static const QString switchType;

    MButtonModel *model();
    const MButtonModel *model() const;

    QString text() const;
    void setText(const QString &text);
    QString iconID() const;
    void setIconID(const QString &id);
    bool isCheckable() const;
    void setCheckable(bool checkable);
    bool isChecked() const;
    bool isDown() const;
    void setDown(bool down);

public Q_SLOTS:
    void setChecked(bool checked);
    // As a tap: toggles a checkable button, then emits clicked().
    void click();

Q_SIGNALS:
    void clicked(bool checked = false);
    void toggled(bool checked);
    void pressed();
    void released();

protected:
    void setupModel() override;
    void updateData(const QList<const char *> &modifications) override;

private:
    struct Private;
    Private *const d;
};

class MButtonStyle : public MWidgetStyle
{
    Q_OBJECT
public:
    QSizeF iconSize() const;
    // Switch look: the track when on, and the knob.
    QColor checkedColor() const;
    QColor thumbColor() const;
};
M_STYLE_CONTAINER(MButtonStyle)

class MButtonView : public MWidgetView
{
    Q_OBJECT
    M_VIEW(MButtonModel, MButtonStyle)
public:
    explicit MButtonView(MButton *controller);
    ~MButtonView() override;

    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

protected:
    void setupModel() override;
    void updateData(const QList<const char *> &modifications) override;
    void drawContents(QPainter *painter, const QStyleOptionGraphicsItem *option) const override;
    MButton *button() const;
    // The colour of the text (and glyphs) on the plate.
    virtual QColor textColor() const;

private:
    void updateMode();
    struct Private;
    Private *const d;
};

// A two-state switch: a track with a knob at the off or the on end.
class MButtonSwitchView : public MButtonView
{
    Q_OBJECT
public:
    explicit MButtonSwitchView(MButton *controller);
    ~MButtonSwitchView() override;

    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;

protected:
    void drawBackground(QPainter *painter, const QStyleOptionGraphicsItem *option) const override;
    void drawContents(QPainter *painter, const QStyleOptionGraphicsItem *option) const override;
};

// A secondary button: only an outline and its text, in the style's
// "outline-color" (else its background colour), so that it stands back from
// the plain buttons beside it. View type "outline".
class MButtonOutlineView : public MButtonView
{
    Q_OBJECT
public:
    explicit MButtonOutlineView(MButton *controller);
    ~MButtonOutlineView() override;

    static const QString viewType;

protected:
    void drawBackground(QPainter *painter, const QStyleOptionGraphicsItem *option) const override;
    QColor textColor() const override;

private:
    QColor outlineColor() const;
};

#endif
