// Proving a name and password, or registering a new account, against the
// local service through the setup context: what is sent, what is reported
// for each refusal, and what a cancel leaves behind.
#include "accountsfixture.h"
#include "busrecorder.h"
#include "storingfixture.h"
#include "zephraclient.h"

#include "quiboaccountsetupcontext.h"
#include "quiboaccountvalidator.h"

#include "networksessionmanager.h"
#include "signalwait.h"

#include <Accounts/Manager>

#include <TelepathyQt/Types>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

using namespace ZephraTest;

namespace {

// Failed is an error name expected in the events. The other three are texts looked for in captured
// warnings, so they have to match the logged wording exactly, odd spacing included.
const QString Failed = QStringLiteral("connection_to_service_failed");
const QString Cancelled = QStringLiteral("Validation Cancelled slot called before even a connection got created !!");
const QString NotConnected = QStringLiteral("Quibo Connection could not be connected");
const QString ManagerError = QStringLiteral("Quibo  CM error: ");

// Reads the alias out of the JSON text in the first argument of the reply. An error reply, text
// that is not JSON or a missing key all come out as an empty string, so a caller can simply poll
// until the expected name appears.
QString serviceAlias(const QString &name)
{
    const QDBusMessage reply = control(QStringLiteral("UserState"), {name});
    return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8())
        .object()
        .value(QStringLiteral("alias"))
        .toString();
}

// A connection manager that can be activated but never comes up: it fails
// at once, or it starts and never takes its name.
bool installBrokenManager(const QString &name, const QByteArray &exec = "/bin/false")
{
    // The service file goes into the test's private directory. WriteOnly truncates, so installing
    // the same name again replaces its Exec line.
    const QString dir = qEnvironmentVariable("QUIBO_PRIVATE_ROOT") + QStringLiteral("/services");
    QFile file(QDir(dir).filePath(QStringLiteral("org.freedesktop.Telepathy.ConnectionManager.%1.service").arg(name)));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("[D-BUS Service]\nName=org.freedesktop.Telepathy.ConnectionManager." + name.toLatin1()
               + "\nExec=" + exec + "\n");
    // Closing flushes QFile's buffer. Without it the bus daemon could read an empty or partial
    // file on the reload below.
    file.close();
    // The daemon is told to read its service files again so that the new name can be activated.
    // The call blocks for the reply, so a true result means the reload has been answered before
    // any test asks for the manager.
    const QDBusMessage reload = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig"));
    return QDBusConnection::sessionBus().call(reload).type() == QDBusMessage::ReplyMessage;
}

// Whether a validation reports nothing more within a window that opens when
// this is made; other waits may run in the window meanwhile.
class NothingMore
{
public:
    // Counting starts here, so make this after the expected outcome has been noted; an outcome
    // that arrives later counts as something more.
    explicit NothingMore(Validation *validation)
        : m_spy(validation, &Validation::noted)
    {
        m_since.start();
    }
    // The window is measured from construction, not from this call. With within(500) after another
    // wait of 200 ms, at most 300 ms are left to wait; after 600 ms nothing is waited for and the
    // spy, which listened all along, just gives its answer.
    bool within(int windowMs)
    {
        const qint64 left = windowMs - m_since.elapsed();
        // QSignalSpy::wait() returns early only for a new signal. Checking for a recorded one
        // first keeps a failing test from sitting out the rest of the window.
        if (m_spy.isEmpty() && left > 0)
            m_spy.wait(int(left));
        return m_spy.isEmpty();
    }

private:
    QSignalSpy m_spy;
    QElapsedTimer m_since;
};

// The validator is looked up afresh at each check and may be null, so this can be called before
// one exists. The state has to equal the given number, not merely reach or pass it.
bool stateBecomes(const Validation &v, int state)
{
    return waitOnConnectionStatus([&v, state] { return v.validator() && v.validator()->state() == state; });
}

} // namespace

