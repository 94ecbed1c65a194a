// Storing an account for real: the framework opens a new account, the user's
// sign-in or registration is proved against the local service, and the result
// is read back from signond, the account database (also through ag-tool) and
// Mission Control. Also the service template, an account without a service,
// and the store of an existing account.
#include "accountsfixture.h"
#include "signonsecret.h"
#include "signalwait.h"
#include "storingfixture.h"
#include "zephraclient.h"

#include "quiboaccounteditwidget.h"
#include "quiboaccounteditwidgetmodel.h"
#include "quiboaccountplugin.h"
#include "quiboaccountsettingsstore.h"
#include "quiboaccountsetupcontext.h"
#include "quiboaccountwidget.h"

#include "abstractsetupcontext.h"
#include "infobanner.h"
#include "networksessionmanager.h"
#include "unfinishedsaves.h"

#include <Accounts/Account>
#include <Accounts/Manager>
#include <Accounts/Service>

#include <SignOn/Identity>
#include <SignOn/IdentityInfo>

#include <TelepathyQt/Account>
#include <TelepathyQt/AccountManager>
#include <TelepathyQt/Constants>
#include <TelepathyQt/Debug>
#include <TelepathyQt/PendingOperation>
#include <TelepathyQt/PendingReady>
#include <TelepathyQt/Types>

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace ZephraTest;

namespace {

const QString AccessToken = QStringLiteral("account-plugin-quibo::quibo-access");
const QString UriSchemes = QStringLiteral("org.freedesktop.Telepathy.Account.Interface.Addressing.DRAFT.URISchemes");
// A scheme value that store() has no reason to write: it sets "tel;" or an empty string. Found
// again after a store, it shows that the setting was left alone.
const QString Untouched = QStringLiteral("untouched by store");

// An account without services gives an invalid Service, and selecting that one means the
// account-wide settings. Keys under "parameters/" and "tmc-uid" are kept per service, so callers
// select this before they touch them.
Accounts::Service firstService(Accounts::Account *account)
{
    const Accounts::ServiceList services = account->services();
    return services.isEmpty() ? Accounts::Service() : services.first();
}

// Gives the output lines of one ag-tool call. A failed call gives a single line with the error
// text, so a caller's contains() fails and prints the cause instead of an empty list.
QStringList agTool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("ag-tool"), arguments);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return {QStringLiteral("ag-tool failed: ") + QString::fromLocal8Bit(tool.readAllStandardError())};
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Makes comparisons independent of column spacing: the ends are trimmed and a run of blanks
// becomes a single space, so "  7   quibo  mia " compares as "7 quibo mia".
QStringList simplified(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out << line.simplified();
    return out;
}

// Read by another process: closing a descriptor of the account database here
// would drop the locks that libaccounts' own connection holds on it.
bool fileContains(const QString &path, const QString &text)
{
    QProcess grep;
    // -F takes the text literally, since a password may hold pattern characters, and -e lets it
    // begin with a dash.
    grep.start(QStringLiteral("grep"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-e"), text, path});
    // grep ends with 1 when it read the file and found nothing, with 0 on a match and a higher
    // code on an error. Anything but a clean 1, a timeout included, counts as found, so a missing
    // file cannot pass for one without the password.
    return !grep.waitForFinished(10000) || grep.exitCode() != 1;
}

} // namespace

// The cases share one account database, one Mission Control and one local service. Those that sign
// in clear away earlier accounts first; the two on an existing account reuse the one that
// linkedAccount() makes and put its settings into a known state themselves. init() runs before
// each data row, so faults and banners do not pass from one row to the next.
class TestStoring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void newAccountStored_data();
    void newAccountStored();
    void linkFailureRemovesAccount();
    void lockedAfterFirstSaveLeavesNothing();
    void undeclaredParameterStaysInDatabase();
    void accountWithoutService_data();
    void accountWithoutService();
    void serviceTemplate_data();
    void serviceTemplate();
    void existingAccountStore_data();
    void existingAccountStore();
    void existingAccountStoredOnlyWhenSent();

private:
    void removeAllAccounts();
    Tp::AccountPtr telepathyAccount(const QString &path);
    // A stored and linked account that is online; made once.
    bool linkedAccount(Accounts::AccountId *id, Tp::AccountPtr *telepathy);

    int m_argc = 1;
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
    Tp::AccountManagerPtr m_accounts;
    Accounts::AccountId m_linkedId = 0;
    Tp::AccountPtr m_linked;
};

