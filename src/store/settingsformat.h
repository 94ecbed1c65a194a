#ifndef SETTINGSFORMAT_H
#define SETTINGSFORMAT_H

// Conversions of the settings store between what the connection speaks and
// what the settings screen shows: the profile map and the balance text.
#include <TelepathyQt/Types>

#include <QString>
#include <QStringList>
#include <QVariantMap>

class MLocale;
namespace OutsideText {
class RepeatedWarning;
}

namespace SettingsFormat {

// Merges contact information fields into the profile map. Entries the fields
// do not mention stay; "email" is rebuilt from the fields' e-mail addresses.
// A "tel" of a type other than home, work and cell is left out of the map.
void parseContactInfo(QVariantMap *profile, const Tp::ContactInfoFieldList &fields, const MLocale &locale);
// One "tel" field: parameter i gives the key of value i. Values of other
// types are counted in `odd` (warned about once by its owner); without one,
// once for this field.
void parsePhoneNumbers(QVariantMap *profile, const QStringList &parameters, const QStringList &values,
                       const MLocale &locale, OutsideText::RepeatedWarning *odd = nullptr);
// The profile map as fields, in key order. `received` is what the service
// sent: each of its fields goes back as it came but for the values the map
// holds of it and the user changed; what the map does not show (parameters,
// further values, fields it cannot hold) is kept. A held value the map no
// longer has, or has empty, is removed, and a field left without values goes.
Tp::ContactInfoFieldList profileDetailsToContactInfo(const QVariantMap &profile, const MLocale &locale,
                                                     const Tp::ContactInfoFieldList &received = {});

// amount / 10^scale in currency: the locale's currency format for a
// three-letter code, else the number with scale decimals and the text.
QString formatBalance(int amount, uint scale, const QString &currency, const MLocale &locale);

// Lists of contact identifiers (blocked, chosen for unblocking), in linear
// time. `list` without the identifiers of `gone`, order kept.
QStringList withoutIdentifiers(const QStringList &list, const QStringList &gone);
// `list` followed by the identifiers of `added` that it lacks, once each.
QStringList withIdentifiers(const QStringList &list, const QStringList &added);

} // namespace SettingsFormat

#endif
