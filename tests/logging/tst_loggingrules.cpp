// Each layer's diagnostics in a category of its own: QT_LOGGING_RULES silences
// one and leaves the others, and with no rules every text arrives as it was,
// on the warning channel. The warnings come from the layers' own code, raised
// in a child process (the rules are read once, when a process starts).
#include "logcapture.h"
#include "minputmethodstate.h"
#include "mlocale.h"
#include "quiboservicetemplate.h"
#include "settingsformat.h"
#include "signonpolicy.h"
#include "userdirectory.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <unistd.h>

namespace {

// Neither path exists, so loading must fail. Both also appear in the expected warnings, which is
// why they are shared constants.
const QString MissingPolicy = QStringLiteral("/nonexistent/quibo-policy.conf");
const QString MissingSeed = QStringLiteral("/nonexistent/quibo-seed.json");

// One warning of a layer, its exact text, and how its code is made to say it.
struct Raiser {
    // Compared with the category Qt prints for the message, and also used as the row name in
    // captured_data().
    QString category;
    QString text;
    std::function<void()> raise;
};

// Built anew on each call, in the test process for the expected texts and in the child for the
// code that raises them. Both run the same program, so the two lists agree.
QList<Raiser> raisers()
{
    return {
        // Said through OutsideText::RepeatedWarning, in the store's category.
        {QStringLiteral("quibo.store"), QStringLiteral("Received Address is partial so we dropped it?"),
         [] {
             Tp::ContactInfoField partial;
             // An address with nothing but a street is incomplete, which makes the parser drop it
             // and say so.
             partial.fieldName = QStringLiteral("adr");
             partial.fieldValue = QStringList{QStringLiteral("Street")};
             QVariantMap profile;
             SettingsFormat::parseContactInfo(&profile, {partial}, MLocale(QStringLiteral("en_GB")));
         }},
        {QStringLiteral("quibo.setup"), QStringLiteral("Cannot set contents of file to domDoc"),
         [] { QuiboServiceTemplate::managerName("<not xml"); }},
        {QStringLiteral("toolkit"), QStringLiteral("MInputMethodState: no attribute extension 9999"),
         [] {
             MInputMethodState::instance()->setExtendedAttribute(9999, QStringLiteral("/keys"),
                                                                 QStringLiteral("actionKey"),
                                                                 QStringLiteral("label"), QStringLiteral("x"));
         }},
        {QStringLiteral("signon"),
         QStringLiteral("quibo-signon: the access policy \"%1\" cannot be read; every token is refused")
             .arg(MissingPolicy),
         [] { SignonPolicy::load(MissingPolicy, getuid()); }},
        {QStringLiteral("zephra"), QStringLiteral("zephra: seed file %1 cannot be read").arg(MissingSeed),
         [] {
             // The store gets a directory that can be written, so the missing seed file is what
             // goes wrong. The directory is removed when the function returns.
             QTemporaryDir dir;
             Zephra::UserDirectory(dir.path() + QStringLiteral("/store")).open(MissingSeed);
         }},
    };
}

// Tells main() that it is running as the child started by rules().
const char *RaiseArgument = "--raise-warnings";

} // namespace

class TestLoggingRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rules_data();
    void rules();
    void captured_data();
    void captured();
};

void TestLoggingRules::rules_data()
{
    QTest::addColumn<QString>("rules");
    // The categories whose warnings must not appear under these rules; those of the other raisers
    // must all arrive.
    QTest::addColumn<QStringList>("silenced");

    QTest::newRow("no rules") << QString() << QStringList();
    QTest::newRow("store warnings off") << QStringLiteral("quibo.store.warning=false")
                                        << QStringList{QStringLiteral("quibo.store")};
    QTest::newRow("service warnings off") << QStringLiteral("zephra.warning=false")
                                          << QStringList{QStringLiteral("zephra")};
    // The wildcard covers the two categories that begin with "quibo." and leaves toolkit, signon
    // and zephra alone.
    QTest::newRow("every plugin category off")
        << QStringLiteral("quibo.*.warning=false")
        << QStringList{QStringLiteral("quibo.store"), QStringLiteral("quibo.setup")};
    // Rules are applied in order, so signon is first switched off with the rest and then on again.
    // The other way round it would stay silent.
    QTest::newRow("all off but sign-on, later rule wins")
        << QStringLiteral("*.warning=false;signon.warning=true")
        << QStringList{QStringLiteral("quibo.store"), QStringLiteral("quibo.setup"), QStringLiteral("toolkit"),
                       QStringLiteral("zephra")};
    QTest::newRow("debug off leaves warnings") << QStringLiteral("*.debug=false") << QStringList();
}

void TestLoggingRules::rules()
{
    QFETCH(QString, rules);
    QFETCH(QStringList, silenced);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Rules inherited from the developer's environment would silence or add messages, and the "no
    // rules" row would no longer test what it says.
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.remove(QStringLiteral("QT_LOGGING_CONF"));
    if (!rules.isEmpty())
        env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
    // Puts type, category and text on one line, such as "warning|toolkit|MInputMethodState: no
    // attribute extension 9999", so one comparison covers all three.
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{type}|%{category}|%{message}"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(RaiseArgument)});
    QVERIFY(child.waitForFinished(30000));
    // A crash in the child is told apart from an exit code, since the missing lines alone would
    // not show why they are missing.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    const QStringList lines = err.split(QLatin1Char('\n'));

    for (const Raiser &r : raisers()) {
        // A silenced text is searched for in the whole output, so it may not turn up in any form.
        // An expected one has to match a complete line, which also rules out extra words around
        // it.
        if (silenced.contains(r.category)) {
            QVERIFY2(!err.contains(r.text), qPrintable(r.category + QStringLiteral(" still said: ") + r.text));
        } else {
            const QString line = QStringLiteral("warning|%1|%2").arg(r.category, r.text);
            QVERIFY2(lines.contains(line), qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(line, err)));
        }
    }
}

void TestLoggingRules::captured_data()
{
    // Each row carries just a position; captured() builds the list again and takes the entry at
    // the same place.
    QTest::addColumn<int>("index");
    const QList<Raiser> all = raisers();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(qPrintable(all.at(i).category)) << i;
}

// The tests' log capture finds a text by its words, whatever its category.
void TestLoggingRules::captured()
{
    QFETCH(int, index);
    const Raiser r = raisers().at(index);
    // Has to exist before the warning is raised, or the message would pass it by.
    LogCapture capture;
    r.raise();
    // On failure the report lists everything that was captured, so a changed wording is easy to
    // spot.
    QVERIFY2(capture.warnings().contains(r.text), qPrintable(capture.messages().join(QLatin1Char('\n'))));
}

int main(int argc, char **argv)
{
    // Created before the argument is examined, so the child raises its warnings with a full
    // application object, as the tests do.
    QApplication app(argc, argv);
    if (app.arguments().contains(QLatin1String(RaiseArgument))) {
        for (const Raiser &r : raisers())
            r.raise();
        // The child ends without running any tests; rules() expects this exit code.
        return 0;
    }
    TestLoggingRules test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_loggingrules.moc"
