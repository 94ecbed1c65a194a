// Every text ID the program's code uses must have an English text in the built
// catalogues; otherwise the raw ID would reach the screen.

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

struct TextIdUse
{
    // The literal as written in the source: escape sequences are kept, not decoded.
    QString id;
    // Counted from 1; the line on which the literal opens, even if it spans several.
    int line;
};

// Helps tell the R of a raw string prefix from the last letter of a longer name.
bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Text IDs in C++ source: the literal argument of qtTrId(), and any literal that is a
// whole "qtn_" ID (tables of IDs translated later). Literals ending in "_" are prefixes
// that code completes at run time. Comments are skipped.
QList<TextIdUse> scanTextIds(const QString &code)
{
    // The last character must be a letter or digit, which leaves out prefixes such as
    // "qtn_loc_country_". Upper case does not match, so such an ID is found only as a direct
    // argument of qtTrId().
    static const QRegularExpression wholeId(QStringLiteral("^qtn_[a-z0-9_]*[a-z0-9]$"));
    // Anchored at the end, because it is matched against the code before a literal: it holds only
    // if the literal comes right after the opening bracket.
    static const QRegularExpression trIdCall(QStringLiteral("\\bqtTrId\\s*\\(\\s*$"));

    QList<TextIdUse> uses;
    QString stripped; // the code without comments and literals, for looking back
    int line = 1;
    const int size = code.size();
    for (int i = 0; i < size;) {
        const QChar c = code.at(i);
        const QChar next = i + 1 < size ? code.at(i + 1) : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            // Stops at the newline without consuming it, so that the last branch counts the line.
            while (i < size && code.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = code.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? size : end + 2;
            line += code.midRef(i, stop - i).count(QLatin1Char('\n'));
            i = stop;
            // The space keeps the tokens on both sides apart, and still lets a comment stand
            // between qtTrId and its bracket.
            stripped += QLatin1Char(' ');
        } else if (c == QLatin1Char('\'') && !(i > 0 && code.at(i - 1).isDigit())) {
            // Character literal (a quote after a digit is a digit separator).
            for (++i; i < size && code.at(i) != QLatin1Char('\'') && code.at(i) != QLatin1Char('\n'); ++i) {
                // Steps over the escaped character, so '\'' does not end at its middle quote.
                if (code.at(i) == QLatin1Char('\\'))
                    ++i;
            }
            ++i;
            stripped += QLatin1String("' '");
        } else if (c == QLatin1Char('"')) {
            const int startLine = line;
            QString text;
            // An R counts as a prefix at the start of the code, after a character that can't be
            // part of a name, or after the last character of u8, u, U or L. In a name such as FOOR
            // it does not.
            const bool raw = i > 0 && code.at(i - 1) == QLatin1Char('R')
                             && (i < 2 || !isIdentifierChar(code.at(i - 2)) || code.at(i - 2) == QLatin1Char('8')
                                 || code.at(i - 2) == QLatin1Char('u') || code.at(i - 2) == QLatin1Char('U')
                                 || code.at(i - 2) == QLatin1Char('L'));
            if (raw) {
                const int open = code.indexOf(QLatin1Char('('), i);
                // Rebuilds the closing sequence from the delimiter: R"x( ends at )x", so quotes
                // and brackets inside the text don't end it.
                const QString closing = QLatin1Char(')') + code.mid(i + 1, open - i - 1) + QLatin1Char('"');
                const int end = open < 0 ? -1 : code.indexOf(closing, open);
                const int stop = end < 0 ? size : end + closing.size();
                text = code.mid(open + 1, end - open - 1);
                // The jump skips the newline branch, so newlines inside the literal are counted
                // here.
                line += code.midRef(i, stop - i).count(QLatin1Char('\n'));
                i = stop;
            } else {
                for (++i; i < size && code.at(i) != QLatin1Char('"') && code.at(i) != QLatin1Char('\n'); ++i) {
                    // Takes the backslash and then the character after it, so an escaped quote
                    // does not end the literal.
                    if (code.at(i) == QLatin1Char('\\') && i + 1 < size)
                        text += code.at(i++);
                    text += code.at(i);
                }
                ++i;
            }
            if (trIdCall.match(stripped).hasMatch() || wholeId.match(text).hasMatch())
                uses.append({text, startLine});
            // The empty literal stands in for the text, so quoted code can't look like a call, and
            // a later literal no longer directly follows "qtTrId(".
            stripped += QLatin1String("\"\"");
        } else {
            if (c == QLatin1Char('\n'))
                ++line;
            stripped += c;
            ++i;
        }
    }
    return uses;
}

} // namespace

class TestTranslationIds : public QObject
{
    Q_OBJECT

private:
    // Filled by initTestCase, which Qt Test runs before the other tests. The translators are
    // queried directly and not installed in the application.
    std::vector<std::unique_ptr<QTranslator>> m_english;