// Writes the extra providers into the fixture's directories before this function asks the manager
// for its services, then sets the network to ready, resets the local service and waits for Mission
// Control.
void TestStoring::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    Tp::registerTypes();
    Tp::enableWarnings(true);
    QVERIFY(AccountsFixture::setUp());
    // A provider without any service.
    QFile bare(QDir(qEnvironmentVariable("AG_PROVIDERS")).filePath(QStringLiteral("bare.provider")));
    QVERIFY(bare.open(QIODevice::WriteOnly));
    bare.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<provider id=\"bare\"><name>Bare</name></provider>\n");
    bare.close();
    // Providers whose service template is damaged; libaccounts still loads
    // what it could read of it.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<service id=\"%1\"><type>IM</type>"
                            "<name>%1</name><provider>%1</provider><template>";
    // Each text continues head, which ends inside an open template element. "cut" stops in the
    // middle of a tag, so the protocol and the closing elements are lacking; the other two are
    // well formed and leave out one of the two settings.
    const QList<QPair<QString, QByteArray>> damaged = {
        {QStringLiteral("cut"), "<setting name=\"manager\">zephra</setting>\n  <setting na"},
        {QStringLiteral("nomanager"), "<setting name=\"protocol\">quibo</setting></template></service>\n"},
        {QStringLiteral("noprotocol"), "<setting name=\"manager\">zephra</setting></template></service>\n"},
    };
    // The name in the pair serves as file name, provider id and service id. arg() replaces each %1
    // in the text, so the service names its own provider and libaccounts can pair them. Both files
    // are written out when the QFile objects go at the end of the round.
    for (const auto &provider : damaged) {
        QFile file(QDir(qEnvironmentVariable("AG_PROVIDERS")).filePath(provider.first + QStringLiteral(".provider")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<provider id=\"%1\"><name>%1</name></provider>\n")
                       .arg(provider.first)
                       .toUtf8());
        QFile service(QDir(qEnvironmentVariable("AG_SERVICES")).filePath(provider.first + QStringLiteral(".service")));
        QVERIFY(service.open(QIODevice::WriteOnly));
        service.write(QString::fromLatin1(head).arg(provider.first).toUtf8() + provider.second);
    }
    QVERIFY(!AccountsFixture::manager()->serviceList().isEmpty());
    AccountsUI::NetworkSessionManager::setBehaviour(AccountsUI::NetworkSessionManager::Ready);
    QVERIFY(resetService());
    m_accounts = Tp::AccountManager::create();
    QVERIFY(finishes(m_accounts->becomeReady()));
}

void TestStoring::init()
{
    QVERIFY(controlOk(QStringLiteral("ClearFaults")));
    AccountsUI::clearShownInfoBanners();
}

// Empties both places an account lives in: the account database and Mission Control, which keeps
// its own list. Without the second part an account linked by an earlier case could still hold the
// demo name there.
void TestStoring::removeAllAccounts()
{
    AccountsFixture::clear();
    const QList<Tp::AccountPtr> accounts = m_accounts->allAccounts();
    for (const Tp::AccountPtr &account : accounts)
        QVERIFY(finishes(account->remove()));
    m_linkedId = 0;
    m_linked.reset();
}

// Finds the Telepathy account for the path that was saved as "tmc-uid". The proxy may hear of it
// only later, so this waits up to 10 s for the path to be known, then for the account to be ready,
// since its properties can be read only after that. A null pointer means that one of the two
// failed.
Tp::AccountPtr TestStoring::telepathyAccount(const QString &path)
{
    if (!waitUntil(m_accounts.data(), &Tp::AccountManager::newAccount,
                   [this, path] { return !m_accounts->accountForObjectPath(path).isNull(); }, 10000))
        return Tp::AccountPtr();
    Tp::AccountPtr account = m_accounts->accountForObjectPath(path);
    return finishes(account->becomeReady()) ? account : Tp::AccountPtr();
}

void TestStoring::newAccountStored_data()
{
    QTest::addColumn<Credentials>("credentials");
    QTest::newRow("sign-in") << Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword));
    QTest::newRow("registration") << Credentials::registering(QStringLiteral("rhea.example"), QStringLiteral("Fresh-Pass-42"),
                                                              QStringLiteral("Rhea Example"), QStringLiteral("rhea@example.org"));
}

