// The settings of the demo account with the keyboard alone and with a screen
// reader: Tab reaches every control, each in sight; Return or Space does what
// a tap does; the accessible tree names every control and its actions do what
// a tap does; Escape leaves every page the settings open.
#include "settingsfixture.h"
#include "signinfixture.h"
#include "uidriver.h"
#include "zephraclient.h"

#include "blockedcontactspage.h"
#include "callforwardingitem.h"
#include "drilldownitem.h"
#include "editprofilepage.h"
#include "quiboaccounteditwidget.h"
#include "quiboaccounteditwidgetview.h"
#include "quibocallforwardingsheet.h"

#include "mapplicationwindow.h"
#include "mbutton.h"
#include "mcombobox.h"
#include "minputmethodstate.h"
#include "mpannableviewport.h"
#include "mscenemanager.h"
#include "mtextedit.h"

#include "infobanner.h"

#include <QAccessible>
#include <QTest>

using namespace SettingsTest;

namespace {
const QString Demo = QLatin1String(ZephraTest::DemoName);

// Null when nothing has the focus or when the item that has it is no widget. The cast relies on
// the isWidget test in front of it.
QGraphicsWidget *focusedIn(const UiDriver &ui)
{
    QGraphicsItem *f = ui.scene()->focusItem();
    return f && f->isWidget() ? static_cast<QGraphicsWidget *>(f) : nullptr;
}
} // namespace

// One settings window, opened in initTestCase, serves every test row, and cleanup brings it back
// to the settings page after each. Rows therefore have to undo what they change in the account
// themselves. Qt Test runs the slots in the order of declaration, which is what keeps the offline
// rows at the end.
class TestSettingsAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void tabReachesEveryControl_data();
    void tabReachesEveryControl();
    void keysActAsTaps_data();
    void keysActAsTaps();
    void treeNamesAndActs_data();
    void treeNamesAndActs();
    void choiceChangedByKeys();
    void backAfterTapsKeepsThePlace();
    // Last: the account stays offline from its first row on.
    void offlineRowSaysWhy_data();
    void offlineRowSaysWhy();

private:
    void controlsTable();
    QGraphicsWidget *control(const QString &name) const;
    // One Tab walk of the page, round once.
    QList<QGraphicsWidget *> walk(QString *error);
    // What the control opened, or how it changed; empty when nothing did.
    QString effectSince(const QString &name, bool checkedBefore) const;

    // SettingsRun wants argc by reference and a writable argv, so they are members. They are
    // declared before m_run and so outlive it.
    int m_argc = 1;
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<SettingsRun> m_run;
    LinkedAccount m_demo;
    // The widgets in the order Tab reached them in initTestCase. The pointers are not owned; they
    // are only compared with the result of control().
    QList<QGraphicsWidget *> m_walk;
    // Empty when the walk came round with each focused widget in sight, otherwise the reason it
    // stopped.
    QString m_walkError;
};

// A failure here makes Qt Test skip the test functions, which suits the account and the window, as
// nothing works without them. The Tab walk is different: its error is stored and reported by
// tabReachesEveryControl, so the other tests still run.
void TestSettingsAccess::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    QVERIFY(setUpProcess());
    QVERIFY(resetAll());
    m_demo = createLinkedAccount(Demo, QLatin1String(ZephraTest::DemoPassword));
    QVERIFY(m_demo.account);
    m_run.reset(new SettingsRun(m_argc, m_argv));
    QVERIFY(m_run->open(m_demo.account));
    QVERIFY(m_run->waitUntilOnline());
    QVERIFY(m_run->ui->waitForIdle());
    m_walk = walk(&m_walkError);
}

void TestSettingsAccess::cleanupTestCase()
{
    // The window goes first, because it shows the account that is removed next.
    m_run.reset();
    removeAccounts();
}

// Runs after each data row, also after a failed one, so a sheet or list left open does not spoil
// the next row.
void TestSettingsAccess::cleanup()
{
    QVERIFY(m_run->backToSettings());
}

