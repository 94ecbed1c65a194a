// The avatar and profile rows of the settings, through real input: a photo
// of the session's own Pictures picked and cropped, and the note and birthday
// edited on the profile page, reach the service after Done; nothing else of
// the profile changes.
#include "photofixture.h"
#include "profilefixture.h"
#include "settingsfixture.h"
#include "signinfixture.h"
#include "storefixture.h"
#include "uidriver.h"
#include "zephraclient.h"

#include "datepickersheet.h"
#include "drilldownitem.h"
#include "editprofilepage.h"
#include "gallery/gallerygridpage.h"
#include "gallery/gallerymodel.h"
#include "quiboaccounteditwidget.h"
#include "quiboaccounteditwidgetmodel.h"
#include "quiboaccounteditwidgetview.h"

#include "mimagewidget.h"
#include "mlistitem.h"
#include "mlabel.h"
#include "msheet.h"
#include "mtextedit.h"

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

#include <sys/resource.h>

using namespace SettingsTest;
using namespace ZephraTest;

namespace {

// Changes the avatar and two profile fields through the settings' own pages and checks what the
// service holds before and after Done. A second test puts images with huge declared sizes on the
// service and opens the settings on them, measuring time and memory. Both read or write the demo
// user's state through StoreTest and open the page with a local SettingsRun, so nothing stays open
// between tests. The photo the first test picks is written once in initTestCase, and the pictures
// are cleared again at the end.
const QString Demo = QLatin1String(DemoName);

// The service's profile, a text per field, in its order.
QStringList profileTexts(const QJsonObject &state)
{
    QStringList texts;
    for (const QJsonValue &value : state.value(QStringLiteral("profile")).toArray()) {
        const QJsonObject f = value.toObject();
        // Name, parameters and values are joined in this order, so a note without parameters reads
        // "note|some text". The expected texts of the first test rely on this form.
        QStringList parts{f.value(QStringLiteral("name")).toString()};
        for (const QJsonValue &p : f.value(QStringLiteral("parameters")).toArray())
            parts << p.toString();
        for (const QJsonValue &v : f.value(QStringLiteral("values")).toArray())
            parts << v.toString();
        texts << parts.join(QLatin1Char('|'));
    }
    return texts;
}

// Collects the items of type T under root, root included, level by level: items are taken from the
// front and their children added at the back. Matches nearer to the root therefore come first, and
// callers that take the first or last entry depend on this order. An item that is no
// QGraphicsObject gives a null pointer, which qobject_cast passes on as null, so it is skipped
// while its children are still searched.
template <typename T>
QList<T *> itemsOf(QGraphicsItem *root)
{
    QList<T *> found;
    QList<QGraphicsItem *> pending{root};
    while (!pending.isEmpty()) {
        QGraphicsItem *item = pending.takeFirst();
        if (auto *t = qobject_cast<T *>(item->toGraphicsObject()))
            found << t;
        pending << item->childItems();
    }
    return found;
}

} // namespace

class TestSettingsPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void avatarAndProfileReachTheService();
    void hostileAvatarFromService_data();
    void hostileAvatarFromService();

private:
    int m_argc = 1;
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
};

void TestSettingsPages::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    QVERIFY(setUpProcess());
    // Stands before the clearing on purpose: without a private pictures directory the test stops
    // here and no pictures are touched.
    QVERIFY2(!PhotoTest::picturesDir().isEmpty(), "HOME is not the private session's");
    PhotoTest::clearPictures();
    // The 300x200 size is chosen for the crop: the largest square in it has sides of 200 px, and
    // the result can be told from the original by its shape.
    QVERIFY(!PhotoTest::writePhoto(QStringLiteral("harbour.jpg"), 4, QDateTime(QDate(2025, 6, 1), QTime(9, 0)),
                                   QSize(300, 200))
                 .isEmpty());
}

void TestSettingsPages::cleanupTestCase()
{
    PhotoTest::clearPictures();
    removeAccounts();
}

