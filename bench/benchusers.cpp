#include "benchusers.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include "storefixture.h"
#include "zephraclient.h"

#include <QJsonArray>
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <QJsonObject>
#include <QStringList>

namespace BenchUsers {

const QString Password = QStringLiteral("Bench-Pass-1");

namespace {
QJsonObject fieldJson(const QString &name, const QStringList &parameters, const QStringList &values)
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("parameters"), QJsonArray::fromStringList(parameters)},
                       {QStringLiteral("values"), QJsonArray::fromStringList(values)}};
}

} // namespace

bool makeUser(const QString &name, const Size &size)
{
    if (!ZephraTest::controlOk(QStringLiteral("AddUser"), {name, Password, name + QStringLiteral("@example.org")}))
        return false;
    QJsonObject state = StoreTest::userState(name);
    QJsonArray roster;
    const int every = size.blocked > 0 ? size.contacts / size.blocked : size.contacts + 1;
    for (int i = 0; i < size.contacts; ++i) {
        roster.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("contact.%1").arg(i, 5, 10, QLatin1Char('0'))},
                                  {QStringLiteral("alias"), QStringLiteral("Contact %1").arg(i)},
                                  {QStringLiteral("blocked"), i % every == every - 1}});
    }
    QJsonArray profile;
    static const char *const types[] = {"type=home", "type=work", "type=cell"};
    for (int i = 0; i < size.fields; ++i) {
        if (i % 10 == 0)
            profile.append(fieldJson(QStringLiteral("tel"), {QLatin1String(types[i % 3])},
                                     {QStringLiteral("+35840%1").arg(i, 6, 10, QLatin1Char('0'))}));
        else if (i % 10 == 1)
            profile.append(fieldJson(QStringLiteral("email"), {}, {QStringLiteral("a%1@example.org").arg(i)}));
        else
            profile.append(fieldJson(QStringLiteral("x-bench-%1").arg(i, 5, 10, QLatin1Char('0')), {},
                                     {QStringLiteral("value %1").arg(i)}));
    }
    state[QStringLiteral("roster")] = roster;
    state[QStringLiteral("profile")] = profile;
    state[QStringLiteral("alias")] = QStringLiteral("Bench User");
    return StoreTest::setUserState(name, state);
}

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

StallMeter::StallMeter()
{
    mTimer.setInterval(1);
    QObject::connect(&mTimer, &QTimer::timeout, [this] { mLongest = std::max(mLongest, mSince.restart()); });
    mSince.start();
    mTimer.start();
}

qint64 StallMeter::longest() const
{
    return std::max(mLongest, mSince.elapsed());
}

QString grouped(int n)
{
    QLocale c(QLocale::English);
    return c.toString(n);
}

void printRow(const QString &what, double now, double floor, const QString &unit, const QString &goal)
{
    std::printf("ROW\t%s\t%g\t%g\t%s\t%s\n", qPrintable(what), now, floor, qPrintable(unit), qPrintable(goal));
    std::fflush(stdout);
}

void printRow(const QString &what, double now, const QString &unit, const QString &goal)
{
    std::printf("ROW\t%s\t%g\t-\t%s\t%s\n", qPrintable(what), now, qPrintable(unit), qPrintable(goal));
    std::fflush(stdout);
}

} // namespace BenchUsers