// Follows one new account through the places that hold a part of it: the events and banner, the
// account database, signond, Mission Control, and ag-tool as a second reader. One credentials id
// ties them together: it is read from the account, then used to ask signond, and expected as a
// Telepathy parameter.
void TestStoring::newAccountStored()
{
    QFETCH(Credentials, credentials);
    removeAllAccounts();
    LogCapture log;
    // Lets Telepathy-Qt's own debug output into the log, so the search for the password at the end
    // covers it as well.
    Tp::enableDebug(true);
    FrameworkRun run(m_argc, m_argv);
    QVERIFY(run.open());
    // The save and the link take a while: the window shows it meanwhile.
    bool progressWhileSaving = false;
    // stored() is where the framework's save begins. The zero timer puts the look off to the next
    // turn of the event loop, when the other receivers of the signal have run; the flag stays
    // false if stored() does not come.
    connect(run.context, &AccountsUI::AbstractSetupContext::stored, this, [&] {
        QTimer::singleShot(0, this, [&] { progressWhileSaving = run.plugin->isShowingSavingProgress(); });
    });
    run.signIn(credentials);
    QVERIFY(run.waitUntilDone());
    QVERIFY(progressWhileSaving);
    QVERIFY(!run.plugin->isShowingSavingProgress());
    QCOMPARE(run.events, QStringList({QStringLiteral("validating"), QStringLiteral("validated"),
                                      QStringLiteral("credentialStored:1"), QStringLiteral("stored"),
                                      QStringLiteral("saved")}));
    // Only the word of what was done, no warning.
    const QList<AccountsUI::ShownBanner> banners = AccountsUI::shownInfoBanners();
    QCOMPARE(banners.size(), 1);
    QCOMPARE(banners.first().text, credentials.registration
                                       ? qtTrId("qtn_quib_account_created").arg(credentials.name)
                                       : qtTrId("qtn_quib_signed_in_as").arg(credentials.name));
    QCOMPARE(banners.first().feedback, QString());

    // What was saved (ag-tool below reads it from another process: a second
    // account manager in this one would break the database's locks).
    const Accounts::AccountId id = run.account->id();
    QVERIFY(id != 0);
    Accounts::Account *stored = AccountsFixture::manager()->account(id);
    QVERIFY(stored);
    QCOMPARE(stored->providerName(), QStringLiteral("quibo"));
    QCOMPARE(stored->displayName(), credentials.name);
    stored->selectService(Accounts::Service());
    QVERIFY(stored->enabled());
    QCOMPARE(stored->valueAsString(QStringLiteral("username")), credentials.name);
    // Finished: no start of the plugin takes it for one a process left half-made.
    QVERIFY(!stored->value(AccountsUI::UnfinishedSaves::markKey()).isValid());
    const QVariant globalId = stored->value(QStringLiteral("CredentialsId"));
    // The type is checked apart from the number, since toUInt() would accept either. The
    // account-wide copy is a signed int and the service's copy below is unsigned.
    QCOMPARE(globalId.userType(), int(QMetaType::Int));
    const uint credentialsId = globalId.toUInt();
    QVERIFY(credentialsId != 0);
    QCOMPARE(stored->credentialsId(), credentialsId);
    stored->selectService(firstService(stored));
    QVERIFY(stored->enabled());
    QCOMPARE(stored->valueAsString(UriSchemes), QStringLiteral("tel;"));
    // What follows "parameters/" is the name of a Telepathy parameter: this key turns up in
    // Mission Control as "CredentialsId", there too as an unsigned number.
    const QVariant serviceId = stored->value(QStringLiteral("parameters/CredentialsId"));
    QCOMPARE(serviceId.userType(), int(QMetaType::UInt));
    QCOMPARE(serviceId.toUInt(), credentialsId);
    const QString tmcUid = stored->valueAsString(QStringLiteral("tmc-uid"));
    QVERIFY(tmcUid.startsWith(QStringLiteral("/org/freedesktop/Telepathy/Account/zephra/quibo/")));

    // signond: the record, and the secret as a password session hands it out.
    SignOn::Identity *identity = SignOn::Identity::existingIdentity(credentialsId, this);
    QVERIFY(identity);
    QSignalSpy info(identity, &SignOn::Identity::info);
    identity->queryInfo();
    QVERIFY(info.wait(10000));
    const SignOn::IdentityInfo record = info.first().at(0).value<SignOn::IdentityInfo>();
    QCOMPARE(record.userName(), credentials.name);
    QCOMPARE(record.caption(), qtTrId("qtn_quib_quibo"));
    QCOMPARE(record.methods(), QStringList{QStringLiteral("password")});
    QCOMPARE(record.mechanisms(QStringLiteral("password")), QStringList{QStringLiteral("password")});
    QCOMPARE(record.accessControlList(), QStringList{AccessToken});
    QCOMPARE(record.owner(), AccessToken);
    QVERIFY(record.isStoringSecret());
    // The identity record says that a secret is stored but does not hand it out; that takes a
    // password session of its own.
    Zephra::SignonSecret *secret = Zephra::SignonSecret::fetch(credentialsId, this);
    QSignalSpy fetched(secret, &Zephra::SignonSecret::fetched);
    QVERIFY(fetched.wait(10000));
    QCOMPARE(fetched.first().at(0).toString(), credentials.name);
    QCOMPARE(fetched.first().at(1).toString(), credentials.password);

    // Mission Control: the credentials id instead of a password; online.
    Tp::AccountPtr telepathy = telepathyAccount(tmcUid);
    QVERIFY(telepathy);
    QCOMPARE(telepathy->cmName(), QStringLiteral("zephra"));
    QCOMPARE(telepathy->protocolName(), QStringLiteral("quibo"));
    const QVariantMap parameters = telepathy->parameters();
    QCOMPARE(parameters.value(QStringLiteral("CredentialsId")).userType(), int(QMetaType::UInt));
    QCOMPARE(parameters.value(QStringLiteral("CredentialsId")).toUInt(), credentialsId);
    QCOMPARE(parameters.value(QStringLiteral("account")).toString(), credentials.name);
    QVERIFY(!parameters.contains(QStringLiteral("password")));
    QVERIFY(telepathy->isEnabled());
    QVERIFY(telepathy->connectsAutomatically());
    // The result of the wait is not checked: the comparison after it fails with both values
    // printed, which tells more than a false wait. The same goes for the name below.
    waitUntil(telepathy.data(), &Tp::Account::connectionStatusChanged,
              [&] { return telepathy->connectionStatus() == Tp::ConnectionStatusConnected; }, 20000);
    QCOMPARE(telepathy->connectionStatus(), Tp::ConnectionStatusConnected);
    waitUntil(telepathy.data(), &Tp::Account::normalizedNameChanged,
              [&] { return telepathy->normalizedName() == credentials.name; }, 10000);
    QCOMPARE(telepathy->normalizedName(), credentials.name);
    if (credentials.registration) {
        // The service sees the full name as the new user's alias.
        const QDBusMessage state = control(QStringLiteral("UserState"), {credentials.name});
        // The reply carries the user's state as JSON text in its first argument. value(0) is an
        // invalid variant on a reply without arguments, so the chain ends in an empty alias and a
        // failed comparison.
        QCOMPARE(QJsonDocument::fromJson(state.arguments().value(0).toString().toUtf8())
                     .object()
                     .value(QStringLiteral("alias"))
                     .toString(),
                 credentials.fullName);
    }

    // An outside client agrees.
    const QString idText = QString::number(id);
    const QStringList listed = simplified(agTool({QStringLiteral("list-accounts")}));
    QVERIFY2(listed.contains(QStringLiteral("%1 quibo %2").arg(idText, credentials.name)), qPrintable(listed.join('\n')));
    const QStringList settings = simplified(agTool({QStringLiteral("list-settings"), idText}));
    QVERIFY2(settings.contains(QStringLiteral("username = ") + credentials.name), qPrintable(settings.join('\n')));
    QVERIFY2(settings.contains(QStringLiteral("CredentialsId = %1").arg(credentialsId)), qPrintable(settings.join('\n')));
    QVERIFY2(settings.contains(QStringLiteral("tmc-uid = ") + tmcUid), qPrintable(settings.join('\n')));
    QVERIFY2(settings.contains(QStringLiteral("parameters/CredentialsId = %1").arg(credentialsId)),
             qPrintable(settings.join('\n')));
    QCOMPARE(simplified(agTool({QStringLiteral("get-service"), idText, QStringLiteral("quibo"),
                                QStringLiteral("string:") + UriSchemes})),
             QStringList{UriSchemes + QStringLiteral(" = tel;")});
    QVERIFY(simplified(agTool({QStringLiteral("list-enabled")})).contains(QStringLiteral("%1 quibo %2").arg(idText, credentials.name)));

    // No secret in the clear: not in any message, not in the stores we write.
    Tp::enableDebug(false);
    // An empty log would pass the next check without meaning. More than ten messages show that the
    // capture and the debug output were at work.
    QVERIFY(log.messages().size() > 10);
    const QStringList leaks = log.containing(credentials.password);
    QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QLatin1Char('\n'))));
    QVERIFY(!fileContains(QDir(qEnvironmentVariable("ACCOUNTS")).filePath(QStringLiteral("accounts.db")),
                          credentials.password));
    QVERIFY(!fileContains(QDir(qEnvironmentVariable("MC_ACCOUNT_DIR")).filePath(QStringLiteral("accounts.cfg")),
                          credentials.password));
}

