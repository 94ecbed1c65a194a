/*
 * Checks where grid and linear policies place their items, and which items are shown when the
 * policy of a layout changes. A test builds boxes on a new form, adds them to one or more policies
 * of one layout, resizes the form and calls settle() before it reads geometries. An item may
 * belong to several policies yet counts once in the layout, and an item missing from the active
 * policy is hidden. The orientation that selects between landscape and portrait policies is shared
 * state, so it is reset around each test.
 */
#include "mlabel.h"
#include "mlayout.h"
#include "mnamespace.h"

#include <QGraphicsWidget>
#include <QTest>
#include <memory>

namespace {
// A plain item of a fixed preferred size that may grow.
QGraphicsWidget *box(qreal w, qreal h, QGraphicsItem *parent = nullptr)
{
    // The tests leave the parent null. Adding the item to a layout makes it a child of the form,
    // which then deletes it.
    auto *b = new QGraphicsWidget(parent);
    b->setPreferredSize(w, h);
    // The minimum is half the preferred size and no maximum is set, so a policy is free to stretch
    // the box beyond its preferred size.
    b->setMinimumSize(w / 2, h / 2);
    return b;
}

void settle(QGraphicsWidget *form)
{
    // Layout changes post events. Running these first and then activating the layout makes the
    // geometries final before a test reads them.
    QCoreApplication::processEvents();
    form->layout()->activate();
}
} // namespace

class TestMLayout : public QObject
{
    Q_OBJECT

    std::unique_ptr<QGraphicsWidget> form;

private Q_SLOTS:
    void init()
    {
        // Set before the form exists, so a new layout starts out in landscape.
        MOrientationTracker::instance()->setOrientation(M::Landscape);
        form.reset(new QGraphicsWidget);
        form->setLayoutDirection(Qt::LeftToRight);
    }
    void cleanup()
    {
        // The form goes first, so that resetting the orientation finds no layout of this test left
        // to switch.
        form.reset();
        MOrientationTracker::instance()->setOrientation(M::Landscape);
    }