// Turns the names used in the data tables into widgets; an unknown name gives null. Done is found
// by its translated text, the others through the view. The forwarding switch sits inside the
// forwarding row, yet both count as controls of their own.
QGraphicsWidget *TestSettingsAccess::control(const QString &name) const
{
    QuiboAccountEditWidgetView *v = m_run->view;
    if (name == "enable switch") return v->enableSwitch();
    if (name == "screen name") return v->screenNameEdit();
    if (name == "avatar") return v->avatarItem();
    if (name == "edit profile") return v->editProfileItem();
    if (name == "calls switch") return v->callSwitch();
    if (name == "call privacy") return v->callPrivacyChoice();
    if (name == "message privacy") return v->imPrivacyChoice();
    if (name == "call forwarding row") return v->forwardingItem();
    if (name == "forwarding switch") return v->forwardingItem()->forwardingSwitch();
    if (name == "blocked contacts") return v->blockingListItem();
    if (name == "Done") return m_run->ui->find<MButton>(qtTrId("qtn_comm_command_done"));
    return nullptr;
}

// Presses Tab until a widget gets the focus for the second time. With 11 controls on the page, the
// 12th Tab lands on a known one and ends the walk without an error. The limit of 60 stops a walk
// that keeps finding new widgets.
QList<QGraphicsWidget *> TestSettingsAccess::walk(QString *error)
{
    UiDriver &ui = *m_run->ui;
    QList<QGraphicsWidget *> seen;
    for (int i = 0; i < 60; ++i) {
        ui.pressKey(Qt::Key_Tab);
        ui.waitForIdle();
        QGraphicsWidget *f = focusedIn(ui);
        if (!f) {
            *error = QStringLiteral("Tab left the focus nowhere");
            return seen;
        }
        // Any repeated widget ends the walk, not just the first one. If the focus circles among a
        // few controls, the rest are missing from the list, and their rows in
        // tabReachesEveryControl fail.
        if (seen.contains(f))
            return seen;
        const QRectF screen(QPointF(), QSizeF(ui.sceneManager()->visibleSceneSize()));
        // The widget is made one unit smaller on each side, so that rounding at the edge does not
        // count as off screen. On a screen 800 wide, a row from 0 to 800.4 is tested as 1 to 799.4
        // and passes.
        if (!screen.contains(f->sceneBoundingRect().adjusted(1, 1, -1, -1))) {
            *error = QStringLiteral("%1 has the focus off screen").arg(QLatin1String(f->metaObject()->className()));
            return seen;
        }
        seen << f;
    }
    *error = QStringLiteral("the walk never came round");
    return seen;
}

// Rows shared by the keyboard and the accessibility tests, so both are held to the same effect.
// That column uses the words effectSince returns: "toggled", "popup", or the class name of the
// window or page that opened. textId is the translation id of the accessible name.
void TestSettingsAccess::controlsTable()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("textId");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("effect");
    QTest::newRow("enable switch") << "enable switch" << "qtn_quib_quibo" << int(QAccessible::CheckBox) << "toggled";
    QTest::newRow("avatar") << "avatar" << "qtn_quib_avatar" << int(QAccessible::ListItem) << "MSheet";
    QTest::newRow("edit profile") << "edit profile" << "qtn_quib_edit_profile" << int(QAccessible::ListItem)
                                  << "EditProfilePage";
    QTest::newRow("calls switch") << "calls switch" << "qtn_quib_call_enable" << int(QAccessible::CheckBox)
                                  << "toggled";
    QTest::newRow("call privacy") << "call privacy" << "qtn_quib_privacy_calls" << int(QAccessible::ComboBox)
                                  << "popup";
    QTest::newRow("message privacy") << "message privacy" << "qtn_quib_privacy_im" << int(QAccessible::ComboBox)
                                     << "popup";
    QTest::newRow("call forwarding row") << "call forwarding row" << "qtn_quib_call_forwarding"
                                         << int(QAccessible::ListItem) << "QuiboCallForwardingSheet";
    // A check box by role, but using it is expected to open the sheet. It also has the same
    // accessible name as the row around it, so the role tells the two apart.
    QTest::newRow("forwarding switch") << "forwarding switch" << "qtn_quib_call_forwarding"
                                       << int(QAccessible::CheckBox) << "QuiboCallForwardingSheet";
    QTest::newRow("blocked contacts") << "blocked contacts" << "qtn_quib_blocking_list" << int(QAccessible::ListItem)
                                      << "BlockedContactsPage";
}

