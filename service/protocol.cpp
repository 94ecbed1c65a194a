#include "protocol.h"

#include "accountrules.h"
#include "connection.h"
#include "extensionadaptors.h"
#include "interfaces.h"
#include "service.h"

#include "sealedtext.h"

#include <TelepathyQt/BaseProtocolPresenceInterface>
#include <TelepathyQt/ProtocolParameterList>


#include <QDBusSignature>

namespace Zephra {

// A const array has internal linkage by default; the extern declaration in protocol.h is what lets
// other files use this one.
const char CredentialsIdParameter[] = "CredentialsId";

namespace {

Tp::BaseConnectionPtr createConnection(const QDBusConnection &bus, const QString &cmName, Service *service,
                                       const QVariantMap &parameters, Tp::DBusError *error)
{
    auto refuse = [error](const QString &message) {
        error->set(TP_QT_ERROR_INVALID_ARGUMENT, message);
        return Tp::BaseConnectionPtr();
    };
    static const QHash<QString, int> types = {
        {QStringLiteral("accid"), QMetaType::Int},
        {QStringLiteral("account"), QMetaType::QString},
        {QStringLiteral("password"), QMetaType::QString},
        {QStringLiteral("register"), QMetaType::Bool},
        {QStringLiteral("email"), QMetaType::QString},
        {QLatin1String(CredentialsIdParameter), QMetaType::UInt},
    };
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        if (!types.contains(it.key()))
            return refuse(QStringLiteral("unknown parameter %1").arg(it.key()));
        if (it.value().userType() != types.value(it.key()))
            return refuse(QStringLiteral("parameter %1 has the wrong type").arg(it.key()));
    }

    SignInRequest request;
    request.registration = parameters.value(QStringLiteral("register")).toBool();
    request.email = parameters.value(QStringLiteral("email")).toString();
    request.useCredentialsId = parameters.contains(QLatin1String(CredentialsIdParameter));
    request.credentialsId = parameters.value(QLatin1String(CredentialsIdParameter)).toUInt();
    const bool hasAccid = parameters.contains(QStringLiteral("accid"));
    const int accid = parameters.value(QStringLiteral("accid")).toInt();
    const QString account = parameters.value(QStringLiteral("account")).toString();

    if (request.useCredentialsId) {
        if (request.credentialsId == 0)
            return refuse(QStringLiteral("credentials id 0 names no credentials"));
        if (request.registration)
            return refuse(QStringLiteral("a registration carries its password"));
    } else if (!hasAccid || !parameters.contains(QStringLiteral("account"))
               || !parameters.contains(QStringLiteral("password"))) {
        return refuse(QStringLiteral("accid, account and password are required"));
    }
    if (request.registration && request.email.isEmpty())
        return refuse(QStringLiteral("a registration needs an e-mail address"));

    // The name may come sealed; with a credentials id it may also come plain,
    // as Mission Control keeps it. A password always comes sealed.
    if (!account.isEmpty()) {
        if (SealedText::isSealed(account)) {
            if (!hasAccid || !SealedText::open(account, accid, &request.name))
                return refuse(QStringLiteral("account cannot be opened with this accid"));
        } else if (request.useCredentialsId) {
            request.name = account;
        } else {
            return refuse(QStringLiteral("account must be sealed"));
        }
        request.name = Rules::normalizedName(request.name);
    } else if (!request.useCredentialsId) {
        return refuse(QStringLiteral("account is empty"));
    }
    if (parameters.contains(QStringLiteral("password"))) {
        const QString sealed = parameters.value(QStringLiteral("password")).toString();
        if (!SealedText::isSealed(sealed))
            return refuse(QStringLiteral("password must be sealed"));
        if (!hasAccid || !SealedText::open(sealed, accid, &request.password))
            return refuse(QStringLiteral("password cannot be opened with this accid"));
    }

