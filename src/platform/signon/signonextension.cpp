/*
 * Hands signond the two objects it asks of an extension, a new secrets storage and a new access
 * control manager, the latter built on a policy that is read from disk at each call.
 */
#include "signonextension.h"

#include "signonaccesscontrol.h"
#include "signonpolicy.h"
#include "signonsecretsstorage.h"

SignonExtension::SignonExtension()
{
    setObjectName(QStringLiteral("quibo"));
}

QString SignonExtension::policyFile()
{
    const QString path = qEnvironmentVariable("QUIBO_SIGNON_POLICY");
    return path.isEmpty() ? QStringLiteral(QUIBO_SIGNON_POLICY_FILE) : path;
}

SignOn::AbstractSecretsStorage *SignonExtension::secretsStorage(QObject *parent) const
{
    return new SignonSecretsStorage(parent);
}

SignOn::AbstractAccessControlManager *SignonExtension::accessControlManager(QObject *parent) const
{
    return new SignonAccessControl(SignonPolicy::load(policyFile()), parent);
}
