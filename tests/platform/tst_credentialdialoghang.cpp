// The credential dialog with a sign-on store that takes every call and never
// answers: the user's change ends with a word, within the store's limit.
#include "sessionbus.h"
#include "uidriver.h"

#include "credentialdialog.h"
#include "infobanner.h"

#include "mapplicationwindow.h"
#include "mbutton.h"
#include "mlocale.h"
#include "mtextedit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QPointer>
#include <QTest>
#include <memory>

namespace {
const QString SignOnService = QStringLiteral("com.google.code.AccountsSSO.SingleSignOn");
} // namespace

class TestCredentialDialogHang : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("M_NO_ANIMATIONS", "1");
        // Shortens the limit to 1.5 seconds, well inside the ten seconds the test later waits for
        // the banner.
        qputenv("QUIBO_CREDENTIALS_TIMEOUT_MS", "1500");
        MLocale locale(QStringLiteral("en"));
        locale.installTrCatalog(QStringLiteral("common"));
        MLocale::setDefault(locale);
        // A second connection of its own name makes the silent store a separate peer on the bus,
        // apart from the one the process uses by default.
        m_bus.reset(new QDBusConnection(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                                      QStringLiteral("silent"))));
        // SubPath lets the one object take calls for every path below "/". It is registered before
        // the service name, so a caller that finds the name also finds the object.
        QVERIFY(m_bus->registerVirtualObject(QStringLiteral("/"), &m_silent, QDBusConnection::SubPath));
        QVERIFY(m_bus->registerService(SignOnService));
        m_window.reset(new MApplicationWindow);
        m_window->show();
    }

    // Types a new password and saves it, then expects the dialog to go away and one banner to
    // report the failure, although the store never replies.
    void changeEndsWithWord()
    {
        auto *dialog = new AccountsUI::CredentialDialog(7, AccountsUI::CredentialDialogChangePassword);
        // The dialog destroys itself when done, so the raw pointer must not be used after that;
        // the guard turns null instead.
        QPointer<AccountsUI::CredentialDialog> guard(dialog);
        dialog->appear(m_window.get(), MSceneWindow::DestroyWhenDone);
        UiDriver driver(m_window.get());
        QVERIFY(driver.showWindow());
        QVERIFY(driver.waitForWindow<AccountsUI::CredentialDialog>());
        QVERIFY2(driver.type(dialog->passwordEdit(), QStringLiteral("new-Secret-2")), qPrintable(driver.lastError()));
        QVERIFY(driver.click(driver.find<MButton>(qtTrId("qtn_comm_save"))));
        QVERIFY(waitForDestroyed(guard));
        QTRY_COMPARE_WITH_TIMEOUT(AccountsUI::shownInfoBanners().size(), 1, 10000);
        QCOMPARE(AccountsUI::shownInfoBanners().first().text, qtTrId("qtn_acc_creds_store_fail"));
    }

    void cleanupTestCase()
    {
        // The window goes first, while the bus connection is still there.
        m_window.reset();
        m_bus->unregisterService(SignOnService);
        QDBusConnection::disconnectFromBus(QStringLiteral("silent"));
    }

private:
    SilentService m_silent;
    std::unique_ptr<QDBusConnection> m_bus;
    std::unique_ptr<MApplicationWindow> m_window;
};

QTEST_MAIN(TestCredentialDialogHang)
#include "tst_credentialdialoghang.moc"
