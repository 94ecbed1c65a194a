// The profile page driven as a user does: what each field shows for a map, what
// leaving a field or choosing writes back, the action keys, the birthday, Save and
// Cancel, and a second opening with another map.
#include "profilefixture.h"
#include "uidriver.h"

#include "countrynames.h"
#include "datepicker.h"
#include "datepickersheet.h"
#include "editprofilepage.h"

#include "mapplicationwindow.h"
#include "mbasicsheetheader.h"
#include "mbutton.h"
#include "mpannableviewport.h"
#include "mcombobox.h"
#include "minputmethodstate.h"
#include "mlabel.h"
#include "mlistitem.h"
#include "mlocale.h"
#include "mtextedit.h"

#include <QAccessible>
#include <QAction>
#include <QGraphicsScene>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <memory>

namespace {

// Both keys hold a QStringList in the map, while the other keys used here hold one plain string,
// so these two fields have to be written back as whole lists.
const QString EmailKey = QStringLiteral("email");
const QString AddressKey = QStringLiteral("adr");

// The seven entries have fixed places that the tests index by number: 3 is the city, 4 the state,
// 6 the country. The entries at 0, 1, 2 and 5 appear in no edit, so they show whether writing one
// part of the address keeps the rest.
QStringList demoAddress()
{
    return {QStringLiteral("PL 12"), QStringLiteral("c/o Demo"), QStringLiteral("Esplanadi 1"), QStringLiteral("Helsinki"),
            QStringLiteral("Uusimaa"), QStringLiteral("00130"), QStringLiteral("Finland")};
}

// The demo user's profile as the store reads it, with every entry of the address used.
QVariantMap demoProfile()
{
    // The key "x-other" has no control on the page, so it survives only if the page carries along
    // keys it does not know. The third e-mail edit stays blank, as there are two addresses.
    return {
        {QStringLiteral("tel;cell"), QStringLiteral("+358401234567")},
        {QStringLiteral("tel;work"), QStringLiteral("+35891234567")},
        {QStringLiteral("tel;home"), QStringLiteral("+35891111111")},
        {EmailKey, QStringList{QStringLiteral("demo.user@example.org"), QStringLiteral("demo@work.example.com")}},
        {AddressKey, demoAddress()},
        {QStringLiteral("bday"), QStringLiteral("1990-04-12")},
        {QStringLiteral("x-gender"), QStringLiteral("F")},
        {QStringLiteral("url"), QStringLiteral("https://example.org/demo.user")},
        {QStringLiteral("note"), QStringLiteral("Demo account")},
        {QStringLiteral("x-other"), QStringLiteral("carried")},
    };
}

// The expected text is formatted through a default MLocale and not written as a literal, so it
// follows the locale in force. Midnight is only there to make a QDateTime, and TimeNone keeps it
// out of the text.
QString shortDate(const QDate &date)
{
    return MLocale().formatDateTime(QDateTime(date, QTime(0, 0)), MLocale::DateShort, MLocale::TimeNone);
}

// The keys whose values differ, for a readable failure.
QString differences(const QVariantMap &actual, const QVariantMap &expected)
{
    // Joining both key lists also finds a key that just one map has. Keys in both maps come twice,
    // hence the removal of duplicates.
    QStringList keys = actual.keys() + expected.keys();
    keys.removeDuplicates();
    QStringList out;
    for (const QString &key : keys) {
        // An absent key gives an invalid QVariant and prints as nothing. toStringList() turns a
        // plain string into a list of one, so strings and lists print through the same code.
        if (actual.value(key) != expected.value(key))
            out << QStringLiteral("%1: %2 instead of %3")
                       .arg(key, actual.value(key).toStringList().join(QLatin1Char(',')),
                            expected.value(key).toStringList().join(QLatin1Char(',')));
    }
    return out.join(QStringLiteral("; "));
}

// This is a macro because QVERIFY2 returns from the function it stands in, and a failure should
// end the test itself and name its line. The arguments can be evaluated twice, so they must have
// no side effects, and a braced map with commas needs its own parentheses.
#define COMPARE_MAPS(actual, expected) \
    QVERIFY2((actual) == (expected), qPrintable(differences((actual), (expected))))

// Null strings do for blank edits, because QString compares null and empty as equal.
QStringList blanks(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QString();
    return list;
}

// The texts keep the order of the edits, so one comparison with an expected list checks every
// field and also its place on the page.
QStringList texts(const QList<MTextEdit *> &edits)
{
    QStringList result;
    for (MTextEdit *edit : edits)
        result << edit->text();
    return result;
}

} // namespace

// Each test, and each row of a data table, gets its own page from init(), so nothing typed in one
// is seen by another. The tests act on the controls through m_run, then compare the page's
// profileDetails() with the map they expect.
class TestEditProfilePage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds these three by name: the first runs once before the tests, the other two run
    // before and after each test function and each data row.
    void initTestCase();
    void init();
    void cleanup();

    // A slot ending in "_data" fills the table for the slot of the same name without the ending,
    // which then runs once per row. Renaming one without the other cuts that tie.
    void fieldsShowTheMap_data();
    void fieldsShowTheMap();
    void fillingWritesNothing();
    void fieldWrittenOnLeavingIt_data();
    void fieldWrittenOnLeavingIt();
    void countryChoiceKeepsTheRestOfTheAddress();
    void genderChoice();
    void nextMovesThroughTheEditsInOrder();
    void birthdayPicked();
    void invalidBirthdayOpensLikeNone();
    void saveWritesTheFieldStillBeingEdited();
    void cancelSendsThePageBack();
    void escapeCancels();
    void tabReachesEveryControl();
    void birthdayAndCountryByKeyboard();
    void screenReaderNamesAndActs_data();
    void screenReaderNamesAndActs();
    void secondOpeningShowsOnlyTheNewMap();
    void newDetailsWhileEditingKeepTheUsersChanges();
    void noCountryShowsItsId_data();
    void noCountryShowsItsId();
    void panningOverTheBirthdayLetsItGo();
    void eachOpeningStartsAtTheTop();
    void rightToLeft();

