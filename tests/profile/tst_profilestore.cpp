// The profile page end to end with the settings store and the local service: the
// demo user's note and birthday edited on the page and saved reach the service,
// and every other field of the profile stays as it was.
#include "profilefixture.h"
#include "storefixture.h"
#include "uidriver.h"
#include "zephraclient.h"

#include "datepicker.h"
#include "datepickersheet.h"
#include "editprofilepage.h"
#include "quiboaccountsettingsstore.h"

#include "mlabel.h"
#include "mtextedit.h"

#include <TelepathyQt/Debug>
#include <TelepathyQt/Types>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace StoreTest;

namespace {

// One name serves both ends: the account signs in with it, and userState() is asked for it to see
// what the service holds.
const QString Demo = QLatin1String(ZephraTest::DemoName);

// The service's profile fields by name and parameters, their values joined.
QMap<QString, QString> profileFields(const QJsonObject &user)
{
    // The result is keyed so that a test can look up a field directly: one without parameters by
    // its bare name, such as "note", one with them by name and parameters, such as
    // "tel;type=home".
    QMap<QString, QString> fields;
    const QJsonArray profile = user.value(QStringLiteral("profile")).toArray();
    for (const QJsonValue &value : profile) {
        const QJsonObject field = value.toObject();
        QStringList parameters, values;
        for (const QJsonValue &p : field.value(QStringLiteral("parameters")).toArray())
            parameters << p.toString();
        for (const QJsonValue &v : field.value(QStringLiteral("values")).toArray())
            values << v.toString();
        QString name = field.value(QStringLiteral("name")).toString();
        if (!parameters.isEmpty())
            name += QLatin1Char(';') + parameters.join(QLatin1Char(';'));
        // Several fields of one name (e-mail) keep their order.
        fields[name] += (fields.contains(name) ? QStringLiteral(" | ") : QString()) + values.join(QLatin1Char(','));
    }
    return fields;
}

// Each field becomes one line of compact JSON. QJsonObject keeps its keys sorted, so equal fields
// give equal text. Sorting the lines ignores the order of the fields, but the order of values and
// parameters within a field still counts.
QStringList sortedFields(const QJsonArray &fields)
{
    QStringList texts;
    for (const QJsonValue &field : fields)
        texts << QString::fromUtf8(QJsonDocument(field.toObject()).toJson(QJsonDocument::Compact));
    texts.sort();
    return texts;
}

} // namespace

// Each test makes its own store on the shared account, hands the store's map to a page, and checks
// either the page's map or what the service then holds. There is no reset between tests, so the
// first one relies on the profile left by initTestCase(), and the later ones set the profile they
// need with changeDemo().
class TestProfileStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void noteAndBirthdayReachTheService();
    void unshownPartsGoBackAsReceived_data();
    void unshownPartsGoBackAsReceived();
    void serviceTextShownCleaned_data();
    void serviceTextShownCleaned();
    void editBesideServiceText();

private:
    // Made once in initTestCase() and shared by all tests; a store is started on it in each.
    Tp::AccountPtr m_account;
};

// The order matters: the Telepathy types must be registered before an account is made, and the
// service is reset first so that the account meets the known demo profile. A failed check here
// makes Qt Test skip all the tests.
void TestProfileStore::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    Tp::registerTypes();
    Tp::enableWarnings(true);
    installCatalogues(QStringLiteral("en_GB"));
    QVERIFY(ZephraTest::resetService());
    m_account = createAccount(Demo, QLatin1String(ZephraTest::DemoPassword));
    QVERIFY(m_account);
}

void TestProfileStore::cleanupTestCase()
{
    removeAccounts();
}