// The rows share one service, one session bus and one recorder. init() therefore clears faults,
// connections and recorded messages before each row, while resetService() runs once for the whole
// class: a new row that registers an account should use a name no earlier row has registered.
class TestValidation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void proved_data();
    void proved();
    void signInRefused_data();
    void signInRefused();
    void registrationRefused_data();
    void registrationRefused();
    void managerUnavailable_data();
    void managerUnavailable();
    void ownErrorNameLateReason_data();
    void ownErrorNameLateReason();

    void attemptTimesOut_data();
    void attemptTimesOut();
    void cancelWhileManagerGetsReady_data();
    void cancelWhileManagerGetsReady();
    void cancelWhileConnecting();
    void cancelBeforeConnectionExists();
    void cancelThenValidateAgain_data();
    void cancelThenValidateAgain();

    void retryAfterRefusal_data();
    void retryAfterRefusal();

private:
    // Not a slot, so QtTest does not run it by itself. It reads the current row of whichever test
    // calls it.
    void runRefusal();

    // Emptied by init(), so the message counts in a test are those of its own row.
    BusRecorder m_bus;
};

void TestValidation::initTestCase()
{
    // TelepathyQt needs its D-Bus types registered before its proxies and their replies are used.
    Tp::registerTypes();
    QVERIFY(AccountsFixture::setUp());
    // The service files are read now, before any test points the template
    // lookup elsewhere.
    QVERIFY(!AccountsFixture::manager()->serviceList().isEmpty());
    AccountsUI::NetworkSessionManager::setBehaviour(AccountsUI::NetworkSessionManager::Ready);
    QVERIFY(resetService());
    QVERIFY(m_bus.start());
}

void TestValidation::init()
{
    // A fault set by an earlier row, such as the 60-second connect of attemptTimesOut(), would
    // otherwise still be in force for this one.
    QVERIFY(controlOk(QStringLiteral("ClearFaults")));
    QVERIFY(waitForNoServiceConnections(10000));
    // Cleared after the wait above, so that a late Disconnect from the previous row is not counted
    // in this one.
    m_bus.clear();
}

void TestValidation::proved_data()
{
    QTest::addColumn<Credentials>("credentials");
    QTest::newRow("sign-in") << Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword));
    // A leading space and capital letters must not keep the account demo from signing in.
    QTest::newRow("sign-in, name as typed")
        << Credentials::signIn(QStringLiteral(" Demo.User"), QLatin1String(DemoPassword));
    QTest::newRow("registration") << Credentials::registering(QStringLiteral("nia.example"), QStringLiteral("Fresh-Pass-42"),
                                                              QStringLiteral("Nia Example"), QStringLiteral("nia@example.org"));
}

void TestValidation::proved()
{
    QFETCH(Credentials, credentials);
    Validation v;
    v.start(credentials);
    QVERIFY(v.waitForOutcome());
    // The whole list is compared, so a repeated or additional event fails as much as a missing
    // one.
    QCOMPARE(v.events, QStringList({QStringLiteral("validating"), QStringLiteral("validated")}));

    // Taken down at once, and its end is no failure.
    NothingMore more(&v);
    QVERIFY(waitForNoServiceConnections(10000));
    QVERIFY(more.within(500));

    // What went over the bus: sealed values for this process only.
    QVERIFY(m_bus.sync());
    // The recorder is synced first; otherwise a request still on its way to it would be missing
    // from the count.
    const QList<BusRecorder::Message> requests = m_bus.messages(QStringLiteral("RequestConnection"));
    QCOMPARE(requests.size(), 1);
    const QString body = requests.first().body;
    QVERIFY2(!body.contains(credentials.password), qPrintable(body));
    // Trimmed and compared without case because the name may be sent in a tidied form. Looking for
    // " Demo.User" as typed would miss a leaked "demo.user" and the check would pass for the wrong
    // reason.
    QVERIFY2(!body.contains(credentials.name.trimmed(), Qt::CaseInsensitive), qPrintable(body));
    QVERIFY2(body.startsWith(QStringLiteral("('quibo', {")), qPrintable(body));
    // The validator runs inside the test, so the process id it sends has to be the test's own.
    QVERIFY2(body.contains(QStringLiteral("'accid': <%1>").arg(getpid())), qPrintable(body));
    // Only the prefix of the sealed values is compared; that the plain name and password are
    // nowhere in the body has been checked above.
    QVERIFY2(body.contains(QStringLiteral("'account': <'qse1:")), qPrintable(body));
    QVERIFY2(body.contains(QStringLiteral("'password': <'qse1:")), qPrintable(body));
    // The register key is expected in both cases, with false for a sign-in, rather than being left
    // out.
    QVERIFY2(body.contains(QStringLiteral("'register': <%1>").arg(credentials.registration ? "true" : "false")),
             qPrintable(body));
    // Checked in both directions: a registration has to send its e-mail address, and a sign-in
    // must not carry such an entry.
    QCOMPARE(body.contains(QStringLiteral("'email': <'%1'>").arg(credentials.email)), credentials.registration);

    // Polled, since the alias may reach the service after the validation has reported its outcome.
    if (credentials.registration)
        QTRY_COMPARE_WITH_TIMEOUT(serviceAlias(credentials.name), credentials.fullName, 10000);
}

