#ifndef SETTINGUNITS_H
#define SETTINGUNITS_H

// One unit per setting the user can change: its live and staged values and
// the step that sends the staged value. The store runs the steps in the
// fixed order: screen name, forwarding, chat policy, call policy, avatar,
// unblocking, profile.
#include "stagedvalue.h"

#include <TelepathyQt/Account>
#include <TelepathyQt/Connection>
#include <TelepathyQt/Contact>
#include <TelepathyQt/ContactManager>
#include <TelepathyQt/Types>

#include <QString>
#include <QStringList>
#include <QVariantMap>

class MLocale;
class RosterLink;

namespace Tp {
class PendingOperation;
}

namespace StoreUnits {

// What a step may use of the store when it runs.
struct Link {
    Tp::AccountPtr account;
    // Set only while the connection is online and ready; otherwise why not.
    Tp::ConnectionPtr connection;
    QString unusableReason;
    int timeoutMs = 10000;
    const MLocale *locale = nullptr;
    // The roster's side of the connection, with the connection.
    RosterLink *roster = nullptr;
};

// A step that cannot run: fails from the event loop with a reason.
Tp::PendingOperation *failure(const QString &name, const QString &message);
Tp::PendingOperation *needsConnection(const Link &link, const QString &setting);

class Unit
{
public:
    explicit Unit(const QString &name);
    virtual ~Unit();
    QString name() const;
    virtual bool isStaged() const = 0;
    // Starts sending the staged value; null when nothing is staged.
    virtual Tp::PendingOperation *commit(const Link &link) = 0;
    // The step's outcome: what reached the service leaves staging.
    virtual void finished(bool ok) = 0;

private:
    QString mName;
};

class ScreenName : public Unit
{
public:
    ScreenName();
    StagedValue<QString> value;
    bool isStaged() const override { return value.isStaged(); }
    Tp::PendingOperation *commit(const Link &link) override;
    void finished(bool ok) override;

private:
    QString mSent;
};

struct AvatarEqual {
    bool operator()(const Tp::Avatar &a, const Tp::Avatar &b) const
    {
        return a.avatarData == b.avatarData && a.MIMEType == b.MIMEType;
    }
};

class Avatar : public Unit
{
public:
    Avatar();
    StagedValue<Tp::Avatar, AvatarEqual> value;
    bool isStaged() const override { return value.isStaged(); }
    Tp::PendingOperation *commit(const Link &link) override;
    void finished(bool ok) override;

private:
    Tp::Avatar mSent;
};

class Policy : public Unit
{
public:
    enum Which { Chat, Call };
    explicit Policy(Which which);
    StagedValue<uint> value;
    bool isStaged() const override { return value.isStaged(); }
    Tp::PendingOperation *commit(const Link &link) override;
    void finished(bool ok) override;

private:
    Which mWhich;
    uint mSent = 0;
};

// Where calls go: the handle sent and the identifier shown for it, one
// value so that the screen and Done cannot disagree. 0: no forwarding.
struct ForwardingTarget {
    uint handle = 0;
    // In the locale's digits; empty while it is looked up.
    QString contact;
};

// The handle decides; the contact only names it.
struct SameTarget {
    bool operator()(const ForwardingTarget &a, const ForwardingTarget &b) const { return a.handle == b.handle; }
};

class Forwarding : public Unit
{
public:
    Forwarding();
    StagedValue<ForwardingTarget, SameTarget> target;
    bool isStaged() const override { return target.isStaged(); }
    Tp::PendingOperation *commit(const Link &link) override;
    void finished(bool ok) override;

private:
    ForwardingTarget mSent;
};

class Unblocking : public Unit
{
public:
    Unblocking();
    bool isStaged() const override { return !identifiers.isEmpty(); }
    // Resolved and unblocked through the roster's thread, which keeps the
    // contacts resolved at staging for the commit.
    Tp::PendingOperation *commit(const Link &link) override;
    void finished(bool ok) override;

    QStringList identifiers;

private:
    QStringList mSent;
};

class Profile : public Unit
{
public:
    Profile();
    StagedValue<QVariantMap> map;
    // The fields as the service sent them last: what the map does not hold
    // goes back with the map unchanged.
    Tp::ContactInfoFieldList received;
    bool isStaged() const override { return map.isStaged(); }
    Tp::PendingOperation *commit(const Link &link) override;
    void finished(bool ok) override;

private:
    QVariantMap mSent;
};

} // namespace StoreUnits

#endif
