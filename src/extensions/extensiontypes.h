#ifndef KELVOTP_EXTENSIONTYPES_H
#define KELVOTP_EXTENSIONTYPES_H

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace KelvoTp {

// One emergency service the connection can reach; on the bus (suas).
struct EmergencyService {
    QString name;
    uint type = 0;
    QStringList numbers;
};

bool operator==(const EmergencyService &a, const EmergencyService &b);
inline bool operator!=(const EmergencyService &a, const EmergencyService &b) { return !(a == b); }

typedef QList<EmergencyService> EmergencyServiceList;

QDBusArgument &operator<<(QDBusArgument &argument, const EmergencyService &service);
const QDBusArgument &operator>>(const QDBusArgument &argument, EmergencyService &service);

// Registers the extension types with QtDBus; the proxies call it, and it may be
// called any number of times.
void registerTypes();

} // namespace KelvoTp

Q_DECLARE_METATYPE(KelvoTp::EmergencyService)
Q_DECLARE_METATYPE(KelvoTp::EmergencyServiceList)

#endif
