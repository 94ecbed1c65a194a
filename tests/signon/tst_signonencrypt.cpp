// Credential sealing: round trips, binding to the process id, the key
// file's safety checks, and no core image of a process that holds a password.
#include "coreimages.h"
#include "sealedtext.h"
#include "signonencrypt.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <glib.h>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// Text gathered by collect(), one message to a line. It is cleared before the handler goes in, so
// the checks see just what the calls under test logged.
QString gLastMessages;

// Has the signature of a Qt message handler. It ignores the type, so a debug line that leaked a
// password would be recorded as well as a warning.
void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    gLastMessages += message + QLatin1Char('\n');
}

// Copies the C string that comes back into a byte array and frees it, so callers own nothing. When
// no text came back the result is empty, which tests check with isEmpty() or through rc.
QByteArray seal(const QByteArray &text, int pid, int *rc = nullptr)
{
    char *out = nullptr;
    const int result = signon_encrypt_string(text.constData(), &out, pid);
    if (rc)
        *rc = result;
    const QByteArray sealed = out ? QByteArray(out) : QByteArray();
    // g_free() takes null, so the failure path needs no branch. The copy above has to come first.
    g_free(out);
    return sealed;
}

// Writes to clear on success alone; after a failure it keeps its old value.
bool open(const QByteArray &sealed, int pid, QByteArray *clear)
{
    char *out = nullptr;
    if (signon_decrypt_string(sealed.constData(), &out, pid) != 0)
        return false;
    *clear = QByteArray(out);
    g_free(out);
    return true;
}

} // namespace

// init() gives a test function or data row a new private runtime directory, so its first seal()
// has to create a key there. The tests then damage that key or its directory directly on disk and
// look at the return codes and the output pointer.
class TestSignonEncrypt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void sealedFormIsFreshAscii();
    void opensOnlyWhatWasSealedForThePid_data();
    void opensOnlyWhatWasSealedForThePid();
    void refusesBadArguments();
    void keyFileIsCreatedPrivate();
    void unsafeKeyFileIsRefused_data();
    void unsafeKeyFileIsRefused();
    void runtimeDirMustBePrivate();
    void newKeyInvalidatesOldValues();
    void noClearCopyLeftBehind();
    void noCoreImage_data();
    void noCoreImage();

private:
    // The file name has to match the one the sealing code uses, because tests stat, chmod, rename
    // and delete the key through this path.
    QString keyPath() const { return mDir->path() + QStringLiteral("/quibo-credentials.key"); }
    // Owns the runtime directory; resetting it deletes the directory together with the key inside.
    std::unique_ptr<QTemporaryDir> mDir;
    QByteArray mSavedRuntime;
};

void TestSignonEncrypt::init()
{
    mSavedRuntime = qgetenv("XDG_RUNTIME_DIR");
    mDir.reset(new QTemporaryDir);
    QVERIFY(mDir->isValid());
    // The mode is set outright because sealing refuses a directory others can enter, as
    // runtimeDirMustBePrivate() shows with 0755.
    QVERIFY(chmod(QFile::encodeName(mDir->path()).constData(), 0700) == 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(mDir->path()));
}

// The variable is put back before the directory is deleted, so it does not name a folder that is
// gone.
void TestSignonEncrypt::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", mSavedRuntime);
    mDir.reset();
}

void TestSignonEncrypt::roundTrip_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("ascii") << QByteArray("Quibo-Demo-1");
    QTest::newRow("utf-8") << QString::fromUtf8("pässwörd €😀").toUtf8();
    // An empty text is valid input: it must seal with result 0 and open to zero bytes, unlike the
    // null text that refusesBadArguments() expects to fail.
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("long") << QByteArray(10000, 'x');
}

void TestSignonEncrypt::roundTrip()
{
    QFETCH(QByteArray, text);
    // Starts at a failure value, so success has to be reported by the call itself.
    int rc = -1;
    const QByteArray sealed = seal(text, 4242, &rc);
    QCOMPARE(rc, 0);
    QByteArray clear;
    QVERIFY(open(sealed, 4242, &clear));
    QCOMPARE(clear, text);
}

void TestSignonEncrypt::sealedFormIsFreshAscii()
{
    const QByteArray a = seal("secret-value", 77);
    const QByteArray b = seal("secret-value", 77);
    QVERIFY(signon_is_encrypted_string(a.constData()));
    QVERIFY(!signon_is_encrypted_string("secret-value"));
    QVERIFY(a != b); // a fresh nonce each time
    QVERIFY(!a.contains("secret"));
    // Allows 33 to 126, which is printable ASCII without the space. A byte of 0x80 or more fails
    // whether char is signed (below 0) or unsigned (above 127).
    for (char c : a)
        QVERIFY(c > 32 && c < 127);
}

