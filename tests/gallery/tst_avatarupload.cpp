// A picked picture as the account's avatar: on the service as a JPEG that
// fits 128x128, in the avatar item as a 64x64 picture with mask and frame.
#include "mtheme.h"
#include "quiboaccountsettingsstore.h"
#include "avatarimage.h"
#include "storefixture.h"
#include "zephraclient.h"

#include <TelepathyQt/Debug>
#include <TelepathyQt/Types>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace StoreTest;

namespace {
const QString Demo = QLatin1String(ZephraTest::DemoName);

// A flat colour comes through JPEG and scaling nearly unchanged, so single pixels can be tested
// with isRed().
QImage solid(const QSize &size, QColor colour = QColor(200, 30, 30))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The avatar the service holds for the user: bytes and type.
QPair<QByteArray, QString> serviceAvatar(const QString &user)
{
    // With no avatar stored, the missing values turn into empty objects and strings, and the
    // result is an empty pair, not an error.
    const QJsonObject avatar = userState(user).value(QStringLiteral("avatar")).toObject();
    return {QByteArray::fromBase64(avatar.value(QStringLiteral("data")).toString().toLatin1()),
            avatar.value(QStringLiteral("type")).toString()};
}

bool isRed(QRgb pixel)
{
    // Wide limits around the fill of (200, 30, 30), because JPEG is lossy. Full opacity is asked
    // for too, so clear canvas does not pass.
    return qAlpha(pixel) == 255 && qRed(pixel) > 150 && qGreen(pixel) < 80;
}
} // namespace

// One account and one service serve all the tests, and what a test stores stays there for those
// after it. A test must compare with the state it finds, not assume an empty service.
class TestAvatarUpload : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void uploadSize_data();
    void uploadSize();
    void pickedPictureReachesTheService();
    void nullPictureStoresNothing();
    void itemPictureCentredAndFramed();
    void itemPictureUnchangedWithoutMaskOrFrame();
    void itemPictureForAccountData_data();
    void itemPictureForAccountData();

private:
    Tp::AccountPtr mAccount;
};

void TestAvatarUpload::initTestCase()
{
    // TelepathyQt needs its D-Bus types registered before it is used, so this comes ahead of the
    // account. The service is reset first so that the account meets a known state.
    Tp::registerTypes();
    QVERIFY(ZephraTest::resetService());
    mAccount = createAccount(Demo, QLatin1String(ZephraTest::DemoPassword));
    QVERIFY(mAccount);
}

void TestAvatarUpload::cleanupTestCase()
{
    removeAccounts();
}

void TestAvatarUpload::uploadSize_data()
{
    QTest::addColumn<QSize>("picked");
    QTest::addColumn<QSize>("sent");
    // The longer side becomes 128 and the other follows: 200 * 128 / 300 = 85.3, so 85. The tall
    // row is the same turned round.
    QTest::newRow("wide") << QSize(300, 200) << QSize(128, 85);
    QTest::newRow("tall") << QSize(200, 300) << QSize(85, 128);
    QTest::newRow("a square crop") << QSize(600, 600) << QSize(128, 128);
    // Already within the limit, so it must not be enlarged; the next row tests the limit itself.
    QTest::newRow("small: as it is") << QSize(100, 40) << QSize(100, 40);
    QTest::newRow("exactly 128") << QSize(128, 128) << QSize(128, 128);
}

void TestAvatarUpload::uploadSize()
{
    QFETCH(QSize, picked);
    QFETCH(QSize, sent);
    QByteArray upload = AvatarImage::uploadFromGallery(solid(picked));
    QBuffer buffer(&upload);
    // The reader opens the buffer by itself and finds the format from the bytes, so this checks
    // what was really encoded.
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), sent);
}

