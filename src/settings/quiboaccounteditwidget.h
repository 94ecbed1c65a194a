#ifndef QUIBOACCOUNTEDITWIDGET_H
#define QUIBOACCOUNTEDITWIDGET_H

#include "mwidgetcontroller.h"
#include "mwidgetstyle.h"

class AbstractQuiboSetupContext;
class QuiboAccountSettingsStore;
class QuiboAccountEditWidgetModel;

// The settings page content for an existing account.
class QuiboAccountEditWidget : public MWidgetController
{
    Q_OBJECT
public:
    QuiboAccountEditWidget(AbstractQuiboSetupContext *setupContext, QGraphicsItem *parent = nullptr);
    ~QuiboAccountEditWidget() override;

    AbstractQuiboSetupContext *setupContext() const;
    QuiboAccountSettingsStore *settingsStore() const;
    bool telephoneValue() const;

    QuiboAccountEditWidgetModel *model();
    const QuiboAccountEditWidgetModel *model() const;

private:
    struct Private;
    Private *const d;
};

class QuiboAccountEditWidgetStyle : public MWidgetStyle
{
    Q_OBJECT
};

M_STYLE_CONTAINER(QuiboAccountEditWidgetStyle)

#endif
