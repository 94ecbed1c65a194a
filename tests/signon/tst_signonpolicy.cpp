// The access policy of the sign-on store: how it is read, and what it
// grants; and which executable a process runs.
#include "signonaccesscontrol.h"
#include "signonpolicy.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
// Held by both programs in the policy of grants_data(). Rows about other tokens use "other::t",
// which that policy gives to one program, or "mail::access", which it does not mention.
const char Token[] = "account-plugin-quibo::quibo-access";
}

// The tests parse small policies from memory and ask allows() about pairs of executable and token.
// The last one checks executableOf(), which supplies the executable path for a process id.
class TestSignonPolicy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void grants_data();
    void grants();
    void damagedPolicyGrantsNothing_data();
    void damagedPolicyGrantsNothing();
    void missingFileGrantsNothing();
    void linkedExecutableResolved();
    void executableOfProcess();
};

void TestSignonPolicy::grants_data()
{
    QTest::addColumn<QByteArray>("policy");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("allowed");
    // Also exercises the format: a comment line, two spaces as separator, a leading tab, two
    // tokens on one line and a comment after them.
    const QByteArray two = "# who may\n/usr/bin/quiboplugin  account-plugin-quibo::quibo-access\n"
                           "\t/usr/libexec/telepathy-zephra account-plugin-quibo::quibo-access other::t # trailing\n";
    QTest::newRow("plugin holds the token") << two << "/usr/bin/quiboplugin" << Token << true;
    QTest::newRow("service holds the token") << two << "/usr/libexec/telepathy-zephra" << Token << true;
    QTest::newRow("second token of a line") << two << "/usr/libexec/telepathy-zephra" << "other::t" << true;
    QTest::newRow("other program") << two << "/usr/bin/dbus-send" << Token << false;
    // The whole path has to match; the same file name in another directory grants nothing.
    QTest::newRow("same name elsewhere") << two << "/tmp/quiboplugin" << Token << false;
    // Because the policy names other::t for one program, that token is closed to the rest,
    // including programs listed for something else.
    QTest::newRow("governed token of the other line") << two << "/usr/bin/quiboplugin" << "other::t" << false;
    // An empty path is what executableOf() gives when it finds no process, and it must not pass
    // for a governed token.
    QTest::newRow("unknown process") << two << QString() << Token << false;
    QTest::newRow("token the policy never names stays open") << two << "/usr/bin/dbus-send" << "mail::access" << true;
    QTest::newRow("empty token") << two << "/usr/bin/quiboplugin" << QString() << false;
    // A policy without rules is still valid and leaves tokens open, in contrast to a damaged one,
    // which refuses them.
    QTest::newRow("empty policy governs nothing") << QByteArray("\n# nothing\n") << "/usr/bin/x" << Token << true;
}

void TestSignonPolicy::grants()
{
    QFETCH(QByteArray, policy);
    QFETCH(QString, executable);
    QFETCH(QString, token);
    QFETCH(bool, allowed);
    QString problem;
    const SignonPolicy parsed = SignonPolicy::parse(policy, &problem);
    QVERIFY2(parsed.isValid(), qPrintable(problem));
    QCOMPARE(parsed.allows(executable, token), allowed);
}

void TestSignonPolicy::damagedPolicyGrantsNothing_data()
{
    QTest::addColumn<QByteArray>("policy");
    QTest::addColumn<QString>("problem");
    QTest::newRow("relative path") << QByteArray("/usr/bin/a t::a\nquiboplugin t::b\n") << "line 2";
    QTest::newRow("no token") << QByteArray("/usr/bin/quiboplugin\n") << "has no tokens";
    QTest::newRow("star as a token") << QByteArray("/usr/bin/quiboplugin *\n") << "no token";
}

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
    // A valid policy that does not name mail::access leaves it open, as grants_data() shows, so
    // this refusal comes from the policy being invalid.
    QVERIFY(!parsed.allows(QStringLiteral("/usr/bin/x"), QStringLiteral("mail::access")));
}

void TestSignonPolicy::missingFileGrantsNothing()
{
    // Registered before load(), which logs the warning; the test fails if the warning does not
    // come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read; every token is refused")));
    const SignonPolicy policy = SignonPolicy::load(QStringLiteral("/nonexistent/policy.conf"));
    QVERIFY(!policy.isValid());
    QVERIFY(!policy.allows(QStringLiteral("/usr/bin/quiboplugin"), QLatin1String(Token)));
}

void TestSignonPolicy::linkedExecutableResolved()
{
    // The kernel reports the file a link points to; a policy naming the link
    // means that file.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real-program"));
    const QString link = dir.filePath(QStringLiteral("linked-program"));
    QFile file(target);
    // The target has to exist on disk, since canonicalFilePath() returns an empty string for a
    // missing file.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(target, link));
    const SignonPolicy policy = SignonPolicy::parse(link.toUtf8() + ' ' + Token + '\n');
    // The temporary directory may itself lie behind a link, so the expected path is resolved in
    // full and not taken from target as it stands.
    QVERIFY(policy.allows(QFileInfo(target).canonicalFilePath(), QLatin1String(Token)));
}

void TestSignonPolicy::executableOfProcess()
{
    // The test process is the one process whose executable is known here. Both sides are compared
    // with links resolved.
    QCOMPARE(SignonAccessControl::executableOf(uint(getpid())),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    QCOMPARE(SignonAccessControl::executableOf(0), QString());
    // Linux limits process ids to 4194304, so one above that can't belong to a running process.
    QCOMPARE(SignonAccessControl::executableOf(4194304 + 1), QString());
}

QTEST_GUILESS_MAIN(TestSignonPolicy)
#include "tst_signonpolicy.moc"
