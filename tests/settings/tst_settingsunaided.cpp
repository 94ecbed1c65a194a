// The whole settings flow of an account on the local service, once by keys
// alone and once by a screen reader's actions alone: the screen name, both
// privacy choices, forwarding off and on again with a number, a contact
// unblocked, a photo of the session's Pictures picked and cropped, the
// birthday and the country of the profile, and Done. Every change must reach
// the service. The keyboard run only sends keys to the window; the reader run
// only uses what the window's accessible tree offers (actions, editable text)
// and never moves the focus itself.
#include "photofixture.h"
#include "profilefixture.h"
#include "settingsfixture.h"
#include "signinfixture.h"
#include "storefixture.h"
#include "uidriver.h"
#include "zephraclient.h"

#include "blockedcontactspage.h"
#include "callforwardingitem.h"
#include "datepicker.h"
#include "datepickersheet.h"
#include "drilldownitem.h"
#include "editprofilepage.h"
#include "gallery/gallerycropper.h"
#include "gallery/gallerygridpage.h"
#include "quiboaccounteditwidget.h"
#include "quiboaccounteditwidgetview.h"
#include "quibocallforwardingsheet.h"

#include "mapplicationwindow.h"
#include "mbasicsheetheader.h"
#include "mbutton.h"
#include "mcombobox.h"
#include "mlistitem.h"
#include "mlocale.h"
#include "msheet.h"
#include "mtextedit.h"

#include <QAccessible>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace SettingsTest;
using namespace ZephraTest;

namespace {

const QString Demo = QLatin1String(DemoName);
// The same text is typed into the sheet, read from the row's subtitle and compared with the
// service's record, so the number has to pass through all three unchanged.
const QString Forwarded = QStringLiteral("+358401112223");

// Searches breadth first, root included, so the match nearest to the root wins. The tests rely on
// this when they take the first combo box or list item of a page. Returns null when there is no
// match; root itself must not be null.
template <typename T>
T *firstBelow(QGraphicsItem *root)
{
    QList<QGraphicsItem *> pending{root};
    while (!pending.isEmpty()) {
        QGraphicsItem *item = pending.takeFirst();
        // Plain graphics items give a null QGraphicsObject here and qobject_cast passes the null
        // on, so they don't match, but their children are still queued.
        if (auto *t = qobject_cast<T *>(item->toGraphicsObject()))
            return t;
        pending << item->childItems();
    }
    return nullptr;
}

// The service's profile field `name`: its values.
QStringList profileValues(const QJsonObject &state, const QString &name)
{
    // The first field with the name decides. An absent field and a field without values both give
    // an empty list, and callers read entries with value(i), which yields an empty string past the
    // end instead of asserting.
    for (const QJsonValue &value : state.value(QStringLiteral("profile")).toArray()) {
        const QJsonObject f = value.toObject();
        if (f.value(QStringLiteral("name")).toString() != name)
            continue;
        QStringList values;
        for (const QJsonValue &v : f.value(QStringLiteral("values")).toArray())
            values << v.toString();
        return values;
    }
    return QStringList();
}

// Fetches the state anew on every call, so it can be asked before and after Done. A contact that
// is not in the roster counts as not blocked.
bool blockedOnService(const QString &id)
{
    // toArray() returns the array by value and the loop keeps that copy, so the temporary state
    // object may go before the first pass.
    for (const QJsonValue &entry : StoreTest::userState(Demo).value(QStringLiteral("roster")).toArray()) {
        if (entry.toObject().value(QStringLiteral("id")).toString() == id)
            return entry.toObject().value(QStringLiteral("blocked")).toBool();
    }
    return false;
}

} // namespace

// One flow serves both runs: activate(), replaceText() and choose() branch on m_mode. Helpers
// can't use QVERIFY, which returns from the function without a value, so they return false, leave
// the reason in m_error and let the test slot report it.
class TestSettingsUnaided : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void wholeFlow_data();
    void wholeFlow();

