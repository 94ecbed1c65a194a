// The registration page driven as a user does: typing, leaving fields, the
// keyboard's action key, the tool bar buttons; its reaction to the setup
// context; and whole registrations against the local service.
#include "accountsfixture.h"
#include "uidriver.h"
#include "zephraclient.h"

#include "progressindicatorpage.h"
#include "quiboaccountregistrationpage.h"
#include "quiboaccountsetupcontext.h"
#include "quiboaccountwidget.h"
#include "quiboaccountwidgetmodel.h"
#include "quiboheaderitem.h"

#include "infobanner.h"
#include "networksessionmanager.h"
#include "providerpluginprocess.h"

#include "mapplicationpage.h"
#include "mapplicationwindow.h"
#include "mbutton.h"
#include "mimagewidget.h"
#include "minputmethodstate.h"
#include "minputpanelbar.h"
#include "mlabel.h"
#include "mlocale.h"
#include "mpannableviewport.h"
#include "mscenemanager.h"
#include "mtextedit.h"

#include <Accounts/Account>
#include <Accounts/Manager>
#include <Accounts/Service>
#include <TelepathyQt/Debug>
#include <TelepathyQt/Types>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QGraphicsScene>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

using AccountsUI::NetworkSessionManager;

namespace {
// The values double as positions: m_fields is sorted top to bottom as the page lays its fields
// out, and the text lists given to fill() follow the same order. Retype is 3, so typed.at(Retype)
// and m_fields.at(3) both mean the fourth field from the top. A field moved on the page needs its
// value moved here and the lists in the data tables reordered. NoField lies outside that range and
// only stands for "no field".
enum Field { FullName = 0, QuiboName, Password, Retype, Email, NoField = -1 };

// The framework process without its command line and event loop. Its main
// page stays empty: the sign-in widget's own view is not under test here, so
// the widget is kept off screen and only lends the page its setup context.
class TestProcess : public AccountsUI::ProviderPluginProcess
{
public:
    TestProcess(int &argc, char **argv)
        : ProviderPluginProcess(argc, argv)
    {
    }
    // Handing back the concrete Quibo type is what lets init() cast the process's setup context to
    // QuiboAccountSetupContext and use its own signals and failure report.
    AccountsUI::AbstractAccountSetupContext *accountSetupContext(Accounts::Account *account,
                                                                 AccountsUI::SetupType type,
                                                                 QObject *parent) override
    {
        return new QuiboAccountSetupContext(account, type, parent);
    }
    MApplicationPage *mainPage() override
    {
        // Made on the first call and handed out again after that. The QPointer turns null if the
        // page is deleted elsewhere, so a later call makes a new page instead of returning a
        // dangling pointer.
        if (!m_page)
            m_page = new MApplicationPage;
        return m_page;
    }

private:
    QPointer<MApplicationPage> m_page;
};

// The data tables carry ids as QString, while qtTrId() takes a C string; the temporary byte array
// lives until the call returns. An id without a translation comes back as the id itself.
QString trId(const QString &id)
{
    return qtTrId(id.toLatin1().constData());
}

QString serviceFailureText()
{
    // The translated sentence has a place marker that takes the translated service name, so
    // expected texts built here follow whatever language is installed at the moment of the call.
    return qtTrId("qtn_acc_conn_to_service_fail").arg(qtTrId("qtn_quib_quibo"));
}

// Widgets of type T in the item tree below `root` (root included), or in the whole scene.
template <typename T>
QList<T *> itemsOf(QGraphicsItem *root)
{
    QList<T *> found;
    // A plain QGraphicsItem is no QObject, so it has to pass toGraphicsObject() before
    // qobject_cast can be asked. An item that fails either step adds nothing itself, but its
    // children are still searched.
    if (QGraphicsObject *o = root->toGraphicsObject()) {
        if (T *t = qobject_cast<T *>(o))
            found << t;
    }
    for (QGraphicsItem *child : root->childItems())
        found += itemsOf<T>(child);
    return found;
}
template <typename T>
QList<T *> itemsOf(QGraphicsScene *scene)
{
    QList<T *> found;
    // QGraphicsScene::items() already lists nested items, so there is no recursion here; recursing
    // as well would report children twice. The list comes in stacking order, which says nothing
    // about the layout.
    for (QGraphicsItem *item : scene->items()) {
        if (QGraphicsObject *o = item->toGraphicsObject()) {
            if (T *t = qobject_cast<T *>(o))
                found << t;
        }
    }
    return found;
}

// Reads the record of banners, which grows until clearShownInfoBanners() empties it. Tests clear
// it right before the step they judge, so comparing with a list of one text proves both that the
// banner came and that no second one did.
QStringList shownBannerTexts()
{
    QStringList texts;
    for (const AccountsUI::ShownBanner &b : AccountsUI::shownInfoBanners())
        texts << b.text;
    return texts;
}

// The local service's test controls.
bool controlService(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Telepathy.ConnectionManager.zephra"), QStringLiteral("/org/quibo/zephra/Control"),
        QStringLiteral("org.quibo.zephra.Control"), method);
    // The D-Bus signature follows the type inside each variant: 2500u travels as an unsigned and 1
    // as a signed 32-bit integer. Callers must therefore pick literals of the type the called
    // method takes.
    call.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 20000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        qWarning() << "service control" << method << "failed:" << reply.errorMessage();
    // Only a proper reply counts as success. A refused call and one that gets no answer within
    // 20000 ms both arrive as error messages and give false, after the warning above has named the
    // method.
    return reply.type() == QDBusMessage::ReplyMessage;
}

QStringList serviceConnections()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Telepathy.ConnectionManager.zephra"), QStringLiteral("/org/quibo/zephra/Control"),
        QStringLiteral("org.quibo.zephra.Control"), QStringLiteral("Connections"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 20000);
    return reply.arguments().value(0).toStringList();
}

// Until the service has none open (or, `none` false, one at least).
bool connectionsBecome(bool none)
{
    // Watching first: a status change after the first look is signalled.
    ZephraTest::StatusWatch watch;
    // The wait is over when emptiness equals `none`. With `none` true an empty list gives true ==
    // true; with `none` false one open connection gives false == false.
    return waitUntil(&watch, &ZephraTest::StatusWatch::changed,
                     [none] { return serviceConnections().isEmpty() == none; }, 5000);
}
} // namespace

// QVariant must know the enum before addColumn<Field>() and QFETCH can carry it. The macro
// specialises a Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Field)

#define ENTER(...) QVERIFY2(enter(__VA_ARGS__), qPrintable(m_ui->lastError()))
#define FILL(...) QVERIFY2(fill(__VA_ARGS__), qPrintable(m_ui->lastError()))

class TestRegistrationPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase() once, and init() and cleanup() around each data row, not just
    // around each function. Rows thus start with a new process, context, widget and page, and may
    // leave the page in whatever state they like.
    void initTestCase();
    void init();
    void cleanup();

    // A slot named like a test plus _data fills that test's table; the pairing goes by name alone,
    // so both must be renamed together.
    void localChecks_data();
    void localChecks();
    void retypeCheckedOnLeaving_data();
    void retypeCheckedOnLeaving();
    void passwordChangedAfterRetype();
    void wrongRetypeThenRegister();
    void fieldLengths_data();
    void fieldLengths();
    void passwordsStayHidden();

    void actionKey_data();
    void actionKey();
    void refocusedFieldAnswersReturnOnce();

    void registrationErrors_data();
    void registrationErrors();
    void failureWhileSigningInIsIgnored();
    void progressFollowsTheSetupContext_data();
    void progressFollowsTheSetupContext();
    void stop_data();
    void stop();
    void passwordGoesOnceStored_data();
    void passwordGoesOnceStored();
    void cancelClearsAndCloses();

    void successfulRegistrationIsStored();
    void serviceRefusals_data();
    void serviceRefusals();

    void layoutDirection_data();
    void layoutDirection();
    void screenshots();

