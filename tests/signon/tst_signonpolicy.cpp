// The access policy of the sign-on store: how it is read, and what it
// grants; and which executable a process runs.
#include "signonpolicy.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The policy text in grants_data() spells out the same token, so the two have to change together.
const char Token[] = "account-plugin-quibo::quibo-access";
}

// Policy text goes through parse() and files through load(), and both are judged by what allows()
// then answers. The process lookups are checked against the test's own id, since allows() is asked
// with a path such as executableOf() returns.
class TestSignonPolicy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void grants_data();
    void grants();
    void damagedPolicyGrantsNothing_data();
    void damagedPolicyGrantsNothing();
    void missingFileGrantsNothing();
    void loadOnlyFromItsOwner_data();
    void loadOnlyFromItsOwner();
    void linkedExecutableResolved();
    void executableOfProcess();
    void startTimeOfProcess();
};

void TestSignonPolicy::grants_data()
{
    QTest::addColumn<QByteArray>("policy");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("allowed");
    // Mixes the forms the parser has to accept: a comment line, two spaces as separator, a leading
    // tab, two tokens on a line and a comment after them.
    const QByteArray two = "# who may\n/usr/bin/quiboplugin  account-plugin-quibo::quibo-access\n"
                           "\t/usr/libexec/telepathy-zephra account-plugin-quibo::quibo-access other::t # trailing\n";
    QTest::newRow("plugin holds the token") << two << "/usr/bin/quiboplugin" << Token << true;
    QTest::newRow("service holds the token") << two << "/usr/libexec/telepathy-zephra" << Token << true;
    QTest::newRow("second token of a line") << two << "/usr/libexec/telepathy-zephra" << "other::t" << true;
    QTest::newRow("other program") << two << "/usr/bin/dbus-send" << Token << false;
    // The whole path has to match; an equal file name in another folder earns nothing.
    QTest::newRow("same name elsewhere") << two << "/tmp/quiboplugin" << Token << false;
    // Tokens belong to the program on their own line and are not pooled over the policy.
    QTest::newRow("governed token of the other line") << two << "/usr/bin/quiboplugin" << "other::t" << false;
    // An empty path is what executableOf() gives for a process it cannot resolve, so such a caller
    // must be refused.
    QTest::newRow("unknown process") << two << QString() << Token << false;
    QTest::newRow("token the policy never names belongs to nobody") << two << "/usr/bin/dbus-send" << "mail::access"
                                                                    << false;
    QTest::newRow("empty token") << two << "/usr/bin/quiboplugin" << QString() << false;
    // A policy of blank lines and comments is valid and simply grants nothing, unlike the damaged
    // ones further down.
    QTest::newRow("empty policy grants nothing") << QByteArray("\n# nothing\n") << "/usr/bin/x" << Token << false;
}

void TestSignonPolicy::grants()
{
    QFETCH(QByteArray, policy);
    QFETCH(QString, executable);
    QFETCH(QString, token);
    QFETCH(bool, allowed);
    QString problem;
    const SignonPolicy parsed = SignonPolicy::parse(policy, &problem);
    // Checked first, so that a refusal in the rows below comes from a policy that was read
    // properly and not from a parse error.
    QVERIFY2(parsed.isValid(), qPrintable(problem));
    QCOMPARE(parsed.allows(executable, token), allowed);
}

void TestSignonPolicy::damagedPolicyGrantsNothing_data()
{
    QTest::addColumn<QByteArray>("policy");
    QTest::addColumn<QString>("problem");
    QTest::newRow("relative path") << QByteArray("/usr/bin/a t::a\nquiboplugin t::b\n") << "line 2";
    QTest::newRow("no token") << QByteArray("/usr/bin/quiboplugin\n") << "has no tokens";
    // A star is no wildcard: it makes the whole policy invalid.
    QTest::newRow("star as a token") << QByteArray("/usr/bin/quiboplugin *\n") << "no token";
}

// Puts the same three questions to each damaged policy. The first is granted by the good line of
// the "relative path" row, so it shows that parsing does not keep a partial result.
void TestSignonPolicy::damagedPolicyGrantsNothing()
{
    QFETCH(QByteArray, policy);
    QFETCH(QString, problem);
    QString found;
    const SignonPolicy parsed = SignonPolicy::parse(policy, &found);
    QVERIFY(!parsed.isValid());
    QVERIFY2(found.contains(problem), qPrintable(found));
    // Not even the lines that were fine, and not tokens it never named.
    QVERIFY(!parsed.allows(QStringLiteral("/usr/bin/a"), QStringLiteral("t::a")));
    QVERIFY(!parsed.allows(QStringLiteral("/usr/bin/quiboplugin"), QLatin1String(Token)));
    QVERIFY(!parsed.allows(QStringLiteral("/usr/bin/x"), QStringLiteral("mail::access")));
}

