// The settings of an existing account end to end, through real input
// events: every change on the service and in the account database after
// Done, nothing written for a Done without changes, and Telepathy keeping
// only one Quibo account online.
#include "accountsfixture.h"
#include "settingsfixture.h"
#include "signinfixture.h"
#include "storefixture.h"
#include "uidriver.h"
#include "zephraclient.h"

#include "callforwardingitem.h"
#include "quiboaccounteditwidget.h"
#include "quiboaccounteditwidgetmodel.h"
#include "quiboaccounteditwidgetview.h"
#include "quiboaccountsettingsstore.h"
#include "quiboaccountsetupcontext.h"
#include "quibocallforwardingsheet.h"
#include "blockedcontactspage.h"

#include "infobanner.h"

#include "mbasicsheetheader.h"
#include "mbutton.h"
#include "mcombobox.h"
#include "drilldownitem.h"
#include "mlabel.h"
#include "mlist.h"
#include "mlocale.h"
#include "mmessagebox.h"
#include "mtextedit.h"

#include <Accounts/Manager>
#include <Accounts/Service>

#include <TelepathyQt/Contact>
#include <TelepathyQt/ContactManager>

#include <QCryptographicHash>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace SettingsTest;
using namespace ZephraTest;

namespace {
// Drives the settings page by clicks and keys and compares the outcome in several places: the
// service's own state, the account database and Telepathy. Each test starts from a reset, links an
// account, opens it in a SettingsRun and waits for the service's values before it touches
// anything. Changes are staged in the page's model and store and are expected on the service only
// after Done, so the tests look at the service on both sides of that click. Checks after Done
// mostly poll, because the service and Telepathy follow with a delay. The sign-in test uses a
// SignInRun of its own instead of the shared m_run.
const char SecondName[] = "second.user";
const char SecondPassword[] = "Second-Pass-1";

// The demo user's blocked contacts on the service, sorted.
QStringList blockedOnService()
{
    // A state without a roster gives an empty list, the same as a roster with nobody blocked.
    // Sorting lets callers compare without knowing the roster's order.
    QStringList blocked;
    const QJsonArray roster = StoreTest::userState(QLatin1String(DemoName)).value(QStringLiteral("roster")).toArray();
    for (const QJsonValue &entry : roster) {
        if (entry.toObject().value(QStringLiteral("blocked")).toBool())
            blocked << entry.toObject().value(QStringLiteral("id")).toString();
    }
    blocked.sort();
    return blocked;
}

bool spamBlocked()
{
    return blockedOnService().contains(QLatin1String("spam.sender"));
}

// The service blocks exactly these of the demo user's roster.
bool blockOnService(const QStringList &ids)
{
    // QJsonArray and QJsonObject are values, so each changed entry is put back into the roster and
    // the roster back into the state; otherwise only copies would change. Every entry is written,
    // so contacts missing from ids become unblocked, and an id that is not in the roster has no
    // effect.
    return StoreTest::changeDemo([&ids](QJsonObject &state) {
        QJsonArray roster = state.value(QStringLiteral("roster")).toArray();
        for (int i = 0; i < roster.size(); ++i) {
            QJsonObject entry = roster.at(i).toObject();
            entry[QStringLiteral("blocked")] = ids.contains(entry.value(QStringLiteral("id")).toString());
            roster[i] = entry;
        }
        state[QStringLiteral("roster")] = roster;
    });
}

// Takes the list by value, so the caller's list keeps its order and the call can stand inside a
// comparison.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The rows the blocked contacts page lists, in order.
QStringList rows(const BlockedContactsPage *page)
{
    QStringList ids;
    // A missing page or list leaves the model null, and the loop condition then ends at once with
    // an empty result.
    const QAbstractItemModel *model = page && page->list() ? page->list()->itemModel() : nullptr;
    for (int row = 0; model && row < model->rowCount(); ++row)
        ids << model->index(row, 0).data().toString();
    return ids;
}

QStringList liveConnections()
{
    // The list is the first argument of the reply; a reply without arguments counts as no
    // connections.
    return control(QStringLiteral("Connections")).arguments().value(0).toStringList();
}

// Hashes the name and content of each file it can open in the directory named by ACCOUNTS. The
// fixed name order makes two digests comparable: equal ones mean that no file was added, renamed
// or rewritten with other bytes in between. Subdirectories are not looked into.
QByteArray databaseDigest()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const QDir dir(qEnvironmentVariable("ACCOUNTS"));
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) {
            hash.addData(name.toUtf8());
            hash.addData(f.readAll());
        }
    }
    return hash.result().toHex();
}
} // namespace

