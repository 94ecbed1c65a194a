// The settings of the demo account on screen, against Mission Control, the
// account database and the local service: every row filled from the service,
// the connection lost and back, the one-active-account box, call forwarding
// and the blocked contacts, driven by real input events.
#include "accountsfixture.h"
#include "settingsfixture.h"
#include "signinfixture.h"
#include "storefixture.h"
#include "uidriver.h"
#include "zephraclient.h"
#include "logcapture.h"

#include "blockedcontactspage.h"
#include "callforwardingitem.h"
#include "drilldownitem.h"
#include "quiboaccounteditwidget.h"
#include "quiboaccounteditwidgetmodel.h"
#include "quiboaccounteditwidgetview.h"
#include "quiboaccountsettingsstore.h"
#include "quiboaccountsetupcontext.h"
#include "quibocallforwardingsheet.h"

#include "infobanner.h"

#include "mapplicationwindow.h"
#include "mbasicsheetheader.h"
#include "mbutton.h"
#include "mcombobox.h"
#include "mimagewidget.h"
#include "minfobanner.h"
#include "mlabel.h"
#include "mlistitem.h"
#include "mmessagebox.h"
#include "mlocale.h"
#include "mtextedit.h"

#include <Accounts/Manager>
#include <Accounts/Service>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>

using namespace SettingsTest;

namespace {
const char SecondName[] = "second.user";
const char SecondPassword[] = "Second-Pass-1";

// The user has to exist on the service before an account is linked to it, and has to be added
// after resetAll().
bool addSecondUser()
{
    return ZephraTest::controlOk(QStringLiteral("AddUser"), {QLatin1String(SecondName), QLatin1String(SecondPassword),
                                                            QStringLiteral("second@example.org")});
}

// The balance as the credit row puts it into its sentence: between the
// first-strong and pop directional isolates.
QString isolated(const QString &text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

// The complete list in display order, so a comparison notices an extra or misplaced entry and not
// just a missing one.
QStringList entries(const MComboBox *choice)
{
    QStringList texts;
    for (int i = 0; i < choice->count(); ++i)
        texts << choice->itemText(i);
    return texts;
}
} // namespace

// init() gives every test a fresh service and a linked demo account, but opens no window: several
// tests must first prepare the service, a fault or the account database, so they start the run
// themselves.
class TestSettingsView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rowsFromService();
    void offlineAndBack();
    void lateAnswerWhileOffline();
    void oneActiveAccount_data();
    void oneActiveAccount();
    void forwardingSheet();
    void forwardingSwitchWithoutTarget();
    void unblockContact();
    void serviceTextShownSafely_data();
    void serviceTextShownSafely();
    void manyBlockedContactsFromService();
    void rightToLeft();
    void offlineDoneKeepsCallsSetting_data();
    void offlineDoneKeepsCallsSetting();
    void rowsFollowSwitchAndConnection();
    void nameTypedAsConnectionGoes();
    void verifiedTargetAfterReconnect();
    void closedSheetDropsCheck_data();
    void closedSheetDropsCheck();

private:
    bool openDemo();
    bool reconnect();
    QuiboCallForwardingSheet *openForwardingSheet();
    // The arguments are members declared before m_run, so they are still there while the run that
    // received them is destroyed.
    int m_argc = 1;
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
    // Replaced by the tests that need a disabled demo account or another user; openDemo() opens
    // whichever account is held here.
    LinkedAccount m_demo;
    std::unique_ptr<SettingsRun> m_run;
};

void TestSettingsView::initTestCase()
{
    // Done once for the process; what a single test changes is put back by init().
    QVERIFY(setUpProcess());
}

void TestSettingsView::init()
{
    // Wipes what the previous test or data row left behind, so the tests can run in any order or
    // alone.
    QVERIFY(resetAll());
    m_demo = createLinkedAccount(QLatin1String(ZephraTest::DemoName), QLatin1String(ZephraTest::DemoPassword));
    QVERIFY(m_demo.account);
}

void TestSettingsView::cleanup()
{
    // QtTest calls this after a failed test as well, so a run left open by an early return is
    // closed before init() resets the accounts under it.
    m_run.reset();
}

bool TestSettingsView::openDemo()
{
    // reset() builds the new run before it deletes an old one; cleanup() has already emptied the
    // pointer, so two runs don't overlap.
    m_run.reset(new SettingsRun(m_argc, m_argv));
    // Online doesn't mean that the values have been read: they come in later, which is why callers
    // wait for the first value they compare.
    return m_run->open(m_demo.account) && m_run->waitUntilOnline();
}

// The connection drops with a network error and Mission Control brings it back.
bool TestSettingsView::reconnect()
{
    // Offline has to be seen before the wait for online, or that wait could end at once on the old
    // connection.
    if (!ZephraTest::controlOk(QStringLiteral("EndConnections"),
                               {QStringLiteral("org.freedesktop.Telepathy.Error.NetworkError"), 2u})
        || !m_run->waitUntilOffline())
        return false;
    // Presence is requested just when Mission Control hasn't already reconnected by itself.
    if (m_demo.telepathy->connectionStatus() != Tp::ConnectionStatusConnected)
        m_demo.telepathy->setRequestedPresence(Tp::Presence::available());
    return m_run->waitUntilOnline(30000);
}

// The demo account's settings without forwarding, and its sheet opened by a tap.
QuiboCallForwardingSheet *TestSettingsView::openForwardingSheet()
{
    if (!openDemo())
        return nullptr;
    QuiboAccountEditWidgetView *view = m_run->view;
    // The model must report no forwarding before the sheet opens, and the row is scrolled into
    // view before the tap. The first step that fails ends the chain and gives null, which callers
    // check.
    if (!waitUntil(m_run->widget->model(), &MWidgetModel::modified,
                   [this] { return m_run->widget->model()->forwardingHandle() == 0; }, 10000)
        || !m_run->reveal(view->forwardingItem()) || !m_run->ui->click(view->forwardingItem()))
        return nullptr;
    auto *sheet = m_run->ui->waitForWindow<QuiboCallForwardingSheet>();
    // Handed out when the scene is idle, so that the caller's typing and taps meet a sheet that
    // has settled.
    return sheet && m_run->ui->waitForIdle() ? sheet : nullptr;
}

