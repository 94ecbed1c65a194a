#ifndef QUIBOACCOUNTWIDGET_H
#define QUIBOACCOUNTWIDGET_H

#include "mwidgetcontroller.h"
#include "mwidgetstyle.h"

class QuiboAccountSetupContext;
class QuiboAccountWidgetModel;

// The sign-in page content for a new account.
class QuiboAccountWidget : public MWidgetController
{
    Q_OBJECT
public:
    QuiboAccountWidget(QuiboAccountSetupContext *setupContext, QGraphicsItem *parent = nullptr);
    ~QuiboAccountWidget() override;

    QuiboAccountSetupContext *setupContext() const;
    bool registrationFlag() const;
    void setRegistrationFlag(bool flag);

    QuiboAccountWidgetModel *model();
    const QuiboAccountWidgetModel *model() const;

private:
    struct Private;
    Private *const d;
};

class QuiboAccountWidgetStyle : public MWidgetStyle
{
    Q_OBJECT
};

M_STYLE_CONTAINER(QuiboAccountWidgetStyle)

#endif
