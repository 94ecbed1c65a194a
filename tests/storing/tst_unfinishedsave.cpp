// A process that ends in the middle of saving a new account (killed, crashed,
// closed) leaves the account in the database, its identity in signond and
// perhaps its Mission Control account, or an identity alone; the clean-up of
// the next start undoes them all, and leaves a save that another process is
// still making alone.
#include "accountsfixture.h"
#include "signalwait.h"
#include "storingfixture.h"
#include "zephraclient.h"

#include "quiboaccountplugin.h"
#include "quiboaccountsetupcontext.h"

#include "networksessionmanager.h"
#include "unfinishedsaves.h"

#include <Accounts/Account>
#include <Accounts/Manager>
#include <Accounts/Service>

#include <SignOn/Identity>
#include <SignOn/IdentityInfo>

#include <TelepathyQt/Account>
#include <TelepathyQt/AccountManager>
#include <TelepathyQt/PendingAccount>
#include <TelepathyQt/PendingReady>
#include <TelepathyQt/Types>

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace ZephraTest;

namespace {
const QString Demo = QLatin1String(DemoName);
} // namespace

class TestUnfinishedSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void endedMidSave_data();
    void endedMidSave();
    void identitiesNoAccountNames_data();
    void identitiesNoAccountNames();
    void programStartCleansUp();

private:
    QStringList telepathyAccountsOf(const QString &user);

    int m_argc = 1;
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
    Tp::AccountManagerPtr m_accounts;
};

void TestUnfinishedSave::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    Tp::registerTypes();
    QVERIFY(AccountsFixture::setUp());
    AccountsUI::NetworkSessionManager::setBehaviour(AccountsUI::NetworkSessionManager::Ready);
    QVERIFY(resetService());
    m_accounts = Tp::AccountManager::create();
    QVERIFY(finishes(m_accounts->becomeReady()));
}

void TestUnfinishedSave::cleanup()
{
    AccountsFixture::clear();
    for (const Tp::AccountPtr &account : m_accounts->allAccounts())
        QVERIFY(finishes(account->remove()));
}

QStringList TestUnfinishedSave::telepathyAccountsOf(const QString &user)
{
    QStringList paths;
    for (const Tp::AccountPtr &account : m_accounts->allAccounts()) {
        if (account->parameters().value(QStringLiteral("account")).toString() == user)
            paths << account->objectPath();
    }
    return paths;
}

void TestUnfinishedSave::endedMidSave_data()
{
    QTest::addColumn<bool>("telepathyAccountMade"); // by the link, before the process ended
    QTest::addColumn<bool>("otherProcessSaving");   // holds the save lock meanwhile
    QTest::newRow("ended before the link") << false << false;
    QTest::newRow("ended after Mission Control made its account") << true << false;
    QTest::newRow("another process still saving") << true << true;
}

void TestUnfinishedSave::endedMidSave()
{
    QFETCH(bool, telepathyAccountMade);
    QFETCH(bool, otherProcessSaving);
    // A finished account of another user, linked, is not touched.
    // Disabled: one Quibo account may be enabled.
    Accounts::Account *finished = AccountsFixture::createAccount(QStringLiteral("quibo"), QStringLiteral("anna.berg"), false);
    QVERIFY(finished);
    Tp::PendingAccount *other = m_accounts->createAccount(QStringLiteral("zephra"), QStringLiteral("quibo"),
                                                          QStringLiteral("anna.berg"),
                                                          {{QStringLiteral("account"), QStringLiteral("anna.berg")}});
    QVERIFY(finishes(other));
    finished->selectService(finished->services().first());
    finished->setValue(QStringLiteral("tmc-uid"), other->account()->objectPath());
    QVERIFY(AccountsFixture::sync(finished));

    // The process ends right after the account's first write.
    Accounts::AccountId id = 0;
    uint credentialsId = 0;
    {
        FrameworkRun run(m_argc, m_argv);
        QVERIFY(run.open());
        QSignalSpy synced(run.account, &Accounts::Account::synced);
        run.signIn(Credentials::signIn(Demo, QLatin1String(DemoPassword)));
        QVERIFY(synced.wait(30000));
        id = run.account->id();
        run.account->selectService(Accounts::Service());
        credentialsId = run.account->value(QStringLiteral("CredentialsId")).toUInt();
    }
    QVERIFY(id != 0 && credentialsId != 0);
    if (telepathyAccountMade) {
        // The link had made it; its path never reached the database.
        QTest::qWait(500);
        if (telepathyAccountsOf(Demo).isEmpty()) {
            QVERIFY(finishes(m_accounts->createAccount(QStringLiteral("zephra"), QStringLiteral("quibo"), Demo,
                                                       {{QStringLiteral("account"), Demo}})));
        }
    }
    // Half-made: in the database and in signond.
    QVERIFY(AccountsFixture::manager()->accountList().contains(id));
    QCOMPARE(identityAnswers(credentialsId), 1);

    std::unique_ptr<AccountsUI::SaveLock> saving;
    if (otherProcessSaving) {
        saving.reset(new AccountsUI::SaveLock(AccountsUI::SaveLock::Shared, 0));
        QVERIFY(saving->isHeld());
    }
    const int undone = AccountsUI::UnfinishedSaves::cleanUp();

    const QStringList demoInTelepathy = telepathyAccountsOf(Demo);
    if (otherProcessSaving) {
        QCOMPARE(undone, -1);
        QVERIFY(AccountsFixture::manager()->accountList().contains(id));
        QCOMPARE(identityAnswers(credentialsId), 1);
        QCOMPARE(demoInTelepathy.size(), 1);
    } else {
        QCOMPARE(undone, 1);
        QVERIFY(!AccountsFixture::manager()->accountList().contains(id));
        QCOMPARE(identityAnswers(credentialsId), 0);
        QTRY_VERIFY(telepathyAccountsOf(Demo).isEmpty());
    }
    QVERIFY(AccountsFixture::manager()->accountList().contains(finished->id()));
    QCOMPARE(telepathyAccountsOf(QStringLiteral("anna.berg")).size(), 1);
}