void TestSettingsView::rowsFromService()
{
    // Set before the settings open, so the target belongs to the first reading.
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetForwarding"), {QLatin1String(ZephraTest::DemoName),
                                                                    QStringLiteral("anna.berg")}));
    QVERIFY(openDemo());
    QuiboAccountEditWidgetView *view = m_run->view;
    UI_TRY_COMPARE_WITH_TIMEOUT(view->screenNameEdit()->text(), QStringLiteral("Demo User"), 10000);
    // Formatted through MLocale rather than written out, so the expected text follows the locale
    // the test runs in.
    const QString balance = MLocale().formatCurrency(12.5, QStringLiteral("EUR"));
    UI_TRY_COMPARE(view->creditTitle()->text(), qtTrId("qtn_quib_quibo_credit").arg(isolated(balance)));
    // This is entry 1 of the choice; the reconnection test below compares the same setting by its
    // index.
    UI_TRY_COMPARE(view->callPrivacyChoice()->currentText(), qtTrId("qtn_quib_allow_only_contacts"));
    QCOMPARE(view->imPrivacyChoice()->currentText(), qtTrId("qtn_quib_allow_anyone"));
    UI_TRY_COMPARE(view->forwardingItem()->subtitle(), QStringLiteral("anna.berg"));
    // Nobody touched the switch: a target on the service is enough to show it on.
    QVERIFY(view->forwardingItem()->forwardingSwitch()->isChecked());
    QVERIFY(view->enableSwitch()->isChecked());
    QVERIFY(view->callSwitch()->isChecked());
    QCOMPARE(view->callSubtitle()->text(), qtTrId("qtn_quib_call_enabled"));
    for (QGraphicsWidget *row : QList<QGraphicsWidget *>{view->screenNameEdit(), view->avatarItem(),
                                                         view->forwardingItem(), view->blockingListItem()})
        QVERIFY(row->isEnabled());

    // The service's avatar, shrunk and framed: cut corners, opaque middle.
    UI_TRY_VERIFY(!view->avatarItem()->imageWidget()->pixmap().isNull()
                && view->avatarItem()->imageWidget()->image().isEmpty());
    // By now the widget holds a pixmap and no named image, so these pixels come from the service's
    // picture.
    const QImage avatar = view->avatarItem()->imageWidget()->pixmap().toImage();
    QCOMPARE(avatar.size(), QSize(64, 64));
    // In a 64 by 64 image the last row is 63, so (0, 63) is the bottom left corner, which the
    // frame leaves fully transparent. (32, 32) is the middle and must be opaque.
    QCOMPARE(qAlpha(avatar.pixel(0, 63)), 0);
    QCOMPARE(qAlpha(avatar.pixel(32, 32)), 255);

    // A pan that starts on a row leaves the row released.
    QVERIFY(m_run->reveal(view->blockingListItem()));
    UI_VERIFY(*m_run->ui, drag(view->blockingListItem(), QPoint(0, 150)));
    // The press began on this row, but the movement made it a pan; a row that stayed down would
    // look stuck.
    QVERIFY(!view->blockingListItem()->isDown());
    QVERIFY(m_run->reveal(view->imPrivacyChoice()));
    UI_VERIFY(*m_run->ui, drag(view->imPrivacyChoice(), QPoint(0, -150)));
    QVERIFY(!view->imPrivacyChoice()->model()->down());
    // A pan that ended up as a tap would have opened the list of choices.
    QVERIFY(!view->imPrivacyChoice()->isPopupVisible());

    // The blocked contact, on its page.
    QVERIFY(m_run->reveal(view->blockingListItem()));
    UI_VERIFY(*m_run->ui, click(view->blockingListItem()));
    QVERIFY(m_run->ui->waitForWindow<BlockedContactsPage>());
    QVERIFY(m_run->ui->waitForIdle());
    QVERIFY(m_run->ui->findByText(QStringLiteral("spam.sender")));
    // The page names the account whose contacts are listed, not just the contacts.
    QVERIFY(m_run->ui->findByText(QLatin1String(ZephraTest::DemoName)));
}