void TestValidation::signInRefused_data()
{
    // The column names have to match those runRefusal() fetches. An empty fault leaves the service
    // to judge the credentials itself, and each text in logs must turn up among the warnings.
    QTest::addColumn<Credentials>("credentials");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("errorName");
    QTest::addColumn<QStringList>("logs");
    const QString demo = QLatin1String(DemoName);
    const QString password = QLatin1String(DemoPassword);
    // 70 * 1024 makes 71,680 letters. They are plain ASCII, so the length is the only unusual
    // thing about the value.
    const QString unsealable(70 * 1024, QLatin1Char('a'));

    // This row and the next two set no fault, so the refusal comes from the service's own check.
    // They share one error name: the user is not told whether the name or the password was wrong.
    QTest::newRow("wrong password") << Credentials::signIn(demo, QStringLiteral("Wrong-Pass-1")) << QString()
                                    << "AuthenticationFailed" << QStringList{NotConnected};
    QTest::newRow("unknown name") << Credentials::signIn(QStringLiteral("nobody.known"), password) << QString()
                                  << "AuthenticationFailed" << QStringList{NotConnected};
    // The same name counts as taken in registrationRefused_data(), yet signing in with it is
    // reported like a wrong password.
    QTest::newRow("name without an account") << Credentials::signIn(QStringLiteral("anna.berg"), password)
                                             << QString() << "AuthenticationFailed" << QStringList{NotConnected};
    QTest::newRow("refused by the service") << Credentials::signIn(demo, password)
                                            << "org.freedesktop.Telepathy.Error.AuthenticationFailed"
                                            << "AuthenticationFailed" << QStringList{NotConnected};
    // Faults that say nothing about the credentials are reported as a failed service connection,
    // so the user is not asked to correct a good password.
    QTest::newRow("network error") << Credentials::signIn(demo, password)
                                   << "org.freedesktop.Telepathy.Error.NetworkError" << Failed
                                   << QStringList{NotConnected};
    QTest::newRow("service not available") << Credentials::signIn(demo, password)
                                           << "org.freedesktop.Telepathy.Error.NotAvailable" << Failed
                                           << QStringList{NotConnected};
    // Without a sealed value the service refuses the request itself.
    QTest::newRow("name cannot be sealed") << Credentials::signIn(unsealable, password) << QString() << Failed
                                           << QStringList{QStringLiteral("account encryption problem")};
    QTest::newRow("password cannot be sealed") << Credentials::signIn(demo, unsealable) << QString() << Failed
                                               << QStringList{QStringLiteral("password encryption problem")};
}

// Shared by the sign-in and registration refusals. A failed QVERIFY or QCOMPARE in here returns
// from this helper only; the calling test goes on with the lines after its call.
void TestValidation::runRefusal()
{
    QFETCH(Credentials, credentials);
    QFETCH(QString, fault);
    QFETCH(QString, errorName);
    QFETCH(QStringList, logs);
    // The fault has to be in place before start(), because it acts on the connect that start()
    // leads to.
    if (!fault.isEmpty())
        QVERIFY(setConnectFault(fault));

    // Made before the attempt so that warnings logged during start() itself are captured too.
    LogCapture log;
    Validation v;
    v.start(credentials);
    QVERIFY(v.waitForOutcome());
    QCOMPARE(v.events, failure(errorName));
    NothingMore more(&v);
    // The failed connect may be told after the invalidation that reported it.
    for (const QString &line : logs)
        QVERIFY2(log.waitFor(line, 5000), qPrintable(log.warnings().join(QLatin1Char('\n'))));
    // The password must not show up in a warning, not even when sealing that very password is what
    // failed.
    QVERIFY(log.containing(credentials.password).isEmpty());

    // Reported once.
    QVERIFY(more.within(300));
    // A refused attempt may not leave its connection behind on the service either.
    QVERIFY(waitForNoServiceConnections(10000));
}

