#ifndef QUIBOACCOUNTEDITWIDGET_H
#define QUIBOACCOUNTEDITWIDGET_H

#include "mwidgetcontroller.h"
#include "mwidgetstyle.h"

class AbstractQuiboSetupContext;
class QuiboAccountSettingsStore;
class QuiboAccountEditWidgetModel;

// The settings page content for an existing account. It owns the account's
// settings store, starts it, and copies everything the store announces into
// its model; the view shows the model and hands edits to the store.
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

private Q_SLOTS:
    void connectionStateChanged();
    void initFailed();
    void initSucceed();
    void screenNameRetrieved();
    void avatarRetrieved();
    void accountBalanceRetrieved();
    void chatAccessPolicyRetrieved();
    void callAccessPolicyRetrieved();
    void forwardingContactRetrieved();
    void blockedContactsRetrieved();
    void profileInfoRetrieved();

private:
    bool connectionUsable() const;
    struct Private;
    Private *const d;
};

class QuiboAccountEditWidgetStyle : public MWidgetStyle
{
    Q_OBJECT
};

M_STYLE_CONTAINER(QuiboAccountEditWidgetStyle)

#endif
