/*
 * Asks the sign-on service for a stored name and secret and reports the answer by signal. The
 * constructor opens a session, connects both outcomes and only then starts processing, so an
 * answer finds its handler in place. The identity is created with the reader as its parent and
 * goes away with it.
 */
#include "signonsecret.h"

#include <SignOn/AuthSession>
#include <SignOn/Error>
#include <SignOn/Identity>
#include <SignOn/SessionData>

#include <QTimer>

namespace Zephra {

struct SignonSecret::Private {
    SignOn::Identity *identity = nullptr;
    // Set by the first response or error, since another signal could still arrive before
    // deleteLater() takes effect.
    bool done = false;
};

SignonSecret::SignonSecret(uint credentialsId, QObject *parent)
    : QObject(parent), d(new Private)
{
    d->identity = SignOn::Identity::existingIdentity(credentialsId, this);
    SignOn::AuthSessionP session = d->identity ? d->identity->createSession(QStringLiteral("password"))
                                               : SignOn::AuthSessionP();
    if (!session) {
        // The failure waits for the event loop because nobody can be connected to failed() while
        // the constructor is still running.
        QTimer::singleShot(0, this, [this] {
            Q_EMIT failed(QStringLiteral("no sign-on session for the credentials"));
            deleteLater();
        });
        return;
    }
    connect(session.data(), &SignOn::AuthSession::response, this, [this](const SignOn::SessionData &data) {
        if (d->done)
            return;
        d->done = true;
        // An answer with either part empty counts as a failure, so fetched() carries two non-empty
        // strings.
        if (data.UserName().isEmpty() || data.Secret().isEmpty())
            Q_EMIT failed(QStringLiteral("the credentials hold no name or secret"));
        else
            Q_EMIT fetched(data.UserName(), data.Secret());
        deleteLater();
    });
    connect(session.data(), &SignOn::AuthSession::error, this, [this](const SignOn::Error &error) {
        if (d->done)
            return;
        d->done = true;
        Q_EMIT failed(QStringLiteral("sign-on error %1: %2").arg(error.type()).arg(error.message()));
        deleteLater();
    });
    session->process(SignOn::SessionData(), QStringLiteral("password"));
}

SignonSecret::~SignonSecret() = default;

SignonSecret *SignonSecret::fetch(uint credentialsId, QObject *parent)
{
    return new SignonSecret(credentialsId, parent);
}

} // namespace Zephra
