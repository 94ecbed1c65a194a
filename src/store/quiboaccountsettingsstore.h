#ifndef QUIBOACCOUNTSETTINGSSTORE_H
#define QUIBOACCOUNTSETTINGSSTORE_H

#include <TelepathyQt/Types>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class ForwardingCheck;
class QDBusPendingCallWatcher;

namespace Tp {
class PendingOperation;
}

// The settings of an existing Quibo account on its Telepathy connection:
// reads every setting and stages changes until storeSettings(). Finding the
// account and following its readiness on- and offline is StoreReadiness's;
// every read the store starts belongs to the connection it was asked of and
// is let go with it.
class QuiboAccountSettingsStore : public QObject
{
    Q_OBJECT

public:
    // Policy value that means the service did not tell; never sent back.
    static constexpr uint PolicyNotAvailable = 100;

    explicit QuiboAccountSettingsStore(QObject *parent = nullptr);
    ~QuiboAccountSettingsStore() override;

    // The account id ("tmc-uid"); the account manager's path prefix is added
    // when the id does not contain it.
    void setAccountPath(const QString &accountId);
    QString accountPath() const;
    void start();

    // Reads everything again; run on every initComplete().
    void getAccountData();

    QString screenName() const;
    Tp::Avatar avatar() const;
    QString accountBalance() const;
    uint chatAccessPolicy() const;
    uint callAccessPolicy() const;
    QString forwardingContact() const;
    uint forwardingHandleValue() const;
    QStringList blockedContacts() const;
    // The identifiers staged for unblocking by setContactsToUnblock().
    QStringList contactsToUnblock() const;
    // "Offline", "Online", "NetworkError" or "AuthenticationFailed".
    QString connectionStatus() const;
    QVariantMap profileDetails() const;

    // Staging: nothing is sent before storeSettings(). While a value is
    // staged, its getter returns it, whatever the service announces.
    void setScreenName(const QString &screenName);
    void setAvatar(const QByteArray &data, const QString &mimeType);
    void setChatAccessPolicy(uint policy);
    void setCallAccessPolicy(uint policy);
    void setForwardingHandle(uint handle);
    void setContactsToUnblock(const QStringList &identifiers);
    void setProfileDetails(const QVariantMap &details);

    // Sends the staged changes in their fixed order, each when the one before
    // has answered or run out of time, and ends in one outcome: the returned
    // operation and settingsStored(). What reached the service leaves
    // staging; what failed stays staged for a retry. A commit asked for while
    // one runs waits for it and then sends what is still staged.
    Tp::PendingOperation *storeSettings();
    bool hasStagedChanges() const;
    // One setting by its name in settingsStored()'s list.
    bool isStaged(const QString &setting) const;
    // The limit for each step of a commit; 10 s unless set.
    void setCommitTimeout(int milliseconds);

    void getScreenName();
    void getAvatar();
    void getAccountBalance();
    void getQuiboPrivacyPolicies();
    void getCallForwardingHandle();
    // The check belongs to the caller, who may cancel it; unless cancelled it
    // also answers with forwardingHandle(): the identifier's handle, or 0.
    ForwardingCheck *verifyCallForwardingIdentifier(const QString &identifier);
    void getBlockingList();
    void getProfileDetails();

Q_SIGNALS:
    void connectionStateChanged();
    void initComplete();
    void initFailed();
    void screenNameRetrieved();
    void avatarRetrieved();
    void accountBalanceRetrieved();
    void callAccessPolicyRetrieved();
    void chatAccessPolicyRetrieved();
    void callForwardingSettingsRetrieved();
    void blockedContactsRetrieved();
    void forwardingHandle(uint handle);
    void profileDetailsRetrieved();
    // Once per storeSettings(). failedSettings names what did not reach the
    // service: "screenName", "forwarding", "chatAccessPolicy",
    // "callAccessPolicy", "avatar", "unblock", "profile".
    void settingsStored(bool ok, const QStringList &failedSettings);

private Q_SLOTS:
    void onInitFailed();
    void onAvatarChange(const Tp::Avatar &avatar);
    void requestAvatarData();
    void onScreenNameChange(const QString &newScreenName);
    void onAccountBalanceChange(const Tp::CurrencyAmount &accountBalance);
    void onForwardingHandleChange(uint newHandle);
    void onForwardingIdentifierObtained(uint handle, QDBusPendingCallWatcher *read);
    void onForwardingHandleRetrieved(Tp::PendingOperation *op);
    void unblockingContactsRetrieved(Tp::PendingOperation *op);
    void contactInfoRetrieved(QDBusPendingCallWatcher *read, quint64 changesBefore);
    void contactInfoFieldsChanged(uint handle, const Tp::ContactInfoFieldList &fieldList);
    void callAccessPolicyRetrieved(QDBusPendingCallWatcher *read);
    void chatAccessPolicyRetrieved(QDBusPendingCallWatcher *read);

private:
    struct Private;
    const std::unique_ptr<Private> d;
};

#endif
