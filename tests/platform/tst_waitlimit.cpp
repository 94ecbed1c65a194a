// The time limit of a wait on another process, as set in the environment.
#include "waitlimit.h"

#include <QTest>

// Sets or unsets one variable for each row and checks that waitLimitMs() takes its value only if
// it is a positive number that fits an int, and otherwise returns the 30000 handed in.
class TestWaitLimit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void limit_data();
    void limit();
};

void TestWaitLimit::limit_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("set");
    QTest::addColumn<int>("expected");
    QTest::newRow("unset") << QByteArray() << false << 30000;
    QTest::newRow("milliseconds") << QByteArray("1500") << true << 1500;
    // Set but empty, unlike the first row, where the variable does not exist.
    QTest::newRow("empty") << QByteArray() << true << 30000;
    QTest::newRow("zero") << QByteArray("0") << true << 30000;
    QTest::newRow("negative") << QByteArray("-200") << true << 30000;
    QTest::newRow("not a number") << QByteArray("soon") << true << 30000;
    // Above 2147483647, the largest int, so it must not wrap round.
    QTest::newRow("beyond an int") << QByteArray("99999999999") << true << 30000;
}

void TestWaitLimit::limit()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, set);
    QFETCH(int, expected);
    if (set)
        qputenv("QUIBO_TEST_WAIT_MS", value);
    else
        qunsetenv("QUIBO_TEST_WAIT_MS");
    QCOMPARE(AccountsUI::waitLimitMs("QUIBO_TEST_WAIT_MS", 30000), expected);
}

QTEST_GUILESS_MAIN(TestWaitLimit)
#include "tst_waitlimit.moc"
