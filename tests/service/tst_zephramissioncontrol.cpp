// A Mission Control account of the local service: no password in its
// parameters, only the sign-on credentials id; it goes online, and what the
// account's owner changes through Mission Control reaches the service.
#include "signalwait.h"
#include "zephraclient.h"

#include <SignOn/Identity>
#include <SignOn/IdentityInfo>

#include <TelepathyQt/Account>
#include <TelepathyQt/AccountManager>
#include <TelepathyQt/Debug>
#include <TelepathyQt/PendingAccount>
#include <TelepathyQt/PendingOperation>
#include <TelepathyQt/PendingReady>
#include <TelepathyQt/Types>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace ZephraTest;

namespace {

// One constant serves as both the single access control entry and the owner in storeCredentials,
// so the two cannot differ.
const QString AccessToken = QStringLiteral("account-plugin-quibo::quibo-access");

// Asks the service for its own view of a user, so a check does not rest on what Mission Control
// holds. The reply's first argument is JSON text. A reply that is empty or not JSON parses to an
// empty object, so value() lookups give empty strings and a polling check simply tries again.
QJsonObject userState(const QString &name)
{
    const QDBusMessage reply = control(QStringLiteral("UserState"), {name});
    return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).object();
}

} // namespace

// The slots run in the order declared, and that order matters: goesOnlineWithCredentialsId leaves
// its online account in mAccount, changesReachTheService works on it, and cleanupTestCase removes
// it. unreadableCredentialsFailAuthentication uses an account of its own, so it does not disturb
// the shared one.
class TestMissionControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void goesOnlineWithCredentialsId();
    void changesReachTheService();
    void unreadableCredentialsFailAuthentication();
    void cleanupTestCase();

private:
    uint storeCredentials(const QString &name, const QString &password);
    Tp::AccountPtr createAccount(const QVariantMap &parameters);

    Tp::AccountManagerPtr mManager;
    // Null until goesOnlineWithCredentialsId has created the account; the later users test it
    // before they dereference it.
    Tp::AccountPtr mAccount;
};

void TestMissionControl::initTestCase()
{
    Tp::registerTypes();
    Tp::enableWarnings(false);
    QVERIFY(resetService());
    mManager = Tp::AccountManager::create(QDBusConnection::sessionBus());
    Tp::PendingReady *ready = mManager->becomeReady();
    // The operation emits finished from the event loop, not from within becomeReady, so a spy
    // attached right after the call still catches it. The other spies in these tests rely on the
    // same thing.
    QSignalSpy done(ready, &Tp::PendingOperation::finished);
    QVERIFY(done.wait(30000));
    QVERIFY2(!ready->isError(), qPrintable(ready->errorMessage()));
}

// Returns the id that the credentialsStored signal carries, or 0 when nothing was stored in time.
// The caller can therefore test the id itself with QVERIFY.
uint TestMissionControl::storeCredentials(const QString &name, const QString &password)
{
    // As the plugin stores them: ACL and owner are its access token.
    SignOn::IdentityInfo info;
    info.setCaption(QStringLiteral("Quibo"));
    info.setUserName(name);
    // The second argument asks for the secret to be kept with the identity, so that it can be
    // fetched later by id alone.
    info.setSecret(password, true);
    info.setMethod(QStringLiteral("password"), QStringList());
    info.setAccessControlList(QStringList() << AccessToken);
    info.setOwner(AccessToken);
    // Parented to the test object, which deletes it; it outlives this call.
    SignOn::Identity *identity = SignOn::Identity::newIdentity(info, this);
    QSignalSpy stored(identity, &SignOn::Identity::credentialsStored);
    // Errors are only counted for the warning. The wait below listens to credentialsStored alone,
    // so an error does not end it early.
    QSignalSpy failed(identity, &SignOn::Identity::error);
    identity->storeCredentials();
    if (!stored.wait(30000) || stored.isEmpty()) {
        qWarning() << "credentials not stored" << failed.count();
        return 0;
    }
    return stored.first().at(0).toUInt();
}

