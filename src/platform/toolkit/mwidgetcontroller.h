#ifndef MWIDGETCONTROLLER_H
#define MWIDGETCONTROLLER_H

#include "mwidget.h"

class MWidgetModel;
class MWidgetView;

// A widget split into controller (this), model (data) and view (look and
// input). The view is built by the theme from the class registry the first time
// it is needed, unless one was set with setView().
class MWidgetController : public MWidget
{
    Q_OBJECT
    Q_PROPERTY(QString styleName READ styleName WRITE setStyleName)
    Q_PROPERTY(QString viewType READ viewType WRITE setViewType)
public:
    explicit MWidgetController(QGraphicsItem *parent = nullptr);
    // Takes ownership of `model` (a plain MWidgetModel when null).
    explicit MWidgetController(MWidgetModel *model, QGraphicsItem *parent = nullptr);
    ~MWidgetController() override;

    MWidgetModel *model();
    const MWidgetModel *model() const;
    // Takes ownership; the previous model is deleted.
    void setModel(MWidgetModel *model);

    // Takes ownership; the previous view is deleted.
    void setView(MWidgetView *view);
    const MWidgetView *view() const;

    void setStyleName(const QString &name);
    QString styleName() const;

    static const QString defaultType;
    void setViewType(const QString &type);
    QString viewType() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Has the focus, got it otherwise than by a tap or click, and the
    // keyboard is in use: the view then draws the focus frame, so a keyboard
    // user sees where keys go.
    bool isFocusShown() const;

    // Why the widget cannot be used while it is disabled, for a user who
    // tries it anyway: a tap on it (or on what it holds) and its screen
    // reader action then emit unavailableTapped(), and a screen reader reads
    // the reason with it. Empty: a disabled widget stays silent.
    void setUnavailableReason(const QString &reason);
    QString unavailableReason() const;
    // What a tap does on the widget while it is disabled and has a reason.
    void tapUnavailable();

Q_SIGNALS:
    void styleNameChanged();
    void unavailableTapped();

protected:
    // Called when model members changed, before the view hears of it.
    virtual void updateData(const QList<const char *> &modifications);
    // Called once the model is set (also for a replaced model).
    virtual void setupModel();

    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void changeEvent(QEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private Q_SLOTS:
    void modelModified(const QList<const char *> &modifications);

private:
    MWidgetView *ensureView() const;
    friend class MWidgetView;
    struct Private;
    Private *const d;
};

#endif
