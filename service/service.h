#ifndef ZEPHRA_SERVICE_H
#define ZEPHRA_SERVICE_H

#include <TelepathyQt/BaseConnection>

#include <QList>
#include <QObject>

namespace Zephra {

class QuiboConnection;
class UserDirectory;

// What the protocol, the connections and the control interface share: the
// user directory and the connections that are alive.
class Service : public QObject
{
    Q_OBJECT

public:
    explicit Service(UserDirectory *directory, QObject *parent = nullptr);
    ~Service() override;

    UserDirectory *directory() const;

    void adopt(const Tp::SharedPtr<QuiboConnection> &connection);
    void release(QuiboConnection *connection);
    QList<Tp::SharedPtr<QuiboConnection>> connections() const;

Q_SIGNALS:
    // A connection was adopted or released.
    void connectionsChanged();

private:
    void dropEnded();

    UserDirectory *mDirectory;
    QList<Tp::SharedPtr<QuiboConnection>> mConnections;
    QList<Tp::SharedPtr<QuiboConnection>> mEnded;
};

} // namespace Zephra

#endif
