#ifndef CREDENTIALSSTOREJOB_H
#define CREDENTIALSSTOREJOB_H

#include <QObject>
#include <QString>

#include <memory>

class SecretText;

namespace SignOn {
class Error;
}

// Stores a new account's name and password in signond as an identity that
// only the Quibo token may use: one result within the sign-on store's limit.
// What signond stores for an account that is not saved (the job timed out,
// or was discarded) is removed again.
class CredentialsStoreJob : public QObject
{
    Q_OBJECT
public:
    explicit CredentialsStoreJob(QObject *parent);
    ~CredentialsStoreJob() override;

    // The token the identities are stored under, theirs alone.
    static QString accessToken();

    // Reads the password once; the copy handed to libsignon is overwritten
    // when the identity that shares it is gone.
    void start(const QString &userName, const SecretText &password);
    // The account is not saved: what was stored goes, now or when it arrives.
    void discard();
    // Until signond has answered and what is not wanted is removed, within
    // the sign-on store's limit; for a process about to end.
    void settle();

Q_SIGNALS:
    // Once: the identity's id, or 0 with what went wrong.
    void finished(quint32 id, const SignOn::Error &error);

private:
    void onStored(quint32 id);
    void onError(const SignOn::Error &error);
    void remove();
    void checkSettled();

    struct Private;
    std::unique_ptr<Private> d;
};

#endif
