#include "lifetime.h"

#include "connection.h"
#include "faults.h"
#include "service.h"
#include "zephralog.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace Zephra {

Lifetime::Lifetime(Service *service, QObject *parent)
    : QObject(parent), mService(service)
{
    bool ok = false;
    const int idleMs = qEnvironmentVariableIntValue("QUIBO_SERVICE_IDLE_EXIT_MS", &ok);
    mIdle.setSingleShot(true);
    mIdle.setInterval(ok && idleMs > 0 ? idleMs : 30000);
    connect(&mIdle, &QTimer::timeout, this, &Lifetime::onIdle);
    connect(service, &Service::connectionsChanged, this, &Lifetime::restart);
    // The bus library tells its own clients that the bus has gone this way.
    QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                                          QStringLiteral("org.freedesktop.DBus.Local"),
                                          QStringLiteral("Disconnected"), this, SLOT(onBusDisconnected()));
    mIdle.start();
}

void Lifetime::restart()
{
    mIdle.start();
}

void Lifetime::onBusDisconnected()
{
    qCWarning(lcZephra, "zephra: the session bus has gone; exiting");
    QCoreApplication::exit(0);
}

void Lifetime::onIdle()
{
    // A test's faults wait for the connection they are meant for.
    if (!mService->connections().isEmpty() || Faults::instance().pending()) {
        mIdle.start();
        return;
    }
    QCoreApplication::exit(0);
}

} // namespace Zephra
