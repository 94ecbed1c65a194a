// The call forwarding sheet and the blocked contacts page with the keyboard
// alone and with a screen reader: which controls Tab reaches and in which
// order, what the accessible tree says of each, and that keys and accessible
// actions do what a tap does.
#include "settingsfixture.h"
#include "storefixture.h"
#include "uidriver.h"
#include "zephraclient.h"

#include "infobanner.h"

#include "blockedcontactspage.h"
#include "callforwardingitem.h"
#include "drilldownitem.h"
#include "quiboaccounteditwidget.h"
#include "quiboaccounteditwidgetview.h"
#include "quibocallforwardingsheet.h"
#include "quiboaccountsettingsstore.h"

#include "mapplicationwindow.h"
#include "mbasicsheetheader.h"
#include "mbutton.h"
#include "minfobanner.h"
#include "mlist.h"
#include "mlistitem.h"
#include "mtextedit.h"

#include <QAccessible>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace SettingsTest;

namespace {
// initTestCase blocks exactly these roster entries and waits for a list of this size. The tests
// take the order of the rows from the model, not from here.
const QStringList Blocked{QStringLiteral("lena.fischer"), QStringLiteral("mikko.salo"), QStringLiteral("spam.sender")};

QGraphicsWidget *focusedIn(const UiDriver &ui)
{
    // The focus may be on an item that is not a widget; isWidget is what makes the static cast
    // valid, and such an item counts as no focus.
    QGraphicsItem *f = ui.scene()->focusItem();
    return f && f->isWidget() ? static_cast<QGraphicsWidget *>(f) : nullptr;
}

QAccessibleInterface *inTree(QObject *window, QObject *object)
{
    // The search starts at the window, so an object that has an accessible interface of its own
    // but cannot be reached from the window gives nullptr. That is the difference a screen reader
    // would notice.
    for (QAccessibleInterface *i : accessibleTree(window)) {
        if (i->object() == object)
            return i;
    }
    return nullptr;
}

QStringList texts(const QStringList &ids)
{
    QStringList out;
    // Labels and contact names share one list in the test data. Only those that start with "qtn_"
    // are translated: "qtn_quib_unblock" becomes the button's text while "lena.fischer" stays as
    // it is.
    for (const QString &id : ids)
        out << (id.startsWith(QLatin1String("qtn_")) ? qtTrId(id.toLatin1().constData()) : id);
    return out;
}
} // namespace

// All rows of all tests work on one settings window, opened once on one account by initTestCase.
// cleanup brings it back to the settings page after each row, but what a row typed, forwarded or
// staged may still be there for the next. The helpers openSheet and openBlocked lead to the page
// under test, control finds a widget on it and act presses it.
class TestSettingsSubpages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void tabWalk_data();
    void tabWalk();
    void forwardingControls_data();
    void forwardingControls();
    void blockedRowChosen_data();
    void blockedRowChosen();
    // Rows in order: each unblocks one contact for good.
    void unblock_data();
    // Declared last, because its rows change which contacts are to be unblocked, and the tests
    // above read the blocked list.
    void unblock();

private:
    QuiboCallForwardingSheet *openSheet(const QString &entry);
    BlockedContactsPage *openBlocked();
    QGraphicsWidget *control(const QString &name) const;
    // Presses the control the way named: "action" (its accessible action),
    // "tap", or a key ("Space", "Return") after Tab reached it.
    bool act(QGraphicsWidget *w, const QString &how);

    // Members and not locals of initTestCase, so the arguments handed to m_run live as long as it
    // does; being declared before it, they are also destroyed after it.
    int m_argc = 1;
    char m_arg0[16] = "quiboplugin";
    // The null after the single argument ends the array as main's argv does, and is not counted in
    // m_argc.
    char *m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<SettingsRun> m_run;
    LinkedAccount m_demo;
};

