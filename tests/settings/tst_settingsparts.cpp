// The settings pieces on their own: the model's fresh values and
// announcements, the forwarding entry's pattern, the blocked contacts model
// and page, the avatar's preparation, and the list items.
#include "avatarimage.h"
#include "blockedcontactspage.h"
#include "callforwardingitem.h"
#include "drilldownitem.h"
#include "quiboaccounteditwidgetmodel.h"
#include "quibocallforwardingsheet.h"
#include "uidriver.h"

#include "infobanner.h"

#include "mapplicationwindow.h"
#include "mbutton.h"
#include "mimagewidget.h"
#include "mlist.h"
#include "mlocale.h"
#include "mpannableviewport.h"
#include "mtextedit.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

namespace {
// The list row whose title reads `title`, on screen.
MBasicListItem *rowTitled(const UiDriver &ui, const QString &title)
{
    // Titles are compared exactly and the first match wins, so the lists shown by these tests hold
    // distinct titles. A row that is not on screen gives nullptr, which manyBlockedContacts uses
    // to tell that contact.00000 has been panned away.
    for (MBasicListItem *row : ui.findAll<MBasicListItem>()) {
        if (row->title() == title)
            return row;
    }
    return nullptr;
}

// Resident memory of this process.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // statm is a single line of page counts separated by blanks, and its second field is the
    // resident set. Field 1 therefore has to be scaled by the page size: 2,560 pages of 4,096
    // bytes are 10,485,760 bytes.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}
} // namespace

// Every slot builds the objects it tests, so the slots share nothing but the environment and the
// default locale that initTestCase sets. QtTest calls initTestCase first and pairs each `_data`
// function with the slot of the same name, which then runs once for every row.
class TestSettingsParts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void freshModel_data();
    void freshModel();
    void announcesOnlyChanges_data();
    void announcesOnlyChanges();

    void forwardingEntry_data();
    void forwardingEntry();

    void blockedContactsModel();
    void blockedContactsReplaced_data();
    void blockedContactsReplaced();
    void blockedContactsPage();
    void manyBlockedContacts();

    void avatarDecoding_data();
    void avatarDecoding();
    void avatarPreparation_data();
    void avatarPreparation();
    void avatarComposition();

    void drillDownOpacity();
    void forwardingSwitchIsKept();
};

void TestSettingsParts::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    MLocale locale(QStringLiteral("en"));
    locale.installTrCatalog(QStringLiteral("quibo"));
    locale.installTrCatalog(QStringLiteral("common"));
    // Both catalogs are installed before the locale becomes the default, because the tests look
    // texts up through qtTrId and so depend on the default locale alone.
    MLocale::setDefault(locale);
    // qtTrId hands back the identifier itself when no translation is found. Without this check a
    // missing catalog would go unnoticed, since comparing a label with qtTrId would then compare
    // one identifier with the same identifier.
    QVERIFY(qtTrId("qtn_quib_not_available") != QLatin1String("qtn_quib_not_available"));
}

void TestSettingsParts::freshModel_data()
{
    QTest::addColumn<QByteArray>("property");
    // A QVariant column lets one test body serve strings, flags, numbers, lists and maps; the
    // variant must hold the property's own kind of value, hence quint32(0) for the policies and
    // the handle.
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("screenName") << QByteArray("screenName") << QVariant(QString());
    QTest::newRow("isAccountEnabled") << QByteArray("isAccountEnabled") << QVariant(true);
    QTest::newRow("telephoneValue") << QByteArray("telephoneValue") << QVariant(true);
    QTest::newRow("avatarData") << QByteArray("avatarData") << QVariant(QVariantMap());
    // This runs after initTestCase, so the expected value is the translated text and not the
    // identifier.
    QTest::newRow("currencyValue") << QByteArray("currencyValue") << QVariant(qtTrId("qtn_quib_not_available"));
    QTest::newRow("chatAccessPolicy") << QByteArray("chatAccessPolicy") << QVariant(quint32(0));
    QTest::newRow("callAccessPolicy") << QByteArray("callAccessPolicy") << QVariant(quint32(0));
    QTest::newRow("forwardingContact") << QByteArray("forwardingContact") << QVariant(QString());
    QTest::newRow("forwardingHandle") << QByteArray("forwardingHandle") << QVariant(quint32(0));
    QTest::newRow("blockedContacts") << QByteArray("blockedContacts") << QVariant(QStringList());
    QTest::newRow("connectionError") << QByteArray("connectionError") << QVariant(QString());
    QTest::newRow("profileDetails") << QByteArray("profileDetails") << QVariant(QVariantMap());
}