private:
    bool byKeys() const { return m_mode == QLatin1String("keyboard"); }
    // The result is false in every case, which allows both "return fail(...)" and "condition ||
    // fail(...)".
    bool fail(const QString &why);
    // The control's interface, found by walking the window's accessible tree
    // (what a reader can reach), not by asking for the object.
    QAccessibleInterface *reach(QObject *object);
    QAccessibleInterface *reachChild(QAccessibleInterface *parent, const QString &name);
    bool act(QAccessibleInterface *iface, const QString &action);
    // What a tap on the control does: Tab to it and Space, or its action.
    bool activate(QGraphicsWidget *control);
    // Back from what the control opened, the keys go on from it.
    bool keysBackOn(QGraphicsWidget *control);
    // The field's whole text replaced.
    bool replaceText(MTextEdit *edit, const QString &text);
    // Opens the choice and picks the entry: by the arrows (`steps` down,
    // negative up) or the first letters typed, or the reader's entry.
    bool choose(MComboBox *choice, int index, int steps, const QString &typed);

    // The argument count and vector are members declared ahead of m_run. Members are destroyed in
    // reverse order, so the arguments outlive the run that received them.
    int m_argc = 1;
    // A writable array, because argv is made of char pointers and a string literal is constant.
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<SettingsRun> m_run;
    // Borrowed from m_run, which owns the driver: it dangles once m_run is reset and is set again
    // by the next row.
    UiDriver *m_ui = nullptr;
    QString m_mode;
    // Not cleared between steps, so the text means something only right after a helper returned
    // false.
    QString m_error;
};

void TestSettingsUnaided::initTestCase()
{
    // Put into the environment ahead of setUpProcess(), because a library that reads a variable at
    // its start would miss a later change.
    qputenv("M_NO_ANIMATIONS", "1");
    QVERIFY(setUpProcess());
    // Every catalogue the program installs: the countries are found by their names.
    installCatalogues();
    // This check stands before clearPictures(): a failed QVERIFY2 leaves the slot, so nothing is
    // deleted from a directory outside the private session.
    QVERIFY2(!PhotoTest::picturesDir().isEmpty(), "HOME is not the private session's");
    PhotoTest::clearPictures();
    // Exactly one photo: waitForPhotos() and the search for the reader's list below both count on
    // one entry.
    QVERIFY(!PhotoTest::writePhoto(QStringLiteral("harbour.jpg"), 4, QDateTime(QDate(2025, 6, 1), QTime(9, 0)),
                                   QSize(300, 200))
                 .isEmpty());
}

void TestSettingsUnaided::cleanupTestCase()
{
    // A failed check leaves wholeFlow() early with the run still open, so it is closed here before
    // its photos and accounts are removed.
    m_run.reset();
    PhotoTest::clearPictures();
    removeAccounts();
}

bool TestSettingsUnaided::fail(const QString &why)
{
    m_error = why;
    return false;
}

QAccessibleInterface *TestSettingsUnaided::reach(QObject *object)
{
    if (!object) {
        fail(QStringLiteral("nothing to reach"));
        return nullptr;
    }
    // The tree is walked again for every request, because sheets, pages and lists come and go
    // between the steps.
    for (QAccessibleInterface *i : accessibleTree(m_run->window)) {
        // An invisible control counts as unreachable even though it has an interface, since a
        // reader's user couldn't use it.
        if (i->object() == object && !i->state().invisible)
            return i;
    }
    fail(QStringLiteral("a %1 is not in the window's accessible tree").arg(QLatin1String(object->metaObject()->className())));
    return nullptr;
}

// Breadth first below the parent, which itself is left out so that a list named like one of its
// entries isn't returned. The parent must not be null; both callers check that first.
QAccessibleInterface *TestSettingsUnaided::reachChild(QAccessibleInterface *parent, const QString &name)
{
    QList<QAccessibleInterface *> pending{parent};
    while (!pending.isEmpty()) {
        QAccessibleInterface *i = pending.takeFirst();
        if (i != parent && i->text(QAccessible::Name) == name)
            return i;
        for (int c = 0; c < i->childCount(); ++c) {
            // An interface may answer null for a child index, and such a gap is skipped.
            if (QAccessibleInterface *child = i->child(c))
                pending << child;
        }
    }
    fail(QStringLiteral("nothing named \"%1\" below the %2").arg(name, parent->text(QAccessible::Name)));
    return nullptr;
}