private:
    QuiboAccountRegistrationPage *showPage();
    QList<MTextEdit *> fieldsOf(QuiboAccountRegistrationPage *page) const;
    // Valid only once init() has filled m_fields, and not for NoField, whose -1 is out of range
    // for QList::at(). Tests whose table may hold NoField look at the value before they call this.
    MTextEdit *field(Field f) const { return m_fields.at(int(f)); }
    // Scrolls the page until `w` is wholly on screen.
    bool reach(QGraphicsWidget *w);
    // Taps the field and types; false (reason in the driver) when it cannot.
    bool enter(Field f, const QString &text);
    // Types each non-empty text into its field, top to bottom.
    bool fill(const QStringList &texts);
    MButton *toolBarButton(const char *id) const;
    // What the sign-in view does on registerCredentialsVerified().
    void startRegistration();
    QGraphicsItem *focusItem() const { return m_ui->scene()->focusItem(); }
    // Compares the scene's focus item with each field by address. No focus at all, and focus on
    // something that is not one of the five fields, both give NoField.
    Field focusedField() const
    {
        for (int i = 0; i < m_fields.size(); ++i) {
            if (focusItem() == m_fields.at(i))
                return Field(i);
        }
        return NoField;
    }
    void snap(const QString &name);

    // The process takes the count by reference and the arguments as a plain pointer, so both are
    // members that live longer than m_process instead of locals of init().
    int m_argc = 1;
    // A writable array, because argv is not const and a string literal would not fit the type. The
    // list below ends with a null pointer, as argv must, which is why it has two slots for a count
    // of one.
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
    // Members are destroyed in reverse order, so the driver and the widget would go before the
    // process even without cleanup(). Keep this order when adding members that refer to the
    // process.
    std::unique_ptr<TestProcess> m_process;
    // Not owned here: init() takes it from the process, and it must not be used once the process
    // is gone.
    QuiboAccountSetupContext *m_context = nullptr;
    std::unique_ptr<QuiboAccountWidget> m_widget;
    // The widget is the page's parent and deletes it. The QPointer turns null when that happens,
    // which lets cancelClearsAndCloses() test that a closed page still exists.
    QPointer<QuiboAccountRegistrationPage> m_page;
    // Plain pointers into the page that m_page names. They dangle once that page is deleted and
    // point at the wrong page once m_page is replaced, so the list is refilled after each
    // showPage().
    QList<MTextEdit *> m_fields;
    std::unique_ptr<UiDriver> m_ui;
};

void TestRegistrationPage::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    // As the process entry does: the validator names the new user over D-Bus.
    Tp::registerTypes();
    Tp::enableWarnings(false);
    qRegisterMetaType<Field>();
    // QSignalSpy stores signal arguments as variants and needs their types registered. This one
    // serves the spies on gainedFocus, and the next the spy on pageChanged.
    qRegisterMetaType<Qt::FocusReason>();
    qRegisterMetaType<MApplicationPage *>();
    // When this fails, Qt Test skips the test functions altogether, so none of them has to ask
    // whether the accounts fixture is there.
    QVERIFY(AccountsFixture::setUp());
    // The catalogues go into the locale before it is made the default. The tests build their
    // expected texts from ids, so page and tests must resolve those ids in the same language.
    MLocale locale(QStringLiteral("en"));
    locale.installTrCatalog(QStringLiteral("quibo"));
    locale.installTrCatalog(QStringLiteral("common"));
    MLocale::setDefault(locale);
}

void TestRegistrationPage::init()
{
    // Accounts and banner records outlast a single row, so both are emptied before a new account
    // is made and a new page can show anything.
    AccountsFixture::clear();
    AccountsUI::clearShownInfoBanners();
    // Unless a test wants the service, a validation never gets past the
    // network session.
    NetworkSessionManager::setBehaviour(NetworkSessionManager::Late, 600000);

    // Each step below needs the one before: the process must open an account to have a setup
    // context, the context makes the widget, the driver works on the process's window, and
    // showPage() needs both driver and widget.
    m_process.reset(new TestProcess(m_argc, m_argv));
    QVERIFY(m_process->open(AccountsFixture::manager()->createAccount(QStringLiteral("quibo")), AccountsUI::CreateNew));
    m_context = qobject_cast<QuiboAccountSetupContext *>(m_process->setupContext());
    QVERIFY(m_context);
    // Asked for without a parent, so the unique_ptr can be the sole owner and cleanup() can decide
    // when the widget goes.
    m_widget.reset(qobject_cast<QuiboAccountWidget *>(m_context->widget(nullptr)));
    QVERIFY(m_widget);
    m_ui.reset(new UiDriver(m_process->applicationWindow()));
    UI_VERIFY(*m_ui, showWindow());

    m_page = showPage();
    QVERIFY(m_page);
    m_fields = fieldsOf(m_page);
    // Makes the five Field values valid indices into m_fields. If the page gains or loses a field,
    // this stops the row before its test function runs, instead of letting tests type into the
    // wrong field.
    QCOMPARE(m_fields.size(), 5);
}

void TestRegistrationPage::cleanup()
{
    // The pages go with the widget, before the context and the window.
    m_fields.clear();
    // Takes the pages with it, the second one that layoutDirection() makes included, and m_page
    // turns null. Cleanup also runs after a failed init(), when some of these pointers may still
    // be null; resetting a null unique_ptr does nothing.
    m_widget.reset();
    m_ui.reset();
    m_process.reset();
    m_context = nullptr;
}

// Gives null when the window that came up is not the new page or the driver does not come to rest,
// so callers must check the result. It may be called again while an earlier page still exists; the
// caller then has to replace m_page and m_fields together.
QuiboAccountRegistrationPage *TestRegistrationPage::showPage()
{
    // As the sign-in view does: the widget hands in its setup context and
    // registration flag and is the page's parent.
    QuiboAccountWidget *widget = m_widget.get();
    // The flag goes in as a function, not as a value: tests change it after the page is built, and
    // the page has to see the current state. The captured widget pointer stays valid because the
    // widget, as parent, outlives the page.
    auto *page = new QuiboAccountRegistrationPage(
        widget->setupContext(), [widget] { return widget->registrationFlag(); }, widget);
    // KeepWhenDone keeps the page alive after it has disappeared. With a policy that destroys it,
    // cancelClearsAndCloses() could not show the same page a second time.
    page->appear(m_ui->scene(), MSceneWindow::KeepWhenDone);
    if (m_ui->waitForWindow<QuiboAccountRegistrationPage>() != page || !m_ui->waitForIdle())
        return nullptr;
    return page;
}

QList<MTextEdit *> TestRegistrationPage::fieldsOf(QuiboAccountRegistrationPage *page) const
{
    // The search returns fields in item tree order, which need not be the visual one.
    QList<MTextEdit *> edits = itemsOf<MTextEdit>(page);
    // Top to bottom as laid out.
    std::sort(edits.begin(), edits.end(), [page](MTextEdit *a, MTextEdit *b) {
        // Mapping to the page puts fields with different parents on one scale. Scrolling shifts
        // them together, so the order does not depend on how far the page is panned.
        return a->mapToItem(page, 0, 0).y() < b->mapToItem(page, 0, 0).y();
    });
    return edits;
}

