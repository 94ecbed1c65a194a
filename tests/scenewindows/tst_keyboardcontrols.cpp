// The toolkit's controls used with the keyboard alone, keys sent to the
// window as a user types them: rows, choice lists, a page's cancel action,
// the first field of a page, and the focus frame that only keyboard use shows.

#include <QAccessible>
#include <QGraphicsLinearLayout>
#include <QPointer>
#include <QtTest>

#include "maction.h"
#include "mapplicationwindow.h"
#include "mbutton.h"
#include "mcombobox.h"
#include "mlabel.h"
#include "minputmethodstate.h"
#include "mlistitem.h"
#include "mpannableviewport.h"
#include "mscenemanager.h"
#include "msheet.h"
#include "mtextedit.h"
#include "uidriver.h"

#include "columnpage.h"

namespace {
// Tests refer to entries by index, so the order matters: Finland is 1, France 2, Germany 3, Sweden
// 4, Switzerland 5, United Kingdom 6, United States 7. The shared first letters (two with F, two
// with Sw, two with United) are what the type-ahead rows rely on; adding or moving a name shifts
// the expected numbers in both choice list tables.
const QStringList countries{QString(),       "Finland", "France",         "Germany",
                            "Sweden",        "Switzerland", "United Kingdom", "United States"};
}

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per table row, with init() before and cleanup()
// after each run. Pages are locals of the test slots, so they are gone before cleanup() deletes
// the window they appeared on.
class TestKeyboardControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rowTakesFocusAndKeys_data();
    void rowTakesFocusAndKeys();
    void disabledRowSaysWhy_data();
    void disabledRowSaysWhy();
    void choiceListByKeys_data();
    void choiceListByKeys();
    void choiceListLeftByTab();
    void choiceEntriesForScreenReader_data();
    void choiceEntriesForScreenReader();
    void escapeRunsTheCancelAction();
    void firstEmptyFieldHasTheFocus_data();
    void firstEmptyFieldHasTheFocus();
    void focusFrameOnlyAfterKeys();
    void focusBackScrollsOnlyAfterKeys_data();
    void focusBackScrollsOnlyAfterKeys();
    void focusBackAfterStackedSheets_data();
    void focusBackAfterStackedSheets();
    void tappedRowHalfInSightStays();
    void screenReaderSeesOnlyTheSheet();
    void actingHandsTheFieldOver_data();
    void actingHandsTheFieldOver();

private:
    // Asks the scene and not a widget, so a test also notices focus that went somewhere
    // unexpected. It is null when no item has the focus, which firstEmptyFieldHasTheFocus()
    // compares against.
    QGraphicsItem *focused() const { return window->scene()->focusItem(); }
    void keys(const QString &sequence);

    // Becomes null by itself if the window is destroyed during a test, so cleanup() then deletes a
    // null pointer and not a dangling one.
    QPointer<MApplicationWindow> window;
    // Owned by this class: made in init() for the current window and deleted in cleanup().
    UiDriver *ui = nullptr;
};

void TestKeyboardControls::initTestCase()
{
    // Set once here, ahead of the first init(), so that the variable is already in the environment
    // when the first window is made.
    qputenv("M_NO_ANIMATIONS", "1");
}

// A new window for each table row keeps focus, open lists and the state of the focus frame from
// leaking out of one row into the next.
void TestKeyboardControls::init()
{
    window = new MApplicationWindow;
    ui = new UiDriver(window);
    UI_VERIFY(*ui, showWindow());
}

void TestKeyboardControls::cleanup()
{
    // The driver was built on the window, so it goes first and never outlives it.
    delete ui;
    delete window.data();
    // The input method state is a single shared object that outlives the window. A panel left open
    // by one test would make the check for a hidden panel in firstEmptyFieldHasTheFocus() fail in
    // a later row.
    MInputMethodState::instance()->closeSoftwareInputPanel();
}

// Blank-separated keys: named keys ("Down", "Return", ...) or text typed as it is.
void TestKeyboardControls::keys(const QString &sequence)
{
    // Names match by exact case, and a word not in this table is typed letter by letter: "Tab" or
    // "down" would arrive as text. Add a key here before using its name in a sequence.
    static const QHash<QString, Qt::Key> named{
        {"Up", Qt::Key_Up},         {"Down", Qt::Key_Down},     {"Home", Qt::Key_Home},
        {"End", Qt::Key_End},       {"PageDown", Qt::Key_PageDown}, {"Return", Qt::Key_Return},
        {"Space", Qt::Key_Space},   {"Escape", Qt::Key_Escape}, {"Enter", Qt::Key_Enter}};
    // An empty sequence gives no parts and sends nothing, which the table rows without keys rely
    // on. Since blanks separate the parts, a typed blank has to be written as "Space".
    for (const QString &k : sequence.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (named.contains(k))
            ui->pressKey(named.value(k));
        else
            QTest::keyClicks(window, k);
    }
}