void TestSettingsParts::freshModel()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);
    // A new model for each row, so a value can only be the one the model starts with.
    QuiboAccountEditWidgetModel model;
    const QVariant value = model.property(property.constData());
    // QObject::property gives an invalid variant for a name it does not know. Checking that first
    // separates a renamed property from one that has the wrong starting value.
    QVERIFY2(value.isValid(), "no such property");
    QCOMPARE(value, expected);
}

void TestSettingsParts::announcesOnlyChanges_data()
{
    QTest::addColumn<QByteArray>("property");
    // `other` has to differ from the fresh value in freshModel_data, or the second write in the
    // test would be no change at all. That is why the two flags, which start as true, are given
    // false here.
    QTest::addColumn<QVariant>("other");
    QTest::addColumn<QVariant>("equalToOther");
    QVariantMap avatar{{QStringLiteral("image"), QByteArray("\xff\xd8")}, {QStringLiteral("mimeType"), QStringLiteral("image/jpeg")}};
    QVariantMap profile{{QStringLiteral("tel"), QStringList{QStringLiteral("+358401234567")}}};
    QTest::newRow("screenName") << QByteArray("screenName") << QVariant(QStringLiteral("Demo")) << QVariant(QStringLiteral("Demo"));
    QTest::newRow("isAccountEnabled") << QByteArray("isAccountEnabled") << QVariant(false) << QVariant(false);
    QTest::newRow("telephoneValue") << QByteArray("telephoneValue") << QVariant(false) << QVariant(false);
    QTest::newRow("avatarData, entry by entry") << QByteArray("avatarData") << QVariant(avatar) << QVariant(QVariantMap(avatar));
    QTest::newRow("currencyValue") << QByteArray("currencyValue") << QVariant(QStringLiteral("€12.50")) << QVariant(QStringLiteral("€12.50"));
    QTest::newRow("chatAccessPolicy") << QByteArray("chatAccessPolicy") << QVariant(quint32(1)) << QVariant(quint32(1));
    QTest::newRow("callAccessPolicy") << QByteArray("callAccessPolicy") << QVariant(quint32(100)) << QVariant(quint32(100));
    QTest::newRow("forwardingContact") << QByteArray("forwardingContact") << QVariant(QStringLiteral("+35850123")) << QVariant(QStringLiteral("+35850123"));
    QTest::newRow("forwardingHandle") << QByteArray("forwardingHandle") << QVariant(quint32(7)) << QVariant(quint32(7));
    // The two lists are built separately, so they are equal only by their elements and not by
    // sharing the same data.
    QTest::newRow("blockedContacts, element by element") << QByteArray("blockedContacts")
        << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")}) << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")});
    QTest::newRow("connectionError") << QByteArray("connectionError") << QVariant(QStringLiteral("Offline")) << QVariant(QStringLiteral("Offline"));
    QTest::newRow("profileDetails") << QByteArray("profileDetails") << QVariant(profile) << QVariant(QVariantMap(profile));
}

