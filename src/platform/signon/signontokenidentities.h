#ifndef QUIBO_SIGNONTOKENIDENTITIES_H
#define QUIBO_SIGNONTOKENIDENTITIES_H

#include "signonpolicy.h"

#include <QDBusContext>
#include <QList>
#include <QObject>

// signond lists identities to its keychain widget only, and then all of
// them: a program needs only the ids of the identities of its own token, to
// clear away those it made and no longer names. This object answers that on
// signond's own connection, to a process the policy gives the token, with
// ids only (no name, caption or secret).
class SignonTokenIdentities : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quibo.SignOn.TokenIdentities")
public:
    static const char *path();
    static const char *interface();

    SignonTokenIdentities(const SignonPolicy &policy, QObject *parent);
    // Offers it on the connection signond serves on.
    void publish();

    // The ids of the identities that `token` owns or whose access list
    // names it, from signond's database at `databasePath`; false when it
    // cannot be read.
    static bool identitiesOf(const QString &databasePath, const QString &token, QList<uint> *ids);

public Q_SLOTS:
    Q_SCRIPTABLE QList<uint> IdentitiesOf(const QString &token);

private:
    SignonPolicy m_policy;
};

#endif
