#include "signonfirstcontact.h"

#include "coreimages.h"
#include "signonlog.h"

#include <SignOn/AuthService>
#include <SignOn/Error>
#include <SignOn/IdentityInfo>

#include <QDBusConnection>
#include <QEventLoop>
#include <QTimer>

bool contactSignondThenGuard(int limitMs)
{
    bool answered = false;
    // Without a session bus signond cannot be reached (nor started): no wait.
    if (QDBusConnection::sessionBus().isConnected()) {
        // Any answer will do: listing is refused to all but the keychain
        // widget, and signond asks the access control who we are to say so.
        SignOn::AuthService service;
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&service, &SignOn::AuthService::identities, &loop, [&] {
            answered = true;
            loop.quit();
        });
        QObject::connect(&service, &SignOn::AuthService::error, &loop, [&] {
            answered = true;
            loop.quit();
        });
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(limitMs);
        service.queryIdentities();
        loop.exec();
    }
    if (!answered)
        qCWarning(lcSignon, "signond did not answer at start; the credentials may not be stored");
    return keepAwayFromDebuggers() && answered;
}