private:
    // Owned here and replaced by init(). Pointers to controls taken from it are valid only until
    // cleanup(), so tests keep them in local variables.
    std::unique_ptr<ProfilePageRun> m_run;
};

// Both settings come before init() builds the first page. The English catalogue matters because
// several tests compare with literal names such as "Finland" and "Sweden".
void TestEditProfilePage::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    installCatalogues(QStringLiteral("en_GB"));
}

void TestEditProfilePage::init()
{
    // The input method state is a singleton and outlives the page, so a keyboard left open by a
    // test that ended inside a field has to be closed here.
    MInputMethodState::instance()->closeSoftwareInputPanel();
    m_run.reset(new ProfilePageRun);
}

// Qt Test calls this after a failed test too, so the page goes away even when a check returned
// early.
void TestEditProfilePage::cleanup()
{
    m_run.reset();
}

// The column "edits" lists ten texts in page order: three e-mails, mobile, home phone, work phone,
// state, city, web page, notes. The column "gender" is the index in the box: 0 for no choice, 1
// for "M", 2 for "F".
void TestEditProfilePage::fieldsShowTheMap_data()
{
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("country");
    QTest::addColumn<int>("gender");
    QTest::addColumn<QString>("birthday");

    // The country box has an entry with this text for no choice, whereas a birthday that is not
    // set is expected as an empty string.
    const QString empty = qtTrId("qtn_comm_empty");
    QTest::newRow("missing keys") << QVariantMap() << blanks(10) << empty << 0 << QString();

    QTest::newRow("the demo profile")
        << demoProfile()
        << QStringList{"demo.user@example.org", "demo@work.example.com", "", "+358401234567", "+35891111111",
                       "+35891234567", "Uusimaa", "Helsinki", "https://example.org/demo.user", "Demo account"}
        << QStringLiteral("Finland") << 2 << shortDate(QDate(1990, 4, 12));

    // There are three e-mail edits, so the fourth address is shown nowhere. It must still be in
    // the map that the test reads back.
    QVariantMap four{{EmailKey, QStringList{"a@x.org", "b@x.org", "c@x.org", "d@x.org"}}};
    QStringList fourShown{"a@x.org", "b@x.org", "c@x.org"};
    fourShown << blanks(7);
    QTest::newRow("four e-mails") << four << fourShown << empty << 0 << QString();

    QVariantMap one{{EmailKey, QStringList{"a@x.org"}}};
    QStringList oneShown{"a@x.org"};
    oneShown << blanks(9);
    QTest::newRow("one e-mail") << one << oneShown << empty << 0 << QString();

    QTest::newRow("male") << QVariantMap{{"x-gender", "M"}} << blanks(10) << empty << 1 << QString();
    // Just the exact codes select an entry. "female" leaves the box at 0, and the map must keep
    // the word all the same.
    QTest::newRow("gender of another value")
        << QVariantMap{{"x-gender", "female"}} << blanks(10) << empty << 0 << QString();
    QTest::newRow("gender empty") << QVariantMap{{"x-gender", ""}} << blanks(10) << empty << 0 << QString();

    // The country is matched without regard to letter case and the box shows its own spelling:
    // "sWEDEN" in the map gives "Sweden" on the page, while the map itself stays unchanged.
    QStringList lowerCase = demoAddress();
    lowerCase[6] = QStringLiteral("sWEDEN");
    QStringList lowerShown = blanks(10);
    // The page has the state before the city, the reverse of the address list: entry 4 goes to
    // edit 6 and entry 3 to edit 7.
    lowerShown[6] = QStringLiteral("Uusimaa");
    lowerShown[7] = QStringLiteral("Helsinki");
    QTest::newRow("country in other letter case")
        << QVariantMap{{AddressKey, lowerCase}} << lowerShown << QStringLiteral("Sweden") << 0 << QString();

    // A name the box does not have selects the empty entry, but opening the page must not erase it
    // from the map. The expected edits are those of the row above, because only the country entry
    // differs.
    QStringList unknown = demoAddress();
    unknown[6] = QStringLiteral("Atlantis");
    QTest::newRow("unknown country") << QVariantMap{{AddressKey, unknown}} << lowerShown << empty << 0 << QString();

    // With four entries the list ends at the city. The state at 4 and the country at 6 lie past
    // its end and must read as empty, and the list must not be padded just by being shown.
    QStringList shortAddress{QString(), QString(), QString(), QStringLiteral("Turku")};
    QStringList shortShown = blanks(10);
    shortShown[7] = QStringLiteral("Turku");
    QTest::newRow("address of four entries") << QVariantMap{{AddressKey, shortAddress}} << shortShown << empty << 0
                                             << QString();

    // The map holds birthdays as year-month-day. Text in another form leaves the label blank
    // instead of appearing raw, and it stays in the map.
    QTest::newRow("birthday not a date")
        << QVariantMap{{"bday", "12.04.1990"}} << blanks(10) << empty << 0 << QString();
    // 1996 was a leap year, so this is a real date and must be shown, not rejected.
    QTest::newRow("birthday on 29 February")
        << QVariantMap{{"bday", "1996-02-29"}} << blanks(10) << empty << 0 << shortDate(QDate(1996, 2, 29));
}