// Goes through the avatar row and the profile row in one visit, then presses the settings' Done
// once and compares the service's state with the one recorded at the start.
void TestSettingsPages::avatarAndProfileReachTheService()
{
    QVERIFY(resetAll());
    LinkedAccount demo = createLinkedAccount(Demo, QLatin1String(DemoPassword));
    QVERIFY(demo.account);
    SettingsRun run(m_argc, m_argv);
    QVERIFY(run.open(demo.account));
    QVERIFY(run.waitUntilOnline());
    UiDriver &ui = *run.ui;
    QuiboAccountEditWidgetView *view = run.view;
    // Recorded before any page is opened; the profile serves both to show that nothing is sent
    // early and as the base of the expected result.
    const QStringList profileBefore = profileTexts(StoreTest::userState(Demo));
    const QByteArray avatarBefore =
        StoreTest::userState(Demo).value(QStringLiteral("avatar")).toObject().value(QStringLiteral("data")).toString().toLatin1();

    // The avatar row opens the photo grid; the photo is picked and cropped.
    QVERIFY(run.reveal(view->avatarItem()));
    UI_VERIFY(ui, click(view->avatarItem()));
    auto *grid = ui.waitForWindow<MSheet>();
    QVERIFY(grid);
    GalleryGridPage *page = itemsOf<GalleryGridPage>(grid).value(0);
    QVERIFY(page);
    // The cell's rectangle is asked for only when the photo is in the grid.
    QVERIFY(PhotoTest::waitForPhotos(page, 1));
    const QRectF first = page->itemRect(0);
    // The click goes to a point instead of an item: the centre of the first cell is mapped from
    // the page to the scene and from there to the view.
    QTest::mouseClick(ui.view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      ui.view()->mapFromScene(page->mapToScene(first.center())));
    // The cropper on top of the grid.
    QVERIFY(ui.waitForScene([&] { MSheet *top = ui.topWindow<MSheet>(); return top && top != grid; }, 10000));
    QVERIFY(ui.waitForIdle());
    UI_VERIFY(ui, click(qtTrId("qtn_comm_command_done")));
    // Done in the cropper has to close the grid under it as well, so the wait is for no modal
    // window at all.
    QVERIFY(ui.waitForScene([&] { return !ui.modalWindow(); }, 10000));
    QVERIFY(ui.waitForIdle());
    // Shown at once, composed for the row; the square crop of 200 px.
    QCOMPARE(view->avatarItem()->imageWidget()->pixmap().size(), QSize(64, 64));

    // The profile row opens the page; the note and the birthday are edited.
    QVERIFY(run.reveal(view->editProfileItem()));
    UI_VERIFY(ui, click(view->editProfileItem()));
    auto *profile = ui.waitForWindow<EditProfilePage>();
    QVERIFY(profile);
    QVERIFY(ui.waitForIdle());
    const QList<MTextEdit *> edits = itemsOf<MTextEdit>(profile);
    // The notes edit is the last in the focus order.
    MTextEdit *notes = edits.isEmpty() ? nullptr : edits.last();
    QVERIFY(notes);
    QVERIFY(revealOnPage(ui, notes));
    UI_VERIFY(ui, type(notes, QString()));
    UI_VERIFY(ui, pressKey(Qt::Key_End));
    // The length is read once, before the first key, and counted down. Reading it again each time
    // would go wrong, as the text shrinks with every backspace.
    for (int i = notes->text().size(); i > 0; --i)
        UI_VERIFY(ui, pressKey(Qt::Key_Backspace));
    QCOMPARE(notes->text(), QString());
    UI_VERIFY(ui, type(notes, QStringLiteral("Written in the settings")));
    UI_VERIFY(ui, clickActionKey());
    // The birthday row is the first list item that the level-by-level search finds on the page.
    MListItem *birthday = itemsOf<MListItem>(profile).value(0);
    QVERIFY(birthday);
    QVERIFY(revealOnPage(ui, birthday));
    UI_VERIFY(ui, click(birthday));
    auto *sheet = ui.waitForWindow<DatePickerSheet>();
    QVERIFY(sheet);
    QVERIFY(ui.waitForIdle());
    QVERIFY(pickDate(ui, sheet->datePicker(), QDate(1984, 7, 21)));
    UI_VERIFY(ui, click(qtTrId("qtn_comm_command_done")));
    // Done closes only the date sheet, and the same profile page must be on top again before its
    // save button is pressed.
    QVERIFY(ui.waitForScene([&] { return ui.topWindow<EditProfilePage>() == profile; }));
    QVERIFY(ui.waitForIdle());
    UI_VERIFY(ui, click(qtTrId("qtn_quib_save_button")));
    QVERIFY(ui.waitForScene([&] { return ui.topWindow<EditProfilePage>() != profile; }, 10000));
    QVERIFY(ui.waitForIdle());

    // Nothing has reached the service before Done.
    QCOMPARE(profileTexts(StoreTest::userState(Demo)), profileBefore);
    // The same label closed the cropper and the date sheet before. It means the settings' own Done
    // now only because the waits above made sure that those pages are gone.
    UI_VERIFY(ui, click(qtTrId("qtn_comm_command_done")));
    QVERIFY(run.waitForEvent(QStringLiteral("saved"), 30000));

    const QJsonObject state = StoreTest::userState(Demo);
    const QJsonObject avatar = state.value(QStringLiteral("avatar")).toObject();
    QCOMPARE(avatar.value(QStringLiteral("type")).toString(), QStringLiteral("image/jpeg"));
    const QByteArray sent = QByteArray::fromBase64(avatar.value(QStringLiteral("data")).toString().toLatin1());
    QVERIFY(avatar.value(QStringLiteral("data")).toString().toLatin1() != avatarBefore);
    // The format is given, so data that is not a JPEG yields a null image and fails the size
    // check. The 200 px crop is expected to arrive scaled down to 128 px.
    QCOMPARE(QImage::fromData(sent, "JPG").size(), QSize(128, 128));

    // The note and the birthday changed; every other field is as it was.
    QStringList expected;
    // Builds the expected profile from the recorded one by replacing the two edited fields, so a
    // change to any other field, or a lost one, shows up as a difference.
    for (const QString &text : profileBefore) {
        if (text.startsWith(QLatin1String("note|")))
            expected << QStringLiteral("note|Written in the settings");
        else if (text.startsWith(QLatin1String("bday|")))
            expected << QStringLiteral("bday|1984-07-21");
        else
            expected << text;
    }
    QStringList after = profileTexts(state);
    // Both sides are sorted, because the order of the fields may change when the profile is
    // written.
    QStringList sortedAfter = after, sortedExpected = expected;
    std::sort(sortedAfter.begin(), sortedAfter.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    QCOMPARE(sortedAfter, sortedExpected);
}

// Each image declares far more pixels than it is meant to be decoded to: 30000 x 30000 is 900
// million, about 3.6 GB at four bytes each, and 65500 x 65500 is about 4.3 billion, some 17 GB.
void TestSettingsPages::hostileAvatarFromService_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("type");
    QTest::newRow("JPEG declaring 30000x30000") << PhotoTest::hugeDeclaredJpeg(30000) << "image/jpeg";
    QTest::newRow("JPEG declaring 65500x65500") << PhotoTest::hugeDeclaredJpeg(65500) << "image/jpeg";
    QTest::newRow("PNG declaring 30000x30000") << PhotoTest::hugeDeclaredPng(30000) << "image/png";
}

