/*
 * Hands account, setup type and parent to the framework's base context and adds no state of its
 * own.
 */
#include "abstractquibosetupcontext.h"

AbstractQuiboSetupContext::AbstractQuiboSetupContext(Accounts::Account *account, AccountsUI::SetupType type,
                                                     QObject *parent)
    : AccountsUI::AbstractAccountSetupContext(account, type, parent)
{
}

AbstractQuiboSetupContext::~AbstractQuiboSetupContext() = default;