bool TestSettingsUnaided::act(QAccessibleInterface *iface, const QString &action)
{
    // A null interface fails without touching m_error, so act(reach(x), ...) still reports why
    // reach() found nothing.
    if (!iface)
        return false;
    QAccessibleActionInterface *actions = iface->actionInterface();
    // doAction() returns nothing, so an action that isn't offered would go unnoticed without this
    // check. Success means that the action was offered and invoked; its effect is for the caller
    // to verify.
    if (!actions || !actions->actionNames().contains(action))
        return fail(QStringLiteral("%1 offers no \"%2\" action").arg(iface->text(QAccessible::Name), action));
    actions->doAction(action);
    m_ui->waitForIdle();
    return true;
}

bool TestSettingsUnaided::activate(QGraphicsWidget *control)
{
    if (byKeys()) {
        if (!m_ui->tabTo(control))
            return fail(m_ui->lastError());
        m_ui->pressKey(Qt::Key_Space);
        return m_ui->waitForIdle();
    }
    QAccessibleInterface *iface = reach(control);
    if (!iface)
        return false;
    // Checkable controls such as the forwarding switch are toggled, the others pressed.
    const bool checkable = iface->role() == QAccessible::CheckBox;
    return act(iface, checkable ? QAccessibleActionInterface::toggleAction() : QAccessibleActionInterface::pressAction());
}

bool TestSettingsUnaided::keysBackOn(QGraphicsWidget *control)
{
    // The reader run never moves the focus, so there is nothing to compare and it passes at once.
    if (!byKeys())
        return true;
    QGraphicsItem *focus = m_ui->scene()->focusItem();
    if (focus == control)
        return true;
    // With no focus item, or one that is no QGraphicsObject, there is no class name to give, and
    // the message says "nothing".
    return fail(QStringLiteral("the keys are on a %1, not on the %2 that opened the page")
                    .arg(focus && focus->toGraphicsObject() ? QLatin1String(focus->toGraphicsObject()->metaObject()->className())
                                                            : QLatin1String("nothing"),
                         QLatin1String(control->metaObject()->className())));
}