void TestSettingsParts::announcesOnlyChanges()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, other);
    QFETCH(QVariant, equalToOther);
    QuiboAccountEditWidgetModel model;
    QStringList announced;
    // The signal carries the names of the members that changed. Collecting all of them in one list
    // lets the test see both how often the model announced something and whether another member
    // was named along with the one written.
    connect(&model, &MWidgetModel::modified, this, [&announced](const QList<const char *> &members) {
        for (const char *m : members)
            announced << QString::fromLatin1(m);
    });
    // Three writes follow. The starting value written back must announce nothing, a different
    // value must announce exactly this property, and an equal value must leave the count at 1.
    // setProperty returns false for a name the class does not declare, so each write is checked as
    // well.
    const QVariant initial = model.property(property.constData());
    QVERIFY(model.setProperty(property.constData(), initial));
    QCOMPARE(announced, QStringList());
    QVERIFY(model.setProperty(property.constData(), other));
    QCOMPARE(announced, QStringList{QString::fromLatin1(property)});
    QVERIFY(model.setProperty(property.constData(), equalToOther));
    QCOMPARE(announced.size(), 1);
    // The silent third write must leave the value in place too.
    QCOMPARE(model.property(property.constData()), other);
}

void TestSettingsParts::forwardingEntry_data()
{
    QTest::addColumn<QString>("entry");
    // The refused rows each break one rule: a capital letter, a plus anywhere but in front, a plus
    // before letters, a second plus, a blank, or a character outside both sets.
    QTest::addColumn<bool>("accepted");
    QTest::newRow("digits") << "0401234567" << true;
    QTest::newRow("leading plus") << "+358401234567" << true;
    QTest::newRow("digits and hyphens") << "040-123-4567" << true;
    QTest::newRow("plus and hyphens") << "+358-40-123" << true;
    QTest::newRow("quibo name") << "anna.berg" << true;
    QTest::newRow("name with underscore and digits") << "mikko_salo2" << true;
    QTest::newRow("name with hyphen") << "lena-fischer" << true;
    QTest::newRow("upper case") << "Anna.Berg" << false;
    QTest::newRow("plus inside") << "040+123" << false;
    QTest::newRow("plus before a name") << "+anna" << false;
    QTest::newRow("two pluses") << "++358" << false;
    QTest::newRow("blank") << "040 123" << false;
    QTest::newRow("at sign") << "anna@berg" << false;
    QTest::newRow("parentheses") << "(040)123" << false;
}

void TestSettingsParts::forwardingEntry()
{
    QFETCH(QString, entry);
    QFETCH(bool, accepted);
    // The pattern has two branches: an optional plus followed by digits and hyphens, or lower-case
    // letters, digits, hyphens, dots and underscores. "+358-40-123" takes the first and
    // "mikko_salo2" the second. "+anna" fits neither, because only the first branch allows a plus
    // and it has no letters.
    QCOMPARE(QuiboCallForwardingSheet::entryPattern(), QStringLiteral("(\\+?[\\d\\-]+|[a-z\\d\\-\\._]+)"));
    // The length is that of the string after C++ has read the escapes: six backslashes are written
    // twice above, so 32 typed characters make 26.
    QCOMPARE(QuiboCallForwardingSheet::entryPattern().size(), 26);
    QuiboCallForwardingSheet sheet(nullptr);
    QCOMPARE(sheet.textEdit()->setText(entry), accepted);
    // The sheet is new and its field starts empty, so a refused entry must leave it empty instead
    // of keeping the part that would have matched.
    QCOMPARE(sheet.textEdit()->text(), accepted ? entry : QString());
}

void TestSettingsParts::blockedContactsModel()
{
    const QStringList ids{QStringLiteral("spam.sender"), QStringLiteral("anna.berg"), QStringLiteral("+3584000")};
    BlockedContactsListModel model(ids);
    QCOMPARE(model.rowCount(), 3);
    for (int row = 0; row < ids.size(); ++row)
        QCOMPARE(model.data(model.index(row), Qt::DisplayRole).toString(), ids.at(row));
    // Only the display role carries data. An answer to any other role would reach views and
    // delegates that ask for icons, tips or editable values.
    for (int role : {int(Qt::DecorationRole), int(Qt::EditRole), int(Qt::ToolTipRole), int(Qt::UserRole)})
        QVERIFY2(!model.data(model.index(0), role).isValid(), qPrintable(QString::number(role)));
    // Row 3 is one past the end of three rows, so the model is asked with an invalid index and
    // must answer with an invalid variant.
    QVERIFY(!model.data(model.index(3, 0), Qt::DisplayRole).isValid());
    // One identifier replaces three; a count of 4 here would mean the new list had been appended.
    model.setContacts({QStringLiteral("one")});
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("one"));
}

