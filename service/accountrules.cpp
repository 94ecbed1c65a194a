/*
 * Validates and normalizes what clients send: names, passwords, e-mail addresses, phone numbers,
 * aliases, avatars and profile fields. The error functions run their tests in a fixed order and
 * return the first failure as a string, with an empty string meaning accepted. The normalizing
 * functions for phone numbers and identifiers work the other way round, where empty means refused.
 * profileError() builds on the e-mail and phone checks and is the one function that changes its
 * argument. No state is kept between calls apart from constant tables built on first use.
 */
#include "accountrules.h"

#include "avatarlimits.h"

#include <QDate>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

namespace Zephra {
namespace Rules {

namespace {

// ASCII lower case only, so callers pass a name that normalizedName() has already lower-cased.
bool isNameChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_');
}

bool hasControlChar(const QString &text)
{
    for (QChar c : text) {
        // Other_Format catches invisible characters such as the zero-width joiner, which would let
        // two different texts look the same. A line break is Other_Control, so text that may hold
        // one needs it removed first.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

// Entries are lower case and matched whole, so the caller lower-cases the password, and a new
// entry in capitals would never match.
const QSet<QString> &blacklist()
{
    static const QSet<QString> words = {
        QStringLiteral("password"), QStringLiteral("password1"), QStringLiteral("passw0rd"),
        QStringLiteral("123456"), QStringLiteral("1234567"), QStringLiteral("12345678"),
        QStringLiteral("123456789"), QStringLiteral("1234567890"), QStringLiteral("qwerty"),
        QStringLiteral("qwerty123"), QStringLiteral("abc123"), QStringLiteral("letmein"),
        QStringLiteral("welcome1"), QStringLiteral("iloveyou"), QStringLiteral("monkey1"),
        QStringLiteral("quibo"), QStringLiteral("quibo1"), QStringLiteral("quibo123"),
        QStringLiteral("secret1"), QStringLiteral("dragon1"), QStringLiteral("111111"),
    };
    return words;
}

} // namespace

QString normalizedName(const QString &name)
{
    return name.trimmed().toLower();
}

// Judges the normalized form, so " Anna " passes as "anna", and blanks around a name do not count
// towards its length. Callers that store or compare the name need normalizedName() themselves.
QString nameError(const QString &name)
{
    const QString n = normalizedName(name);
    if (n.size() < MinNameLength)
        return QStringLiteral("username_too_short");
    if (n.size() > MaxNameLength)
        return QStringLiteral("username_too_long");
    for (QChar c : n) {
        if (!isNameChar(c))
            return QStringLiteral("username_with_invalid_char");
    }
    // The length check above guarantees a first character. Digits are allowed further on but not
    // here: "up7" passes and "7up" does not.
    if (!(n.at(0) >= QLatin1Char('a') && n.at(0) <= QLatin1Char('z')))
        return QStringLiteral("username_with_invalid_prefix");
    return QString();
}

QString passwordError(const QString &password, const QString &name)
{
    if (password.size() < MinPasswordLength)
        return QStringLiteral("password_too_short");
    if (password.size() > MaxPasswordLength)
        return QStringLiteral("password_too_long");
    if (hasControlChar(password))
        return QStringLiteral("password_with_invalid_char");
    // Refuses blanks at either end; those inside are allowed and count as the "other" class below.
    // A tab at the end has already been reported as an invalid character.
    if (password.trimmed() != password)
        return QStringLiteral("password_with_invalid_format");
    if (password.toLower() == normalizedName(name))
        return QStringLiteral("password_same_as_username");
    // Comes before the class count, so "123456" is reported as blacklisted and not as too simple.
    if (blacklist().contains(password.toLower()))
        return QStringLiteral("password_blacklisted");
    int classes = 0;
    bool lower = false, upper = false, digit = false, other = false;
    for (QChar c : password) {
        if (c.isLower())
            lower = true;
        else if (c.isUpper())
            upper = true;
        else if (c.isDigit())
            digit = true;
        else
            other = true;
    }
    classes = int(lower) + int(upper) + int(digit) + int(other);
    // Two of the four classes are enough: "abcdef" has one and fails, "abcde1" has two and passes.
    // Letters without case, as in many scripts, count as "other".
    if (classes < 2)
        return QStringLiteral("password_too_simple");
    return QString();
}

QString emailError(const QString &email)
{
    static const QRegularExpression form(QStringLiteral(
        "^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*"
        "@[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*"
        "\\.[A-Za-z]{2,}$"));
    if (email.size() > MaxEmailLength || !form.match(email).hasMatch())
        return QStringLiteral("invalid_email_address");
    return QString();
}

bool isQuiboName(const QString &id)
{
    return nameError(id).isEmpty();
}

// Drops separators and keeps a leading plus: "+44 (20) 79" becomes "+442079". Numbers with and
// without the plus stay different strings, as no country code is added or removed.
QString normalizedPhoneNumber(const QString &id)
{
    QString digits;
    const QString t = id.trimmed();
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('(')
            || c == QLatin1Char(')'))
            continue;
        // Accepted only while nothing has been collected, so a second plus or one after a digit
        // falls through to the digit test and refuses the whole text.
        if (c == QLatin1Char('+') && digits.isEmpty()) {
            digits.append(c);
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
        digits.append(c);
    }
    // The plus is not a digit and does not count towards the limits of 3 and 15.
    const int count = digits.startsWith(QLatin1Char('+')) ? digits.size() - 1 : digits.size();
    if (count < 3 || count > 15)
        return QString();
    return digits;
}

// No text can be both kinds: a name starts with a letter, and a phone number with any letter is
// refused. The order of the two attempts therefore does not affect the result.
QString normalizedIdentifier(const QString &id)
{
    const QString phone = normalizedPhoneNumber(id);
    if (!phone.isEmpty())
        return phone;
    if (isQuiboName(id))
        return normalizedName(id);
    return QString();
}

QString aliasError(const QString &alias)
{
    if (alias.trimmed().isEmpty())
        return QStringLiteral("an alias cannot be empty");
    if (alias.size() > MaxAliasLength)
        return QStringLiteral("an alias has at most %1 characters").arg(MaxAliasLength);
    if (hasControlChar(alias))
        return QStringLiteral("an alias cannot hold control characters");
    return QString();
}

QString avatarError(const QByteArray &data, const QString &mimeType)
{
    if (!AvatarLimits::mimeTypes().contains(mimeType))
        return QStringLiteral("avatar type %1 is not supported").arg(mimeType);
    // Tested before decoding, so data over the limit is refused without being parsed as an image.
    if (data.isEmpty() || static_cast<uint>(data.size()) > AvatarLimits::MaxBytes)
        return QStringLiteral("an avatar has 1 to %1 bytes").arg(AvatarLimits::MaxBytes);
    const QImage image = QImage::fromData(data);
    if (image.isNull())
        return QStringLiteral("the avatar is not a readable image");
    if (static_cast<uint>(image.width()) < AvatarLimits::MinSize || static_cast<uint>(image.height()) < AvatarLimits::MinSize
        || static_cast<uint>(image.width()) > AvatarLimits::MaxSize || static_cast<uint>(image.height()) > AvatarLimits::MaxSize)
        return QStringLiteral("an avatar is %1 to %2 pixels wide and high")
            .arg(AvatarLimits::MinSize).arg(AvatarLimits::MaxSize);
    return QString();
}

// Collects the accepted fields in a separate list and assigns it to *fields only at the end, so on
// an error the caller's list is unchanged.
QString profileError(Tp::ContactInfoFieldList *fields, const Tp::ContactInfoFieldList &held)
{
    static const QStringList known = {
        QStringLiteral("tel"), QStringLiteral("email"), QStringLiteral("adr"), QStringLiteral("bday"),
        QStringLiteral("x-gender"), QStringLiteral("url"), QStringLiteral("note"),
    };
    static const QRegularExpression country(QStringLiteral("^X-ISO-COUNTRY=[A-Za-z]{2}$"));
    Tp::ContactInfoFieldList kept;
    QSet<QString> telTypes;
    int emails = 0;
    QSet<QString> singles;
    for (const Tp::ContactInfoField &field : *fields) {
        const QString &name = field.fieldName;
        // Kept as the server has it, such as what another client wrote.
        if (held.contains(field)) {
            // Skips the counting below as well, so the limits on phone types, e-mails and single
            // fields apply to new or changed fields.
            kept.append(field);
            continue;
        }
        if (!known.contains(name))
            return QStringLiteral("profile field %1 is not supported").arg(name);
        bool empty = true;
        for (const QString &v : field.fieldValue) {
            if (!v.trimmed().isEmpty())
                empty = false;
            // Line breaks are allowed in values, so they are removed from a copy before the
            // control character test.
            if (v.size() > 1000 || hasControlChar(QString(v).remove(QLatin1Char('\n'))))
                return QStringLiteral("profile field %1 has an unacceptable value").arg(name);
        }
        // Blank fields are left out of the result without an error, but an unknown name or an
        // overlong value has already been refused above.
        if (empty)
            continue;
        if (name == QLatin1String("adr")) {
            // Blank parts count: a city with six empty values passes, a city alone does not.
            if (field.fieldValue.size() != 7)
                return QStringLiteral("an address has seven values");
            for (const QString &p : field.parameters) {
                if (!country.match(p).hasMatch())
                    return QStringLiteral("address parameter %1 is not supported").arg(p);
            }
        } else {
            if (field.fieldValue.size() != 1)
                return QStringLiteral("profile field %1 has one value").arg(name);
            const QString value = field.fieldValue.first().trimmed();
            if (name == QLatin1String("tel")) {
                if (field.parameters.size() > 1)
                    return QStringLiteral("a phone number has one type");
                // Without a parameter the type is an empty string, which counts as a type of its
                // own. One untyped number can thus stand beside one each for home, work and cell.
                QString type = field.parameters.value(0);
                if (!type.isEmpty() && type != QLatin1String("type=home") && type != QLatin1String("type=work")
                    && type != QLatin1String("type=cell"))
                    return QStringLiteral("phone type %1 is not supported").arg(type);
                if (telTypes.contains(type))
                    return QStringLiteral("one phone number per type");
                telTypes.insert(type);
                if (normalizedPhoneNumber(value).isEmpty())
                    return QStringLiteral("%1 is not a phone number").arg(value);
            } else {
                if (!field.parameters.isEmpty())
                    return QStringLiteral("profile field %1 takes no parameters").arg(name);
                if (name == QLatin1String("email")) {
                    // Counted before the comparison, so the third address passes and the fourth is
                    // refused.
                    if (++emails > 3)
                        return QStringLiteral("at most three e-mail addresses");
                    if (!emailError(value).isEmpty())
                        return QStringLiteral("%1 is not an e-mail address").arg(value);
                } else {
                    if (singles.contains(name))
                        return QStringLiteral("profile field %1 is given twice").arg(name);
                    // Reached by bday, x-gender, url and note. A note has no further test, since
                    // its length and characters were checked with the values above.
                    singles.insert(name);
                    if (name == QLatin1String("bday")) {
                        const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
                        // Impossible dates such as 2001-02-29 come out invalid; today is still
                        // accepted, tomorrow is not.
                        if (!date.isValid() || date > QDate::currentDate() || date.year() < 1900)
                            return QStringLiteral("%1 is not a birthday").arg(value);
                    } else if (name == QLatin1String("x-gender")) {
                        if (value != QLatin1String("M") && value != QLatin1String("F"))
                            return QStringLiteral("gender is M or F");
                    } else if (name == QLatin1String("url")) {
                        if (value.contains(QLatin1Char(' ')) || value.size() > 256)
                            return QStringLiteral("%1 is not a web address").arg(value);
                    }
                }
            }
        }
        // The field is kept as sent: the trimmed value and the normalized phone number served only
        // the checks.
        kept.append(field);
    }
    *fields = kept;
    return QString();
}

} // namespace Rules
} // namespace Zephra