bool TestSettingsUnaided::replaceText(MTextEdit *edit, const QString &text)
{
    if (byKeys()) {
        // A field that already has the focus is typed into directly; tabbing would be a needless
        // trip round the window.
        if (!edit->hasFocus() && !m_ui->tabTo(edit))
            return fail(m_ui->lastError());
        // Selecting the whole text first makes the typed characters replace it rather than add to
        // it.
        m_ui->pressKey(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(m_ui->view(), text);
        // The field's own text decides, not the keys sent: an edit that refuses some of the
        // characters fails here.
        return edit->text() == text || fail(QStringLiteral("the field holds \"%1\"").arg(edit->text()));
    }
    QAccessibleInterface *iface = reach(edit);
    if (!iface)
        return false;
    QAccessibleEditableTextInterface *editable = iface->editableTextInterface();
    if (!editable)
        return fail(QStringLiteral("%1 has no editable text").arg(iface->text(QAccessible::Name)));
    // The range covers the present value: with "Demo User" it is 0 to 9, and the new text takes
    // its place without the focus moving.
    editable->replaceText(0, iface->text(QAccessible::Value).size(), text);
    return edit->text() == text || fail(QStringLiteral("the field holds \"%1\"").arg(edit->text()));
}

// `index` is the entry expected in the end, while `steps` and `typed` say how the keys get there
// from the present entry. From entry 1, steps of -1 presses Up once and lands on 0. The reader run
// uses neither and looks the entry up by its text.
bool TestSettingsUnaided::choose(MComboBox *choice, int index, int steps, const QString &typed)
{
    const QString entry = choice->itemText(index);
    if (byKeys()) {
        if (!m_ui->tabTo(choice))
            return fail(m_ui->lastError());
        m_ui->pressReturn();
        if (!waitForUi([choice] { return choice->isPopupVisible(); }))
            return fail(QStringLiteral("Return opened no list"));
        if (!typed.isEmpty())
            QTest::keyClicks(m_ui->view(), typed);
        // Letters go first and arrows second, so steps would count from the entry that the letters
        // found. Zero steps sends no arrow.
        for (int i = 0; i < qAbs(steps); ++i)
            m_ui->pressKey(steps > 0 ? Qt::Key_Down : Qt::Key_Up);
        m_ui->pressReturn();
    } else {
        if (!act(reach(choice), QAccessibleActionInterface::showMenuAction()))
            return false;
        if (!waitForUi([choice] { return choice->isPopupVisible(); }))
            return fail(QStringLiteral("the menu action opened no list"));
        QAccessibleInterface *popup = reach(choice->popup());
        // An empty list gets its own message; otherwise it would look as if just this one entry
        // were missing.
        if (popup && popup->childCount() == 0)
            return fail(QStringLiteral("a reader finds no entries in the list of %1").arg(choice->title()));
        if (!popup || !act(reachChild(popup, entry), QAccessibleActionInterface::pressAction()))
            return false;
    }
    // The index is read after the list has closed, so a pick still on its way isn't judged too
    // early.
    if (!waitForUi([choice] { return !choice->isPopupVisible(); }))
        return fail(QStringLiteral("the list stayed open"));
    // A list that closes on the wrong entry, or without choosing, is caught here.
    return choice->currentIndex() == index
        || fail(QStringLiteral("%1 chosen instead of %2").arg(choice->currentText(), entry));
}

void TestSettingsUnaided::wholeFlow_data()
{
    // QtTest runs wholeFlow() once per row. byKeys() compares with the exact text "keyboard"; any
    // other value takes the reader's path.
    QTest::addColumn<QString>("mode");
    QTest::newRow("keyboard") << "keyboard";
    QTest::newRow("screen reader") << "screen reader";
}

void TestSettingsUnaided::wholeFlow()
{
    QFETCH(QString, mode);
    m_mode = mode;
    // Both rows change the same demo account, so each starts by putting the service and the
    // accounts back.
    QVERIFY(resetAll());
    // The target is set before the settings open, so their first reading already finds it.
    QVERIFY(controlOk(QStringLiteral("SetForwarding"), {Demo, QStringLiteral("anna.berg")}));
    LinkedAccount demo = createLinkedAccount(Demo, QLatin1String(DemoPassword));
    QVERIFY(demo.account);
    m_run.reset(new SettingsRun(m_argc, m_argv));
    QVERIFY(m_run->open(demo.account));
    QVERIFY(m_run->waitUntilOnline());
    m_ui = m_run->ui.get();
    UiDriver &ui = *m_ui;
    QuiboAccountEditWidgetView *view = m_run->view;
    // All the starting values must have arrived before the first change, as the steps below count
    // from them: the call choice on entry 1 is what makes a single Up reach 0.
    UI_TRY_COMPARE_WITH_TIMEOUT(view->screenNameEdit()->text(), QStringLiteral("Demo User"), 10000);
    UI_TRY_COMPARE(view->callPrivacyChoice()->currentIndex(), 1);
    UI_TRY_COMPARE(view->forwardingItem()->subtitle(), QStringLiteral("anna.berg"));
    UI_TRY_COMPARE(m_run->widget->model()->blockedContacts(), QStringList{QStringLiteral("spam.sender")});
    QVERIFY(ui.waitForIdle());
    // Kept to prove at the end that the picture on the service was replaced.
    const QString avatarBefore =
        StoreTest::userState(Demo).value(QStringLiteral("avatar")).toObject().value(QStringLiteral("data")).toString();
    const QString name = byKeys() ? QStringLiteral("Typed Name") : QStringLiteral("Read Name");

    // Each privacy choice to the other value.
    QVERIFY2(choose(view->callPrivacyChoice(), 0, -1, QString()), qPrintable(m_error));
    // One Down from entry 0. The service is later expected to hold 0 for calls and 1 for chats,
    // the same numbers as the entries picked here.
    QVERIFY2(choose(view->imPrivacyChoice(), 1, 1, QString()), qPrintable(m_error));

    // Forwarding off and on again, then to a new number.
    CallForwardingItem *forwarding = view->forwardingItem();
    QVERIFY(forwarding->forwardingSwitch()->isChecked());
    QVERIFY2(activate(forwarding->forwardingSwitch()), qPrintable(m_error));
    QVERIFY(!forwarding->forwardingSwitch()->isChecked());
    QVERIFY2(activate(forwarding->forwardingSwitch()), qPrintable(m_error));
    QVERIFY(forwarding->forwardingSwitch()->isChecked());
    // Switching off and on keeps the old target: it is back without the sheet having been opened.
    QCOMPARE(forwarding->subtitle(), QStringLiteral("anna.berg"));
    // Activating the row itself, not the switch inside it, opens the sheet.
    QVERIFY2(activate(forwarding), qPrintable(m_error));
    auto *sheet = ui.waitForWindow<QuiboCallForwardingSheet>();
    QVERIFY2(sheet, qPrintable(ui.lastError()));
    QVERIFY(ui.waitForIdle());
    QVERIFY2(replaceText(sheet->textEdit(), Forwarded), qPrintable(m_error));
    QVERIFY2(activate(sheet->header()->positiveButton()), qPrintable(m_error));
    // The sheet stays open until the service has answered for the number, hence the long limit.
    UI_TRY_VERIFY_WITH_TIMEOUT(!sheet->isVisible(), 10000);
    QVERIFY(ui.waitForIdle());
    QVERIFY(forwarding->forwardingSwitch()->isChecked());
    QCOMPARE(forwarding->subtitle(), Forwarded);
    QVERIFY2(keysBackOn(forwarding), qPrintable(m_error));

    // One blocked contact unblocked.
    QVERIFY2(activate(view->blockingListItem()), qPrintable(m_error));
    auto *blocked = ui.waitForWindow<BlockedContactsPage>();
    QVERIFY2(blocked, qPrintable(ui.lastError()));
    QVERIFY(ui.waitForIdle());
    MBasicListItem *row = nullptr;
    for (MBasicListItem *item : ui.findAll<MBasicListItem>()) {
        if (item->title() == QLatin1String("spam.sender"))
            row = item;
    }
    QVERIFY(row);
    QVERIFY2(activate(row), qPrintable(m_error));
    // Activating a row selects it and unblocks nothing yet. The contact is the sole entry of the
    // list, so it is row 0.
    QVERIFY(blocked->list()->selectionModel()->isRowSelected(0, QModelIndex()));
    QVERIFY2(activate(blocked->unblockButton()), qPrintable(m_error));
    UI_TRY_VERIFY(!blocked->isVisible());
    QVERIFY(ui.waitForIdle());
    QVERIFY2(keysBackOn(view->blockingListItem()), qPrintable(m_error));

    // A photo from the grid, moved and zoomed in the cropper, accepted.
    QVERIFY2(activate(view->avatarItem()), qPrintable(m_error));
    auto *gridSheet = ui.waitForWindow<MSheet>();
    QVERIFY2(gridSheet, qPrintable(ui.lastError()));
    GalleryGridPage *grid = firstBelow<GalleryGridPage>(gridSheet);
    QVERIFY(grid);
    QVERIFY(PhotoTest::waitForPhotos(grid, 1));
    if (byKeys()) {
        // No Tab comes first, so the sheet has to open with the keys already on the photo.
        UI_VERIFY(ui, pressReturn());
    } else {
        QAccessibleInterface *gridIface = nullptr;
        for (QAccessibleInterface *i : accessibleTree(m_run->window)) {
            // The list is known by its role, its single child and its place inside the grid page.
            // The null check has to stand before the cast, and the cast holds as long as such a
            // list belongs to a graphics widget.
            if (i->role() == QAccessible::List && i->childCount() == 1 && i->object()
                && grid->isAncestorOf(static_cast<QGraphicsWidget *>(i->object())))
                gridIface = i;
        }
        QVERIFY2(gridIface, "no list of the photos in the accessible tree");
        QVERIFY(act(gridIface->child(0), QAccessibleActionInterface::pressAction()));
    }
    // The grid and the cropper both sit in an MSheet, so the type can't tell them apart; the wait
    // is for a top sheet other than the grid's.
    QVERIFY(ui.waitForScene([&] { MSheet *top = ui.topWindow<MSheet>(); return top && top != gridSheet; }, 10000));
    QVERIFY(ui.waitForIdle());
    auto *cropper = firstBelow<GalleryCropper>(ui.topWindow<MSheet>());
    QVERIFY(cropper);
    const QRect wholeCrop = cropper->cropRect();
    if (byKeys()) {
        // Zooming in comes before the moves, because a crop smaller than the photo has room to go
        // left and up.
        UI_VERIFY(ui, pressKey(Qt::Key_PageUp));
        UI_VERIFY(ui, pressKey(Qt::Key_Left));
        UI_VERIFY(ui, pressKey(Qt::Key_Up));
    } else {
        QAccessibleInterface *iface = reach(cropper);
        QVERIFY2(iface, qPrintable(m_error));
        QVERIFY2(act(iface, QAccessibleActionInterface::increaseAction()), qPrintable(m_error));
        QVERIFY2(act(iface, QAccessibleActionInterface::scrollLeftAction()), qPrintable(m_error));
        QVERIFY2(act(iface, QAccessibleActionInterface::scrollUpAction()), qPrintable(m_error));
    }
    // The narrower width shows the zoom, the shifted centre below shows the move.
    QVERIFY(cropper->cropRect().width() < wholeCrop.width());
    QVERIFY(cropper->cropRect().center() != wholeCrop.center());
    if (byKeys())
        UI_VERIFY(ui, pressReturn());
    else
        QVERIFY2(act(reach(cropper), QAccessibleActionInterface::pressAction()), qPrintable(m_error));
    // Accepting must close the cropper and the grid beneath it, so no modal window at all may
    // remain.
    QVERIFY(ui.waitForScene([&] { return !ui.modalWindow(); }, 10000));
    QVERIFY(ui.waitForIdle());
    QVERIFY2(keysBackOn(view->avatarItem()), qPrintable(m_error));

    // The profile: the country by its first letters, the birthday by the picker.
    QVERIFY2(activate(view->editProfileItem()), qPrintable(m_error));
    auto *profile = ui.waitForWindow<EditProfilePage>();
    QVERIFY2(profile, qPrintable(ui.lastError()));
    QVERIFY(ui.waitForIdle());
    auto *country = firstBelow<MComboBox>(profile);
    QVERIFY(country);
    int sweden = -1;
    for (int i = 0; i < country->count(); ++i) {
        // The entry is looked up by its translated name, so the test doesn't depend on the order
        // of the countries.
        if (country->itemText(i) == qtTrId("qtn_loc_country_se"))
            sweden = i;
    }
    QVERIFY(sweden >= 0);
    // With zero steps the typed letters alone must land on Sweden in the keyboard run.
    QVERIFY2(choose(country, sweden, 0, QStringLiteral("swed")), qPrintable(m_error));
    MListItem *birthday = firstBelow<MListItem>(profile);
    QVERIFY(birthday);
    QVERIFY2(activate(birthday), qPrintable(m_error));
    auto *dateSheet = ui.waitForWindow<DatePickerSheet>();
    QVERIFY2(dateSheet, qPrintable(ui.lastError()));
    QVERIFY(ui.waitForIdle());
    DatePicker *picker = dateSheet->datePicker();
    if (byKeys()) {
        // From 12 April 1990 a week on.
        UI_VERIFY(ui, tabTo(picker));
        // Down moves one week: 12 + 7 gives 19 April.
        UI_VERIFY(ui, pressKey(Qt::Key_Down));
        UI_VERIFY(ui, pressReturn());
    } else {
        QAccessibleInterface *pickerIface = reach(picker);
        QVERIFY2(pickerIface, qPrintable(m_error));
        // Days are found under their long date in the current locale. The 26th lies in the month
        // the picker opens on, so no paging is needed.
        const QString day = MLocale().formatDateTime(QDateTime(QDate(1990, 4, 26), QTime(12, 0)), MLocale::DateLong,
                                                     MLocale::TimeNone);
        QVERIFY2(act(reachChild(pickerIface, day), QAccessibleActionInterface::pressAction()), qPrintable(m_error));
    }
    const QString birthdayText = byKeys() ? QStringLiteral("1990-04-19") : QStringLiteral("1990-04-26");
    QVERIFY2(activate(ui.find<MButton>(qtTrId("qtn_comm_command_done"))), qPrintable(m_error));
    UI_TRY_COMPARE(ui.topWindow<EditProfilePage>(), profile);
    QVERIFY(ui.waitForIdle());
    // The page already holds the new date as year-month-day text before Save is pressed.
    QCOMPARE(profile->profileDetails().value(QStringLiteral("bday")).toString(), birthdayText);
    QVERIFY2(activate(ui.find<MButton>(qtTrId("qtn_quib_save_button"))), qPrintable(m_error));
    QVERIFY(ui.waitForScene([&] { return ui.topWindow<EditProfilePage>() != profile; }, 10000));
    QVERIFY(ui.waitForIdle());
    QVERIFY2(keysBackOn(view->editProfileItem()), qPrintable(m_error));

    // The screen name last, Done straight after it: a reader sets the text
    // without focusing the field, so no focus leaves it.
    QVERIFY2(replaceText(view->screenNameEdit(), name), qPrintable(m_error));

    // Nothing has reached the service before Done.
    QCOMPARE(StoreTest::userState(Demo).value(QStringLiteral("alias")).toString(), QStringLiteral("Demo User"));
    // This also proves that the contact is in the roster; without it, the negative check after
    // Done would pass for a missing entry too.
    QVERIFY(blockedOnService(QStringLiteral("spam.sender")));
    QVERIFY2(activate(ui.find<MButton>(qtTrId("qtn_comm_command_done"))), qPrintable(m_error));
    QVERIFY(m_run->waitForEvent(QStringLiteral("saved"), 30000));

    // Every change on the service.
    QTRY_COMPARE_WITH_TIMEOUT(StoreTest::userState(Demo).value(QStringLiteral("alias")).toString(), name, 10000);
    // One snapshot, taken once the new name has arrived, serves the comparisons below.
    const QJsonObject state = StoreTest::userState(Demo);
    QCOMPARE(state.value(QStringLiteral("callAccessPolicy")).toInt(), 0);
    QCOMPARE(state.value(QStringLiteral("chatAccessPolicy")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("forwarding")).toString(), Forwarded);
    QVERIFY(!blockedOnService(QStringLiteral("spam.sender")));
    const QJsonObject avatar = state.value(QStringLiteral("avatar")).toObject();
    QVERIFY(avatar.value(QStringLiteral("data")).toString() != avatarBefore);
    // Data that doesn't decode gives a null image of size 0 by 0 and fails the size check.
    const QImage sent = QImage::fromData(QByteArray::fromBase64(avatar.value(QStringLiteral("data")).toString().toLatin1()));
    QCOMPARE(sent.size(), QSize(128, 128));
    // Comparing the whole list also catches a second birthday left beside the new one.
    QCOMPARE(profileValues(state, QStringLiteral("bday")), QStringList{birthdayText});
    // Position 6 of the address holds the country and position 3 the city. Changing the country
    // must leave "Helsinki" in place.
    QCOMPARE(profileValues(state, QStringLiteral("adr")).value(6),
             QStringLiteral("Sweden"));
    QCOMPARE(profileValues(state, QStringLiteral("adr")).value(3), QStringLiteral("Helsinki"));
    // Closed before the next row resets the service and the accounts under it.
    m_run.reset();
}

QTEST_MAIN(TestSettingsUnaided)
#include "tst_settingsunaided.moc"
