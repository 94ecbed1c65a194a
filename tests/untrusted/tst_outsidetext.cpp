// Text from outside, as it is shown and logged: no control characters or
// direction controls, isolated where it stands in a sentence, short in logs,
// and a warning about many things said once.
#include "outsidetext.h"
#include "logcapture.h"

#include <QTest>

// Checks how OutsideText strips, isolates, shortens and logs strings. Qt Test runs each private
// slot as a test; where a slot of the same name ending in _data exists, it runs first, and the
// test body then runs once per row, fetching its columns by name and type. A new case is therefore
// usually one more row. The warning test also needs LogCapture, since its result can be seen only
// in the log.
class TestOutsideText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleaned_data();
    void cleaned();
    void isolated();
    void logExcerpt_data();
    void logExcerpt();
    void repeatedWarning_data();
    void repeatedWarning();
};

void TestOutsideText::cleaned_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString number = QStringLiteral("+358401234567");
    QTest::newRow("a number") << number << number;
    QTest::newRow("right-to-left override") << QString(QChar(0x202E)) + number << number;
    QTest::newRow("embeddings and pop") << QString(QChar(0x202B)) + number + QChar(0x202C) << number;
    // The isolates are neither balanced nor in order here, so they have to go one by one, not as
    // matched pairs.
    QTest::newRow("isolates") << QString(QChar(0x2067)) + number + QChar(0x2069) + QChar(0x2066) + QChar(0x2068)
                              << number;
    QTest::newRow("direction marks") << QString(QChar(0x200F)) + number + QChar(0x200E) + QChar(0x061C) << number;
    // Each break character becomes its own space, so "\r\n" leaves two between c and d.
    QTest::newRow("line breaks and tabs") << QStringLiteral("a\nb\tc\r\nd") << QStringLiteral("a b c  d");
    // U+0085 turns into a space although it lies in the C1 range, whose U+009B in a later row just
    // vanishes. The trailing spaces stay, so nothing is trimmed.
    QTest::newRow("unicode breaks") << QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") + QChar(0x2029)
                                           + QChar(0x85)
                                    << QStringLiteral("a b  ");
    // Only the escape and bell characters go; the printable rest of the sequence, "[31m", stays as
    // text.
    QTest::newRow("terminal escape") << QStringLiteral("\x1b[31mred\x07") << QStringLiteral("[31mred");
    QTest::newRow("NUL, DEL and C1") << QStringLiteral("a") + QChar(0) + QChar(0x7f) + QChar(0x9b) + QStringLiteral("b")
                                     << QStringLiteral("ab");
    const QString hebrew = QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");
    QTest::newRow("right-to-left letters kept") << hebrew << hebrew;
    // The joiner is U+200D, right beside the U+200E that is removed, so a wider range of removed
    // characters would split this emoji. Its surrogate pairs must also survive, unlike the lone
    // surrogate below.
    const QString coder = QString::fromUtf8("\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb");
    QTest::newRow("emoji joined by ZWJ kept") << coder << coder;
    QTest::newRow("lone surrogate") << QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b")
                                    << QStringLiteral("a") + QChar(QChar::ReplacementCharacter) + QStringLiteral("b");
    QTest::newRow("only controls") << QString(QChar(0x202E)) + QChar(1) << QString();
}

void TestOutsideText::cleaned()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(OutsideText::cleaned(text), shown);
}

// In a sentence the text keeps to itself: an override inside is gone, and
// the isolates keep its direction from the words around it.
void TestOutsideText::isolated()
{
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069));
    QCOMPARE(OutsideText::isolated(QStringLiteral("EUR")), fsi + QStringLiteral("EUR") + pdi);
    QCOMPARE(OutsideText::isolated(QString(QChar(0x202E)) + QStringLiteral("EUR")), fsi + QStringLiteral("EUR") + pdi);
    QCOMPARE(OutsideText::isolated(QString()), QString());
    // Emptiness counts after cleaning: a text of nothing but an override gives an empty string,
    // not a bare pair of isolates.
    QCOMPARE(OutsideText::isolated(QString(QChar(0x202E))), QString());
}

void TestOutsideText::logExcerpt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("logged");
    QTest::newRow("short") << QStringLiteral("+358401234567") << 80 << QStringLiteral("+358401234567");
    // The limit is inclusive: 80 characters at a limit of 80 get no suffix.
    QTest::newRow("exactly the limit") << QString(80, QLatin1Char('1')) << 80 << QString(80, QLatin1Char('1'));
    // The suffix comes on top of the limit and gives the full length, 1 << 20 = 1048576.
    QTest::newRow("a megabyte") << QString(1 << 20, QLatin1Char('9')) << 80
                                << QString(80, QLatin1Char('9')) + QStringLiteral("... (1048576 characters in all)");
    QTest::newRow("cleaned as well") << QStringLiteral("a\nb\x1b") << 80 << QStringLiteral("a b");
    // The first four characters, "ab\nc", show as "ab c", while the 7 counts the whole input.
    QTest::newRow("cut, then cleaned") << QStringLiteral("ab\ncdef") << 4 << QStringLiteral("ab c... (7 characters in all)");
}

void TestOutsideText::logExcerpt()
{
    QFETCH(QString, text);
    QFETCH(int, maxChars);
    QFETCH(QString, logged);
    QCOMPARE(OutsideText::logExcerpt(text, maxChars), logged);
}

void TestOutsideText::repeatedWarning_data()
{
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("value"); // %1: the occurrence's number
    QTest::addColumn<QStringList>("warnings");
    const QString numbered = QStringLiteral("value %1");
    QTest::newRow("never") << 0 << numbered << QStringList();
    QTest::newRow("once") << 1 << numbered << QStringList{QStringLiteral("Odd field \"value 0\"")};
    QTest::newRow("100000 times") << 100000 << numbered
                                  << QStringList{QStringLiteral("Odd field \"value 0\" and 99999 more like it")};
    // With an empty value the quotes are left out too.
    QTest::newRow("nothing named, twice") << 2 << QString() << QStringList{QStringLiteral("Odd field and 1 more like it")};
    QTest::newRow("a megabyte named") << 1 << QString(1 << 20, QLatin1Char('v'))
                                      << QStringList{QStringLiteral("Odd field \"") + QString(80, QLatin1Char('v'))
                                                     + QStringLiteral("... (1048576 characters in all)\"")};
}

void TestOutsideText::repeatedWarning()
{
    QFETCH(int, times);
    QFETCH(QString, value);
    QFETCH(QStringList, warnings);
    // Declared outside the inner block so that it outlives the warning object and catches what
    // that logs at its end.
    LogCapture log;
    {
        OutsideText::RepeatedWarning warning("Odd field");
        // Numbers start at 0, so the first value noted is "value 0", the one the log must name.
        // Values without %1 skip arg(), which would raise a Qt warning of its own.
        for (int i = 0; i < times; ++i)
            warning.note(value.contains(QLatin1String("%1")) ? value.arg(i) : value);
        QCOMPARE(warning.count(), times);
        // Nothing may be logged while the object lives, as the number of repeats is not yet known.
        QVERIFY(log.warnings().isEmpty());
    }
    // The block's end has destroyed the object, which writes its single line then, or none if
    // nothing was noted.
    QCOMPARE(log.warnings(), warnings);
}

// Starts a QCoreApplication, so no display is needed. The moc include after it is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestOutsideText)
#include "tst_outsidetext.moc"
