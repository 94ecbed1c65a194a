/*
 * Holds the typed sign-in and registration texts in a private struct. Getters return the stored
 * strings, and setters pass the field, the new value and the member's name to setMember(). Sign-in
 * and registration have separate name and password fields, so filling one form leaves the other's
 * as they were.
 */
#include "quiboaccountwidgetmodel.h"

// Each field starts as a null string, for which isEmpty() is true.
struct QuiboAccountWidgetModel::QuiboAccountWidgetModelData {
    QString username;
    QString password;
    QString fullname;
    QString usernameForRegister;
    QString passwordForRegister;
    QString email;
};

QuiboAccountWidgetModel::QuiboAccountWidgetModel(QObject *parent)
    : MWidgetModel(parent)
    , d(new QuiboAccountWidgetModelData)
{
}

QuiboAccountWidgetModel::~QuiboAccountWidgetModel()
{
    delete d;
}

QString QuiboAccountWidgetModel::username() const { return d->username; }
QString QuiboAccountWidgetModel::password() const { return d->password; }
QString QuiboAccountWidgetModel::fullname() const { return d->fullname; }
QString QuiboAccountWidgetModel::usernameForRegister() const { return d->usernameForRegister; }
QString QuiboAccountWidgetModel::passwordForRegister() const { return d->passwordForRegister; }
QString QuiboAccountWidgetModel::email() const { return d->email; }

// The name passed along is spelled as the property in the header, so setUserName() passes username
// and not userName.
void QuiboAccountWidgetModel::setUserName(const QString &value) { setMember(d->username, value, "username"); }
void QuiboAccountWidgetModel::setPassword(const QString &value) { setMember(d->password, value, "password"); }
void QuiboAccountWidgetModel::setFullName(const QString &value) { setMember(d->fullname, value, "fullname"); }
void QuiboAccountWidgetModel::setUserNameForRegister(const QString &value)
{
    setMember(d->usernameForRegister, value, "usernameForRegister");
}
void QuiboAccountWidgetModel::setPasswordForRegister(const QString &value)
{
    setMember(d->passwordForRegister, value, "passwordForRegister");
}
void QuiboAccountWidgetModel::setEmail(const QString &value) { setMember(d->email, value, "email"); }