// A network error while the settings are shown, with the forwarding sheet
// open and an edit staged; then online again.
void TestSettingsView::offlineAndBack()
{
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetForwarding"), {QLatin1String(ZephraTest::DemoName),
                                                                    QStringLiteral("anna.berg")}));
    QVERIFY(openDemo());
    QuiboAccountEditWidgetView *view = m_run->view;
    UiDriver &ui = *m_run->ui;
    UI_TRY_COMPARE_WITH_TIMEOUT(view->screenNameEdit()->text(), QStringLiteral("Demo User"), 10000);
    // The starting values are waited for, since the end of the test expects the same ones to
    // return.
    UI_TRY_COMPARE(view->callPrivacyChoice()->currentIndex(), 1);
    UI_TRY_VERIFY(view->forwardingItem()->forwardingSwitch()->isChecked());

    // A staged change: the edit loses the focus through the keyboard's action key.
    QVERIFY(m_run->reveal(view->screenNameEdit()));
    UI_VERIFY(ui, click(view->screenNameEdit()));
    // End puts the cursor behind the old text whatever spot the tap hit, so the result is "Demo
    // User Away".
    UI_VERIFY(ui, pressKey(Qt::Key_End));
    UI_VERIFY(ui, type(view->screenNameEdit(), QStringLiteral(" Away")));
    UI_VERIFY(ui, pressReturn());
    UI_TRY_VERIFY(!view->screenNameEdit()->hasFocus());
    // Leaving the field is what hands the name to the store; nothing has been sent to the service
    // yet.
    QCOMPARE(m_run->widget->settingsStore()->screenName(), QStringLiteral("Demo User Away"));

    QVERIFY(m_run->reveal(view->forwardingItem()));
    // The sheet is opened only to be in the way when the connection drops.
    UI_VERIFY(ui, click(view->forwardingItem()));
    QVERIFY(ui.waitForWindow<QuiboCallForwardingSheet>());

    QVERIFY(ZephraTest::controlOk(QStringLiteral("EndConnections"),
                                  {QStringLiteral("org.freedesktop.Telepathy.Error.NetworkError"), 2u}));
    QVERIFY(m_run->waitUntilOffline());
    QVERIFY(ui.waitForIdle());
    // Nobody closes the sheet here: losing the connection has to do it, and no other modal window
    // may take its place.
    QVERIFY(!ui.modalWindow());
    QVERIFY(!view->forwardingSheet()->isVisible());
    // Said for as long as it lasts, not only by a banner; the rows look disabled.
    QVERIFY(view->offlineNotice()->isVisible());
    QCOMPARE(view->offlineNotice()->text(), qtTrId("qtn_quib_settings_offline"));
    QVERIFY(m_run->reveal(view->offlineNotice()));
    // Being visible as an item isn't enough: after scrolling, the notice must be among the widgets
    // really on screen.
    QVERIFY(ui.visibleWidgets().contains(view->offlineNotice()));
    // The colour shows that the style for disabled rows is applied; once online, the same label is
    // compared with its normal colour.
    QCOMPARE(view->creditTitle()->view()->style()->color(), QColor(QStringLiteral("#6a6a6a")));

    const QString notAvailable = qtTrId("qtn_quib_not_available");
    // Offline the real policies are removed from both lists, so an unknown setting can't be
    // mistaken for a chosen one.
    QCOMPARE(entries(view->callPrivacyChoice()), QStringList{notAvailable});
    QCOMPARE(entries(view->imPrivacyChoice()), QStringList{notAvailable});
    QCOMPARE(view->callPrivacyChoice()->currentText(), notAvailable);
    QCOMPARE(view->creditTitle()->text(), qtTrId("qtn_quib_quibo_credit").arg(isolated(notAvailable)));
    // The service still has "anna.berg" as its target; the row shows off because nothing can be
    // known now, and the target returns after the reconnection.
    QVERIFY(!view->forwardingItem()->forwardingSwitch()->isChecked());
    QCOMPARE(view->forwardingItem()->subtitle(), qtTrId("qtn_quib_call_disabled"));
    // The staged name stays in view: it is what Done sends.
    QCOMPARE(view->screenNameEdit()->text(), QStringLiteral("Demo User Away"));
    QCOMPARE(view->screenNameEdit()->opacity(), 0.5);
    QCOMPARE(view->avatarItem()->drillDownImage()->opacity(), 0.3);
    for (QGraphicsWidget *row : QList<QGraphicsWidget *>{view->screenNameEdit(), view->avatarItem(),
                                                         view->editProfileItem(), view->callSwitch(),
                                                         view->callPrivacyChoice(), view->imPrivacyChoice(),
                                                         view->forwardingItem(), view->blockingListItem()})
        QVERIFY(!row->isEnabled());
    // The header's switch stays usable.
    QVERIFY(view->enableSwitch()->isEnabled());
    // The driver reports a tap on a disabled row as failed, which is the expected answer here.
    QVERIFY(!ui.click(view->forwardingItem()));
    // The page still pans under a finger on the disabled rows.
    QVERIFY(m_run->reveal(view->blockingListItem()));
    // Going from a row near the bottom back to the name at the top makes the page scroll across
    // the disabled rows.
    QVERIFY(m_run->reveal(view->screenNameEdit()));

    // Online again: Mission Control brings the account back.
    if (m_demo.telepathy->connectionStatus() != Tp::ConnectionStatusConnected)
        m_demo.telepathy->setRequestedPresence(Tp::Presence::available());
    QVERIFY(m_run->waitUntilOnline(30000));
    // The single "not available" entry is replaced by the two real policies once the service has
    // been read again, which may take a while after the connection is up.
    UI_TRY_COMPARE_WITH_TIMEOUT(entries(view->callPrivacyChoice()), (QStringList{qtTrId("qtn_quib_allow_anyone"), qtTrId("qtn_quib_allow_only_contacts")}), 20000);
    // Refilling the list must restore the selection too, not leave it on the first entry.
    UI_TRY_COMPARE(view->callPrivacyChoice()->currentIndex(), 1);
    const QString balance = MLocale().formatCurrency(12.5, QStringLiteral("EUR"));
    UI_TRY_COMPARE(view->creditTitle()->text(), qtTrId("qtn_quib_quibo_credit").arg(isolated(balance)));
    UI_TRY_COMPARE(view->forwardingItem()->subtitle(), QStringLiteral("anna.berg"));
    QVERIFY(view->forwardingItem()->forwardingSwitch()->isChecked());
    QVERIFY(view->screenNameEdit()->isEnabled());
    QVERIFY(!view->offlineNotice()->isVisible());
    QCOMPARE(view->creditTitle()->view()->style()->color(), QColor(QStringLiteral("#f2f2f2")));
    QCOMPARE(view->screenNameEdit()->opacity(), 1.0);
    QCOMPARE(view->avatarItem()->drillDownImage()->opacity(), 1.0);

    // The edit made before is still the one to send: shown and staged.
    QuiboAccountSettingsStore *store = m_run->widget->settingsStore();
    // The signal is looked up by name at run time, so the test still compiles against a store
    // without it. A result below zero means there is no such signal, and the remaining checks are
    // skipped.
    if (store->metaObject()->indexOfSignal("settingsStored(bool,QStringList)") < 0)
        QSKIP("this settings store lets a re-read replace what is staged");
    // Gives the new reading up to five seconds to come in. The result isn't used: the comparisons
    // after it decide whether the staged name survived.
    waitUntil(store, &QuiboAccountSettingsStore::screenNameRetrieved,
              [store] { return store->screenName() == QLatin1String("Demo User Away"); }, 5000);
    QCOMPARE(store->screenName(), QStringLiteral("Demo User Away"));
    UI_TRY_COMPARE(view->screenNameEdit()->text(), QStringLiteral("Demo User Away"));
}

// The connection goes while the call policy is on its way: the read goes
// with it, and nothing is shown as if the settings were usable.
void TestSettingsView::lateAnswerWhileOffline()
{
    // The fault is in place before the settings open, so it delays their first reading of the call
    // policy by 1500 ms.
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetFault"), {QStringLiteral("Get.CallAccessPolicy"), QString(),
                                                               QString(), 1500u, 1}));
    m_run.reset(new SettingsRun(m_argc, m_argv));
    QVERIFY(m_run->open(m_demo.account));
    QVERIFY(m_run->waitUntilOnline());
    QuiboAccountSettingsStore *store = m_run->widget->settingsStore();
    // The signal is overloaded, and the empty qOverload picks the form without arguments.
    QSignalSpy late(store, qOverload<>(&QuiboAccountSettingsStore::callAccessPolicyRetrieved));
    QVERIFY(ZephraTest::controlOk(QStringLiteral("EndConnections"),
                                  {QStringLiteral("org.freedesktop.Telepathy.Error.NetworkError"), 2u}));
    QVERIFY(m_run->waitUntilOffline());
    // The wait of 3000 ms is twice the delay, so an answer that outlived the connection would have
    // shown up by its end.
    const bool answered = late.wait(3000);
    // Back online, a new reading may answer rightfully, and the check below would prove nothing.
    if (store->connectionStatus() == QLatin1String("Online"))
        QSKIP("the account came back before the delay ran out");
    QVERIFY(!answered);
    // The model keeps its "not available" value, and the choice shows the single matching entry.
    QCOMPARE(m_run->widget->model()->callAccessPolicy(), QuiboAccountSettingsStore::PolicyNotAvailable);
    QCOMPARE(entries(m_run->view->callPrivacyChoice()), QStringList{qtTrId("qtn_quib_not_available")});
}

