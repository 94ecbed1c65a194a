// The sign-in page as a screen reader reads it: the window's accessibility
// tree names every field, button and link with its role and state, never
// reads a password out, follows the focus, and its actions work.
#include "accountsfixture.h"
#include "signinfixture.h"
#include "uidriver.h"

#include "quiboaccountwidget.h"
#include "quiboaccountwidgetmodel.h"
#include "quiboaccountsetupcontext.h"

#include "infobanner.h"
#include "networksessionmanager.h"

#include "mapplicationwindow.h"
#include "minputmethodstate.h"
#include "mmessagebox.h"

#include <QAccessible>
#include <QTest>
#include <QTimer>

using AccountsUI::NetworkSessionManager;

// Asks the window's accessibility interfaces what they report and compares that with the widgets
// behind them. init() opens a fresh page for each test and cleanup() destroys it, so typed text
// and recorded events do not carry over. tree() flattens the window's interfaces into a list and
// nodes() picks from it by role and name; the tests scan such a list or query the interface of one
// widget. The network session is set to Late, so a sign-in that starts is looked at no further
// than its "validating" event.
class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void treeNamesEveryControl_data();
    void treeNamesEveryControl();
    void treeHangsTogether();
    void passwordNeverRead();
    void statesFollowTheWidgets();
    void actionsWork();
    void pressReadsTheFieldStillFocused();

private:
    // Role, name and state are copies made when tree() runs, while `iface` is the live interface.
    // After typing or a focus change the copies are out of date, so call tree() again instead of
    // keeping a Node.
    struct Node {
        QAccessibleInterface *iface;
        QAccessible::Role role;
        QString name;
        QAccessible::State state;
    };
    QList<Node> tree() const;
    QList<Node> nodes(QAccessible::Role role, const QString &name) const;

    int m_argc = 1;
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<SignInRun> m_run;
};

void TestAccessibility::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    QVERIFY(AccountsFixture::setUp());
    installEnglish();
}

void TestAccessibility::init()
{
    AccountsFixture::clear();
    AccountsUI::clearShownInfoBanners();
    NetworkSessionManager::setBehaviour(NetworkSessionManager::Late, 600000);
    // The accounts, banners and network behaviour above are set first, because the page opens
    // under them. cleanup() has already emptied m_run, so two runs do not exist side by side here.
    m_run.reset(new SignInRun(m_argc, m_argv));
    QVERIFY(m_run->open());
}

void TestAccessibility::cleanup()
{
    m_run.reset();
    MInputMethodState::instance()->closeSoftwareInputPanel();
}

QList<TestAccessibility::Node> TestAccessibility::tree() const
{
    QList<Node> found;
    for (QAccessibleInterface *i : accessibleTree(m_run->window))
        found << Node{i, i->role(), i->text(QAccessible::Name), i->state()};
    return found;
}

// Walks the tree anew on each call, so the answer fits the page as it is now; no match gives an
// empty list. The role is needed beside the name: the text of "qtn_quib_username" names both the
// edit field and its label, told apart as EditableText and StaticText.
QList<TestAccessibility::Node> TestAccessibility::nodes(QAccessible::Role role, const QString &name) const
{
    QList<Node> matching;
    for (const Node &n : tree()) {
        if (n.role == role && n.name == name)
            matching << n;
    }
    return matching;
}

void TestAccessibility::treeNamesEveryControl_data()
{
    // The role travels as an int, is cast back in the test and is printed in hex there: PushButton
    // shows as 2b when no such node is found.
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("textId");
    QTest::newRow("name field") << int(QAccessible::EditableText) << "qtn_quib_username";
    QTest::newRow("password field") << int(QAccessible::EditableText) << "qtn_acc_login_password";
    QTest::newRow("sign-in button") << int(QAccessible::PushButton) << "qtn_acc_auth_dial_button";
    QTest::newRow("forgotten password link") << int(QAccessible::Link) << "qtn_comm_forgot_cred";
    QTest::newRow("new account link") << int(QAccessible::Link) << "qtn_acc_login_register_here";
    QTest::newRow("header") << int(QAccessible::StaticText) << "qtn_quib_quibo";
    QTest::newRow("description") << int(QAccessible::StaticText) << "qtn_quib_desc_long";
    QTest::newRow("field label") << int(QAccessible::StaticText) << "qtn_quib_username";
}

void TestAccessibility::treeNamesEveryControl()
{
    QFETCH(int, role);
    QFETCH(QString, textId);
    const QString name = qtTrId(textId.toLatin1().constData());
    const QList<Node> found = nodes(QAccessible::Role(role), name);
    QVERIFY2(!found.isEmpty(), qPrintable(QStringLiteral("no %1 named '%2'").arg(role, 0, 16).arg(name)));
    QVERIFY(!found.first().state.invisible);
    QVERIFY(!found.first().iface->rect().isEmpty());

    // Nothing that takes input is left without a name.
    for (const Node &n : tree()) {
        if (n.role == QAccessible::EditableText || n.role == QAccessible::PushButton || n.role == QAccessible::Link)
            QVERIFY2(!n.name.isEmpty(), qPrintable(QStringLiteral("a control of role %1 has no name").arg(n.role)));
    }
}

