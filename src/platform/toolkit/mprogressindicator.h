/*
 * Declares a progress display split into model, controller, style and views. Callers use the
 * controller, whose slots keep the value within the range before it reaches the model. The shared
 * view base owns the animation and the fraction, and the two concrete views add a size and a
 * drawing.
 */
#ifndef MPROGRESSINDICATOR_H
#define MPROGRESSINDICATOR_H

#include "mwidgetcontroller.h"
#include "mwidgetmodel.h"
#include "mwidgetstyle.h"
#include "mwidgetview.h"

// Plain storage without checks between the members; the rule that the value lies within the range
// is kept by MProgressIndicator, so writing here directly goes round it.
class MProgressIndicatorModel : public MWidgetModel
{
    Q_OBJECT
public:
    explicit MProgressIndicatorModel(QObject *parent = nullptr);
    ~MProgressIndicatorModel() override;

    int minimum() const;
    void setMinimum(int minimum);
    int maximum() const;
    void setMaximum(int maximum);
    int value() const;
    void setValue(int value);
    bool unknownDuration() const;
    void setUnknownDuration(bool unknown);

private:
    struct Private;
    Private *const d;
};

// Progress as a bar, or a spinner. With an unknown duration it animates while shown.
class MProgressIndicator : public MWidgetController
{
    Q_OBJECT
public:
    static const QString spinnerType;
    static const QString barType;

    // The default view type (also an empty one) is the spinner.
    explicit MProgressIndicator(QGraphicsItem *parent = nullptr, const QString &viewType = spinnerType);
    ~MProgressIndicator() override;

    MProgressIndicatorModel *model();
    const MProgressIndicatorModel *model() const;

    int minimum() const;
    int maximum() const;
    int value() const;
    bool unknownDuration() const;
    // The view's animation runs (unknown duration, shown in a scene).
    bool isAnimating() const;

public Q_SLOTS:
    void setRange(int minimum, int maximum);
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setValue(int value);
    void setUnknownDuration(bool unknown);
    // Goes back to the minimum; the range and the unknown duration flag stay as they are.
    void reset();

Q_SIGNALS:
    // Carries the clamped value, and also comes when a new range forces the value to change.
    void valueChanged(int value);
};

class MProgressIndicatorStyle : public MWidgetStyle
{
    Q_OBJECT
public:
    QColor progressColor() const;
    QColor trackColor() const;
    // Milliseconds per turn of the spinner (or sweep of the bar).
    int period() const;
};
M_STYLE_CONTAINER(MProgressIndicatorStyle)

class QVariantAnimation;

// Has no drawing of its own; it gives subclasses phase() for an unknown duration and fraction()
// for a known one.
class MProgressIndicatorView : public MWidgetView
{
    Q_OBJECT
    M_VIEW(MProgressIndicatorModel, MProgressIndicatorStyle)
public:
    explicit MProgressIndicatorView(MProgressIndicator *controller);
    ~MProgressIndicatorView() override;

    bool isAnimating() const;
    // 0..1 through the current turn.
    qreal phase() const;
    // Hears of visibility and scene changes, on which the animation depends.
    void notifyItemChange(QGraphicsItem::GraphicsItemChange change, const QVariant &value) override;

protected:
    void setupModel() override;
    void updateData(const QList<const char *> &modifications) override;
    void applyStyle() override;
    // Done share of the range from 0 to 1; 0 when the range is empty.
    qreal fraction() const;

private:
    void updateAnimation();
    // A child of the view, which deletes it.
    QVariantAnimation *m_animation;
};

class MSpinnerView : public MProgressIndicatorView
{
    Q_OBJECT
public:
    explicit MSpinnerView(MProgressIndicator *controller);
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;

protected:
    void drawContents(QPainter *painter, const QStyleOptionGraphicsItem *option) const override;
};

class MProgressBarView : public MProgressIndicatorView
{
    Q_OBJECT
public:
    explicit MProgressBarView(MProgressIndicator *controller);
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;

protected:
    void drawContents(QPainter *painter, const QStyleOptionGraphicsItem *option) const override;
};

#endif