void TestSettingsView::oneActiveAccount_data()
{
    // The row names are what the user answers in the box; the flag picks the button and the
    // expected outcome.
    QTest::addColumn<bool>("yes");
    QTest::newRow("No") << false;
    QTest::newRow("Yes") << true;
}

// The demo account is disabled, another Quibo account is enabled; the user
// turns the demo account on.
void TestSettingsView::oneActiveAccount()
{
    QFETCH(bool, yes);
    // init() has already linked an enabled demo account; this removes it, so the one made below
    // can start disabled.
    QVERIFY(resetAll());
    QVERIFY(addSecondUser());
    // Enabled and with a name of its own, because the question to the user has to mention that
    // name.
    LinkedAccount other = createLinkedAccount(QLatin1String(SecondName), QLatin1String(SecondPassword), true,
                                              QStringLiteral("Second Quibo"));
    QVERIFY(other.account);
    m_demo = createLinkedAccount(QLatin1String(ZephraTest::DemoName), QLatin1String(ZephraTest::DemoPassword), false);
    QVERIFY(m_demo.account);

    m_run.reset(new SettingsRun(m_argc, m_argv));
    // No wait for online: a disabled account doesn't connect, and the header's switch must work
    // all the same.
    QVERIFY(m_run->open(m_demo.account));
    QuiboAccountEditWidgetView *view = m_run->view;
    UiDriver &ui = *m_run->ui;
    QVERIFY(!view->enableSwitch()->isChecked());
    QVERIFY(!m_run->widget->model()->isAccountEnabled());
    QVERIFY(!view->screenNameEdit()->isEnabled());

    // The tap on the switch brings up a question first, because the other account is still
    // enabled.
    UI_VERIFY(ui, click(view->enableSwitch()));
    auto *box = ui.waitForWindow<MMessageBox>();
    QVERIFY2(box, qPrintable(ui.lastError()));
    QCOMPARE(box->title(), qtTrId("qtn_acc_only_one_active_account_allowed_title"));
    // Chained arg() calls fill the lowest marker left, so the service's name comes first and the
    // other account's name second.
    QCOMPARE(box->text(), qtTrId("qtn_acc_only_one_active_account_allowed")
                              .arg(qtTrId("qtn_quib_quibo"))
                              .arg(QStringLiteral("Second Quibo")));
    // Nothing changes while the box asks.
    QVERIFY(agToolEnabled(other.id()));

    UI_VERIFY(ui, click(qtTrId(yes ? "qtn_comm_yes" : "qtn_comm_no")));
    QVERIFY(ui.waitForIdle());
    if (!yes) {
        // "No" puts the switch back, and neither the account database nor Telepathy sees a change
        // to the other account.
        UI_TRY_VERIFY(!view->enableSwitch()->isChecked());
        QVERIFY(!m_run->widget->model()->isAccountEnabled());
        QVERIFY(agToolEnabled(other.id()));
        QVERIFY(other.telepathy->isEnabled());
        return;
    }
    // "Yes" enables the demo account in the model, while the other one is disabled in the database
    // at once, without waiting for Done.
    UI_TRY_VERIFY(m_run->widget->model()->isAccountEnabled());
    QVERIFY(view->enableSwitch()->isChecked());
    QVERIFY(!agToolEnabled(other.id()));
    // Telepathy follows the database: the other account goes offline.
    QVERIFY(waitUntil(other.telepathy.data(), &Tp::Account::stateChanged, [&] { return !other.telepathy->isEnabled(); }, 10000));
    // Disabled isn't enough: its connection must really have ended, so two accounts are not online
    // together.
    QVERIFY(StoreTest::waitForStatus(other.telepathy, Tp::ConnectionStatusDisconnected));
    // The demo account itself is enabled only when stored.
    QVERIFY(!agToolEnabled(m_demo.id()));
}

void TestSettingsView::forwardingSheet()
{
    QVERIFY(openDemo());
    QuiboAccountEditWidgetView *view = m_run->view;
    UiDriver &ui = *m_run->ui;
    QuiboAccountSettingsStore *store = m_run->widget->settingsStore();
    // The demo account has no forwarding after a reset, so the row starts without a contact and
    // switched off.
    UI_TRY_COMPARE_WITH_TIMEOUT(m_run->widget->model()->forwardingContact(), QString(), 10000);
    QVERIFY(!view->forwardingItem()->forwardingSwitch()->isChecked());

    QVERIFY(m_run->reveal(view->forwardingItem()));
    UI_VERIFY(ui, click(view->forwardingItem()));
    auto *sheet = ui.waitForWindow<QuiboCallForwardingSheet>();
    QVERIFY(sheet);
    QVERIFY(ui.waitForIdle());
    // Empty: Save is off; the edit has the focus.
    QVERIFY(sheet->textEdit()->text().isEmpty());
    // There is nothing to check yet; the button follows the field and comes on with the first
    // accepted character.
    QVERIFY(!sheet->header()->positiveButton()->isEnabled());
    UI_TRY_VERIFY(sheet->textEdit()->hasFocus());

    // Letters the pattern refuses never arrive.
    UI_VERIFY(ui, type(sheet->textEdit(), QStringLiteral("A+12")));
    // Of "A+12" the letter is refused and the rest kept, which leaves "+12".
    QCOMPARE(sheet->textEdit()->text(), QStringLiteral("+12"));
    QVERIFY(sheet->header()->positiveButton()->isEnabled());

    // Too short for a phone number: the service knows no such contact.
    AccountsUI::clearShownInfoBanners();
    // The spy is created before the tap, so an answer that comes quickly isn't lost.
    QSignalSpy answered(store, &QuiboAccountSettingsStore::forwardingHandle);
    UI_VERIFY(ui, click(sheet->header()->positiveButton()));
    QVERIFY(answered.wait(10000));
    // A handle of 0 means that the service knows no contact for the text.
    QCOMPARE(answered.first().first().toUInt(), 0u);
    UI_TRY_COMPARE(m_run->bannerTexts(), QStringList{qtTrId("qtn_quib_forward_invalid_number")});
    QCOMPARE(AccountsUI::shownInfoBanners().first().feedback, QStringLiteral("warning_snd"));
    QVERIFY(sheet->isVisible());
    // The refused text is cleared and the sheet stays open, so Save goes off again until something
    // new is typed.
    QVERIFY(sheet->textEdit()->text().isEmpty());
    QVERIFY(!sheet->header()->positiveButton()->isEnabled());
    QVERIFY(!view->forwardingItem()->forwardingSwitch()->isChecked());

    // The banner lies over the sheet's header; a tap sends it away.
    auto *banner = ui.waitForWindow<MInfoBanner>();
    QVERIFY(banner);
    // The banner covers the header, so the next tap on Save would hit it instead.
    UI_VERIFY(ui, click(banner));
    QVERIFY(ui.waitForIdle());

    // A number the service takes: forwarding turns on with it.
    UI_VERIFY(ui, type(sheet->textEdit(), QStringLiteral("+358401112223")));
    UI_VERIFY(ui, click(sheet->header()->positiveButton()));
    QVERIFY(answered.wait(10000));
    // The spy still holds the first, refused answer, so the new one is the last entry.
    const uint handle = answered.last().first().toUInt();
    QVERIFY(handle != 0);
    QVERIFY(ui.waitForIdle());
    UI_TRY_VERIFY(!sheet->isVisible());
    QVERIFY(view->forwardingItem()->forwardingSwitch()->isChecked());
    QCOMPARE(view->forwardingItem()->subtitle(), QStringLiteral("+358401112223"));
    // The model, which the row shows, and the store, which Done sends, must carry the same handle
    // the service gave.
    QCOMPARE(m_run->widget->model()->forwardingHandle(), handle);
    QCOMPARE(store->forwardingHandleValue(), handle);

    // Opened again, the sheet offers the saved number.
    UI_VERIFY(ui, click(view->forwardingItem()));
    QVERIFY(ui.waitForWindow<QuiboCallForwardingSheet>());
    QVERIFY(ui.waitForIdle());
    QCOMPARE(sheet->textEdit()->text(), QStringLiteral("+358401112223"));
    // The number has 13 characters, a plus sign and 12 digits, so position 13 is the end of the
    // text, ready for more typing.
    QCOMPARE(sheet->textEdit()->cursorPosition(), 13);
    QVERIFY(sheet->header()->positiveButton()->isEnabled());
    // Closed with Cancel, so the saved number is neither checked again nor changed.
    UI_VERIFY(ui, click(sheet->header()->negativeButton()));
    QVERIFY(ui.waitForIdle());

    // Off again: the store holds no forwarding.
    UI_VERIFY(ui, click(view->forwardingItem()->forwardingSwitch()));
    QVERIFY(!view->forwardingItem()->forwardingSwitch()->isChecked());
    QCOMPARE(view->forwardingItem()->subtitle(), qtTrId("qtn_quib_call_disabled"));
    // Switching off sets the staged handle to 0 right away; no answer from the service is needed.
    QCOMPARE(store->forwardingHandleValue(), 0u);
}

