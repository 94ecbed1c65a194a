// Changing a stored password through the credential dialog, as the user does it.
#include "uidriver.h"

#include "credentialdialog.h"

#include "mapplicationwindow.h"
#include "mbutton.h"
#include "mlocale.h"
#include "mtextedit.h"

#include <SignOn/AuthSession>
#include <SignOn/Identity>
#include <SignOn/IdentityInfo>
#include <SignOn/SessionData>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {
// Stores a password identity and returns the id the framework gave it, or 0 when the answer does
// not come within 15 seconds. Both tests check for 0 first, since without an id there is nothing
// to open the dialog on.
quint32 storeIdentity(const QString &user, const QString &secret)
{
    SignOn::IdentityInfo info;
    info.setCaption(QStringLiteral("test"));
    info.setUserName(user);
    info.setSecret(secret, true);
    info.setMethod(QStringLiteral("password"), QStringList() << QStringLiteral("password"));
    // As the plugin stores it: the framework reads it under the plugin's token.
    info.setAccessControlList(QStringList() << QStringLiteral("account-plugin-quibo::quibo-access"));
    info.setOwner(QStringLiteral("account-plugin-quibo::quibo-access"));
    std::unique_ptr<SignOn::Identity> identity(SignOn::Identity::newIdentity(info));
    // The spy has to listen before storeCredentials() is called, or an early answer would be
    // missed. wait() then runs the event loop until the signal comes.
    QSignalSpy stored(identity.get(), &SignOn::Identity::credentialsStored);
    identity->storeCredentials();
    if (!stored.wait(15000))
        return 0;
    return stored.first().at(0).toUInt();
}

// What the password method hands out for the identity: its secret.
QString secretOf(quint32 id)
{
    std::unique_ptr<SignOn::Identity> identity(SignOn::Identity::existingIdentity(id));
    SignOn::AuthSessionP session = identity->createSession(QStringLiteral("password"));
    QSignalSpy response(session, &SignOn::AuthSession::response);
    session->process(SignOn::SessionData(), QStringLiteral("password"));
    // On a timeout the caller gets a null string, which equals none of the secrets the tests
    // expect.
    if (!response.wait(15000))
        return QString();
    // Take the secret out of the answer while the session still exists; the next line destroys it.
    const QString secret = response.first().at(0).value<SignOn::SessionData>().Secret();
    identity->destroySession(session);
    return secret;
}
} // namespace

// Each test stores an identity of its own, works the dialog on it and reads the secret back
// through secretOf(). That asks the framework, so the result does not depend on what the dialog
// shows.
class TestCredentialDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("M_NO_ANIMATIONS", "1");
        // The tests find the buttons by their translated text, so the catalogue and the default
        // locale are set before any window or dialog is made.
        MLocale locale(QStringLiteral("en"));
        locale.installTrCatalog(QStringLiteral("common"));
        MLocale::setDefault(locale);
        m_window.reset(new MApplicationWindow);
        m_window->show();
    }

    void changesTheStoredPassword()
    {
        const quint32 id = storeIdentity(QStringLiteral("tess"), QStringLiteral("old-Secret-1"));
        QVERIFY(id != 0);
        auto *dialog = new AccountsUI::CredentialDialog(int(id), AccountsUI::CredentialDialogChangePassword);
        QSignalSpy stored(dialog, &AccountsUI::CredentialDialog::credentialsStored);
        // With DestroyWhenDone the dialog deletes itself after closing. The guard turns null then,
        // while `dialog` would dangle and must not be used after the tap on save.
        QPointer<AccountsUI::CredentialDialog> guard(dialog);
        dialog->appear(m_window.get(), MSceneWindow::DestroyWhenDone);
        UiDriver driver(m_window.get());
        QVERIFY(driver.waitForWindow<AccountsUI::CredentialDialog>());
        UI_TRY_COMPARE(dialog->userName(), QStringLiteral("tess"));
        QVERIFY(driver.type(dialog->passwordEdit(), QStringLiteral("new-Secret-2")));
        QVERIFY(driver.click(driver.find<MButton>(qtTrId("qtn_comm_save"))));
        QVERIFY(waitForDestroyed(guard)); // closed and deleted, the change still goes through
        // The dialog does not wait for the store to finish, so the secret is asked for repeatedly,
        // each time in a new session.
        QTRY_COMPARE(secretOf(id), QStringLiteral("new-Secret-2"));
    }

    void cancelKeepsThePassword()
    {
        const quint32 id = storeIdentity(QStringLiteral("uma"), QStringLiteral("keep-Secret-1"));
        QVERIFY(id != 0);
        auto *dialog = new AccountsUI::CredentialDialog(int(id), AccountsUI::CredentialDialogChangePassword);
        dialog->appear(m_window.get(), MSceneWindow::DestroyWhenDone);
        UiDriver driver(m_window.get());
        QVERIFY(driver.waitForWindow<AccountsUI::CredentialDialog>());
        QVERIFY(driver.type(dialog->passwordEdit(), QStringLiteral("typed-Secret-9")));
        QVERIFY(driver.click(driver.find<MButton>(qtTrId("qtn_comm_cancel"))));
        // Compared once, as there is no change to wait for. Had the typed text been stored, it
        // would show here as typed-Secret-9.
        QCOMPARE(secretOf(id), QStringLiteral("keep-Secret-1"));
    }

private:
    std::unique_ptr<MApplicationWindow> m_window;
};

QTEST_MAIN(TestCredentialDialog)
#include "tst_credentialdialog.moc"
