#ifndef ZEPHRA_USERDIRECTORY_H
#define ZEPHRA_USERDIRECTORY_H

#include "userrecord.h"

#include <QObject>
#include <QString>

#include <memory>

namespace Zephra {

// The service's user database: one JSON file per user under
// <data dir>/users, written atomically. A file that cannot be read is
// reported once and never overwritten; its user can neither sign in nor be
// registered again until someone repairs or removes the file.
class UserDirectory : public QObject
{
    Q_OBJECT

public:
    enum Lookup { Missing, Corrupt, Found };

    explicit UserDirectory(const QString &dataDir, QObject *parent = nullptr);
    ~UserDirectory() override;

    // Creates the store if needed; a new store takes the seed's users.
    bool open(const QString &seedFile);
    // Removes every user and takes the seed's users (none for an empty path).
    bool reset(const QString &seedFile, QString *problem);

    Lookup find(const QString &name, UserRecord *record = nullptr) const;
    bool create(const UserRecord &record, QString *problem);
    bool update(const UserRecord &record, QString *problem);

    static QString hashPassword(const QString &password);
    static bool verifyPassword(const QString &hash, const QString &password);

Q_SIGNALS:
    void userChanged(const QString &name);
    void wasReset();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Zephra

#endif
