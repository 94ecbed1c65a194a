#include "quiboaccountwidgetmodel.h"

#include "secrettext.h"

struct QuiboAccountWidgetModel::QuiboAccountWidgetModelData {
    QString username;
    SecretText password;
    QString fullname;
    QString usernameForRegister;
    SecretText passwordForRegister;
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
QString QuiboAccountWidgetModel::password() const { return d->password.reveal(); }
QString QuiboAccountWidgetModel::fullname() const { return d->fullname; }
QString QuiboAccountWidgetModel::usernameForRegister() const { return d->usernameForRegister; }
QString QuiboAccountWidgetModel::passwordForRegister() const { return d->passwordForRegister.reveal(); }
QString QuiboAccountWidgetModel::email() const { return d->email; }

void QuiboAccountWidgetModel::setUserName(const QString &value) { setMember(d->username, value, "username"); }
const SecretText &QuiboAccountWidgetModel::passwordText() const { return d->password; }
const SecretText &QuiboAccountWidgetModel::passwordForRegisterText() const { return d->passwordForRegister; }

namespace {
bool setSecret(SecretText &field, const QString &value)
{
    if (field.equals(value))
        return false;
    field.assign(value);
    return true;
}
} // namespace

void QuiboAccountWidgetModel::setPassword(const QString &value)
{
    if (setSecret(d->password, value))
        memberModified("password");
}
void QuiboAccountWidgetModel::setFullName(const QString &value) { setMember(d->fullname, value, "fullname"); }
void QuiboAccountWidgetModel::setUserNameForRegister(const QString &value)
{
    setMember(d->usernameForRegister, value, "usernameForRegister");
}
void QuiboAccountWidgetModel::setPasswordForRegister(const QString &value)
{
    if (setSecret(d->passwordForRegister, value))
        memberModified("passwordForRegister");
}

void QuiboAccountWidgetModel::forgetPasswords()
{
    d->password.clear();
    d->passwordForRegister.clear();
}
void QuiboAccountWidgetModel::setEmail(const QString &value) { setMember(d->email, value, "email"); }
