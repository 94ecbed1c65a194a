#ifndef QUIBO_SIGNONEXTENSION_H
#define QUIBO_SIGNONEXTENSION_H

#include <SignOn/ExtensionInterface>

#include <QObject>

// The signond extension "quibo": its access control manager and its secrets
// storage. signond picks them when its configuration names "quibo" for
// AccessControlManager and SecretsStorage ([SecureStorage] group), or, with
// no name given, as the first extension that offers them.
//
// The access policy is read from $QUIBO_SIGNON_POLICY, else from the
// installed policy file.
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
};

#endif