void TestAvatarUpload::pickedPictureReachesTheService()
{
    QuiboAccountSettingsStore store;
    StoreWatcher watcher(&store);
    QVERIFY(startStore(&store, &watcher, mAccount));
    QVERIFY(loadAccountData(&store, &watcher));
    // Staging only puts the picture in the store; storeSettings() sends it on. The upload ends
    // some time later, so the service is asked repeatedly for up to 15 seconds.
    QVERIFY(AvatarImage::stageFromGallery(&store, solid(QSize(300, 200))));
    store.storeSettings();
    QTRY_COMPARE_WITH_TIMEOUT(serviceAvatar(Demo).second, QStringLiteral("image/jpeg"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(QImage::fromData(serviceAvatar(Demo).first, "JPG").size(), QSize(128, 85), 15000);
}

void TestAvatarUpload::nullPictureStoresNothing()
{
    QuiboAccountSettingsStore store;
    StoreWatcher watcher(&store);
    QVERIFY(startStore(&store, &watcher, mAccount));
    QVERIFY(loadAccountData(&store, &watcher));
    // An earlier test may have left an avatar on the service, so "nothing stored" means unchanged,
    // not empty.
    const QPair<QByteArray, QString> before = serviceAvatar(Demo);
    // Has to exist before the call below, or the message would be missed.
    LogCapture log;
    QVERIFY(!AvatarImage::stageFromGallery(&store, QImage()));
    QVERIFY(log.contains(QStringLiteral("0 image from Gallery")));
    QVERIFY(AvatarImage::uploadFromGallery(QImage()).isEmpty());
    // Stored all the same, to show that the refused picture left nothing staged. settle() gives a
    // wrong upload time to arrive before the comparison.
    store.storeSettings();
    settle();
    QCOMPARE(serviceAvatar(Demo), before);
}

void TestAvatarUpload::itemPictureCentredAndFramed()
{
    const QImage fitted = AvatarImage::fitted(solid(QSize(300, 200)), AvatarImage::shownSize);
    // 200 * 64 / 300 = 42.7 becomes 42, so the fraction is dropped, not rounded. On the 64 high
    // canvas that leaves (64 - 42) / 2 = 11 clear rows above the picture.
    QCOMPARE(fitted.size(), QSize(64, 42));
    const QImage shown = AvatarImage::composeForItem(fitted);
    QCOMPARE(shown.size(), QSize(64, 64));
    // Rows 11 to 52 hold the picture; above and below the canvas is clear.
    QVERIFY(!isRed(shown.pixel(32, 10)));
    QCOMPARE(qAlpha(shown.pixel(32, 10)), 0);
    QVERIFY(isRed(shown.pixel(32, 11)));
    QVERIFY(isRed(shown.pixel(32, 52)));
    QCOMPARE(qAlpha(shown.pixel(32, 53)), 0);
    // Four pixels in from the left, far enough from the edge to be free of the frame.
    QVERIFY(isRed(shown.pixel(4, 30)));
    // The frame is drawn over the picture's edge.
    QVERIFY(shown.pixel(0, 30) != shown.pixel(4, 30));
}

void TestAvatarUpload::itemPictureUnchangedWithoutMaskOrFrame()
{
    // The theme directory is shared by the whole process, so the old one is kept to be put back.
    const QString theme = MTheme::themeDirectory();
    QTemporaryDir empty;
    MTheme::setThemeDirectory(empty.path());
    // Smaller than the 64x64 canvas on purpose: if the picture were still centred on one, the size
    // would give it away.
    const QImage fitted = solid(QSize(64, 42));
    const QImage shown = AvatarImage::composeForItem(fitted);
    // Put back before the comparison, because a failing QCOMPARE returns at once and would leave
    // the later tests with the empty theme.
    MTheme::setThemeDirectory(theme);
    QCOMPARE(shown, fitted);
}

void TestAvatarUpload::itemPictureForAccountData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<bool>("picture");
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    solid(QSize(96, 96)).save(&b, "JPG");
    QByteArray png;
    QBuffer p(&png);
    p.open(QIODevice::WriteOnly);
    solid(QSize(96, 96)).save(&p, "PNG");
    // An unusual spelling of the type, in subtype as well as case, must still lead to a picture.
    QTest::newRow("JPEG, type in capitals") << jpeg << "IMAGE/JPG" << true;
    QTest::newRow("PNG found by its content") << png << "image/png" << true;
    // The declared type is a good one, so only the content can cause the placeholder here.
    QTest::newRow("not a picture: placeholder") << QByteArray("nonsense") << "image/jpeg" << false;
    QTest::newRow("nothing: placeholder") << QByteArray() << QString() << false;
}

void TestAvatarUpload::itemPictureForAccountData()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, mimeType);
    QFETCH(bool, picture);
    const QImage shown = AvatarImage::itemImageForData(data, mimeType);
    QCOMPARE(shown.size(), QSize(64, 64));
    // Picture and placeholder have the same size, so the colour in the middle tells them apart:
    // the placeholder is not red there.
    QCOMPARE(isRed(shown.pixel(32, 32)), picture);
}

QTEST_MAIN(TestAvatarUpload)
#include "tst_avatarupload.moc"