void TestValidation::signInRefused()
{
    runRefusal();
}

void TestValidation::registrationRefused_data()
{
    QTest::addColumn<Credentials>("credentials");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("errorName");
    QTest::addColumn<QStringList>("logs");
    // The e-mail default applies only when the argument is left out. Passing QString() explicitly
    // asks for a registration without an address, which the last row uses.
    const auto reg = [](const QString &name, const QString &password, const QString &email = QStringLiteral("new@example.org")) {
        return Credentials::registering(name, password, QStringLiteral("New User"), email);
    };
    const QString good = QStringLiteral("Fresh-Pass-42");
    const QStringList connectLog{NotConnected};

    QTest::newRow("name taken") << reg(QLatin1String(DemoName), good) << QString() << "QuiboNameInUse" << connectLog;
    QTest::newRow("name taken, other letter case") << reg(QStringLiteral("Demo.User"), good) << QString()
                                                   << "QuiboNameInUse" << connectLog;
    QTest::newRow("known name taken") << reg(QStringLiteral("anna.berg"), good) << QString() << "QuiboNameInUse"
                                      << connectLog;
    // The next two rows use a free name, so the name-in-use report can come only from translating
    // the fault, not from the service's own look-up.
    QTest::newRow("already connected") << reg(QStringLiteral("fresh.one"), good)
                                       << "org.freedesktop.Telepathy.Error.AlreadyConnected" << "QuiboNameInUse"
                                       << connectLog;
    QTest::newRow("connection replaced") << reg(QStringLiteral("fresh.one"), good)
                                         << "org.freedesktop.Telepathy.Error.ConnectionReplaced" << "QuiboNameInUse"
                                         << connectLog;

    // name serves both as the row's title and as the error name expected in the events. An empty
    // email stands for the usual valid address.
    struct Detail {
        const char *name;
        QString user;
        QString password;
        QString email;
    };
    // Each row is meant to break one rule while the other values stay acceptable. The long user
    // name has 33 letters, and the long password 3 + 62 = 65 characters. "Fresh.One" differs from
    // its user name in letter case only, and \001 puts a control character in the middle of a
    // password.
    const QList<Detail> details = {
        {"username_too_short", QStringLiteral("ab"), good, QString()},
        {"username_too_long", QString(33, QLatin1Char('a')), good, QString()},
        {"username_with_invalid_char", QStringLiteral("bad*name"), good, QString()},
        {"username_with_invalid_prefix", QStringLiteral("1fresh"), good, QString()},
        {"password_too_short", QStringLiteral("fresh.one"), QStringLiteral("Ab1"), QString()},
        {"password_too_long", QStringLiteral("fresh.one"), QStringLiteral("Ab1") + QString(62, QLatin1Char('x')), QString()},
        {"password_with_invalid_char", QStringLiteral("fresh.one"), QStringLiteral("Fresh\001Pass"), QString()},
        {"password_with_invalid_format", QStringLiteral("fresh.one"), QStringLiteral(" Fresh-Pass-42"), QString()},
        {"password_same_as_username", QStringLiteral("fresh.one"), QStringLiteral("Fresh.One"), QString()},
        {"password_blacklisted", QStringLiteral("fresh.one"), QStringLiteral("Quibo123"), QString()},
        {"password_too_simple", QStringLiteral("fresh.one"), QStringLiteral("freshpassword"), QString()},
        {"invalid_email_address", QStringLiteral("fresh.one"), good, QStringLiteral("not-an-address")},
    };
    for (const Detail &d : details) {
        // An empty email is replaced here because reg() would pass it on as it is, and the row
        // would then be refused for the missing address instead of its own detail.
        QTest::newRow(d.name) << reg(d.user, d.password, d.email.isEmpty() ? QStringLiteral("new@example.org") : d.email)
                              << QString() << QString::fromLatin1(d.name) << connectLog;
    }

    // Neither a taken name nor a detail: no name at all.
    QTest::newRow("network error") << reg(QStringLiteral("fresh.one"), good)
                                   << "org.freedesktop.Telepathy.Error.NetworkError" << QString() << connectLog;
    // A request the service refuses outright.
    QTest::newRow("no e-mail") << reg(QStringLiteral("fresh.one"), good, QString()) << QString() << Failed
                               << QStringList();
}