void TestProfileStore::noteAndBirthdayReachTheService()
{
    QuiboAccountSettingsStore store;
    StoreWatcher watcher(&store);
    QVERIFY(startStore(&store, &watcher, m_account));
    QVERIFY(loadAccountData(&store, &watcher));
    // Read from the service and not from the store, so the later comparison does not depend on the
    // code being tested.
    const QMap<QString, QString> before = profileFields(userState(Demo));
    // Fixes the starting birthday, so that 1984-07-21 below is certain to be a change.
    QCOMPARE(before.value(QStringLiteral("bday")), QStringLiteral("1990-04-12"));

    // The user edits the note and the birthday and saves.
    ProfilePageRun run;
    QSignalSpy saved(run.page, &EditProfilePage::saveClicked);
    QVERIFY(run.open(store.profileDetails()));
    QCOMPARE(run.edit(9)->text(), before.value(QStringLiteral("note")));
    QVERIFY(run.replaceText(run.edit(9), QStringLiteral("Edited on the profile page")));
    // Leaves the notes, which writes them into the page's map, before the birthday is opened.
    UI_VERIFY(*run.ui, clickActionKey());
    DatePickerSheet *sheet = run.openBirthday();
    QVERIFY(sheet);
    QVERIFY(pickDate(*run.ui, sheet->datePicker(), QDate(1984, 7, 21)));
    UI_VERIFY(*run.ui, click(qtTrId("qtn_comm_command_done")));
    UI_TRY_COMPARE(run.ui->topWindow<EditProfilePage>(), run.page);
    UI_VERIFY(*run.ui, click(qtTrId("qtn_quib_save_button")));
    QCOMPARE(saved.count(), 1);

    // What the settings view does on saveClicked(), then Done: the account is stored.
    const QVariantMap edited = run.page->profileDetails();
    QVERIFY(!edited.isEmpty());
    store.setProfileDetails(edited);
    store.storeSettings();

    QMap<QString, QString> after;
    // Storing goes on after storeSettings() returns, so the service is asked again and again for
    // up to 20 seconds. The assignment inside the condition keeps the last answer for the checks
    // that follow.
    QTRY_VERIFY_WITH_TIMEOUT((after = profileFields(userState(Demo))).value(QStringLiteral("note"))
                                 == QLatin1String("Edited on the profile page"),
                             20000);
    // Checked on the same answer that first had the new note, so both changes must have arrived
    // together.
    QCOMPARE(after.value(QStringLiteral("bday")), QStringLiteral("1984-07-21"));

    // Nothing else of the profile changed.
    QMap<QString, QString> unedited = after;
    // With the two edited fields taken out of both maps the rest must be equal, which also catches
    // a field that was lost or added.
    unedited.remove(QStringLiteral("note"));
    unedited.remove(QStringLiteral("bday"));
    QMap<QString, QString> expected = before;
    expected.remove(QStringLiteral("note"));
    expected.remove(QStringLiteral("bday"));
    QCOMPARE(unedited, expected);
}

void TestProfileStore::unshownPartsGoBackAsReceived_data()
{
    QTest::addColumn<QJsonArray>("profile");
    // Each with a note, so that only the note changes.
    const auto note = profileField(QStringLiteral("note"), {}, {QStringLiteral("old note")});
    // The page has one edit for each kind of number, so the second values, the fax number, the
    // second mobile and parameters such as "pref=1" have no place on it. Saving must still send
    // them.
    QTest::newRow("numbers with more than the map shows")
        << QJsonArray{note,
                      profileField("tel", {"type=home", "type=voice", "pref=1"}, {"0401234501"}),
                      profileField("tel", {"type=home", "type=fax"}, {"0401234502", "0401234503"}),
                      profileField("tel", {"type=cell"}, {"0401234504", "0401234505"}),
                      profileField("tel", {"type=cell"}, {"0401234506"})};
    // Three home numbers stand against one edit, two web pages against another, and "x-foo" has
    // none. Each repeated field has to come back as a field of its own, not merged or dropped.
    QTest::newRow("repeated fields")
        << QJsonArray{profileField("adr", {}, {"", "", "Main St 1", "Oslo", "", "0150", "Norway"}),
                      note,
                      profileField("tel", {"type=home"}, {"0401234501"}),
                      profileField("tel", {"type=home"}, {"0401234502"}),
                      profileField("tel", {"type=home"}, {"0401234503"}),
                      profileField("tel", {"type=fax"}, {"0401234504"}),
                      profileField("url", {}, {"https://example.org/a"}),
                      profileField("url", {}, {"https://example.org/b"}),
                      profileField("x-foo", {}, {"bar"})};
    // An empty value and an empty type are easily lost in a conversion, but they must go back
    // exactly as they came.
    QTest::newRow("empty second value and empty type")
        << QJsonArray{profileField("email", {"type=home"}, {"home@example.org", ""}),
                      note,
                      profileField("tel", {"type="}, {"0401234507"})};
}

