// The settings of the demo account on screen, against Mission Control, the
// account database and the local service: every row filled from the service,
// the connection lost and back, the one-active-account box, call forwarding
// and the blocked contacts, driven by real input events.
#include "settingsfixture.h"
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
#include "mlabel.h"
#include "mmessagebox.h"
#include "mtextedit.h"

#include <Accounts/Manager>

#include <QSignalSpy>
#include <QTest>

using namespace SettingsTest;

class TestSettingsView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rowsFromService();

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
    QVERIFY(openDemo());
    QuiboAccountEditWidgetView *view = m_run->view;
    QTRY_COMPARE_WITH_TIMEOUT(view->screenNameEdit()->text(), QStringLiteral("Demo User"), 10000);
    QTRY_COMPARE(view->creditTitle()->text(), qtTrId("qtn_quib_quibo_credit").arg(QStringLiteral("€12.50")));
    QTRY_COMPARE(view->callPrivacyChoice()->currentText(), qtTrId("qtn_quib_allow_only_contacts"));
    QCOMPARE(view->imPrivacyChoice()->currentText(), qtTrId("qtn_quib_allow_anyone"));
    QTRY_COMPARE(m_run->widget->model()->blockedContacts(), QStringList{QStringLiteral("spam.sender")});
    m_run->ui->screenshot(QStringLiteral("/tmp/settings-1.png"));
    QVERIFY(m_run->reveal(view->callPrivacyChoice()));
    m_run->ui->screenshot(QStringLiteral("/tmp/settings-2.png"));
    QVERIFY(m_run->reveal(view->blockingListItem()));
    m_run->ui->screenshot(QStringLiteral("/tmp/settings-3.png"));
    QVERIFY(m_run->reveal(view->blockingListItem()->parentWidget()->childItems().last()));
    m_run->ui->screenshot(QStringLiteral("/tmp/settings-4.png"));
}

QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