void TestValidation::registrationRefused()
{
    runRefusal();
    // Nothing was registered.
    QFETCH(Credentials, credentials);
    // Limited to this name because others in the table, such as anna.berg, are known to the
    // service beforehand. An error reply to UserState shows that the service has no such user.
    if (credentials.name == QLatin1String("fresh.one"))
        QCOMPARE(control(QStringLiteral("UserState"), {credentials.name}).type(), QDBusMessage::ErrorMessage);
}

void TestValidation::managerUnavailable_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<bool>("broken");
    // No service file is written for this name, so the bus has nothing to start. The other row has
    // a file whose program exits at once.
    QTest::newRow("not installed") << "nosuchcm" << false;
    QTest::newRow("does not start") << "brokencm" << true;
}

void TestValidation::managerUnavailable()
{
    QFETCH(QString, manager);
    QFETCH(bool, broken);
    if (broken)
        QVERIFY(installBrokenManager(manager));
    LogCapture log;
    Validation v;
    {
        // The validator takes the manager's name when it is made.
        ServiceTemplateOverride named(serviceTemplateNaming(manager));
        // Checked before start(), since without the override the attempt would go to the usual
        // manager and the test would prove nothing. The block ends right after start(), so the
        // override covers no more than the making of the validator.
        QVERIFY(named.isValid());
        v.start(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    }
    QVERIFY(v.waitForOutcome(30000));
    QCOMPARE(v.events, failure(Failed));
    // One failure of the manager gives one warning, even if more than one step notices it.
    QCOMPARE(log.containing(ManagerError).size(), 1);
}

void TestValidation::ownErrorNameLateReason_data()
{
    // A manager names the failure with an error of its own; the status change
    // that carries the reason comes after ConnectionError.
    QTest::addColumn<Credentials>("credentials");
    // The numbers are Telepathy's connection status reasons: 0 none given, 2 network error, 3
    // authentication failed, 5 name in use.
    QTest::addColumn<uint>("reason");
    QTest::addColumn<uint>("statusDelayMs");
    QTest::addColumn<QString>("errorName");
    const Credentials signIn = Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword));
    const Credentials reg = Credentials::registering(QStringLiteral("fresh.one"), QStringLiteral("Fresh-Pass-42"),
                                                     QStringLiteral("New User"), QStringLiteral("new@example.org"));
    QTest::newRow("authentication, late") << signIn << 3u << 10u << "AuthenticationFailed";
    // With no delay the status change follows ConnectionError directly. The result has to be the
    // same as in the late row, so it must not depend on which of the two is handled first.
    QTest::newRow("authentication, at once") << signIn << 3u << 0u << "AuthenticationFailed";
    QTest::newRow("network, late") << signIn << 2u << 10u << Failed;
    QTest::newRow("name in use, late") << reg << 5u << 10u << "QuiboNameInUse";
    // A registration without a usable reason gets an empty error name, as it does for a network
    // error in registrationRefused_data().
    QTest::newRow("registration, no reason, late") << reg << 0u << 10u << QString();
}

void TestValidation::ownErrorNameLateReason()
{
    QFETCH(Credentials, credentials);
    QFETCH(uint, reason);
    QFETCH(uint, statusDelayMs);
    QFETCH(QString, errorName);
    // The error name is not one of Telepathy's, so it alone cannot tell the kinds of refusal
    // apart. The expected result follows from the reason, which means the validator has to wait
    // for the status change before it reports.
    QVERIFY(controlOk(QStringLiteral("RefuseConnect"),
                      {QStringLiteral("com.dexol.Quibo.Error.Refused"), reason, statusDelayMs, 1}));
    Validation v;
    v.start(credentials);
    QVERIFY(v.waitForOutcome());
    QCOMPARE(v.events, failure(errorName));
    NothingMore more(&v);
    QVERIFY(waitForNoServiceConnections(10000));
    QVERIFY(more.within(300));
}

void TestValidation::attemptTimesOut_data()
{
    QTest::addColumn<QString>("manager");
    QTest::newRow("connect never finishes") << "zephra";
    QTest::newRow("manager never answers") << "hangingcm";
}