// Only the note is edited on the page; every other field, value and parameter
// reaches the service as it came, and a second Done is accepted too.
void TestProfileStore::unshownPartsGoBackAsReceived()
{
    QFETCH(QJsonArray, profile);
    QVERIFY(changeDemo([&profile](QJsonObject &user) { user[QStringLiteral("profile")] = profile; }));
    QuiboAccountSettingsStore store;
    StoreWatcher watcher(&store);
    QVERIFY(startStore(&store, &watcher, m_account));
    QVERIFY(loadAccountData(&store, &watcher));
    // Waits for this row's note, so that the page is not opened with an earlier profile.
    QTRY_COMPARE(store.profileDetails().value(QStringLiteral("note")).toString(), QStringLiteral("old note"));

    QSignalSpy stored(&store, &QuiboAccountSettingsStore::settingsStored);
    QJsonArray expected = profile;
    // Both rounds use the same store but a new page. The second starts from what the store holds
    // after the first save, so a loss that shows only on a repeated save is found as well.
    for (const QString &text : {QStringLiteral("first edit"), QStringLiteral("second edit")}) {
        ProfilePageRun run;
        QVERIFY(run.open(store.profileDetails()));
        QVERIFY(run.replaceText(run.edit(9), text));
        UI_VERIFY(*run.ui, clickActionKey());
        UI_VERIFY(*run.ui, click(qtTrId("qtn_quib_save_button")));
        store.setProfileDetails(run.page->profileDetails());
        // Emptied before each storing, so that first() below is the result of this round and not
        // of the one before.
        stored.clear();
        store.storeSettings();
        QVERIFY(stored.wait(20000));
        // The first argument of the signal tells whether storing worked, the second is a list of
        // texts that is printed if it did not.
        QVERIFY2(stored.first().at(0).toBool(), qPrintable(stored.first().at(1).toStringList().join(' ')));
        // The note is replaced in place and everything else is left as it was, so the expected
        // profile is carried from the first round into the second.
        for (int i = 0; i < expected.size(); ++i) {
            if (expected.at(i).toObject().value(QStringLiteral("name")) == QLatin1String("note"))
                expected[i] = profileField(QStringLiteral("note"), {}, {text});
        }
        // In any order: the order sent is the map's, tested with the conversion.
        QCOMPARE(sortedFields(userState(Demo).value(QStringLiteral("profile")).toArray()), sortedFields(expected));
    }
}

void TestProfileStore::serviceTextShownCleaned_data()
{
    QTest::addColumn<QJsonObject>("field"); // as the service holds it
    QTest::addColumn<QString>("key");       // in the page's map
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("shown");
    // The text starts with U+202E, the right-to-left override, and holds two control characters
    // and a line break. On the page the override and the controls are gone and the break is a
    // space: "gro.elp", "maxe" and "end" become "gro.elpmaxe end".
    const QString hostile = QString(QChar(0x202E)) + QStringLiteral("gro.elp\x01\x1bmaxe\nend");
    const QString shown = QStringLiteral("gro.elpmaxe end");
    QTest::newRow("note") << profileField("note", {}, {hostile}) << QStringLiteral("note") << 9 << shown;
    QTest::newRow("web page") << profileField("url", {}, {hostile}) << QStringLiteral("url") << 8 << shown;
    QTest::newRow("e-mail") << profileField("email", {}, {hostile}) << QStringLiteral("email") << 0 << shown;
    // The same text as one entry of an address: entry 3 is shown in edit 7, and entry 4, in the
    // next row, in edit 6.
    QTest::newRow("city") << profileField("adr", {}, {"", "", "", hostile, "", "", ""}) << QStringLiteral("adr") << 7 << shown;
    QTest::newRow("state") << profileField("adr", {}, {"", "", "", "", hostile, "", ""}) << QStringLiteral("adr") << 6 << shown;
}

