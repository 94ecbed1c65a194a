#ifndef BENCHUSERS_H
#define BENCHUSERS_H

// Users of the local service with large rosters and profiles, for the benchmarks.
#include <QString>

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

} // namespace BenchUsers

#endif