void TestEditProfilePage::fieldsShowTheMap()
{
    QFETCH(QVariantMap, map);
    QFETCH(QStringList, edits);
    QFETCH(QString, country);
    QFETCH(int, gender);
    QFETCH(QString, birthday);
    QVERIFY(m_run->open(map));
    // The number of edits is checked first because the other tests address them by index, 0 to 9.
    QCOMPARE(m_run->edits().size(), 10);
    QCOMPARE(texts(m_run->edits()), edits);
    QCOMPARE(m_run->countryBox()->currentText(), country);
    QCOMPARE(m_run->genderBox()->currentIndex(), gender);
    QCOMPARE(m_run->birthdayValue()->text(), birthday);
    // Showing a map must not alter it, and that includes values the controls cannot represent,
    // such as a fourth address or an unknown country.
    COMPARE_MAPS(m_run->page->profileDetails(), map);
}

// Setting a combo box from code can raise the same change signals as a choice by the user. If the
// page took those for edits, filling it would write into the map, so the map is compared after a
// refill and again after Save.
void TestEditProfilePage::fillingWritesNothing()
{
    QSignalSpy saved(m_run->page, &EditProfilePage::saveClicked);
    QVERIFY(m_run->open(demoProfile()));
    // Filling again while shown, with choices that differ from the shown ones.
    QVariantMap other{{"x-gender", "M"}, {AddressKey, QStringList{"", "", "", "", "", "", "Sweden"}}};
    m_run->page->setProfileDetails(other);
    QCOMPARE(m_run->genderBox()->currentIndex(), 1);
    QCOMPARE(m_run->countryBox()->currentText(), QStringLiteral("Sweden"));
    // The new map replaces the old one entirely. A phone number or note left from the demo profile
    // would show up here as an extra key.
    COMPARE_MAPS(m_run->page->profileDetails(), other);
    // Save with nothing edited must add nothing. The map has two keys, so a Save that wrote every
    // edit would add blank entries such as "note".
    UI_VERIFY(*m_run->ui, click(qtTrId("qtn_quib_save_button")));
    QCOMPARE(saved.count(), 1);
    COMPARE_MAPS(m_run->page->profileDetails(), other);
}

// Each row names an edit by its index, the key it belongs to, and the complete value expected
// under that key after the edit is left.
void TestEditProfilePage::fieldWrittenOnLeavingIt_data()
{
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("written");

    QVariantMap start = demoProfile();
    start.insert(EmailKey, QStringList{"a@x.org", "b@x.org", "c@x.org", "d@x.org"});
    // The edit's text gets " 2" appended; the fourth address, not shown, stays.
    QTest::newRow("e-mail 1") << 0 << EmailKey
                              << QVariant(QStringList{"a@x.org 2", "b@x.org", "c@x.org", "d@x.org"});
    QTest::newRow("e-mail 2") << 1 << EmailKey
                              << QVariant(QStringList{"a@x.org", "b@x.org 2", "c@x.org", "d@x.org"});
    QTest::newRow("e-mail 3") << 2 << EmailKey
                              << QVariant(QStringList{"a@x.org", "b@x.org", "c@x.org 2", "d@x.org"});
    QTest::newRow("mobile") << 3 << "tel;cell" << QVariant("+358401234567 2");
    QTest::newRow("phone home") << 4 << "tel;home" << QVariant("+35891111111 2");
    QTest::newRow("phone work") << 5 << "tel;work" << QVariant("+35891234567 2");
    // The whole list of seven is expected, so the row also fails if writing the state shifts or
    // drops another entry. Edit 6 writes entry 4, and edit 7 below writes entry 3.
    QStringList state = demoAddress();
    state[4] = QStringLiteral("Uusimaa 2");
    QTest::newRow("state") << 6 << AddressKey << QVariant(state);
    QStringList city = demoAddress();
    city[3] = QStringLiteral("Helsinki 2");
    QTest::newRow("city") << 7 << AddressKey << QVariant(city);
    QTest::newRow("web page") << 8 << "url" << QVariant("https://example.org/demo.user 2");
    QTest::newRow("notes") << 9 << "note" << QVariant("Demo account 2");
}

// The edits are written when the focus leaves them, not while typing. The test reads the map once
// before and once after that moment.
void TestEditProfilePage::fieldWrittenOnLeavingIt()
{
    QFETCH(int, edit);
    QFETCH(QString, key);
    QFETCH(QVariant, written);
    QVariantMap start = demoProfile();
    start.insert(EmailKey, QStringList{"a@x.org", "b@x.org", "c@x.org", "d@x.org"});
    QVERIFY(m_run->open(start));

    MTextEdit *field = m_run->edit(edit);
    // Typing an empty string just puts the focus in the field and leaves its text alone.
    QVERIFY2(m_run->typeInto(field, QString()), qPrintable(m_run->ui->lastError()));
    // The cursor goes to the end first, since otherwise the " 2" could land wherever the tap on
    // the field had put it.
    UI_VERIFY(*m_run->ui, pressKey(Qt::Key_End));
    UI_VERIFY(*m_run->ui, type(field, QStringLiteral(" 2")));
    // Typing alone writes nothing.
    COMPARE_MAPS(m_run->page->profileDetails(), start);

    // Leaving it by the action key (the next field, or none after the notes).
    UI_VERIFY(*m_run->ui, clickActionKey());
    // Waits for the focus to go, because the write hangs on that and the map is read next.
    UI_TRY_VERIFY(!field->hasFocus());
    // The expected map is the starting one with a single key replaced, so a write to any other key
    // fails the comparison too.
    QVariantMap expected = start;
    expected.insert(key, written);
    COMPARE_MAPS(m_run->page->profileDetails(), expected);
}