void TestKeyboardControls::rowTakesFocusAndKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// The row stands between two buttons with a disabled row after it, so one Tab from the first
// button must land on the row and one more must skip the disabled row and reach the last button.
void TestKeyboardControls::rowTakesFocusAndKeys()
{
    QFETCH(int, key);
    ColumnPage page;
    auto *before = page.add(new MButton(QStringLiteral("Before")));
    auto *row = page.add(new MBasicListItem);
    row->setTitle(QStringLiteral("Edit profile"));
    auto *disabled = page.add(new MBasicListItem);
    disabled->setTitle(QStringLiteral("Blocked contacts"));
    disabled->setEnabled(false);
    auto *after = page.add(new MButton(QStringLiteral("After")));
    page.appear(window);
    QVERIFY(ui->waitForIdle());
    QSignalSpy clicked(row, &MListItem::clicked);
    QSignalSpy disabledClicked(disabled, &MListItem::clicked);

    UI_VERIFY(*ui, tabTo(before));
    UI_VERIFY(*ui, pressKey(Qt::Key_Tab));
    QCOMPARE(focused(), row);
    QVERIFY(row->isFocusShown());
    // The key travels through the table as an int and is turned back into a Qt::Key here.
    UI_VERIFY(*ui, pressKey(Qt::Key(key)));
    QCOMPARE(clicked.count(), 1);
    // A disabled row is passed by.
    UI_VERIFY(*ui, pressKey(Qt::Key_Tab));
    QCOMPARE(focused(), after);
    QCOMPARE(disabledClicked.count(), 0);

    // A screen reader presses and focuses it as well.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(row);
    QCOMPARE(iface->role(), QAccessible::ListItem);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Edit profile"));
    QVERIFY(iface->state().focusable);
    QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The spy still holds the click made by the key, so the accessible press makes it two.
    QCOMPARE(clicked.count(), 2);
    // The focus was on the last button by now, so finding it on the row proves that the action
    // moved it.
    iface->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    QCOMPARE(focused(), row);
    // This disabled row was given no reason, so it offers no action at all. With a reason it would
    // offer a press, as disabledRowSaysWhy() checks.
    QVERIFY(QAccessible::queryAccessibleInterface(disabled)->actionInterface()->actionNames().isEmpty());
}

void TestKeyboardControls::disabledRowSaysWhy_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("enabled");
    // The text steers the test: its ending "switch" picks the switch inside the row as target, its
    // beginning "tap" or "press" picks the gesture, and anything else becomes a drag. "tap under
    // list" also begins with "tap", so it makes the same click after the list has been opened.
    QTest::addColumn<QString>("how");
    // How many times unavailableTapped must be emitted on the row, also when the gesture was made
    // on the switch inside it.
    QTest::addColumn<int>("told");
    const QString offline = QStringLiteral("Not available while offline");
    QTest::newRow("tap") << offline << false << "tap" << 1;
    QTest::newRow("tap on its switch") << offline << false << "tap switch" << 1;
    QTest::newRow("screen reader press") << offline << false << "press" << 1;
    QTest::newRow("screen reader press on its switch") << offline << false << "press switch" << 1;
    QTest::newRow("a pan starting on it") << offline << false << "drag" << 0;
    QTest::newRow("a finger sliding along it") << offline << false << "slide" << 0;
    QTest::newRow("tap while an open list covers it") << offline << false << "tap under list" << 0;
    QTest::newRow("no reason given, tap") << "" << false << "tap" << 0;
    // The reason is set here although the row is enabled: it must stay unsaid, and the tap must
    // count as an ordinary click.
    QTest::newRow("enabled, tap") << offline << true << "tap" << 0;
}

