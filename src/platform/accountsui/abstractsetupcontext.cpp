#include "abstractsetupcontext.h"

namespace AccountsUI {

struct AbstractSetupContext::Private {
    Accounts::Account *account;
    SetupType type;
};

AbstractSetupContext::AbstractSetupContext(Accounts::Account *account, SetupType type, QObject *parent)
    : QObject(parent)
    , d(new Private{account, type})
{
    // Queued connections need the registered type to copy the code carried by error().
    qRegisterMetaType<AccountsUI::ErrorCode>("AccountsUI::ErrorCode");
}

AbstractSetupContext::~AbstractSetupContext()
{
    delete d;
}

Accounts::Account *AbstractSetupContext::account() const
{
    return d->account;
}

void AbstractSetupContext::setAccount(Accounts::Account *account)
{
    d->account = account;
}

SetupType AbstractSetupContext::setupType() const
{
    return d->type;
}

// Saves nothing itself; a subclass with data to save must override it.
void AbstractSetupContext::store()
{
    Q_EMIT stored();
}

void AbstractSetupContext::abort()
{
}

void AbstractSetupContext::validate()
{
    Q_EMIT validated();
}

AbstractAccountSetupContext::AbstractAccountSetupContext(Accounts::Account *account, SetupType type,
                                                         QObject *parent)
    : AbstractSetupContext(account, type, parent)
{
}

AbstractAccountSetupContext::~AbstractAccountSetupContext() = default;

} // namespace AccountsUI
