#include "signonextension.h"

#include "coreimages.h"
#include "signonaccesscontrol.h"
#include "signondconfig.h"
#include "signonpolicy.h"
#include "signonsecretsstorage.h"
#include "signontokenidentities.h"

#include <unistd.h>

namespace {
const QString Name = QStringLiteral("quibo");
}

SignonExtension::SignonExtension()
{
    setObjectName(Name);
    // signond holds every client's secrets in the clear while it works; it
    // reads its clients' /proc entries, and nobody needs to read its own.
    keepAwayFromDebuggers();
}

QString SignonExtension::policyFile()
{
#ifdef QUIBO_SIGNON_TEST_SWITCHES
    const QString path = qEnvironmentVariable("QUIBO_SIGNON_POLICY");
    if (!path.isEmpty())
        return path;
#endif
    return QString::fromUtf8(QUIBO_SIGNON_POLICY_FILE);
}

uint SignonExtension::policyOwner()
{
#ifdef QUIBO_SIGNON_TEST_SWITCHES
    return geteuid();
#else
    return 0;
#endif
}

SignOn::AbstractSecretsStorage *SignonExtension::secretsStorage(QObject *parent) const
{
    // signond takes the first extension that offers a piece it was not told
    // about: other clients' secrets stay where they are unless we are named.
    if (!SignondConfig::names(QStringLiteral("SecretsStorage"), Name))
        return nullptr;
    return new SignonSecretsStorage(parent);
}

SignOn::AbstractAccessControlManager *SignonExtension::accessControlManager(QObject *parent) const
{
    if (!SignondConfig::names(QStringLiteral("AccessControlManager"), Name))
        return nullptr;
    const SignonPolicy policy = SignonPolicy::load(policyFile(), policyOwner());
    auto *control = new SignonAccessControl(policy, parent);
    (new SignonTokenIdentities(policy, control))->publish();
    return control;
}
