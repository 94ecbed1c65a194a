// The one-active-account rule on a real sign-in: the user agrees to disable
// the other Quibo account, and it makes way only for an account that is
// proved and saved.
#include "accountsfixture.h"
#include "storingfixture.h"
#include "zephraclient.h"

#include "infobanner.h"
#include "networksessionmanager.h"

#include <Accounts/Account>
#include <Accounts/Manager>
#include <Accounts/Service>

#include <TelepathyQt/AccountManager>
#include <TelepathyQt/PendingReady>
#include <TelepathyQt/Types>

#include <QTest>

using namespace ZephraTest;

// Signs in while another Quibo account is enabled, once with a refused password and once with a
// good one, and checks on disk which way the other account went. Only the second row may leave it
// disabled.
class TestOtherAccount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void otherAccountAfterAttempt_data();
    void otherAccountAfterAttempt();

private:
    int m_argc = 1;
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
    Tp::AccountManagerPtr m_accounts;
};

void TestOtherAccount::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    Tp::registerTypes();
    QVERIFY(AccountsFixture::setUp());
    AccountsUI::NetworkSessionManager::setBehaviour(AccountsUI::NetworkSessionManager::Ready);
    QVERIFY(resetService());
    // Mission Control runs before the sign-in, as on a device.
    m_accounts = Tp::AccountManager::create();
    QVERIFY(finishes(m_accounts->becomeReady()));
}

void TestOtherAccount::otherAccountAfterAttempt_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("otherEnabled");
    // The outcome is the text the run records as an event. otherEnabled is the other account's
    // state afterwards: true when the proof fails, false when the new account was saved.
    QTest::newRow("password refused") << "Wrong-Pass-1" << "error0:AuthenticationFailed" << true;
    QTest::newRow("proved and saved") << QString::fromLatin1(DemoPassword) << "saved" << false;
}

void TestOtherAccount::otherAccountAfterAttempt()
{
    QFETCH(QString, password);
    QFETCH(QString, outcome);
    QFETCH(bool, otherEnabled);
    AccountsFixture::clear();
    AccountsUI::clearShownInfoBanners();
    Accounts::Account *other = AccountsFixture::createAccount(QStringLiteral("quibo"), QStringLiteral("mia.other"));
    QVERIFY(other);
    // Enabled on disk before the sign-in, so a disabled state at the end is the run's doing.
    QVERIFY(AccountsFixture::enabledOnDisk().contains(other->id()));

    FrameworkRun run(m_argc, m_argv);
    QVERIFY(run.open());
    run.signIn(Credentials::signIn(QLatin1String(DemoName), password));
    QVERIFY(run.answerBox(qtTrId("qtn_comm_yes")));
    QVERIFY(run.waitUntilDone(40000));
    // The rows end with different event lists, so the one telling event is looked for; on failure
    // the full list is printed.
    QVERIFY2(run.events.contains(outcome), qPrintable(run.events.join(QLatin1Char(' '))));
    // Read from disk because a change left unsaved in an account object would not count as done.
    QCOMPARE(AccountsFixture::enabledOnDisk().contains(other->id()), otherEnabled);
}

QTEST_MAIN(TestOtherAccount)
#include "tst_otheraccount.moc"
