#ifndef QUIBOACCOUNTWIDGETMODEL_H
#define QUIBOACCOUNTWIDGETMODEL_H

#include "mwidgetmodel.h"

#include <QString>

class SecretText;

// The credentials typed on the sign-in and registration pages. The passwords
// are kept in guarded memory only (SecretText); password() and
// passwordForRegister() hand out a copy, for reading once.
class QuiboAccountWidgetModel : public MWidgetModel
{
    Q_OBJECT
    Q_PROPERTY(QString username READ username WRITE setUserName)
    Q_PROPERTY(QString fullname READ fullname WRITE setFullName)
    Q_PROPERTY(QString usernameForRegister READ usernameForRegister WRITE setUserNameForRegister)
    Q_PROPERTY(QString email READ email WRITE setEmail)
public:
    explicit QuiboAccountWidgetModel(QObject *parent = nullptr);
    ~QuiboAccountWidgetModel() override;

    QString username() const;
    QString password() const;
    QString fullname() const;
    QString usernameForRegister() const;
    QString passwordForRegister() const;
    QString email() const;
    const SecretText &passwordText() const;
    const SecretText &passwordForRegisterText() const;

    void setUserName(const QString &value);
    void setPassword(const QString &value);
    void setFullName(const QString &value);
    void setUserNameForRegister(const QString &value);
    void setPasswordForRegister(const QString &value);
    void setEmail(const QString &value);
    // Both passwords go: the account is stored, or the page is left.
    void forgetPasswords();

private:
    struct QuiboAccountWidgetModelData;
    // Owned by the model; the pointer stays the same until the destructor deletes it.
    QuiboAccountWidgetModelData *const d;
};

#endif