void TestSettingsSubpages::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    QVERIFY(setUpProcess());
    QVERIFY(resetAll());
    // The demo account's state is changed before the account is linked and opened, so the blocked
    // contacts are already there when the settings first load it.
    QVERIFY(StoreTest::changeDemo([](QJsonObject &state) {
        QJsonArray roster = state.value(QStringLiteral("roster")).toArray();
        for (int i = 0; i < roster.size(); ++i) {
            QJsonObject entry = roster.at(i).toObject();
            // Written for every entry, true or false, so a contact outside the list is unblocked
            // even if it was blocked before.
            entry[QStringLiteral("blocked")] = Blocked.contains(entry.value(QStringLiteral("id")).toString());
            // toObject gave a copy, so the changed entry has to be put back into the array, and
            // the array in turn into the state.
            roster[i] = entry;
        }
        state[QStringLiteral("roster")] = roster;
    }));
    m_demo = createLinkedAccount(QLatin1String(ZephraTest::DemoName), QLatin1String(ZephraTest::DemoPassword));
    QVERIFY(m_demo.account);
    m_run.reset(new SettingsRun(m_argc, m_argv));
    QVERIFY(m_run->open(m_demo.account));
    QVERIFY(m_run->waitUntilOnline());
    // The blocked list may come in after the account is online, so its size is waited for, for up
    // to 10,000 ms.
    UI_TRY_COMPARE_WITH_TIMEOUT(m_run->widget->model()->blockedContacts().size(), Blocked.size(), 10000);
    QVERIFY(m_run->ui->waitForIdle());
}

void TestSettingsSubpages::cleanupTestCase()
{
    // The window and its widgets go before the accounts they have open are removed.
    m_run.reset();
    removeAccounts();
}

void TestSettingsSubpages::cleanup()
{
    // QtTest calls this after each data row, failed ones included, so a sheet or page left open by
    // one row does not cover the item the next one has to click.
    QVERIFY(m_run->backToSettings());
}

// Opens the forwarding sheet as a user does and leaves `entry` in its field. Any step that fails
// gives nullptr, which the tests check before they go on.
QuiboCallForwardingSheet *TestSettingsSubpages::openSheet(const QString &entry)
{
    UiDriver &ui = *m_run->ui;
    // The item may be panned out of sight, so it is revealed before it is clicked.
    if (!m_run->reveal(m_run->view->forwardingItem()) || !ui.click(m_run->view->forwardingItem()))
        return nullptr;
    auto *sheet = ui.waitForWindow<QuiboCallForwardingSheet>();
    if (!sheet || !ui.waitForIdle())
        return nullptr;
    // What an earlier row left in the field goes; the entry is typed.
    sheet->textEdit()->clear();
    // An empty entry types nothing and leaves the field cleared, which is the state where Save is
    // disabled.
    if (!entry.isEmpty() && !ui.type(sheet->textEdit(), entry))
        return nullptr;
    // Waiting once more lets the sheet react to the typing before a test looks at its buttons.
    return ui.waitForIdle() ? sheet : nullptr;
}

BlockedContactsPage *TestSettingsSubpages::openBlocked()
{
    UiDriver &ui = *m_run->ui;
    // Works as openSheet does: reveal, click, wait for the page, and give nullptr if a step fails.
    if (!m_run->reveal(m_run->view->blockingListItem()) || !ui.click(m_run->view->blockingListItem()))
        return nullptr;
    auto *page = ui.waitForWindow<BlockedContactsPage>();
    return page && ui.waitForIdle() ? page : nullptr;
}

// The sheet or page must already be open, as it is for each caller here. Four names stand for
// fixed controls, and any other name is taken as a blocked contact and looked up in the list's
// model.
QGraphicsWidget *TestSettingsSubpages::control(const QString &name) const
{
    QuiboAccountEditWidgetView *v = m_run->view;
    if (name == "Cancel") return v->forwardingSheet()->header()->negativeButton();
    if (name == "Save") return v->forwardingSheet()->header()->positiveButton();
    if (name == "field") return v->forwardingSheet()->textEdit();
    if (name == "Unblock") return v->blockedContactsPage()->unblockButton();
    BlockedContactsPage *page = v->blockedContactsPage();
    const QAbstractItemModel *rows = page->list()->itemModel();
    for (int r = 0; r < rows->rowCount(); ++r) {
        if (rows->index(r, 0).data().toString() == name)
            return page->list()->cellAt(rows->index(r, 0));
    }
    // An unknown contact ends here; the tests check for null so that they stop at the lookup
    // instead of passing a null row to act.
    return nullptr;
}

