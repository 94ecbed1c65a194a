#ifndef ACCOUNTSUI_ABSTRACTSETUPCONTEXT_H
#define ACCOUNTSUI_ABSTRACTSETUPCONTEXT_H

#include "accountsuicommon.h"

#include <QObject>

class QGraphicsItem;
class QGraphicsWidget;
namespace Accounts {
class Account;
}

namespace AccountsUI {

// One account being set up or edited. The framework asks it for the page
// content, calls store() when the account should be saved, and follows its
// signals.
class AbstractSetupContext : public QObject
{
    Q_OBJECT
public:
    AbstractSetupContext(Accounts::Account *account, SetupType type, QObject *parent = nullptr);
    ~AbstractSetupContext() override;

    // A new account's context may be made before its account: the process
    // makes the account once the first page is on screen and hands it over
    // here, before any press on the page is acted on. Null until then.
    Accounts::Account *account() const;
    void setAccount(Accounts::Account *account);
    SetupType setupType() const;

public Q_SLOTS:
    virtual void store();
    virtual void abort();
    virtual void validate();
    virtual QGraphicsWidget *widget(QGraphicsItem *parent = nullptr) = 0;

Q_SIGNALS:
    void validating();
    void validated();
    void stored();
    void error(AccountsUI::ErrorCode code, const QString &message);

private:
    struct Private;
    Private *const d;
};

class AbstractAccountSetupContext : public AbstractSetupContext
{
    Q_OBJECT
public:
    AbstractAccountSetupContext(Accounts::Account *account, SetupType type, QObject *parent = nullptr);
    ~AbstractAccountSetupContext() override;
};

} // namespace AccountsUI

#endif
