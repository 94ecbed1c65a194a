#ifndef MSTYLABLEWIDGET_H
#define MSTYLABLEWIDGET_H

#include "mwidgetcontroller.h"
#include "mwidgetview.h"

// A controller whose look is only its style (background, margins, size); its
// content is whatever layout or children it is given.
class MStylableWidget : public MWidgetController
{
    Q_OBJECT
public:
    explicit MStylableWidget(QGraphicsItem *parent = nullptr);
    ~MStylableWidget() override;
};

class MStylableWidgetView : public MWidgetView
{
    Q_OBJECT
public:
    explicit MStylableWidgetView(MStylableWidget *controller);
};

#endif