void TestSignonEncrypt::opensOnlyWhatWasSealedForThePid_data()
{
    QTest::addColumn<QByteArray>("candidate");
    QTest::addColumn<int>("pid");
    const QByteArray good = seal("Quibo-Demo-1", 1000);
    QByteArray flipped = good;
    // Puts 'A' there, or 'B' if it was 'A' already, so the text is sure to differ. The fifth
    // character from the end lies before any base64 padding.
    flipped[flipped.size() - 5] = flipped.at(flipped.size() - 5) == 'A' ? 'B' : 'A';
    QTest::newRow("other pid") << good << 1001;
    QTest::newRow("damaged") << flipped << 1000;
    QTest::newRow("truncated") << good.left(good.size() - 4) << 1000;
    QTest::newRow("plain text") << QByteArray("Quibo-Demo-1") << 1000;
    QTest::newRow("prefix only") << QByteArray("qse1:") << 1000;
    QTest::newRow("not base64") << QByteArray("qse1:***") << 1000;
}

void TestSignonEncrypt::opensOnlyWhatWasSealedForThePid()
{
    QFETCH(QByteArray, candidate);
    QFETCH(int, pid);
    // A dummy address that is not null and is not dereferenced. The check for null below then
    // proves that the failing call reset the pointer.
    char *out = reinterpret_cast<char *>(1);
    QVERIFY(signon_decrypt_string(candidate.constData(), &out, pid) != 0);
    QVERIFY(!out);
}

void TestSignonEncrypt::refusesBadArguments()
{
    char *out = reinterpret_cast<char *>(1);
    QVERIFY(signon_encrypt_string(nullptr, &out, 5) != 0);
    QVERIFY(!out);
    QVERIFY(signon_encrypt_string("x", nullptr, 5) != 0);
    // Process ids start at 1 here: both 0 and a negative number are refused.
    QVERIFY(signon_encrypt_string("x", &out, 0) != 0);
    QVERIFY(signon_encrypt_string("x", &out, -3) != 0);
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8.
    QVERIFY(signon_encrypt_string("\xff\xfe not utf-8", &out, 5) != 0);
    QVERIFY(!out);
}

void TestSignonEncrypt::keyFileIsCreatedPrivate()
{
    // Without this check a key left from elsewhere would make the mode and owner checks below say
    // nothing about how a key is created.
    QVERIFY(!QFile::exists(keyPath()));
    QVERIFY(!seal("a", 1).isEmpty());
    struct stat st;
    QCOMPARE(stat(QFile::encodeName(keyPath()).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permissions.
    QCOMPARE(int(st.st_mode & 0777), 0600);
    QCOMPARE(st.st_uid, geteuid());
    QCOMPARE(int(st.st_size), 32);
    // Only the key is left behind.
    QCOMPARE(QDir(mDir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList() << QStringLiteral("quibo-credentials.key"));
}

void TestSignonEncrypt::unsafeKeyFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("readable by the group") << "mode 0640";
    QTest::newRow("readable by all") << "mode 0644";
    QTest::newRow("owned by another user") << "owner";
    QTest::newRow("symbolic link") << "symlink";
    QTest::newRow("wrong size") << "size";
}

// Seals once with a good key, spoils one property of the key file, then expects sealing and
// opening both to fail. The value sealed first is needed because a refused key could not produce
// one afterwards.
void TestSignonEncrypt::unsafeKeyFileIsRefused()
{
    QFETCH(QString, kind);
    const QByteArray sealed = seal("TopSecret-1", 9);
    QVERIFY(!sealed.isEmpty());
    const QByteArray path = QFile::encodeName(keyPath());
    if (kind == QLatin1String("mode 0640"))
        QCOMPARE(chmod(path.constData(), 0640), 0);
    else if (kind == QLatin1String("mode 0644"))
        QCOMPARE(chmod(path.constData(), 0644), 0);
    else if (kind == QLatin1String("owner")) {
        if (geteuid() != 0)
            QSKIP("changing a file's owner needs root");
        QCOMPARE(chown(path.constData(), 65534, 65534), 0);
    } else if (kind == QLatin1String("symlink")) {
        // The file behind the link keeps its owner, mode and size, so the link itself is the one
        // thing left to refuse.
        const QByteArray real = path + ".real";
        QCOMPARE(rename(path.constData(), real.constData()), 0);
        QCOMPARE(symlink(real.constData(), path.constData()), 0);
    } else if (kind == QLatin1String("size")) {
        // Appending one byte makes 33 of the 32. The write reaches the disk when key goes out of
        // scope, which is before the calls below.
        QFile key(keyPath());
        QVERIFY(key.open(QIODevice::Append));
        key.write("x");
    }

    gLastMessages.clear();
    QtMessageHandler previous = qInstallMessageHandler(collect);
    char *out = nullptr;
    const int sealRc = signon_encrypt_string("TopSecret-2", &out, 9);
    const int openRc = signon_decrypt_string(sealed.constData(), &out, 9);
    // The handler is restored before the checks, since a failing QVERIFY returns at once and would
    // leave collect() installed for later tests.
    qInstallMessageHandler(previous);
    QVERIFY(sealRc != 0);
    QVERIFY(openRc != 0);
    QVERIFY(!out);
    QVERIFY(gLastMessages.contains(QStringLiteral("credential key")));
    // The common start of both texts, so a leak from either call is caught.
    QVERIFY(!gLastMessages.contains(QStringLiteral("TopSecret")));
}

void TestSignonEncrypt::runtimeDirMustBePrivate()
{
    QVERIFY(chmod(QFile::encodeName(mDir->path()).constData(), 0755) == 0);
    // The expected warning has to be registered before the call that logs it; the test fails if it
    // does not arrive.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not private")));
    int rc = 0;
    seal("a", 1, &rc);
    QVERIFY(rc != 0);
    // The directory is checked before a key is written, so a refusal leaves no file.
    QVERIFY(!QFile::exists(keyPath()));

    qunsetenv("XDG_RUNTIME_DIR");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("XDG_RUNTIME_DIR is not set")));
    seal("a", 1, &rc);
    QVERIFY(rc != 0);
}