bool TestRegistrationPage::reach(QGraphicsWidget *w)
{
    // Scrolls in steps until the whole rectangle is inside the viewport. Both rectangles are read
    // anew each round because the last wheel event may have moved the content. An item taller than
    // the viewport can never be contained, so the loop is bounded and then gives false.
    MPannableViewport *viewport = m_page->pannableViewport();
    for (int attempt = 0; attempt < 12; ++attempt) {
        const QRectF area = viewport->sceneBoundingRect();
        const QRectF item = w->sceneBoundingRect();
        if (area.contains(item))
            return true;
        // Picks the direction. With an area from 0 to 800 and a field ending at 900 this is true
        // and the wheel turns by -120, which scrolls down; a field cut off at the top gives false
        // and +120.
        const bool below = item.bottom() > area.bottom();
        // The wheel rather than a drag: a drag that starts on a field leaves
        // the viewport holding the mouse, and no field takes a tap afterwards.
        const QPoint at = m_ui->view()->mapFromScene(area.center());
        // The pixel delta stays empty, so the angle delta is what tells the distance. The event
        // goes to the view's viewport widget, where a QGraphicsView takes its wheel input, and
        // sendEvent() returns only after it has been handled.
        QWheelEvent wheel(at, m_ui->view()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, below ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_ui->view()->viewport(), &wheel);
    }
    return false;
}

bool TestRegistrationPage::enter(Field f, const QString &text)
{
    // Typing is not tried when scrolling failed. An empty text still reaches the driver, and tests
    // use that to move the focus into a field without changing it.
    return reach(field(f)) && m_ui->type(field(f), text);
}

bool TestRegistrationPage::fill(const QStringList &texts)
{
    // The list index becomes the Field. An empty text skips the field entirely, so it never gains
    // or loses focus: {"", "ann.new", "", "", ""} visits only the name. The first failure ends the
    // filling and leaves the lower fields untouched.
    for (int i = 0; i < texts.size(); ++i) {
        if (!texts.at(i).isEmpty() && !enter(Field(i), texts.at(i)))
            return false;
    }
    return true;
}

MButton *TestRegistrationPage::toolBarButton(const char *id) const
{
    // Finds the button by its visible text, so the id is translated with the catalogues in effect
    // now; the lookup only works while page and test share a language.
    return m_ui->find<MButton>(qtTrId(id));
}

void TestRegistrationPage::startRegistration()
{
    // Registration entries have their own setters in the model, apart from the user name and
    // password of a sign-in. successfulRegistrationIsStored() checks that those sign-in entries
    // stay empty.
    QuiboAccountWidgetModel *model = m_widget->model();
    model->setUserNameForRegister(m_page->quiboName());
    model->setPasswordForRegister(m_page->password());
    model->setEmail(m_page->email());
    model->setFullName(m_page->fullName());
    // Must be set before checkAndValidate(), which emits validating() before it returns. The page
    // heeds the context's signals only while the flag is true, so with the order reversed no
    // progress page would come up.
    m_widget->setRegistrationFlag(true);
    m_context->checkAndValidate();
}

void TestRegistrationPage::snap(const QString &name)
{
    // Without the variable nothing is written, but the calling tests still drive the page through
    // the same states.
    const QString dir = qEnvironmentVariable("QUIBO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // A failing QVERIFY leaves only this function. The test is marked as failed, yet the caller
    // carries on with its next step.
    QVERIFY(m_ui->waitForIdle());
    // What the user sees once the event loop has laid things out.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
    UI_VERIFY(*m_ui, screenshot(QDir(dir).filePath(name + QStringLiteral(".png"))));
}

// Local checks

void TestRegistrationPage::localChecks_data()
{
    QTest::addColumn<QStringList>("typed"); // full name, name, password, retype, e-mail
    QTest::addColumn<QString>("bannerId");  // empty: the entries are passed on
    QTest::addColumn<Field>("focus");

    const QString pw = QStringLiteral("Fresh-Pass-9");
    QTest::newRow("all empty") << QStringList{"", "", "", "", ""} << "qtn_comm_empty_fields" << QuiboName;
    QTest::newRow("only the e-mail") << QStringList{"", "", "", "", "ann@example.org"}
                                     << "qtn_quib_fill_in_quibo_name" << QuiboName;
    QTest::newRow("only the password") << QStringList{"", "", pw, pw, ""} << "qtn_quib_fill_in_quibo_name"
                                       << QuiboName;
    // The full name does not count as an entry: alone it gives the same general text as a wholly
    // empty page, while an e-mail or a password alone brings the text that asks for the name.
    QTest::newRow("only the full name") << QStringList{"Ann Berg", "", "", "", ""} << "qtn_comm_empty_fields"
                                        << QuiboName;
    // With the name filled in, a missing password is the first mistake. It gets the general text
    // whether or not there is an e-mail, and the focus goes to the password instead of the name.
    QTest::newRow("no password") << QStringList{"", "ann.new", "", "", "ann@example.org"}
                                 << "qtn_comm_empty_fields" << Password;
    QTest::newRow("only the name") << QStringList{"", "ann.new", "", "", ""} << "qtn_comm_empty_fields"
                                   << Password;
    // Two things are wrong here and only the upper one is told: the password differs from the
    // empty retype. The missing e-mail comes up only once the passwords match, as the row "no
    // e-mail" shows.
    QTest::newRow("no retype, no e-mail") << QStringList{"", "ann.new", pw, "", ""}
                                          << "qtn_quib_passwords_no_match" << Retype;
    QTest::newRow("retype never filled") << QStringList{"", "ann.new", pw, "", "ann@example.org"}
                                         << "qtn_quib_passwords_no_match" << Retype;
    QTest::newRow("no e-mail") << QStringList{"Ann Berg", "ann.new", pw, pw, ""} << "qtn_quib_fill_in_email"
                               << Email;
    // The one field that may stay empty; the entries are passed on without a banner.
    QTest::newRow("no full name") << QStringList{"", "ann.new", pw, pw, "ann@example.org"} << "" << NoField;
    QTest::newRow("everything") << QStringList{"Ann Berg", "ann.new", pw, pw, "ann@example.org"} << ""
                                << NoField;
}

void TestRegistrationPage::localChecks()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, bannerId);
    QFETCH(Field, focus);

    QSignalSpy verified(m_page.data(), &QuiboAccountRegistrationPage::registerCredentialsVerified);
    FILL(typed);
    UI_VERIFY(*m_ui, waitForIdle());
    // Typing can bring banners of its own, because leaving the retype field runs a check. Only
    // what the button causes is to be counted.
    AccountsUI::clearShownInfoBanners();
    UI_VERIFY(*m_ui, click(toolBarButton("qtn_quib_register_button")));

    if (bannerId.isEmpty()) {
        // The field typed last still has the focus when the button is pressed. That the getters
        // below return its text too shows that it is taken over before the signal goes out.
        QCOMPARE(verified.count(), 1);
        QCOMPARE(shownBannerTexts(), QStringList());
        QCOMPARE(m_page->quiboName(), typed.at(QuiboName));
        QCOMPARE(m_page->password(), typed.at(Password));
        QCOMPARE(m_page->email(), typed.at(Email));
        QCOMPARE(m_page->fullName(), typed.at(FullName));
        return;
    }
    QCOMPARE(verified.count(), 0);
    QCOMPARE(shownBannerTexts(), QStringList{trId(bannerId)});
    // The comparison above has ended the test unless there is exactly one banner, so first() has
    // something to return.
    const AccountsUI::ShownBanner banner = AccountsUI::shownInfoBanners().first();
    QCOMPARE(banner.type, 0);
    QCOMPARE(banner.timeout, 3000u);
    QCOMPARE(banner.feedback, QStringLiteral("warning_snd"));
    UI_TRY_VERIFY(m_ui->bannerTexts().contains(trId(bannerId)));
    // The focus goes to the topmost field at fault, so the user can correct it at once.
    QCOMPARE(focusItem(), field(focus));
    // What the user typed stays where it was.
    for (int i = 0; i < typed.size(); ++i)
        QCOMPARE(field(Field(i))->text(), typed.at(i));
}