// The result says whether the press could be delivered, not whether it did anything; each test
// checks the effect for itself.
bool TestSettingsSubpages::act(QGraphicsWidget *w, const QString &how)
{
    UiDriver &ui = *m_run->ui;
    if (how == "tap")
        return ui.click(w);
    if (how == "action") {
        // The interface is taken from the window's tree, so the press fails for a control that a
        // screen reader could not reach.
        QAccessibleInterface *iface = inTree(m_run->window, w);
        if (!iface || !iface->actionInterface())
            return false;
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }
    // tabTo comes first, so a key press also proves that Tab reaches the control. Any word other
    // than "Space" ends up as Return.
    return ui.tabTo(w) && ui.pressKey(how == "Space" ? Qt::Key_Space : Qt::Key_Return);
}

void TestSettingsSubpages::tabWalk_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("names");
    // Save waits for an entry.
    QTest::newRow("forwarding, nothing typed") << "forwarding" << ""
                                               << QStringList{"qtn_comm_cancel", "qtn_quib_forward_to"};
    QTest::newRow("forwarding, an entry") << "forwarding" << "anna.berg"
                                          << QStringList{"qtn_comm_cancel", "qtn_comm_save", "qtn_quib_forward_to"};
    // QtTest can list the data tags without running initTestCase, and then there is no m_run to
    // ask; the constant stands in for the model's list.
    QStringList blocked = m_run ? m_run->widget->model()->blockedContacts() : Blocked;
    QTest::newRow("blocked contacts") << "blocked" << "" << (blocked << "qtn_quib_unblock" << "qtn_comm_back");
}

// One round of Tab from the first control: the controls in reading order,
// each named as a screen reader reads it, and nothing else.
void TestSettingsSubpages::tabWalk()
{
    QFETCH(QString, page);
    QFETCH(QString, entry);
    QFETCH(QStringList, names);
    UiDriver &ui = *m_run->ui;
    if (page == "forwarding")
        QVERIFY(openSheet(entry));
    else
        QVERIFY(openBlocked());
    QList<QGraphicsWidget *> seen;
    // The round ends at the first widget seen twice. The longest round expected has five stops,
    // three contacts and two buttons, so 20 presses are plenty, and the limit stops a walk that
    // never repeats.
    for (int i = 0; i < 20; ++i) {
        UI_VERIFY(ui, pressKey(Qt::Key_Tab));
        QVERIFY(ui.waitForIdle());
        QGraphicsWidget *f = focusedIn(ui);
        QVERIFY2(f, "Tab left the focus nowhere");
        if (seen.contains(f))
            break;
        // Focus on a widget that cannot be seen would leave a keyboard user lost, so each stop
        // must also be visible.
        QVERIFY2(ui.visibleWidgets().contains(f), f->metaObject()->className());
        seen << f;
    }
    QStringList read;
    for (QGraphicsWidget *w : seen)
        read << QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    // The round, from its first control.
    const int first = read.indexOf(texts(names).value(0));
    QVERIFY2(first >= 0, qPrintable(read.join(QLatin1String(" | "))));
    read = read.mid(first) + read.mid(0, first);
    // The whole list is compared, so an extra stop fails the test just as a missing one does.
    QCOMPARE(read, texts(names));
}

void TestSettingsSubpages::forwardingControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("textId");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("effect");
    const QStringList press{QAccessibleActionInterface::pressAction()};
    const QStringList focus{QAccessibleActionInterface::setFocusAction()};
    // Three ways of pressing for two buttons make six rows. "+12" fits the field's pattern, so
    // Save is enabled and the refusal comes only once the entry has been looked up.
    for (const char *how : {"action", "Space", "tap"}) {
        QTest::newRow(qPrintable(QStringLiteral("Cancel, %1").arg(QLatin1String(how))))
            << "Cancel" << "+12" << how << int(QAccessible::Button) << "qtn_comm_cancel" << press << "closed";
        QTest::newRow(qPrintable(QStringLiteral("Save an unknown entry, %1").arg(QLatin1String(how))))
            << "Save" << "+12" << how << int(QAccessible::Button) << "qtn_comm_save" << press << "refused";
    }
    QTest::newRow("Save a known entry, action") << "Save" << "anna.berg" << "action" << int(QAccessible::Button)
                                                << "qtn_comm_save" << press << "forwarded";
    // A different contact from the row before, so the subtitle has to change; with the same name
    // the check could pass on what the earlier row left behind.
    QTest::newRow("Save a known entry, Return") << "Save" << "mikko.salo" << "Return" << int(QAccessible::Button)
                                                << "qtn_comm_save" << press << "forwarded";
    // A disabled button must offer no action at all, so the expected list is empty.
    QTest::newRow("Save with nothing typed") << "Save" << "" << "action" << int(QAccessible::Button)
                                             << "qtn_comm_save" << QStringList() << "disabled";
    QTest::newRow("field, Return") << "field" << "+12" << "Return" << int(QAccessible::EditableText)
                                   << "qtn_quib_forward_to" << focus << "keyboard closed";
}

