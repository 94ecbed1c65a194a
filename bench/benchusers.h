#ifndef BENCHUSERS_H
#define BENCHUSERS_H

// Users of the local service with large rosters and profiles, for the benchmarks.
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

class QCoreApplication;

namespace BenchUsers {

extern const QString Password;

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

// The longest time the event loop of this thread did not run while the meter
// lives, measured by a 1 ms timer.
class StallMeter
{
public:
    StallMeter();
    qint64 longest() const;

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