void TestRegistrationPage::retypeCheckedOnLeaving_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("retyped");
    QTest::addColumn<bool>("kept");

    QTest::newRow("same") << "Fresh-Pass-9" << "Fresh-Pass-9" << true;
    QTest::newRow("different") << "Fresh-Pass-9" << "Fresh-Pass-8" << false;
    // The comparison is exact: letter case counts here, and in the next row so does one extra
    // character after a matching start.
    QTest::newRow("other letter case") << "Fresh-Pass-9" << "fresh-pass-9" << false;
    QTest::newRow("one character more") << "Fresh-Pass-9" << "Fresh-Pass-99" << false;
    // A retyped text without a password is a mismatch like the others and is cleared.
    QTest::newRow("password not given") << "" << "Fresh-Pass-9" << false;
    // An empty retype is not checked on leaving, so passing through the field brings no message.
    // The Register button does report it, as localChecks() shows.
    QTest::newRow("left empty") << "Fresh-Pass-9" << "" << true;
}

void TestRegistrationPage::retypeCheckedOnLeaving()
{
    QFETCH(QString, password);
    QFETCH(QString, retyped);
    QFETCH(bool, kept);

    if (!password.isEmpty())
        ENTER(Password, password);
    // Goes through enter() even when the text is empty, so the field still gets the focus and can
    // be left; fill() would skip it and the row "left empty" would test nothing.
    ENTER(Retype, retyped);
    AccountsUI::clearShownInfoBanners();
    // Leaving the field is what checks it.
    ENTER(Email, QStringLiteral("ann@example.org"));

    QCOMPARE(field(Retype)->text(), kept ? retyped : QString());
    QCOMPARE(shownBannerTexts(), kept ? QStringList() : QStringList{trId("qtn_quib_passwords_no_match")});
    // Unlike after a press on Register, the focus is not pulled back to the cleared field: the
    // user stays where they went.
    QCOMPARE(focusItem(), field(Email));
    // The retyped text is never an entry of its own.
    QCOMPARE(m_page->password(), password);
}

void TestRegistrationPage::passwordChangedAfterRetype()
{
    // The entry that follows adds to what the field holds instead of replacing it: "Fresh-Pass-9"
    // and "0" give "Fresh-Pass-90", which the retyped copy no longer matches.
    FILL({"", "ann.new", "Fresh-Pass-9", "Fresh-Pass-9", "ann@example.org"});
    // The password is changed once its retyped copy was accepted.
    ENTER(Password, QStringLiteral("0"));
    QSignalSpy verified(m_page.data(), &QuiboAccountRegistrationPage::registerCredentialsVerified);
    AccountsUI::clearShownInfoBanners();
    UI_VERIFY(*m_ui, click(toolBarButton("qtn_quib_register_button")));

    QCOMPARE(verified.count(), 0);
    QCOMPARE(shownBannerTexts(), QStringList{trId("qtn_quib_passwords_no_match")});
    // The outdated copy is emptied, so the whole password has to be typed again; the entry below
    // starts from an empty field.
    QCOMPARE(field(Retype)->text(), QString());
    QCOMPARE(focusItem(), field(Retype));

    // Retyped again, it goes through; one banner per mistake.
    AccountsUI::clearShownInfoBanners();
    ENTER(Retype, QStringLiteral("Fresh-Pass-90"));
    UI_VERIFY(*m_ui, click(toolBarButton("qtn_quib_register_button")));
    QCOMPARE(verified.count(), 1);
    QCOMPARE(shownBannerTexts(), QStringList());
    QCOMPARE(m_page->password(), QStringLiteral("Fresh-Pass-90"));
}

void TestRegistrationPage::wrongRetypeThenRegister()
{
    // The retype is left out here and typed last, so it still has the focus when the button is
    // pressed. One click then triggers both the check on leaving and the check of the entries.
    FILL({"", "ann.new", "Fresh-Pass-9", "", "ann@example.org"});
    ENTER(Retype, QStringLiteral("Fresh-Pass-8"));
    QSignalSpy verified(m_page.data(), &QuiboAccountRegistrationPage::registerCredentialsVerified);
    AccountsUI::clearShownInfoBanners();
    // Leaving the field and the checks find the same mistake: one message.
    UI_VERIFY(*m_ui, click(toolBarButton("qtn_quib_register_button")));
    QCOMPARE(verified.count(), 0);
    QCOMPARE(shownBannerTexts(), QStringList{trId("qtn_quib_passwords_no_match")});
    QCOMPARE(field(Retype)->text(), QString());
    QCOMPARE(focusItem(), field(Retype));
}

void TestRegistrationPage::fieldLengths_data()
{
    QTest::addColumn<Field>("which");
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("kept");

    // The name holds at most 32 characters. The rows take the limit itself, one past it and well
    // past it; the 80-character rows show that the limit belongs to the name alone.
    QTest::newRow("name, 32 characters") << QuiboName << 32 << 32;
    QTest::newRow("name, 33 characters") << QuiboName << 33 << 32;
    // Eight keys go past the end here, yet one banner is expected for all eight.
    QTest::newRow("name, 40 characters") << QuiboName << 40 << 32;
    QTest::newRow("full name, 80 characters") << FullName << 80 << 80;
    QTest::newRow("password, 80 characters") << Password << 80 << 80;
    QTest::newRow("e-mail, 80 characters") << Email << 80 << 80;
}

void TestRegistrationPage::fieldLengths()
{
    QFETCH(Field, which);
    QFETCH(int, typed);
    QFETCH(int, kept);

    // Runs through the alphabet again and again, so lost or swapped keys show up in the
    // comparison. For 33 characters the kept part ends with "f", as 31 % 26 is 5.
    QString text;
    for (int i = 0; i < typed; ++i)
        text += QLatin1Char('a' + i % 26);
    AccountsUI::clearShownInfoBanners();
    ENTER(which, text);
    QCOMPARE(field(which)->text(), text.left(kept));
    // Keys past the end are told about, once.
    QCOMPARE(shownBannerTexts(), typed > kept ? QStringList{trId("qtn_quib_name_max_reached")} : QStringList());
    // Leave the field: what is stored is what the field holds.
    ENTER(which == FullName ? QuiboName : FullName, QStringLiteral("x"));
    // The last branch stands for the e-mail. The table has no row for Retype, which has no getter
    // on the page; such a row would end up comparing the e-mail.
    const QString stored = which == QuiboName ? m_page->quiboName()
                           : which == FullName ? m_page->fullName()
                           : which == Password ? m_page->password()
                                               : m_page->email();
    QCOMPARE(stored, text.left(kept));
}

void TestRegistrationPage::passwordsStayHidden()
{
    const QString secret = QStringLiteral("Fresh-Pass-9");
    // Asked of the view because text() returns the real password even when it is masked; only the
    // view knows what is drawn.
    auto *view = qobject_cast<const MTextEditView *>(field(Password)->view());
    QVERIFY(view);
    // The empty password field tells the minimum length.
    QVERIFY(view->isPromptShown());
    QCOMPARE(field(Password)->prompt(), trId("qtn_quib_password_hint").arg(6));
    // The e-mail stays out so that the retype keeps the focus while the password has lost it. The
    // loop below thus checks the hiding both in a field being edited and in one already left.
    FILL({"Ann Berg", "ann.new", secret, secret, ""});
    for (Field f : {Password, Retype}) {
        auto *v = qobject_cast<const MTextEditView *>(field(f)->view());
        QVERIFY(v);
        QCOMPARE(field(f)->text(), secret);
        QVERIFY(!v->displayedText().contains(QStringLiteral("Pass")));
        // One sign is drawn for each typed character: twelve for "Fresh-Pass-9".
        QCOMPARE(v->displayedText().size(), secret.size());
    }
    // The other fields show what was typed.
    auto *name = qobject_cast<const MTextEditView *>(field(QuiboName)->view());
    QCOMPARE(name->displayedText(), QStringLiteral("ann.new"));
}