void TestSettingsParts::blockedContactsReplaced_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("stillSelected");
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"), d = QStringLiteral("d");
    QTest::newRow("one added at the end") << QStringList{a, b} << QStringList{b} << QStringList{a, b, c} << QStringList{b};
    // c moves from row 1 to row 2 while b takes its old place. A selection kept by row number
    // would now show b as chosen, so this row tells identity from position.
    QTest::newRow("added in between") << QStringList{a, c} << QStringList{a, c} << QStringList{a, b, c, d}
                                      << QStringList{a, c};
    // b goes although it was selected, and c moves up from row 2 to row 1 and takes its selection
    // along.
    QTest::newRow("selected one removed") << QStringList{a, b, c} << QStringList{b, c} << QStringList{a, c}
                                          << QStringList{c};
    QTest::newRow("removed and added") << QStringList{a, b, c} << QStringList{a} << QStringList{a, d} << QStringList{a};
    QTest::newRow("all replaced") << QStringList{a, b} << QStringList{a} << QStringList{c, d} << QStringList();
    // a is in both lists but ends up unselected: the expected result is that a change of order
    // gives up the selection of a row that moved past the others.
    QTest::newRow("reordered") << QStringList{a, b, c} << QStringList{a} << QStringList{c, b, a} << QStringList();
    QTest::newRow("emptied") << QStringList{a, b} << QStringList{a, b} << QStringList() << QStringList();
    // The new list holds the same identifier twice. Both rows must appear, and neither may inherit
    // the selection of the row that a had.
    QTest::newRow("twice the same") << QStringList{a} << QStringList{a} << QStringList{b, b} << QStringList();
}

// New identifiers for the rows: the rows that stay keep their selection.
void TestSettingsParts::blockedContactsReplaced()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, after);
    QFETCH(QStringList, stillSelected);
    BlockedContactsListModel model(before);
    // A selection model follows the rows its model announces as inserted or removed, and drops
    // everything when the model is reset. The rows that expect a surviving selection can therefore
    // pass only if setContacts announces the change by rows.
    QItemSelectionModel selection(&model);
    // indexOf finds the first occurrence, which is enough because no `before` list repeats an
    // identifier.
    for (const QString &id : selected)
        selection.select(model.index(before.indexOf(id)), QItemSelectionModel::Select);
    model.setContacts(after);
    QStringList shown, chosen;
    // The rows are read from the top, so `chosen` comes out in row order and `stillSelected` must
    // be written in that order too.
    for (int row = 0; row < model.rowCount(); ++row) {
        shown << model.index(row).data().toString();
        if (selection.isRowSelected(row, QModelIndex()))
            chosen << model.index(row).data().toString();
    }
    QCOMPARE(shown, after);
    QCOMPARE(chosen, stillSelected);
}

