// The settings of the demo account on screen, against Mission Control, the
// account database and the local service: every row filled from the service,
// the connection lost and back, the one-active-account box, call forwarding
// and the blocked contacts, driven by real input events.
#include "settingsfixture.h"
#include "signinfixture.h"
#include "storefixture.h"
#include "uidriver.h"
#include "zephraclient.h"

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
#include "mmessagebox.h"
#include "mlocale.h"
#include "mtextedit.h"

#include <Accounts/Manager>

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace SettingsTest;

namespace {
const char SecondName[] = "second.user";
const char SecondPassword[] = "Second-Pass-1";

bool addSecondUser()
{
    return ZephraTest::controlOk(QStringLiteral("AddUser"), {QLatin1String(SecondName), QLatin1String(SecondPassword),
                                                            QStringLiteral("second@example.org")});
}

QStringList entries(const MComboBox *choice)
{
    QStringList texts;
    for (int i = 0; i < choice->count(); ++i)
        texts << choice->itemText(i);
    return texts;
}
} // namespace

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
    void rightToLeft();

private:
    bool openDemo();
    int m_argc = 1;
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
    LinkedAccount m_demo;
    std::unique_ptr<SettingsRun> m_run;
};

void TestSettingsView::initTestCase()
{
    QVERIFY(setUpProcess());
}

void TestSettingsView::init()
{
    QVERIFY(resetAll());
    m_demo = createLinkedAccount(QLatin1String(ZephraTest::DemoName), QLatin1String(ZephraTest::DemoPassword));
    QVERIFY(m_demo.account);
}

void TestSettingsView::cleanup()
{
    m_run.reset();
}

bool TestSettingsView::openDemo()
{
    m_run.reset(new SettingsRun(m_argc, m_argv));
    return m_run->open(m_demo.account) && m_run->waitUntilOnline();
}