void TestValidation::attemptTimesOut()
{
    QFETCH(QString, manager);
    // The two rows stall at different stages: one has a connection whose connect takes 60 seconds,
    // the other a manager process that sleeps for 120 seconds without taking its name. Both
    // outlast the 10-second wait below, so only the 1.5-second limit can end the attempt in time.
    if (manager == QLatin1String("zephra"))
        QVERIFY(setConnectFault(QString(), 60000));
    else
        QVERIFY(installBrokenManager(manager, "/bin/sleep 120"));
    qputenv("QUIBO_VALIDATION_TIMEOUT_MS", "1500");
    LogCapture log;
    Validation v;
    {
        ServiceTemplateOverride named(serviceTemplateNaming(manager));
        QVERIFY(named.isValid());
        v.start(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    }
    // Removed once start() has returned, so that later rows run with the usual limit.
    qunsetenv("QUIBO_VALIDATION_TIMEOUT_MS");
    QVERIFY(v.waitForOutcome(10000));
    QCOMPARE(v.events, failure(Failed));
    QCOMPARE(log.containing(QStringLiteral("Quibo validation timed out")).size(), 1);
    // The connection is not left on the service, and nothing more is said.
    NothingMore more(&v);
    // In the zephra row the connect would hold its connection for a minute, so an empty service
    // within 5 seconds shows that the timeout itself took it down.
    QVERIFY(waitForNoServiceConnections(5000));
    QVERIFY(more.within(1000));
}

void TestValidation::cancelWhileManagerGetsReady_data()
{
    QTest::addColumn<QString>("manager");
    // This manager could still become ready after the cancel, which is when a forgotten step would
    // send a request. The other row covers a manager whose failure arrives after the cancel.
    QTest::newRow("manager gets ready") << "zephra";
    QTest::newRow("manager never ready") << "nosuchcm";
}

void TestValidation::cancelWhileManagerGetsReady()
{
    QFETCH(QString, manager);
    Validation v;
    {
        ServiceTemplateOverride named(serviceTemplateNaming(manager));
        QVERIFY(named.isValid());
        v.start(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    }
    // The test does not wait between start() and this call, so the cancel comes while the manager
    // is still being prepared.
    v.context->cancelValidation();
    // No wait is needed: the cancel is reported before cancelValidation() returns, as an error
    // with an empty name.
    QCOMPARE(v.events, QStringList({QStringLiteral("validating"), QStringLiteral("error0:")}));

    // Nothing more is reported, and nothing is asked of the service.
    QSignalSpy more(&v, &Validation::noted);
    // The wait also keeps the event loop running, which gives late replies from the manager the
    // chance to cause a report or a request.
    QVERIFY(!more.wait(1000));
    QVERIFY(m_bus.sync());
    QCOMPARE(m_bus.messages(QStringLiteral("RequestConnection")).size(), 0);
}

void TestValidation::cancelWhileConnecting()
{
    // The sign-in round trip takes long enough to be stopped.
    QVERIFY(setConnectFault(QString(), 10000));
    Validation v;
    v.start(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    // Cancelling earlier would test the case without a connection instead. The next check confirms
    // that the service already holds one at this state.
    QVERIFY(stateBecomes(v, 1));
    QCOMPARE(serviceConnections().size(), 1);

    v.context->cancelValidation();
    QCOMPARE(v.events, QStringList({QStringLiteral("validating"), QStringLiteral("error0:")}));
    NothingMore more(&v);
    // The service sees the disconnect long before its round trip would end.
    QVERIFY(waitForNoServiceConnections(5000));
    // The window has been open since the cancel, so an error caused by the disconnect itself would
    // be caught as well.
    QVERIFY(more.within(1000));
}

void TestValidation::cancelBeforeConnectionExists()
{
    Validation v;
    // A first attempt makes the manager ready, so the next request goes out at once.
    v.start(Credentials::signIn(QLatin1String(DemoName), QStringLiteral("Wrong-Pass-1")));
    QVERIFY(v.waitForOutcome());
    // Drops the refusal of the first attempt, so the comparison below sees the second attempt
    // alone.
    v.events.clear();

    LogCapture log;
    // The first attempt connected and was refused, so its own Connect would spoil the zero
    // expected below.
    m_bus.clear();
    v.start(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    v.context->cancelValidation();
    QCOMPARE(v.events, QStringList({QStringLiteral("validating"), QStringLiteral("error0:")}));
    NothingMore more(&v);
    // The warning comes once the requested connection arrives and finds its attempt cancelled.
    // Waiting for it makes sure that moment has passed before the bus messages are counted.
    QVERIFY(log.waitFor(Cancelled, 10000));
    QCOMPARE(log.containing(Cancelled).size(), 1);
    // The connection made for nobody is closed on the service, never connected.
    QVERIFY(m_bus.sync());
    QCOMPARE(m_bus.messages(QStringLiteral("Disconnect")).size(), 1);
    QCOMPARE(m_bus.messages(QStringLiteral("Connect")).size(), 0);
    QVERIFY(more.within(500));
}

void TestValidation::cancelThenValidateAgain_data()
{
    QTest::addColumn<bool>("whileConnecting");
    QTest::newRow("cancelled before the connection exists") << false;
    QTest::newRow("cancelled while connecting") << true;
}

void TestValidation::cancelThenValidateAgain()
{
    QFETCH(bool, whileConnecting);
    Validation v;
    // As in cancelBeforeConnectionExists(), this refused attempt gets the manager ready for the
    // ones that follow.
    v.start(Credentials::signIn(QLatin1String(DemoName), QStringLiteral("Wrong-Pass-1")));
    QVERIFY(v.waitForOutcome());

    // The right password, stopped...
    if (whileConnecting)
        QVERIFY(setConnectFault(QString(), 1500));
    // The passwords are chosen so that a mix-up shows: if this stopped attempt answered for the
    // next one, the events would say validated instead of AuthenticationFailed.
    v.start(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    if (whileConnecting)
        QVERIFY(stateBecomes(v, 1));
    v.context->cancelValidation();

    // ...then a wrong one: the stopped attempt must not answer for it.
    v.events.clear();
    v.start(Credentials::signIn(QLatin1String(DemoName), QStringLiteral("Wrong-Pass-2")));
    QVERIFY(v.waitForOutcome());
    QCOMPARE(v.events, failure(QStringLiteral("AuthenticationFailed")));
    NothingMore more(&v);
    QVERIFY(waitForNoServiceConnections(5000));
    // Lasts a second from the reported refusal, to catch a late answer from the stopped attempt.
    QVERIFY(more.within(1000));
}

void TestValidation::retryAfterRefusal_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("errorName");
    // Here the retry succeeds because the password changes. In the other two rows the password is
    // right from the start and only the fault stands in the way.
    QTest::newRow("wrong password") << "Wrong-Pass-1" << QString() << "AuthenticationFailed";
    QTest::newRow("network error") << QString::fromLatin1(DemoPassword) << "org.freedesktop.Telepathy.Error.NetworkError"
                                   << Failed;
    QTest::newRow("service busy") << QString::fromLatin1(DemoPassword) << "org.freedesktop.Telepathy.Error.ServiceBusy"
                                  << Failed;
}

void TestValidation::retryAfterRefusal()
{
    // The user tries again as soon as the refusal is shown.
    QFETCH(QString, password);
    QFETCH(QString, fault);
    QFETCH(QString, errorName);
    // Nothing clears the fault before the retry, so the test relies on it hitting the first
    // connect only.
    if (!fault.isEmpty())
        QVERIFY(setConnectFault(fault));
    Validation v;
    // Queued, so the retry starts from the event loop after the report has returned, not from
    // within the code that is still reporting the refusal.
    connect(&v, &Validation::noted, this, [&v] {
        if (v.events.last().startsWith(QStringLiteral("error0:")))
            v.start(Credentials::signIn(QLatin1String(DemoName), QLatin1String(DemoPassword)));
    }, Qt::QueuedConnection);
    v.start(Credentials::signIn(QLatin1String(DemoName), password));
    // Waits for validated rather than for an outcome, because the first outcome is the refusal
    // that sets off the retry.
    QVERIFY(waitUntil(&v, &Validation::noted, [&v] { return v.events.contains(QStringLiteral("validated")); }, 20000));
    // For the wrong password the list reads validating, the AuthenticationFailed error,
    // validating, validated. A leftover of the first attempt or a second retry would add entries.
    QCOMPARE(v.events, failure(errorName) + QStringList({QStringLiteral("validating"), QStringLiteral("validated")}));
}

// The class is defined in this source file, so the moc output has to be included after it for the
// Q_OBJECT code to be built.
QTEST_MAIN(TestValidation)
#include "tst_validation.moc"
