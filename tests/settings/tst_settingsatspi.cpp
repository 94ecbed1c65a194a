// The settings of the demo account as a screen reader reads them: over the
// accessibility bus (AT-SPI), from outside the process, by the client library
// screen readers use. Qt speaks AT-SPI from its X11 platform only, so the test
// runs itself again under a virtual X server.
#include "settingsfixture.h"
#include "uidriver.h"
#include "zephraclient.h"

#include "quiboaccounteditwidgetview.h"

#include "mcombobox.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace SettingsTest;

// Runs the settings of the demo account and checks what a separate Python process reads of them
// over the accessibility bus. Started without a display, main replaces the process with one under
// xvfb-run, and only that second run reaches the tests. initTestCase does the slow part once: it
// opens the settings, pops up a choice list and lets the reader dump the tree into m_nodes. Each
// data row then looks in that one snapshot for a role, a translated name and an action, so the
// rows do not depend on each other.
class TestSettingsAtSpi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void screenReaderSeesEveryControl_data();
    void screenReaderSeesEveryControl();

private:
    // SettingsRun gets these as its argc and argv. They are members so that they live as long as
    // m_run, which is declared after them and so destroyed first.
    int m_argc = 1;
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<SettingsRun> m_run;
    // "role|name|actions", one per node.
    QStringList m_nodes;
};

void TestSettingsAtSpi::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    // QSignalSpy stores signal arguments as QVariant, so the exit status type must be registered
    // before the spy on finished is made.
    qRegisterMetaType<QProcess::ExitStatus>();
    QVERIFY(setUpProcess());
    QVERIFY(resetAll());
    LinkedAccount demo = createLinkedAccount(QLatin1String(ZephraTest::DemoName),
                                             QLatin1String(ZephraTest::DemoPassword));
    QVERIFY(demo.account);
    m_run.reset(new SettingsRun(m_argc, m_argv));
    QVERIFY(m_run->open(demo.account));
    QVERIFY(m_run->waitUntilOnline());
    QVERIFY(m_run->ui->waitForIdle());
    // A choice list open, the keys moved in it: its entries are read too.
    MComboBox *choice = m_run->view->callPrivacyChoice();
    // The popup is opened only once both entries are there, because the last two data rows look
    // for exactly these entries.
    QTRY_COMPARE(choice->count(), 2);
    choice->showPopup();
    QVERIFY(choice->isPopupVisible());
    QVERIFY(m_run->ui->pressKey(Qt::Key_Down));
    QVERIFY(m_run->ui->waitForIdle());

    // The reader asks while this process keeps answering.
    QProcess reader;
    // Only the error output is passed through to the test's own; standard output stays captured,
    // since it is parsed below.
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The spy exists before the start, so a quick exit is not missed. Its wait runs the event
    // loop, and that lets this process answer the reader's questions; a blocking wait would leave
    // the reader without answers until the timeout.
    QSignalSpy finished(&reader, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {qEnvironmentVariable("QUIBO_SOURCE_DIR") + QStringLiteral("/tests/settings/atspitree.py"),
                  QString::number(QCoreApplication::applicationPid())});
    QVERIFY2(finished.wait(60000), "the accessibility bus reader did not finish");
    QCOMPARE(reader.exitCode(), 0);
    // What stands before the first bar is cut off: "x|check box|Name|Toggle" is kept as "check
    // box|Name|Toggle". Lines without a bar, or starting with one, are dropped.
    for (const QString &line : QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const int bar = line.indexOf(QLatin1Char('|'));
        if (bar > 0)
            m_nodes << line.mid(bar + 1);
    }
    QVERIFY(!m_nodes.isEmpty());
}

void TestSettingsAtSpi::cleanupTestCase()
{
    m_run.reset();
    removeAccounts();
}

void TestSettingsAtSpi::screenReaderSeesEveryControl_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("textId");
    QTest::addColumn<QString>("action");
    QTest::newRow("enable switch") << "check box" << "qtn_quib_quibo" << "Toggle";
    QTest::newRow("screen name") << "text" << "qtn_quib_screenname" << "SetFocus";
    QTest::newRow("avatar") << "list item" << "qtn_quib_avatar" << "Press";
    QTest::newRow("edit profile") << "list item" << "qtn_quib_edit_profile" << "Press";
    QTest::newRow("calls switch") << "check box" << "qtn_quib_call_enable" << "Toggle";
    QTest::newRow("credit link") << "link" << "qtn_quib_buy_more" << "Press";
    QTest::newRow("call privacy") << "combo box" << "qtn_quib_privacy_calls" << "ShowMenu";
    QTest::newRow("message privacy") << "combo box" << "qtn_quib_privacy_im" << "ShowMenu";
    // This row and the next share one text id and differ by role: the row itself is a list item,
    // the switch in it a check box.
    QTest::newRow("call forwarding row") << "list item" << "qtn_quib_call_forwarding" << "Press";
    QTest::newRow("forwarding switch") << "check box" << "qtn_quib_call_forwarding" << "Toggle";
    QTest::newRow("blocked contacts") << "list item" << "qtn_quib_blocking_list" << "Press";
    QTest::newRow("Done") << "push button" << "qtn_comm_command_done" << "Press";
    QTest::newRow("open list, first entry") << "list item" << "qtn_quib_allow_anyone" << "Press";
    QTest::newRow("open list, second entry") << "list item" << "qtn_quib_allow_only_contacts" << "Press";
}

void TestSettingsAtSpi::screenReaderSeesEveryControl()
{
    QFETCH(QString, role);
    QFETCH(QString, textId);
    QFETCH(QString, action);
    // The closing bar makes the whole name count: "link|Buy|" does not match a node "link|Buy
    // more|Press".
    const QString prefix = role + QLatin1Char('|') + qtTrId(textId.toLatin1().constData()) + QLatin1Char('|');
    QString found;
    for (const QString &node : qAsConst(m_nodes)) {
        if (node.startsWith(prefix))
            found = node;
    }
    QVERIFY2(!found.isEmpty(), qPrintable(QStringLiteral("no %1 in:\n").arg(prefix) + m_nodes.join(QLatin1Char('\n'))));
    // The rest of the node is a comma-separated list, compared entry by entry, so an action that
    // merely contains the wanted word does not pass.
    QVERIFY2(found.mid(prefix.size()).split(QLatin1Char(',')).contains(action), qPrintable(found));
}

int main(int argc, char **argv)
{
    // xvfb-run sets DISPLAY for its child, so the second run skips this branch and does not start
    // itself again.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // Again under a virtual X server, on Qt's X11 platform with its AT-SPI bridge on.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
        // No OpenGL: the pages paint with the raster engine anyway.
        setenv("QT_XCB_GL_INTEGRATION", "none", 1);
        std::vector<char *> args{const_cast<char *>("xvfb-run"), const_cast<char *>("-a")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        // execvp needs a null pointer at the end of the list. It returns only when it fails, so
        // the lines after it are the error path.
        args.push_back(nullptr);
        execvp(args.front(), args.data());
        std::perror("xvfb-run");
        return 1;
    }
    QApplication app(argc, argv);
    TestSettingsAtSpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsatspi.moc"
