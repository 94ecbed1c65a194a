#include "settingsformat.h"

#include "mlocale.h"

#include <QDebug>

#include <cmath>

namespace SettingsFormat {

namespace {

const QString Tel = QStringLiteral("tel");
const QString Adr = QStringLiteral("adr");
const QString Email = QStringLiteral("email");
const QString TelPrefix = QStringLiteral("tel;");
const int AddressParts = 7;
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

} // namespace

void parsePhoneNumbers(QVariantMap *profile, const QStringList &parameters, const QStringList &values,
                       const MLocale &locale)
{
    const int count = qMin(parameters.size(), values.size());
    for (int i = 0; i < count; ++i) {
        QString key = Tel;
        // "type=home" and a bare "home" mean the same.
        const QString type = parameters.at(i).section(QLatin1Char('='), -1);
        if (!type.isEmpty()) {
            key += QLatin1Char(';');
            if (type == QLatin1String("home") || type == QLatin1String("work") || type == QLatin1String("cell")) {
                key += type;
            } else {
                qWarning() << "Received TEL parameter type incorrect" << type;
                key += QLatin1String("cell");
            }
        }
        profile->insert(key, locale.toLocalizedNumbers(values.at(i)));
    }
}

void parseContactInfo(QVariantMap *profile, const Tp::ContactInfoFieldList &fields, const MLocale &locale)
{
    // Collected first and stored once, so many addresses cost no copying.
    QStringList emails;
    bool sawEmail = false;
    for (const Tp::ContactInfoField &f : fields) {
        if (f.fieldValue.isEmpty())
            continue;
        if (f.fieldName == Tel) {
            parsePhoneNumbers(profile, f.parameters, f.fieldValue, locale);
        } else if (f.fieldName == Adr) {
            if (f.fieldValue.size() != AddressParts)
                qWarning() << "Received Address is partial so we dropped it?";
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

Tp::ContactInfoFieldList profileDetailsToContactInfo(const QVariantMap &profile, const MLocale &locale)
{
    Tp::ContactInfoFieldList fields;
    fields.reserve(profile.size());
    for (auto it = profile.constBegin(); it != profile.constEnd(); ++it) {
        const QString &key = it.key();
        if (key.startsWith(TelPrefix)) {
            fields << field(Tel, {QStringLiteral("type=%1").arg(key.section(QLatin1Char(';'), -1))},
                            {locale.toLatinNumbers(it.value().toString())});
        } else if (key == Adr) {
            fields << field(Adr, {}, it.value().toStringList());
        } else if (key == Email) {
            for (const QString &address : it.value().toStringList())
                fields << field(Email, {}, {address});
        } else {
            fields << field(key, {}, {it.value().toString()});
        }
    }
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

} // namespace SettingsFormat