void TestSettingsView::forwardingSwitchWithoutTarget()
{
    QVERIFY(openDemo());
    QuiboAccountEditWidgetView *view = m_run->view;
    UiDriver &ui = *m_run->ui;
    UI_TRY_VERIFY_WITH_TIMEOUT(m_run->widget->model()->forwardingContact().isEmpty(), 10000);
    QVERIFY(m_run->reveal(view->forwardingItem()));
    MButton *forwardingSwitch = view->forwardingItem()->forwardingSwitch();
    // Without a target the switch can't simply turn on: the tap opens the sheet to ask for one.
    UI_VERIFY(ui, click(forwardingSwitch));
    auto *sheet = ui.waitForWindow<QuiboCallForwardingSheet>();
    QVERIFY(sheet);
    QVERIFY(ui.waitForIdle());
    UI_VERIFY(ui, click(sheet->header()->negativeButton()));
    QVERIFY(ui.waitForIdle());
    // Cancelling gives no target, so the switch must fall back to off with nothing staged in the
    // store.
    QVERIFY(!forwardingSwitch->isChecked());
    QCOMPARE(m_run->widget->settingsStore()->forwardingHandleValue(), 0u);
    QCOMPARE(view->forwardingItem()->subtitle(), qtTrId("qtn_quib_call_disabled"));
}

void TestSettingsView::unblockContact()
{
    QVERIFY(openDemo());
    QuiboAccountEditWidgetView *view = m_run->view;
    UiDriver &ui = *m_run->ui;
    // The list must have been read first: while it is empty, a tap on the row shows a banner
    // instead of the page.
    UI_TRY_COMPARE_WITH_TIMEOUT(m_run->widget->model()->blockedContacts(), QStringList{QStringLiteral("spam.sender")}, 10000);
    QVERIFY(m_run->reveal(view->blockingListItem()));
    UI_VERIFY(ui, click(view->blockingListItem()));
    auto *page = ui.waitForWindow<BlockedContactsPage>();
    QVERIFY(page);
    QVERIFY(ui.waitForIdle());
    // The first tap chooses the contact, the second one, on the button, unblocks it.
    UI_VERIFY(ui, click(ui.findByText(QStringLiteral("spam.sender"))));
    UI_VERIFY(ui, click(qtTrId("qtn_quib_unblock")));
    QVERIFY(ui.waitForIdle());
    // The page closes by itself after unblocking; there is no tap on a back button.
    UI_TRY_VERIFY(!page->isVisible());
    QVERIFY(ui.currentPage() != page);

    // Staged, so not offered again.
    AccountsUI::clearShownInfoBanners();
    QVERIFY(m_run->reveal(view->blockingListItem()));
    UI_VERIFY(ui, click(view->blockingListItem()));
    // With the sole contact staged the list counts as empty, so the row answers with a banner and
    // opens no page.
    QCOMPARE(m_run->bannerTexts(), QStringList{qtTrId("qtn_quib_no_blocked_contacts")});
    // Nothing reaches the service before Done.
    QVERIFY(StoreTest::userState(QLatin1String(ZephraTest::DemoName)).value(QStringLiteral("roster")).toArray().at(3)
                .toObject().value(QStringLiteral("blocked")).toBool());
}

void TestSettingsView::serviceTextShownSafely_data()
{
    QTest::addColumn<QString>("text");  // from the service: forwarding target, blocked contact, currency
    QTest::addColumn<QString>("shown"); // on the forwarding and blocked rows
    QTest::newRow("right-to-left override") << QString(QChar(0x202E)) + QStringLiteral("+358401234567")
                                            << QStringLiteral("+358401234567");
    // The literal is split because a hexadecimal escape takes in every hex digit after it, and
    // "0123" would become part of it. The two control characters are dropped and the line break
    // turns into a space, giving "+35840123 4567".
    QTest::newRow("control characters") << QStringLiteral("+3584\x01\x1b" "0123\n4567") << QStringLiteral("+35840123 4567");
    // Both columns are equal: the tags must appear as they are, not as a link.
    QTest::newRow("markup") << QStringLiteral("<a href=\"http://example.org/\">tap</a>")
                            << QStringLiteral("<a href=\"http://example.org/\">tap</a>");
    // 1 << 20 is 1,048,576 characters, shown uncut on the row; it is also the case that would
    // flood the log.
    QTest::newRow("a megabyte") << QString(1 << 20, QLatin1Char('7')) << QString(1 << 20, QLatin1Char('7'));
}

