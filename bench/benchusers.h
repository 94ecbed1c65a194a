#ifndef BENCHUSERS_H
#define BENCHUSERS_H

// Users of the local service with large rosters and profiles, for the benchmarks.
#include <QString>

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

} // namespace BenchUsers

#endif
