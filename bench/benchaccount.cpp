// Makes the account whose settings the start-up benchmark opens: the demo
// user's, or with --contacts a new user of that size, in both databases and
// online; prints its id in the account database and its Mission Control path.
//
//   bench_account [--contacts N --blocked N --fields N]
#include "benchusers.h"
#include "settingsfixture.h"

#include <TelepathyQt/Debug>

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool sized = app.arguments().contains(QStringLiteral("--contacts"));
    const BenchUsers::Options options =
        BenchUsers::parseOptions(app, QStringLiteral("An account for the start-up benchmark"), QStringLiteral("Unused."));
    if (!SettingsTest::setUpProcess()) {
        std::fprintf(stderr, "run me inside scripts/private-session\n");
        return 1;
    }
    Tp::enableWarnings(false);
    BenchUsers::quietLogs();
    QString name = QStringLiteral("demo.user");
    QString password = QStringLiteral("Quibo-Demo-1");
    if (sized) {
        name = QStringLiteral("bench.edit.%1").arg(options.size.contacts);
        password = BenchUsers::Password;
        if (!BenchUsers::makeUser(name, options.size)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(name));
            return 1;
        }
    }
    const SettingsTest::LinkedAccount linked = SettingsTest::createLinkedAccount(name, password);
    if (!linked.account) {
        std::fprintf(stderr, "%s does not come online\n", qPrintable(name));
        return 1;
    }
    std::printf("%u %s\n", linked.id(), qPrintable(linked.telepathy->objectPath()));
    return 0;
}