// Checks the links from both ends: if child(2) of a node is X, X must name that node as its parent
// and indexOfChild(X) must be 2. A reader moving up and then on to a sibling needs both answers to
// agree.
void TestAccessibility::treeHangsTogether()
{
    for (const Node &n : tree()) {
        for (int c = 0; c < n.iface->childCount(); ++c) {
            QAccessibleInterface *child = n.iface->child(c);
            QVERIFY(child);
            QCOMPARE(child->parent(), n.iface);
            QCOMPARE(n.iface->indexOfChild(child), c);
        }
    }
    // Where the sign-in button is on screen, the tree finds it.
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(m_run->signInButton());
    QAccessibleInterface *at = QAccessible::queryAccessibleInterface(m_run->window);
    const QPoint centre = button->rect().center();
    // rect() and childAt() both use screen coordinates, so the point needs no mapping. The descent
    // ends at the button or at null where nothing lies under the point, and null fails the
    // compare.
    while (at && at != button)
        at = at->childAt(centre.x(), centre.y());
    QCOMPARE(at, button);
}

void TestAccessibility::passwordNeverRead()
{
    UiDriver &ui = *m_run->ui;
    UI_VERIFY(ui, type(m_run->nameEdit(), QStringLiteral("mallory")));
    UI_VERIFY(ui, type(m_run->passwordEdit(), QStringLiteral("Top-Secret-9")));
    QAccessibleInterface *name = QAccessible::queryAccessibleInterface(m_run->nameEdit());
    QAccessibleInterface *password = QAccessible::queryAccessibleInterface(m_run->passwordEdit());
    QCOMPARE(name->text(QAccessible::Value), QStringLiteral("mallory"));
    QVERIFY(password->state().passwordEdit);
    QVERIFY(!name->state().passwordEdit);
    // The length may be known, here 12 characters, but not the text. The loop below looks for
    // "Secret" and not the whole password, so a text masked in part would fail too.
    QCOMPARE(password->text(QAccessible::Value).size(), QStringLiteral("Top-Secret-9").size());
    for (const Node &n : tree()) {
        for (QAccessible::Text t : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
            QVERIFY(!n.iface->text(t).contains(QStringLiteral("Secret")));
    }
}

void TestAccessibility::statesFollowTheWidgets()
{
    UiDriver &ui = *m_run->ui;
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(m_run->signInButton());
    // The interface is fetched once and its state() asked again after typing, so the same pointer
    // has to report the change from disabled to enabled.
    QVERIFY(button->state().disabled);
    UI_VERIFY(ui, type(m_run->nameEdit(), QStringLiteral("nina")));
    UI_VERIFY(ui, type(m_run->passwordEdit(), QStringLiteral("secret-6")));
    QVERIFY(!button->state().disabled);
    QVERIFY(button->state().focusable);

    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(m_run->window);
    QAccessibleInterface *focus = window->focusChild();
    QVERIFY(focus);
    QCOMPARE(focus->object(), static_cast<QObject *>(m_run->passwordEdit()));
    QVERIFY(focus->state().focused);
    QVERIFY(focus->state().editable);
}

void TestAccessibility::actionsWork()
{
    UiDriver &ui = *m_run->ui;
    // The name typed last: the focus stays in its field, and a screen
    // reader's press moves none itself.
    UI_VERIFY(ui, type(m_run->passwordEdit(), QStringLiteral("secret-7")));
    UI_VERIFY(ui, type(m_run->nameEdit(), QStringLiteral("olga")));
    QVERIFY(m_run->nameEdit()->hasFocus());
    // What the setup context finds in the model when it starts.
    QString nameSeen;
    QString passwordSeen;
    // The model is read inside the slot, while the signal is being emitted. Reading it after
    // doAction() would not show whether the name, still in a focused field, had reached the model
    // in time.
    connect(m_run->context, &AccountsUI::AbstractSetupContext::validating, this, [&] {
        nameSeen = m_run->widget->model()->username();
        passwordSeen = m_run->widget->model()->password();
    });
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(m_run->signInButton());
    QAccessibleActionInterface *actions = button->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(m_run->events, QStringList{"validating"});
    QCOMPARE(nameSeen, QStringLiteral("olga"));
    QCOMPARE(passwordSeen, QStringLiteral("secret-7"));
}

void TestAccessibility::pressReadsTheFieldStillFocused()
{
    // The name is checked against the accounts there are the moment Sign in acts.
    QVERIFY(AccountsFixture::createAccount(QStringLiteral("quibo"), QStringLiteral("pia")));
    UiDriver &ui = *m_run->ui;
    UI_VERIFY(ui, type(m_run->passwordEdit(), QStringLiteral("secret-8")));
    UI_VERIFY(ui, type(m_run->nameEdit(), QStringLiteral("pia")));
    QVERIFY(m_run->nameEdit()->hasFocus());
    bool boxShown = false;
    // boxShown is checked as soon as doAction() returns, so this has to run while the press is
    // still being handled, in the event loop of the box. It is therefore queued before the press,
    // and it rejects the box so that the press can return.
    QTimer::singleShot(0, this, [&] {
        auto *box = ui.waitForWindow<MMessageBox>();
        boxShown = box && box->title() == qtTrId("qtn_acc_account_exists");
        if (box)
            box->reject();
    });
    QAccessible::queryAccessibleInterface(m_run->signInButton())
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(boxShown);
    QVERIFY(!m_run->events.contains("validating"));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