void TestSignonPolicy::missingFileGrantsNothing()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read; every token is refused")));
    // The current user is passed as the owner, so the missing file is the sole reason for the
    // refusal.
    const SignonPolicy policy = SignonPolicy::load(QStringLiteral("/nonexistent/policy.conf"), geteuid());
    QVERIFY(!policy.isValid());
    QVERIFY(!policy.allows(QStringLiteral("/usr/bin/quiboplugin"), QLatin1String(Token)));
}

// The first row is the accepted state, and the others depart from it in one point: the owner, a
// write bit of the file, or a write bit of the folder.
void TestSignonPolicy::loadOnlyFromItsOwner_data()
{
    QTest::addColumn<bool>("otherOwner");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("closed file of its owner") << false << 0644 << 0755 << true;
    QTest::newRow("owned by somebody else") << true << 0644 << 0755 << false;
    QTest::newRow("file writable by the group") << false << 0664 << 0755 << false;
    QTest::newRow("file writable by all") << false << 0646 << 0755 << false;
    // Whoever can write to the folder can replace the file in it, so the file's own mode is not
    // enough.
    QTest::newRow("folder writable by all") << false << 0644 << 0777 << false;
}

void TestSignonPolicy::loadOnlyFromItsOwner()
{
    QFETCH(bool, otherOwner);
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QFETCH(bool, loaded);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("policy.conf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("/usr/bin/quiboplugin ") + Token + '\n');
    // Closing flushes the text to disk before load() reads it by path.
    file.close();
    // chmod() sets the mode exactly, whereas the mode a file is created with depends on the umask.
    QCOMPARE(chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);
    QCOMPARE(chmod(QFile::encodeName(dir.path()).constData(), mode_t(folderMode)), 0);
    // Registered for the refused rows alone, because an expected message that does not come fails
    // the test.
    if (!loaded)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("can be changed by others; every token is refused")));
    // The expected owner is moved, not the file's: asking for user id + 1 makes the file belong to
    // somebody else without needing root.
    const SignonPolicy policy = SignonPolicy::load(path, otherOwner ? geteuid() + 1 : geteuid());
    QCOMPARE(policy.allows(QStringLiteral("/usr/bin/quiboplugin"), QLatin1String(Token)), loaded);
}

void TestSignonPolicy::linkedExecutableResolved()
{
    // The kernel reports the file a link points to; a policy naming the link
    // means that file.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real-program"));
    const QString link = dir.filePath(QStringLiteral("linked-program"));
    QFile file(target);
    // The target has to exist on disk, or the link could not be resolved to it.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(target, link));
    const SignonPolicy policy = SignonPolicy::parse(link.toUtf8() + ' ' + Token + '\n');
    // The canonical path also resolves links in the temporary folder's own path, so both sides
    // name the same file.
    QVERIFY(policy.allows(QFileInfo(target).canonicalFilePath(), QLatin1String(Token)));
}

void TestSignonPolicy::executableOfProcess()
{
    // The test may itself have been started through a link, so its path is made canonical before
    // it is compared.
    QCOMPARE(SignonPolicy::executableOf(uint(getpid())),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    QCOMPARE(SignonPolicy::executableOf(0), QString());
    // Linux hands out no process id above 4194304, so this one cannot be running. The answer is an
    // empty string, as for id 0.
    QCOMPARE(SignonPolicy::executableOf(4194304 + 1), QString());
}

void TestSignonPolicy::startTimeOfProcess()
{
    // The start time tells a reused pid from the process first seen with it.
    const QByteArray own = SignonPolicy::startTimeOf(uint(getpid()));
    QVERIFY(!own.isEmpty());
    // Asking again must give the same bytes, or comparing a stored start time with a new one would
    // report a reused id where there is none.
    QCOMPARE(SignonPolicy::startTimeOf(uint(getpid())), own);
    QVERIFY(SignonPolicy::startTimeOf(1) != own);
    // Without a process the answer is empty, which the check on the test's own value rules out for
    // a running one.
    QCOMPARE(SignonPolicy::startTimeOf(4194304 + 1), QByteArray());
}

QTEST_GUILESS_MAIN(TestSignonPolicy)
#include "tst_signonpolicy.moc"
