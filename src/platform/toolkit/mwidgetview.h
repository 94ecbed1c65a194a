#ifndef MWIDGETVIEW_H
#define MWIDGETVIEW_H

#include <QGraphicsItem>
#include <QObject>

#include "mwidgetstyle.h"

class MWidgetController;
class MWidgetModel;
class QPainter;
class QStyleOptionGraphicsItem;
class QGraphicsSceneMouseEvent;
class QGraphicsSceneResizeEvent;
class QGraphicsSceneHoverEvent;
class QKeyEvent;
class QFocusEvent;
class QInputMethodEvent;

// The look and the input handling of a controller. Model changes arrive
// synchronously in updateData(); style changes in applyStyle().
class MWidgetView : public QObject
{
    Q_OBJECT
public:
    explicit MWidgetView(MWidgetController *controller);
    ~MWidgetView() override;

    static const char *staticStyleType() { return "MWidgetStyle"; }

    void setModel(MWidgetModel *model);
    MWidgetModel *model();
    const MWidgetModel *model() const;

    virtual QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const;
    virtual QRectF boundingRect() const;
    virtual QPainterPath shape() const;
    virtual void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget);

    // Input delivered by the controller; the defaults ignore the event.
    virtual void mousePressEvent(QGraphicsSceneMouseEvent *event);
    virtual void mouseMoveEvent(QGraphicsSceneMouseEvent *event);
    virtual void mouseReleaseEvent(QGraphicsSceneMouseEvent *event);
    virtual void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event);
    virtual void keyPressEvent(QKeyEvent *event);
    virtual void keyReleaseEvent(QKeyEvent *event);
    virtual void inputMethodEvent(QInputMethodEvent *event);
    virtual QVariant inputMethodQuery(Qt::InputMethodQuery query) const;
    virtual void focusInEvent(QFocusEvent *event);
    virtual void focusOutEvent(QFocusEvent *event);
    virtual void hoverEnterEvent(QGraphicsSceneHoverEvent *event);
    virtual void hoverLeaveEvent(QGraphicsSceneHoverEvent *event);
    virtual void resizeEvent(QGraphicsSceneResizeEvent *event);
    virtual void changeEvent(QEvent *event);
    virtual void notifyItemChange(QGraphicsItem::GraphicsItemChange change, const QVariant &value);

    MWidgetStyleContainer &style();
    const MWidgetStyleContainer &style() const;

    // Re-reads the style (name or mode changed) and asks for a new layout and paint.
    void styleChanged();

protected Q_SLOTS:
    virtual void updateData(const QList<const char *> &modifications);

protected:
    // Called when the model is set: show all of it.
    virtual void setupModel();
    virtual void applyStyle();
    virtual MWidgetStyleContainer *createStyleContainer() const;

    virtual void drawBackground(QPainter *painter, const QStyleOptionGraphicsItem *option) const;
    virtual void drawContents(QPainter *painter, const QStyleOptionGraphicsItem *option) const;
    virtual void drawForeground(QPainter *painter, const QStyleOptionGraphicsItem *option) const;
    // Where the keyboard focus frame goes, in the controller's coordinates;
    // empty for a view that shows the focus in a look of its own.
    virtual QRectF focusFrameRect() const;

    // Rectangle inside margins and paddings, in the controller's coordinates.
    QRectF contentsRect() const;
    void update();
    void updateGeometry();

    MWidgetController *controller;

private:
    struct Private;
    Private *const d;
};

// Typed model() and style() for a view of MODEL with STYLE.
#define M_VIEW(MODEL, STYLE)                                                               \
public:                                                                                    \
    static const char *staticStyleType() { return #STYLE; }                                \
    MODEL *model() { return static_cast<MODEL *>(MWidgetView::model()); }                  \
    const MODEL *model() const { return static_cast<const MODEL *>(MWidgetView::model()); } \
    STYLE##Container &style() { return static_cast<STYLE##Container &>(MWidgetView::style()); } \
    const STYLE##Container &style() const                                                  \
    {                                                                                      \
        return static_cast<const STYLE##Container &>(MWidgetView::style());                \
    }                                                                                      \
                                                                                           \
protected:                                                                                 \
    MWidgetStyleContainer *createStyleContainer() const override { return new STYLE##Container; } \
                                                                                           \
private:

#endif