    // One catalogue with a text is enough. The ID is looked up as the source text, with no
    // context.
    bool hasEnglishText(const QString &id) const
    {
        const QByteArray key = id.toUtf8();
        for (const auto &translator : m_english) {
            const QString text = translator->translate(nullptr, key.constData());
            // A text equal to the ID counts as missing, since the user would still see the raw ID.
            if (!text.isEmpty() && text != id)
                return true;
        }
        return false;
    }

private slots:
    void initTestCase();
    void scanner_data();
    void scanner();
    void everyIdInCodeHasEnglishText();
};

// The English catalogues are the ones without a language suffix.
void TestTranslationIds::initTestCase()
{
    const QDir dir(qEnvironmentVariable("QUIBO_DATA_DIR") + QStringLiteral("/translations"));
    const QStringList files = dir.entryList({QStringLiteral("*.qm")}, QDir::Files);
    for (const QString &file : files) {
        // An underscore anywhere in the name marks a language: "app.qm" is loaded, "app_de.qm" is
        // passed over.
        if (file.contains(QLatin1Char('_')))
            continue;
        auto translator = std::make_unique<QTranslator>();
        QVERIFY2(translator->load(dir.filePath(file)), qPrintable(dir.filePath(file)));
        m_english.push_back(std::move(translator));
    }
    // With no catalogue loaded, every ID would be reported missing, which would hide the real
    // cause.
    QVERIFY2(!m_english.empty(), qPrintable("no English catalogue in " + dir.path()));
}

void TestTranslationIds::scanner_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("found"); // "id:line"

    QTest::newRow("call") << "label->setText(qtTrId(\"qtn_quib_username\"));" << QStringList{"qtn_quib_username:1"};
    QTest::newRow("call with a text that is no ID")
        << "qtTrId ( \"Sign in\" )" << QStringList{"Sign in:1"};
    QTest::newRow("table of IDs")
        << "map.insert(\"QuiboNameInUse\",\n    \"qtn_quib_name_unavailable\");"
        << QStringList{"qtn_quib_name_unavailable:2"};
    QTest::newRow("wrapped literal") << "qtTrId(QStringLiteral(\"qtn_comm_ok\"))" << QStringList{"qtn_comm_ok:1"};
    QTest::newRow("prefix completed at run time")
        << "QLatin1String(\"qtn_loc_country_\") + code" << QStringList();
    QTest::newRow("other literals") << "qWarning() << \"qtn_ is a prefix\" << \"Online\";" << QStringList();
    QTest::newRow("comments")
        << "// qtTrId(\"qtn_old_text\")\n/* \"qtn_gone\"\n */ x = qtTrId(\"qtn_new\");"
        << QStringList{"qtn_new:3"};
    QTest::newRow("quote character") << "if (c == '\"') qtTrId(\"qtn_a_b\");" << QStringList{"qtn_a_b:1"};
    QTest::newRow("escaped quote") << "\"say \\\"qtn_x_y\\\"\"; qtTrId(\"qtn_z\")" << QStringList{"qtn_z:1"};
    QTest::newRow("raw string")
        << "R\"x(qtTrId(\"qtn_in_raw\")\n)x\" \"qtn_after\"" << QStringList{"qtn_after:2"};
    // If the quote in 1'000 opened a character literal, it would swallow the call after it.
    QTest::newRow("digit separator") << "int n = 1'000; qtTrId(\"qtn_c\");" << QStringList{"qtn_c:1"};
}

void TestTranslationIds::scanner()
{
    QFETCH(QString, code);
    QFETCH(QStringList, found);

    QStringList uses;
    for (const TextIdUse &use : scanTextIds(code))
        uses.append(use.id + QLatin1Char(':') + QString::number(use.line));
    // Compares order and repeats too, so uses must come out in source order.
    QCOMPARE(uses, found);
}

void TestTranslationIds::everyIdInCodeHasEnglishText()
{
    const QString sourceDir = qEnvironmentVariable("QUIBO_SOURCE_DIR");
    const QDir root(sourceDir);
    // Without src/ the iterator would find no files and the test would pass without checking
    // anything.
    QVERIFY2(root.exists(QStringLiteral("src")), qPrintable("no src/ in \"" + sourceDir + "\""));

    // Collects all failures before the check at the end, so one run names each place to mend. An
    // ID used twice is listed twice.
    QStringList missing;
    QDirIterator it(root.filePath(QStringLiteral("src")), {"*.cpp", "*.h", "*.cc", "*.hpp"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        for (const TextIdUse &use : scanTextIds(QString::fromUtf8(file.readAll()))) {
            if (!hasEnglishText(use.id))
                missing.append(QStringLiteral("\"%1\" (%2:%3)").arg(use.id, root.relativeFilePath(path)).arg(use.line));
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable("text IDs without English text: " + missing.join(QStringLiteral(", "))));
}

// Translators and file access need no GUI, so a core application is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestTranslationIds)
#include "tst_translationids.moc"