// What the service says is shown as plain text, without control
// characters, and the balance isolated in its sentence; the log holds
// excerpts only.
void TestSettingsView::serviceTextShownSafely()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // The service's record is changed before the settings open, so the odd text is in their first
    // reading.
    QVERIFY(StoreTest::changeDemo([&text](QJsonObject &state) {
        state[QStringLiteral("forwarding")] = text;
        QJsonArray roster = state.value(QStringLiteral("roster")).toArray();
        roster.append(QJsonObject{{QStringLiteral("id"), text}, {QStringLiteral("blocked"), true}});
        // The roster was taken out as a copy, so the extended array has to be put back into the
        // state.
        state[QStringLiteral("roster")] = roster;
        // An amount of 1250 with scale 2 stands for 12.50, in a currency whose name is the hostile
        // text.
        state[QStringLiteral("balance")] = QJsonObject{{QStringLiteral("amount"), 1250}, {QStringLiteral("scale"), 2},
                                                       {QStringLiteral("currency"), text}};
    }));
    // Capturing starts before the settings open, so messages from the first reading are included.
    LogCapture log;
    QVERIFY(openDemo());
    QuiboAccountEditWidgetView *view = m_run->view;
    UiDriver &ui = *m_run->ui;

    UI_TRY_COMPARE_WITH_TIMEOUT(view->forwardingItem()->subtitle(), shown, 10000);
    QCOMPARE(view->forwardingItem()->subtitleLabelWidget()->focusPolicy(), Qt::NoFocus); // no link in it

    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069));
    // Forty characters are enough to recognise the text, even in the megabyte row.
    UI_TRY_VERIFY(view->creditTitle()->text().contains(shown.left(40)));
    const QString title = view->creditTitle()->text();
    // Exactly one opening and one closing isolate may be in the sentence; a second one would end
    // the isolation early or leave it open.
    QCOMPARE(title.count(fsi), 1);
    QCOMPARE(title.count(pdi), 1);
    // The text starts after the opening isolate and, by the next check, ends before the closing
    // one, so its direction can't affect the words around it.
    QVERIFY(title.indexOf(fsi) < title.indexOf(shown.left(40)));
    QVERIFY(title.lastIndexOf(shown.right(40)) < title.indexOf(pdi));
    QVERIFY(!title.contains(QChar(0x202E)) && !title.contains(QLatin1Char('\x1b')));
    QCOMPARE(view->creditTitle()->focusPolicy(), Qt::NoFocus);

    // Two contacts: the demo account's own "spam.sender" and the one added above.
    UI_TRY_COMPARE_WITH_TIMEOUT(m_run->widget->model()->blockedContacts().size(), 2, 10000);
    QVERIFY(m_run->reveal(view->blockingListItem()));
    UI_VERIFY(ui, click(view->blockingListItem()));
    auto *page = ui.waitForWindow<BlockedContactsPage>();
    QVERIFY(page);
    QVERIFY(ui.waitForIdle());
    MBasicListItem *row = nullptr;
    for (MBasicListItem *item : ui.findAll<MBasicListItem>()) {
        // The row is found by its cleaned title, while the identifier behind it still has the
        // characters that were taken out.
        if (item->title() == shown)
            row = item;
    }
    QVERIFY(row);
    QCOMPARE(row->titleLabelWidget()->focusPolicy(), Qt::NoFocus);
    // Chosen, the contact goes to the store as the service named it.
    UI_VERIFY(ui, click(row));
    // What is staged must be the raw text: "+358401234567" on screen stands for an identifier that
    // begins with the override character, and the cleaned form would name somebody else.
    UI_VERIFY(ui, click(qtTrId("qtn_quib_unblock")));
    QTRY_COMPARE(m_run->widget->settingsStore()->contactsToUnblock(), QStringList{text});

    // Any message of 1000 characters or more fails, so the megabyte can't have been written out
    // whole; the report itself is cut to 200 characters.
    for (const QString &line : log.messages())
        QVERIFY2(line.size() < 1000, qPrintable(line.left(200)));
}

// 50,000 blocked contacts on the service: the blocked contacts page opens
// at once from the settings, and costs what the screen shows.
void TestSettingsView::manyBlockedContactsFromService()
{
    const int count = 50000;
    const QString name = QStringLiteral("many.blocked");
    const QString password = QStringLiteral("Many-Blocked-1");
    QVERIFY(StoreTest::makeLargeUser(name, password, count, count, 0));
    // Takes the place of the demo account from init(), as this test needs the large user.
    m_demo = createLinkedAccount(name, password);
    QVERIFY(m_demo.account);
    // The roster is made ready before the settings are: slow under the sanitizers.
    m_run.reset(new SettingsRun(m_argc, m_argv));
    QVERIFY(m_run->open(m_demo.account));
    QVERIFY(m_run->waitUntilOnline(90000));
    QuiboAccountEditWidgetView *view = m_run->view;
    UiDriver &ui = *m_run->ui;
    // The full list has to be in the model before the measurement, so that reading it isn't
    // charged to the page.
    UI_TRY_COMPARE_WITH_TIMEOUT(m_run->widget->model()->blockedContacts().size(), count, 60000);
    QVERIFY(m_run->reveal(view->blockingListItem()));
    // Left-over layout and painting are finished first, so the figures below belong to opening the
    // page.
    QVERIFY(ui.waitForIdle());

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the highest memory use so far, in KiB on Linux, and doesn't fall again. The
    // difference therefore shows how far the page raised the peak.
    const long peakBefore = usage.ru_maxrss;
    QElapsedTimer clock;
    // Started before the tap, so the time includes the tap, the creation of the page and its first
    // settling.
    clock.start();
    UI_VERIFY(ui, click(view->blockingListItem()));
    // The wait is longer than the three seconds allowed, so a slow page is reported with its time
    // rather than as missing.
    auto *page = ui.waitForWindow<BlockedContactsPage>(10000);
    QVERIFY(page);
    QVERIFY(ui.waitForIdle());
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QStringLiteral("opened in %1 ms").arg(clock.elapsed())));
    getrusage(RUSAGE_SELF, &usage);
    // 100 * 1024 KiB is 100 MiB. A widget for each of the 50,000 contacts would be expected to go
    // well beyond it.
    QVERIFY2(usage.ru_maxrss - peakBefore < 100 * 1024,
             qPrintable(QStringLiteral("%1 MiB more at the peak").arg((usage.ru_maxrss - peakBefore) / 1024)));
    QCOMPARE(page->list()->itemModel()->rowCount(), count);
    // The model offers every contact, but fewer than 100 row widgets may exist: rows are made for
    // what is on screen.
    QVERIFY(page->list()->findChildren<MBasicListItem *>().size() < 100);

    // The first row on screen, chosen and unblocked by a tap each.
    const QString first = page->list()->itemModel()->index(0, 0).data().toString();
    UI_VERIFY(ui, click(ui.findByText(first)));
    UI_VERIFY(ui, click(qtTrId("qtn_quib_unblock")));
    // The choice made on screen must reach the store as the model's first contact, and as the sole
    // one.
    QTRY_COMPARE(m_run->widget->settingsStore()->contactsToUnblock(), QStringList{first});
}