// Spoils the account between the credentials step and the framework's save: the id is in signond
// and the save goes through, then the link fails. What must follow is a clean-up in three places,
// and the test notes the credentials id on the way because the account that holds it will be gone.
void TestStoring::linkFailureRemovesAccount()
{
    // Mission Control refuses the account: nothing half made may stay, not
    // the account, not its secret in signond.
    removeAllAccounts();
    AccountsUI::clearShownInfoBanners();
    LogCapture log;
    FrameworkRun run(m_argc, m_argv);
    QVERIFY(run.open());
    // A parameter of the wrong type: Mission Control refuses the account.
    uint credentialsId = 0;
    // Runs at each save of the account and keeps the first non-zero id; a later save during the
    // clean-up may no longer have it.
    connect(run.account, &Accounts::Account::synced, this, [&run, &credentialsId] {
        run.account->selectService(Accounts::Service());
        if (!credentialsId)
            credentialsId = run.account->value(QStringLiteral("CredentialsId")).toUInt();
    });
    // credentialStored comes before the save, as the events of newAccountStored show, so the value
    // is saved with the rest and reaches the link. The last line selects the account-wide settings
    // again for the code that goes on with this account.
    connect(run.context, &QuiboAccountSetupContext::credentialStored, this, [&run](bool) {
        run.account->selectService(firstService(run.account));
        run.account->setValue(QStringLiteral("parameters/register"), QStringLiteral("not a truth value"));
        run.account->selectService(Accounts::Service());
    });
    run.signIn(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    QVERIFY(run.waitUntilDone());
    QCOMPARE(run.events.last(), QStringLiteral("quit"));
    QVERIFY(!run.events.contains(QStringLiteral("saved")));
    QVERIFY(run.events.filter(QStringLiteral("error")).isEmpty());
    QVERIFY(credentialsId != 0);

    // The warning alone: no word of a sign-in that was not kept, and no
    // invitation to try again in a window that closes by itself.
    QVERIFY(!run.plugin->isShowingSavingProgress());
    const QList<AccountsUI::ShownBanner> banners = AccountsUI::shownInfoBanners();
    QCOMPARE(banners.size(), 1);
    QCOMPARE(banners.first().text, qtTrId("qtn_acc_account_not_added"));
    QCOMPARE(banners.first().timeout, 3000u);
    QCOMPARE(log.containing(QStringLiteral("the Telepathy account could not be created")).size(), 1);

    // Gone from the account database, from signond and from Mission Control.
QVERIFY(waitUntil(AccountsFixture::manager(), &Accounts::Manager::accountRemoved,
                      [] { return AccountsFixture::manager()->accountList().isEmpty(); }, 10000));
    std::unique_ptr<SignOn::Identity> identity(SignOn::Identity::existingIdentity(credentialsId));
    // signond replies with either info or error. Both are watched, so the wait ends at the first
    // reply and the check below tells which it was.
    QSignalSpy info(identity.get(), &SignOn::Identity::info);
    QSignalSpy missing(identity.get(), &SignOn::Identity::error);
    identity->queryInfo();
    QVERIFY(SignalWait([&] { return !missing.isEmpty() || !info.isEmpty(); })
                .on(identity.get(), &SignOn::Identity::info)
                .on(identity.get(), &SignOn::Identity::error)
                .wait(10000));
    // A stored identity answers this program (newAccountStored reads one);
    // signond answers for a removed one as for one never made.
    QVERIFY(info.isEmpty());
    QVERIFY(m_accounts->allAccounts().isEmpty());
}

// Here the first save succeeds and the second one cannot. A lock taken too early would stop the
// first save and test something else, so it is taken in the handler of the account's first
// synced().
void TestStoring::lockedAfterFirstSaveLeavesNothing()
{
    // The account database is locked by another process once the account is
    // in it, before the link's own save.
    removeAllAccounts();
    AccountsUI::clearShownInfoBanners();
    qputenv("QUIBO_SAVE_TIMEOUT_MS", "3000");
    FrameworkRun run(m_argc, m_argv);
    // The 3 s limit is in the environment just while the run is constructed, so runs in later
    // cases keep their own limit.
    qunsetenv("QUIBO_SAVE_TIMEOUT_MS");
    QVERIFY(run.open());
    QProcess locker;
    // Stands as the receiver of the connection below. It is destroyed before locker, which the
    // handler uses, and the connection ends with it, so a synced() that comes while run is being
    // torn down finds no handler.
    QObject lockerWatch;
    bool locked = false;
    connect(run.account, &Accounts::Account::synced, &lockerWatch, [&locker, &locked] {
        if (!locked)
            locked = AccountsFixture::lockDatabase(&locker);
    });
    run.signIn(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    // The result is kept and checked after the locker has gone, so the lock is released in the
    // same way whether the run ended in time or not, and the clean-up that the checks below wait
    // for can write.
    const bool done = run.waitUntilDone(40000);
    locker.kill();
    locker.waitForFinished();
    QVERIFY(done);
    QCOMPARE(run.events.last(), QStringLiteral("quit"));
    QCOMPARE(AccountsUI::shownInfoBanners().size(), 1);
    QCOMPARE(AccountsUI::shownInfoBanners().first().text, qtTrId("qtn_acc_account_not_added"));

    // Not half made: Mission Control has no account of it, nor has the database.
    QTRY_VERIFY_WITH_TIMEOUT(m_accounts->allAccounts().isEmpty(), 10000);
    QVERIFY(waitUntil(AccountsFixture::manager(), &Accounts::Manager::accountRemoved,
                      [] { return AccountsFixture::manager()->accountList().isEmpty(); }, 10000));
}

void TestStoring::undeclaredParameterStaysInDatabase()
{
    // A manager that does not declare one of the account's parameters (as
    // one declaring only the sign-in's five lacks "CredentialsId"): the
    // account is linked with what it declares, the rest stays in the database.
    removeAllAccounts();
    LogCapture log;
    FrameworkRun run(m_argc, m_argv);
    QVERIFY(run.open());
    // As in linkFailureRemovesAccount, the value goes in before the save; this one has an unknown
    // name where that one had a known name with a wrong type.
    connect(run.context, &QuiboAccountSetupContext::credentialStored, this, [&run](bool) {
        run.account->selectService(firstService(run.account));
        run.account->setValue(QStringLiteral("parameters/no-such-parameter"), QStringLiteral("x"));
        run.account->selectService(Accounts::Service());
    });
    run.signIn(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    QVERIFY(run.waitUntilDone());
    QVERIFY2(run.events.contains(QStringLiteral("saved")), qPrintable(run.events.join(' ')));
    QCOMPARE(log.containing(QStringLiteral("does not declare")).size(), 1);
    QVERIFY(log.containing(QStringLiteral("does not declare")).first().contains(QStringLiteral("no-such-parameter")));

    Accounts::Account *stored = AccountsFixture::manager()->account(run.account->id());
    QVERIFY(stored);
    stored->selectService(firstService(stored));
    QCOMPARE(stored->valueAsString(QStringLiteral("parameters/no-such-parameter")), QStringLiteral("x"));
    Tp::AccountPtr telepathy = telepathyAccount(stored->valueAsString(QStringLiteral("tmc-uid")));
    stored->selectService(Accounts::Service());
    QVERIFY(telepathy);
    QVERIFY(!telepathy->parameters().contains(QStringLiteral("no-such-parameter")));
    QVERIFY(telepathy->parameters().contains(QStringLiteral("CredentialsId")));
}

void TestStoring::accountWithoutService_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("reason");
    // One text covers the three damaged templates: manager and protocol are both needed, and
    // lacking either gives the same reason. "bare" fails a step earlier, as it has no service to
    // take a template from.
    const QString incomplete = QStringLiteral("The Quibo service template names no connection manager or protocol");
    QTest::newRow("no service") << "bare" << "Could not get service Id for Quibo";
    QTest::newRow("template cut short") << "cut" << incomplete;
    QTest::newRow("no manager") << "nomanager" << incomplete;
    QTest::newRow("no protocol") << "noprotocol" << incomplete;
}

void TestStoring::accountWithoutService()
{
    // A provider whose service template is missing or damaged: nothing may
    // be stored, and the user is told why.
    QFETCH(QString, provider);
    QFETCH(QString, reason);
    LogCapture log;
    AccountsUI::clearShownInfoBanners();
    Accounts::Account *account = AccountsFixture::manager()->createAccount(provider);
    QuiboAccountSetupContext context(account, AccountsUI::CreateNew, nullptr);
    std::unique_ptr<QuiboAccountWidget> widget(static_cast<QuiboAccountWidget *>(context.widget(nullptr)));
    enterCredentials(widget.get(), Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    QSignalSpy credentialStored(&context, &QuiboAccountSetupContext::credentialStored);
    QSignalSpy stored(&context, &AccountsUI::AbstractSetupContext::stored);
    QSignalSpy failed(&context, &AccountsUI::AbstractSetupContext::error);

    context.store();
    // The counts are read right after store() with no wait in between, so this failure has to be
    // reported before store() returns, not after a question to signond or the service.
    QCOMPARE(log.containing(reason).size(), 1);
    QCOMPARE(credentialStored.count(), 1);
    QCOMPARE(credentialStored.first().at(0).toBool(), false);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(1).toString(), reason);
    const QList<AccountsUI::ShownBanner> banners = AccountsUI::shownInfoBanners();
    QCOMPARE(banners.size(), 1);
    QCOMPARE(banners.first().text, qtTrId("qtn_quib_service_not_installed"));
    QVERIFY(!stored.wait(2000));

    // Nothing was written: no name, no credentials in the sign-on store.
    account->selectService(Accounts::Service());
    QCOMPARE(account->displayName(), QString());
    QCOMPARE(account->value(QStringLiteral("username")), QVariant());
    QCOMPARE(account->value(QStringLiteral("CredentialsId")), QVariant());
    QCOMPARE(account->id(), Accounts::AccountId(0));

    QCOMPARE(context.readTelephoneSetting(), false);
    // Reading the telephone setting looks for the service again. With "bare" that fails a second
    // time and logs the same reason, so 1 from store() and 1 from here make 2.
    if (provider == QLatin1String("bare"))
        QCOMPARE(log.containing(reason).size(), 2);
}

// The rows state one rule: of the manager settings directly inside the first template, the last
// one that is not empty wins; without one the name is "zephra". A file that cannot be read or
// parsed, or has no template, gives "zephra" too, with one warning.
void TestStoring::serviceTemplate_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("manager");
    QTest::addColumn<QStringList>("warnings");
    const auto service = [](const QByteArray &inner) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<service id=\"quibo\"><type>IM</type>" + inner
            + "</service>\n";
    };
    const int file = ServiceTemplateOverride::File;

    QFile installed(QDir(qEnvironmentVariable("AG_SERVICES")).filePath(QStringLiteral("quibo.service")));
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QTest::newRow("as installed") << file << installed.readAll() << "zephra" << QStringList();
    QTest::newRow("other manager") << file << serviceTemplateNaming(QStringLiteral("othercm")) << "othercm"
                                   << QStringList();
    // "second" replaces "first" because it comes later and is not empty; the row with an empty one
    // after "first" shows that an empty setting replaces nothing.
    QTest::newRow("second manager wins")
        << file
        << service("<template><setting name=\"manager\">first</setting><setting name=\"protocol\">quibo</setting>"
                   "<setting name=\"manager\">second</setting></template>")
        << "second" << QStringList();
    QTest::newRow("empty manager") << file << service("<template><setting name=\"manager\"></setting></template>")
                                   << "zephra" << QStringList();
    QTest::newRow("empty manager after a named one")
        << file
        << service("<template><setting name=\"manager\">first</setting><setting name=\"manager\"/></template>")
        << "first" << QStringList();
    QTest::newRow("no manager setting") << file << service("<template><setting name=\"protocol\">quibo</setting></template>")
                                        << "zephra" << QStringList();
    // This row and the next two place the setting beside the template, inside a group and in a
    // second template. None of them is a direct child of the first template, so none counts and no
    // warning is expected.
    QTest::newRow("manager outside the template")
        << file << service("<setting name=\"manager\">outside</setting><template/>") << "zephra" << QStringList();
    QTest::newRow("manager deeper in the template")
        << file << service("<template><group><setting name=\"manager\">deeper</setting></group></template>")
        << "zephra" << QStringList();
    QTest::newRow("manager in a later template")
        << file << service("<template/><template><setting name=\"manager\">later</setting></template>") << "zephra"
        << QStringList();
    QTest::newRow("no template") << file << service("<name>Quibo</name>") << "zephra"
                                 << QStringList{QStringLiteral("No template section present")};
    QTest::newRow("malformed XML") << file << QByteArray("<service><template><setting name=\"manager\">x</template>")
                                   << "zephra" << QStringList{QStringLiteral("Cannot set contents of file to domDoc")};
    QTest::newRow("empty file") << file << QByteArray() << "zephra"
                                << QStringList{QStringLiteral("Cannot set contents of file to domDoc")};
    QTest::newRow("missing file") << int(ServiceTemplateOverride::Missing) << QByteArray() << "zephra"
                                  << QStringList{QStringLiteral("File could not be opened")};
    QTest::newRow("unreadable") << int(ServiceTemplateOverride::Directory) << QByteArray() << "zephra"
                                << QStringList{QStringLiteral("File could not be opened")};
}

