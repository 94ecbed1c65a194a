#include "settingsformat.h"

#include "outsidetext.h"
#include "storelog.h"

#include "mlocale.h"

#include <QDebug>

#include <QHash>
#include <QPair>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <functional>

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
    // An empty type is accepted too: it stands for a number without a type, kept under the plain
    // "tel" key.
    return type.isEmpty() || type == QLatin1String("home") || type == QLatin1String("work")
        || type == QLatin1String("cell");
}

} // namespace

void parsePhoneNumbers(QVariantMap *profile, const QStringList &parameters, const QStringList &values,
                       const MLocale &locale, OutsideText::RepeatedWarning *odd)
{
    OutsideText::RepeatedWarning own(OddPhoneType, lcStore);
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
    OutsideText::RepeatedWarning partialAddresses("Received Address is partial so we dropped it?", lcStore);
    OutsideText::RepeatedWarning oddPhones(OddPhoneType, lcStore);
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

namespace {

// Where parseContactInfo() took each map entry from: field, value. The last
// field wins, as it does there; "adr" takes the whole field (value -1).
struct Origins {
    QHash<QString, QPair<int, int>> entries;
    // The "email" fields, one per element of the map's list.
    QVector<int> emails;
};

Origins originsOf(const Tp::ContactInfoFieldList &received)
{
    Origins origins;
    for (int i = 0; i < received.size(); ++i) {
        const Tp::ContactInfoField &f = received.at(i);
        if (f.fieldValue.isEmpty())
            continue;
        if (f.fieldName == Tel) {
            const int count = qMin(f.parameters.size(), f.fieldValue.size());
            for (int j = 0; j < count; ++j) {
                const QString type = phoneType(f.parameters.at(j));
                if (isPhoneType(type))
                    origins.entries.insert(type.isEmpty() ? Tel : TelPrefix + type, {i, j});
            }
        } else if (f.fieldName == Adr) {
            if (f.fieldValue.size() == AddressParts)
                origins.entries.insert(Adr, {i, -1});
        } else if (f.fieldName == Email) {
            origins.emails << i;
        } else {
            origins.entries.insert(f.fieldName, {i, 0});
        }
    }
    return origins;
}

// The received fields with the map's changes applied in place.
class Rebuild
{
public:
    explicit Rebuild(const Tp::ContactInfoFieldList &received)
        : mFields(received.toVector())
        , mSortKeys(received.size())
        , mDropped(received.size())
    {
        for (int i = 0; i < mFields.size(); ++i)
            mSortKeys[i] = mFields.at(i).fieldName;
    }

    const Tp::ContactInfoField &at(int i) const { return mFields.at(i); }
    // The field sorts with the first map key it holds.
    void holds(int i, const QString &key)
    {
        if (!mKeyed.contains(i) || key < mSortKeys.at(i)) {
            mSortKeys[i] = key;
            mKeyed.insert(i);
        }
    }
    void setValue(int i, int j, const QString &value) { mFields[i].fieldValue[j] = value; }
    void setAddress(int i, const QStringList &values)
    {
        Tp::ContactInfoField &f = mFields[i];
        // The country code no longer holds once the country changed.
        if (f.fieldValue.value(CountryEntry) != values.value(CountryEntry)) {
            QStringList parameters;
            for (const QString &p : qAsConst(f.parameters)) {
                if (!p.startsWith(CountryParameter, Qt::CaseInsensitive))
                    parameters << p;
            }
            f.parameters = parameters;
        }
        f.fieldValue = values;
    }
    // The user cleared value j: the field goes when nothing else is left of it.
    void removeValue(int i, int j)
    {
        Tp::ContactInfoField &f = mFields[i];
        mRemoved[i] << j;
        if (mRemoved.value(i).size() >= f.fieldValue.size())
            mDropped[i] = true;
    }
    void add(const QString &key, const Tp::ContactInfoField &f) { mAdded.append({key, f}); }

    Tp::ContactInfoFieldList result()
    {
        QVector<QPair<QString, Tp::ContactInfoField>> out;
        out.reserve(mFields.size() + mAdded.size());
        for (int i = 0; i < mFields.size(); ++i) {
            if (mDropped.at(i))
                continue;
            Tp::ContactInfoField f = mFields.at(i);
            if (mRemoved.contains(i)) {
                QList<int> gone = mRemoved.value(i);
                std::sort(gone.begin(), gone.end(), std::greater<int>());
                for (int j : qAsConst(gone)) {
                    f.fieldValue.removeAt(j);
                    // A number's type is paired with it by position.
                    if (f.fieldName == Tel && j < f.parameters.size())
                        f.parameters.removeAt(j);
                }
            }
            out.append({mSortKeys.at(i), f});
        }
        out += mAdded;
        // Key order; a stable sort keeps the service's order within a key.
        std::stable_sort(out.begin(), out.end(),
                         [](const QPair<QString, Tp::ContactInfoField> &a,
                            const QPair<QString, Tp::ContactInfoField> &b) { return a.first < b.first; });
        Tp::ContactInfoFieldList fields;
        fields.reserve(out.size());
        for (const auto &entry : qAsConst(out))
            fields << entry.second;
        return fields;
    }

private:
    QVector<Tp::ContactInfoField> mFields;
    QVector<QString> mSortKeys;
    QSet<int> mKeyed;
    QVector<bool> mDropped;
    QHash<int, QList<int>> mRemoved;
    QVector<QPair<QString, Tp::ContactInfoField>> mAdded;
};

// The map's addresses against the received "email" fields: an address still
// there keeps its field; the others take the remaining fields in order.
void rebuildEmails(Rebuild *rebuild, const QVector<int> &fields, const QStringList &addresses)
{
    QHash<QString, QList<int>> byAddress;
    for (int i : fields)
        byAddress[rebuild->at(i).fieldValue.first()].append(i);
    QVector<int> fieldOf(addresses.size(), -1);
    QSet<int> used;
    for (int k = 0; k < addresses.size(); ++k) {
        auto it = byAddress.find(addresses.at(k));
        if (it != byAddress.end() && !it->isEmpty()) {
            fieldOf[k] = it->takeFirst();
            used.insert(fieldOf[k]);
        }
    }
    int next = 0;
    for (int k = 0; k < addresses.size(); ++k) {
        const QString &address = addresses.at(k);
        if (fieldOf.at(k) >= 0) {
            rebuild->holds(fieldOf.at(k), Email);
            continue;
        }
        while (next < fields.size() && used.contains(fields.at(next)))
            ++next;
        if (address.isEmpty())
            continue;
        if (next < fields.size()) {
            const int i = fields.at(next++);
            rebuild->holds(i, Email);
            rebuild->setValue(i, 0, address);
        } else {
            rebuild->add(Email, field(Email, {}, {address}));
        }
    }
    for (; next < fields.size(); ++next) {
        if (!used.contains(fields.at(next)))
            rebuild->removeValue(fields.at(next), 0);
    }
}

} // namespace

Tp::ContactInfoFieldList profileDetailsToContactInfo(const QVariantMap &profile, const MLocale &locale,
                                                     const Tp::ContactInfoFieldList &received)
{
    const Origins origins = originsOf(received);
    Rebuild rebuild(received);
    QSet<QString> seen;
    for (auto it = profile.constBegin(); it != profile.constEnd(); ++it) {
        const QString &key = it.key();
        if (key == Email) {
            rebuildEmails(&rebuild, origins.emails, it.value().toStringList());
            continue;
        }
        const auto origin = origins.entries.constFind(key);
        if (origin == origins.entries.constEnd()) {
            // Not on the service yet: a new field as the map gives it.
            if (key.startsWith(TelPrefix)) {
                rebuild.add(key, field(Tel, {QStringLiteral("type=%1").arg(key.section(QLatin1Char(';'), -1))},
                                       {locale.toLatinNumbers(it.value().toString())}));
            } else if (key == Adr) {
                rebuild.add(key, field(Adr, {}, it.value().toStringList()));
            } else {
                rebuild.add(key, field(key, {}, {it.value().toString()}));
            }
            continue;
        }
        seen.insert(key);
        const int i = origin->first;
        const int j = origin->second;
        rebuild.holds(i, key);
        if (key == Adr) {
            const QStringList values = it.value().toStringList();
            if (values != rebuild.at(i).fieldValue)
                rebuild.setAddress(i, values);
            continue;
        }
        const QString shown = it.value().toString();
        const QString was = rebuild.at(i).fieldValue.at(j);
        const bool phone = key.startsWith(TelPrefix);
        // Unchanged, it goes back as received, digits and all.
        if (shown == (phone ? locale.toLocalizedNumbers(was) : was))
            continue;
        if (shown.isEmpty())
            rebuild.removeValue(i, j);
        else
            rebuild.setValue(i, j, phone ? locale.toLatinNumbers(shown) : shown);
    }
    // What the map no longer has, the user removed.
    for (auto it = origins.entries.constBegin(); it != origins.entries.constEnd(); ++it) {
        if (seen.contains(it.key()))
            continue;
        if (it.value().second < 0) {
            for (int j = 0; j < rebuild.at(it.value().first).fieldValue.size(); ++j)
                rebuild.removeValue(it.value().first, j);
        } else {
            rebuild.removeValue(it.value().first, it.value().second);
        }
    }
    if (!profile.contains(Email))
        rebuildEmails(&rebuild, origins.emails, QStringList());
    return rebuild.result();
}

// The amount is a whole number with the decimal point moved left by scale digits: 1234 with scale
// 2 is 12.34.
QString formatBalance(int amount, uint scale, const QString &currency, const MLocale &locale)
{
    double value = amount;
    // In floating point: 10^scale overflows 32 bits from scale 10 on.
    if (amount != 0 && scale != 0)
        value /= std::pow(10.0, double(scale));
    // With amount -1 and scale 400 the power is infinite and the quotient is -0.0, which equals 0
    // and is replaced by a plain zero.
    if (value == 0)
        value = 0; // no "-0" for a tiny negative amount
    // Three characters are taken as a currency code that the locale can format; other names are
    // appended as text below.
    if (currency.size() == 3)
        return locale.formatCurrency(value, currency);
    // Limited before the cast, so a huge scale cannot turn into a negative int. Scale 2 shows two
    // decimals, as in 12.34. The currency goes in last, so a percent sign in it is not taken for a
    // placeholder.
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