void TestUnfinishedSave::identitiesNoAccountNames_data()
{
    QTest::addColumn<bool>("otherProcessSaving");
    QTest::newRow("no other process saving") << false;
    QTest::newRow("another process still saving") << true;
}

// signond stored an identity for a process that had ended, or the process
// ended before its account was written: the next start removes it, and
// keeps every identity an account names, in its own or its service's
// settings.
void TestUnfinishedSave::identitiesNoAccountNames()
{
    QFETCH(bool, otherProcessSaving);
    QuiboAccountPlugin plugin(m_argc, m_argv);
    const QString token = plugin.credentialsToken();
    const quint32 orphan = storeIdentity(token);
    const quint32 namedGlobally = storeIdentity(token);
    const quint32 namedByService = storeIdentity(token);
    QVERIFY(orphan && namedGlobally && namedByService);

    Accounts::Account *first = AccountsFixture::createAccount(QStringLiteral("quibo"), QStringLiteral("anna.berg"), false);
    first->selectService(Accounts::Service());
    first->setValue(QStringLiteral("CredentialsId"), int(namedGlobally));
    QVERIFY(AccountsFixture::sync(first));
    Accounts::Account *second = AccountsFixture::createAccount(QStringLiteral("quibo"), QStringLiteral("mikko.salo"), false);
    second->selectService(second->services().first());
    second->setValue(QStringLiteral("parameters/CredentialsId"), uint(namedByService));
    QVERIFY(AccountsFixture::sync(second));

    std::unique_ptr<AccountsUI::SaveLock> saving;
    if (otherProcessSaving) {
        saving.reset(new AccountsUI::SaveLock(AccountsUI::SaveLock::Shared, 0));
        QVERIFY(saving->isHeld());
    }
    AccountsUI::UnfinishedSaves::cleanUp(token);

    QCOMPARE(identityAnswers(orphan), otherProcessSaving ? 1 : 0);
    QCOMPARE(identityAnswers(namedGlobally), 1);
    QCOMPARE(identityAnswers(namedByService), 1);
}

// The program does it all when it starts, before its window shows.
void TestUnfinishedSave::programStartCleansUp()
{
    QuiboAccountPlugin plugin(m_argc, m_argv);
    const quint32 orphan = storeIdentity(plugin.credentialsToken());
    const quint32 halfMadesIdentity = storeIdentity(plugin.credentialsToken());
    QVERIFY(orphan && halfMadesIdentity);
    Accounts::Account *halfMade = AccountsFixture::createAccount(QStringLiteral("quibo"), Demo, false);
    AccountsUI::UnfinishedSaves::mark(halfMade);
    halfMade->setValue(QStringLiteral("CredentialsId"), int(halfMadesIdentity));
    QVERIFY(AccountsFixture::sync(halfMade));
    const Accounts::AccountId id = halfMade->id();

    QTemporaryDir dir;
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QDir(qEnvironmentVariable("QUIBO_BIN_DIR")).filePath(QStringLiteral("quiboplugin")),
                  {QStringLiteral("--screenshot"), dir.filePath(QStringLiteral("shown.png")),
                   // The identities no account names go once the page is on screen.
                   QStringLiteral("--screenshot-delay"), QStringLiteral("1000")});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 0);

    QVERIFY(waitUntil(AccountsFixture::manager(), &Accounts::Manager::accountRemoved,
                      [id] { return !AccountsFixture::manager()->accountList().contains(id); }, 10000));
    QCOMPARE(identityAnswers(halfMadesIdentity), 0);
    QCOMPARE(identityAnswers(orphan), 0);
}

QTEST_MAIN(TestUnfinishedSave)
#include "tst_unfinishedsave.moc"
