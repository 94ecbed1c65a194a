/*
 * Converts a user's record to and from JSON and answers lookups on it. fromJson builds a local
 * record and hands it over only if no check fails; toJson writes the form that fromJson reads
 * back. The roster table behind rosterIndex is a cache inside the record and is not part of the
 * JSON.
 */
#include "userrecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <cmath>
#include <limits>

namespace Zephra {

namespace {

QJsonArray toArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

// A whole number within [min, max]; JSON numbers are doubles, and converting
// one outside the target type's range is undefined.
bool wholeNumber(const QJsonValue &value, double min, double max, double *out)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // The range test is negated so that NaN, which fails both comparisons, is refused too. With
    // limits 0 and 4294967295, 3 passes while -1 and 2.5 do not.
    if (!(number >= min && number <= max) || number != std::trunc(number))
        return false;
    *out = number;
    return true;
}

// One item that is not a string refuses the whole list. out may then hold the items before it, so
// a caller must drop it on failure.
bool stringList(const QJsonValue &value, QStringList *out)
{
    if (!value.isArray())
        return false;
    out->clear();
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return false;
        out->append(item.toString());
    }
    return true;
}

} // namespace

// The token is the SHA-1 of the image bytes as 40 hex digits, so it follows the picture and not
// avatarType. Without an avatar it is a null string, not the hash of empty data.
QString UserRecord::avatarToken() const
{
    if (avatar.isEmpty())
        return QString();
    return QString::fromLatin1(QCryptographicHash::hash(avatar, QCryptographicHash::Sha1).toHex());
}

// The amount counts units of ten to the power of minus scale: 1250 with scale 2 means 12.50.
Tp::CurrencyAmount UserRecord::balance() const
{
    Tp::CurrencyAmount amount;
    amount.amount = balanceAmount;
    amount.scale = balanceScale;
    amount.currency = balanceCurrency;
    return amount;
}

// Returns the position of the first entry with this id, or -1. Even this const call may write the
// cache, so threads sharing a record need a lock.
int UserRecord::rosterIndex(const QString &id) const
{
    const QString last = roster.isEmpty() ? QString() : roster.constLast().id;
    // The remembered size starts at -1, so the first call builds the table even for an empty
    // roster.
    if (rosterLookupSize != roster.size() || rosterLookupLast != last) {
        rosterLookup.clear();
        rosterLookup.reserve(roster.size());
        // For ids a, b, a this stores a=2, b=1 and then replaces a with 0.
        for (int i = roster.size() - 1; i >= 0; --i)
            rosterLookup.insert(roster.at(i).id, i); // the first of equal ids wins
        rosterLookupSize = roster.size();
        rosterLookupLast = last;
    }
    // The sizes match here, so a stored index is in range; comparing the id again keeps an
    // outdated table from returning a different entry.
    const int index = rosterLookup.value(id, -1);
    return index >= 0 && roster.at(index).id == id ? index : -1;
}

QJsonObject UserRecord::toJson() const
{
    QJsonObject json;
    json[QStringLiteral("name")] = name;
    if (!passwordHash.isEmpty())
        json[QStringLiteral("passwordHash")] = passwordHash;
    json[QStringLiteral("email")] = email;
    json[QStringLiteral("alias")] = alias;
    // The image is embedded even if it was first read from a file. fromJson refuses an avatar
    // without a type, so avatarType must be set whenever avatar is.
    if (!avatar.isEmpty()) {
        QJsonObject a;
        a[QStringLiteral("type")] = avatarType;
        a[QStringLiteral("data")] = QString::fromLatin1(avatar.toBase64());
        json[QStringLiteral("avatar")] = a;
    }
    QJsonObject b;
    b[QStringLiteral("amount")] = balanceAmount;
    // A double holds every 32-bit unsigned value exactly; going through int would turn values
    // above 2147483647 negative.
    b[QStringLiteral("scale")] = static_cast<double>(balanceScale);
    b[QStringLiteral("currency")] = balanceCurrency;
    json[QStringLiteral("balance")] = b;
    json[QStringLiteral("chatAccessPolicy")] = static_cast<double>(chatAccessPolicy);
    json[QStringLiteral("callAccessPolicy")] = static_cast<double>(callAccessPolicy);
    json[QStringLiteral("forwarding")] = forwarding;
    QJsonArray r;
    for (const RosterEntry &entry : roster) {
        QJsonObject e;
        e[QStringLiteral("id")] = entry.id;
        if (!entry.alias.isEmpty())
            e[QStringLiteral("alias")] = entry.alias;
        e[QStringLiteral("blocked")] = entry.blocked;
        r.append(e);
    }
    json[QStringLiteral("roster")] = r;
    QJsonArray p;
    for (const Tp::ContactInfoField &field : profile) {
        QJsonObject f;
        f[QStringLiteral("name")] = field.fieldName;
        f[QStringLiteral("parameters")] = toArray(field.parameters);
        f[QStringLiteral("values")] = toArray(field.fieldValue);
        p.append(f);
    }
    json[QStringLiteral("profile")] = p;
    return json;
}

