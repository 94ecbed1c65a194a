#include "quiboaccounteditwidget.h"

#include "quiboaccounteditwidgetmodel.h"
#include "quiboaccountsettingsstore.h"
#include "abstractquibosetupcontext.h"

#include "mclassregistry.h"

struct QuiboAccountEditWidget::Private {
    AbstractQuiboSetupContext *setupContext;
    QuiboAccountSettingsStore *store;
};

QuiboAccountEditWidget::QuiboAccountEditWidget(AbstractQuiboSetupContext *setupContext, QGraphicsItem *parent)
    : MWidgetController(new QuiboAccountEditWidgetModel, parent)
    , d(new Private{setupContext, new QuiboAccountSettingsStore})
{
    model()->setScreenName(setupContext->nickname());
    if (!setupContext->accountEnabled())
        model()->setIsAccountEnabled(false);
    d->store->setAccountPath(setupContext->tmcUid());
}

QuiboAccountEditWidget::~QuiboAccountEditWidget()
{
    delete d->store;
    delete d;
}

AbstractQuiboSetupContext *QuiboAccountEditWidget::setupContext() const
{
    return d->setupContext;
}

QuiboAccountSettingsStore *QuiboAccountEditWidget::settingsStore() const
{
    return d->store;
}

bool QuiboAccountEditWidget::telephoneValue() const
{
    return model()->telephoneValue();
}

QuiboAccountEditWidgetModel *QuiboAccountEditWidget::model()
{
    return static_cast<QuiboAccountEditWidgetModel *>(MWidgetController::model());
}

const QuiboAccountEditWidgetModel *QuiboAccountEditWidget::model() const
{
    return static_cast<const QuiboAccountEditWidgetModel *>(MWidgetController::model());
}

M_REGISTER_STYLE(QuiboAccountEditWidgetStyle)
