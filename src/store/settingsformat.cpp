#include "settingsformat.h"

#include "outsidetext.h"

#include "mlocale.h"

#include <QDebug>

#include <QPair>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace SettingsFormat {

namespace {

const QString Tel = QStringLiteral("tel");
const QString Adr = QStringLiteral("adr");
const QString Email = QStringLiteral("email");
const QString TelPrefix = QStringLiteral("tel;");
const QString CountryParameter = QStringLiteral("X-ISO-COUNTRY=");
const int CountryEntry = 6;
const int AddressParts = 7;
const char OddPhoneType[] = "Received TEL parameter type incorrect";
// A 32-bit amount has at most ten digits; more decimals than this only add zeros.
const uint MaxBalanceDecimals = 30;

Tp::ContactInfoField field(const QString &name, const QStringList &parameters, const QStringList &values)
{
    Tp::ContactInfoField f;
    f.fieldName = name;
    f.parameters = parameters;
    f.fieldValue = values;
    return f;
}

// "type=home" and a bare "home" mean the same.
QString phoneType(const QString &parameter)
{
    return parameter.section(QLatin1Char('='), -1);
}

bool isPhoneType(const QString &type)
{
    return type.isEmpty() || type == QLatin1String("home") || type == QLatin1String("work")
        || type == QLatin1String("cell");
}

// The received field the map entry `name` was made from, if any.
const Tp::ContactInfoField *receivedField(const Tp::ContactInfoFieldList &received, const QString &name)
{
    for (const Tp::ContactInfoField &f : received) {
        if (f.fieldName == name && isHeldByProfileMap(f))
            return &f;
    }
    return nullptr;
}

} // namespace

bool isHeldByProfileMap(const Tp::ContactInfoField &f)
{
    if (f.fieldValue.isEmpty())
        return false;
    if (f.fieldName == Tel) {
        const int count = qMin(f.parameters.size(), f.fieldValue.size());
        for (int i = 0; i < count; ++i) {
            if (isPhoneType(phoneType(f.parameters.at(i))))
                return true;
        }
        return false;
    }
    if (f.fieldName == Adr)
        return f.fieldValue.size() == AddressParts;
    return true;
}

void parsePhoneNumbers(QVariantMap *profile, const QStringList &parameters, const QStringList &values,
                       const MLocale &locale, OutsideText::RepeatedWarning *odd)
{
    OutsideText::RepeatedWarning own(OddPhoneType);
    if (!odd)
        odd = &own;
    const int count = qMin(parameters.size(), values.size());
    for (int i = 0; i < count; ++i) {
        const QString type = phoneType(parameters.at(i));
        // A fax or pager number is no mobile number: it goes back to the
        // service as it came, never in place of one of the three.
        if (!isPhoneType(type)) {
            odd->note(type);
            continue;
        }
        const QString key = type.isEmpty() ? Tel : TelPrefix + type;
        profile->insert(key, locale.toLocalizedNumbers(values.at(i)));
    }
}

void parseContactInfo(QVariantMap *profile, const Tp::ContactInfoFieldList &fields, const MLocale &locale)
{
    // Collected first and stored once, so many addresses cost no copying.
    QStringList emails;
    bool sawEmail = false;
    // Thousands of odd fields give one warning of each kind (phones first).
    OutsideText::RepeatedWarning partialAddresses("Received Address is partial so we dropped it?");
    OutsideText::RepeatedWarning oddPhones(OddPhoneType);
    for (const Tp::ContactInfoField &f : fields) {
        if (f.fieldValue.isEmpty())
            continue;
        if (f.fieldName == Tel) {
            parsePhoneNumbers(profile, f.parameters, f.fieldValue, locale, &oddPhones);
        } else if (f.fieldName == Adr) {
            if (f.fieldValue.size() != AddressParts)
                partialAddresses.note(QString());
            else
                profile->insert(Adr, f.fieldValue);
        } else if (f.fieldName == Email) {
            sawEmail = true;
            emails << f.fieldValue.first();
        } else {
            profile->insert(f.fieldName, f.fieldValue.first());
        }
    }
    if (sawEmail)
        profile->insert(Email, emails);
}