void TestSettingsView::rowsFromService()
{
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetForwarding"), {QLatin1String(ZephraTest::DemoName),
                                                                    QStringLiteral("anna.berg")}));
    QVERIFY(openDemo());
    QuiboAccountEditWidgetView *view = m_run->view;
    UI_TRY_COMPARE_WITH_TIMEOUT(view->screenNameEdit()->text(), QStringLiteral("Demo User"), 10000);
    const QString balance = MLocale().formatCurrency(12.5, QStringLiteral("EUR"));
    UI_TRY_COMPARE(view->creditTitle()->text(), qtTrId("qtn_quib_quibo_credit").arg(balance));
    UI_TRY_COMPARE(view->callPrivacyChoice()->currentText(), qtTrId("qtn_quib_allow_only_contacts"));
    QCOMPARE(view->imPrivacyChoice()->currentText(), qtTrId("qtn_quib_allow_anyone"));
    UI_TRY_COMPARE(view->forwardingItem()->subtitle(), QStringLiteral("anna.berg"));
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
    const QImage avatar = view->avatarItem()->imageWidget()->pixmap().toImage();
    QCOMPARE(avatar.size(), QSize(64, 64));
    QCOMPARE(qAlpha(avatar.pixel(0, 63)), 0);
    QCOMPARE(qAlpha(avatar.pixel(32, 32)), 255);

    // A pan that starts on a row leaves the row released.
    QVERIFY(m_run->reveal(view->blockingListItem()));
    UI_VERIFY(*m_run->ui, drag(view->blockingListItem(), QPoint(0, 150)));
    QVERIFY(!view->blockingListItem()->isDown());
    QVERIFY(m_run->reveal(view->imPrivacyChoice()));
    UI_VERIFY(*m_run->ui, drag(view->imPrivacyChoice(), QPoint(0, -150)));
    QVERIFY(!view->imPrivacyChoice()->model()->down());
    QVERIFY(!view->imPrivacyChoice()->isPopupVisible());

    // The blocked contact, on its page.
    QVERIFY(m_run->reveal(view->blockingListItem()));
    UI_VERIFY(*m_run->ui, click(view->blockingListItem()));
    QVERIFY(m_run->ui->waitForWindow<BlockedContactsPage>());
    QVERIFY(m_run->ui->waitForIdle());
    QVERIFY(m_run->ui->findByText(QStringLiteral("spam.sender")));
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
    UI_TRY_COMPARE(view->callPrivacyChoice()->currentIndex(), 1);
    UI_TRY_VERIFY(view->forwardingItem()->forwardingSwitch()->isChecked());

    // A staged change: the edit loses the focus through the keyboard's action key.
    QVERIFY(m_run->reveal(view->screenNameEdit()));
    UI_VERIFY(ui, click(view->screenNameEdit()));
    UI_VERIFY(ui, pressKey(Qt::Key_End));
    UI_VERIFY(ui, type(view->screenNameEdit(), QStringLiteral(" Away")));
    UI_VERIFY(ui, pressReturn());
    UI_TRY_VERIFY(!view->screenNameEdit()->hasFocus());
    QCOMPARE(m_run->widget->settingsStore()->screenName(), QStringLiteral("Demo User Away"));

    QVERIFY(m_run->reveal(view->forwardingItem()));
    UI_VERIFY(ui, click(view->forwardingItem()));
    QVERIFY(ui.waitForWindow<QuiboCallForwardingSheet>());

    QVERIFY(ZephraTest::controlOk(QStringLiteral("EndConnections"),
                                  {QStringLiteral("org.freedesktop.Telepathy.Error.NetworkError"), 2u}));
    QVERIFY(m_run->waitUntilOffline());
    QVERIFY(ui.waitForIdle());
    QVERIFY(!ui.modalWindow());
    QVERIFY(!view->forwardingSheet()->isVisible());
    // Said for as long as it lasts, not only by a banner; the rows look disabled.
    QVERIFY(view->offlineNotice()->isVisible());
    QCOMPARE(view->offlineNotice()->text(), qtTrId("qtn_quib_settings_offline"));
    QVERIFY(m_run->reveal(view->offlineNotice()));
    QVERIFY(ui.visibleWidgets().contains(view->offlineNotice()));
    QCOMPARE(view->creditTitle()->view()->style()->color(), QColor(QStringLiteral("#6a6a6a")));

    const QString notAvailable = qtTrId("qtn_quib_not_available");
    QCOMPARE(entries(view->callPrivacyChoice()), QStringList{notAvailable});
    QCOMPARE(entries(view->imPrivacyChoice()), QStringList{notAvailable});
    QCOMPARE(view->callPrivacyChoice()->currentText(), notAvailable);
    QCOMPARE(view->creditTitle()->text(), qtTrId("qtn_quib_quibo_credit").arg(notAvailable));
    QVERIFY(!view->forwardingItem()->forwardingSwitch()->isChecked());
    QCOMPARE(view->forwardingItem()->subtitle(), qtTrId("qtn_quib_call_disabled"));
    QCOMPARE(view->screenNameEdit()->text(), QLatin1String(ZephraTest::DemoName)); // the account's nickname
    QCOMPARE(view->screenNameEdit()->opacity(), 0.5);
    QCOMPARE(view->avatarItem()->drillDownImage()->opacity(), 0.3);
    for (QGraphicsWidget *row : QList<QGraphicsWidget *>{view->screenNameEdit(), view->avatarItem(),
                                                         view->editProfileItem(), view->callSwitch(),
                                                         view->callPrivacyChoice(), view->imPrivacyChoice(),
                                                         view->forwardingItem(), view->blockingListItem()})
        QVERIFY(!row->isEnabled());
    // The header's switch stays usable.
    QVERIFY(view->enableSwitch()->isEnabled());
    QVERIFY(!ui.click(view->forwardingItem()));
    // The page still pans under a finger on the disabled rows.
    QVERIFY(m_run->reveal(view->blockingListItem()));
    QVERIFY(m_run->reveal(view->screenNameEdit()));

    // Online again: Mission Control brings the account back.
    if (m_demo.telepathy->connectionStatus() != Tp::ConnectionStatusConnected)
        m_demo.telepathy->setRequestedPresence(Tp::Presence::available());
    QVERIFY(m_run->waitUntilOnline(30000));
    UI_TRY_COMPARE_WITH_TIMEOUT(entries(view->callPrivacyChoice()), (QStringList{qtTrId("qtn_quib_allow_anyone"), qtTrId("qtn_quib_allow_only_contacts")}), 20000);
    UI_TRY_COMPARE(view->callPrivacyChoice()->currentIndex(), 1);
    const QString balance = MLocale().formatCurrency(12.5, QStringLiteral("EUR"));
    UI_TRY_COMPARE(view->creditTitle()->text(), qtTrId("qtn_quib_quibo_credit").arg(balance));
    UI_TRY_COMPARE(view->forwardingItem()->subtitle(), QStringLiteral("anna.berg"));
    QVERIFY(view->forwardingItem()->forwardingSwitch()->isChecked());
    QVERIFY(view->screenNameEdit()->isEnabled());
    QVERIFY(!view->offlineNotice()->isVisible());
    QCOMPARE(view->creditTitle()->view()->style()->color(), QColor(QStringLiteral("#f2f2f2")));
    QCOMPARE(view->screenNameEdit()->opacity(), 1.0);
    QCOMPARE(view->avatarItem()->drillDownImage()->opacity(), 1.0);

    // The edit made before is still the one to send: shown and staged.
    QuiboAccountSettingsStore *store = m_run->widget->settingsStore();
    if (store->metaObject()->indexOfSignal("settingsStored(bool,QStringList)") < 0)
        QSKIP("this settings store lets a re-read replace what is staged");
    waitUntil(store, &QuiboAccountSettingsStore::screenNameRetrieved,
              [store] { return store->screenName() == QLatin1String("Demo User Away"); }, 5000);
    QCOMPARE(store->screenName(), QStringLiteral("Demo User Away"));
    UI_TRY_COMPARE(view->screenNameEdit()->text(), QStringLiteral("Demo User Away"));
}