// The service's text on the page has no controls and no direction
// overrides, nor has the account name in the header; a field the user only
// passes through keeps the service's own text.
void TestProfileStore::serviceTextShownCleaned()
{
    QFETCH(QJsonObject, field);
    QFETCH(QString, key);
    QFETCH(int, edit);
    QFETCH(QString, shown);
    QVERIFY(changeDemo([&field](QJsonObject &user) { user[QStringLiteral("profile")] = QJsonArray{field}; }));
    QuiboAccountSettingsStore store;
    StoreWatcher watcher(&store);
    QVERIFY(startStore(&store, &watcher, m_account));
    QVERIFY(loadAccountData(&store, &watcher));
    QTRY_VERIFY(store.profileDetails().contains(key));
    // The map as the store gives it, with the service's own text still in it. It is both the input
    // of the page and the result expected at the end.
    const QVariantMap handedIn = store.profileDetails();

    ProfilePageRun run;
    run.page->setAccountName(QString(QChar(0x202E)) + QStringLiteral("resu.\x07omed"));
    QVERIFY(run.open(handedIn));
    QCOMPARE(run.edit(edit)->text(), shown);
    // Notes that some label really shows the cleaned name. Without it the loop would also pass if
    // the name appeared on no label at all.
    bool named = false;
    for (MLabel *label : run.ui->findAll<MLabel>()) {
        const QString text = label->text();
        // The text is printed percent-encoded because the characters looked for are invisible in a
        // message.
        QVERIFY2(!text.contains(QChar(0x202E)) && !text.contains(QChar(7)), qPrintable(text.toUtf8().toPercentEncoding()));
        named = named || text == QLatin1String("resu.omed");
    }
    QVERIFY(named);

    // The field gets the focus and Save is clicked without typing. Since the edit holds the
    // cleaned text, writing it back without a change by the user would replace the service's own
    // text, which the last check rules out.
    QVERIFY(run.reveal(run.edit(edit)));
    UI_VERIFY(*run.ui, click(run.edit(edit)));
    UI_VERIFY(*run.ui, click(qtTrId("qtn_quib_save_button")));
    QCOMPARE(run.page->profileDetails(), handedIn);
}

// The user changes the second address; the first, shown cleaned and left
// alone, goes back as the service has it.
void TestProfileStore::editBesideServiceText()
{
    const QString hostile = QString(QChar(0x202E)) + QStringLiteral("gro.elpmaxe@\x1bnna");
    QVERIFY(changeDemo([&hostile](QJsonObject &user) {
        // Two fields of the same name become one list of two under "email" in the map, one entry
        // for each of the first two edits.
        user[QStringLiteral("profile")] = QJsonArray{profileField("email", {}, {hostile}),
                                                     profileField("email", {}, {"b@example.org"})};
    }));
    QuiboAccountSettingsStore store;
    StoreWatcher watcher(&store);
    QVERIFY(startStore(&store, &watcher, m_account));
    QVERIFY(loadAccountData(&store, &watcher));
    QTRY_COMPARE(store.profileDetails().value(QStringLiteral("email")).toStringList().size(), 2);

    ProfilePageRun run;
    QVERIFY(run.open(store.profileDetails()));
    QCOMPARE(run.edit(0)->text(), QStringLiteral("gro.elpmaxe@nna"));
    QVERIFY(run.replaceText(run.edit(1), QStringLiteral("c@example.org")));
    UI_VERIFY(*run.ui, click(qtTrId("qtn_quib_save_button")));
    // A change in one e-mail edit writes the list for all three. The first entry must be the
    // service's text and not the cleaned one on show, the second is the new address, and the third
    // is empty because its edit is blank.
    QCOMPARE(run.page->profileDetails().value(QStringLiteral("email")).toStringList(),
             (QStringList{hostile, QStringLiteral("c@example.org"), QString()}));
}

QTEST_MAIN(TestProfileStore)
#include "tst_profilestore.moc"