// The country is one entry of the address list but has its own box, so a choice must change entry
// 6 and leave the six others, and the other keys, as they were.
void TestEditProfilePage::countryChoiceKeepsTheRestOfTheAddress()
{
    QStringList address = demoAddress();
    address[6] = QStringLiteral("finland");
    QVariantMap start{{AddressKey, address}, {"note", "kept"}};
    QVERIFY(m_run->open(start));
    MComboBox *box = m_run->countryBox();
    QCOMPARE(box->currentText(), QStringLiteral("Finland"));

    // The position is looked up by name because the list is sorted by the rules of the locale. The
    // check for more than 0 rules out both -1, not found, and 0, the empty entry.
    const int sweden = box->model()->items().indexOf(QStringLiteral("Sweden"));
    QVERIFY(sweden > 0);
    QVERIFY(m_run->choose(box, sweden));
    UI_TRY_COMPARE(box->currentText(), QStringLiteral("Sweden"));
    address[6] = QStringLiteral("Sweden");
    QCOMPARE(m_run->page->profileDetails().value(AddressKey).toStringList(), address);
    QCOMPARE(m_run->page->profileDetails().value("note").toString(), QStringLiteral("kept"));

    // The first entry means no country. It empties entry 6 but does not shorten the list, which
    // still has seven entries.
    QVERIFY(m_run->choose(box, 0));
    UI_TRY_COMPARE(box->currentIndex(), 0);
    address[6] = QString();
    QCOMPARE(m_run->page->profileDetails().value(AddressKey).toStringList(), address);
}

// The map holds the codes "M" and "F", not the translated words the box shows. The first entry
// gives an empty string, which fieldsShowTheMap() reads back as index 0 in its row "gender empty".
void TestEditProfilePage::genderChoice()
{
    QVERIFY(m_run->open({{"x-gender", "F"}}));
    MComboBox *box = m_run->genderBox();
    QCOMPARE(box->currentText(), qtTrId("qtn_quib_female"));
    QVERIFY(m_run->choose(box, 0));
    UI_TRY_COMPARE(box->currentIndex(), 0);
    QCOMPARE(m_run->page->profileDetails().value("x-gender"), QVariant(QString()));
    QVERIFY(m_run->choose(box, 1));
    UI_TRY_COMPARE(box->currentIndex(), 1);
    QCOMPARE(m_run->page->profileDetails().value("x-gender"), QVariant(QStringLiteral("M")));
}

void TestEditProfilePage::nextMovesThroughTheEditsInOrder()
{
    QVERIFY(m_run->open(demoProfile()));
    const QList<MTextEdit *> edits = m_run->edits();
    // Gives the first edit the focus without changing it, so that the loop can start from there.
    QVERIFY(m_run->typeInto(edits.first(), QString()));
    for (int i = 0; i < edits.size(); ++i) {
        // The focus is waited for at every step, and the message is the index of the edit that did
        // not get it.
        QVERIFY2(waitForUi([&] { return edits.at(i)->hasFocus(); }), qPrintable(QString::number(i)));
        // The keyboard has to stay up as the focus passes from one edit to the next.
        QVERIFY(MInputMethodState::instance()->isSoftwareInputPanelVisible());
        // The label tells the user what the key does: for indexes 0 to 8 it is "next", for the
        // notes at 9 it is "done", because no edit follows them.
        const QString expected = i == edits.size() - 1 ? qtTrId("qtn_comm_command_done") : qtTrId("qtn_comm_next");
        QCOMPARE(MInputMethodState::instance()
                     ->extendedAttribute(edits.at(i)->attachedToolbarId(), "/keys", "actionKey", "label")
                     .toString(),
                 expected);
        // In the last round this press leaves the notes, which the checks after the loop depend
        // on.
        UI_VERIFY(*m_run->ui, clickActionKey());
    }
    // Done in the notes: no field keeps the focus, the keyboard goes.
    UI_TRY_VERIFY(!MInputMethodState::instance()->isSoftwareInputPanelVisible());
    for (MTextEdit *edit : edits)
        QVERIFY(!edit->hasFocus());
    // Moving through changed nothing.
    COMPARE_MAPS(m_run->page->profileDetails(), demoProfile());
}

void TestEditProfilePage::birthdayPicked()
{
    QVERIFY(m_run->open(demoProfile()));
    DatePickerSheet *sheet = m_run->openBirthday();
    QVERIFY(sheet);
    DatePicker *picker = sheet->datePicker();
    QCOMPARE(picker->selectedDate(), QDate(1990, 4, 12));
    // The shown month is given as its first day, so 12 April 1990 becomes 1 April 1990.
    QCOMPARE(picker->shownMonth(), QDate(1990, 4, 1));

    QVERIFY(pickDate(*m_run->ui, picker, QDate(1985, 11, 3)));
    UI_VERIFY(*m_run->ui, click(qtTrId("qtn_comm_command_done")));
    // Waits until the page is the top window again, that is, until the sheet has gone, before
    // reading what was picked.
    UI_TRY_COMPARE(m_run->ui->topWindow<EditProfilePage>(), m_run->page);
    // The map gets year-month-day whatever the locale is, while the label below shows the same
    // date in the locale's short form.
    QCOMPARE(m_run->page->profileDetails().value("bday"), QVariant(QStringLiteral("1985-11-03")));
    QCOMPARE(m_run->birthdayValue()->text(), shortDate(QDate(1985, 11, 3)));

    // Opened again, it starts on the new birthday.
    sheet = m_run->openBirthday();
    QVERIFY(sheet);
    QCOMPARE(sheet->datePicker()->selectedDate(), QDate(1985, 11, 3));
}