// The page on a window, used as a user does: rows tapped, the tool bar's
// unblock button pressed.
void TestSettingsParts::blockedContactsPage()
{
    // The window is declared before the driver and the page, so it is destroyed after both of
    // them.
    MApplicationWindow window;
    UiDriver ui(&window);
    QVERIFY(ui.showWindow());
    BlockedContactsPage page;
    page.setAccountName(QStringLiteral("demo.user"));
    page.setBlockedContacts({QStringLiteral("spam.sender"), QStringLiteral("anna.berg"), QStringLiteral("mikko.salo")});
    // The spy is in place before the page is shown, so the count of 0 further down covers
    // everything from the opening on.
    QSignalSpy selected(&page, &BlockedContactsPage::selectedContacts);
    page.appear(&window);
    QVERIFY(ui.waitForIdle());
    QVERIFY(ui.findByText(QStringLiteral("demo.user")));
    QVERIFY(ui.findByText(qtTrId("qtn_quib_blocked_contacts_title")));

    // Nothing chosen: a banner, nothing unblocked.
    AccountsUI::clearShownInfoBanners();
    MButton *unblock = ui.find<MButton>(qtTrId("qtn_quib_unblock"));
    QVERIFY(unblock);
    UI_VERIFY(ui, click(unblock));
    // Pressing with an empty selection must not send an empty list; the banner checked next is the
    // only result.
    QCOMPARE(selected.count(), 0);
    QCOMPARE(AccountsUI::shownInfoBanners().size(), 1);
    QCOMPARE(AccountsUI::shownInfoBanners().first().text, qtTrId("qtn_comm_banner_select_first"));
    QCOMPARE(AccountsUI::shownInfoBanners().first().feedback, QStringLiteral("warning_snd"));

    // Rows in the order given, each a single-title row.
    QList<MBasicListItem *> rows;
    for (const QString &id : {QStringLiteral("spam.sender"), QStringLiteral("anna.berg"), QStringLiteral("mikko.salo")}) {
        MBasicListItem *row = rowTitled(ui, id);
        QVERIFY2(row, qPrintable(id));
        QCOMPARE(row->itemStyle(), MBasicListItem::SingleTitle);
        QCOMPARE(row->styleName(), QStringLiteral("CommonBasicListItemInverted"));
        rows << row;
    }
    // The identifiers were not given in alphabetical order, so a page that sorted its contacts
    // would fail these two comparisons.
    QVERIFY(rows.at(0)->scenePos().y() < rows.at(1)->scenePos().y());
    QVERIFY(rows.at(1)->scenePos().y() < rows.at(2)->scenePos().y());

    // The first and the last row are tapped and the middle one is left out. One press on the
    // button must then send a single signal that carries both identifiers, not one signal for each
    // row.
    UI_VERIFY(ui, click(rows.at(0)));
    UI_VERIFY(ui, click(rows.at(2)));
    UI_VERIFY(ui, click(unblock));
    QCOMPARE(selected.count(), 1);
    QStringList chosen = selected.first().first().toStringList();
    // The order in which the chosen identifiers arrive is not part of what is tested, so they are
    // sorted before the comparison.
    chosen.sort();
    QCOMPARE(chosen, (QStringList{QStringLiteral("mikko.salo"), QStringLiteral("spam.sender")}));

    // Shown again with other identifiers: only those, nothing chosen.
    page.disappear();
    QVERIFY(ui.waitForIdle());
    // The contacts are replaced while the page is hidden, with two rows still chosen from before
    // unless the page has dropped them.
    page.setBlockedContacts({QStringLiteral("lena.fischer")});
    page.appear(&window);
    QVERIFY(ui.waitForIdle());
    QVERIFY(rowTitled(ui, QStringLiteral("lena.fischer")));
    QVERIFY(!rowTitled(ui, QStringLiteral("spam.sender")));
    // The model is counted as well as the screen, because an old row could be out of sight and
    // still be in the list.
    QCOMPARE(page.list()->itemModel()->rowCount(), 1);
    QVERIFY(page.list()->selectionModel()->selectedIndexes().isEmpty());
}

