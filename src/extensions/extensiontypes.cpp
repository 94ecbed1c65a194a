/*
 * Carries emergency services over D-Bus: the stream operators convert one service, and
 * registerTypes makes QtDBus use them for single services and lists.
 */
#include "extensiontypes.h"

#include <QDBusMetaType>

namespace KelvoTp {

bool operator==(const EmergencyService &a, const EmergencyService &b)
{
    return a.name == b.name && a.type == b.type && a.numbers == b.numbers;
}

QDBusArgument &operator<<(QDBusArgument &argument, const EmergencyService &service)
{
    argument.beginStructure();
    argument << service.name << service.type << service.numbers;
    argument.endStructure();
    return argument;
}

// Must read the fields in the order they are written above.
const QDBusArgument &operator>>(const QDBusArgument &argument, EmergencyService &service)
{
    argument.beginStructure();
    argument >> service.name >> service.type >> service.numbers;
    argument.endStructure();
    return argument;
}

void registerTypes()
{
    // The static's initialiser runs once, even with concurrent callers; later calls do nothing.
    static const bool registered = [] {
        qDBusRegisterMetaType<EmergencyService>();
        qDBusRegisterMetaType<EmergencyServiceList>();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace KelvoTp