void TestEditProfilePage::invalidBirthdayOpensLikeNone()
{
    QVERIFY(m_run->open({{"bday", "not a date"}}));
    DatePickerSheet *sheet = m_run->openBirthday();
    QVERIFY(sheet);
    // A null date means that no day is marked, so the sheet does not suggest a birthday the user
    // has not chosen.
    QVERIFY(sheet->datePicker()->selectedDate().isNull());
    // The month to open on comes from the same function that gives the sheet its range, as it
    // depends on the current date and cannot be a literal. It is brought to the first of the month
    // to match shownMonth().
    const QDate fallback = DatePickerSheet::birthdayRange(QDateTime::currentDateTime()).fallback;
    QCOMPARE(sheet->datePicker()->shownMonth(), QDate(fallback.year(), fallback.month(), 1));
    // Cancel leaves the map alone.
    UI_VERIFY(*m_run->ui, click(qtTrId("qtn_comm_cancel")));
    UI_TRY_COMPARE(m_run->ui->topWindow<EditProfilePage>(), m_run->page);
    COMPARE_MAPS(m_run->page->profileDetails(), (QVariantMap{{"bday", "not a date"}}));
}

// Leaving a field is what normally writes it, but Save can come while the field still has the
// focus. In that case Save itself has to bring the text into the map.
void TestEditProfilePage::saveWritesTheFieldStillBeingEdited()
{
    QSignalSpy saved(m_run->page, &EditProfilePage::saveClicked);
    QSignalSpy cancelled(m_run->page, &EditProfilePage::cancelClicked);
    QVERIFY(m_run->open(demoProfile()));
    MTextEdit *notes = m_run->edit(9);
    QVERIFY(m_run->replaceText(notes, QStringLiteral("typed last")));
    // Makes sure the notes have not been left yet. If they had, the text would already be in the
    // map and the test would show nothing about Save.
    QVERIFY(notes->hasFocus());

    // Save straight from the field: what was typed is not lost.
    QVERIFY(m_run->page->actions().size() == 2);
    // The action is triggered directly because a click on the button could take the focus from the
    // notes first and so write them by the ordinary way. Save is the first of the two actions.
    m_run->page->actions().first()->trigger();
    QCOMPARE(saved.count(), 1);
    QCOMPARE(cancelled.count(), 0);
    // Read straight after trigger() without waiting, so the text has to be in the map by the time
    // the trigger returns.
    QCOMPARE(m_run->page->profileDetails().value("note"), QVariant(QStringLiteral("typed last")));
    UI_TRY_COMPARE(m_run->page->sceneWindowState(), MSceneWindow::Disappeared);
}

void TestEditProfilePage::cancelSendsThePageBack()
{
    QSignalSpy saved(m_run->page, &EditProfilePage::saveClicked);
    QSignalSpy cancelled(m_run->page, &EditProfilePage::cancelClicked);
    // Cancel goes out in two ways, as the page's own cancelClicked() and as backButtonClicked() of
    // the base class. Each must come exactly once.
    QSignalSpy back(m_run->page, &MApplicationPage::backButtonClicked);
    QVERIFY(m_run->open(demoProfile()));
    UI_VERIFY(*m_run->ui, click(qtTrId("qtn_quib_cancel_button")));
    QCOMPARE(back.count(), 1);
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(saved.count(), 0);
    UI_TRY_COMPARE(m_run->page->sceneWindowState(), MSceneWindow::Disappeared);
}

void TestEditProfilePage::escapeCancels()
{
    QSignalSpy saved(m_run->page, &EditProfilePage::saveClicked);
    QSignalSpy cancelled(m_run->page, &EditProfilePage::cancelClicked);
    QVERIFY(m_run->open(demoProfile()));
    // Also while a field is being typed in.
    QVERIFY(m_run->typeInto(m_run->edit(0), QStringLiteral("x")));
    // One press must be enough: the field being typed in may not swallow the key or use it just to
    // give up its focus.
    UI_VERIFY(*m_run->ui, pressKey(Qt::Key_Escape));
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(saved.count(), 0);
    UI_TRY_COMPARE(m_run->page->sceneWindowState(), MSceneWindow::Disappeared);
}

// Tab is pressed until it comes back to an item already seen. The order is not checked here, and
// other stops on the way are allowed, but the fifteen controls listed below must be among them.
void TestEditProfilePage::tabReachesEveryControl()
{
    QVERIFY(m_run->open(demoProfile()));
    UiDriver &ui = *m_run->ui;
    QList<QGraphicsItem *> seen;
    // The bound keeps the test from running forever if the focus never came round. It leaves ample
    // room for the fifteen controls.
    for (int i = 0; i < 40; ++i) {
        UI_VERIFY(ui, pressKey(Qt::Key_Tab));
        QGraphicsItem *f = ui.scene()->focusItem();
        // Tab must not drop the focus into nowhere. It also keeps null out of the list, so a
        // button that find() did not return counts as not reached.
        QVERIFY(f);
        if (seen.contains(f))
            break;
        seen << f;
    }
    QList<QGraphicsItem *> expected;
    for (MTextEdit *e : m_run->edits())
        expected << e;
    expected << m_run->countryBox() << m_run->genderBox() << m_run->birthdayItem()
             << ui.find<MButton>(qtTrId("qtn_quib_save_button")) << ui.find<MButton>(qtTrId("qtn_quib_cancel_button"));
    for (QGraphicsItem *item : expected)
        QVERIFY2(seen.contains(item), qPrintable(item ? item->toGraphicsObject()->metaObject()->className() : "none"));
}

