#include "benchusers.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include "storefixture.h"
#include "zephraclient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <ctime>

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

bool addUser(const QString &name)
{
    return ZephraTest::controlOk(QStringLiteral("AddUser"), {name, Password, name + QStringLiteral("@example.org")});
}

bool makeUser(const QString &name, const Size &size)
{
    if (!addUser(name))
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

qint64 cpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

StallMeter::StallMeter()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_since.restart()); });
}

void StallMeter::start()
{
    m_longest = 0;
    m_since.start();
    m_timer.start();
}

qint64 StallMeter::stop()
{
    m_timer.stop();
    return std::max(m_longest, m_since.elapsed());
}

} // namespace BenchUsers
