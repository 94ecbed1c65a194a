// A process that holds a password, as the plugin makes itself at start
// (keepAwayFromDebuggers): no core image, and a debugger or a reader of its
// memory of the same user is refused.
#include "coreimages.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a process of the same user manages against a process that holds a
// password: 0 when the way in is refused, 1 when it got through, 2 when it
// could not tell. Both run as an ordinary user (root passes the kernel's
// checks anyway); the holder guards itself first when `guarded`.
int tryAgainstHolder(const QString &way, bool guarded)
{
    const pid_t holder = fork();
    if (holder == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        // A change of user, and this test's own guard, leave the holder
        // non-dumpable: start from what an ordinary program is after exec.
        prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
        if (guarded && !keepAwayFromDebuggers())
            _exit(2);
        const pid_t target = getpid();
        const pid_t child = fork();
        if (child == 0) {
            int through = 2;
            if (way == QLatin1String("ptrace attach")) {
                if (ptrace(PTRACE_ATTACH, target, nullptr, nullptr) == 0) {
                    waitpid(target, nullptr, __WALL);
                    ptrace(PTRACE_DETACH, target, nullptr, nullptr);
                    through = 1;
                } else {
                    through = errno == EPERM ? 0 : 2;
                }
            } else {
                const QByteArray path = "/proc/" + QByteArray::number(target) + "/" + way.section(QLatin1Char('/'), -1).toLatin1();
                const int fd = open(path.constData(), O_RDONLY);
                through = fd >= 0 ? 1 : (errno == EACCES || errno == EPERM ? 0 : 2);
                if (fd >= 0)
                    close(fd);
            }
            _exit(through);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
            _exit(2);
        _exit(WEXITSTATUS(status));
    }
    int status = 0;
    if (holder < 0 || waitpid(holder, &status, 0) != holder || !WIFEXITED(status))
        return 2;
    return WEXITSTATUS(status);
}

} // namespace

class TestProcessGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void noCoreImage();
    void sameUserRefused_data();
    void sameUserRefused();
};

void TestProcessGuard::initTestCase()
{
    QVERIFY(keepAwayFromDebuggers());
}

void TestProcessGuard::noCoreImage()
{
    QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    struct rlimit limit;
    QCOMPARE(getrlimit(RLIMIT_CORE, &limit), 0);
    QCOMPARE(quint64(limit.rlim_cur), quint64(0));
    // Nobody of the same user raises it again.
    QCOMPARE(quint64(limit.rlim_max), quint64(0));
}

void TestProcessGuard::sameUserRefused_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("guarded");
    for (const char *way : {"ptrace attach", "read /proc/pid/mem", "read /proc/pid/environ"}) {
        // Unguarded, each way works: the test sees a real difference.
        QTest::addRow("%s, unguarded", way) << QString::fromLatin1(way) << false;
        QTest::addRow("%s", way) << QString::fromLatin1(way) << true;
    }
}

void TestProcessGuard::sameUserRefused()
{
    QFETCH(QString, way);
    QFETCH(bool, guarded);
    QCOMPARE(tryAgainstHolder(way, guarded), guarded ? 0 : 1);
}

QTEST_APPLESS_MAIN(TestProcessGuard)
#include "tst_processguard.moc"