void TestEditProfilePage::birthdayAndCountryByKeyboard()
{
    QVERIFY(m_run->open(demoProfile()));
    UiDriver &ui = *m_run->ui;
    UI_VERIFY(ui, tabTo(m_run->countryBox()));
    UI_VERIFY(ui, pressReturn());
    QVERIFY(m_run->countryBox()->isPopupVisible());
    // The keys are sent to the view while the popup is open, and the typed start of the name is to
    // bring up Sweden for Return to choose.
    QTest::keyClicks(ui.view(), QStringLiteral("swed"));
    UI_VERIFY(ui, pressReturn());
    UI_TRY_VERIFY(!m_run->countryBox()->isPopupVisible());
    QCOMPARE(m_run->countryBox()->currentText(), qtTrId("qtn_loc_country_se"));
    // value(6) gives an empty string if the list is too short, so the test fails by comparison and
    // does not read past the end.
    QCOMPARE(m_run->page->profileDetails().value("adr").toStringList().value(6), QStringLiteral("Sweden"));

    UI_VERIFY(ui, tabTo(m_run->birthdayItem()));
    UI_VERIFY(ui, pressReturn());
    auto *sheet = ui.waitForWindow<DatePickerSheet>();
    QVERIFY(sheet);
    UI_VERIFY(ui, tabTo(sheet->datePicker()));
    // From 12 April 1990 a week on, picked, then Done.
    UI_VERIFY(ui, pressKey(Qt::Key_Down));
    // Down moves one week, from the 12th to the 19th. This Return marks that day in the picker and
    // leaves the sheet open; it takes the second Return, on Done, to write the date.
    UI_VERIFY(ui, pressReturn());
    UI_VERIFY(ui, tabTo(ui.find<MButton>(qtTrId("qtn_comm_command_done"))));
    UI_VERIFY(ui, pressReturn());
    UI_TRY_COMPARE(ui.topWindow<EditProfilePage>(), m_run->page);
    QCOMPARE(m_run->page->profileDetails().value("bday"), QVariant(QStringLiteral("1990-04-19")));
}

// The first column is just a word that the test turns into a control. The text ids are translated
// in the test, so the table holds no visible text.
void TestEditProfilePage::screenReaderNamesAndActs_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("textId");
    QTest::addColumn<int>("role");
    QTest::newRow("e-mail") << "e-mail" << "qtn_quib_email" << int(QAccessible::EditableText);
    QTest::newRow("country") << "country" << "qtn_quib_location" << int(QAccessible::ComboBox);
    QTest::newRow("gender") << "gender" << "qtn_quib_gender" << int(QAccessible::ComboBox);
    QTest::newRow("birthday") << "birthday" << "qtn_quib_birthday" << int(QAccessible::ListItem);
    QTest::newRow("save") << "save" << "qtn_quib_save_button" << int(QAccessible::PushButton);
}