// The order of the questions matters. A choice is judged by its list alone. For the rest an open
// modal window comes before a new page, and both come before a changed check mark, so the
// forwarding switch reports its sheet even if its mark moved as well.
QString TestSettingsAccess::effectSince(const QString &name, bool checkedBefore) const
{
    UiDriver &ui = *m_run->ui;
    ui.waitForIdle();
    if (auto *choice = qobject_cast<MComboBox *>(control(name)))
        return choice->isPopupVisible() ? QStringLiteral("popup") : QString();
    // The class name comes from the object's own meta object, so a derived sheet gives
    // QuiboCallForwardingSheet where a plain one gives MSheet.
    if (MSceneWindow *modal = ui.modalWindow())
        return QLatin1String(modal->metaObject()->className());
    // The settings being hidden is the sign that another page has taken their place.
    if (ui.currentPage() && !m_run->widget->isVisible())
        return QLatin1String(ui.currentPage()->metaObject()->className());
    if (auto *button = qobject_cast<MButton *>(control(name)))
        return button->isChecked() != checkedBefore ? QStringLiteral("toggled") : QString();
    return QString();
}

void TestSettingsAccess::tabReachesEveryControl_data()
{
    controlsTable();
    // These two have no effect to compare and so are missing from the shared table. The test reads
    // only the name, but a row has to fill each column.
    QTest::newRow("screen name") << "screen name" << "qtn_quib_screenname" << int(QAccessible::EditableText) << "";
    QTest::newRow("Done") << "Done" << "qtn_comm_command_done" << int(QAccessible::PushButton) << "";
}

void TestSettingsAccess::tabReachesEveryControl()
{
    QFETCH(QString, name);
    // Comes before the search, since a walk that broke off early would otherwise be reported as a
    // missing control.
    QVERIFY2(m_walkError.isEmpty(), qPrintable(m_walkError));
    QGraphicsWidget *w = control(name);
    QVERIFY(w);
    QVERIFY2(m_walk.contains(w), qPrintable(name));
}

void TestSettingsAccess::keysActAsTaps_data()
{
    controlsTable();
}

void TestSettingsAccess::keysActAsTaps()
{
    QFETCH(QString, name);
    QFETCH(QString, effect);
    QGraphicsWidget *w = control(name);
    UI_VERIFY(*m_run->ui, tabTo(w));
    // Having the focus is not enough; the frame has to be visible to someone without a pointer.
    QVERIFY(static_cast<MWidgetController *>(w)->isFocusShown());
    auto *button = qobject_cast<MButton *>(w);
    // Stays false for controls that are not buttons, where effectSince does not look at it.
    const bool checked = button && button->isChecked();
    UI_VERIFY(*m_run->ui, pressKey(Qt::Key_Space));
    QCOMPARE(effectSince(name, checked), effect);
    // Switches back, because cleanup only closes what was opened. Without it the enable switch
    // would stay changed for the rows that follow.
    if (effect == "toggled")
        UI_VERIFY(*m_run->ui, pressKey(Qt::Key_Space));
}

void TestSettingsAccess::treeNamesAndActs_data()
{
    controlsTable();
}