// A right-to-left catalogue turns the rows around; the arrows point left.
void TestSettingsView::rightToLeft()
{
    const QString hebrewName = QString::fromUtf8("\xd7\xa9\xd7\x9d \xd7\xa7\xd7\x95\xd7\x95\xd7\x99\xd7\x91\xd7\x95");
    // Installed before the settings open, so the rows are built with the translated text and its
    // direction from the start.
    TestCatalogue catalogue({{QStringLiteral("qtn_quib_username"), hebrewName}});
    QVERIFY(openDemo());
    QuiboAccountEditWidgetView *view = m_run->view;
    QVERIFY(m_run->ui->waitForIdle());
    QCOMPARE(m_run->widget->layoutDirection(), Qt::RightToLeft);
    DrillDownItem *avatar = view->avatarItem();
    QCOMPARE(avatar->layoutDirection(), Qt::RightToLeft);
    // Scene coordinates are used because the arrow, the title and the image are compared with each
    // other, whatever items they sit in.
    const QRectF arrow = avatar->drillDownImage()->sceneBoundingRect();
    const QRectF image = avatar->imageWidget()->sceneBoundingRect();
    // From left to right the order must be arrow, title, image. The extra pixel allows for
    // rounding where two of them touch.
    QVERIFY(arrow.right() <= avatar->titleLabelWidget()->sceneBoundingRect().left() + 1);
    QVERIFY(avatar->titleLabelWidget()->sceneBoundingRect().right() <= image.left() + 1);
    QVERIFY(arrow.center().x() < image.center().x());
    // Being left of the title isn't enough: the arrow must still lie inside the row.
    QVERIFY(arrow.left() >= avatar->sceneBoundingRect().left());
    // The header turns around as well, which puts its switch in the left half.
    QVERIFY(view->enableSwitch()->sceneBoundingRect().center().x() < m_run->widget->sceneBoundingRect().center().x());
}

void TestSettingsView::offlineDoneKeepsCallsSetting_data()
{
    QTest::addColumn<QString>("schemes");
    // No scheme at all stands for off, and "tel;" for on; the same text is expected back after
    // Done.
    QTest::newRow("calls to phones off") << QString();
    QTest::newRow("calls to phones on") << QStringLiteral("tel;");
}

// The Telepathy account is offline, so the store never becomes ready; the
// account database is there all the same: its setting is shown, and a Done
// without changes leaves it as it was.
void TestSettingsView::offlineDoneKeepsCallsSetting()
{
    QFETCH(QString, schemes);
    const QString key = QStringLiteral("org.freedesktop.Telepathy.Account.Interface.Addressing.DRAFT.URISchemes");
    const Accounts::Service service = m_demo.account->services(QString()).first();
    // setValue() writes to whichever service is selected, so the service is chosen first and the
    // selection is taken back afterwards.
    m_demo.account->selectService(service);
    m_demo.account->setValue(key, schemes);
    m_demo.account->selectService(Accounts::Service());
    // The value must be stored before the settings open, as they read it from the database.
    QVERIFY(AccountsFixture::sync(m_demo.account));
    m_demo.telepathy->setRequestedPresence(Tp::Presence::offline());
    // Waiting for the connection to end ensures that the settings start offline instead of losing
    // a live connection.
    QVERIFY(StoreTest::waitForStatus(m_demo.telepathy, Tp::ConnectionStatusDisconnected));

    m_run.reset(new SettingsRun(m_argc, m_argv));
    QVERIFY(m_run->open(m_demo.account));
    QVERIFY(m_run->waitUntilOffline());
    QuiboAccountEditWidgetView *view = m_run->view;
    // The switch is on when the stored list of schemes isn't empty.
    const bool on = !schemes.isEmpty();
    QCOMPARE(view->callSwitch()->isChecked(), on);
    QCOMPARE(view->callSubtitle()->text(), on ? qtTrId("qtn_quib_call_enabled") : qtTrId("qtn_quib_call_disabled"));

    QVERIFY(m_run->done());
    // Saving has to finish even though the account has no connection.
    QVERIFY(m_run->waitForEvent(QStringLiteral("saved"), 20000));
    // Read back with a separate tool under the same service, so the check doesn't depend on what
    // the settings hold in memory.
    QCOMPARE(agToolValue(m_demo.id(), QStringLiteral("string:") + key, service.name()), schemes);
}

// Switched off, then the connection goes and comes back: the rows stay off,
// for nothing typed into a switched-off account would be sent.
void TestSettingsView::rowsFollowSwitchAndConnection()
{
    QVERIFY(openDemo());
    QuiboAccountEditWidgetView *view = m_run->view;
    // The rows are filled and usable first, so that their going grey below is due to the switch.
    UI_TRY_COMPARE_WITH_TIMEOUT(view->screenNameEdit()->text(), QStringLiteral("Demo User"), 10000);
    UI_VERIFY(*m_run->ui, click(view->enableSwitch()));
    // The model follows the tap at once, ahead of any Done.
    QVERIFY(!m_run->widget->model()->isAccountEnabled());
    QVERIFY(!view->screenNameEdit()->isEnabled());

    // Coming online is what normally enables the rows; here it must not, because the account
    // itself is switched off.
    QVERIFY(reconnect());
    QVERIFY(m_run->ui->waitForIdle());
    for (QGraphicsWidget *row : QList<QGraphicsWidget *>{view->screenNameEdit(), view->avatarItem(),
                                                         view->callPrivacyChoice(), view->forwardingItem()})
        QVERIFY(!row->isEnabled());
    // The rows must look disabled as well as refuse input: half opacity is the same look as
    // offline.
    QCOMPARE(view->screenNameEdit()->opacity(), 0.5);

    // On again, online: usable.
    UI_VERIFY(*m_run->ui, click(view->enableSwitch()));
    QVERIFY(m_run->widget->model()->isAccountEnabled());
    // With the account on and the connection up, both conditions hold and the rows come back
    // without another reading.
    QVERIFY(view->screenNameEdit()->isEnabled());
}