// Each control of the forwarding sheet as a screen reader finds it, and
// pressed by its accessible action, by a key or by a tap, with what that does.
void TestSettingsSubpages::forwardingControls()
{
    QFETCH(QString, name);
    QFETCH(QString, entry);
    QFETCH(QString, how);
    QFETCH(int, role);
    QFETCH(QString, textId);
    QFETCH(QStringList, actions);
    QFETCH(QString, effect);
    QuiboCallForwardingSheet *sheet = openSheet(entry);
    QVERIFY(sheet);
    QGraphicsWidget *w = control(name);
    QAccessibleInterface *iface = inTree(m_run->window, w);
    QVERIFY2(iface, "not in the window's accessible tree");
    QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->text(QAccessible::Name), qtTrId(textId.toLatin1().constData()));
    // The lists are compared whole, so an action that should not be offered fails as well.
    QCOMPARE(iface->actionInterface()->actionNames(), actions);
    // Compared for every row, so the state must be set for the empty entry and clear for all the
    // others.
    QCOMPARE(bool(iface->state().disabled), effect == "disabled");
    // This is also expected of the disabled Save, although the walk in tabWalk passes it by.
    QVERIFY(iface->state().focusable);
    if (role == QAccessible::EditableText)
        QCOMPARE(iface->text(QAccessible::Value), entry);
    if (effect == "disabled")
        return;

    // The spy is connected and the old banners are cleared before the press, so whatever is found
    // afterwards was caused by it.
    QSignalSpy verified(sheet, &QuiboCallForwardingSheet::forwardingContactVerified);
    AccountsUI::clearShownInfoBanners();
    QVERIFY2(act(w, how), qPrintable(m_run->ui->lastError()));
    if (effect == "closed") {
        UI_TRY_VERIFY(!sheet->isVisible());
        // Checked once the sheet has gone, so a contact reported while it was closing would be
        // counted.
        QCOMPARE(verified.count(), 0);
    } else if (effect == "refused") {
        UI_TRY_COMPARE_WITH_TIMEOUT(m_run->bannerTexts(), QStringList{qtTrId("qtn_quib_forward_invalid_number")}, 10000);
        QVERIFY(sheet->isVisible());
        // A refused entry is taken out of the field while the sheet stays open for another try.
        QVERIFY(sheet->textEdit()->text().isEmpty());
    } else if (effect == "forwarded") {
        QVERIFY(verified.wait(10000));
        QCOMPARE(verified.first().first().toString(), entry);
        UI_TRY_VERIFY(!sheet->isVisible());
        // The result has to arrive back on the settings page: the item shows the contact, and its
        // switch has turned on without being pressed.
        UI_TRY_COMPARE(m_run->view->forwardingItem()->subtitle(), entry);
        QVERIFY(m_run->view->forwardingItem()->forwardingSwitch()->isChecked());
    } else if (effect == "keyboard closed") {
        // Return gives up the focus but neither closes the sheet nor changes what was typed.
        UI_TRY_VERIFY(!w->hasFocus());
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->textEdit()->text(), entry);
    }
}

void TestSettingsSubpages::blockedRowChosen_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("tap") << "tap";
    QTest::newRow("Space") << "Space";
    QTest::newRow("Return") << "Return";
    QTest::newRow("accessible action") << "action";
}

