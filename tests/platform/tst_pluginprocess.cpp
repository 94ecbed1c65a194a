// The plugin process as the accounts screen starts it: its command line, the
// page it shows, and its answers for accounts it cannot open.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

// Starts the built program as a child process and judges it from outside: by its exit code, the
// text it prints, the picture it saves, the file it opens and the libraries it loads.
// initTestCase() finds the program before the other tests run. Most tests take rows from the
// _data() method of the same name, and those that need another environment change a copy and hand
// it to the child. The --screenshot option lets a page be tested unattended, because the program
// then saves its window and ends. Only the loader's report is kept from one row to the next.
class TestPluginProcess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // When this check fails, Qt Test runs none of the other tests, so a missing program is
    // reported once, with the path that was tried.
    void initTestCase()
    {
        m_program = QDir(qEnvironmentVariable("QUIBO_BIN_DIR")).filePath(QStringLiteral("quiboplugin"));
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
    }

    void refusesWhatItCannotOpen_data()
    {
        // Exit code 2 stands for a command line that is refused as such, and 1 for a well-formed
        // request that fails: an unknown provider, an account that is not there, or a picture that
        // cannot be saved.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown provider") << QStringList{"--create", "nosuchim"} << 1 << "unknown provider \"nosuchim\"";
        QTest::newRow("unknown account") << QStringList{"--edit", "4711"} << 1 << "no account with id \"4711\"";
        // Text that is not a number gets the same answer as a number nobody has, and so does the
        // id 0 further down.
        QTest::newRow("account id not a number") << QStringList{"--edit", "first"} << 1 << "no account with id \"first\"";
        QTest::newRow("both create and edit") << QStringList{"--create", "quibo", "--edit", "1"} << 2
                                              << "--create and --edit cannot be used together";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << "frobnicate";
        QTest::newRow("account id 0") << QStringList{"--edit", "0"} << 1 << "no account with id \"0\"";
        QTest::newRow("negative screenshot delay")
            << QStringList{"--screenshot", QDir::temp().filePath("shot.png"), "--screenshot-delay", "-5"} << 2
            << "--screenshot-delay takes a number of milliseconds (0 or more), not \"-5\"";
        // No --screenshot is given here, so a bad delay must be refused even when no picture is
        // asked for.
        QTest::newRow("screenshot delay not a number") << QStringList{"--screenshot-delay", "soon"} << 2
                                                       << "not \"soon\"";
        QTest::newRow("screenshot folder missing") << QStringList{"--screenshot", "/no/such/folder/shot.png"} << 2
                                                   << "cannot write the screenshot to \"/no/such/folder/shot.png\"";
        // The folder exists, so the early check that refuses the rows with a bad target lets this
        // one through. The unknown image format shows only when the picture is saved, hence code 1
        // and not 2. The expected text stops before the path, which depends on the machine's
        // temporary folder.
        QTest::newRow("screenshot cannot be saved")
            << QStringList{"--screenshot", QDir::temp().filePath("shot.nosuchformat"), "--screenshot-delay", "100"} << 1
            << "could not save the screenshot to";
        QTest::newRow("screenshot onto a folder") << QStringList{"--screenshot", QDir::tempPath()} << 2
                                                  << "cannot write the screenshot to";
    }

    void refusesWhatItCannotOpen()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // No environment is set, so the child inherits that of the test, including the display
        // platform and the session bus.
        QProcess p;
        p.start(m_program, arguments);
        // False both when the program could not be started and when it still runs after 30
        // seconds. In the second case the destructor of QProcess kills it.
        QVERIFY(p.waitForFinished(30000));
        // The exit code means nothing after a crash, so the kind of exit is compared first.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(err));
        // One clear line, not the libraries' complaints.
        QVERIFY2(!err.contains(QLatin1String("CRITICAL")), qPrintable(err));
    }

    // What packagers, help2man and a shell over ssh ask: answered on the
    // terminal, with no display and no session bus.
    void answersWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--screenshot-delay <MS>";
        QTest::newRow("short help") << QStringList{"-h"} << 0 << "--edit <ID>";
        // The macro is joined to the text at compile time, so it has to be defined as a string
        // literal. The line break is part of what is expected.
        QTest::newRow("version") << QStringList{"--version"} << 0 << QStringLiteral("quiboplugin " QUIBO_VERSION "\n");
        // The same option is also tried in refusesWhatItCannotOpen(), there with the display
        // settings of the test and here with none.
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << "Unknown option 'frobnicate'";
    }

    void answersWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // A platform that needs a display, as a desktop user has.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        p.setProcessEnvironment(env);
        p.start(m_program, arguments);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        // The two streams are joined because help and version may come on one and errors on the
        // other. A row therefore does not tell which stream carried the text.
        const QString text = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        QVERIFY2(text.contains(output), qPrintable(text));
    }

    // Without the desktop session the program names it, not a symptom.
    void namesAMissingSession_data()
    {
        QTest::addColumn<QString>("unset");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no bus, new account") << "DBUS_SESSION_BUS_ADDRESS" << QStringList() << "cannot reach the D-Bus session bus";
        // An account id is given, yet the bus has to be named first: without it nothing can be
        // said about account 1.
        QTest::newRow("no bus, edit") << "DBUS_SESSION_BUS_ADDRESS" << QStringList{"--edit", "1"}
                                      << "cannot reach the D-Bus session bus";
        QTest::newRow("no runtime folder") << "XDG_RUNTIME_DIR" << QStringList() << "XDG_RUNTIME_DIR is not set";
    }

    void namesAMissingSession()
    {
        QFETCH(QString, unset);
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the copy loses the variable. The test process and the rows that follow keep theirs.
        env.remove(unset);
        // libdbus would otherwise find the bus through the runtime folder.
        if (unset == QLatin1String("DBUS_SESSION_BUS_ADDRESS"))
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir::temp().filePath(QStringLiteral("no-such-runtime")));
        p.setProcessEnvironment(env);
        p.start(m_program, arguments);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(err));
        // A program that names the missing session and then goes on to a failed lookup would pass
        // the check above, so the misleading follow-up messages are ruled out here.
        QVERIFY2(!err.contains(QLatin1String("unknown provider")) && !err.contains(QLatin1String("no account")),
                 qPrintable(err));
    }

    // A machine where no account can be saved is told so in the window at
    // once, not after the user typed and waited, and never by a crash.
    void namesWhatStopsTheSave_data()
    {
        // The word in this column picks the branch in namesWhatStopsTheSave(). Words that match
        // none of the tests there end in the last branch, the one with the empty bus, so a
        // misspelt word runs the wrong case without a complaint.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("database locked by another program") << "locked" << "Another program is changing the account database";
        QTest::newRow("database immutable") << "immutable" << "The account database cannot be changed";
        QTest::newRow("database read-only") << "read-only" << "The account database cannot be changed";
        QTest::newRow("database folder immutable") << "immutable folder" << "cannot be made, because its folder cannot be written";
        QTest::newRow("no signond") << "no services" << "because the sign-on store (signond) is not installed";
    }

    void namesWhatStopsTheSave()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QTemporaryDir accounts;
        const QString db = accounts.filePath(QStringLiteral("accounts.db"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Moves the account database into the temporary folder, so the damage done below does not
        // touch the accounts of whoever runs the test.
        env.insert(QStringLiteral("ACCOUNTS"), accounts.path());
        QProcess holder;
        QProcess bus;
        QTemporaryDir busDir;
        // Declared after the folders and processes, so it runs before they are destroyed: the
        // immutable flag has to go before QTemporaryDir can delete its folder, and the helpers
        // have to end before their files vanish. QVERIFY and QSKIP leave by a plain return, so it
        // runs after those too. It clears the flag in every row, and the result is ignored because
        // in most rows it was not set.
        const auto cleanup = qScopeGuard([&] {
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), db, accounts.path()});
            holder.kill();
            holder.waitForFinished();
            bus.kill();
            bus.waitForFinished();
        });
        // In the folder case the database must not exist yet, because the expected message is that
        // it cannot be made. The other rows need it in place before it is locked or protected.
        if (damage != QLatin1String("immutable folder")) {
            // A database as libaccounts makes it.
            QProcess tool;
            tool.setProcessEnvironment(env);
            tool.start(QStringLiteral("ag-tool"), {QStringLiteral("list-accounts")});
            QVERIFY(tool.waitForFinished(10000));
            QVERIFY(QFile::exists(db));
        }
        if (damage == QLatin1String("locked")) {
            // The helper prints only once it holds the exclusive lock, and flushes because output
            // to a pipe is buffered. It keeps the lock for 60 seconds, longer than the 30 the
            // program is given below. The isolation level None stops the Python module from
            // opening transactions of its own.
            holder.start(QStringLiteral("python3"),
                         {QStringLiteral("-c"),
                          QStringLiteral("import sqlite3,sys,time\n"
                                         "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                         "c.execute('BEGIN EXCLUSIVE')\nprint('locked', flush=True)\ntime.sleep(60)"),
                          db});
            // Waits for that line. Starting the program earlier could let it reach the database
            // before the lock is taken.
            QVERIFY(holder.waitForReadyRead(10000));
        } else if (damage == QLatin1String("read-only")) {
            if (::geteuid() == 0)
                QSKIP("root writes a read-only file all the same");
            // Only the file loses its write permission; the folder around it stays writable.
            QVERIFY(QFile::setPermissions(db, QFileDevice::ReadOwner));
        } else if (damage.startsWith(QLatin1String("immutable"))) {
            // Both words start with "immutable": the bare word protects the database file,
            // "immutable folder" the folder that would hold it.
            const QString target = damage == QLatin1String("immutable") ? db : accounts.path();
            // A chattr that is not installed gives a negative result here, so that row is skipped
            // as well.
            if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), target}) != 0)
                QSKIP("chattr +i needs root and a file system that keeps the flag");
        } else {
            // A bus of its own with nothing to start.
            QTemporaryDir &empty = busDir;
            QFile config(empty.filePath(QStringLiteral("bus.conf")));
            QVERIFY(config.open(QIODevice::WriteOnly));
            // Both %1 take the same folder, once for the socket and once for service files. It
            // holds no service files, so this bus can start nothing on request.
            config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                        "<servicedir>%1</servicedir><policy context=\"default\">"
                                        "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                        "<allow own=\"*\"/></policy></busconfig>")
                             .arg(empty.path())
                             .toUtf8());
            // Closing writes out what is still buffered, before the daemon reads the file.
            config.close();
            // With --nofork the daemon stays the child that the guard kills, instead of leaving a
            // copy in the background.
            bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                      QStringLiteral("--print-address"), QStringLiteral("--nofork")});
            QVERIFY(bus.waitForReadyRead(10000));
            // The address is the first line the daemon prints. It ends in a line break, which
            // would spoil the variable, so it is trimmed.
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(bus.readLine()).trimmed());
        }
        // A second folder for the picture, because the one with the accounts may be immutable by
        // now.
        QTemporaryDir dir;
        const QString shot = dir.filePath(QStringLiteral("refused.png"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(m_program, {QStringLiteral("--screenshot"), shot, QStringLiteral("--screenshot-delay"), QStringLiteral("300")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // The program fails although the picture is saved, so a script can tell a refused page
        // from a working one.
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(err));
        // The words are in the window, not only on the terminal.
        QVERIFY(!QImage(shot).isNull());
    }

    void showsTheNewAccountPage()
    {
        QTemporaryDir dir;
        const QString shot = dir.filePath(QStringLiteral("page.png"));
        QProcess p;
        p.start(m_program, {QStringLiteral("--screenshot"), shot, QStringLiteral("--screenshot-delay"), QStringLiteral("300")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(shot));
        const QImage image(shot);
        QVERIFY(!image.isNull());
        // The size is compared exactly, so a change of the window's size has to be made here as
        // well.
        QCOMPARE(image.size(), QSize(854, 480));
        // Not a blank picture: the page has a title bar and content.
        QSet<QRgb> colours;
        // Looks at every eighth pixel each way: 107 columns by 60 rows, 6420 of 409920 pixels.
        for (int y = 0; y < image.height(); y += 8)
            for (int x = 0; x < image.width(); x += 8)
                colours.insert(image.pixel(x, y));
        QVERIFY(colours.size() > 2);
    }

    // Every lookup of the provider makes libaccounts parse its file again.
    void readsTheProviderFileOnce()
    {
        // A folder of its own, so no other test's reads are counted.
        QTemporaryDir providers;
        const QString file = providers.filePath(QStringLiteral("quibo.provider"));
        // Copied before the watch is set, so the copying itself is not counted.
        QVERIFY(QFile::copy(QDir(qEnvironmentVariable("AG_PROVIDERS")).filePath(QStringLiteral("quibo.provider")), file));
        // Non-blocking, so the reading loop below ends when the queue is empty instead of waiting
        // for another event.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // Closes too: the kernel merges an open into the unread one before it.
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(file).constData(), IN_OPEN | IN_CLOSE_NOWRITE) >= 0);

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("AG_PROVIDERS"), providers.path());
        p.setProcessEnvironment(env);
        // The picture lands in the same folder, but the watch is on the provider file alone and
        // does not see it.
        const QString shot = providers.filePath(QStringLiteral("page.png"));
        p.start(m_program, {QStringLiteral("--screenshot"), shot, QStringLiteral("--screenshot-delay"), QStringLiteral("100")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);

        int opens = 0;
        char buffer[4096];
        // The kernel has queued the events while the program ran. One read can return several of
        // them, packed one after the other.
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                // The close events only keep opens apart: open, close, open, close counts as 2,
                // while two opens in a row could be merged and count as 1.
                opens += (event->mask & IN_OPEN) ? 1 : 0;
                // An event is a fixed header followed by len bytes of name, so the step has to
                // include both.
                at += sizeof(inotify_event) + event->len;
            }
        }
        close(watch);
        // Zero fails too: it would mean that the program did not read this copy at all.
        QCOMPARE(opens, 1);
    }

    // What the sign-in page does not use is loaded only when a later page needs
    // it: the photo index when the gallery opens it. The rows marked as still
    // loaded are linked into the program by the accounts framework and the
    // validator until those move into a module loaded on demand; such a row
    // fails once its library is no longer loaded, so that the mark goes too.
    void firstPageLoadsOnlyWhatItNeeds_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("stillLoaded");
        QTest::newRow("photo index") << QStringLiteral("libtracker-sparql") << false;
        QTest::newRow("Telepathy-Qt") << QStringLiteral("libtelepathy-qt5") << true;
        QTest::newRow("sign-on client") << QStringLiteral("libsignon-qt5") << true;
        QTest::newRow("sealing") << QStringLiteral("libsodium") << true;
        QTest::newRow("network (Telepathy-Qt's)") << QStringLiteral("libQt5Network") << true;
    }

    void firstPageLoadsOnlyWhatItNeeds()
    {
        QFETCH(QString, library);
        QFETCH(bool, stillLoaded);
        const QString loads = firstPageLoads();
        // firstPageLoads() returns an empty text when the run fails, and a library is never found
        // in an empty text. This check keeps such a run from passing, and it stands before
        // QEXPECT_FAIL, which applies to the next check.
        QVERIFY2(loads.contains(QLatin1String("file=libQt5Core")), "the loader's report is missing");
        if (stillLoaded)
            QEXPECT_FAIL("", "linked into the program, not yet loaded on demand", Continue);
        // The name is matched from "file=" on and without its version suffix, so libsodium also
        // matches libsodium.so with any number behind it.
        QVERIFY2(!loads.contains(QLatin1String("file=") + library), qPrintable(library + QLatin1String(" was loaded")));
    }

private:
    // The dynamic loader's report of the libraries the sign-in page loads, made once.
    QString firstPageLoads()
    {
        // Only a successful run is kept. After a failed one the next row starts the program again.
        if (!m_firstPageLoads.isEmpty())
            return m_firstPageLoads;
        QTemporaryDir dir;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Makes the glibc loader write a line with "file=" for each library it loads, on standard
        // error.
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        p.setProcessEnvironment(env);
        p.start(m_program, {QStringLiteral("--screenshot"), dir.filePath(QStringLiteral("page.png")),
                            QStringLiteral("--screenshot-delay"), QStringLiteral("100")});
        // Waiting also drains the pipes, so a long report cannot fill one and block the program.
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return QString();
        m_firstPageLoads = QString::fromUtf8(p.readAllStandardError());
        return m_firstPageLoads;
    }

    QString m_firstPageLoads;
    QString m_program;
};

// The test itself needs no display: only its children open windows, and QImage reads their
// pictures without one.
QTEST_GUILESS_MAIN(TestPluginProcess)
#include "tst_pluginprocess.moc"