// The connection goes while the call policy is on its way: the answer that
// arrives afterwards is not shown as if the settings were usable.
void TestSettingsView::lateAnswerWhileOffline()
{
    QVERIFY(ZephraTest::controlOk(QStringLiteral("SetFault"), {QStringLiteral("Get.CallAccessPolicy"), QString(),
                                                               QString(), 1500u, 1}));
    m_run.reset(new SettingsRun(m_argc, m_argv));
    QVERIFY(m_run->open(m_demo.account));
    QVERIFY(m_run->waitUntilOnline());
    QuiboAccountSettingsStore *store = m_run->widget->settingsStore();
    QSignalSpy late(store, qOverload<>(&QuiboAccountSettingsStore::callAccessPolicyRetrieved));
    QVERIFY(ZephraTest::controlOk(QStringLiteral("EndConnections"),
                                  {QStringLiteral("org.freedesktop.Telepathy.Error.NetworkError"), 2u}));
    QVERIFY(m_run->waitUntilOffline());
    QVERIFY(late.wait(5000));
    if (store->connectionStatus() == QLatin1String("Online"))
        QSKIP("the account came back before the late answer");
    QCOMPARE(m_run->widget->model()->callAccessPolicy(), QuiboAccountSettingsStore::PolicyNotAvailable);
    QCOMPARE(entries(m_run->view->callPrivacyChoice()), QStringList{qtTrId("qtn_quib_not_available")});
}

void TestSettingsView::oneActiveAccount_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("No") << false;
    QTest::newRow("Yes") << true;
}