// A blocked contact's row as a screen reader finds it; pressing it chooses
// it and pressing again lets it go, as taps do.
void TestSettingsSubpages::blockedRowChosen()
{
    QFETCH(QString, how);
    BlockedContactsPage *page = openBlocked();
    QVERIFY(page);
    // Taken from the model and not from the constant, so it is whichever contact the page lists
    // first.
    const QString contact = m_run->widget->model()->blockedContacts().first();
    QGraphicsWidget *row = control(contact);
    QVERIFY(row);
    QAccessibleInterface *list = inTree(m_run->window, page->list());
    QVERIFY(list);
    QAccessibleInterface *pageNode = inTree(m_run->window, page);
    QVERIFY(pageNode);
    QCOMPARE(pageNode->text(QAccessible::Name), qtTrId("qtn_quib_blocked_contacts_title"));
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), qtTrId("qtn_quib_blocked_contacts_title"));
    QVERIFY(list->state().multiSelectable);
    QAccessibleInterface *iface = inTree(m_run->window, row);
    QVERIFY2(iface, "not in the window's accessible tree");
    // The row must hang directly below the list in the tree, so that a reader can present it as
    // one of the list's items.
    QCOMPARE(iface->parent(), list);
    QCOMPARE(iface->role(), QAccessible::ListItem);
    QCOMPARE(iface->text(QAccessible::Name), contact);
    QVERIFY(iface->state().focusable);
    QVERIFY(iface->state().selectable);
    // Nothing may be chosen when the page opens, even though each earlier row of this test chose
    // the same contact on it and let it go.
    QVERIFY(!iface->state().selected);
    QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    const QItemSelectionModel *selection = page->list()->selectionModel();
    QVERIFY2(act(row, how), qPrintable(m_run->ui->lastError()));
    QVERIFY(m_run->ui->waitForIdle());
    QVERIFY(iface->state().selected);
    QCOMPARE(selection->selectedIndexes().size(), 1);
    // The same press again must clear the choice. The accessible state and the selection model are
    // checked both times, because either could change without the other.
    QVERIFY2(act(row, how), qPrintable(m_run->ui->lastError()));
    QVERIFY(m_run->ui->waitForIdle());
    QVERIFY(!iface->state().selected);
    QVERIFY(selection->selectedIndexes().isEmpty());
    // Choosing a row must not lead away from the page, not even with Return.
    QVERIFY(page->isVisible());
}

void TestSettingsSubpages::unblock_data()
{
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("how");
    QTest::newRow("nothing chosen, Space on Unblock") << "" << "Space";
    QTest::newRow("nothing chosen, accessible action") << "" << "action";
    QTest::newRow("one chosen by keys, Return on Unblock") << "spam.sender" << "Return";
    QTest::newRow("one chosen by its action, Unblock's action") << "mikko.salo" << "action";
}

// A contact chosen and Unblock pressed by keys or accessible actions: the
// contact is staged for unblocking and the page goes; with none chosen the
// page says to choose first and stays.
void TestSettingsSubpages::unblock()
{
    QFETCH(QString, contact);
    QFETCH(QString, how);
    UiDriver &ui = *m_run->ui;
    BlockedContactsPage *page = openBlocked();
    QVERIFY(page);
    QuiboAccountSettingsStore *store = m_run->widget->settingsStore();
    // The list is compared with what it held at the start and not with a fixed one, so a row does
    // not depend on whether contacts from earlier rows are still staged.
    const QStringList before = store->contactsToUnblock();
    // The contact is chosen in the same way as the button is pressed, so each row gets through the
    // whole task by keys alone or by accessible actions alone.
    if (!contact.isEmpty()) {
        QGraphicsWidget *row = control(contact);
        QVERIFY(row);
        QVERIFY2(act(row, how), qPrintable(m_run->ui->lastError()));
    }
    MButton *unblock = page->unblockButton();
    QAccessibleInterface *iface = inTree(m_run->window, unblock);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), qtTrId("qtn_quib_unblock"));
    AccountsUI::clearShownInfoBanners();
    QVERIFY2(act(unblock, how), qPrintable(m_run->ui->lastError()));
    QVERIFY(ui.waitForIdle());
    if (contact.isEmpty()) {
        QCOMPARE(m_run->bannerTexts(), QStringList{qtTrId("qtn_comm_banner_select_first")});
        QVERIFY(page->isVisible());
        // The message alone is not enough: nothing may have been staged either.
        QCOMPARE(store->contactsToUnblock(), before);
        return;
    }
    UI_TRY_VERIFY(!page->isVisible());
    // Exactly one contact is added, at the end, and those staged before stay as they were.
    QCOMPARE(store->contactsToUnblock(), QStringList(before) << contact);
    QVERIFY(m_run->bannerTexts().isEmpty());
}

// Runs the slots in the order they are declared, which keeps unblock last; the moc include below
// supplies the code for the Q_OBJECT class in this file.
QTEST_MAIN(TestSettingsSubpages)
#include "tst_settingssubpages.moc"
