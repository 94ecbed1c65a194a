#ifndef ZEPHRA_PROTOCOL_H
#define ZEPHRA_PROTOCOL_H

#include <TelepathyQt/BaseProtocol>

#include <QString>

namespace Zephra {

class Service;

extern const char CredentialsIdParameter[];

// Protocol "quibo": checks the parameters of RequestConnection, opens the
// sealed name and password, and builds the connection.
Tp::BaseProtocolPtr createQuiboProtocol(const QDBusConnection &bus, const QString &cmName, Service *service);

} // namespace Zephra

#endif