// 50,000 blocked contacts open at once and cost what the screen shows: only
// rows in sight have cells, panning makes the next ones, and the last row can
// be tapped and unblocked.
void TestSettingsParts::manyBlockedContacts()
{
    const int count = 50000;
    QStringList ids;
    ids.reserve(count);
    // Five digits padded with zeros, so 7 becomes contact.00007 and the last one is contact.49999.
    // The names are unique, as rowTitled needs.
    for (int i = 0; i < count; ++i)
        ids << QStringLiteral("contact.%1").arg(i, 5, 10, QLatin1Char('0'));
    MApplicationWindow window;
    UiDriver ui(&window);
    QVERIFY(ui.showWindow());
    // Taken once the identifiers and the window exist, so the growth measured at the end is that
    // of the page, its model and its cells, not that of the 50,000 strings made above.
    const qint64 memoryBefore = residentBytes();
    QElapsedTimer clock;
    // The time includes building the page, handing over the contacts and laying out the first
    // screen, up to the moment the window is idle.
    clock.start();
    BlockedContactsPage page;
    page.setBlockedContacts(ids);
    QSignalSpy selected(&page, &BlockedContactsPage::selectedContacts);
    page.appear(&window);
    QVERIFY(ui.waitForIdle());
    const qint64 openMs = clock.elapsed();
    QVERIFY2(openMs < 3000, qPrintable(QStringLiteral("opened in %1 ms").arg(openMs)));
    QVERIFY(rowTitled(ui, QStringLiteral("contact.00000")));
    // findChildren goes through all the list's descendants whether they are in sight or not, so
    // this counts the cells that exist and not merely those that show.
    const auto cells = [&page] { return page.list()->findChildren<MBasicListItem *>().size(); };
    QVERIFY2(cells() < 100, qPrintable(QString::number(cells())));

    // A drag up shows rows further down, with no more cells than before.
    const int cellsShown = cells();
    // The drag starts on the second row and goes up by 300, which must be enough to push the first
    // row off the screen.
    UI_VERIFY(ui, drag(rowTitled(ui, QStringLiteral("contact.00001")), QPoint(0, -300)));
    QVERIFY(ui.waitForIdle());
    QVERIFY(!rowTitled(ui, QStringLiteral("contact.00000")));
    // Ten cells above the first count are allowed. Cells made for each row passed without reusing
    // or dropping old ones would soon exceed that.
    QVERIFY(cells() <= cellsShown + 10);

    // At the end: the last row, tapped and unblocked.
    MPannableViewport *viewport = page.pannableViewport();
    // The height of the range is the furthest the viewport can be panned, so this jumps straight
    // to the end without passing through the rows in between.
    viewport->setPosition(QPointF(0, viewport->range().height()));
    QVERIFY(ui.waitForIdle());
    MBasicListItem *last = rowTitled(ui, QStringLiteral("contact.49999"));
    QVERIFY(last);
    UI_VERIFY(ui, click(last));
    UI_VERIFY(ui, click(qtTrId("qtn_quib_unblock")));
    QCOMPARE(selected.count(), 1);
    // Exactly one identifier: neither the drag nor the jump may have chosen a row on the way.
    QCOMPARE(selected.first().first().toStringList(), QStringList{QStringLiteral("contact.49999")});
    QVERIFY(cells() <= cellsShown + 10);
    // The limit is 157,286,400 bytes. Shifting right by 20 bits divides by 1,048,576, which gives
    // whole megabytes for the message.
    const qint64 grownBytes = residentBytes() - memoryBefore;
    QVERIFY2(grownBytes < 150 * 1024 * 1024, qPrintable(QStringLiteral("%1 MB more").arg(grownBytes >> 20)));
}

void TestSettingsParts::avatarDecoding_data()
{
    QTest::addColumn<QByteArray>("format");
    // The declared type varies while the bytes stay valid: capitals, the unofficial "image/jpg",
    // none at all and one that names another format. All of them must decode, so a type that does
    // not fit must not stop the picture from being read.
    QTest::addColumn<QString>("mimeType");
    QTest::newRow("jpeg") << QByteArray("JPG") << "image/jpeg";
    QTest::newRow("JPEG in capitals") << QByteArray("JPG") << "IMAGE/JPEG";
    QTest::newRow("jpg") << QByteArray("JPG") << "image/jpg";
    QTest::newRow("png") << QByteArray("PNG") << "image/png";
    QTest::newRow("png without a type") << QByteArray("PNG") << "";
    QTest::newRow("png named wrongly") << QByteArray("PNG") << "image/gif";
}

