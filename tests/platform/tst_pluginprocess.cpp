// The plugin process as the accounts screen starts it: its command line, the
// page it shows, and its answers for accounts it cannot open.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

class TestPluginProcess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_program = QDir(qEnvironmentVariable("QUIBO_BIN_DIR")).filePath(QStringLiteral("quiboplugin"));
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
    }

    void refusesWhatItCannotOpen_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown provider") << QStringList{"--create", "nosuchim"} << 1 << "unknown provider \"nosuchim\"";
        QTest::newRow("unknown account") << QStringList{"--edit", "4711"} << 1 << "no account with id \"4711\"";
        QTest::newRow("account id not a number") << QStringList{"--edit", "first"} << 1 << "no account with id \"first\"";
        QTest::newRow("both create and edit") << QStringList{"--create", "quibo", "--edit", "1"} << 2
                                              << "--create and --edit cannot be used together";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << "frobnicate";
        QTest::newRow("account id 0") << QStringList{"--edit", "0"} << 1 << "no account with id \"0\"";
        QTest::newRow("negative screenshot delay")
            << QStringList{"--screenshot", QDir::temp().filePath("shot.png"), "--screenshot-delay", "-5"} << 2
            << "--screenshot-delay takes a number of milliseconds (0 or more), not \"-5\"";
        QTest::newRow("screenshot delay not a number") << QStringList{"--screenshot-delay", "soon"} << 2
                                                       << "not \"soon\"";
        QTest::newRow("screenshot folder missing") << QStringList{"--screenshot", "/no/such/folder/shot.png"} << 2
                                                   << "cannot write the screenshot to \"/no/such/folder/shot.png\"";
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
        QProcess p;
        p.start(m_program, arguments);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(err));
        // One clear line, not the libraries' complaints.
        QVERIFY2(!err.contains(QLatin1String("CRITICAL")), qPrintable(err));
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
        QCOMPARE(image.size(), QSize(854, 480));
        // Not a blank picture: the page has a title bar and content.
        QSet<QRgb> colours;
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
        QVERIFY(QFile::copy(QDir(qEnvironmentVariable("AG_PROVIDERS")).filePath(QStringLiteral("quibo.provider")), file));
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // Closes too: the kernel merges an open into the unread one before it.
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(file).constData(), IN_OPEN | IN_CLOSE_NOWRITE) >= 0);

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("AG_PROVIDERS"), providers.path());
        p.setProcessEnvironment(env);
        const QString shot = providers.filePath(QStringLiteral("page.png"));
        p.start(m_program, {QStringLiteral("--screenshot"), shot, QStringLiteral("--screenshot-delay"), QStringLiteral("100")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);

        int opens = 0;
        char buffer[4096];
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                opens += (event->mask & IN_OPEN) ? 1 : 0;
                at += sizeof(inotify_event) + event->len;
            }
        }
        close(watch);
        QCOMPARE(opens, 1);
    }

    // The sign-in page needs no photo index: its library (and what it brings
    // along) is loaded only when the gallery opens the index.
    void firstPageLoadsNoPhotoIndex()
    {
        QTemporaryDir dir;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        p.setProcessEnvironment(env);
        p.start(m_program, {QStringLiteral("--screenshot"), dir.filePath(QStringLiteral("page.png")),
                            QStringLiteral("--screenshot-delay"), QStringLiteral("100")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QString loads = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(loads.contains(QLatin1String("file=libQt5Core")), "the loader's report is missing");
        QVERIFY2(!loads.contains(QLatin1String("file=libtracker-sparql")), "the photo index library was loaded");
    }

private:
    QString m_program;
};

QTEST_GUILESS_MAIN(TestPluginProcess)
#include "tst_pluginprocess.moc"
