/*
 * Declares the controller that joins a setup context, a typed model and a registration flag for
 * the view, plus the style class the view is declared with.
 */
#ifndef QUIBOACCOUNTWIDGET_H
#define QUIBOACCOUNTWIDGET_H

#include "mwidgetcontroller.h"
#include "mwidgetstyle.h"

class AbstractQuiboSetupContext;
class QuiboAccountWidgetModel;

// The sign-in page content for a new account.
class QuiboAccountWidget : public MWidgetController
{
    Q_OBJECT
public:
    QuiboAccountWidget(AbstractQuiboSetupContext *setupContext, QGraphicsItem *parent = nullptr);
    ~QuiboAccountWidget() override;

    // The view tests this for null before calling it.
    AbstractQuiboSetupContext *setupContext() const;
    bool registrationFlag() const;
    // Set before a validation starts, because the view's handlers read it when the context
    // answers.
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