// The keyboard's action key

void TestRegistrationPage::actionKey_data()
{
    QTest::addColumn<QStringList>("before"); // typed into the fields first
    QTest::addColumn<Field>("focused");
    QTest::addColumn<QString>("typed");      // typed into the focused field
    QTest::addColumn<QString>("labelId");
    QTest::addColumn<Field>("focusAfter");   // after the key; NoField: no field has it
    QTest::addColumn<QString>("bannerId");
    QTest::addColumn<bool>("verified");

    const QString pw = QStringLiteral("Fresh-Pass-9");
    const QString mail = QStringLiteral("ann@example.org");
    // The key reads OK in the e-mail field, which has no successor, and in a field that is the
    // only empty one when it is entered. Elsewhere it reads next.
    QTest::newRow("full name, others empty: next")
        << QStringList{"", "", "", "", mail} << FullName << "Ann" << "qtn_comm_next" << QuiboName << "" << false;
    // Next means the field below, not the next empty one: the password is already filled here and
    // still gets the focus.
    QTest::newRow("name, two empty: next")
        << QStringList{"Ann", "", pw, pw, ""} << QuiboName << "" << "qtn_comm_next" << Password << "" << false;
    QTest::newRow("password and retype empty: next")
        << QStringList{"Ann", "ann.new", "", "", mail} << Password << "" << "qtn_comm_next" << Retype << ""
        << false;
    QTest::newRow("retype, two empty: next to e-mail")
        << QStringList{"Ann", "ann.new", pw, "", ""} << Retype << "" << "qtn_comm_next" << Email << "" << false;
    QTest::newRow("name the only empty one: OK registers")
        << QStringList{"Ann", "", pw, pw, mail} << QuiboName << "ann.new" << "qtn_comm_ok" << NoField << ""
        << true;
    // Nothing is typed, and OK still registers because the full name may be empty.
    QTest::newRow("full name the only empty one: OK registers")
        << QStringList{"", "ann.new", pw, pw, mail} << FullName << "" << "qtn_comm_ok" << NoField << "" << true;
    QTest::newRow("retype typed last: OK registers")
        << QStringList{"Ann", "ann.new", pw, "", mail} << Retype << pw << "qtn_comm_ok" << NoField << "" << true;
    QTest::newRow("e-mail typed last: OK registers")
        << QStringList{"Ann", "ann.new", pw, pw, ""} << Email << mail << "qtn_comm_ok" << NoField << "" << true;
    // OK in the last field does not mean that the entries are complete: the same checks run as for
    // the button, and here they send the focus up to the name.
    QTest::newRow("e-mail, all empty: OK checks")
        << QStringList{"", "", "", "", ""} << Email << "" << "qtn_comm_ok" << QuiboName << "qtn_comm_empty_fields"
        << false;
    QTest::newRow("e-mail typed, rest empty: OK checks")
        << QStringList{"", "", "", "", ""} << Email << mail << "qtn_comm_ok" << QuiboName
        << "qtn_quib_fill_in_quibo_name" << false;
}

void TestRegistrationPage::actionKey()
{
    QFETCH(QStringList, before);
    QFETCH(Field, focused);
    QFETCH(QString, typed);
    QFETCH(QString, labelId);
    QFETCH(Field, focusAfter);
    QFETCH(QString, bannerId);
    QFETCH(bool, verified);

    // The other fields come first because the key's label depends on which of them are filled when
    // the tested field is entered.
    FILL(before);
    ENTER(focused, typed);
    QCOMPARE(focusItem(), field(focused));
    auto *bar = qobject_cast<MInputPanelBar *>(m_process->applicationWindow()->inputPanelBar());
    QVERIFY(bar);
    UI_TRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->actionKey()->text(), trId(labelId));

    // Set up after the typing, so that only what the key does is counted.
    QSignalSpy verifiedSpy(m_page.data(), &QuiboAccountRegistrationPage::registerCredentialsVerified);
    AccountsUI::clearShownInfoBanners();
    UI_VERIFY(*m_ui, clickActionKey());

    QCOMPARE(verifiedSpy.count(), verified ? 1 : 0);
    QCOMPARE(shownBannerTexts(), bannerId.isEmpty() ? QStringList() : QStringList{trId(bannerId)});
    // A failed check after OK puts the focus into the faulty field, which brings the keyboard up
    // again. So "e-mail, all empty" expects it visible although its label is OK, while "name the
    // only empty one" ends with NoField and expects it closed.
    QCOMPARE(focusedField(), focusAfter);
    // OK closes the keyboard; next keeps it up for the next field.
    QCOMPARE(MInputMethodState::instance()->isSoftwareInputPanelVisible(), labelId == QLatin1String("qtn_comm_next")
                                                                              || focusAfter != NoField);
    if (verified) {
        // What was typed last was taken before the checks ran.
        QCOMPARE(m_page->quiboName(), focused == QuiboName ? typed : before.at(QuiboName));
        QCOMPARE(m_page->email(), focused == Email ? typed : before.at(Email));
    }
}

// The name is visited twice, and the key means something different each time: move on at first,
// register later. If the reaction from the first visit were still in place, one Return would do
// both.
void TestRegistrationPage::refocusedFieldAnswersReturnOnce()
{
    // First visit with most fields empty: Return moves on.
    ENTER(QuiboName, QString());
    ENTER(FullName, QStringLiteral("Ann"));
    ENTER(Password, QStringLiteral("Fresh-Pass-9"));
    ENTER(Retype, QStringLiteral("Fresh-Pass-9"));
    ENTER(Email, QStringLiteral("ann@example.org"));
    // Second visit, the name is the last empty field: Return registers only.
    ENTER(QuiboName, QStringLiteral("ann.new"));
    QSignalSpy verified(m_page.data(), &QuiboAccountRegistrationPage::registerCredentialsVerified);
    // QSignalSpy is a QObject and cannot be copied, so the vector holds pointers. The spies start
    // only now, after the typing has moved the focus through these same fields.
    std::vector<std::unique_ptr<QSignalSpy>> otherFocused;
    for (Field f : {FullName, Password, Retype, Email})
        otherFocused.emplace_back(new QSignalSpy(field(f), &MTextEdit::gainedFocus));
    UI_VERIFY(*m_ui, pressReturn());

    QCOMPARE(verified.count(), 1);
    // It did not also move on to another field.
    for (const auto &spy : otherFocused)
        QCOMPARE(spy->count(), 0);
    QCOMPARE(shownBannerTexts(), QStringList());
}

// Outcomes of a registration