// The open settings are kept in m_run rather than in the test functions, so that the helper
// methods can reach them and cleanup can close them even when a test stops halfway at a failed
// check.
class TestSettingsFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void changesReachService();
    void doneWithoutChanges();
    void oneActiveAccountOnSignIn();
    void unblockOverTwoVisits();
    void blockedContactsFollowed();

private:
    // Taps the blocking list row; the page when it opens.
    BlockedContactsPage *openBlockedContacts();
    bool unblock(BlockedContactsPage *page, const QString &id);
    bool open(Accounts::Account *account);
    // Handed to each SettingsRun and SignInRun as argc and argv; being declared before m_run, they
    // are destroyed after it.
    int m_argc = 1;
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
    LinkedAccount m_demo;
    std::unique_ptr<SettingsRun> m_run;
};

void TestSettingsFlow::initTestCase()
{
    QVERIFY(setUpProcess());
}

void TestSettingsFlow::init()
{
    QVERIFY(resetAll());
}

// Qt Test calls this after a failed test too, so no open settings are carried over into the next
// reset.
void TestSettingsFlow::cleanup()
{
    m_run.reset();
}

// Succeeds only when the page is open and its connection online. The new run is constructed before
// reset deletes the old one, so a test that opens the settings a second time has to drop m_run
// itself first, as changesReachService does.
bool TestSettingsFlow::open(Accounts::Account *account)
{
    m_run.reset(new SettingsRun(m_argc, m_argv));
    return m_run->open(account) && m_run->waitUntilOnline();
}