// A disabled row with a reason says so when the user tries it; anything else
// that the finger does stays as it was.
void TestKeyboardControls::disabledRowSaysWhy()
{
    QFETCH(QString, reason);
    QFETCH(bool, enabled);
    QFETCH(QString, how);
    QFETCH(int, told);
    ColumnPage page;
    auto *choice = page.add(new MComboBox);
    choice->setTitle(QStringLiteral("Country"));
    choice->addItems(countries);
    auto *row = page.add(new MBasicListItem(MBasicListItem::TitleWithSubtitle));
    row->setTitle(QStringLiteral("Call forwarding"));
    row->setSubtitle(QStringLiteral("Disabled"));
    auto *toggle = new MButton(row);
    // Checkable, so that a tap which got through to the switch in spite of the disabled row would
    // show in isChecked().
    toggle->setCheckable(true);
    toggle->setViewType(QStringLiteral("switch"));
    toggle->resize(60, 30);
    // Disabling a graphics item disables its children too, so the switch needs no call of its own.
    row->setEnabled(enabled);
    row->setUnavailableReason(reason);
    page.appear(window);
    QVERIFY(ui->waitForIdle());
    QSignalSpy tapped(row, &MWidgetController::unavailableTapped);
    QSignalSpy clicked(row, &MListItem::clicked);

    if (how == "tap under list") {
        choice->showPopup();
        QVERIFY(choice->isPopupVisible());
    }
    // The cast gives both branches of the conditional one common type.
    QGraphicsWidget *target = how.endsWith(QLatin1String("switch")) ? static_cast<QGraphicsWidget *>(toggle) : row;
    if (how.startsWith(QLatin1String("tap"))) {
        // The click is sent to the view's viewport and not to the item, so the scene decides what
        // lies on top at that point. The case with the open list depends on this.
        const QPoint at = window->mapFromScene(target->sceneBoundingRect().center());
        QTest::mouseClick(window->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    } else if (how.startsWith(QLatin1String("press"))) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(target);
        QVERIFY(iface->state().disabled);
        // The reason was set on the row alone, yet the description of the switch must contain it
        // too, so that a screen reader standing on the switch can tell why it does nothing.
        QVERIFY(iface->text(QAccessible::Description).contains(reason));
        // The press is the one action offered: an element that is disabled but has a reason can be
        // asked for it, and nothing else.
        QCOMPARE(iface->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        // A drag of 60 upwards stands for panning the page, one of 40 sideways for a finger
        // sliding along the row. Neither is a try at using the row, so both expect no message.
        UI_VERIFY(*ui, drag(row, how == "drag" ? QPoint(0, -60) : QPoint(40, 0)));
    }
    QCOMPARE(tapped.count(), told);
    // Of all the table rows, the enabled one alone expects a click; a disabled row that tells its
    // reason must not emit clicked as well.
    QCOMPARE(clicked.count(), enabled && how == "tap" ? 1 : 0);
    QVERIFY(!toggle->isChecked());
    if (how == "tap under list")
        QVERIFY(!choice->isPopupVisible() || choice->currentIndex() == -1);
    // A disabled row says nothing of a reason it was not given.
    if (!enabled && reason.isEmpty())
        QVERIFY(QAccessible::queryAccessibleInterface(row)->actionInterface()->actionNames().isEmpty());
}

void TestKeyboardControls::choiceListByKeys_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("chosen");
    QTest::newRow("Down, Return") << 1 << "Down Return" << 2;
    // Space chooses here because no search text came before it: from 1 the keys go to 2, 3 and
    // back to 2, which is then taken.
    QTest::newRow("Down twice, Up, Space") << 1 << "Down Down Up Space" << 2;
    QTest::newRow("Up at the top stays") << 0 << "Up Up Enter" << 0;
    QTest::newRow("End, Return") << 1 << "End Return" << 7;
    QTest::newRow("Home, Return") << 4 << "Home Return" << 0;
    // From 5 the first PageDown may already reach the last entry; the second shows that the move
    // is cut off at 7 and does not wrap to the top.
    QTest::newRow("PageDown stops at the end") << 5 << "PageDown PageDown Return" << 7;
    QTest::newRow("Escape keeps the choice") << 3 << "Down Escape" << 3;
    // The two letters are one search text: "sw" fits Sweden at 4 before Switzerland at 5. The next
    // row needs the third letter to get to 5.
    QTest::newRow("first letters") << 1 << "sw Return" << 4;
    QTest::newRow("first letters, any case") << 1 << "SWI Return" << 5;
    // A repeated letter is not read as the search text "ff": the first f goes from 0 to Finland at
    // 1, the second on to France at 2.
    QTest::newRow("same letter again goes on") << 0 << "f f Return" << 2;
    // The search starts after the current entry and wraps: from France at 2 no further name begins
    // with F, so it comes round to Finland at 1.
    QTest::newRow("same letter comes round") << 2 << "f Return" << 1;
    // Within a search text Space is a character and does not choose. "united s" passes United
    // Kingdom at 6 and ends on United States at 7.
    QTest::newRow("a blank within a name") << 0 << "united Space s Return" << 7;
    QTest::newRow("no such entry stays") << 3 << "q Return" << 3;
}