void TestRegistrationPage::registrationErrors_data()
{
    QTest::addColumn<QString>("errorName");
    QTest::addColumn<QString>("textId"); // empty: the service failure text
    QTest::addColumn<QList<int>>("cleared");
    QTest::addColumn<Field>("focus"); // NoField: unchanged

    // Held as int because the list is matched against the running index over the fields; the Field
    // values are those indices.
    const QList<int> name{QuiboName};
    // Both copies are emptied when the password is refused, since a kept retype could not match
    // the new one. The focus goes to the upper of the two.
    const QList<int> passwords{Password, Retype};
    QTest::newRow("QuiboNameInUse") << "QuiboNameInUse" << "qtn_quib_name_unavailable" << name << QuiboName;
    QTest::newRow("username_too_short") << "username_too_short" << "qtn_comm_id_too_short" << name << QuiboName;
    QTest::newRow("username_too_long") << "username_too_long" << "qtn_quib_username_too_long" << name << QuiboName;
    QTest::newRow("username_with_invalid_char")
        << "username_with_invalid_char" << "qtn_comm_invalid_chars" << name << QuiboName;
    QTest::newRow("username_with_invalid_prefix")
        << "username_with_invalid_prefix" << "qtn_quib_username_with_invalid_prefix" << name << QuiboName;
    QTest::newRow("password_too_short") << "password_too_short" << "qtn_comm_cred_too_short" << passwords
                                        << Password;
    QTest::newRow("password_too_long") << "password_too_long" << "qtn_comm_cred_too_long" << passwords << Password;
    QTest::newRow("password_too_simple") << "password_too_simple" << "qtn_comm_cred_too_simple" << passwords
                                         << Password;
    QTest::newRow("password_same_as_username")
        << "password_same_as_username" << "qtn_comm_cred_not_same" << passwords << Password;
    QTest::newRow("password_with_invalid_format")
        << "password_with_invalid_format" << "qtn_comm_invalid_chars" << passwords << Password;
    QTest::newRow("password_with_invalid_char")
        << "password_with_invalid_char" << "qtn_comm_invalid_chars" << passwords << Password;
    QTest::newRow("password_blacklisted") << "password_blacklisted" << "qtn_comm_cred_too_simple" << passwords
                                          << Password;
    QTest::newRow("invalid_email_address") << "invalid_email_address" << "qtn_comm_invalid_chars"
                                           << QList<int>{Email} << Email;
    // A name the page does not know changes nothing in the fields and gives the general service
    // text. The last two rows show that names must match exactly, in letter case and without a
    // trailing blank.
    QTest::newRow("unknown name") << "account_frozen" << "" << QList<int>() << NoField;
    QTest::newRow("empty name") << "" << "" << QList<int>() << NoField;
    QTest::newRow("service unreachable") << "connection_to_service_failed" << "" << QList<int>() << NoField;
    QTest::newRow("known name, other letter case") << "quibonameinuse" << "" << QList<int>() << NoField;
    QTest::newRow("known name with a blank") << "QuiboNameInUse " << "" << QList<int>() << NoField;
}

void TestRegistrationPage::registrationErrors()
{
    QFETCH(QString, errorName);
    QFETCH(QString, textId);
    QFETCH(QList<int>, cleared);
    QFETCH(Field, focus);

    const QStringList typed{"Ann Berg", "ann.new", "Fresh-Pass-9", "Fresh-Pass-9", "ann@example.org"};
    // The receiver is the test object, which lives through the whole run, but the connection ends
    // when the page is deleted in cleanup(). The next row therefore does not start a registration
    // twice.
    connect(m_page.data(), &QuiboAccountRegistrationPage::registerCredentialsVerified, this,
            &TestRegistrationPage::startRegistration);
    FILL(typed);
    UI_VERIFY(*m_ui, click(toolBarButton("qtn_quib_register_button")));
    // The validation hangs in the late network session that init() has set, so the progress page
    // stays up and the test can report the failure itself, without the service.
    auto *progress = m_ui->waitForWindow<ProgressIndicatorPage>();
    QVERIFY2(progress, qPrintable(m_ui->lastError()));
    QGraphicsItem *focusBefore = focusItem();

    AccountsUI::clearShownInfoBanners();
    // What the validator reports when the service refuses.
    m_context->reportValidationFailure(errorName);

    UI_TRY_COMPARE(progress->sceneWindowState(), MSceneWindow::Disappeared);
    QCOMPARE(m_ui->currentPage(), m_page.data());
    QString text = textId.isEmpty() ? serviceFailureText() : trId(textId);
    // A refusal of a rule tells the rule too.
    const QHash<QString, QString> rules{
        {"username_too_short", "qtn_quib_name_rule_length"},      {"username_too_long", "qtn_quib_name_rule_length"},
        {"username_with_invalid_char", "qtn_quib_name_rule_chars"}, {"username_with_invalid_prefix", "qtn_quib_name_rule_start"},
        {"password_too_short", "qtn_quib_password_rule_length"},  {"password_too_long", "qtn_quib_password_rule_length"},
        {"password_too_simple", "qtn_quib_password_rule_mix"},    {"password_with_invalid_format", "qtn_quib_password_rule_blanks"},
        {"password_with_invalid_char", "qtn_quib_password_rule_chars"}, {"invalid_email_address", "qtn_quib_email_rule"}};
    // Message and rule are joined with a blank into one banner. "username_too_short" gives its
    // text and the length rule; "QuiboNameInUse" and "password_same_as_username" have no rule and
    // give the text alone.
    if (rules.contains(errorName))
        text += QLatin1Char(' ') + trId(rules.value(errorName));
    QCOMPARE(shownBannerTexts(), QStringList{text});
    UI_TRY_VERIFY(m_ui->bannerTexts().contains(text));
    for (int i = 0; i < typed.size(); ++i)
        QCOMPARE(field(Field(i))->text(), cleared.contains(i) ? QString() : typed.at(i));
    QCOMPARE(focusItem(), focus == NoField ? focusBefore : field(focus));
    // The entries keep the refused values until their fields are left again.
    QCOMPARE(m_page->quiboName(), typed.at(QuiboName));
    QCOMPARE(m_page->password(), typed.at(Password));
    QCOMPARE(m_page->email(), typed.at(Email));
}

void TestRegistrationPage::passwordGoesOnceStored_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("stored") << true;
    // A failed store is tried again from the page as it is.
    QTest::newRow("store failed") << false;
}

void TestRegistrationPage::passwordGoesOnceStored()
{
    QFETCH(bool, stored);
    const QStringList typed{"Ann Berg", "ann.new", "Fresh-Pass-9", "Fresh-Pass-9", "ann@example.org"};
    FILL(typed);
    // The page ignores the context's signals while the flag is false, as
    // failureWhileSigningInIsIgnored() shows; without this line the passwords would stay in both
    // cases.
    m_widget->setRegistrationFlag(true);
    QCOMPARE(m_page->password(), typed.at(Password));
    Q_EMIT m_context->credentialStored(stored);
    // Only the two password fields depend on the outcome; the name stays either way.
    const QString kept = stored ? QString() : typed.at(Password);
    QCOMPARE(field(Password)->text(), kept);
    QCOMPARE(field(Retype)->text(), kept);
    QCOMPARE(m_page->password(), kept);
    QCOMPARE(m_page->quiboName(), typed.at(QuiboName));
}

void TestRegistrationPage::failureWhileSigningInIsIgnored()
{
    const QStringList typed{"Ann Berg", "ann.new", "Fresh-Pass-9", "Fresh-Pass-9", "ann@example.org"};
    FILL(typed);
    // A sign-in from the sign-in page, with the registration page kept.
    m_widget->setRegistrationFlag(false);
    // These are the sign-in entries, not the ones for registering, so the validation that follows
    // is an ordinary sign-in.
    m_widget->model()->setUserName(QStringLiteral("someone"));
    m_widget->model()->setPassword(QStringLiteral("Some-Pass-1"));
    QSignalSpy validating(m_context, &AccountsUI::AbstractSetupContext::validating);
    QSignalSpy pageChanged(m_process->applicationWindow(), &MApplicationWindow::pageChanged);
    AccountsUI::clearShownInfoBanners();
    m_context->checkAndValidate();
    // Counted without waiting, because checkAndValidate() emits the signal before it returns. The
    // wait after it has to time out: a progress page coming up would change the page.
    QCOMPARE(validating.count(), 1);
    QVERIFY(!pageChanged.wait(300));

    QGraphicsItem *focusBefore = focusItem();
    m_context->reportValidationFailure(QStringLiteral("QuiboNameInUse"));
    Q_EMIT m_context->sessionError();
    Q_EMIT m_context->credentialStored(true);
    QVERIFY(!pageChanged.wait(300));
    QCOMPARE(m_ui->currentPage(), m_page.data());
    QCOMPARE(shownBannerTexts(), QStringList());
    for (int i = 0; i < typed.size(); ++i)
        QCOMPARE(field(Field(i))->text(), typed.at(i));
    QCOMPARE(focusItem(), focusBefore);
    // Searches the scene itself, so a progress page that was made but never became the current
    // page would be found as well.
    QVERIFY(itemsOf<ProgressIndicatorPage>(m_ui->scene()).isEmpty());
}