    void gridPlacesItemsInTheirCells_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::newRow("landscape") << int(M::Landscape);
        QTest::newRow("portrait") << int(M::Portrait);
    }

    // The sign-in form: two labels over two fields, side by side or stacked.
    void gridPlacesItemsInTheirCells()
    {
        QFETCH(int, orientation);
        auto *layout = new MLayout(form.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *landscape = new MGridLayoutPolicy(layout);
        auto *portrait = new MGridLayoutPolicy(layout);
        layout->setLandscapePolicy(landscape);
        layout->setPortraitPolicy(portrait);
        QGraphicsWidget *nameLabel = box(100, 40), *nameEdit = box(100, 40), *passLabel = box(100, 40),
                        *passEdit = box(100, 40);
        // The numbers are row, column, row span and column span. Landscape uses four columns, with
        // fields over columns 0 to 1 and 2 to 3. Portrait uses two columns and four rows. A label
        // takes the first of the two columns its field covers.
        landscape->addItem(nameLabel, 0, 0, 1, 1);
        landscape->addItem(nameEdit, 1, 0, 1, 2);
        landscape->addItem(passLabel, 0, 2, 1, 1);
        landscape->addItem(passEdit, 1, 2, 1, 2);
        portrait->addItem(nameLabel, 0, 0, 1, 1);
        portrait->addItem(nameEdit, 1, 0, 1, 2);
        portrait->addItem(passLabel, 2, 0, 1, 1);
        portrait->addItem(passEdit, 3, 0, 1, 2);
        // Eight calls added four different widgets. The layout counts widgets, not their places in
        // the policies.
        QCOMPARE(layout->count(), 4);
        // Switched after both policies are filled, so the layout has to pick the matching policy
        // on the change itself.
        MOrientationTracker::instance()->setOrientation(M::Orientation(orientation));
        MAbstractLayoutPolicy *expected = orientation == M::Landscape ? static_cast<MAbstractLayoutPolicy *>(landscape)
                                                                      : portrait;
        QCOMPARE(layout->policy(), expected);
        form->resize(800, 400);
        settle(form.get());
        const QRectF nl = nameLabel->geometry(), ne = nameEdit->geometry(), pl = passLabel->geometry(),
                     pe = passEdit->geometry();
        // Labels above their fields; a field starts where its label starts.
        QCOMPARE(ne.left(), nl.left());
        QCOMPARE(pe.left(), pl.left());
        QVERIFY(ne.top() >= nl.bottom());
        QVERIFY(pe.top() >= pl.bottom());
        // The label spans one column and the field two, so the label must come out narrower.
        QVERIFY(nl.width() < ne.width());
        if (orientation == M::Landscape) {
            // Two columns of fields sharing the width.
            QCOMPARE(nl.left(), 0.0);
            QCOMPARE(pl.left(), ne.right());
            QCOMPARE(pe.right(), 800.0);
            // The fields start at 0, meet without a gap and end at 800, so equal widths mean 400
            // each.
            QCOMPARE(ne.width(), pe.width());
            QCOMPARE(pl.top(), nl.top());
            QCOMPARE(pe.top(), ne.top());
        } else {
            // One column: every item at the left edge, fields the full width.
            QCOMPARE(pl.left(), 0.0);
            QCOMPARE(ne.width(), 800.0);
            QCOMPARE(pe.width(), 800.0);
            QVERIFY(pl.top() >= ne.bottom());
        }
    }

    void orientationSwitchesVisibleItems()
    {
        auto *layout = new MLayout(form.get());
        auto *landscape = new MLinearLayoutPolicy(layout, Qt::Horizontal);
        auto *portrait = new MLinearLayoutPolicy(layout, Qt::Vertical);
        layout->setLandscapePolicy(landscape);
        layout->setPortraitPolicy(portrait);
        QGraphicsWidget *both = box(50, 50), *onlyWide = box(50, 50), *onlyTall = box(50, 50);
        landscape->addItem(both);
        landscape->addItem(onlyWide);
        portrait->addItem(both);
        portrait->addItem(onlyTall);
        // `both` is in the two policies and counts once, which gives three items from four calls.
        QCOMPARE(layout->count(), 3);
        QVERIFY(both->isVisible() && onlyWide->isVisible());
        // Never shown so far: it belongs to the portrait policy alone, and landscape is active.
        QVERIFY(!onlyTall->isVisible());
        MOrientationTracker::instance()->setOrientation(M::Portrait);
        QVERIFY(both->isVisible() && onlyTall->isVisible());
        QVERIFY(!onlyWide->isVisible());
        form->resize(300, 300);
        settle(form.get());
        QVERIFY(onlyTall->geometry().top() >= both->geometry().bottom());
        // An item its owner hid stays hidden across switches.
        onlyTall->hide();
        // Away and back again, because returning to portrait is the moment when the layout shows
        // that policy's items and could wrongly bring this one back.
        MOrientationTracker::instance()->setOrientation(M::Landscape);
        MOrientationTracker::instance()->setOrientation(M::Portrait);
        QVERIFY(!onlyTall->isVisible());
        QVERIFY(onlyWide->parentItem() == form.get());
    }

    void linearSharesSpareRoom_data()
    {
        QTest::addColumn<int>("direction");
        QTest::newRow("left to right") << int(Qt::LeftToRight);
        QTest::newRow("right to left") << int(Qt::RightToLeft);
    }

    void linearSharesSpareRoom()
    {
        QFETCH(int, direction);
        form->setLayoutDirection(Qt::LayoutDirection(direction));
        auto *layout = new MLayout(form.get());
        // The left and right margins differ on purpose. With equal ones, a layout that mirrored
        // the items but not the margins would pass.
        layout->setContentsMargins(10, 0, 30, 0);
        auto *policy = new MLinearLayoutPolicy(layout, Qt::Horizontal);
        policy->setSpacing(5);
        QGraphicsWidget *a = box(100, 20), *b = box(100, 20);
        // Fixed sizes leave the stretch as the sole taker of spare room.
        a->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        policy->addItem(a);
        // An index of -1 appends, which puts the stretch between a and b; the second number is its
        // factor.
        policy->insertStretch(-1, 1);
        policy->addItem(b);
        form->resize(540, 20);
        settle(form.get());
        // Left to right: a at the start margin, b pushed to the end margin by the stretch.
        QRectF ea(10, 0, 100, 20), eb(410, 0, 100, 20);
        // Left to right, b starts at 540 - 30 - 100 = 410. Mirrored, a starts at 430 and b at 30,
        // so the margin of 30 now lies on the left.
        if (direction == Qt::RightToLeft) {
            // Mirrored, margins included.
            ea = QRectF(540 - 10 - 100, 0, 100, 20);
            eb = QRectF(540 - 410 - 100, 0, 100, 20);
        }
        QCOMPARE(a->geometry(), ea);
        QCOMPARE(b->geometry(), eb);
    }

    void gridMirrorsRightToLeft()
    {
        form->setLayoutDirection(Qt::RightToLeft);
        auto *layout = new MLayout(form.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *grid = new MGridLayoutPolicy(layout);
        QGraphicsWidget *first = box(100, 30), *second = box(100, 30);
        grid->addItem(first, 0, 0);
        grid->addItem(second, 0, 1);
        form->resize(400, 30);
        settle(form.get());
        // Two equal columns share 400, giving 200 each. Right to left, column 0 is the right one
        // and starts at 200.
        QCOMPARE(first->geometry(), QRectF(200, 0, 200, 30));
        QCOMPARE(second->geometry(), QRectF(0, 0, 200, 30));
    }

    void stretchFactorsAndAlignment()
    {
        auto *layout = new MLayout(form.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *policy = new MLinearLayoutPolicy(layout, Qt::Vertical);
        QGraphicsWidget *centred = box(100, 40), *top = box(50, 50), *bottom = box(50, 50);
        policy->addItem(centred, Qt::AlignHCenter);
        policy->insertStretch(-1, 1);
        policy->addItem(top);
        policy->insertStretch(-1, 3);
        policy->addItem(bottom);
        // The three items take 40 + 50 + 50 = 140 of the 540 in height, and the stretches divide
        // the rest 1 to 3.
        form->resize(300, 540);
        settle(form.get());
        // Aligned: its own width, in the middle; others fill the width.
        QCOMPARE(centred->geometry(), QRectF(100, 0, 100, 40));
        QCOMPARE(top->geometry().width(), 300.0);
        // 400 spare: 100 above the middle item, 300 below it.
        QCOMPARE(top->geometry().top(), 140.0);
        // 140 + 50 + 300 = 490, and the item's own 50 ends exactly at the form's lower edge.
        QCOMPARE(bottom->geometry().top(), 490.0);
    }

    void nestedLayoutIsLaidOutAndHiddenWithIt()
    {
        auto *outer = new MLayout(form.get());
        outer->setContentsMargins(0, 0, 0, 0);
        auto *column = new MLinearLayoutPolicy(outer, Qt::Vertical);
        // Neither policy is tied to an orientation; the test switches between them with
        // activate().
        auto *other = new MLinearLayoutPolicy(outer, Qt::Vertical);
        // Created without a parent. It gets its place when it is added to `column` below.
        auto *inner = new MLayout;
        inner->setContentsMargins(0, 0, 0, 0);
        auto *row = new MLinearLayoutPolicy(inner, Qt::Horizontal);
        QGraphicsWidget *left = box(100, 30), *right = box(100, 30), *below = box(100, 30);
        row->addItem(left);
        row->addItem(right);
        column->addItem(inner);
        column->addItem(below);
        // In both outer policies, so it must stay visible through the switch while the nested
        // items disappear.
        other->addItem(below);
        // A layout is not a graphics item and cannot be a parent in the scene, so the items of the
        // nested layout become children of the form itself.
        QCOMPARE(left->parentItem(), form.get());
        form->resize(400, 200);
        settle(form.get());
        QCOMPARE(left->geometry().topLeft(), QPointF(0, 0));
        // The row fills the outer width of 400, and its two equal boxes get 200 each.
        QCOMPARE(left->geometry().width(), 200.0);
        QCOMPARE(right->geometry().left(), 200.0);
        QCOMPARE(right->geometry().width(), 200.0);
        QCOMPARE(below->geometry().top(), left->geometry().bottom());
        QCOMPARE(below->geometry().bottom(), 200.0);
        // The nested layout's items go with it when the outer policy changes.
        other->activate();
        QVERIFY(!left->isVisible() && !right->isVisible());
        QVERIFY(below->isVisible());
        column->activate();
        QVERIFY(left->isVisible() && right->isVisible());
    }

    void deletedItemLeavesLayout()
    {
        auto *layout = new MLayout(form.get());
        auto *a = new MLinearLayoutPolicy(layout, Qt::Vertical);
        auto *b = new MGridLayoutPolicy(layout);
        QGraphicsWidget *item = box(10, 10), *keep = box(10, 10);
        a->addItem(item);
        a->addItem(keep);
        b->addItem(item, 0, 0);
        // Deleted while two policies refer to it. The layout and both policies must forget it, or
        // the next activation would touch a dead item.
        delete item;
        QCOMPARE(layout->count(), 1);
        QCOMPARE(a->count(), 1);
        QCOMPARE(b->count(), 0);
        // Removing the last reference releases the item from the layout.
        a->removeItem(keep);
        // `keep` was in policy a alone, so the layout lets go of it. It is released and not
        // deleted, as the next line still reads it.
        QCOMPARE(layout->count(), 0);
        QVERIFY(keep->isVisible());
    }

    void wrappedLabelGetsHeightForItsWidth()
    {
        auto *layout = new MLayout(form.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *policy = new MLinearLayoutPolicy(layout, Qt::Vertical);
        auto *label = new MLabel(QStringLiteral("a long description that has to wrap over several lines when narrow"));
        label->setWordWrap(true);
        label->setWrapMode(QTextOption::WordWrap);
        QGraphicsWidget *after = box(50, 20);
        policy->addItem(label);
        policy->addItem(after);
        // With no width given, the hint is that of the text on a single line. A third of its width
        // then forces at least three lines.
        const qreal oneLine = label->effectiveSizeHint(Qt::PreferredSize).height();
        const qreal narrow = label->effectiveSizeHint(Qt::PreferredSize).width() / 3;
        // Asked of the form and not of the label, so the width has to pass down through the layout
        // and its policy, and the label's greater height has to come back up.
        const QSizeF hint = form->effectiveSizeHint(Qt::PreferredSize, QSizeF(narrow, -1));
        QVERIFY(hint.height() > 2 * oneLine);
        // The form gets exactly the height it asked for. The label must receive its wrapped height
        // from that, with the box directly below it.
        form->resize(narrow, hint.height());
        settle(form.get());
        QVERIFY(label->geometry().height() > 2 * oneLine);
        QCOMPARE(after->geometry().top(), label->geometry().bottom());
    }
};

QTEST_MAIN(TestMLayout)
#include "tst_mlayout.moc"
