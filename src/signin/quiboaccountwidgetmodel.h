/*
 * Declares a widget model with six text properties: a name and password for signing in, and a
 * separate name and password with full name and email for registering.
 */
#ifndef QUIBOACCOUNTWIDGETMODEL_H
#define QUIBOACCOUNTWIDGETMODEL_H

#include "mwidgetmodel.h"

#include <QString>

// The credentials typed on the sign-in and registration pages.
class QuiboAccountWidgetModel : public MWidgetModel
{
    Q_OBJECT
    Q_PROPERTY(QString username READ username WRITE setUserName)
    Q_PROPERTY(QString password READ password WRITE setPassword)
    Q_PROPERTY(QString fullname READ fullname WRITE setFullName)
    Q_PROPERTY(QString usernameForRegister READ usernameForRegister WRITE setUserNameForRegister)
    Q_PROPERTY(QString passwordForRegister READ passwordForRegister WRITE setPasswordForRegister)
    Q_PROPERTY(QString email READ email WRITE setEmail)
public:
    explicit QuiboAccountWidgetModel(QObject *parent = nullptr);
    ~QuiboAccountWidgetModel() override;

    QString username() const;
    QString password() const;
    QString fullname() const;
    // Kept apart from username(), so starting a registration does not change the sign-in name.
    QString usernameForRegister() const;
    QString passwordForRegister() const;
    QString email() const;

    // Setter and property differ in case: setUserName() writes the property username.
    void setUserName(const QString &value);
    void setPassword(const QString &value);
    void setFullName(const QString &value);
    void setUserNameForRegister(const QString &value);
    void setPasswordForRegister(const QString &value);
    void setEmail(const QString &value);

private:
    struct QuiboAccountWidgetModelData;
    // Owned by the model; the pointer stays the same until the destructor deletes it.
    QuiboAccountWidgetModelData *const d;
};

#endif
