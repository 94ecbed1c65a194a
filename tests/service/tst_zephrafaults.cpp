// The service's injected faults: a delayed call keeps the service answering.
#include "faults.h"

#include <TelepathyQt/DBusError>

#include <QElapsedTimer>
#include <QTest>

using Zephra::Faults;

class TestFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void delayDeliversWhatCameWithIt_data();
    void delayDeliversWhatCameWithIt();
};

void TestFaults::cleanup()
{
    Faults::instance().clear();
}

void TestFaults::delayDeliversWhatCameWithIt_data()
{
    QTest::addColumn<QString>("errorName");
    QTest::newRow("delay only") << QString();
    QTest::newRow("delay, then an error") << QStringLiteral("org.freedesktop.Telepathy.Error.NetworkError");
}

// Two calls read from the bus together are delivered one after the other from
// the same batch; the one behind a delayed call is answered during the delay.
void TestFaults::delayDeliversWhatCameWithIt()
{
    QFETCH(QString, errorName);
    const int delayMs = 1500;
    Faults::Fault fault;
    fault.errorName = errorName;
    fault.delayMs = delayMs;
    fault.remaining = 1;
    Faults::instance().set(QStringLiteral("Slow"), fault);

    bool slowDone = false;
    bool slowOk = false;
    bool otherDone = false;
    bool otherDuringDelay = false;
    QElapsedTimer delay;
    QMetaObject::invokeMethod(
        this,
        [&] {
            Tp::DBusError error;
            delay.start();
            slowOk = Faults::instance().apply(QStringLiteral("Slow"), &error);
            slowDone = true;
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this,
        [&] {
            otherDone = true;
            otherDuringDelay = Faults::instance().delaying();
        },
        Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(slowDone, 20000);
    QVERIFY(delay.elapsed() >= delayMs * 9 / 10);
    QCOMPARE(slowOk, errorName.isEmpty());
    QVERIFY(otherDone);
    QVERIFY(otherDuringDelay);
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_zephrafaults.moc"