void TestKeyboardControls::choiceListByKeys()
{
    QFETCH(int, current);
    QFETCH(QString, keys);
    QFETCH(int, chosen);
    ColumnPage page;
    auto *choice = page.add(new MComboBox);
    choice->setTitle(QStringLiteral("Country"));
    choice->addItems(countries);
    choice->setCurrentIndex(current);
    page.add(new MButton(QStringLiteral("Next")));
    page.appear(window);
    QVERIFY(ui->waitForIdle());

    // The box is reached by Tab and not by setting the focus in code, because the last check
    // expects the focus frame, which belongs to keyboard use.
    UI_VERIFY(*ui, tabTo(choice));
    UI_VERIFY(*ui, pressReturn());
    QVERIFY(choice->isPopupVisible());
    // The open list is the scene's active panel and has the keys.
    QCOMPARE(window->scene()->activePanel(), choice->popup());
    QCOMPARE(focused(), choice->popup());
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(choice->popup());
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Country"));
    QCOMPARE(list->text(QAccessible::Value), countries.at(current));

    // The local variable keys hides the member function of that name, hence the explicit this.
    this->keys(keys);
    // The list may close a little after the key, so this waits for it; the index and the focus are
    // read once it has gone.
    UI_TRY_VERIFY(!choice->isPopupVisible());
    QCOMPARE(choice->currentIndex(), chosen);
    // The keys go back to the box.
    QCOMPARE(focused(), choice);
    QVERIFY(choice->isFocusShown());
}

void TestKeyboardControls::choiceListLeftByTab()
{
    ColumnPage page;
    auto *choice = page.add(new MComboBox);
    choice->setTitle(QStringLiteral("Gender"));
    choice->addItems({QString(), "Male", "Female"});
    auto *next = page.add(new MButton(QStringLiteral("Next")));
    page.appear(window);
    QVERIFY(ui->waitForIdle());
    UI_VERIFY(*ui, tabTo(choice));
    UI_VERIFY(*ui, pressKey(Qt::Key_Space));
    QVERIFY(choice->isPopupVisible());
    UI_VERIFY(*ui, pressKey(Qt::Key_Down));
    UI_VERIFY(*ui, pressKey(Qt::Key_Tab));
    UI_TRY_VERIFY(!choice->isPopupVisible());
    // Down had moved the highlight, but leaving by Tab takes nothing over: the index stays -1, as
    // it was before the list opened.
    QCOMPARE(choice->currentIndex(), -1);
    // One Tab both closes the list and moves on to the button after the box; the user need not
    // press it twice.
    QCOMPARE(focused(), next);
    UI_VERIFY(*ui, pressKey(Qt::Key_Tab, Qt::ShiftModifier));
    QCOMPARE(focused(), choice);

    // A screen reader opens it by its action, as a tap does.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(choice);
    QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(choice->isPopupVisible());
    UI_VERIFY(*ui, pressKey(Qt::Key_Escape));
    UI_TRY_VERIFY(!choice->isPopupVisible());
}

void TestKeyboardControls::choiceEntriesForScreenReader_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("keys");
    // The entry that the keys are on when the sequence ends, kept apart from "current" because
    // moving through the list does not choose. With 1 and "Down Down" the highlight is on 3 while
    // 1 is still the chosen one.
    QTest::addColumn<int>("onKeys");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("picked");
    QTest::newRow("press another entry") << 1 << "" << 1 << "press" << 3;
    QTest::newRow("keys move, press the one they are on") << 1 << "Down Down" << 3 << "press" << 3;
    QTest::newRow("press the current one") << 4 << "Up" << 3 << "press" << 4;
    QTest::newRow("press an entry scrolled away") << 0 << "" << 0 << "press" << 7;
    // Without a current entry one Down is expected to reach entry 1, as if the highlight had
    // started on 0.
    QTest::newRow("nothing current, press") << -1 << "Down" << 1 << "press" << 2;
    QTest::newRow("tap where the entry is read") << 2 << "Down" << 3 << "tap" << 1;
}