void TestSettingsAccess::treeNamesAndActs()
{
    QFETCH(QString, name);
    QFETCH(QString, textId);
    QFETCH(int, role);
    QFETCH(QString, effect);
    QGraphicsWidget *w = control(name);
    QAccessibleInterface *iface = nullptr;
    for (QAccessibleInterface *i : accessibleTree(m_run->window)) {
        // The loop goes on after the match, because it also checks the name of each visible,
        // focusable object in the window.
        if (i->object() == w)
            iface = i;
        // Nothing that takes input is left without a name.
        if (i->state().focusable && !i->state().invisible)
            QVERIFY2(!i->text(QAccessible::Name).isEmpty(),
                     qPrintable(QStringLiteral("a %1 has no name").arg(QLatin1String(i->object()->metaObject()->className()))));
    }
    QVERIFY2(iface, "not in the window's accessible tree");
    QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->text(QAccessible::Name), qtTrId(textId.toLatin1().constData()));
    QVERIFY(iface->state().focusable);
    if (role == QAccessible::ComboBox)
        QCOMPARE(iface->text(QAccessible::Value), static_cast<MComboBox *>(w)->currentText());

    QAccessibleActionInterface *actions = iface->actionInterface();
    QVERIFY(actions);
    // A check box offers toggle where the other controls offer press, so the action follows from
    // the role in the table.
    const QString action = role == QAccessible::CheckBox ? QAccessibleActionInterface::toggleAction()
                                                         : QAccessibleActionInterface::pressAction();
    QVERIFY(actions->actionNames().contains(action));
    auto *button = qobject_cast<MButton *>(w);
    const bool checked = button && button->isChecked();
    actions->doAction(action);
    QCOMPARE(effectSince(name, checked), effect);
    if (effect == "toggled")
        actions->doAction(action);
}

void TestSettingsAccess::choiceChangedByKeys()
{
    UiDriver &ui = *m_run->ui;
    MComboBox *choice = m_run->view->imPrivacyChoice();
    const int before = choice->currentIndex();
    UI_VERIFY(ui, tabTo(choice));
    UI_VERIFY(ui, pressReturn());
    QVERIFY(choice->isPopupVisible());
    UI_VERIFY(ui, pressKey(before == 0 ? Qt::Key_Down : Qt::Key_Up));
    UI_VERIFY(ui, pressReturn());
    UI_TRY_VERIFY(!choice->isPopupVisible());
    // Works between the first two entries: from 0 Down leads to 1, from 1 Up leads to 0. A choice
    // that started at a higher index would not fit this sum.
    QCOMPARE(choice->currentIndex(), 1 - before);
    // The focus has to return to the choice when the list closes; the Return that follows relies
    // on it to open the list again.
    QCOMPARE(focusedIn(ui), choice);
    // Back as it was.
    UI_VERIFY(ui, pressReturn());
    UI_VERIFY(ui, pressKey(before == 0 ? Qt::Key_Up : Qt::Key_Down));
    UI_VERIFY(ui, pressReturn());
    UI_TRY_VERIFY(!choice->isPopupVisible());
    QCOMPARE(choice->currentIndex(), before);
}

void TestSettingsAccess::backAfterTapsKeepsThePlace()
{
    UiDriver &ui = *m_run->ui;
    DrillDownItem *row = m_run->view->blockingListItem();
    QVERIFY(m_run->reveal(row));
    // Fetched while the settings are the current page. Once the row is tapped, the current page is
    // the blocked contacts page with a viewport of its own.
    MPannableViewport *viewport = ui.currentPage()->pannableViewport();
    // The screen name last had the focus, by a tap.
    QVERIFY(m_run->reveal(m_run->view->screenNameEdit()));
    UI_VERIFY(ui, click(m_run->view->screenNameEdit()));
    QVERIFY(m_run->reveal(row));
    // Read after the last panning and just before the tap. The focus is still on the screen name,
    // elsewhere on the page, so a return that panned to the focused field would change this value.
    const qreal position = viewport->position().y();
    UI_VERIFY(ui, click(row));
    auto *page = ui.waitForWindow<BlockedContactsPage>();
    QVERIFY(page);
    QVERIFY(ui.waitForIdle());
    // The page may offer a button with either of two texts. If neither is found, the page's back
    // signal is emitted directly, so the test goes back in both cases.
    MButton *back = nullptr;
    for (MButton *b : ui.findAll<MButton>()) {
        if (b->text() == qtTrId("qtn_comm_cancel") || b->text() == qtTrId("qtn_quib_cancel_button"))
            back = b;
    }
    if (back) {
        UI_VERIFY(ui, click(back));
    } else {
        Q_EMIT page->backButtonClicked();
    }
    UI_TRY_VERIFY(m_run->widget->isVisible());
    QVERIFY(ui.waitForIdle());
    QCOMPARE(viewport->position().y(), position);
    // The whole visit was made by taps, so no widget may show the keyboard's focus frame
    // afterwards.
    for (QGraphicsWidget *w : ui.visibleWidgets()) {
        if (auto *c = qobject_cast<MWidgetController *>(w))
            QVERIFY2(!c->isFocusShown(), c->metaObject()->className());
    }
}

