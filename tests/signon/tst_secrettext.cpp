// The password holder: what it keeps, that clearing overwrites its memory,
// and which buffers the wipe may touch.
#include "secrettext.h"

#include <QTest>

class TestSecretText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsAndClears_data();
    void keepsAndClears();
    void copiesBetweenHolders();
    void wipeLeavesSharedBuffers();
};

void TestSecretText::keepsAndClears_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("plain") << QStringLiteral("Quibo-Demo-1") << QString();
    QTest::newRow("outside Latin-1") << QStringLiteral("p\u00e4ss-\u20ac-\U0001F511") << QString();
    // A shorter one over a longer one leaves nothing of the longer behind.
    QTest::newRow("shorter after longer") << QStringLiteral("a-long-password-of-many-letters") << QStringLiteral("short");
    // More than the first allocation holds.
    QTest::newRow("grows") << QStringLiteral("x") << QString(300, QLatin1Char('y'));
}

void TestSecretText::keepsAndClears()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    SecretText secret;
    QVERIFY(secret.isEmpty());
    QVERIFY(secret.assign(first));
    QCOMPARE(secret.reveal(), first);
    QVERIFY(secret.equals(first));
    QVERIFY(!secret.isWiped());
    if (!second.isEmpty()) {
        QVERIFY(secret.assign(second));
        QCOMPARE(secret.reveal(), second);
        QVERIFY(!secret.equals(first));
    }
    secret.clear();
    QVERIFY(secret.isEmpty());
    QCOMPARE(secret.reveal(), QString());
    // Every byte of the guarded memory, not only the length.
    QVERIFY(secret.isWiped());
}

void TestSecretText::copiesBetweenHolders()
{
    SecretText model;
    QVERIFY(model.assign(QStringLiteral("Fresh-Pass-42")));
    SecretText validator;
    QVERIFY(validator.assign(model));
    QCOMPARE(validator.reveal(), QStringLiteral("Fresh-Pass-42"));
    validator.clear();
    QVERIFY(validator.isWiped());
    // The holder it was copied from keeps its own.
    QCOMPARE(model.reveal(), QStringLiteral("Fresh-Pass-42"));
}

void TestSecretText::wipeLeavesSharedBuffers()
{
    SecretText secret;
    QVERIFY(secret.assign(QStringLiteral("Shared-Pass-3")));
    QString copy = secret.reveal();
    const QString reader = copy; // somebody still reads it
    SecretText::wipe(copy);
    QVERIFY(copy.isEmpty());
    QCOMPARE(reader, QStringLiteral("Shared-Pass-3"));

    QByteArray bytes("Byte-Pass-4");
    const QByteArray other = bytes;
    SecretText::wipe(bytes);
    QVERIFY(bytes.isEmpty());
    QCOMPARE(other, QByteArray("Byte-Pass-4"));
}

QTEST_APPLESS_MAIN(TestSecretText)
#include "tst_secrettext.moc"
