/*
 * Supplies the benchmarks with users, command-line options, clocks and result lines. Creating
 * users is handed on to the test helpers, and both forms of printRow() end in one row() function
 * that fixes the line format. StallMeter relies on its timer firing only when the thread returns
 * to its event loop, so a long gap between two firings means the loop was blocked.
 */
#include "benchusers.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include "storefixture.h"
#include "zephraclient.h"

#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace BenchUsers {

const QString Password = QStringLiteral("Bench-Pass-1");

bool addUser(const QString &name)
{
    return ZephraTest::controlOk(QStringLiteral("AddUser"), {name, Password, name + QStringLiteral("@example.org")});
}

bool makeUser(const QString &name, const Size &size)
{
    return StoreTest::makeLargeUser(name, Password, size.contacts, size.blocked, size.fields);
}

// process() exits the program itself for --help or an unknown option. Text that is not a number
// becomes 0, which for the runs is then raised to 1.
Options parseOptions(const QCoreApplication &app, const QString &description, const QString &runsHelp)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    const QCommandLineOption contactsOption(QStringLiteral("contacts"), QStringLiteral("Roster size."),
                                            QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption blockedOption(QStringLiteral("blocked"), QStringLiteral("Blocked contacts."),
                                           QStringLiteral("n"), QStringLiteral("500"));
    const QCommandLineOption fieldsOption(QStringLiteral("fields"), QStringLiteral("Profile fields."),
                                          QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), runsHelp, QStringLiteral("n"), QStringLiteral("3"));
    parser.addOptions({contactsOption, blockedOption, fieldsOption, runsOption});
    parser.process(app);
    return {{parser.value(contactsOption).toInt(), parser.value(blockedOption).toInt(),
             parser.value(fieldsOption).toInt()},
            qMax(1, parser.value(runsOption).toInt())};
}

int parseRuns(const QCoreApplication &app, const QString &description, const QString &runsHelp, int defaultRuns)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), runsHelp, QStringLiteral("n"),
                                        QString::number(defaultRuns));
    parser.addOption(runsOption);
    parser.process(app);
    return qMax(1, parser.value(runsOption).toInt());
}

void quietLogs()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
}

// Sorts its own copy: 7, 3, 9, 5 becomes 3, 5, 7, 9, and index 2 gives 7.
qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Counts all threads of the process, but not time spent blocked waiting for a reply.
qint64 cpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

StallMeter::StallMeter()
{
    mTimer.setTimerType(Qt::PreciseTimer);
    mTimer.setInterval(1);
    // Each tick closes one gap and opens the next: ticks at 1, 2 and 40 ms give gaps of 1, 1 and
    // 38.
    QObject::connect(&mTimer, &QTimer::timeout, [this] { mLongest = std::max(mLongest, mSince.restart()); });
    start();
}

void StallMeter::start()
{
    mLongest = 0;
    mSince.start();
    mTimer.start();
}

qint64 StallMeter::longest() const
{
    // After stop() mSince still runs on, so the open gap counts only while the timer is active.
    return mTimer.isActive() ? std::max(mLongest, mSince.elapsed()) : mLongest;
}

qint64 StallMeter::stop()
{
    // Must come before mTimer.stop(), or longest() would leave out the open gap.
    mLongest = longest();
    mTimer.stop();
    return mLongest;
}

QString grouped(int n)
{
    QLocale c(QLocale::English);
    return c.toString(n);
}

namespace {
void row(const QString &what, double now, const QString &floor, const QString &unit, const QString &goal)
{
    std::printf("ROW\t%s\t%g\t%s\t%s\t%s\n", qPrintable(what), now, qPrintable(floor), qPrintable(unit),
                qPrintable(goal));
    // Lets a script reading through a pipe see each row at once.
    std::fflush(stdout);
}
} // namespace

void printRow(const QString &what, double now, double floor, const QString &unit, const QString &goal)
{
    row(what, now, QString::asprintf("%g", floor), unit, goal);
}

void printRow(const QString &what, double now, const QString &unit, const QString &goal)
{
    row(what, now, QStringLiteral("-"), unit, goal);
}

} // namespace BenchUsers
