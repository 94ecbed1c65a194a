#include "service.h"

#include "connection.h"
#include "faults.h"

#include <QTimer>

namespace Zephra {

Service::Service(UserDirectory *directory, QObject *parent)
    : QObject(parent), mDirectory(directory)
{
}

Service::~Service() = default;

UserDirectory *Service::directory() const
{
    return mDirectory;
}

void Service::adopt(const QuiboConnectionPtr &connection)
{
    mConnections.append(connection);
    Q_EMIT connectionsChanged();
}

void Service::release(QuiboConnection *connection)
{
    for (int i = 0; i < mConnections.size(); ++i) {
        if (mConnections.at(i).data() == connection) {
            mEnded.append(mConnections.takeAt(i));
            // Deleted from the main event loop, after whatever ended it returned.
            QTimer::singleShot(0, this, &Service::dropEnded);
            Q_EMIT connectionsChanged();
            return;
        }
    }
}

void Service::dropEnded()
{
    // A call waiting out an injected delay may still use its connection.
    if (Faults::instance().delaying()) {
        QTimer::singleShot(50, this, &Service::dropEnded);
        return;
    }
    mEnded.clear();
}

QList<QuiboConnectionPtr> Service::connections() const
{
    return mConnections;
}

} // namespace Zephra