void TestRegistrationPage::progressFollowsTheSetupContext_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("credentials stored") << "stored";
    QTest::newRow("credentials not stored") << "not stored";
    QTest::newRow("network session error") << "session";
}

void TestRegistrationPage::progressFollowsTheSetupContext()
{
    QFETCH(QString, ending);
    m_widget->setRegistrationFlag(true);
    ProgressIndicatorPage *first = nullptr;
    // The second round shows that the page is ready for another attempt after each kind of ending,
    // and that the progress page is reused instead of piling up.
    for (int round = 0; round < 2; ++round) {
        Q_EMIT m_context->validating();
        auto *progress = m_ui->waitForWindow<ProgressIndicatorPage>();
        QVERIFY2(progress, qPrintable(m_ui->lastError()));
        if (!first)
            first = progress;
        // Shown again, the same page.
        QCOMPARE(progress, first);
        QVERIFY(m_ui->find<MButton>(trId("qtn_comm_cancel")));
        if (ending == QLatin1String("stored"))
            Q_EMIT m_context->credentialStored(true);
        else if (ending == QLatin1String("not stored"))
            Q_EMIT m_context->credentialStored(false);
        else
            Q_EMIT m_context->sessionError();
        UI_TRY_COMPARE(progress->sceneWindowState(), MSceneWindow::Disappeared);
        QCOMPARE(m_ui->currentPage(), m_page.data());
    }
    // The progress page only closes. Even a failed store or a session error brings no banner from
    // the registration page.
    QCOMPARE(shownBannerTexts(), QStringList());
}

void TestRegistrationPage::stop_data()
{
    QTest::addColumn<bool>("inRoundTrip");
    // In this row the late session from init() stays in force, so the registration is stopped
    // before it reaches the service.
    QTest::newRow("while the network comes up") << false;
    QTest::newRow("while the service answers") << true;
}

void TestRegistrationPage::stop()
{
    QFETCH(bool, inRoundTrip);
    if (inRoundTrip) {
        NetworkSessionManager::setBehaviour(NetworkSessionManager::Ready);
        // Faults are kept by the service, outside this process, so one left by an earlier test has
        // to go before a new one is set.
        QVERIFY(controlService(QStringLiteral("ClearFaults"), {}));
        // The service takes its time over the registration.
        QVERIFY(controlService(QStringLiteral("SetFault"),
                               {QStringLiteral("Connect"), QString(), QString(), 2500u, 1}));
    }
    connect(m_page.data(), &QuiboAccountRegistrationPage::registerCredentialsVerified, this,
            &TestRegistrationPage::startRegistration);
    FILL({"Stop Per", "stop.per", "Fresh-Pass-9", "Fresh-Pass-9", "stop@example.org"});
    QSignalSpy validated(m_context, &AccountsUI::AbstractSetupContext::validated);
    QSignalSpy errors(m_context, &AccountsUI::AbstractSetupContext::error);
    UI_VERIFY(*m_ui, click(toolBarButton("qtn_quib_register_button")));
    auto *progress = m_ui->waitForWindow<ProgressIndicatorPage>();
    QVERIFY2(progress, qPrintable(m_ui->lastError()));
    // Makes sure the registration has really reached the service. Stopping any earlier would only
    // repeat the first row.
    if (inRoundTrip)
        QVERIFY(connectionsBecome(false));

    AccountsUI::clearShownInfoBanners();
    UI_VERIFY(*m_ui, click(m_ui->find<MButton>(trId("qtn_comm_cancel"))));
    UI_TRY_COMPARE(progress->sceneWindowState(), MSceneWindow::Disappeared);
    QCOMPARE(m_ui->currentPage(), m_page.data());
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(1).toString(), QString());

    // The registration does not finish behind the user's back.
    QVERIFY(!validated.wait(inRoundTrip ? 3500 : 500));
    // Still the one error from the stop: nothing is reported later either. The wait before this is
    // 3500 ms in the slow case, longer than the 2500 handed to SetFault, so a late answer would
    // have had time to arrive.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(shownBannerTexts(), QStringList());
    // The stopped attempt must not leave its connection open at the service.
    if (inRoundTrip)
        QVERIFY(connectionsBecome(true));
}

void TestRegistrationPage::cancelClearsAndCloses()
{
    FILL({"Ann Berg", "ann.new", "Fresh-Pass-9", "Fresh-Pass-9", "ann@example.org"});
    // Set up before the click, because the page may already be gone by the time the click returns.
    QSignalSpy disappeared(m_page.data(), &MSceneWindow::disappeared);
    AccountsUI::clearShownInfoBanners();
    UI_VERIFY(*m_ui, click(toolBarButton("qtn_comm_cancel")));
    QVERIFY(waitForCount(disappeared, 1));
    QCOMPARE(disappeared.count(), 1);
    QVERIFY(m_page); // kept for the next time
    QCOMPARE(m_page->fullName(), QString());
    QCOMPARE(m_page->quiboName(), QString());
    QCOMPARE(m_page->password(), QString());
    QCOMPARE(m_page->email(), QString());
    QCOMPARE(shownBannerTexts(), QStringList());

    // Shown again, it starts empty.
    m_page->appear(m_ui->scene(), MSceneWindow::KeepWhenDone);
    // It is the same object as before, so m_fields still points at its fields and needs no refill.
    QCOMPARE(m_ui->waitForWindow<QuiboAccountRegistrationPage>(), m_page.data());
    for (MTextEdit *edit : m_fields)
        QCOMPARE(edit->text(), QString());
    UI_VERIFY(*m_ui, click(toolBarButton("qtn_quib_register_button")));
    // The same message as for a page that was never filled in, so nothing of the old entries has
    // survived inside the page.
    QCOMPARE(shownBannerTexts(), QStringList{trId("qtn_comm_empty_fields")});
}

// Against the local service

void TestRegistrationPage::successfulRegistrationIsStored()
{
    // Replaces the late session from init(), so that the validation gets through to the service.
    NetworkSessionManager::setBehaviour(NetworkSessionManager::Ready);
    connect(m_page.data(), &QuiboAccountRegistrationPage::registerCredentialsVerified, this,
            &TestRegistrationPage::startRegistration);
    FILL({"Fresh Person", "fresh.person", "Fresh-Pass-9", "Fresh-Pass-9", "fresh@example.org"});
    // The spies are in place before the click, as the signals may come while the driver is still
    // waiting for the progress page.
    QSignalSpy validated(m_context, &AccountsUI::AbstractSetupContext::validated);
    QSignalSpy stored(m_context, &AccountsUI::AbstractSetupContext::stored);
    QSignalSpy credentials(m_context, &QuiboAccountSetupContext::credentialStored);
    UI_VERIFY(*m_ui, click(toolBarButton("qtn_quib_register_button")));
    auto *progress = m_ui->waitForWindow<ProgressIndicatorPage>();
    QVERIFY2(progress, qPrintable(m_ui->lastError()));

    // QSignalSpy::wait() only notices signals that come after it is called. Without looking at the
    // count first, a signal that had already arrived would make it run into its time limit and
    // fail.
    QVERIFY(validated.count() == 1 || validated.wait(30000));
    // The framework stores a validated new account.
    QVERIFY(stored.count() == 1 || stored.wait(30000));
    QCOMPARE(credentials.count(), 1);
    QCOMPARE(credentials.first().at(0).toBool(), true);
    UI_TRY_COMPARE(progress->sceneWindowState(), MSceneWindow::Disappeared);
    QCOMPARE(shownBannerTexts(), QStringList());

    Accounts::Account *account = m_context->account();
    // An invalid service selects the account's global settings; the user name is read from there
    // and not from the settings of a single service.
    account->selectService(Accounts::Service());
    QCOMPARE(account->valueAsString(QStringLiteral("username")), QStringLiteral("fresh.person"));
    // The sign-in entries are left alone.
    QCOMPARE(m_widget->model()->username(), QString());
    QCOMPARE(m_widget->model()->password(), QString());
}