// Creates the account through Mission Control and then makes its proxy ready. A null pointer
// stands for a failure of either step, so callers must check the result before using it.
Tp::AccountPtr TestMissionControl::createAccount(const QVariantMap &parameters)
{
    Tp::PendingAccount *create = mManager->createAccount(QStringLiteral("zephra"), QStringLiteral("quibo"),
                                                         QStringLiteral("Quibo"), parameters);
    QSignalSpy created(create, &Tp::PendingOperation::finished);
    if (!created.wait(30000) || create->isError()) {
        qWarning() << "account not created" << create->errorName() << create->errorMessage();
        return Tp::AccountPtr();
    }
    Tp::AccountPtr account = create->account();
    // A new account proxy has not yet read its properties; connection status, onlineness and the
    // like mean something only once it is ready.
    Tp::PendingReady *ready = account->becomeReady();
    QSignalSpy done(ready, &Tp::PendingOperation::finished);
    if (!done.wait(30000) || ready->isError())
        return Tp::AccountPtr();
    return account;
}

// The steps depend on each other: the identity must exist before its id can go into the
// parameters, and the account must be enabled before a requested presence makes Mission Control
// connect it.
void TestMissionControl::goesOnlineWithCredentialsId()
{
    const uint id = storeCredentials(QLatin1String(DemoName), QLatin1String(DemoPassword));
    QVERIFY(id);
    QVariantMap parameters;
    parameters.insert(QStringLiteral("account"), QLatin1String(DemoName));
    parameters.insert(QStringLiteral("CredentialsId"), id);
    mAccount = createAccount(parameters);
    // A null account ends this test here and stays in mAccount, so changesReachTheService then
    // fails on its first line instead of crashing.
    QVERIFY(mAccount);

    Tp::PendingOperation *enable = mAccount->setEnabled(true);
    QSignalSpy enabled(enable, &Tp::PendingOperation::finished);
    QVERIFY(enabled.wait(30000));
    QVERIFY(!enable->isError());
    mAccount->setRequestedPresence(Tp::Presence::available());
    // The result of the wait is dropped on purpose: the comparison after it checks the same value,
    // and on a timeout it reports the status mismatch instead of a bare false.
    waitUntil(mAccount.data(), &Tp::Account::connectionStatusChanged,
              [this] { return mAccount->connectionStatus() == Tp::ConnectionStatusConnected; }, 30000);
    QCOMPARE(mAccount->connectionStatus(), Tp::ConnectionStatusConnected);
    // Being online is announced by a signal separate from the connection status, so it gets its
    // own wait even though the account is connected by now.
    QVERIFY(waitUntil(mAccount.data(), &Tp::Account::onlinenessChanged, [this] { return mAccount->isOnline(); }, 30000));
    QCOMPARE(mAccount->normalizedName(), QString(QLatin1String(DemoName)));

    // Mission Control keeps parameters in clear text: no secret may be there.
    QFile stored(QDir(qEnvironmentVariable("MC_ACCOUNT_DIR")).filePath(QStringLiteral("accounts.cfg")));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray text = stored.readAll();
    // Shows that the right file was read and already holds this account's parameters. Without it,
    // an empty file would pass the password check below.
    QVERIFY(text.contains("CredentialsId"));
    QVERIFY(!text.contains(DemoPassword));
}

