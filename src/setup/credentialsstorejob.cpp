#include "credentialsstorejob.h"

#include "secrettext.h"
#include "setuplog.h"
#include "waitlimit.h"

#include <SignOn/Error>
#include <SignOn/Identity>
#include <SignOn/IdentityInfo>

#include <QDebug>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

QString CredentialsStoreJob::accessToken()
{
    return QStringLiteral("account-plugin-quibo::quibo-access");
}

struct CredentialsStoreJob::Private {
    QPointer<SignOn::Identity> identity;
    // A sign-on store that cannot be reached may never answer.
    QTimer limit;
    bool reported = false;
    bool owed = false;
    bool unwanted = false;
    bool removing = false;
    quint32 id = 0;
    QEventLoop *settleLoop = nullptr;
    // The clear copy given to libsignon, which shares its buffer.
    QString secret;
};

CredentialsStoreJob::CredentialsStoreJob(QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->limit.setSingleShot(true);
    d->limit.setInterval(AccountsUI::waitLimitMs("QUIBO_CREDENTIALS_TIMEOUT_MS", 30000));
    connect(&d->limit, &QTimer::timeout, this, [this] {
        // What signond stores after this is not wanted any more.
        d->unwanted = true;
        d->reported = true;
        Q_EMIT finished(0, SignOn::Error(SignOn::Error::ServiceNotAvailable,
                                         QStringLiteral("the sign-on store did not answer")));
    });
}

CredentialsStoreJob::~CredentialsStoreJob()
{
    // Once the identity (and libsignon's copy of what it stored) is gone, the
    // clear secret's buffer is ours alone and can be overwritten.
    delete d->identity.data();
    SecretText::wipe(d->secret);
}

void CredentialsStoreJob::start(const QString &userName, const SecretText &password)
{
    SignOn::IdentityInfo info;
    info.setCaption(qtTrId("qtn_quib_quibo"));
    info.setMethod(QStringLiteral("password"), QStringList() << QStringLiteral("password"));
    info.setAccessControlList(QStringList() << accessToken());
    info.setOwner(accessToken());
    info.setUserName(userName);
    SecretText::wipe(d->secret);
    d->secret = password.reveal();
    info.setSecret(d->secret, true);
    d->identity = SignOn::Identity::newIdentity(info, this);
    connect(d->identity, &SignOn::Identity::credentialsStored, this, &CredentialsStoreJob::onStored);
    connect(d->identity, &SignOn::Identity::error, this, &CredentialsStoreJob::onError);
    d->owed = true;
    d->limit.start();
    d->identity->storeCredentials(info);
    // The clear secret is not kept.
    info.setSecret(QString(), false);
}

void CredentialsStoreJob::discard()
{
    d->unwanted = true;
    if (d->id)
        remove();
}

void CredentialsStoreJob::onStored(quint32 id)
{
    d->owed = false;
    d->id = id;
    d->limit.stop();
    if (d->unwanted) {
        qCWarning(lcSetup) << "QuiboAccountSetupContext :: credentials stored after the wait ended; removing them";
        remove();
        checkSettled();
        return;
    }
    d->reported = true;
    Q_EMIT finished(id, SignOn::Error());
}

void CredentialsStoreJob::onError(const SignOn::Error &error)
{
    d->owed = false;
    d->limit.stop();
    checkSettled();
    if (d->reported)
        return;
    d->reported = true;
    Q_EMIT finished(0, error);
}

// A secret whose account is not saved must not stay behind in signond.
void CredentialsStoreJob::remove()
{
    SignOn::Identity *identity = d->identity;
    const quint32 id = d->id;
    d->id = 0;
    if (!identity)
        return;
    disconnect(identity, nullptr, this, nullptr);
    connect(identity, &SignOn::Identity::removed, identity, &QObject::deleteLater);
    connect(identity, &SignOn::Identity::error, identity, [identity, id](const SignOn::Error &err) {
        qCWarning(lcSetup) << "QuiboAccountSetupContext :: removing credentials" << id << "failed ::" << err.message();
        identity->deleteLater();
    });
    // signond has its own call time limit; the object goes in any case.
    QTimer::singleShot(60000, identity, &QObject::deleteLater);
    d->removing = true;
    connect(identity, &QObject::destroyed, this, [this] {
        d->removing = false;
        checkSettled();
    });
    identity->remove();
}

void CredentialsStoreJob::settle()
{
    // An answer that comes now is for an account that is not saved.
    if (d->owed)
        d->unwanted = true;
    if (!d->owed && !d->removing)
        return;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(d->limit.interval());
    d->settleLoop = &loop;
    loop.exec();
    d->settleLoop = nullptr;
    if (!limit.isActive())
        qCWarning(lcSetup) << "QuiboAccountSetupContext :: the sign-on store did not answer before the window closed";
}

void CredentialsStoreJob::checkSettled()
{
    if (d->settleLoop && !d->owed && !d->removing)
        d->settleLoop->quit();
}
