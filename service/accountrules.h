#ifndef ZEPHRA_ACCOUNTRULES_H
#define ZEPHRA_ACCOUNTRULES_H

#include <TelepathyQt/Types>

#include <QByteArray>
#include <QString>

// The checks the service applies to what clients send. Registration checks
// return the registration error name, or an empty string when the entry is
// accepted; the other checks return a message for an InvalidArgument error.
namespace Zephra {
namespace Rules {

const int MinNameLength = 3;
const int MaxNameLength = 32;
const int MinPasswordLength = 6;
const int MaxPasswordLength = 64;
const int MaxAliasLength = 64;
const int MaxEmailLength = 254;

QString normalizedName(const QString &name);
QString nameError(const QString &name);
QString passwordError(const QString &password, const QString &name);
QString emailError(const QString &email);

bool isQuiboName(const QString &id);
// Separators (blanks, '-', '.', '(', ')') removed; empty when id is no number.
QString normalizedPhoneNumber(const QString &id);
// A Quibo name (lower-cased) or a phone number; empty when id is neither.
QString normalizedIdentifier(const QString &id);

QString aliasError(const QString &alias);
QString avatarError(const QByteArray &data, const QString &mimeType);
// Drops fields without any value, then checks the rest.
// `held` is the profile as stored: a field sent back exactly as it is there
// passes, whatever the rules for new fields say.
QString profileError(Tp::ContactInfoFieldList *fields, const Tp::ContactInfoFieldList &held = {});

} // namespace Rules
} // namespace Zephra

#endif