// One long pass: read the service's values, change every kind of setting, press Done, and read the
// results back in three independent ways. It then reopens the settings to see the new values and
// finally turns the account off. The parts build on each other, so their order matters.
void TestSettingsFlow::changesReachService()
{
    // Set before the account connects, so the forwarding row has a number from the service to
    // show, and the sheet later has a text to replace.
    QVERIFY(controlOk(QStringLiteral("SetForwarding"), {QLatin1String(DemoName), QStringLiteral("anna.berg")}));
    m_demo = createLinkedAccount(QLatin1String(DemoName), QLatin1String(DemoPassword));
    QVERIFY(m_demo.account);
    QVERIFY(open(m_demo.account));
    QuiboAccountEditWidgetView *view = m_run->view;
    UiDriver &ui = *m_run->ui;

    // What the service holds.
    UI_TRY_COMPARE_WITH_TIMEOUT(view->screenNameEdit()->text(), QStringLiteral("Demo User"), 10000);
    // The service's balance, isolated in its sentence.
    const QString balance = QChar(0x2068) + MLocale().formatCurrency(12.5, QStringLiteral("EUR")) + QChar(0x2069);
    UI_TRY_COMPARE(view->creditTitle()->text(), qtTrId("qtn_quib_quibo_credit").arg(balance));
    // The two choices start at different entries, calls at 1 and messages at 0. Both are flipped
    // below, so a mix-up of the two or a missing write shows in the result.
    UI_TRY_COMPARE(view->callPrivacyChoice()->currentIndex(), 1);
    QCOMPARE(view->imPrivacyChoice()->currentIndex(), 0);
    UI_TRY_COMPARE(view->forwardingItem()->subtitle(), QStringLiteral("anna.berg"));
    UI_TRY_COMPARE(m_run->widget->model()->blockedContacts(), QStringList{QStringLiteral("spam.sender")});

    // Screen name.
    QVERIFY(m_run->reveal(view->screenNameEdit()));
    UI_VERIFY(ui, click(view->screenNameEdit()));
    UI_VERIFY(ui, pressKey(Qt::Key_End));
    // Four backspaces take "User" off "Demo User" and leave "Demo " with its space, so that typing
    // "Renamed" gives "Demo Renamed".
    for (int i = 0; i < 4; ++i)
        UI_VERIFY(ui, pressKey(Qt::Key_Backspace));
    UI_VERIFY(ui, type(view->screenNameEdit(), QStringLiteral("Renamed")));
    UI_VERIFY(ui, pressReturn());
    // Waits until the edit has given up the focus, so that the name is finished before the next
    // control is used.
    UI_TRY_VERIFY(!view->screenNameEdit()->hasFocus());

    // Both policies.
    QVERIFY(m_run->choose(view->callPrivacyChoice(), 0));
    QVERIFY(m_run->choose(view->imPrivacyChoice(), 1));

    // Forwarding to a new number, verified, and off again.
    QVERIFY(m_run->reveal(view->forwardingItem()));
    UI_VERIFY(ui, click(view->forwardingItem()));
    auto *sheet = ui.waitForWindow<QuiboCallForwardingSheet>();
    QVERIFY(sheet);
    QVERIFY(ui.waitForIdle());
    QCOMPARE(sheet->textEdit()->text(), QStringLiteral("anna.berg"));
    UI_VERIFY(ui, pressKey(Qt::Key_End));
    // One backspace for each of the nine characters of "anna.berg", whose presence was checked
    // above.
    for (int i = 0; i < 9; ++i)
        UI_VERIFY(ui, pressKey(Qt::Key_Backspace));
    UI_VERIFY(ui, type(sheet->textEdit(), QStringLiteral("+358409998887")));
    UI_VERIFY(ui, click(sheet->header()->positiveButton()));
    // The sheet stays open while the number is being verified, hence the longer limit. The row's
    // subtitle is compared only after it has closed.
    UI_TRY_VERIFY_WITH_TIMEOUT(!sheet->isVisible(), 10000);
    QVERIFY(ui.waitForIdle());
    QCOMPARE(view->forwardingItem()->subtitle(), QStringLiteral("+358409998887"));
    // Switching off after entering a number makes the final state differ from both earlier ones:
    // the service must end up with an empty forwarding, neither the old contact nor the new
    // number.
    UI_VERIFY(ui, click(view->forwardingItem()->forwardingSwitch()));
    QVERIFY(!view->forwardingItem()->forwardingSwitch()->isChecked());

    // Unblock the blocked contact.
    QVERIFY(m_run->reveal(view->blockingListItem()));
    UI_VERIFY(ui, click(view->blockingListItem()));
    QVERIFY(ui.waitForWindow<BlockedContactsPage>());
    QVERIFY(ui.waitForIdle());
    // The tap selects the row; the unblock button then acts on the selection.
    UI_VERIFY(ui, click(ui.findByText(QStringLiteral("spam.sender"))));
    UI_VERIFY(ui, click(qtTrId("qtn_quib_unblock")));
    QVERIFY(ui.waitForIdle());

    // Nothing has reached the service yet.
    QCOMPARE(StoreTest::userState(QLatin1String(DemoName)).value(QStringLiteral("alias")).toString(),
             QStringLiteral("Demo User"));
    QVERIFY(spamBlocked());

    UI_VERIFY(ui, click(qtTrId("qtn_comm_command_done")));
    // The "stored" event must have come by the time "saved" arrives, so it is looked up without
    // waiting again.
    QVERIFY(m_run->waitForEvent(QStringLiteral("saved"), 20000));
    QVERIFY(m_run->events.contains(QStringLiteral("stored")));

    // Read back through the control interface...
    QTRY_COMPARE_WITH_TIMEOUT(StoreTest::userState(QLatin1String(DemoName)).value(QStringLiteral("alias")).toString(),
                              QStringLiteral("Demo Renamed"), 10000);
    QJsonObject state = StoreTest::userState(QLatin1String(DemoName));
    // The assignment inside the macro keeps the state of the last poll, so the checks that follow
    // look at the same reply in which the message policy was right, not at an older one.
    QTRY_COMPARE((state = StoreTest::userState(QLatin1String(DemoName))).value(QStringLiteral("chatAccessPolicy")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("callAccessPolicy")).toInt(), 0);
    QCOMPARE(state.value(QStringLiteral("forwarding")).toString(), QString());
    QTRY_VERIFY(!spamBlocked());

    // ...through a fresh connection of the user...
    Client client(Tp::Features() << Tp::Contact::FeatureAlias);
    QVERIFY(client.ready());
    // This connection is made by a separate client with the user's name and password, so the alias
    // it sees has to come from the service and not from anything the settings page holds.
    Outcome fresh = client.connect(signInParameters(QLatin1String(DemoName), QLatin1String(DemoPassword)),
                                   Tp::Features() << Tp::Connection::FeatureSelfContact);
    QVERIFY(fresh.connected);
    QCOMPARE(fresh.connection->selfContact()->alias(), QStringLiteral("Demo Renamed"));
    QVERIFY(client.disconnect(fresh.connection));

    // ...and the account database as another reader sees it.
    QVERIFY(agToolEnabled(m_demo.id()));
    QCOMPARE(agToolValue(m_demo.id(), QStringLiteral("string:username")), QLatin1String(DemoName));

    // Opened again, the settings show the new values.
    m_run.reset();
    // The account is fetched from the manager by its id instead of reusing the object the first
    // run worked on.
    Accounts::Account *again = AccountsFixture::manager()->account(m_demo.id());
    QVERIFY(open(again));
    view = m_run->view;
    UI_TRY_COMPARE_WITH_TIMEOUT(view->screenNameEdit()->text(), QStringLiteral("Demo Renamed"), 10000);
    UI_TRY_COMPARE(view->imPrivacyChoice()->currentIndex(), 1);
    UI_TRY_COMPARE(view->callPrivacyChoice()->currentIndex(), 0);
    // Checked without polling: the values waited for above show that the page has already been
    // filled from the service.
    QVERIFY(!view->forwardingItem()->forwardingSwitch()->isChecked());
    QVERIFY(m_run->widget->model()->blockedContacts().isEmpty());

    // Turned off: the database and Telepathy both have it disabled, offline.
    UI_VERIFY(*m_run->ui, click(view->enableSwitch()));
    // The switch acts on the model at once and locks the other controls; the database and
    // Telepathy follow only after Done.
    QVERIFY(!m_run->widget->model()->isAccountEnabled());
    QVERIFY(!view->screenNameEdit()->isEnabled());
    UI_VERIFY(*m_run->ui, click(qtTrId("qtn_comm_command_done")));
    QVERIFY(m_run->waitForEvent(QStringLiteral("saved"), 20000));
    QVERIFY(!agToolEnabled(m_demo.id()));
    // Disabling arrives in steps: first Telepathy marks the account as disabled, then it is no
    // longer listed as online, then the service has no connection left. Each step has its own time
    // limit.
    QVERIFY(waitUntil(m_demo.telepathy.data(), &Tp::Account::stateChanged, [&] { return !m_demo.telepathy->isEnabled(); }, 10000));
    QTRY_COMPARE_WITH_TIMEOUT(onlineAccountsByMcTool(), QStringList(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(liveConnections(), QStringList(), 15000);
}

void TestSettingsFlow::doneWithoutChanges()
{
    m_demo = createLinkedAccount(QLatin1String(DemoName), QLatin1String(DemoPassword));
    QVERIFY(m_demo.account);
    QVERIFY(open(m_demo.account));
    QuiboAccountEditWidgetView *view = m_run->view;
    // These waits make sure that the service's values have arrived before the snapshots are taken,
    // so that loading them cannot be mistaken for a change made by Done.
    UI_TRY_COMPARE_WITH_TIMEOUT(view->screenNameEdit()->text(), QStringLiteral("Demo User"), 10000);
    UI_TRY_COMPARE(view->callPrivacyChoice()->currentIndex(), 1);
    UI_TRY_COMPARE(m_run->widget->model()->blockedContacts(), QStringList{QStringLiteral("spam.sender")});
    // Looked at, not changed: a tap into the screen name and out again.
    UI_VERIFY(*m_run->ui, click(view->screenNameEdit()));
    UI_VERIFY(*m_run->ui, pressReturn());
    UI_TRY_VERIFY(!view->screenNameEdit()->hasFocus());

    // Taken after the tap into the screen name, directly before Done, so the comparison covers
    // what Done itself writes.
    const QByteArray before = databaseDigest();
    const QJsonObject serviceBefore = StoreTest::userState(QLatin1String(DemoName));
    QSignalSpy nickname(m_demo.telepathy.data(), &Tp::Account::nicknameChanged);
    UI_VERIFY(*m_run->ui, click(qtTrId("qtn_comm_command_done")));
    QVERIFY(m_run->waitForEvent(QStringLiteral("saved"), 20000));
    QVERIFY(m_run->events.contains(QStringLiteral("quit")));
    // Waits a full second for a nickname change that must not come. The pause also gives a late
    // write time to land before the digest and the service's state are compared.
    QVERIFY(!nickname.wait(1000));
    QCOMPARE(databaseDigest(), before);
    QCOMPARE(StoreTest::userState(QLatin1String(DemoName)), serviceBefore);
}

// A new sign-in while another Quibo account is enabled and online: Yes
// disables the other one, and afterwards only the new one is online.
void TestSettingsFlow::oneActiveAccountOnSignIn()
{
    // The second user has to exist on the service before an account can be linked to it.
    QVERIFY(controlOk(QStringLiteral("AddUser"), {QLatin1String(SecondName), QLatin1String(SecondPassword),
                                                  QStringLiteral("second@example.org")}));
    LinkedAccount other = createLinkedAccount(QLatin1String(SecondName), QLatin1String(SecondPassword), true,
                                              QStringLiteral("Second Quibo"));
    QVERIFY(other.account);
    // The starting point: one connection, the other account's. At the end there must again be one,
    // but the new account's.
    QCOMPARE(liveConnections().size(), 1);

    SignInRun run(m_argc, m_argv);
    QVERIFY(run.open());
    UI_VERIFY(*run.ui, type(run.nameEdit(), QLatin1String(DemoName)));
    UI_VERIFY(*run.ui, type(run.passwordEdit(), QLatin1String(DemoPassword)));
    QVERIFY(run.reveal(run.signInButton()));
    UI_VERIFY(*run.ui, click(run.signInButton()));
    auto *box = run.ui->waitForWindow<MMessageBox>();
    QVERIFY2(box, qPrintable(run.ui->lastError()));
    // The question has to name the account that would be turned off, which is why that account was
    // given a display name of its own.
    QVERIFY(box->text().contains(QStringLiteral("Second Quibo")));
    UI_VERIFY(*run.ui, click(qtTrId("qtn_comm_yes")));
    QVERIFY(run.waitForEvents([&run] { return run.events.contains(QStringLiteral("saved")); }, 30000));

    QVERIFY(!agToolEnabled(other.id()));
    QVERIFY(agToolEnabled(run.account->id()));
    // The database was checked directly after "saved"; Telepathy learns of the change by itself,
    // so its state is waited for. The account counts come last because the old connection needs
    // time to go down and the new one to come up.
    QVERIFY(waitUntil(other.telepathy.data(), &Tp::Account::stateChanged, [&] { return !other.telepathy->isEnabled(); }, 10000));
    QTRY_COMPARE_WITH_TIMEOUT(onlineAccountsByMcTool().size(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(liveConnections().size(), 1, 20000);
    // The one online is the new account.
    run.account->selectService(run.account->services().first());
    const QString path = run.account->valueAsString(QStringLiteral("tmc-uid"));
    QVERIFY(!path.isEmpty());
    // Only the end has to match, so the stored id may carry a longer path in front of the name the
    // tool reports. Taking the first entry is possible because exactly one was required above.
    QVERIFY(path.endsWith(onlineAccountsByMcTool().first()));
}

// Returns null when the row cannot be revealed or tapped, when no page appears, or when the
// interface does not settle, so callers check the pointer before using it.
BlockedContactsPage *TestSettingsFlow::openBlockedContacts()
{
    UiDriver &ui = *m_run->ui;
    if (!m_run->reveal(m_run->view->blockingListItem()) || !ui.click(m_run->view->blockingListItem()))
        return nullptr;
    auto *page = ui.waitForWindow<BlockedContactsPage>();
    return page && ui.waitForIdle() ? page : nullptr;
}

// Selects the contact's row, presses the unblock button and waits for the page to close by itself.
// The steps are chained, so the first one that fails ends the sequence with false. Waiting for the
// close matters to callers that open the page again right away.
bool TestSettingsFlow::unblock(BlockedContactsPage *page, const QString &id)
{
    UiDriver &ui = *m_run->ui;
    return ui.click(ui.findByText(id)) && ui.click(qtTrId("qtn_quib_unblock")) && ui.waitForIdle()
        && QTest::qWaitFor([page] { return !page->isVisible(); });
}

// One contact unblocked on each of two visits: Done unblocks both, and the
// second visit no longer offers the first.
void TestSettingsFlow::unblockOverTwoVisits()
{
    QVERIFY(blockOnService({QStringLiteral("lena.fischer"), QStringLiteral("spam.sender")}));
    m_demo = createLinkedAccount(QLatin1String(DemoName), QLatin1String(DemoPassword));
    QVERIFY(m_demo.account);
    QVERIFY(open(m_demo.account));
    // Compared sorted, since the order in which the service reports the contacts does not matter
    // here.
    UI_TRY_COMPARE_WITH_TIMEOUT(sorted(m_run->widget->model()->blockedContacts()),
                                (QStringList{QStringLiteral("lena.fischer"), QStringLiteral("spam.sender")}), 10000);

    BlockedContactsPage *page = openBlockedContacts();
    QVERIFY(page);
    QVERIFY(unblock(page, QStringLiteral("spam.sender")));

    // The second visit must show the same page object with its rows brought up to date: of two
    // blocked contacts one is already chosen, so only "lena.fischer" is left.
    QCOMPARE(openBlockedContacts(), page);
    QCOMPARE(rows(page), QStringList{QStringLiteral("lena.fischer")});
    QVERIFY(unblock(page, QStringLiteral("lena.fischer")));
    QCOMPARE(sorted(m_run->widget->settingsStore()->contactsToUnblock()),
             (QStringList{QStringLiteral("lena.fischer"), QStringLiteral("spam.sender")}));

    // Everything chosen: nothing left to offer.
    AccountsUI::clearShownInfoBanners();
    QVERIFY(m_run->reveal(m_run->view->blockingListItem()));
    // The row is tapped directly instead of through openBlockedContacts, because a banner is
    // expected here and no page.
    UI_VERIFY(*m_run->ui, click(m_run->view->blockingListItem()));
    QCOMPARE(m_run->bannerTexts(), QStringList{qtTrId("qtn_quib_no_blocked_contacts")});
    // Both contacts are still blocked on the service: so far the choices exist only in the
    // settings store.
    QCOMPARE(blockedOnService().size(), 2);

    UI_VERIFY(*m_run->ui, click(qtTrId("qtn_comm_command_done")));
    QVERIFY(m_run->waitForEvent(QStringLiteral("saved"), 20000));
    QTRY_COMPARE_WITH_TIMEOUT(blockedOnService(), QStringList(), 10000);
}

// Blocking changes on the connection while the settings are open add and
// remove rows, also on the open page with its selection; what the user chose
// stays chosen.
void TestSettingsFlow::blockedContactsFollowed()
{
    m_demo = createLinkedAccount(QLatin1String(DemoName), QLatin1String(DemoPassword));
    QVERIFY(m_demo.account);
    QVERIFY(open(m_demo.account));
    QuiboAccountEditWidgetModel *model = m_run->widget->model();
    UI_TRY_COMPARE_WITH_TIMEOUT(model->blockedContacts(), QStringList{QStringLiteral("spam.sender")}, 10000);

    BlockedContactsPage *page = openBlockedContacts();
    QVERIFY(page);
    UI_VERIFY(*m_run->ui, click(m_run->ui->findByText(QStringLiteral("spam.sender"))));
    // Row 0 is the only row now. The test remembers it by number and checks the same number after
    // the list has grown.
    QVERIFY(page->list()->selectionModel()->isRowSelected(0, QModelIndex()));

    // Blocked elsewhere while the page is open: a new row, the selection kept.
    QVERIFY(blockOnService({QStringLiteral("spam.sender"), QStringLiteral("lena.fischer")}));
    // Compared unsorted on purpose: the new contact must come after the existing one, so that
    // "spam.sender" stays row 0 and the selection checks below mean the same contact.
    UI_TRY_COMPARE_WITH_TIMEOUT(rows(page), (QStringList{QStringLiteral("spam.sender"), QStringLiteral("lena.fischer")}),
                                10000);
    QVERIFY(page->list()->selectionModel()->isRowSelected(0, QModelIndex()));
    QVERIFY(!page->list()->selectionModel()->isRowSelected(1, QModelIndex()));
    UI_VERIFY(*m_run->ui, click(qtTrId("qtn_quib_unblock")));
    QTRY_VERIFY(!page->isVisible());
    QCOMPARE(m_run->widget->settingsStore()->contactsToUnblock(), QStringList{QStringLiteral("spam.sender")});

    // One more blocked, one unblocked elsewhere: the page offers what is
    // blocked and not chosen.
    QVERIFY(blockOnService({QStringLiteral("spam.sender"), QStringLiteral("mikko.salo")}));
    UI_TRY_COMPARE_WITH_TIMEOUT(sorted(model->blockedContacts()),
                                (QStringList{QStringLiteral("mikko.salo"), QStringLiteral("spam.sender")}), 10000);
    QCOMPARE(openBlockedContacts(), page);
    QCOMPARE(rows(page), QStringList{QStringLiteral("mikko.salo")});
    QVERIFY(unblock(page, QStringLiteral("mikko.salo")));
    // In the order of choosing, not sorted: the store is expected to append each new choice.
    const QStringList chosen{QStringLiteral("spam.sender"), QStringLiteral("mikko.salo")};
    QCOMPARE(m_run->widget->settingsStore()->contactsToUnblock(), chosen);

    // Nothing blocked any more: nothing offered, the choices still staged.
    QVERIFY(blockOnService({}));
    UI_TRY_COMPARE_WITH_TIMEOUT(model->blockedContacts(), QStringList(), 10000);
    // Earlier banners are cleared, so that the list compared below holds just the one this tap
    // brings up.
    AccountsUI::clearShownInfoBanners();
    QVERIFY(m_run->reveal(m_run->view->blockingListItem()));
    UI_VERIFY(*m_run->ui, click(m_run->view->blockingListItem()));
    QCOMPARE(m_run->bannerTexts(), QStringList{qtTrId("qtn_quib_no_blocked_contacts")});
    QCOMPARE(m_run->widget->settingsStore()->contactsToUnblock(), chosen);
}

QTEST_MAIN(TestSettingsFlow)
#include "tst_settingsflow.moc"