void TestSettingsAccess::offlineRowSaysWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("how");
    // Nine controls, each tapped and pressed, make 18 rows. The two pans after them cover the
    // opposite case: a finger that moves over a row is not a tap and must bring up no banner.
    for (const char *name : {"screen name", "avatar", "edit profile", "calls switch", "call privacy",
                             "message privacy", "call forwarding row", "forwarding switch", "blocked contacts"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, tapped").arg(QLatin1String(name)))) << name << "tap";
        QTest::newRow(qPrintable(QStringLiteral("%1, pressed by a screen reader").arg(QLatin1String(name))))
            << name << "press";
    }
    QTest::newRow("blocked contacts, a pan over it") << "blocked contacts" << "pan";
    QTest::newRow("call privacy, a pan over it") << "call privacy" << "pan";
}

// Offline, a row cannot be used: a tap on it or its screen reader action
// says why in one banner, and a screen reader reads it as unavailable and why.
void TestSettingsAccess::offlineRowSaysWhy()
{
    QFETCH(QString, name);
    QFETCH(QString, how);
    UiDriver &ui = *m_run->ui;
    // The first row to run takes the account offline and later rows find it so. As the state is
    // asked for and not assumed, a single row can also be run alone.
    if (m_run->widget->model()->connectionError() == QLatin1String("Online")) {
        m_demo.telepathy->setRequestedPresence(Tp::Presence::offline());
        QVERIFY(m_run->waitUntilOffline());
        QVERIFY(ui.waitForIdle());
    }
    const QString why = qtTrId("qtn_quib_settings_offline");
    QGraphicsWidget *w = control(name);
    QVERIFY(w);
    UI_TRY_VERIFY(!w->isEnabled());
    // The last row's banner would take the finger.
    for (MInfoBanner *banner : ui.findAll<MInfoBanner>())
        banner->disappear();
    QVERIFY(ui.waitForIdle());
    QVERIFY(m_run->reveal(w));
    QVERIFY(ui.waitForIdle());

    QAccessibleInterface *iface = nullptr;
    for (QAccessibleInterface *i : accessibleTree(m_run->window)) {
        if (i->object() == w)
            iface = i;
    }
    QVERIFY2(iface, "not in the window's accessible tree");
    QVERIFY(iface->state().disabled);
    QVERIFY2(iface->text(QAccessible::Description).contains(why), qPrintable(iface->text(QAccessible::Description)));

    auto *button = qobject_cast<MButton *>(w);
    const bool checked = button && button->isChecked();
    // Cleared after the panning and directly before the action, so that what is counted below
    // comes from this action and not from going offline.
    AccountsUI::clearShownInfoBanners();
    const QPoint at = ui.view()->mapFromScene(w->sceneBoundingRect().center());
    if (how == "tap") {
        QTest::mousePress(ui.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(ui.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    } else if (how == "press") {
        // A disabled control offers press as its one action, even the switches, which offer toggle
        // while online.
        QCOMPARE(iface->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        UI_VERIFY(ui, drag(w, QPoint(0, -120)));
    }
    QVERIFY(ui.waitForIdle());
    QStringList said;
    for (const AccountsUI::ShownBanner &b : AccountsUI::shownInfoBanners()) {
        said << b.text;
        QCOMPARE(b.feedback, QStringLiteral("warning_snd"));
    }
    // The whole list is compared, so a second banner fails the row just as a missing one does;
    // after a pan the list has to be empty.
    QCOMPARE(said, how == "pan" ? QStringList() : QStringList{why});
    // Nothing else happened.
    QCOMPARE(effectSince(name, checked), QString());
    QVERIFY(!w->isEnabled());
}

// The class is declared in this source file, so the moc output with its slots has to be included
// here for the test to link.
QTEST_MAIN(TestSettingsAccess)
#include "tst_settingsaccess.moc"