// An avatar from the service that declares more pixels than memory holds:
// the settings open, answer and show the placeholder, within a memory and
// time bound.
void TestSettingsPages::hostileAvatarFromService()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, type);
    QVERIFY(resetAll());
    // The image is on the service before the account is created, so the settings meet it on
    // opening.
    QVERIFY(StoreTest::changeDemo([&](QJsonObject &state) {
        state[QStringLiteral("avatar")] = QJsonObject{{QStringLiteral("type"), type},
                                                      {QStringLiteral("data"), QString::fromLatin1(image.toBase64())}};
    }));
    LinkedAccount demo = createLinkedAccount(Demo, QLatin1String(DemoPassword));
    QVERIFY(demo.account);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the highest memory use so far and never falls, so even a large buffer that is
    // freed again at once raises it and is noticed.
    const long peakBefore = usage.ru_maxrss;
    QElapsedTimer clock;
    clock.start();
    SettingsRun run(m_argc, m_argv);
    QVERIFY(run.open(demo.account));
    QVERIFY(run.waitUntilOnline());
    // The model must hold the image's bytes unchanged. Only then has the page had the image to
    // deal with, and the measurements below say something.
    UI_TRY_COMPARE_WITH_TIMEOUT(run.widget->model()->avatarData().value(QStringLiteral("image")).toByteArray(), image,
                                10000);
    QVERIFY(run.ui->waitForIdle());
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports the value in KiB, so dividing by 1024 gives MiB. Decoding the 30000 px image
    // at four bytes a pixel would add over 3400 MiB, far beyond the limit of 256.
    const long grownMib = (usage.ru_maxrss - peakBefore) / 1024;
    QVERIFY2(grownMib < 256, qPrintable(QStringLiteral("%1 MiB more at the peak").arg(grownMib)));
    // The placeholder, composed for the row.
    QCOMPARE(run.view->avatarItem()->imageWidget()->pixmap().size(), QSize(64, 64));
    // The rest of the page must stay usable although the avatar cannot be shown.
    QVERIFY(run.view->screenNameEdit()->isEnabled());
}

QTEST_MAIN(TestSettingsPages)
#include "tst_settingspages.moc"
