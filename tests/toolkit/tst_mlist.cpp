/*
 * Drives the list, list item and combo box widgets inside a scene and view, then checks geometry,
 * selection, visibility and emitted signals. The list tests share a fixture joining one list, one
 * cell creator and a three-row string model, so a change to the model can be followed to the
 * cells. Item and combo box tests mostly place a single widget in a plain scene fixture. Widgets
 * get their geometry before any tap, since taps are aimed at their place in the scene.
 */
#include "mcombobox.h"
#include "mimagewidget.h"
#include "mlabel.h"
#include "mlist.h"
#include "mlistitem.h"
#include "scenefixture.h"

#include <QGraphicsLayout>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

namespace {
// Binds one model row to one list item. The test's own cell lookup casts to the same item type.
class TitleCellCreator : public MAbstractCellCreator<MBasicListItem>
{
public:
    // The cast yields null for a cell of another type; the title is then skipped, but the call is
    // still counted.
    void updateCell(const QModelIndex &index, MWidget *cell) const override
    {
        if (auto *item = qobject_cast<MBasicListItem *>(cell))
            item->setTitle(index.data(Qt::DisplayRole).toString());
        ++updates;
    }
    // Only the height of 80 is fixed. The negative width leaves the width to the list, so the
    // tests expect cells as wide as the list, 854.
    QSizeF cellSize() const override { return QSizeF(-1, 80); }
    mutable int updates = 0;
};
} // namespace

// QTest runs the private slots as tests. A slot ending in _data fills a table, and the slot of the
// same name then runs once per row of it.
class TestMList : public QObject
{
    Q_OBJECT

    struct Fixture : SceneFixture {
        // The scene owns the list after addItem, so nothing is deleted here. The model is a member
        // of this struct and the scene belongs to its base, so on teardown the model goes before
        // the list.
        Fixture()
        {
            list = new MList;
            creator = new TitleCellCreator;
            list->setCellCreator(creator);
            list->setItemModel(&model);
            scene.addItem(list);
            // Three rows of 80 need 240, so a height of 400 shows every row without scrolling.
            list->setGeometry(QRectF(0, 0, 854, 400));
        }
        // Looks the cell up afresh through the model on each call, because a reset may hand a row
        // another cell. Returns null when the row has no cell.
        MBasicListItem *cell(int row) const
        {
            return qobject_cast<MBasicListItem *>(list->cellAt(model.index(row, 0)));
        }
        QStringListModel model{QStringList() << "alice" << "bob" << "carol"};
        MList *list;
        TitleCellCreator *creator;
    };

private Q_SLOTS:
    void cellsFollowTheModel()
    {
        Fixture f;
        for (int row = 0; row < 3; ++row) {
            QVERIFY(f.cell(row));
            QCOMPARE(f.cell(row)->title(), f.model.stringList().at(row));
            // Rows stack without gaps: row 2 starts at 80 * 2 = 160.
            QCOMPARE(f.cell(row)->geometry(), QRectF(0, 80 * row, 854, 80));
        }
        QCOMPARE(f.list->effectiveSizeHint(Qt::PreferredSize).height(), 240.0);
        // Changes one row in place, without a reset; the existing cell lookup must then give the
        // new title.
        f.model.setData(f.model.index(1, 0), "bert");
        QCOMPARE(f.cell(1)->title(), QString("bert"));
        // New rows reuse recycled cells.
        const QSet<MBasicListItem *> before = {f.cell(0), f.cell(1), f.cell(2)};
        // Resets the model from three rows to two, so index(2, 0) below is invalid and must yield
        // no cell.
        f.model.setStringList(QStringList() << "x" << "y");
        QVERIFY(!f.list->cellAt(f.model.index(2, 0)));
        QCOMPARE(f.cell(1)->title(), QString("y"));
        QVERIFY(before.contains(f.cell(0)));
        QVERIFY(before.contains(f.cell(1)));
        QVERIFY(f.cell(0)->isVisible());
    }

    void clickReportsTheRowAndSelects_data()
    {
        // Modes travel as int and are cast back in the test, so the enum needs no metatype
        // declaration.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QList<int>>("selected");
        QTest::newRow("none") << int(MList::NoSelection) << (QList<int>() << 0 << 2) << QList<int>();
        QTest::newRow("single") << int(MList::SingleSelection) << (QList<int>() << 0 << 2) << (QList<int>() << 2);
        QTest::newRow("multi") << int(MList::MultiSelection) << (QList<int>() << 0 << 2) << (QList<int>() << 0 << 2);
        // The third click hits row 0 again and deselects it, leaving only row 2.
        QTest::newRow("multi toggles off") << int(MList::MultiSelection) << (QList<int>() << 0 << 2 << 0)
                                           << (QList<int>() << 2);
    }

