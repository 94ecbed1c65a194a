// telepathy-zephra: the local Quibo service, a Telepathy connection manager
// "zephra" with protocol "quibo" and a small user directory on disk.
//
// Rules (kept in step with service/RULES.md):
// - Sign-in: "account" and "password" come sealed by signon_encrypt_string for
//   the process id in "accid". Wrong name or password: AuthenticationFailed,
//   status reason 3. Missing, plain or unopenable values: RequestConnection
//   fails with InvalidArgument. "CredentialsId" (u) instead of a password
//   reads name and secret from signond; unreadable credentials: reason 3.
// - Registration ("register" true, "email"): a taken name gives
//   RegistrationExists, reason 5; refused entries give InvalidArgument with
//   the detail "x-kelvo-registration" naming the rule; success creates the
//   user and connects as them.
// - Everything a client changes is stored under
//   $XDG_DATA_HOME/quibo-service/users/<name>.json (atomic writes; a damaged
//   file is reported and left alone).
// Environment: QUIBO_SERVICE_SEED=<file> seeds a new store (unset: the demo
// data installed beside the program, empty: none); QUIBO_SERVICE_CONTROL=1
// exports the control object for tests; QUIBO_SERVICE_IDLE_EXIT_MS: how long
// it stays with no connection (30 s); QUIBO_TP_DEBUG=1 turns on
// Telepathy-Qt's own debug output.
#include "control.h"
#include "lifetime.h"
#include "coreimages.h"
#include "managerguard.h"
#include "protocol.h"
#include "service.h"
#include "userdirectory.h"
#include "zephralog.h"

#include <TelepathyQt/BaseConnectionManager>
#include <TelepathyQt/BaseProtocol>
#include <TelepathyQt/Debug>
#include <TelepathyQt/Types>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

namespace {

// For writing seed files: reads a password on stdin, prints its hash.
int hashPassword()
{
    QTextStream in(stdin);
    const QString password = in.readLine();
    const QString hash = Zephra::UserDirectory::hashPassword(password);
    if (hash.isEmpty())
        return 1;
    std::printf("%s\n", hash.toLatin1().constData());
    return 0;
}

// The service library's contact list adaptee connects to a signal of a
// signature it does not have, once per connection; nothing is lost by it, and
// a terminal full of it hides what matters.
QtMessageHandler previousHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QObject::connect: No such signal Tp::BaseConnectionContactListInterface::Adaptee")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

// An installed service serves the demo users with no variable set by hand:
// <prefix>/libexec/../share/quibo-service, as the build tree's bin/../share.
QString seedFile()
{
    if (qEnvironmentVariableIsSet("QUIBO_SERVICE_SEED"))
        return qEnvironmentVariable("QUIBO_SERVICE_SEED");
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .absoluteFilePath(QStringLiteral("../share/quibo-service/seed.json"));
    return QFileInfo::exists(installed) ? QDir::cleanPath(installed) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    previousHandler = qInstallMessageHandler(quietHandler);
    // Passwords are opened in this process.
    keepOutOfCoreImages();
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--hash-password")))
        return hashPassword();

    Tp::registerTypes();
    Tp::enableDebug(qEnvironmentVariable("QUIBO_TP_DEBUG") == QLatin1String("1"));
    Tp::enableWarnings(true);

    // Without a bus every registration below fails with words that hide why.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcZephra, "zephra: cannot reach the D-Bus session bus: %s", qPrintable(bus.lastError().message()));
        return 1;
    }

    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/quibo-service");
    Zephra::UserDirectory directory(dataDir);
    if (!directory.open(seedFile()))
        return 1;
    Zephra::Service service(&directory);

    const QString name = QStringLiteral("zephra");
    Tp::BaseConnectionManagerPtr manager = Tp::BaseConnectionManager::create(bus, name);
    manager->addProtocol(Zephra::createQuiboProtocol(bus, name, &service));

    Zephra::Control control(&service);
    if (qEnvironmentVariable("QUIBO_SERVICE_CONTROL") == QLatin1String("1")
        && !bus.registerObject(QLatin1String(Zephra::ControlObjectPath), &control,
                               QDBusConnection::ExportAllSlots)) {
        qCWarning(lcZephra, "zephra: the control object cannot be registered");
        return 1;
    }

    Tp::DBusError error;
    if (!manager->registerObject(&error)) {
        qCWarning(lcZephra, "zephra: cannot register the connection manager: %s", qPrintable(error.message()));
        return 1;
    }
    Zephra::Lifetime lifetime(&service);
    Zephra::ManagerGuard guard;
    if (!guard.install(manager.data())) {
        // A bus that went away while the manager was being put on it ends
        // the service as a bus going later does.
        if (!bus.interface()->isServiceRegistered(bus.baseService()).isValid()) {
            qCWarning(lcZephra, "zephra: the session bus has gone; exiting");
            return 0;
        }
        qCWarning(lcZephra, "zephra: cannot guard the connection manager");
        return 1;
    }
    return app.exec();
}