void TestSettingsParts::avatarDecoding()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, mimeType);
    QImage picture(40, 30, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before it is saved.
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // QBuffer writes straight into `bytes`, so the array can be used below although the buffer is
    // still open.
    QVERIFY(picture.save(&buffer, format.constData()));
    const QImage decoded = AvatarImage::decode(bytes, mimeType);
    // Only the size is compared, because JPEG is lossy and its colours need not come back exactly.
    QCOMPARE(decoded.size(), QSize(40, 30));
    // Bytes that are no picture, and no bytes at all, give a null image whatever type is declared
    // with them.
    QVERIFY(AvatarImage::decode(QByteArray("not a picture"), mimeType).isNull());
    QVERIFY(AvatarImage::decode(QByteArray(), mimeType).isNull());
}

void TestSettingsParts::avatarPreparation_data()
{
    QTest::addColumn<QSize>("picked");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("shown");
    // Sizes keep the proportions and round down: 200 * 128 / 300 is 85.3 and gives 85, and 200 *
    // 64 / 300 is 42.7 and gives 42.
    QTest::newRow("300x200") << QSize(300, 200) << QSize(128, 85) << QSize(64, 42);
    QTest::newRow("200x300") << QSize(200, 300) << QSize(85, 128) << QSize(42, 64);
    QTest::newRow("128x128 kept") << QSize(128, 128) << QSize(128, 128) << QSize(64, 64);
    // The two sizes follow different rules: a picture within 128x128 is stored as it is, but for
    // showing it is enlarged until it fills one side of 64.
    QTest::newRow("small kept, shown larger") << QSize(32, 16) << QSize(32, 16) << QSize(64, 32);
    // One pixel over the limit is enough to scale: 50 * 128 / 129 is 49.6 and gives 49, and 50 *
    // 64 / 129 is 24.8 and gives 24.
    QTest::newRow("129 wide") << QSize(129, 50) << QSize(128, 49) << QSize(64, 24);
}

