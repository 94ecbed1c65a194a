/*
 * Controller of the sign-in page that holds the setup context and the flag telling a registration
 * from a sign-in, and creates the model which the view fills before it asks the context to
 * validate.
 */
#include "quiboaccountwidget.h"

#include "quiboaccountwidgetmodel.h"

#include "mclassregistry.h"
#include "mlocale.h"

struct QuiboAccountWidget::Private {
    AbstractQuiboSetupContext *setupContext;
    bool registrationFlag = false;
};

QuiboAccountWidget::QuiboAccountWidget(AbstractQuiboSetupContext *setupContext, QGraphicsItem *parent)
    : MWidgetController(new QuiboAccountWidgetModel, parent)
    , d(new Private{setupContext})
{
    // The view reads this direction back to align its field labels.
    setLayoutDirection(MLocale::directionForText(qtTrId("qtn_quib_username")));
}

QuiboAccountWidget::~QuiboAccountWidget()
{
    delete d;
}

AbstractQuiboSetupContext *QuiboAccountWidget::setupContext() const
{
    return d->setupContext;
}

bool QuiboAccountWidget::registrationFlag() const
{
    return d->registrationFlag;
}

void QuiboAccountWidget::setRegistrationFlag(bool flag)
{
    d->registrationFlag = flag;
}

QuiboAccountWidgetModel *QuiboAccountWidget::model()
{
    // The cast holds because the constructor hands the base class a QuiboAccountWidgetModel.
    return static_cast<QuiboAccountWidgetModel *>(MWidgetController::model());
}

const QuiboAccountWidgetModel *QuiboAccountWidget::model() const
{
    return static_cast<const QuiboAccountWidgetModel *>(MWidgetController::model());
}

M_REGISTER_WIDGET_NO_CREATE(QuiboAccountWidget)
M_REGISTER_STYLE(QuiboAccountWidgetStyle)
