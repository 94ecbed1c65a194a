#ifndef ZEPHRA_USERRECORD_H
#define ZEPHRA_USERRECORD_H

#include <TelepathyQt/Types>

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace Zephra {

struct RosterEntry {
    QString id;      // normalised Quibo name or phone number
    QString alias;   // may be empty: the directory's alias or the id is shown
    bool blocked = false;
};

// Everything the service keeps about one user. The password is only ever held
// as a libsodium password hash.
struct UserRecord {
    QString name;
    QString passwordHash;   // empty: the name is known but cannot sign in
    QString email;
    QString alias;
    QByteArray avatar;
    QString avatarType;
    int balanceAmount = 0;
    uint balanceScale = 2;
    QString balanceCurrency = QStringLiteral("EUR");
    uint chatAccessPolicy = 0;
    uint callAccessPolicy = 0;
    QString forwarding;     // identifier calls are forwarded to; empty: off
    QList<RosterEntry> roster;
    Tp::ContactInfoFieldList profile;

    QString avatarToken() const;
    Tp::CurrencyAmount balance() const;
    int rosterIndex(const QString &id) const;

    QJsonObject toJson() const;

private:
    // Index of the roster by id, rebuilt when the roster's size or last entry
    // changed (entries are only appended, removed or flagged in place).
    mutable QHash<QString, int> rosterLookup;
    mutable int rosterLookupSize = -1;
    mutable QString rosterLookupLast;

public:
    // baseDir resolves "avatarFile" entries of seed files.
    static bool fromJson(const QJsonObject &json, const QString &baseDir, UserRecord *record,
                         QString *problem);
};

} // namespace Zephra

#endif