void TestSettingsParts::avatarPreparation()
{
    QFETCH(QSize, picked);
    QFETCH(QSize, stored);
    QFETCH(QSize, shown);
    QImage picture(picked, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QImage forService = AvatarImage::forStoring(picture);
    QCOMPARE(forService.size(), stored);
    const QByteArray jpeg = AvatarImage::encodeJpeg(forService);
    // A JPEG stream begins with the bytes FF D8, so this shows the format without decoding it; the
    // next check decodes it and expects the size unchanged.
    QVERIFY(jpeg.startsWith("\xff\xd8"));
    QCOMPARE(AvatarImage::decode(jpeg, QStringLiteral("image/jpeg")).size(), stored);
    // The shown size is worked out from the picture as picked, not from the reduced copy made for
    // the service.
    QCOMPARE(AvatarImage::fitted(picture, AvatarImage::shownSize).size(), shown);
    // A null image has nothing to encode and must give an empty array, which a caller can test
    // for.
    QVERIFY(AvatarImage::encodeJpeg(QImage()).isEmpty());
}

void TestSettingsParts::avatarComposition()
{
    // 64x42 drawn at (0, 11): rows above and below stay clear.
    QImage picture(64, 42, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::green);
    // An opaque mask pixel removes the picture beneath it and a transparent one keeps it, so this
    // mask keeps everything except one point.
    QImage mask(64, 64, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    mask.setPixel(32, 32, qRgba(0, 0, 0, 255)); // cut a hole in the middle
    QImage frame(64, 64, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    // The corner lies above the picture, which starts at row 11, so this pixel shows that the
    // frame covers the whole square and not just the picture's area.
    frame.setPixel(0, 0, qRgba(255, 255, 255, 255));

    const QImage composed = AvatarImage::compose(picture, mask, frame);
    QCOMPARE(composed.size(), QSize(64, 64));
    QCOMPARE(composed.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(qAlpha(composed.pixel(10, 10)), 0);   // above the picture
    // The picture is centred: (64 - 42) / 2 is 11, so it fills rows 11 to 52 and row 53 is clear
    // again. Checking both sides of each edge catches a shift by a single row.
    QCOMPARE(qAlpha(composed.pixel(10, 11)), 255); // first row of the picture
    QCOMPARE(composed.pixel(10, 11), qRgb(0, 255, 0));
    QCOMPARE(qAlpha(composed.pixel(10, 52)), 255); // last row
    QCOMPARE(qAlpha(composed.pixel(10, 53)), 0);   // below
    QCOMPARE(qAlpha(composed.pixel(32, 32)), 0);   // masked away
    QCOMPARE(composed.pixel(0, 0), qRgb(255, 255, 255)); // frame on top

    // Without a mask or a frame the picture is shown as it is.
    QCOMPARE(AvatarImage::compose(picture, QImage(), frame), picture);
    // Equality includes the size, so the result here is still 64x42 and has not been centred on a
    // 64x64 square.
    QCOMPARE(AvatarImage::compose(picture, mask, QImage()), picture);
}

void TestSettingsParts::drillDownOpacity()
{
    MApplicationWindow window;
    UiDriver ui(&window);
    QVERIFY(ui.showWindow());
    // Both styles are tried because the one with an icon has a second image that has to fade and
    // return together with the arrow.
    for (auto style : {MBasicListItem::SingleTitle, MBasicListItem::IconWithTitle}) {
        DrillDownItem item(style);
        item.setTitle(QStringLiteral("Row"));
        item.effectiveSizeHint(Qt::PreferredSize); // builds the layout
        QVERIFY(item.drillDownImage());
        QCOMPARE(item.drillDownImage()->image(), QStringLiteral("icon-m-common-drilldown-arrow-inverse"));
        QCOMPARE(item.drillDownImage()->opacity(), 1.0);
        item.setEnabled(false);
        QCOMPARE(item.drillDownImage()->opacity(), 0.3);
        if (style == MBasicListItem::IconWithTitle)
            QCOMPARE(item.imageWidget()->opacity(), 0.3);
        // Enabling must undo the fading completely, or an item switched off and on again would
        // stay dim.
        item.setEnabled(true);
        QCOMPARE(item.drillDownImage()->opacity(), 1.0);
        if (style == MBasicListItem::IconWithTitle)
            QCOMPARE(item.imageWidget()->opacity(), 1.0);
    }
    // Disabled before its layout exists: the arrow comes faded.
    DrillDownItem early(MBasicListItem::SingleTitle);
    early.setEnabled(false);
    // The arrow is made with the layout, after the change to disabled has already passed. It has
    // to take its opacity from the item's present state, because no further change will come to
    // set it.
    early.effectiveSizeHint(Qt::PreferredSize);
    QCOMPARE(early.drillDownImage()->opacity(), 0.3);
}

void TestSettingsParts::forwardingSwitchIsKept()
{
    CallForwardingItem item;
    // The switch is asked for before any layout exists, so it must be available from the start.
    MButton *first = item.forwardingSwitch();
    QVERIFY(first->isCheckable());
    QCOMPARE(first->viewType(), MButton::switchType);
    QCOMPARE(first->styleName(), QStringLiteral("CommonRightSwitchInverted"));
    item.effectiveSizeHint(Qt::PreferredSize);
    // Building the layout must place the same button and not make another, or whatever a caller
    // had connected to or set on the first one would be lost.
    QCOMPARE(item.forwardingSwitch(), first);
    QCOMPARE(item.styleName(), QStringLiteral("CommonBasicListItemInverted"));
}

// Makes the application object and runs the slots. The moc include after it is needed because a
// class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(TestSettingsParts)
#include "tst_settingsparts.moc"