void TestSignonEncrypt::newKeyInvalidatesOldValues()
{
    const QByteArray sealed = seal("Quibo-Demo-1", 12);
    // The process id stays 12 throughout, so the changed key is what stops the old value from
    // opening.
    QVERIFY(QFile::remove(keyPath()));
    QVERIFY(!seal("other", 12).isEmpty()); // creates a new key
    QByteArray clear;
    QVERIFY(!open(sealed, 12, &clear));
}

namespace {
// The bytes are kept and compared masked, so that the search itself leaves
// no clear copy of what it looks for.
const char Mask = 0x5a;

// Looks through this process's writable memory. Everything it needs is
// made beforehand: an allocation during the search could land on the very
// memory that is looked for, and overwrite it.
class MemoryScan
{
public:
    MemoryScan()
        : m_maps(QStringLiteral("/proc/self/maps")), m_mem(QStringLiteral("/proc/self/mem")),
          m_list(1 << 20, '\0'), m_chunk(1 << 20, '\0')
    {
        // Unbuffered files read straight into the two arrays. A buffer inside QFile would be a
        // further allocation and a further copy of the memory read.
        m_ok = m_maps.open(QIODevice::ReadOnly | QIODevice::Unbuffered)
            && m_mem.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    // Is `masked` (unmasked) anywhere in it?
    bool contains(const QByteArray &masked)
    {
        // A scan that cannot run answers true, so the checks for no leftover copy fail instead of
        // passing unproven.
        if (!m_ok || !m_maps.seek(0))
            return true;
        // The kernel hands out the list in pieces, so reading goes on until nothing more comes.
        // One byte is held back for the terminator.
        qint64 length = 0;
        for (qint64 n; (n = m_maps.read(m_list.data() + length, m_list.size() - 1 - length)) > 0;)
            length += n;
        m_list[int(length)] = '\0';
        // Masks the byte in memory instead of unmasking the needle: 'a' is 0x61, and 0x61 ^ 0x5a
        // gives 0x3b, which is compared with the stored byte.
        const auto same = [](char inMemory, char m) { return char(inMemory ^ Mask) == m; };
        // Walks the lines in place, because splitting the list would allocate.
        for (char *line = m_list.data(); *line; line = std::strchr(line, '\n') ? std::strchr(line, '\n') + 1 : line + std::strlen(line)) {
            char *rest = nullptr;
            // A line begins like "7f00-8f00 rw-p". The first number stops at the dash, the second
            // at the space, so rest[1] and rest[2] are the read and write flags.
            const quint64 start = std::strtoull(line, &rest, 16);
            const quint64 end = std::strtoull(rest + 1, &rest, 16);
            // Writable only; the sanitizers' shadow is huge and holds no text.
            if (rest[1] != 'r' || rest[2] != 'w' || end - start > (quint64(256) << 20))
                continue;
            // Reads overlap by the length of the needle, so a copy lying across a chunk border is
            // whole in one of them. For 64 bytes the step is 1048576 - 64 = 1048512. The needle
            // must be shorter than the chunk, or the loop would not advance.
            for (quint64 at = start; at < end; at += quint64(m_chunk.size() - masked.size())) {
                if (!m_mem.seek(qint64(at)))
                    break;
                const qint64 n = m_mem.read(m_chunk.data(), qMin<qint64>(m_chunk.size(), qint64(end - at)));
                if (n <= 0)
                    break;
                if (std::search(m_chunk.constData(), m_chunk.constData() + n, masked.begin(), masked.end(), same)
                    != m_chunk.constData() + n)
                    return true;
            }
        }
        return false;
    }

private:
    QFile m_maps;
    QFile m_mem;
    QByteArray m_list;
    QByteArray m_chunk;
    bool m_ok = false;
};
} // namespace

void TestSignonEncrypt::noClearCopyLeftBehind()
{
    // Made a character at a time: no UTF-8 form of it exists in the program.
    // Long, so that its freed memory is not at once reused by small ones.
    QString password;
    QByteArray masked;
    for (int i = 0; i < 2000; ++i) {
        // The process id shifts the pattern from run to run. With id 100 it starts 'w' (100 % 26 =
        // 22), 'd' (107 % 26 = 3), 'k' (114 % 26 = 10).
        const char c = char('a' + (i * 7 + int(getpid())) % 26);
        password.append(QLatin1Char(c));
        masked.append(char(c ^ Mask));
    }
    // Away from the ends, which the allocator writes its own records into.
    const QByteArray needle = masked.mid(100, 64);
    // Built before any clear copy exists, so its large buffers cannot take over memory freed by
    // the calls being checked.
    MemoryScan scan;
    {
        // The search finds a copy that is there.
        QByteArray live = password.toUtf8();
        QVERIFY(scan.contains(needle));
        // Wiped before it is freed, or the scans below would find this copy. sodium_memzero() is
        // not optimised away as a plain memset may be.
        sodium_memzero(live.data(), size_t(live.size()));
    }
    // Sealing and opening each leave nothing behind.
    QString sealed, opened;
    QVERIFY(SealedText::seal(password, int(getpid()), &sealed));
    // The QString password does not count as a hit: it stores two bytes a character, while the
    // needle is matched byte by byte.
    QVERIFY(!scan.contains(needle));
    QVERIFY(SealedText::open(sealed, int(getpid()), &opened));
    const bool same = opened == password;
    QVERIFY(!scan.contains(needle));
    QVERIFY(same);
}

void TestSignonEncrypt::noCoreImage_data()
{
    QTest::addColumn<bool>("keptOut");
    // The control shows that this machine writes core images at all.
    QTest::newRow("control") << false;
    QTest::newRow("kept out") << true;
}

// The child kills itself with abort() and the parent reads from the wait status whether a core
// image was written.
void TestSignonEncrypt::noCoreImage()
{
    QFETCH(bool, keptOut);
    QTemporaryDir dir;
    const pid_t child = fork();
    QVERIFY(child >= 0);
    // The child leaves through _exit() or abort() and so does not return into the test framework,
    // which the parent is still running.
    if (child == 0) {
        // As a user may have it: core images on, as far as allowed.
        struct rlimit limit;
        getrlimit(RLIMIT_CORE, &limit);
        // A process may raise its soft limit up to the hard one without privileges.
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_CORE, &limit);
        // A core file written to the current directory then lands in the temporary one and is
        // removed with it.
        if (chdir(QFile::encodeName(dir.path()).constData()) != 0)
            _exit(2);
        if (keptOut && !keepOutOfCoreImages())
            _exit(3);
        abort();
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // A normal exit means the child did not reach abort(): code 2 for the directory, 3 when
    // keepOutOfCoreImages() failed.
    QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(WEXITSTATUS(status))));
    if (!keptOut && !WCOREDUMP(status))
        QSKIP("this machine writes no core images");
    QCOMPARE(bool(WCOREDUMP(status)), !keptOut);
}

QTEST_GUILESS_MAIN(TestSignonEncrypt)
#include "tst_signonencrypt.moc"