void TestEditProfilePage::screenReaderNamesAndActs()
{
    QFETCH(QString, control);
    QFETCH(QString, textId);
    QFETCH(int, role);
    QSignalSpy saved(m_run->page, &EditProfilePage::saveClicked);
    QVERIFY(m_run->open(demoProfile()));
    UiDriver &ui = *m_run->ui;
    // The casts give all branches one type, which the conditional operator needs for pointers to
    // different classes. A word that matches none of the first four stands for the Save button.
    QGraphicsWidget *w = control == "e-mail"    ? static_cast<QGraphicsWidget *>(m_run->edit(0))
                         : control == "country" ? static_cast<QGraphicsWidget *>(m_run->countryBox())
                         : control == "gender"  ? static_cast<QGraphicsWidget *>(m_run->genderBox())
                         : control == "birthday" ? static_cast<QGraphicsWidget *>(m_run->birthdayItem())
                                                 : static_cast<QGraphicsWidget *>(ui.find<MButton>(qtTrId("qtn_quib_save_button")));
    QVERIFY(w);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    QCOMPARE(int(iface->role()), role);
    // The name is compared by its beginning, because the birthday row also has its value in its
    // name.
    QVERIFY2(iface->text(QAccessible::Name).startsWith(qtTrId(textId.toLatin1().constData())),
             qPrintable(iface->text(QAccessible::Name)));
    QVERIFY(iface->state().focusable);
    QAccessibleActionInterface *actions = iface->actionInterface();
    QVERIFY(actions);
    // From here each role is driven by the action a screen reader would use for it, and the result
    // is checked on the control itself.
    if (role == QAccessible::EditableText) {
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("demo.user@example.org"));
        actions->doAction(QAccessibleActionInterface::setFocusAction());
        QVERIFY(w->hasFocus());
    } else if (role == QAccessible::ComboBox) {
        QCOMPARE(iface->text(QAccessible::Value), static_cast<MComboBox *>(w)->currentText());
        actions->doAction(QAccessibleActionInterface::showMenuAction());
        QVERIFY(static_cast<MComboBox *>(w)->isPopupVisible());
        // Closes the popup again, so that it is not open when cleanup() destroys the page.
        static_cast<MComboBox *>(w)->hidePopup();
    } else if (role == QAccessible::ListItem) {
        // The row reads its value too.
        QVERIFY(iface->text(QAccessible::Name).contains(m_run->birthdayValue()->text()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(ui.waitForWindow<DatePickerSheet>());
    } else {
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(saved.count(), 1);
    }
}

void TestEditProfilePage::secondOpeningShowsOnlyTheNewMap()
{
    QVERIFY(m_run->open(demoProfile()));
    // The web page is changed and then left, so the change is already in the page's map when
    // Cancel is clicked. Neither it nor the demo profile may come back at the next opening.
    QVERIFY(m_run->replaceText(m_run->edit(8), QStringLiteral("https://first.example")));
    UI_VERIFY(*m_run->ui, clickActionKey());
    UI_VERIFY(*m_run->ui, click(qtTrId("qtn_quib_cancel_button")));
    UI_TRY_COMPARE(m_run->page->sceneWindowState(), MSceneWindow::Disappeared);

    const QVariantMap second{{"note", "second"}, {EmailKey, QStringList{"only@x.org"}}};
    // The same page object is opened again, so whatever it keeps from the first time would show
    // here.
    QVERIFY(m_run->open(second));
    QStringList shown{"only@x.org"};
    // One e-mail, eight blanks and the note make up the ten edits.
    shown << blanks(8) << QStringLiteral("second");
    QCOMPARE(texts(m_run->edits()), shown);
    QCOMPARE(m_run->countryBox()->currentIndex(), 0);
    QCOMPARE(m_run->genderBox()->currentIndex(), 0);
    QCOMPARE(m_run->birthdayValue()->text(), QString());
    COMPARE_MAPS(m_run->page->profileDetails(), second);

    // The address starts empty again: a city typed now carries nothing of the first map.
    QVERIFY(m_run->typeInto(m_run->edit(7), QStringLiteral("Oulu")));
    UI_VERIFY(*m_run->ui, clickActionKey());
    // The second map has no address, so writing the city has to make a full list of seven with
    // "Oulu" at 3. A leftover "Esplanadi 1" at 2 would come from the first map.
    QCOMPARE(m_run->page->profileDetails().value(AddressKey).toStringList(),
             (QStringList{"", "", "", "Oulu", "", "", ""}));
}

void TestEditProfilePage::newDetailsWhileEditingKeepTheUsersChanges()
{
    QVERIFY(m_run->open(demoProfile()));
    // The city is changed and left, the notes are being typed in.
    QVERIFY(m_run->replaceText(m_run->edit(7), QStringLiteral("Espoo")));
    // Leaves the city, which writes it, and moves on to the web page. That edit has the focus for
    // a moment but is not changed, so it must still take the new address pushed below.
    UI_VERIFY(*m_run->ui, clickActionKey());
    QVERIFY(m_run->replaceText(m_run->edit(9), QStringLiteral("half typed")));

    // The service announces other details meanwhile.
    QVariantMap pushed = demoProfile();
    // The note is changed on both sides, so the test decides who wins: the user's half typed text
    // does. The web page and the home phone are untouched by the user and follow the new details.
    pushed.insert("note", "from another device");
    pushed.insert("url", "https://new.example");
    pushed.remove("tel;home");
    m_run->page->setProfileDetails(pushed);

    QCOMPARE(m_run->edit(9)->text(), QStringLiteral("half typed"));
    QCOMPARE(m_run->edit(7)->text(), QStringLiteral("Espoo"));
    QCOMPARE(m_run->edit(8)->text(), QStringLiteral("https://new.example"));
    QCOMPARE(m_run->edit(4)->text(), QString());
    // The expected map is the pushed one with the user's two changes on top. The note counts
    // although its field was not left: taking new details must not lose text that is still being
    // typed.
    QVariantMap expected = pushed;
    expected.insert("note", "half typed");
    QStringList address = demoAddress();
    address[3] = QStringLiteral("Espoo");
    expected.insert(AddressKey, address);
    COMPARE_MAPS(m_run->page->profileDetails(), expected);
}

void TestEditProfilePage::noCountryShowsItsId_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("finland");
    QTest::newRow("English") << "en_GB" << "Finland";
    QTest::newRow("Finnish") << "fi_FI" << "Suomi";
    // For this locale the names are expected in English, as the row wants "Finland" and not an id
    // or an empty name.
    QTest::newRow("a language ICU lacks") << "xx_XX" << "Finland";
}

void TestEditProfilePage::noCountryShowsItsId()
{
    QFETCH(QString, locale);
    QFETCH(QString, finland);
    // The catalogue is switched just for this call and put back before the first check, since a
    // failing check returns at once and would leave the later tests in another language.
    installCatalogues(locale);
    const QStringList names = CountryNames::countryNames();
    installCatalogues(QStringLiteral("en_GB"));

    // A short or empty list would let the loops below pass with hardly anything checked.
    QVERIFY(names.size() > 200);
    QCOMPARE(names.first(), qtTrId("qtn_comm_empty"));
    // qtTrId() returns the id itself when it finds no translation, so a name starting with "qtn_"
    // is a country without a text. The first entry is left out, as it is not a country.
    for (const QString &name : names.mid(1)) {
        QVERIFY2(!name.isEmpty() && !name.startsWith(QLatin1String("qtn_")), qPrintable(name));
    }
    QVERIFY(names.contains(finland));
    // In the collation order of the locale.
    const MCollator less = MLocale(locale).collator();
    // Starts at 2 because entry 0 stands first whatever its text, so the first pair to compare is
    // 1 and 2. Asking that the later name is not less than the earlier one lets equal names stand
    // side by side.
    for (int i = 2; i < names.size(); ++i)
        QVERIFY2(!less(names.at(i), names.at(i - 1)), qPrintable(names.at(i)));
}