    void clickReportsTheRowAndSelects()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, clicks);
        QFETCH(QList<int>, selected);
        Fixture f;
        f.list->setSelectionMode(MList::SelectionMode(mode));
        QSignalSpy clicked(f.list, &MList::itemClicked);
        for (int row : clicks)
            f.click(f.cell(row));
        // Clicks are reported in every mode, even with selection off. Checking the count first
        // keeps at(i) below within range.
        QCOMPARE(clicked.count(), clicks.size());
        for (int i = 0; i < clicks.size(); ++i)
            QCOMPARE(clicked.at(i).at(0).value<QModelIndex>().row(), clicks.at(i));
        QList<int> rows;
        for (const QModelIndex &index : f.list->selectionModel()->selectedIndexes())
            rows << index.row();
        // selectedIndexes() promises no order, while the expected rows are ascending.
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, selected);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(f.cell(row)->isHighlighted(), selected.contains(row));
    }

    void basicItemStylesArrangeTheirParts_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("icon");
        QTest::addColumn<bool>("subtitle");
        QTest::newRow("single title") << int(MBasicListItem::SingleTitle) << false << false;
        QTest::newRow("title with subtitle") << int(MBasicListItem::TitleWithSubtitle) << false << true;
        QTest::newRow("icon with title") << int(MBasicListItem::IconWithTitle) << true << false;
        QTest::newRow("icon, title, subtitle") << int(MBasicListItem::IconWithTitleAndSubtitle) << true << true;
    }

    void basicItemStylesArrangeTheirParts()
    {
        QFETCH(int, style);
        QFETCH(bool, icon);
        QFETCH(bool, subtitle);
        SceneFixture f;
        // Every part gets content whatever the style, so visibility below depends on the style
        // alone.
        auto *item = new MBasicListItem(MBasicListItem::ItemStyle(style));
        item->setTitle("Avatar");
        item->setSubtitle("Off");
        item->imageWidget()->setImage("icon-m-service-quibo");
        item->imageWidget()->setStyleName("CommonMainIcon");
        f.scene.addItem(item);
        item->setGeometry(QRectF(QPointF(0, 0), QSizeF(600, item->effectiveSizeHint(Qt::PreferredSize).height())));
        // Layouts normally wait for an event; activating now makes the geometries read below
        // current.
        item->layout()->activate();
        QCOMPARE(item->imageWidget()->isVisible(), icon);
        QCOMPARE(item->subtitleLabelWidget()->isVisible(), subtitle);
        const QRectF title = item->titleLabelWidget()->geometry();
        if (icon)
            QVERIFY(title.left() >= item->imageWidget()->geometry().right());
        if (subtitle)
            QVERIFY(item->subtitleLabelWidget()->geometry().top() >= title.bottom());
        QSignalSpy clicked(item, &MBasicListItem::clicked);
        // A tap on the title label is the row's tap.
        f.click(item->titleLabelWidget());
        QCOMPARE(clicked.count(), 1);
    }

    void comboBoxPicksFromItsPopup()
    {
        SceneFixture f;
        QVERIFY(f.active);
        auto *combo = new MComboBox;
        combo->setTitle("Gender");
        combo->addItems(QStringList() << "" << "Male" << "Female");
        // Adding entries selects none of them, not even the empty first one.
        QCOMPARE(combo->currentIndex(), -1);
        f.scene.addItem(combo);
        combo->setGeometry(QRectF(0, 0, 400, 88));
        QSignalSpy changed(combo, &MComboBox::currentIndexChanged);
        f.click(combo);
        QVERIFY(combo->isPopupVisible());
        MComboBoxPopup *popup = combo->popup();
        const QRectF entry = popup->entrySceneRect(2);
        QVERIFY(!entry.isEmpty());
        // The popup entry is known only as a scene rectangle, so its centre is mapped to the
        // viewport coordinates that mouseClick expects.
        const QPoint p = f.view.mapFromScene(entry.center());
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, p);
        QVERIFY(!combo->isPopupVisible());
        QCOMPARE(combo->currentIndex(), 2);
        QCOMPARE(combo->currentText(), QString("Female"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 2);
        // A tap beside the list closes it and keeps the choice.
        f.click(combo);
        QVERIFY(combo->isPopupVisible());
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(!combo->isPopupVisible());
        QCOMPARE(combo->currentIndex(), 2);
        QCOMPARE(changed.count(), 1);
    }

    void comboBoxEditsKeepTheCurrentEntry()
    {
        MComboBox combo;
        combo.addItems(QStringList() << "a" << "b" << "c");
        // The spy starts after addItems. Five signals follow: set to 1, shifted to 2 by the
        // insertion, -1 on removal of the current entry, set to 0, and -1 on clear. The ignored
        // index 7 adds none.
        QSignalSpy changed(&combo, &MComboBox::currentIndexChanged);
        combo.setCurrentIndex(1);
        combo.insertItem(0, "z");
        QCOMPARE(combo.currentText(), QString("b"));
        QCOMPARE(combo.currentIndex(), 2);
        combo.setCurrentIndex(7); // out of range: ignored
        QCOMPARE(combo.currentIndex(), 2);
        combo.removeItem(2);
        QCOMPARE(combo.currentIndex(), -1);
        combo.setCurrentIndex(0);
        combo.clear();
        QCOMPARE(combo.count(), 0);
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(changed.count(), 5);
        QCOMPARE(changed.last().at(0).toInt(), -1);
    }

    void disabledComboBoxDoesNotOpen()
    {
        SceneFixture f;
        auto *combo = new MComboBox;
        combo->addItem("only");
        f.scene.addItem(combo);
        combo->setGeometry(QRectF(0, 0, 400, 88));
        // The same tap opens an enabled combo box of this geometry in the popup test.
        combo->setEnabled(false);
        f.click(combo);
        QVERIFY(!combo->isPopupVisible());
    }
};

QTEST_MAIN(TestMList)
#include "tst_mlist.moc"
