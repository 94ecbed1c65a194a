#ifndef MLISTITEM_H
#define MLISTITEM_H

#include "mwidgetcontroller.h"
#include "mwidgetstyle.h"
#include "mwidgetview.h"

class MImageWidget;
class MLabel;

// A pressable row: it shows the style's "pressed" mode while held, "selected"
// while highlighted (a chosen list row), and reports taps. Its content is
// whatever layout it is given.
class MListItem : public MWidgetController
{
    Q_OBJECT
public:
    explicit MListItem(QGraphicsItem *parent = nullptr);
    ~MListItem() override;

    bool isDown() const;
    bool isHighlighted() const;
    void setHighlighted(bool highlighted);

public Q_SLOTS:
    void click();
    void longPress();

Q_SIGNALS:
    void clicked();
    void longPressed();

protected:
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;
    // A pan that takes the press over (the viewport grabs the mouse) lets the row go.
    void ungrabMouseEvent(QEvent *event) override;

private:
    friend class MListItemView;
    void setDown(bool down);
    struct Private;
    Private *const d;
};

class MListItemView : public MWidgetView
{
    Q_OBJECT
public:
    explicit MListItemView(MListItem *controller);
    ~MListItemView() override;

    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    // Return, Enter, Space and Select press the row.
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void updateMode();

private:
    struct Private;
    Private *const d;
};

// A list row in one of four fixed arrangements of icon, title and subtitle.
// The layout is built the first time the item is shown or measured, by
// createLayout(), which subclasses may replace.
class MBasicListItem : public MListItem
{
    Q_OBJECT
public:
    enum ItemStyle {
        SingleTitle = 0,
        TitleWithSubtitle = 1,
        IconWithTitle = 2,
        IconWithTitleAndSubtitle = 3
    };
    Q_ENUM(ItemStyle)

    explicit MBasicListItem(ItemStyle style = SingleTitle, QGraphicsItem *parent = nullptr);
    ~MBasicListItem() override;

    ItemStyle itemStyle() const;
    // Rebuilds the layout when it exists already.
    void setItemStyle(ItemStyle style);

    QString title() const;
    void setTitle(const QString &title);
    QString subtitle() const;
    void setSubtitle(const QString &subtitle);

    // Created on first use, owned by the item.
    MImageWidget *imageWidget();
    // Takes ownership; the previous image widget is deleted.
    void setImageWidget(MImageWidget *imageWidget);
    MLabel *titleLabelWidget();
    MLabel *subtitleLabelWidget();

protected:
    virtual QGraphicsLayout *createLayout();
    void initLayout();
    void polishEvent() override;
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;

private:
    struct Private;
    Private *const d;
};

#endif