    QuiboConnectionPtr connection = Tp::BaseConnection::create<QuiboConnection>(
        cmName, QStringLiteral("quibo"), parameters, bus);
    connection->setup(service, request);
    request.password.fill(QLatin1Char('\0'));
    service->adopt(connection);
    return connection;
}

QString identifyAccount(const QVariantMap &parameters, Tp::DBusError *error)
{
    const QString account = parameters.value(QStringLiteral("account")).toString();
    QString name = account;
    if (SealedText::isSealed(account)
        && !SealedText::open(account, parameters.value(QStringLiteral("accid")).toInt(), &name)) {
        error->set(TP_QT_ERROR_INVALID_ARGUMENT, QStringLiteral("account cannot be opened"));
        return QString();
    }
    return Rules::normalizedName(name);
}

QString normalizeContact(const QString &id, Tp::DBusError *error)
{
    const QString normal = Rules::normalizedIdentifier(id);
    if (normal.isEmpty())
        error->set(TP_QT_ERROR_INVALID_HANDLE, QStringLiteral("not a Quibo name or a phone number"));
    return normal;
}

} // namespace

Tp::BaseProtocolPtr createQuiboProtocol(const QDBusConnection &bus, const QString &cmName, Service *service)
{
    Tp::BaseProtocolPtr protocol = Tp::BaseProtocol::create(bus, QStringLiteral("quibo"));
    Tp::ProtocolParameterList params;
    // password is not flagged as required because CredentialsId can take its place;
    // createConnection() enforces that one of the two is there.
    params << Tp::ProtocolParameter(QStringLiteral("account"), QDBusSignature(QStringLiteral("s")),
                                    Tp::ConnMgrParamFlagRequired | Tp::ConnMgrParamFlagRegister)
           << Tp::ProtocolParameter(QStringLiteral("password"), QDBusSignature(QStringLiteral("s")),
                                    Tp::ConnMgrParamFlagSecret)
           << Tp::ProtocolParameter(QStringLiteral("accid"), QDBusSignature(QStringLiteral("i")), Tp::ConnMgrParamFlags())
           << Tp::ProtocolParameter(QStringLiteral("register"), QDBusSignature(QStringLiteral("b")),
                                    Tp::ConnMgrParamFlagHasDefault, false)
           << Tp::ProtocolParameter(QStringLiteral("email"), QDBusSignature(QStringLiteral("s")), Tp::ConnMgrParamFlags())
           << Tp::ProtocolParameter(QLatin1String(CredentialsIdParameter), QDBusSignature(QStringLiteral("u")), Tp::ConnMgrParamFlags());
    protocol->setParameters(params);
    protocol->setEnglishName(QStringLiteral("Quibo"));
    protocol->setIconName(QStringLiteral("im-quibo"));
    protocol->setVCardField(QStringLiteral("x-quibo"));
    protocol->setConnectionInterfaces({
        TP_QT_IFACE_CONNECTION_INTERFACE_REQUESTS, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACTS,
        TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_LIST, TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_BLOCKING,
        TP_QT_IFACE_CONNECTION_INTERFACE_ALIASING, TP_QT_IFACE_CONNECTION_INTERFACE_AVATARS,
        TP_QT_IFACE_CONNECTION_INTERFACE_CONTACT_INFO, TP_QT_IFACE_CONNECTION_INTERFACE_BALANCE,
        TP_QT_IFACE_CONNECTION_INTERFACE_SIMPLE_PRESENCE,
        KelvoTp::Service::ConnectionInterfaceQuiboCommunicationPolicyAdaptor::staticInterfaceName(),
        KelvoTp::Service::ConnectionInterfaceForwardingAdaptor::staticInterfaceName()});

    Tp::BaseProtocolPresenceInterfacePtr presence = Tp::BaseProtocolPresenceInterface::create();
    presence->setStatuses(Tp::PresenceSpecList(PresenceInterface::statusSpecs()));
    protocol->plugInterface(presence);

    // bus and cmName are copied because the callback runs after this function has returned.
    // service is a bare pointer and must outlive the protocol; in main() it is declared before the
    // manager and so destroyed after it.
    protocol->setCreateConnectionCallback([bus, cmName, service](const QVariantMap &parameters, Tp::DBusError *error) {
        return createConnection(bus, cmName, service, parameters, error);
    });
    protocol->setIdentifyAccountCallback(Tp::ptrFun(&identifyAccount));
    protocol->setNormalizeContactCallback(Tp::ptrFun(&normalizeContact));
    return protocol;
}

} // namespace Zephra