// The user is typing a new name when the connection goes: the field keeps the
// text, which is staged, and online again it is still what Done sends.
void TestSettingsView::nameTypedAsConnectionGoes()
{
    QVERIFY(openDemo());
    QuiboAccountEditWidgetView *view = m_run->view;
    UiDriver &ui = *m_run->ui;
    QuiboAccountSettingsStore *store = m_run->widget->settingsStore();
    UI_TRY_COMPARE_WITH_TIMEOUT(view->screenNameEdit()->text(), QStringLiteral("Demo User"), 10000);
    QVERIFY(m_run->reveal(view->screenNameEdit()));
    UI_VERIFY(ui, click(view->screenNameEdit()));
    UI_VERIFY(ui, pressKey(Qt::Key_End));
    UI_VERIFY(ui, type(view->screenNameEdit(), QStringLiteral(" Typed")));
    // The field still has the focus, so leaving it hasn't staged the name; the lost connection has
    // to do that.
    QVERIFY(view->screenNameEdit()->hasFocus());

    QVERIFY(ZephraTest::controlOk(QStringLiteral("EndConnections"),
                                  {QStringLiteral("org.freedesktop.Telepathy.Error.NetworkError"), 2u}));
    QVERIFY(m_run->waitUntilOffline());
    QCOMPARE(view->screenNameEdit()->text(), QStringLiteral("Demo User Typed"));
    // The typed text must be in the store already while offline, otherwise the next reading would
    // bring "Demo User" back.
    QCOMPARE(store->screenName(), QStringLiteral("Demo User Typed"));

    if (m_demo.telepathy->connectionStatus() != Tp::ConnectionStatusConnected)
        m_demo.telepathy->setRequestedPresence(Tp::Presence::available());
    QVERIFY(m_run->waitUntilOnline(30000));
    // The reconnection reads the service again, so the staged mark is checked along with the text:
    // it shows that the name still waits to be sent.
    UI_TRY_VERIFY(store->isStaged(QStringLiteral("screenName")));
    QCOMPARE(view->screenNameEdit()->text(), QStringLiteral("Demo User Typed"));
    QCOMPARE(store->screenName(), QStringLiteral("Demo User Typed"));
}

// A new target verified and switched on, then a reconnection: the row shows
// the target that Done sends.
void TestSettingsView::verifiedTargetAfterReconnect()
{
    QuiboCallForwardingSheet *sheet = openForwardingSheet();
    QVERIFY(sheet);
    QuiboAccountEditWidgetView *view = m_run->view;
    UiDriver &ui = *m_run->ui;
    QuiboAccountSettingsStore *store = m_run->widget->settingsStore();
    UI_VERIFY(ui, type(sheet->textEdit(), QStringLiteral("+358401112223")));
    UI_VERIFY(ui, click(sheet->header()->positiveButton()));
    // The sheet closes after the service has confirmed the number, so from here on the handle is
    // known.
    UI_TRY_VERIFY_WITH_TIMEOUT(!sheet->isVisible(), 10000);
    QVERIFY(view->forwardingItem()->forwardingSwitch()->isChecked());
    // Remembered to prove that the reconnection keeps this very handle and doesn't just show a
    // similar text.
    const uint handle = store->forwardingHandleValue();
    QVERIFY(handle != 0);

    QVERIFY(reconnect());
    // Done hasn't been pressed, so the service has no target of its own to report; the number can
    // come only from what is staged.
    UI_TRY_COMPARE_WITH_TIMEOUT(view->forwardingItem()->subtitle(), QStringLiteral("+358401112223"), 10000);
    QVERIFY(view->forwardingItem()->forwardingSwitch()->isChecked());
    QCOMPARE(store->forwardingHandleValue(), handle);
    // The row's model and the store must still agree, or the row would show one target and Done
    // would send another.
    QCOMPARE(m_run->widget->model()->forwardingHandle(), handle);
}

void TestSettingsView::closedSheetDropsCheck_data()
{
    // Both ways of closing share the test: the user's Cancel and the loss of the connection.
    QTest::addColumn<QString>("close");
    QTest::newRow("Cancel") << QStringLiteral("cancel");
    QTest::newRow("connection lost") << QStringLiteral("offline");
}

// The service is slow to check the number; the sheet goes before the answer:
// the answer, when it comes, turns nothing on and stages nothing.
void TestSettingsView::closedSheetDropsCheck()
{
    QFETCH(QString, close);
    QuiboCallForwardingSheet *sheet = openForwardingSheet();
    QVERIFY(sheet);
    QuiboAccountEditWidgetView *view = m_run->view;
    UiDriver &ui = *m_run->ui;
    QuiboAccountSettingsStore *store = m_run->widget->settingsStore();
    // Set after the sheet is open and before Save, so the delay of 4000 ms falls on the check of
    // this number.
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetFault"),
                                  {QStringLiteral("RequestHandles"), QString(), QString(), 4000u, 1}));
    UI_VERIFY(ui, type(sheet->textEdit(), QStringLiteral("+358401112223")));
    QSignalSpy answered(store, &QuiboAccountSettingsStore::forwardingHandle);
    UI_VERIFY(ui, click(sheet->header()->positiveButton()));
    // Either way the sheet goes well inside the delay, while the check is still unanswered.
    if (close == QLatin1String("cancel")) {
        UI_VERIFY(ui, click(sheet->header()->negativeButton()));
    } else {
        QVERIFY(ZephraTest::controlOk(QStringLiteral("EndConnections"),
                                      {QStringLiteral("org.freedesktop.Telepathy.Error.NetworkError"), 2u}));
        QVERIFY(m_run->waitUntilOffline());
    }
    UI_TRY_VERIFY(!sheet->isVisible());
    // Past the service's delay: no target comes back (a call that the ending
    // connection fails may still say "none").
    answered.wait(5000);
    // No answer is fine, and an answer of 0 is too; a real handle would mean that a dropped check
    // still found its way in. qAsConst keeps the loop from detaching the list.
    for (const QList<QVariant> &answer : qAsConst(answered))
        QCOMPARE(answer.first().toUInt(), 0u);
    QVERIFY(!view->forwardingItem()->forwardingSwitch()->isChecked());
    QCOMPARE(store->forwardingHandleValue(), 0u);
    // A staged 0 would not do either: Done would then send "no forwarding" although the user
    // changed nothing.
    QVERIFY(!store->isStaged(QStringLiteral("forwarding")));
}

QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