Tp::ContactInfoFieldList profileDetailsToContactInfo(const QVariantMap &profile, const MLocale &locale,
                                                     const Tp::ContactInfoFieldList &received)
{
    // (sort name, field): the map's fields by key, then what only the
    // service knows by field name; a stable sort keeps each group's order.
    QVector<QPair<QString, Tp::ContactInfoField>> out;
    out.reserve(profile.size() + received.size());
    QVector<bool> emailUsed(received.size(), false);
    for (auto it = profile.constBegin(); it != profile.constEnd(); ++it) {
        const QString &key = it.key();
        if (key.startsWith(TelPrefix)) {
            out.append({key, field(Tel, {QStringLiteral("type=%1").arg(key.section(QLatin1Char(';'), -1))},
                                   {locale.toLatinNumbers(it.value().toString())})});
        } else if (key == Adr) {
            const QStringList values = it.value().toStringList();
            QStringList parameters;
            if (const Tp::ContactInfoField *was = receivedField(received, Adr)) {
                // The country code no longer holds once the country changed.
                const bool sameCountry = was->fieldValue.value(CountryEntry) == values.value(CountryEntry);
                for (const QString &p : was->parameters) {
                    if (sameCountry || !p.startsWith(CountryParameter, Qt::CaseInsensitive))
                        parameters << p;
                }
            }
            out.append({key, field(Adr, parameters, values)});
        } else if (key == Email) {
            for (const QString &address : it.value().toStringList()) {
                QStringList parameters;
                for (int i = 0; i < received.size(); ++i) {
                    const Tp::ContactInfoField &f = received.at(i);
                    if (!emailUsed.at(i) && f.fieldName == Email && f.fieldValue.value(0) == address) {
                        emailUsed[i] = true;
                        parameters = f.parameters;
                        break;
                    }
                }
                out.append({key, field(Email, parameters, {address})});
            }
        } else if (const Tp::ContactInfoField *was = key == Tel ? nullptr : receivedField(received, key)) {
            QStringList values = was->fieldValue;
            values[0] = it.value().toString();
            out.append({key, field(key, was->parameters, values)});
        } else {
            out.append({key, field(key, {}, {it.value().toString()})});
        }
    }
    for (const Tp::ContactInfoField &f : received) {
        if (!isHeldByProfileMap(f))
            out.append({f.fieldName, f});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const QPair<QString, Tp::ContactInfoField> &a, const QPair<QString, Tp::ContactInfoField> &b) {
                         return a.first < b.first;
                     });
    Tp::ContactInfoFieldList fields;
    fields.reserve(out.size());
    for (const auto &entry : out)
        fields << entry.second;
    return fields;
}

QString formatBalance(int amount, uint scale, const QString &currency, const MLocale &locale)
{
    double value = amount;
    // In floating point: 10^scale overflows 32 bits from scale 10 on.
    if (amount != 0 && scale != 0)
        value /= std::pow(10.0, double(scale));
    if (value == 0)
        value = 0; // no "-0" for a tiny negative amount
    if (currency.size() == 3)
        return locale.formatCurrency(value, currency);
    const int decimals = int(qMin(scale, MaxBalanceDecimals));
    return QStringLiteral("%L1 %2").arg(value, 0, 'f', decimals).arg(currency);
}

QStringList withoutIdentifiers(const QStringList &list, const QStringList &gone)
{
    if (gone.isEmpty())
        return list;
    const QSet<QString> drop(gone.cbegin(), gone.cend());
    QStringList kept;
    kept.reserve(list.size());
    for (const QString &id : list) {
        if (!drop.contains(id))
            kept << id;
    }
    return kept;
}

QStringList withIdentifiers(const QStringList &list, const QStringList &added)
{
    QStringList all = list;
    QSet<QString> seen(list.cbegin(), list.cend());
    for (const QString &id : added) {
        if (!seen.contains(id)) {
            seen.insert(id);
            all << id;
        }
    }
    return all;
}

} // namespace SettingsFormat