void TestStoring::serviceTemplate()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, manager);
    QFETCH(QStringList, warnings);
    // The context is made before the file is replaced and the log starts after it, so the warnings
    // compared are those of the one call to connectionManagerName(), which reads the template at
    // that time.
    QuiboAccountSetupContext context(AccountsFixture::manager()->createAccount(QStringLiteral("quibo")),
                                     AccountsUI::CreateNew, nullptr);
    ServiceTemplateOverride override(content, ServiceTemplateOverride::Kind(kind));
    QVERIFY(override.isValid());
    LogCapture log;
    QCOMPARE(context.connectionManagerName(), manager);
    QCOMPARE(log.warnings(), warnings);
}

void TestStoring::existingAccountStore_data()
{
    // The telephone choice and the staged settings count just where the account was enabled and
    // stays so. There the scheme is written if the choice differs from what was read: "tel;" with
    // the choice off becomes "", while "tel;" with the choice on stays Untouched. In the first
    // three rows "tel;" with the choice off is a difference too, yet the value stays.
    QTest::addColumn<bool>("wasEnabled");
    QTest::addColumn<bool>("modelEnabled");
    QTest::addColumn<QString>("schemes");
    QTest::addColumn<bool>("modelTelephone");
    QTest::addColumn<QString>("schemesAfter");
    QTest::addColumn<bool>("settingsSent");
    const QString tel = QStringLiteral("tel;");
    QTest::newRow("disabled by the user") << true << false << tel << false << Untouched << false;
    QTest::newRow("enabled by the user") << false << true << tel << false << Untouched << false;
    QTest::newRow("stays disabled") << false << false << tel << false << Untouched << false;
    QTest::newRow("stays enabled, telephone kept") << true << true << tel << true << Untouched << true;
    QTest::newRow("stays enabled, telephone kept off") << true << true << QString() << false << Untouched << true;
    QTest::newRow("stays enabled, telephone off") << true << true << tel << false << QString() << true;
    QTest::newRow("stays enabled, telephone on") << true << true << QString() << true << tel << true;
}

