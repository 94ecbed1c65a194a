/*
 * Declares a separator split into model, controller, style and view. The orientation is stored
 * once, in the model; the controller's accessors pass through to it and the view reads it when
 * working out its size. The style type adds nothing to the base style but gives separators a type
 * of their own.
 */
#ifndef MSEPARATOR_H
#define MSEPARATOR_H

#include "mwidgetcontroller.h"
#include "mwidgetmodel.h"
#include "mwidgetstyle.h"
#include "mwidgetview.h"

class MSeparatorModel : public MWidgetModel
{
    Q_OBJECT
public:
    explicit MSeparatorModel(QObject *parent = nullptr);
    ~MSeparatorModel() override;

    Qt::Orientation orientation() const;
    void setOrientation(Qt::Orientation orientation);

private:
    Qt::Orientation m_orientation = Qt::Horizontal;
};

// A line between items, or, styled without a colour, an empty gap: its
// thickness comes from the style (preferred-height, or preferred-width when vertical).
class MSeparator : public MWidgetController
{
    Q_OBJECT
public:
    explicit MSeparator(QGraphicsItem *parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);
    ~MSeparator() override;

    // Hides the base class accessor to return the separator's own model type, which the
    // constructor creates.
    MSeparatorModel *model();
    const MSeparatorModel *model() const;

    Qt::Orientation orientation() const;
    void setOrientation(Qt::Orientation orientation);
};

class MSeparatorStyle : public MWidgetStyle
{
    Q_OBJECT
};
M_STYLE_CONTAINER(MSeparatorStyle)

class MSeparatorView : public MWidgetView
{
    Q_OBJECT
    M_VIEW(MSeparatorModel, MSeparatorStyle)
public:
    explicit MSeparatorView(MSeparator *controller);
    ~MSeparatorView() override;

    // The constraint has no effect on the result.
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;

protected:
    void updateData(const QList<const char *> &modifications) override;
};

#endif