void TestEditProfilePage::panningOverTheBirthdayLetsItGo()
{
    QVERIFY(m_run->open(demoProfile()));
    MListItem *item = m_run->birthdayItem();
    QVERIFY(m_run->reveal(item));
    QSignalSpy clicked(item, &MListItem::clicked);
    // Taken after reveal(), which may pan the page itself and would otherwise be counted as the
    // effect of the drag.
    const qreal before = m_run->page->pannableViewport()->position().y();
    UI_VERIFY(*m_run->ui, drag(item, QPoint(0, -120)));
    QVERIFY(m_run->page->pannableViewport()->position().y() > before);
    // The pan took the press: the row is neither held down nor tapped.
    QVERIFY(!item->isDown());
    QCOMPARE(clicked.count(), 0);
    // A tap on the row opens the date sheet, so no modal window may have appeared.
    QVERIFY(!m_run->ui->modalWindow());
}

void TestEditProfilePage::eachOpeningStartsAtTheTop()
{
    QVERIFY(m_run->open(demoProfile()));
    QVERIFY(m_run->reveal(m_run->edit(9)));
    // Shows that the page really was panned. Without it the final check for 0 would also pass on a
    // page that had not moved.
    QVERIFY(m_run->page->pannableViewport()->position().y() > 0);
    UI_VERIFY(*m_run->ui, click(qtTrId("qtn_quib_cancel_button")));
    UI_TRY_COMPARE(m_run->page->sceneWindowState(), MSceneWindow::Disappeared);
    QVERIFY(m_run->open(demoProfile()));
    QCOMPARE(m_run->page->pannableViewport()->position().y(), 0.0);
}

namespace {
// Right-to-left titles for the page and the sheet, while it lives.
class HebrewTitle : public QTranslator
{
public:
    // Qt asks the translator installed last first, so these two texts come before those of the
    // catalogue.
    HebrewTitle() { qApp->installTranslator(this); }
    // Leaving the test by a failed check destroys the object as well, so the tests after it do not
    // get Hebrew titles.
    ~HebrewTitle() override { qApp->removeTranslator(this); }
    // A QTranslator without loaded data counts as empty, and Qt sends no language change event
    // when an empty one is installed.
    bool isEmpty() const override { return false; }
    // Texts looked up by id arrive with the id in the place of the source text, so the context,
    // the comment and the number can be ignored.
    QString translate(const char *, const char *id, const char *, int) const override
    {
        if (qstrcmp(id, "qtn_quib_edit_profile") == 0)
            return QString::fromUtf8("עריכת פרופיל");
        if (qstrcmp(id, "qtn_comm_command_done") == 0)
            return QString::fromUtf8("סיום");
        // A null string means "not translated here" and sends Qt on to the next translator. An
        // empty but not null string would be taken as the translation.
        return QString();
    }
};
} // namespace

void TestEditProfilePage::rightToLeft()
{
    // Installed before the page opens, because the page is expected to run right to left once its
    // title does. The catalogue remains English.
    HebrewTitle hebrew;
    QVERIFY(m_run->open(demoProfile()));
    QCOMPARE(m_run->page->layoutDirection(), Qt::RightToLeft);
    // Rows and choices follow the page; addresses and numbers stay left to right.
    QCOMPARE(m_run->birthdayItem()->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(m_run->countryBox()->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(m_run->genderBox()->layoutDirection(), Qt::RightToLeft);
    // These are the e-mails, the phone numbers and the web page. State, city and notes, at 6, 7
    // and 9, are ordinary text and follow the page.
    for (int i : {0, 1, 2, 3, 4, 5, 8})
        QCOMPARE(m_run->edit(i)->layoutDirection(), Qt::LeftToRight);
    for (int i : {6, 7, 9})
        QCOMPARE(m_run->edit(i)->layoutDirection(), Qt::RightToLeft);
    // The birthday's title sits on the right, its arrow on the left.
    MLabel *title = nullptr;
    // The row has more than one label, so the title is found by its text among the direct
    // children.
    for (QGraphicsItem *child : m_run->birthdayItem()->childItems()) {
        if (auto *label = qobject_cast<MLabel *>(child->toGraphicsObject())) {
            if (label->text() == qtTrId("qtn_quib_birthday"))
                title = label;
        }
    }
    QVERIFY(title);
    // Both centres are in the row's own coordinates, as geometry() is relative to the parent item,
    // so they can be compared directly.
    QVERIFY(title->geometry().center().x() > m_run->birthdayItem()->rect().center().x());

    // The sheet reads the same way: Done on the left.
    DatePickerSheet *sheet = m_run->openBirthday();
    QVERIFY(sheet);
    auto *header = qobject_cast<MBasicSheetHeader *>(sheet->headerWidget());
    QCOMPARE(sheet->layoutDirection(), Qt::RightToLeft);
    // The positive button is Done. The smaller x is further left, the mirror image of the order in
    // a left-to-right sheet.
    QVERIFY(header->positiveButton()->geometry().x() < header->negativeButton()->geometry().x());
    QCOMPARE(sheet->datePicker()->layoutDirection(), Qt::RightToLeft);
}

QTEST_MAIN(TestEditProfilePage)
#include "tst_editprofilepage.moc"
