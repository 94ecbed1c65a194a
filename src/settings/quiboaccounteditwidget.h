#ifndef QUIBOACCOUNTEDITWIDGET_H
#define QUIBOACCOUNTEDITWIDGET_H

#include "mwidgetcontroller.h"
#include "mwidgetstyle.h"

class QuiboAccountSetupContext;
class QuiboAccountSettingsStore;
class QuiboAccountEditWidgetModel;

// The settings page content for an existing account.
class QuiboAccountEditWidget : public MWidgetController
{
    Q_OBJECT
public:
    QuiboAccountEditWidget(QuiboAccountSetupContext *setupContext, QGraphicsItem *parent = nullptr);
    ~QuiboAccountEditWidget() override;

    QuiboAccountSetupContext *setupContext() const;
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
