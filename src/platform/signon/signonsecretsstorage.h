#ifndef QUIBO_SIGNONSECRETSSTORAGE_H
#define QUIBO_SIGNONSECRETSSTORAGE_H

#include <SignOn/AbstractSecretsStorage>

#include <QString>

// signond's secrets at rest: every record sealed (XChaCha20-Poly1305) under
// a key kept in a file of its own, bound to the identity (and method) it
// belongs to. The database and its folder are closed to everybody else
// (0700/0600), the key file too (0600). A key that cannot be read, or a
// record that does not open, is an error: nothing is ever read or written
// in the clear.
//
// Configuration: "name" is the path signond would give its own secrets
// database; ours lives in a folder "quibo-secrets" beside it. The key is
// "keyFile" when given, else $XDG_DATA_HOME/quibo-signon/secrets.key.
class SignonSecretsStorage : public SignOn::AbstractSecretsStorage
{
public:
    explicit SignonSecretsStorage(QObject *parent = nullptr);
    ~SignonSecretsStorage() override;

    bool initialize(const QVariantMap &configuration) override;
    bool close() override;
    bool clear() override;
    bool updateCredentials(const quint32 id, const QString &username, const QString &password) override;
    bool removeCredentials(const quint32 id) override;
    bool loadCredentials(const quint32 id, QString &username, QString &password) override;
    QVariantMap loadData(quint32 id, quint32 method) override;
    bool storeData(quint32 id, quint32 method, const QVariantMap &data) override;
    bool removeData(quint32 id, quint32 method) override;

    static QString defaultKeyFile();

private:
    struct Private;
    Private *const d;
};

#endif