// On failure problem gets the reason and record stays unchanged; on success problem is not
// touched. problem must point to a string, as failures write to it unchecked.
bool UserRecord::fromJson(const QJsonObject &json, const QString &baseDir, UserRecord *record,
                          QString *problem)
{
    // Absent entries keep the defaults of a new record, such as scale 2 and EUR. Its roster table
    // is unbuilt, so the final assignment also discards any table record had for its former
    // roster.
    UserRecord r;
    auto fail = [problem](const QString &what) {
        *problem = what;
        return false;
    };
    // An absent key is fine and leaves the default, but an explicit null is refused because it is
    // neither undefined nor a string.
    auto optionalString = [&json](const char *key, QString *out) {
        const QJsonValue v = json.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        if (!v.isString())
            return false;
        *out = v.toString();
        return true;
    };
    auto optionalUInt = [&json](const char *key, uint *out) {
        const QJsonValue v = json.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        // The range is tested before the cast because converting a double outside uint is
        // undefined. Fractions are cut off, not refused: 1.9 becomes 1.
        if (!v.isDouble() || v.toDouble() < 0 || v.toDouble() > 4294967295.0)
            return false;
        *out = static_cast<uint>(v.toDouble());
        return true;
    };

    if (!json.value(QStringLiteral("name")).isString())
        return fail(QStringLiteral("\"name\" is missing"));
    r.name = json.value(QStringLiteral("name")).toString();
    if (!optionalString("passwordHash", &r.passwordHash) || !optionalString("email", &r.email)
        || !optionalString("alias", &r.alias) || !optionalString("forwarding", &r.forwarding))
        return fail(QStringLiteral("a text entry is not a string"));
    if (!optionalUInt("chatAccessPolicy", &r.chatAccessPolicy)
        || !optionalUInt("callAccessPolicy", &r.callAccessPolicy))
        return fail(QStringLiteral("a policy is not a number"));

    const QJsonValue avatar = json.value(QStringLiteral("avatar"));
    if (avatar.isObject()) {
        const QJsonObject a = avatar.toObject();
        r.avatarType = a.value(QStringLiteral("type")).toString();
        // Embedded data wins over a file. A relative file path is resolved against baseDir, an
        // absolute one is used unchanged.
        if (a.value(QStringLiteral("data")).isString()) {
            r.avatar = QByteArray::fromBase64(a.value(QStringLiteral("data")).toString().toLatin1());
        } else if (a.value(QStringLiteral("file")).isString()) {
            QFile file(QDir(baseDir).filePath(a.value(QStringLiteral("file")).toString()));
            if (!file.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("avatar file %1 cannot be read").arg(file.fileName()));
            r.avatar = file.readAll();
        }
        // This also catches an empty file, an avatar with neither data nor file, and a type that
        // is not a string, since each leaves an empty value.
        if (r.avatar.isEmpty() || r.avatarType.isEmpty())
            return fail(QStringLiteral("\"avatar\" needs a type and data"));
    } else if (!avatar.isUndefined()) {
        return fail(QStringLiteral("\"avatar\" is not an object"));
    }

    const QJsonValue balance = json.value(QStringLiteral("balance"));
    if (balance.isObject()) {
        const QJsonObject b = balance.toObject();
        double amount = 0;
        double scale = 0;
        // A balance is all or nothing: if the object lacks a currency, the record is refused and
        // EUR is not filled in. The limits also keep the two casts below within range.
        if (!wholeNumber(b.value(QStringLiteral("amount")), std::numeric_limits<int>::min(),
                         std::numeric_limits<int>::max(), &amount)
            || !wholeNumber(b.value(QStringLiteral("scale")), 0, std::numeric_limits<uint>::max(), &scale)
            || !b.value(QStringLiteral("currency")).isString())
            return fail(QStringLiteral("\"balance\" needs a whole amount, a scale of 0 or more and a currency"));
        r.balanceAmount = static_cast<int>(amount);
        r.balanceScale = static_cast<uint>(scale);
        r.balanceCurrency = b.value(QStringLiteral("currency")).toString();
    } else if (!balance.isUndefined()) {
        return fail(QStringLiteral("\"balance\" is not an object"));
    }

    const QJsonValue roster = json.value(QStringLiteral("roster"));
    if (!roster.isUndefined() && !roster.isArray())
        return fail(QStringLiteral("\"roster\" is not a list"));
    // An absent roster gives an empty array, and an item that is not an object gives an empty one
    // that fails the id check. An alias or blocked of the wrong type becomes empty or false.
    // Repeated ids are kept.
    for (const QJsonValue &item : roster.toArray()) {
        const QJsonObject e = item.toObject();
        if (!e.value(QStringLiteral("id")).isString())
            return fail(QStringLiteral("a roster entry has no id"));
        RosterEntry entry;
        entry.id = e.value(QStringLiteral("id")).toString();
        entry.alias = e.value(QStringLiteral("alias")).toString();
        entry.blocked = e.value(QStringLiteral("blocked")).toBool();
        r.roster.append(entry);
    }

    const QJsonValue profile = json.value(QStringLiteral("profile"));
    if (!profile.isUndefined() && !profile.isArray())
        return fail(QStringLiteral("\"profile\" is not a list"));
    for (const QJsonValue &item : profile.toArray()) {
        const QJsonObject f = item.toObject();
        Tp::ContactInfoField field;
        // Values must be present but may be an empty list; parameters may be left out.
        if (!f.value(QStringLiteral("name")).isString()
            || !stringList(f.value(QStringLiteral("values")), &field.fieldValue)
            || (!f.value(QStringLiteral("parameters")).isUndefined()
                && !stringList(f.value(QStringLiteral("parameters")), &field.parameters)))
            return fail(QStringLiteral("a profile field is malformed"));
        field.fieldName = f.value(QStringLiteral("name")).toString();
        r.profile.append(field);
    }

    *record = r;
    return true;
}

} // namespace Zephra
