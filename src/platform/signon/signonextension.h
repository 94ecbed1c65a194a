#ifndef QUIBO_SIGNONEXTENSION_H
#define QUIBO_SIGNONEXTENSION_H

#include <SignOn/ExtensionInterface>

#include <QObject>

// The signond extension "quibo": its access control manager and its secrets
// storage, each offered only when signond's configuration names "quibo" for
// it (AccessControlManager, SecretsStorage in [SecureStorage]). Unnamed,
// signond would take them for every client as the first it finds.
//
// The access policy is the installed file, owned and writable by root only.
// The tests' build of the module reads $QUIBO_SIGNON_POLICY instead, owned
// by the user; the installed module has no such switch.
class SignonExtension : public QObject, public SignOn::ExtensionInterface3
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.quibo.SignOnExtension/1.0")
    Q_INTERFACES(SignOn::ExtensionInterface SignOn::ExtensionInterface2 SignOn::ExtensionInterface3)
public:
    SignonExtension();

    SignOn::AbstractSecretsStorage *secretsStorage(QObject *parent = nullptr) const override;
    SignOn::AbstractAccessControlManager *accessControlManager(QObject *parent = nullptr) const override;

    static QString policyFile();
    // Who alone may change the policy file.
    static uint policyOwner();
};

#endif
