#ifndef QUIBO_SIGNONACCESSCONTROL_H
#define QUIBO_SIGNONACCESSCONTROL_H

#include "signonpolicy.h"

#include <SignOn/AbstractAccessControlManager>

class QDBusConnection;
class QDBusMessage;

// signond's access control: a peer's tokens are those the policy gives the
// executable its process runs, found from the process id that the bus (or
// the peer-to-peer socket) reports, never from anything the peer says. The
// process is the one first seen on the connection: another program behind
// the same connection later (an exec, a reused pid) gets nothing.
class SignonAccessControl : public SignOn::AbstractAccessControlManager
{
    Q_OBJECT
public:
    explicit SignonAccessControl(const SignonPolicy &policy, QObject *parent = nullptr);
    ~SignonAccessControl() override;

    bool isPeerAllowedToAccess(const QDBusConnection &peerConnection, const QDBusMessage &peerMessage,
                               const QString &securityContext) override;
    QString appIdOfPeer(const QDBusConnection &peerConnection, const QDBusMessage &peerMessage) override;
    QString keychainWidgetAppId() override;
    SignOn::AccessReply *handleRequest(const SignOn::AccessRequest &request) override;

    // Between a refused store's question and signond's return to its event
    // loop: the write that follows belongs to the refused store.
    static bool refusingStore();

    // The process that sent `message`, as the bus or the socket reports it; 0 when unknown.
    static uint peerPid(const QDBusConnection &connection, const QDBusMessage &message);
    // The executable of the process that sent `message`; empty when unknown.
    static QString peerExecutable(const QDBusConnection &connection, const QDBusMessage &message);

private:
    struct Private;
    Private *const d;
};

#endif
