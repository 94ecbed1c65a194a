#ifndef ZEPHRA_SIGNONSECRET_H
#define ZEPHRA_SIGNONSECRET_H

#include <QObject>
#include <QString>

#include <memory>

namespace Zephra {

// Reads the user name and password of a sign-on identity through the
// "password" method: what an account stored in Mission Control uses instead of
// a password parameter. Reports exactly once, then deletes itself.
class SignonSecret : public QObject
{
    Q_OBJECT

public:
    static SignonSecret *fetch(uint credentialsId, QObject *parent);
    ~SignonSecret() override;

Q_SIGNALS:
    void fetched(const QString &userName, const QString &secret);
    void failed(const QString &message);

private:
    SignonSecret(uint credentialsId, QObject *parent);
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Zephra

#endif