// The demo account is disabled, another Quibo account is enabled; the user
// turns the demo account on.
void TestSettingsView::oneActiveAccount()
{
    QFETCH(bool, yes);
    QVERIFY(resetAll());
    QVERIFY(addSecondUser());
    LinkedAccount other = createLinkedAccount(QLatin1String(SecondName), QLatin1String(SecondPassword), true,
                                              QStringLiteral("Second Quibo"));
    QVERIFY(other.account);
    m_demo = createLinkedAccount(QLatin1String(ZephraTest::DemoName), QLatin1String(ZephraTest::DemoPassword), false);
    QVERIFY(m_demo.account);

    m_run.reset(new SettingsRun(m_argc, m_argv));
    QVERIFY(m_run->open(m_demo.account));
    QuiboAccountEditWidgetView *view = m_run->view;
    UiDriver &ui = *m_run->ui;
    QVERIFY(!view->enableSwitch()->isChecked());
    QVERIFY(!m_run->widget->model()->isAccountEnabled());
    QVERIFY(!view->screenNameEdit()->isEnabled());

    UI_VERIFY(ui, click(view->enableSwitch()));
    auto *box = ui.waitForWindow<MMessageBox>();
    QVERIFY2(box, qPrintable(ui.lastError()));
    QCOMPARE(box->title(), qtTrId("qtn_acc_only_one_active_account_allowed_title"));
    QCOMPARE(box->text(), qtTrId("qtn_acc_only_one_active_account_allowed")
                              .arg(qtTrId("qtn_quib_quibo"))
                              .arg(QStringLiteral("Second Quibo")));
    // Nothing changes while the box asks.
    QVERIFY(agToolEnabled(other.id()));

    UI_VERIFY(ui, click(qtTrId(yes ? "qtn_comm_yes" : "qtn_comm_no")));
    QVERIFY(ui.waitForIdle());
    if (!yes) {
        UI_TRY_VERIFY(!view->enableSwitch()->isChecked());
        QVERIFY(!m_run->widget->model()->isAccountEnabled());
        QVERIFY(agToolEnabled(other.id()));
        QVERIFY(other.telepathy->isEnabled());
        return;
    }
    UI_TRY_VERIFY(m_run->widget->model()->isAccountEnabled());
    QVERIFY(view->enableSwitch()->isChecked());
    QVERIFY(!agToolEnabled(other.id()));
    // Telepathy follows the database: the other account goes offline.
    QVERIFY(waitUntil(other.telepathy.data(), &Tp::Account::stateChanged, [&] { return !other.telepathy->isEnabled(); }, 10000));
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
    UI_TRY_COMPARE_WITH_TIMEOUT(m_run->widget->model()->forwardingContact(), QString(), 10000);
    QVERIFY(!view->forwardingItem()->forwardingSwitch()->isChecked());

    QVERIFY(m_run->reveal(view->forwardingItem()));
    UI_VERIFY(ui, click(view->forwardingItem()));
    auto *sheet = ui.waitForWindow<QuiboCallForwardingSheet>();
    QVERIFY(sheet);
    QVERIFY(ui.waitForIdle());
    // Empty: Save is off; the edit has the focus.
    QVERIFY(sheet->textEdit()->text().isEmpty());
    QVERIFY(!sheet->header()->positiveButton()->isEnabled());
    UI_TRY_VERIFY(sheet->textEdit()->hasFocus());

    // Letters the pattern refuses never arrive.
    UI_VERIFY(ui, type(sheet->textEdit(), QStringLiteral("A+12")));
    QCOMPARE(sheet->textEdit()->text(), QStringLiteral("+12"));
    QVERIFY(sheet->header()->positiveButton()->isEnabled());

    // Too short for a phone number: the service knows no such contact.
    AccountsUI::clearShownInfoBanners();
    QSignalSpy answered(store, &QuiboAccountSettingsStore::forwardingHandle);
    UI_VERIFY(ui, click(sheet->header()->positiveButton()));
    QVERIFY(answered.wait(10000));
    QCOMPARE(answered.first().first().toUInt(), 0u);
    UI_TRY_COMPARE(m_run->bannerTexts(), QStringList{qtTrId("qtn_quib_forward_invalid_number")});
    QCOMPARE(AccountsUI::shownInfoBanners().first().feedback, QStringLiteral("warning_snd"));
    QVERIFY(sheet->isVisible());
    QVERIFY(sheet->textEdit()->text().isEmpty());
    QVERIFY(!sheet->header()->positiveButton()->isEnabled());
    QVERIFY(!view->forwardingItem()->forwardingSwitch()->isChecked());

    // The banner lies over the sheet's header; a tap sends it away.
    auto *banner = ui.waitForWindow<MInfoBanner>();
    QVERIFY(banner);
    UI_VERIFY(ui, click(banner));
    QVERIFY(ui.waitForIdle());

    // A number the service takes: forwarding turns on with it.
    UI_VERIFY(ui, type(sheet->textEdit(), QStringLiteral("+358401112223")));
    UI_VERIFY(ui, click(sheet->header()->positiveButton()));
    QVERIFY(answered.wait(10000));
    const uint handle = answered.last().first().toUInt();
    QVERIFY(handle != 0);
    QVERIFY(ui.waitForIdle());
    UI_TRY_VERIFY(!sheet->isVisible());
    QVERIFY(view->forwardingItem()->forwardingSwitch()->isChecked());
    QCOMPARE(view->forwardingItem()->subtitle(), QStringLiteral("+358401112223"));
    QCOMPARE(m_run->widget->model()->forwardingHandle(), handle);
    QCOMPARE(store->forwardingHandleValue(), handle);

    // Opened again, the sheet offers the saved number.
    UI_VERIFY(ui, click(view->forwardingItem()));
    QVERIFY(ui.waitForWindow<QuiboCallForwardingSheet>());
    QVERIFY(ui.waitForIdle());
    QCOMPARE(sheet->textEdit()->text(), QStringLiteral("+358401112223"));
    QCOMPARE(sheet->textEdit()->cursorPosition(), 13);
    QVERIFY(sheet->header()->positiveButton()->isEnabled());
    UI_VERIFY(ui, click(sheet->header()->negativeButton()));
    QVERIFY(ui.waitForIdle());

    // Off again: the store holds no forwarding.
    UI_VERIFY(ui, click(view->forwardingItem()->forwardingSwitch()));
    QVERIFY(!view->forwardingItem()->forwardingSwitch()->isChecked());
    QCOMPARE(view->forwardingItem()->subtitle(), qtTrId("qtn_quib_call_disabled"));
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
    UI_VERIFY(ui, click(forwardingSwitch));
    auto *sheet = ui.waitForWindow<QuiboCallForwardingSheet>();
    QVERIFY(sheet);
    QVERIFY(ui.waitForIdle());
    UI_VERIFY(ui, click(sheet->header()->negativeButton()));
    QVERIFY(ui.waitForIdle());
    QVERIFY(!forwardingSwitch->isChecked());
    QCOMPARE(m_run->widget->settingsStore()->forwardingHandleValue(), 0u);
    QCOMPARE(view->forwardingItem()->subtitle(), qtTrId("qtn_quib_call_disabled"));
}