void TestRegistrationPage::serviceRefusals_data()
{
    // The entries in these rows pass the page's own checks: name, password and e-mail are given,
    // the retype matches, and the full name may be empty. So it is the service that refuses them,
    // and the page has to find the right text for its answer.
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("textId");
    QTest::addColumn<QString>("ruleId"); // the rule told after it, if any
    QTest::addColumn<Field>("focus");

    QTest::newRow("name taken") << QStringList{"", "demo.user", "Fresh-Pass-9", "Fresh-Pass-9", "d@example.org"}
                                << "qtn_quib_name_unavailable" << "" << QuiboName;
    QTest::newRow("name starts with a digit")
        << QStringList{"", "1ann", "Fresh-Pass-9", "Fresh-Pass-9", "d@example.org"}
        << "qtn_quib_username_with_invalid_prefix" << "qtn_quib_name_rule_start" << QuiboName;
    // Name and password differ only in letter case, and the service still takes them as the same.
    QTest::newRow("password same as the name")
        << QStringList{"", "same.name", "Same.Name", "Same.Name", "s@example.org"} << "qtn_comm_cred_not_same"
        << "" << Password;
    QTest::newRow("common password") << QStringList{"", "common.pw", "password1", "password1", "c@example.org"}
                                     << "qtn_comm_cred_too_simple" << "" << Password;
    QTest::newRow("e-mail without a domain")
        << QStringList{"", "no.domain", "Fresh-Pass-9", "Fresh-Pass-9", "nodomain@"} << "qtn_comm_invalid_chars"
        << "qtn_quib_email_rule" << Email;
}

void TestRegistrationPage::serviceRefusals()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, textId);
    QFETCH(QString, ruleId);
    QFETCH(Field, focus);

    NetworkSessionManager::setBehaviour(NetworkSessionManager::Ready);
    QVERIFY(controlService(QStringLiteral("ClearFaults"), {}));
    connect(m_page.data(), &QuiboAccountRegistrationPage::registerCredentialsVerified, this,
            &TestRegistrationPage::startRegistration);
    FILL(typed);
    QSignalSpy failed(m_context, &QuiboAccountSetupContext::authenticationFailed);
    QSignalSpy validated(m_context, &AccountsUI::AbstractSetupContext::validated);
    AccountsUI::clearShownInfoBanners();
    UI_VERIFY(*m_ui, click(toolBarButton("qtn_quib_register_button")));
    auto *progress = m_ui->waitForWindow<ProgressIndicatorPage>();
    QVERIFY2(progress, qPrintable(m_ui->lastError()));

    QVERIFY(failed.count() == 1 || failed.wait(30000));
    QCOMPARE(validated.count(), 0);
    UI_TRY_COMPARE(progress->sceneWindowState(), MSceneWindow::Disappeared);
    // The rule is part of the same banner, after a blank, just as for the failures that
    // registrationErrors() reports by hand.
    QCOMPARE(shownBannerTexts(),
             QStringList{ruleId.isEmpty() ? trId(textId) : trId(textId) + QLatin1Char(' ') + trId(ruleId)});
    QCOMPARE(field(focus)->text(), QString());
    QCOMPARE(focusItem(), field(focus));
}

// Looks

void TestRegistrationPage::layoutDirection_data()
{
    QTest::addColumn<QString>("catalogue"); // empty: English
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("English") << "" << false;
    QTest::newRow("Hebrew") << "quibo_he" << true;
}

void TestRegistrationPage::layoutDirection()
{
    QFETCH(QString, catalogue);
    QFETCH(bool, rightToLeft);

    QTranslator translator;
    if (!catalogue.isEmpty()) {
        QVERIFY(translator.load(catalogue, QStringLiteral(QUIBO_TEST_TRANSLATIONS_DIR)));
        // Qt asks the translator installed last first, so this catalogue comes before the English
        // texts for as long as it is installed.
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    // The direction is taken when the content is built.
    m_page = showPage();
    // Looked up while the translator is still installed, because the label is searched for by this
    // text after the translator has been removed.
    const QString fullNameLabel = qtTrId("qtn_quib_fullname");
    // Removed before the first check that can end the test, so the later id lookups use the
    // English catalogues again.
    QCoreApplication::removeTranslator(&translator);
    QVERIFY(m_page);
    // init() collected the fields of the first page. Without a new list the typing below would go
    // to that page instead of the one just built.
    m_fields = fieldsOf(m_page);

    QCOMPARE(m_page->layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    auto *label = m_ui->find<MLabel>(fullNameLabel);
    QVERIFY(label);
    auto *labelView = qobject_cast<const MLabelView *>(label->view());
    QVERIFY(labelView);
    // Compares the middle of the text with the middle of the label. In a label 400 wide, a text
    // from 0 to 100 gives 50 > 200, false; one from 300 to 400 gives 350 > 200, true, as right to
    // left expects.
    const QRectF text = labelView->textRect();
    // Field labels start where the reader starts.
    QCOMPARE(text.center().x() > label->rect().center().x(), rightToLeft);

    // The header is a logo and keeps its order.
    const QList<QuiboHeaderItem *> headers = itemsOf<QuiboHeaderItem>(m_page.data());
    QCOMPARE(headers.size(), 1);
    QuiboHeaderItem *header = headers.first();
    QCOMPARE(header->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(header->title(), trId("qtn_quib_new_quibo_account"));
    // The image has to stand left of the title in both directions; in the right-to-left row this
    // shows that the header is not mirrored with the rest of the page.
    QVERIFY(header->imageWidget()->sceneBoundingRect().center().x()
            < header->titleLabelWidget()->sceneBoundingRect().center().x());
    FILL({"", "ann.new", "", "", ""});
    snap(rightToLeft ? QStringLiteral("registration-rtl") : QStringLiteral("registration-ltr"));

}

void TestRegistrationPage::screenshots()
{
    snap(QStringLiteral("registration-empty"));
    FILL({"Ann Berg", "ann.new", "Fresh-Pass-9", "Fresh-Pass-9", "ann@example.org"});
    snap(QStringLiteral("registration-filled"));

    connect(m_page.data(), &QuiboAccountRegistrationPage::registerCredentialsVerified, this,
            &TestRegistrationPage::startRegistration);
    UI_VERIFY(*m_ui, click(toolBarButton("qtn_quib_register_button")));
    QVERIFY(m_ui->waitForWindow<ProgressIndicatorPage>());
    snap(QStringLiteral("registration-progress"));
    // Stands in for the service's answer, which cannot come while the session is late. This error
    // has no rule added to it, so the banner text is the translated id alone.
    m_context->reportValidationFailure(QStringLiteral("password_same_as_username"));
    // Waits until the banner is on screen, or the picture could be taken before it shows.
    UI_TRY_VERIFY(m_ui->bannerTexts().contains(trId("qtn_comm_cred_not_same")));
    snap(QStringLiteral("registration-error"));
}

// Makes the application object and runs the slots. The class sits in a source file, so the
// generated meta-object code has to be included after it.
QTEST_MAIN(TestRegistrationPage)
#include "tst_registrationpage.moc"
