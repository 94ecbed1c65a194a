#ifndef STOREREADINESS_H
#define STOREREADINESS_H

#include <TelepathyQt/Types>

#include <QObject>
#include <QString>

#include <memory>

class RosterLink;

namespace Tp {
class PendingOperation;
}

// The settings store's link to its account: finds the Telepathy account,
// makes it and its connection ready (the GUI thread's proxy and the roster's,
// one outcome per attempt) and follows the account on- and offline. What the
// store reads and stages is not here.
class StoreReadiness : public QObject
{
    Q_OBJECT

public:
    explicit StoreReadiness(QObject *parent = nullptr);
    ~StoreReadiness() override;

    // The account id ("tmc-uid"); the account manager's path prefix is added
    // when the id does not contain it.
    void setAccountPath(const QString &accountId);
    QString accountPath() const;
    void start();

    Tp::AccountPtr account() const;
    Tp::ConnectionPtr connection() const;
    RosterLink *roster() const;
    bool accountReady() const;
    // The connection and its roster are ready to use.
    bool connectionReady() const;
    // "Offline", "Online", "NetworkError" or "AuthenticationFailed".
    QString connectionStatus() const;

Q_SIGNALS:
    void ready();
    void failed();
    void stateChanged();
    // A readiness attempt starts on the account's connection of now.
    void attemptStarted();
    // The GUI thread's proxy of that connection is ready: its self contact
    // is known, the roster may not be yet.
    void selfContactReady();
    void wentOffline();

private Q_SLOTS:
    void onlinenessChanged(bool online);
    void quiboAccountReady(Tp::PendingOperation *op);
    void quiboConnectionReady(Tp::PendingOperation *op);
    void onAccountCoreReady(Tp::PendingOperation *op);
    void onAccountFeaturesReady(Tp::PendingOperation *op);

private:
    struct Private;
    const std::unique_ptr<Private> d;
};

#endif
