#ifndef BENCHUSERS_H
#define BENCHUSERS_H

// Users of the local service for the benchmarks, and what the benchmarks share.
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>

class QCoreApplication;

namespace BenchUsers {

extern const QString Password;

// A new user of the local service with `Password` and nothing else.
bool addUser(const QString &name);

struct Size {
    int contacts;
    int blocked;
    int fields;
};

// A user with `contacts` roster entries, every n-th blocked, and a profile of
// `fields` fields: some numbers and addresses, the rest other names.
bool makeUser(const QString &name, const Size &size);

// The command line the benchmarks share: --contacts, --blocked, --fields
// (default 10,000, 500, 1,000) and --runs (default 3, at least 1).
struct Options {
    Size size;
    int runs;
};
Options parseOptions(const QCoreApplication &app, const QString &description, const QString &runsHelp);
// For benchmarks of a fixed size: --runs only.
int parseRuns(const QCoreApplication &app, const QString &description, const QString &runsHelp, int defaultRuns);

// The program's own log lines are not what is measured: only critical
// and fatal messages are shown.
void quietLogs();

// The middle value (the upper one of an even count); 0 for none.
qint64 median(QList<qint64> values);

// This process's CPU time in ms: the client's share, without the services'.
qint64 cpuMs();

// The longest time the event loop of this thread went without a turn, as a
// 1 ms timer sees it: from construction or start() on, until stop().
class StallMeter
{
public:
    StallMeter();
    void start();
    qint64 longest() const;
    // The longest gap, the one still open at the stop included.
    qint64 stop();

private:
    QTimer mTimer;
    QElapsedTimer mSince;
    qint64 mLongest = 0;
};

// "10,000": the sizes as the result lines name them.
QString grouped(int n);
// A result line for scripts: ROW, what, now, floor ("-" if none), unit, goal.
void printRow(const QString &what, double now, double floor, const QString &unit, const QString &goal);
void printRow(const QString &what, double now, const QString &unit, const QString &goal);

} // namespace BenchUsers

#endif