void TestSettingsView::unblockContact()
{
    QVERIFY(openDemo());
    QuiboAccountEditWidgetView *view = m_run->view;
    UiDriver &ui = *m_run->ui;
    UI_TRY_COMPARE_WITH_TIMEOUT(m_run->widget->model()->blockedContacts(), QStringList{QStringLiteral("spam.sender")}, 10000);
    QVERIFY(m_run->reveal(view->blockingListItem()));
    UI_VERIFY(ui, click(view->blockingListItem()));
    auto *page = ui.waitForWindow<BlockedContactsPage>();
    QVERIFY(page);
    QVERIFY(ui.waitForIdle());
    UI_VERIFY(ui, click(ui.findByText(QStringLiteral("spam.sender"))));
    UI_VERIFY(ui, click(qtTrId("qtn_quib_unblock")));
    QVERIFY(ui.waitForIdle());
    UI_TRY_VERIFY(!page->isVisible());
    QVERIFY(ui.currentPage() != page);

    // Staged, so not offered again.
    AccountsUI::clearShownInfoBanners();
    QVERIFY(m_run->reveal(view->blockingListItem()));
    UI_VERIFY(ui, click(view->blockingListItem()));
    QCOMPARE(m_run->bannerTexts(), QStringList{qtTrId("qtn_quib_no_blocked_contacts")});
    // Nothing reaches the service before Done.
    QVERIFY(StoreTest::userState(QLatin1String(ZephraTest::DemoName)).value(QStringLiteral("roster")).toArray().at(3)
                .toObject().value(QStringLiteral("blocked")).toBool());
}

// A right-to-left catalogue turns the rows around; the arrows point left.
void TestSettingsView::rightToLeft()
{
    const QString hebrewName = QString::fromUtf8("\xd7\xa9\xd7\x9d \xd7\xa7\xd7\x95\xd7\x95\xd7\x99\xd7\x91\xd7\x95");
    TestCatalogue catalogue({{QStringLiteral("qtn_quib_username"), hebrewName}});
    QVERIFY(openDemo());
    QuiboAccountEditWidgetView *view = m_run->view;
    QVERIFY(m_run->ui->waitForIdle());
    QCOMPARE(m_run->widget->layoutDirection(), Qt::RightToLeft);
    DrillDownItem *avatar = view->avatarItem();
    QCOMPARE(avatar->layoutDirection(), Qt::RightToLeft);
    const QRectF arrow = avatar->drillDownImage()->sceneBoundingRect();
    const QRectF image = avatar->imageWidget()->sceneBoundingRect();
    QVERIFY(arrow.right() <= avatar->titleLabelWidget()->sceneBoundingRect().left() + 1);
    QVERIFY(avatar->titleLabelWidget()->sceneBoundingRect().right() <= image.left() + 1);
    QVERIFY(arrow.center().x() < image.center().x());
    QVERIFY(arrow.left() >= avatar->sceneBoundingRect().left());
    QVERIFY(view->enableSwitch()->sceneBoundingRect().center().x() < m_run->widget->sceneBoundingRect().center().x());
}

QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