// The open list as a screen reader walks it: one item per entry, named by
// its text, lying where it is drawn, the chosen one selected, the one the
// keys are on focused; pressing one chooses it as a tap does.
void TestKeyboardControls::choiceEntriesForScreenReader()
{
    QFETCH(int, current);
    QFETCH(QString, keys);
    QFETCH(int, onKeys);
    QFETCH(QString, how);
    QFETCH(int, picked);
    ColumnPage page;
    auto *choice = page.add(new MComboBox);
    choice->setTitle(QStringLiteral("Country"));
    choice->addItems(countries);
    choice->setCurrentIndex(current);
    page.appear(window);
    QVERIFY(ui->waitForIdle());
    UI_VERIFY(*ui, tabTo(choice));
    UI_VERIFY(*ui, pressReturn());
    QVERIFY(choice->isPopupVisible());
    this->keys(keys);
    MComboBoxPopup *popup = choice->popup();
    QCOMPARE(popup->highlightedEntry(), onKeys);

    QAccessibleInterface *list = nullptr;
    // The list is looked for by walking down from the window. Querying its interface directly
    // would succeed even if a screen reader had no way to reach it.
    for (QAccessibleInterface *i : accessibleTree(window)) {
        if (i->object() == popup)
            list = i;
    }
    QVERIFY2(list, "the open list is not in the window's tree");
    QCOMPARE(list->childCount(), countries.size());
    QCOMPARE(list->focusChild(), list->child(onKeys));
    for (int i = 0; i < countries.size(); ++i) {
        QAccessibleInterface *entry = list->child(i);
        QVERIFY(entry);
        QCOMPARE(entry->parent(), list);
        // Parent, child and index must agree in both directions, since a screen reader moves
        // between neighbours by asking for the index and then the child beside it.
        QCOMPARE(list->indexOfChild(entry), i);
        QCOMPARE(entry->role(), QAccessible::ListItem);
        QCOMPARE(entry->text(QAccessible::Name), countries.at(i));
        // Selected follows the chosen entry and focused follows the keys. For current 4 and the
        // key Up, entry 4 is selected while entry 3 is focused.
        QCOMPARE(bool(entry->state().selected), i == current);
        QCOMPARE(bool(entry->state().focused), i == onKeys);
        QVERIFY(entry->actionInterface());
        QVERIFY(entry->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        const QRectF drawn = popup->entrySceneRect(i);
        // An entry scrolled out of the list has an empty rectangle. It stays in the tree and can
        // be pressed, but must be marked invisible, and there is no point on the screen at which
        // to look for it.
        QCOMPARE(bool(entry->state().invisible), drawn.isEmpty());
        if (!drawn.isEmpty()) {
            // Accessibility works in screen coordinates, so the middle of the entry goes from the
            // scene to the viewport and from there to the screen before childAt() is asked.
            const QPoint middle = window->viewport()->mapToGlobal(window->mapFromScene(drawn.center()));
            QCOMPARE(list->childAt(middle.x(), middle.y()), entry);
        }
    }

    if (how == "press") {
        list->child(picked)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        // Where the reader says the entry is, a finger chooses it.
        const QPoint at = window->viewport()->mapFromGlobal(list->child(picked)->rect().center());
        QTest::mousePress(window->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(window->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    UI_TRY_VERIFY(!choice->isPopupVisible());
    QCOMPARE(choice->currentIndex(), picked);
    QCOMPARE(focused(), choice);
    QCOMPARE(QAccessible::queryAccessibleInterface(choice)->text(QAccessible::Value), countries.at(picked));
}

void TestKeyboardControls::escapeRunsTheCancelAction()
{
    // A page underneath, so that the page under test is opened on top of another one.
    ColumnPage first(QStringLiteral("Settings"));
    first.appear(window);
    ColumnPage page(QStringLiteral("Edit profile"));
    // With the navigation bar hidden, the cancel action has to work from Escape without help from
    // that bar.
    page.setComponentsDisplayMode(MApplicationPage::NavigationBar, MApplicationPageModel::Hide);
    page.add(new MTextEdit(MTextEditModel::SingleLine));
    auto *cancel = new MAction(QStringLiteral("Cancel"), &page);
    cancel->setLocation(MAction::ToolBarLocation);
    page.addAction(cancel);
    page.setCancelAction(cancel);
    page.appear(window);
    QVERIFY(ui->waitForIdle());
    QSignalSpy cancelled(cancel, &QAction::triggered);

    // Escape must respect a disabled action. It is enabled again afterwards, and the count of
    // exactly one shows that the earlier key was not kept and run late.
    cancel->setEnabled(false);
    UI_VERIFY(*ui, pressKey(Qt::Key_Escape));
    QCOMPARE(cancelled.count(), 0);
    cancel->setEnabled(true);
    UI_VERIFY(*ui, pressKey(Qt::Key_Escape));
    QCOMPARE(cancelled.count(), 1);
}

void TestKeyboardControls::firstEmptyFieldHasTheFocus_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QStringList>("texts");
    // Index of the field that must have the focus, or -1 when no item at all may have it.
    QTest::addColumn<int>("expected");
    QTest::newRow("all empty: the first") << true << QStringList{"", ""} << 0;
    QTest::newRow("first filled: the second") << true << QStringList{"anna", ""} << 1;
    QTest::newRow("all filled: none") << true << QStringList{"anna", "secret"} << -1;
    QTest::newRow("not asked for: none") << false << QStringList{"", ""} << -1;
}

void TestKeyboardControls::firstEmptyFieldHasTheFocus()
{
    QFETCH(bool, on);
    QFETCH(QStringList, texts);
    QFETCH(int, expected);
    ColumnPage page;
    // A button ahead of the fields, which can take the focus but is no field: the search for the
    // first empty one must step over it.
    page.add(new MButton(QStringLiteral("Help")));
    QList<MTextEdit *> edits;
    for (const QString &text : texts)
        edits << page.add(new MTextEdit(MTextEditModel::SingleLine, text));
    page.setFocusFirstEmptyField(on);
    page.appear(window);
    QVERIFY(ui->waitForIdle());
    QCOMPARE(focused(), expected < 0 ? nullptr : edits.at(expected));
    if (expected >= 0) {
        // The software keyboard waits for a tap: it would cover the page unasked.
        QVERIFY(!MInputMethodState::instance()->isSoftwareInputPanelVisible());
        // Sent to the window and not to the field, so the text arrives in the right place only if
        // the field really has the keyboard focus.
        QTest::keyClicks(window, QStringLiteral("typed"));
        QCOMPARE(edits.at(expected)->text(), texts.at(expected) + QStringLiteral("typed"));
        UI_VERIFY(*ui, click(edits.at(expected)));
        QVERIFY(MInputMethodState::instance()->isSoftwareInputPanelVisible());
    }
}

// Having the focus and showing its frame are separate states. A tap gives a button the first
// without the second, and the next Tab brings both to its neighbour.
void TestKeyboardControls::focusFrameOnlyAfterKeys()
{
    ColumnPage page;
    auto *first = page.add(new MButton(QStringLiteral("First")));
    auto *second = page.add(new MButton(QStringLiteral("Second")));
    page.appear(window);
    QVERIFY(ui->waitForIdle());

    UI_VERIFY(*ui, click(first));
    QCOMPARE(focused(), first);
    QVERIFY(!first->isFocusShown());
    UI_VERIFY(*ui, pressKey(Qt::Key_Tab));
    QCOMPARE(focused(), second);
    QVERIFY(second->isFocusShown());
    // A tap puts the frame away again, also from where the keys left the focus.
    UI_VERIFY(*ui, click(page.centralWidget()));
    QVERIFY(!second->isFocusShown());
}

void TestKeyboardControls::focusBackScrollsOnlyAfterKeys_data()
{
    QTest::addColumn<bool>("byKeys");
    QTest::newRow("after taps the page stays") << false;
    QTest::newRow("after keys the focus is brought into view") << true;
}

void TestKeyboardControls::focusBackScrollsOnlyAfterKeys()
{
    QFETCH(bool, byKeys);
    ColumnPage page;
    QList<MButton *> buttons;
    // Twenty buttons are meant to make the page taller than its viewport; the wait for a range
    // above zero confirms it, as without room to pan the test would prove nothing.
    for (int i = 0; i < 20; ++i)
        buttons << page.add(new MButton(QStringLiteral("Button %1").arg(i)));
    page.appear(window);
    QVERIFY(ui->waitForIdle());
    MPannableViewport *viewport = page.pannableViewport();
    UI_TRY_VERIFY(viewport->range().height() > 0);

    MButton *opener = buttons.at(1);
    UI_VERIFY(*ui, click(opener));
    if (byKeys) {
        // Tab and Shift+Tab go from button 1 to button 2 and back. The focus ends where the tap
        // had put it, but the keyboard was used last, which is the one difference between the two
        // table rows.
        UI_VERIFY(*ui, pressKey(Qt::Key_Tab));
        UI_VERIFY(*ui, pressKey(Qt::Key_Tab, Qt::ShiftModifier));
    }
    QCOMPARE(focused(), opener);
    auto *sheet = new MSheet;
    // The sheet destroys itself once dismissed, so its pointer must not be used after dismiss().
    sheet->appear(window, MSceneWindow::DestroyWhenDismissed);
    QVERIFY(ui->waitForIdle());
    // Meanwhile the page was moved down past the opener.
    viewport->setPosition(QPointF(0, viewport->range().height()));
    // Read back from the viewport and not taken from the value requested, so the later comparison
    // is with the position it really took.
    const qreal moved = viewport->position().y();
    // Makes sure that the opener is not wholly in view; otherwise the keyboard case would pass
    // without any scrolling.
    QVERIFY(!viewport->sceneBoundingRect().contains(opener->sceneBoundingRect()));
    sheet->dismiss();
    QVERIFY(ui->waitForIdle());
    QCOMPARE(focused(), opener);
    if (byKeys) {
        QVERIFY(viewport->sceneBoundingRect().contains(opener->sceneBoundingRect()));
        QVERIFY(opener->isFocusShown());
    } else {
        QCOMPARE(viewport->position().y(), moved);
        QVERIFY(!opener->isFocusShown());
    }
}

void TestKeyboardControls::focusBackAfterStackedSheets_data()
{
    QTest::addColumn<bool>("lowerFirst");
    QTest::newRow("the upper sheet goes first") << false;
    QTest::newRow("the lower sheet goes first") << true;
}

// A sheet opened from a sheet (the photo grid, then its cropper): when both
// have gone, in either order, the keys are back on the control that opened
// the first.
void TestKeyboardControls::focusBackAfterStackedSheets()
{
    QFETCH(bool, lowerFirst);
    ColumnPage page;
    QList<MButton *> buttons;
    for (int i = 0; i < 3; ++i)
        buttons << page.add(new MButton(QStringLiteral("Button %1").arg(i)));
    page.appear(window);
    QVERIFY(ui->waitForIdle());
    MButton *opener = buttons.at(1);
    UI_VERIFY(*ui, tabTo(opener));
    auto *lower = new MSheet;
    auto *lowerButton = new MButton(QStringLiteral("Lower"));
    lower->setCentralWidget(lowerButton);
    lower->appear(window, MSceneWindow::DestroyWhenDismissed);
    QVERIFY(ui->waitForIdle());
    // Focus inside the lower sheet means that the upper one opens over a control that will itself
    // disappear. The way back to the opener must then not depend on that button still being there.
    UI_VERIFY(*ui, tabTo(lowerButton));
    auto *upper = new MSheet;
    upper->appear(window, MSceneWindow::DestroyWhenDismissed);
    QVERIFY(ui->waitForIdle());
    QVERIFY(focused() != opener);
    (lowerFirst ? lower : upper)->dismiss();
    // The first sheet has to be gone before the second is dismissed, so that the two orders are
    // really different.
    QVERIFY(ui->waitForIdle());
    (lowerFirst ? upper : lower)->dismiss();
    QVERIFY(ui->waitForIdle());
    QCOMPARE(focused(), opener);
    QVERIFY(opener->isFocusShown());
}

// A tap gives a row the focus; the page must not pan to show all of a row
// that was only half in sight when the user tapped it.
void TestKeyboardControls::tappedRowHalfInSightStays()
{
    ColumnPage page;
    QList<MBasicListItem *> rows;
    for (int i = 0; i < 30; ++i) {
        auto *row = page.add(new MBasicListItem);
        row->setTitle(QStringLiteral("Row %1").arg(i));
        rows << row;
    }
    page.appear(window);
    QVERIFY(ui->waitForIdle());
    MPannableViewport *viewport = page.pannableViewport();
    UI_TRY_VERIFY(viewport->range().height() > 0);
    // Both the viewport and the rows are measured in scene coordinates, so their edges can be
    // compared directly.
    const QRectF sight = viewport->mapRectToScene(viewport->rect());
    MBasicListItem *half = nullptr;
    for (MBasicListItem *row : qAsConst(rows)) {
        const QRectF at = row->mapRectToScene(row->rect());
        // Takes a row that crosses the lower edge with more than 10 units still in sight. With the
        // edge at 400, a row from 380 to 430 qualifies, one from 395 to 445 shows too little, and
        // one ending at 400 is wholly in view.
        if (at.top() < sight.bottom() - 10 && at.bottom() > sight.bottom()) {
            half = row;
            break;
        }
    }
    QVERIFY2(half, "no row stands half in sight");
    const QPointF before = viewport->position();
    UI_VERIFY(*ui, click(half));
    QVERIFY(ui->waitForIdle());
    QVERIFY(half->hasFocus());
    // The focus did move to the row, so an unchanged position shows that gaining it by a tap does
    // not pan the page.
    QCOMPARE(viewport->position(), before);
}

void TestKeyboardControls::screenReaderSeesOnlyTheSheet()
{
    ColumnPage page;
    auto *under = page.add(new MButton(QStringLiteral("Under")));
    page.appear(window);
    auto *sheet = new MSheet;
    auto *layout = new QGraphicsLinearLayout(Qt::Vertical, sheet->centralWidget());
    auto *title = new MLabel(QStringLiteral("Call forwarding"));
    layout->addItem(title);
    auto *save = new MButton(QStringLiteral("Save"));
    layout->addItem(save);
    sheet->appear(window, MSceneWindow::DestroyWhenDismissed);
    QVERIFY(ui->waitForIdle());
    QList<QObject *> reached;
    QAccessibleInterface *sheetNode = nullptr;
    for (QAccessibleInterface *i : accessibleTree(window)) {
        // The pointers are collected for comparison and never followed, so it does not matter
        // which kind of object stands behind an interface.
        reached << i->object();
        if (i->object() == sheet)
            sheetNode = i;
    }
    QVERIFY(sheetNode);
    QCOMPARE(sheetNode->role(), QAccessible::Dialog);
    // The test gives the sheet no name of its own; the expected one is the text of the label at
    // the top of its content.
    QCOMPARE(sheetNode->text(QAccessible::Name), QStringLiteral("Call forwarding"));
    QVERIFY(reached.contains(save));
    // What the sheet covers cannot be used: a screen reader does not offer it.
    QVERIFY(!reached.contains(under));
    sheet->dismiss();
    QVERIFY(ui->waitForIdle());
    // The tree is collected afresh, as the first list describes the window while the sheet was
    // open.
    reached.clear();
    for (QAccessibleInterface *i : accessibleTree(window))
        reached << i->object();
    QVERIFY(reached.contains(under));
}

void TestKeyboardControls::actingHandsTheFieldOver_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("accessible press on a button") << "button";
    QTest::newRow("accessible press on a row") << "row";
    QTest::newRow("accessible press on a choice") << "choice";
}

// Acting on another control must first take the focus from the field, so that lostFocus comes
// before clicked. Typing "olga" leaves stored empty; the press makes the field store "olga", and
// the handler then copies it to seen. In the opposite order seen would stay empty.
void TestKeyboardControls::actingHandsTheFieldOver()
{
    QFETCH(QString, how);
    ColumnPage page;
    auto *edit = page.add(new MTextEdit(MTextEditModel::SingleLine));
    auto *button = page.add(new MButton(QStringLiteral("Sign in")));
    auto *row = page.add(new MBasicListItem);
    row->setTitle(QStringLiteral("Edit profile"));
    auto *choice = page.add(new MComboBox);
    choice->setTitle(QStringLiteral("Who can call me"));
    choice->addItems({"Anyone", "Contacts"});
    page.appear(window);
    QVERIFY(ui->waitForIdle());
    // What a view stores when the field is left, and what it reads on acting.
    QString stored;
    QString seen;
    connect(edit, &MTextEdit::lostFocus, this, [&] { stored = edit->text(); });
    const auto act = [&] { seen = stored; };
    connect(button, &MButton::clicked, this, act);
    connect(row, &MListItem::clicked, this, act);
    connect(choice, &MComboBox::clicked, this, act);

    UI_VERIFY(*ui, type(edit, QStringLiteral("olga")));
    QVERIFY(edit->hasFocus());
    QGraphicsWidget *target = how == "button" ? static_cast<QGraphicsWidget *>(button)
                              : how == "row"  ? static_cast<QGraphicsWidget *>(row)
                                              : static_cast<QGraphicsWidget *>(choice);
    QAccessible::queryAccessibleInterface(target)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(seen, QStringLiteral("olga"));
    QVERIFY(!edit->hasFocus());
    // In the choice case the press has opened the list, which would otherwise still have the keys
    // for the typing below.
    choice->hidePopup();

    // The keyboard's own keys never take the field's focus.
    auto *bar = page.add(new MButton(QStringLiteral("Done")));
    // The opposite case: a button that takes no focus can be clicked while the user goes on typing
    // in the field.
    bar->setFocusPolicy(Qt::NoFocus);
    UI_VERIFY(*ui, type(edit, QStringLiteral("-2")));
    bar->click();
    QVERIFY(edit->hasFocus());
}

// Makes a main() that sets up the application and runs the slots. The class is declared in a
// source file, so its moc output has to be included after it.
QTEST_MAIN(TestKeyboardControls)
#include "tst_keyboardcontrols.moc"
