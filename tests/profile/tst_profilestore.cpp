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

#include "mtextedit.h"

#include <TelepathyQt/Debug>
#include <TelepathyQt/Types>

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace StoreTest;

namespace {

const QString Demo = QLatin1String(ZephraTest::DemoName);

// The service's profile fields by name and parameters, their values joined.
QMap<QString, QString> profileFields(const QJsonObject &user)
{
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

} // namespace

class TestProfileStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void noteAndBirthdayReachTheService();

private:
    Tp::AccountPtr m_account;
};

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
    const QMap<QString, QString> before = profileFields(userState(Demo));
    QCOMPARE(before.value(QStringLiteral("bday")), QStringLiteral("1990-04-12"));

    // The user edits the note and the birthday and saves.
    ProfilePageRun run;
    QSignalSpy saved(run.page, &EditProfilePage::saveClicked);
    QVERIFY(run.open(store.profileDetails()));
    QCOMPARE(run.edit(9)->text(), before.value(QStringLiteral("note")));
    QVERIFY(run.replaceText(run.edit(9), QStringLiteral("Edited on the profile page")));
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
    QTRY_VERIFY_WITH_TIMEOUT((after = profileFields(userState(Demo))).value(QStringLiteral("note"))
                                 == QLatin1String("Edited on the profile page"),
                             20000);
    QCOMPARE(after.value(QStringLiteral("bday")), QStringLiteral("1984-07-21"));

    // Nothing else of the profile changed.
    QMap<QString, QString> unedited = after;
    unedited.remove(QStringLiteral("note"));
    unedited.remove(QStringLiteral("bday"));
    QMap<QString, QString> expected = before;
    expected.remove(QStringLiteral("note"));
    expected.remove(QStringLiteral("bday"));
    QCOMPARE(unedited, expected);
}

QTEST_MAIN(TestProfileStore)
#include "tst_profilestore.moc"