void TestMissionControl::changesReachTheService()
{
    // Needs the account left by goesOnlineWithCredentialsId; the null check comes first, so a
    // failure there does not lead to a crash here.
    QVERIFY(mAccount && mAccount->isOnline());
    Tp::PendingOperation *nick = mAccount->setNickname(QStringLiteral("Demo Nick"));
    QSignalSpy nickSet(nick, &Tp::PendingOperation::finished);
    QVERIFY(nickSet.wait(30000));
    // The finished operation only says that Mission Control took the nickname. The macro evaluates
    // its expression again on each try, so every poll sends a fresh UserState call until the
    // service shows the alias.
    QTRY_COMPARE_WITH_TIMEOUT(userState(QLatin1String(DemoName)).value(QStringLiteral("alias")).toString(),
                              QStringLiteral("Demo Nick"), 30000);

    QFile png(QFINDTESTDATA("data/avatar-64.png"));
    QVERIFY(png.open(QIODevice::ReadOnly));
    Tp::Avatar avatar;
    avatar.avatarData = png.readAll();
    // This is the value looked for on the service side below; the image data itself is not
    // compared.
    avatar.MIMEType = QStringLiteral("image/png");
    Tp::PendingOperation *set = mAccount->setAvatar(avatar);
    QSignalSpy avatarSet(set, &Tp::PendingOperation::finished);
    QVERIFY(avatarSet.wait(30000));
    QTRY_COMPARE_WITH_TIMEOUT(userState(QLatin1String(DemoName)).value(QStringLiteral("avatar")).toObject()
                                  .value(QStringLiteral("type")).toString(),
                              QStringLiteral("image/png"), 30000);

    // A drop by the network reaches the account with its reason.
    QVERIFY(controlOk(QStringLiteral("EndConnections"), {QStringLiteral("org.freedesktop.Telepathy.Error.NetworkError"), 2u}));
    // The 2 passed to EndConnections is the number of ConnectionStatusReasonNetworkError, sent
    // next to the matching error name. The account has to show both, first the reason and then the
    // name.
    waitUntil(mAccount.data(), &Tp::Account::connectionStatusChanged,
              [this] { return mAccount->connectionStatusReason() == Tp::ConnectionStatusReasonNetworkError; }, 30000);
    QCOMPARE(uint(mAccount->connectionStatusReason()), uint(Tp::ConnectionStatusReasonNetworkError));
    QCOMPARE(mAccount->connectionError(), QStringLiteral("org.freedesktop.Telepathy.Error.NetworkError"));
}

void TestMissionControl::unreadableCredentialsFailAuthentication()
{
    QVariantMap parameters;
    parameters.insert(QStringLiteral("account"), QLatin1String(DemoName));
    // Assumed to be an id that no stored identity has. The account can still be created with it,
    // since the failure is expected only when the account tries to connect.
    parameters.insert(QStringLiteral("CredentialsId"), 987654u);
    Tp::AccountPtr account = createAccount(parameters);
    QVERIFY(account);
    QSignalSpy enabled(account->setEnabled(true), &Tp::PendingOperation::finished);
    QVERIFY(enabled.wait(30000));
    account->setRequestedPresence(Tp::Presence::available());
    // Waits for the reason and not just for Disconnected, because an account that has not yet
    // tried to connect is disconnected as well.
    waitUntil(account.data(), &Tp::Account::connectionStatusChanged,
              [&account] { return account->connectionStatusReason() == Tp::ConnectionStatusReasonAuthenticationFailed; },
              30000);
    QCOMPARE(uint(account->connectionStatusReason()), uint(Tp::ConnectionStatusReasonAuthenticationFailed));
    QCOMPARE(account->connectionStatus(), Tp::ConnectionStatusDisconnected);
    QVERIFY(!account->isOnline());
    // This account is local to the test and cleanupTestCase knows only mAccount, so it has to be
    // removed here.
    QSignalSpy removed(account->remove(), &Tp::PendingOperation::finished);
    QVERIFY(removed.wait(30000));
}

// Runs after failed tests too, so the account may be null. The result of the removal is not
// checked, as nothing follows that depends on it.
void TestMissionControl::cleanupTestCase()
{
    if (mAccount) {
        QSignalSpy removed(mAccount->remove(), &Tp::PendingOperation::finished);
        removed.wait(30000);
    }
}

QTEST_GUILESS_MAIN(TestMissionControl)
#include "tst_zephramissioncontrol.moc"