// Makes the account at the first call and hands out the same one afterwards. The wait for the
// connection is done at each call, since a case may have taken the account offline. False leaves
// the caller to fail its own QVERIFY.
bool TestStoring::linkedAccount(Accounts::AccountId *id, Tp::AccountPtr *telepathy)
{
    if (!m_linkedId) {
        removeAllAccounts();
        FrameworkRun run(m_argc, m_argv);
        if (!run.open())
            return false;
        run.signIn(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
        if (!run.waitUntilDone() || !run.events.contains(QStringLiteral("saved")))
            return false;
        run.account->selectService(firstService(run.account));
        m_linked = telepathyAccount(run.account->valueAsString(QStringLiteral("tmc-uid")));
        if (!m_linked)
            return false;
        // Set as the last step, so a call that failed on the way leaves 0 and the next one begins
        // anew.
        m_linkedId = run.account->id();
    }
    *id = m_linkedId;
    *telepathy = m_linked;
    return waitUntil(m_linked.data(), &Tp::Account::connectionStatusChanged,
                     [this] { return m_linked->connectionStatus() == Tp::ConnectionStatusConnected; }, 20000);
}

// Stores an account that exists already, once per row: the starting state is saved to the
// database, the model gets the user's choices, and what store() did is read from three sides: the
// enabled flags, the scheme and the nickname in Mission Control.
void TestStoring::existingAccountStore()
{
    QFETCH(bool, wasEnabled);
    QFETCH(bool, modelEnabled);
    QFETCH(QString, schemes);
    QFETCH(bool, modelTelephone);
    QFETCH(QString, schemesAfter);
    QFETCH(bool, settingsSent);

    Accounts::AccountId id = 0;
    Tp::AccountPtr telepathy;
    QVERIFY(linkedAccount(&id, &telepathy));
    Accounts::Account *account = AccountsFixture::manager()->account(id);
    QVERIFY(account);
    const Accounts::Service service = firstService(account);
    account->selectService(Accounts::Service());
    account->setEnabled(wasEnabled);
    account->selectService(service);
    account->setEnabled(wasEnabled);
    account->setValue(UriSchemes, schemes);
    QVERIFY(AccountsFixture::sync(account));

    QuiboAccountSetupContext context(account, AccountsUI::EditExisting, nullptr);
    std::unique_ptr<QuiboAccountEditWidget> widget(qobject_cast<QuiboAccountEditWidget *>(context.widget(nullptr)));
    QVERIFY(widget);
    // The settings controller starts the store and, once it is ready, reads
    // the telephone choice into its model.
    QuiboAccountSettingsStore *store = widget->settingsStore();
    QSignalSpy ready(store, &QuiboAccountSettingsStore::initComplete);
    QVERIFY(ready.wait(20000));
    // Shows that the model was loaded from the account. The row's choice is set after this, as
    // loading later would overwrite it.
    QCOMPARE(widget->model()->telephoneValue(), schemes == QLatin1String("tel;"));
    widget->model()->setIsAccountEnabled(modelEnabled);
    widget->model()->setTelephoneValue(modelTelephone);
    // Changed behind the context's back: a write by store() shows.
    account->selectService(service);
    account->setValue(UriSchemes, Untouched);

    // A change staged in the live settings store shows when it is sent.
    const QString screenName = QStringLiteral("Name of %1").arg(QString::fromLatin1(QTest::currentDataTag()));
    // The row's tag makes the name different in each row, so a name sent by an earlier row cannot
    // be taken for this one's.
    store->setScreenName(screenName);
    QSignalSpy nickname(telepathy.data(), &Tp::Account::nicknameChanged);

    QSignalSpy stored(&context, &AccountsUI::AbstractSetupContext::stored);
    context.store();
    // Once the service has the staged changes.
    QVERIFY(stored.count() == 1 || stored.wait(20000));
    // The signal may have come inside store(), where wait() would miss it, hence the count before
    // the wait; exactly one is allowed.
    QCOMPARE(stored.count(), 1);
    // Saved as the framework does after stored().
    QVERIFY(AccountsFixture::sync(account));
    const bool enabledAfter = modelEnabled;
    account->selectService(Accounts::Service());
    QCOMPARE(account->enabled(), enabledAfter);
    account->selectService(service);
    QCOMPARE(account->enabled(), enabledAfter);
    QCOMPARE(account->valueAsString(UriSchemes), schemesAfter);
    if (settingsSent) {
        waitUntil(telepathy.data(), &Tp::Account::nicknameChanged, [&] { return telepathy->nickname() == screenName; },
                  10000);
        QCOMPARE(telepathy->nickname(), screenName);
    } else {
        QVERIFY(!nickname.wait(1000));
    }
}

// The account is stored only after the service has the staged change. The same context stores
// twice: offline it reports an error and keeps the change, online again it sends the change and
// reports stored().
void TestStoring::existingAccountStoredOnlyWhenSent()
{
    Accounts::AccountId id = 0;
    Tp::AccountPtr telepathy;
    QVERIFY(linkedAccount(&id, &telepathy));
    Accounts::Account *account = AccountsFixture::manager()->account(id);
    QVERIFY(account);
    account->selectService(Accounts::Service());
    account->setEnabled(true);
    account->selectService(firstService(account));
    // Both flags are on because the settings are sent just for an account that was enabled and
    // stays so; otherwise store() would finish without needing the connection.
    account->setEnabled(true);
    QVERIFY(AccountsFixture::sync(account));

    QuiboAccountSetupContext context(account, AccountsUI::EditExisting, nullptr);
    std::unique_ptr<QuiboAccountEditWidget> widget(qobject_cast<QuiboAccountEditWidget *>(context.widget(nullptr)));
    QVERIFY(widget);
    widget->model()->setIsAccountEnabled(true);
    QuiboAccountSettingsStore *store = widget->settingsStore();
    // The settings controller has started the store.
    QSignalSpy ready(store, &QuiboAccountSettingsStore::initComplete);
    QSignalSpy profile(store, &QuiboAccountSettingsStore::profileDetailsRetrieved);
    QVERIFY(ready.wait(20000));
    // Read and refreshed: nothing of the loading is still on its way when the
    // connection goes.
    QVERIFY(waitForCount(profile, 2, 20000));
    store->setChatAccessPolicy(1);

    // Offline: Done keeps the user on the settings with the change staged.
    QSignalSpy offline(telepathy.data(), &Tp::Account::onlinenessChanged);
    QVERIFY(ZephraTest::controlOk(QStringLiteral("EndConnections"),
                                  {QString(TP_QT_ERROR_NETWORK_ERROR), uint(Tp::ConnectionStatusReasonNetworkError)}));
    QVERIFY(offline.wait(20000));
    AccountsUI::clearShownInfoBanners();
    QSignalSpy stored(&context, &AccountsUI::AbstractSetupContext::stored);
    QSignalSpy failed(&context, &AccountsUI::AbstractSetupContext::error);
    context.store();
    QVERIFY(failed.wait(20000));
    // An error alone is not enough: stored() beside it would let the framework save the account.
    QCOMPARE(stored.count(), 0);
    QCOMPARE(failed.first().at(0).toInt(), 0);
    bool banner = false;
    for (const AccountsUI::ShownBanner &b : AccountsUI::shownInfoBanners())
        banner = banner || b.text == qtTrId("qtn_quib_settings_not_saved");
    QVERIFY(banner);
    QVERIFY(store->hasStagedChanges());
    QCOMPARE(store->chatAccessPolicy(), 1u);

    // Online again: the retry sends it and only then is the account stored.
    if (!telepathy->isOnline())
        telepathy->reconnect();
    // Counted before the wait, so that the two retrievals after it belong to the new connection:
    // from 2 loaded ones the count has to reach 4.
    const int loaded = profile.count();
    QVERIFY(ready.wait(30000));
    QVERIFY(waitForCount(profile, loaded + 2, 20000));
    context.store();
    QVERIFY(stored.wait(20000));
    QCOMPARE(failed.count(), 1);
    QVERIFY(!store->hasStagedChanges());
    const QDBusMessage state = ZephraTest::control(QStringLiteral("UserState"), {QLatin1String(ZephraTest::DemoName)});
    // The service's own state shows that the value arrived; 1 is the policy staged before the
    // connection went.
    QCOMPARE(QJsonDocument::fromJson(state.arguments().value(0).toString().toUtf8())
                 .object().value(QStringLiteral("chatAccessPolicy")).toInt(),
             1);
}

QTEST_MAIN(TestStoring)
#include "tst_storing.moc"
