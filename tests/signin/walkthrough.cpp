// Walks through the sign-in and registration pages as a user would, against
// the local service, and saves a picture of every page and state:
//
//   quibo-walkthrough [DIRECTORY]     (default: ./walkthrough)
//
// Run it inside the private session with the service's control object on
// (scripts/walkthrough.sh does). Each picture is named after its state.
#include "accountsfixture.h"
#include "signinfixture.h"
#include "uidriver.h"
#include "walkthroughlog.h"

#include "progressindicatorpage.h"
#include "quiboaccountregistrationpage.h"
#include "quiboaccountwidget.h"
#include "termsofservicepage.h"

#include "infobanner.h"
#include "networksessionmanager.h"

#include "mapplicationwindow.h"
#include "minfobanner.h"
#include "minputmethodstate.h"
#include "mlabel.h"
#include "mmessagebox.h"
#include "mscenemanager.h"

#include <QApplication>
#include <QDBusConnection>
#include <TelepathyQt/Types>

#include <QDBusMessage>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using AccountsUI::NetworkSessionManager;

namespace {

// Plays a fixed list of scenes, each on a sign-in page of its own, and saves pictures along the
// way. A scene drives the page through the run's UiDriver, passes the result of its steps to
// check() and calls shot() once a state is on screen. The service is steered over D-Bus by
// control(), and scenes that set a fault or register an account put it back with resetService().
// The network session is shared by the scenes and is Ready except while signInPages() holds it
// back for the progress picture.
int argCount = 1;
char arg0[] = "quiboplugin";
char *args[] = {arg0, nullptr};
using Walkthrough::check;

// Calls a method of the service's control object and waits up to 20 seconds for the reply. An
// error reply, which is also how QtDBus reports a timeout, is printed and returned as false. The
// callers here don't look at the result, so the printed line is the hint when a later banner fails
// to come.
bool control(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Telepathy.ConnectionManager.zephra"), QStringLiteral("/org/quibo/zephra/Control"),
        QStringLiteral("org.quibo.zephra.Control"), method);
    // The type held by a QVariant decides the D-Bus type that is sent, so callers have to pass
    // exactly the types the method expects.
    call.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 20000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "control %s: %s\n", qPrintable(method), qPrintable(reply.errorMessage()));
        return false;
    }
    return true;
}

// Lifts injected faults first, then resets the service with the seed named in the environment.
// Scenes call it at their start as well as at their end, so they don't depend on how the one
// before finished.
void resetService()
{
    control(QStringLiteral("ClearFaults"), {});
    control(QStringLiteral("Reset"), {qEnvironmentVariable("QUIBO_SERVICE_SEED")});
}

void shot(SignInRun &run, const QString &name)
{
    Walkthrough::shot(*run.ui, name);
}

// The orientation is the process's: turn back before the window goes.
struct Landscape {
    // Null makes the destructor do nothing. The pointer is not owned and must outlive this object,
    // so a Landscape is declared after the unique_ptr that holds the run: locals are destroyed in
    // reverse order, and the window is turned back while it still exists.
    SignInRun *run = nullptr;
    ~Landscape()
    {
        if (run)
            run->window->setOrientationAngle(M::Angle0);
    }
};

// Opens a page for one scene and returns null if that fails, in which case the scene gives up.
// Passing false for clearAccounts keeps accounts the caller has just created. A failed turn to
// portrait is reported, but the run is still returned.
std::unique_ptr<SignInRun> openPage(bool portrait = false, bool clearAccounts = true)
{
    if (clearAccounts)
        AccountsFixture::clear();
    AccountsUI::clearShownInfoBanners();
    MInputMethodState::instance()->closeSoftwareInputPanel();
    std::unique_ptr<SignInRun> run(new SignInRun(argCount, args));
    if (!check(run->open(), QStringLiteral("opening the sign-in page")))
        return nullptr;
    if (portrait) {
        run->window->setOrientationAngle(M::Angle90);
        // The scene changes its orientation some time after the window was told to turn, so
        // pictures have to wait for it.
        check(waitForUi([&] { return run->ui->sceneManager()->orientation() == M::Portrait; }, 2000),
              QStringLiteral("turning to portrait"));
    }
    return run;
}

// Taps the banners away, so that each picture shows only its own.
void dismissBanners(SignInRun &run)
{
    for (MInfoBanner *banner : run.ui->findAll<MInfoBanner>())
        run.ui->click(banner);
    // Waits until none is left, as a banner on its way out would get into the next picture and
    // could also satisfy a wait for the same text.
    check(waitForUi([&] { return run.ui->bannerTexts().isEmpty(); }, 5000), QStringLiteral("tapping banners away"));
}

// Looks for the text among the banners shown, so others may be up as well. The limit is generous
// because some of these banners come after an answer from the service.
bool waitForBanner(SignInRun &run, const QString &text)
{
    return waitForUi([&] { return run.ui->bannerTexts().contains(text); }, 30000);
}

// Runs once for each orientation, with the orientation added to the picture names so the second
// pass doesn't overwrite the first.
void signInPages(bool portrait)
{
    const QString o = portrait ? QStringLiteral("-portrait") : QStringLiteral("-landscape");
    std::unique_ptr<SignInRun> run = openPage(portrait);
    if (!run)
        return;
    Landscape turnBack{run.get()};
    UiDriver &ui = *run->ui;
    shot(*run, QStringLiteral("01-signin-empty") + o);
    check(ui.type(run->nameEdit(), QStringLiteral("demo.user")), QStringLiteral("typing the name"), &ui);
    shot(*run, QStringLiteral("02-signin-typing-name") + o);
    // Return takes the focus from the name to the password, the way a keyboard user would get
    // there.
    check(ui.pressReturn() && ui.type(run->passwordEdit(), QStringLiteral("Quibo-Demo-1")),
          QStringLiteral("typing the password"), &ui);
    shot(*run, QStringLiteral("03-signin-filled-keyboard") + o);
    MInputMethodState::instance()->closeSoftwareInputPanel();
    // With the panel closed and the focus gone, picture 04 shows the filled page by itself, unlike
    // 03.
    run->passwordEdit()->clearFocus();
    shot(*run, QStringLiteral("04-signin-filled") + o);

    // Progress: the network session is held back so the page stays.
    NetworkSessionManager::setBehaviour(NetworkSessionManager::Late, 600000);
    check(ui.click(run->signInButton()), QStringLiteral("signing in"), &ui);
    check(ui.waitForWindow<ProgressIndicatorPage>() != nullptr, QStringLiteral("the progress page"), &ui);
    shot(*run, QStringLiteral("05-progress") + o);
    // The setting is shared by the whole process. Left at Late, the sign-ins of the later scenes
    // would not get past the progress page.
    NetworkSessionManager::setBehaviour(NetworkSessionManager::Ready);
}

// Provokes three refusals in a row on one page: no password, a wrong password, and a service that
// can't connect. Banners are tapped away in between.
void signInBanners()
{
    resetService();
    std::unique_ptr<SignInRun> run = openPage();
    if (!run)
        return;
    UiDriver &ui = *run->ui;
    // Return in an empty password field.
    check(ui.type(run->nameEdit(), QStringLiteral("demo.user")) && ui.pressReturn() && ui.pressReturn(),
          QStringLiteral("signing in without a password"), &ui);
    check(waitForBanner(*run, qtTrId("qtn_acc_fill_in_password_infobanner")), QStringLiteral("empty password banner"));
    shot(*run, QStringLiteral("06-banner-empty-password"));
    dismissBanners(*run);

    check(ui.type(run->passwordEdit(), QStringLiteral("not-the-password")) && run->reveal(run->signInButton())
              && ui.click(run->signInButton()),
          QStringLiteral("signing in with a wrong password"), &ui);
    check(waitForBanner(*run, qtTrId("qtn_acc_auth_failed_infobanner")), QStringLiteral("authentication banner"));
    shot(*run, QStringLiteral("07-banner-authentication-failed"));
    dismissBanners(*run);

    // The literals' types matter: 0u travels as an unsigned D-Bus integer and -1 as a signed one.
    control(QStringLiteral("SetFault"), {QStringLiteral("Connect"), QStringLiteral("org.freedesktop.Telepathy.Error.NetworkError"),
                                         QStringLiteral("walkthrough"), 0u, -1});
    // Typed straight into the field, with no erasing: the failed authentication before has already
    // emptied it.
    check(ui.type(run->passwordEdit(), QStringLiteral("Quibo-Demo-1")) && run->reveal(run->signInButton())
              && ui.click(run->signInButton()),
          QStringLiteral("signing in while the service fails"), &ui);
    // The translation has a placeholder for the service's name, which has to be filled in the same
    // way for the texts to match.
    check(waitForBanner(*run, qtTrId("qtn_acc_conn_to_service_fail").arg(qtTrId("qtn_quib_quibo"))),
          QStringLiteral("connection banner"));
    shot(*run, QStringLiteral("08-banner-connection-failed"));
    // Lifts the Connect fault, which would otherwise hit the scenes that follow.
    resetService();
}

// Goes from the link through the terms to the registration form. In landscape it continues with
// refusals by the page and the service, and a registration that is stopped.
void registrationPages(bool portrait)
{
    const QString o = portrait ? QStringLiteral("-portrait") : QStringLiteral("-landscape");
    resetService();
    std::unique_ptr<SignInRun> run = openPage(portrait);
    if (!run)
        return;
    Landscape turnBack{run.get()};
    UiDriver &ui = *run->ui;
    MLabel *link = nullptr;
    for (MLabel *l : itemsBelow<MLabel>(run->widget)) {
        if (l->text() == qtTrId("qtn_acc_login_register_here"))
            link = l;
    }
    check(run->reveal(link), QStringLiteral("scrolling to the registration link"));
    shot(*run, QStringLiteral("09-signin-scrolled") + o);
    check(ui.click(link), QStringLiteral("the registration link"), &ui);
    check(ui.waitForWindow<TermsOfServicePage>() != nullptr, QStringLiteral("the terms page"), &ui);
    shot(*run, QStringLiteral("10-terms") + o);
    check(ui.click(qtTrId("qtn_quib_tos_accept")), QStringLiteral("accepting the terms"), &ui);
    QuiboAccountRegistrationPage *page = ui.waitForWindow<QuiboAccountRegistrationPage>();
    if (!check(page != nullptr, QStringLiteral("the registration page"), &ui))
        return;
    shot(*run, QStringLiteral("11-registration-empty") + o);
    // Portrait ends with the empty form; the exchanges with the service are played in landscape
    // alone. On this return turnBack goes first and turns the window back, then the run is
    // destroyed.
    if (portrait)
        return;

    check(ui.click(qtTrId("qtn_quib_register_button")), QStringLiteral("registering with nothing filled in"), &ui);
    check(waitForBanner(*run, qtTrId("qtn_comm_empty_fields")), QStringLiteral("empty fields banner"));
    shot(*run, QStringLiteral("12-registration-empty-fields"));
    dismissBanners(*run);

    // A name that is taken: the service refuses it.
    check(run->fillRegistration(page, {"Demo Again", "demo.user", "Fresh-Pass-7", "Fresh-Pass-7", "again@quibo.example"}),
          QStringLiteral("filling in the registration"));
    shot(*run, QStringLiteral("13-registration-filled"));
    check(ui.click(qtTrId("qtn_quib_register_button")), QStringLiteral("registering a taken name"), &ui);
    check(waitForBanner(*run, qtTrId("qtn_quib_name_unavailable")), QStringLiteral("name taken banner"));
    shot(*run, QStringLiteral("14-registration-name-taken"));
    dismissBanners(*run);

    // A password the service finds too simple: the rule comes with the refusal.
    QList<MTextEdit *> edits = itemsBelow<MTextEdit>(page);
    // Sorted from top to bottom, so the indexes follow the form: 0 full name, 1 name, 2 password,
    // 3 retyped password, 4 e-mail.
    std::sort(edits.begin(), edits.end(), [](MTextEdit *a, MTextEdit *b) { return a->scenePos().y() < b->scenePos().y(); });
    // The size is checked first, so at() isn't reached with an index the list doesn't have. Fields
    // 2 and 3 are the two passwords.
    check(edits.size() == 5 && run->erase(edits.at(2)) && run->erase(edits.at(3))
              && run->fillRegistration(page, {"", "walk.rule", "allsmallletters", "allsmallletters", ""}),
          QStringLiteral("a simple password"));
    check(ui.click(qtTrId("qtn_quib_register_button")), QStringLiteral("registering a simple password"), &ui);
    // The refusal and the rule arrive as one banner, joined by a single space, so both texts are
    // needed to match it.
    check(waitForBanner(*run, qtTrId("qtn_comm_cred_too_simple") + QLatin1Char(' ') + qtTrId("qtn_quib_password_rule_mix")),
          QStringLiteral("password rule banner"));
    shot(*run, QStringLiteral("14b-registration-password-rule"));
    dismissBanners(*run);

    // Progress of a registration that takes its time.
    control(QStringLiteral("SetFault"), {QStringLiteral("Connect"), QString(), QString(), 60000u, -1});
    check(run->erase(edits.at(1)) && run->fillRegistration(page, {"", "walk.through", "Fresh-Pass-7", "Fresh-Pass-7", ""}),
          QStringLiteral("a new name"));
    check(ui.click(qtTrId("qtn_quib_register_button")), QStringLiteral("registering a new name"), &ui);
    check(ui.waitForWindow<ProgressIndicatorPage>() != nullptr, QStringLiteral("the registration progress"), &ui);
    shot(*run, QStringLiteral("15-registration-progress"));
    // Stopped from the progress page while the service is still slow; the fault is lifted
    // afterwards.
    check(ui.click(qtTrId("qtn_comm_cancel")), QStringLiteral("stopping the registration"), &ui);
    resetService();
}

// A sign-in and a registration that go through: the word before the end.
void completed()
{
    // Starts from the seeded service, which has to know demo.user for the first half and must not
    // know walter.walk yet for the second.
    resetService();
    {
        // The inner block ends the first run before the second page is opened.
        std::unique_ptr<SignInRun> run = openPage();
        if (!run)
            return;
        UiDriver &ui = *run->ui;
        check(ui.type(run->nameEdit(), QStringLiteral("demo.user")) && ui.type(run->passwordEdit(), QStringLiteral("Quibo-Demo-1"))
                  && ui.pressReturn(),
              QStringLiteral("signing in"), &ui);
        // The name goes into the placeholder of the text, so the banner has to mention the account
        // that was typed.
        check(waitForBanner(*run, qtTrId("qtn_quib_signed_in_as").arg(QStringLiteral("demo.user"))),
              QStringLiteral("the signed-in banner"));
        shot(*run, QStringLiteral("17-signed-in"));
    }
    std::unique_ptr<SignInRun> run = openPage();
    if (!run)
        return;
    UiDriver &ui = *run->ui;
    MLabel *link = nullptr;
    for (MLabel *l : itemsBelow<MLabel>(run->widget)) {
        if (l->text() == qtTrId("qtn_acc_login_register_here"))
            link = l;
    }
    // Short-circuits at the first step that fails, so one check covers the whole way to the
    // registration page.
    check(run->reveal(link) && ui.click(link) && ui.waitForWindow<TermsOfServicePage>()
              && ui.click(qtTrId("qtn_quib_tos_accept")),
          QStringLiteral("to the registration page"), &ui);
    QuiboAccountRegistrationPage *page = ui.waitForWindow<QuiboAccountRegistrationPage>();
    if (!check(page != nullptr, QStringLiteral("the registration page"), &ui))
        return;
    check(run->fillRegistration(page, {"Walter Walk", "walter.walk", "Walk-Pass-12", "Walk-Pass-12", "walter@quibo.example"}),
          QStringLiteral("filling in a new account"));
    check(ui.click(qtTrId("qtn_quib_register_button")), QStringLiteral("registering"), &ui);
    check(waitForBanner(*run, qtTrId("qtn_quib_account_created").arg(QStringLiteral("walter.walk"))),
          QStringLiteral("the account-created banner"));
    shot(*run, QStringLiteral("18-account-created"));
    // The account registered above is known to the service by now; this puts it back to its seed.
    resetService();
}

// What a keyboard user sees: the focus frame, a selection.
void keyboard()
{
    std::unique_ptr<SignInRun> run = openPage();
    if (!run)
        return;
    UiDriver &ui = *run->ui;
    check(ui.type(run->nameEdit(), QStringLiteral("anna.berg")) && ui.type(run->passwordEdit(), QStringLiteral("Quibo-Demo-1")),
          QStringLiteral("typing"), &ui);
    // The limit of ten steps ends the loop if the button can't be reached by the keyboard, and the
    // check after it then reports this.
    for (int i = 0; i < 10 && !run->signInButton()->hasFocus(); ++i)
        ui.focusNext();
    check(run->signInButton()->hasFocus(), QStringLiteral("Tab to the sign-in button"));
    MInputMethodState::instance()->closeSoftwareInputPanel();
    shot(*run, QStringLiteral("19-signin-keyboard-focus"));
    // End puts the cursor behind the last letter, and four times Shift+Left then selects four
    // characters to the left: in "anna.berg" that is "berg".
    check(ui.click(run->nameEdit()) && ui.pressKey(Qt::Key_End) && ui.pressKey(Qt::Key_Left, Qt::ShiftModifier)
              && ui.pressKey(Qt::Key_Left, Qt::ShiftModifier) && ui.pressKey(Qt::Key_Left, Qt::ShiftModifier)
              && ui.pressKey(Qt::Key_Left, Qt::ShiftModifier),
          QStringLiteral("selecting"), &ui);
    shot(*run, QStringLiteral("20-signin-selection"));
}

// The box for a name that has an account already, opened by a click; and a
// legal page with no browser to open it.
void boxes()
{
    AccountsFixture::clear();
    AccountsFixture::createAccount(QStringLiteral("quibo"), QStringLiteral("demo.user"), false);
    // The second argument keeps the account created just above; with the default, openPage() would
    // clear it and no box would come up.
    std::unique_ptr<SignInRun> run = openPage(false, false);
    if (!run)
        return;
    UiDriver &ui = *run->ui;
    check(ui.type(run->nameEdit(), QStringLiteral("demo.user")) && ui.type(run->passwordEdit(), QStringLiteral("Quibo-Demo-1")),
          QStringLiteral("typing a known name"), &ui);
    // The click on the button doesn't return while the box is open, so the picture and the answer
    // are made from this timer, inside the box's own loop.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<MMessageBox *>(ui.modalWindow());
        if (!box || box->sceneWindowState() != MSceneWindow::Appeared)
            return;
        // Stopped first, so a tick that arrives while the picture is taken or the button is
        // clicked can't start this a second time.
        poll.stop();
        shot(*run, QStringLiteral("21-account-exists"));
        check(ui.click(qtTrId("qtn_comm_cancel")), QStringLiteral("answering the box with one click"), &ui);
        // If the click had no effect, the box is closed here; otherwise its loop would keep the
        // walkthrough waiting.
        if (box->sceneWindowState() == MSceneWindow::Appeared)
            box->reject();
    });
    // Started ahead of the click, which blocks until the box is gone.
    poll.start();
    check(ui.click(run->signInButton()), QStringLiteral("signing in with a known name"), &ui);
    AccountsFixture::clear();

    std::unique_ptr<SignInRun> terms = openPage();
    if (!terms)
        return;
    UiDriver &tui = *terms->ui;
    MLabel *link = nullptr;
    for (MLabel *l : itemsBelow<MLabel>(terms->widget)) {
        if (l->text() == qtTrId("qtn_acc_login_register_here"))
            link = l;
    }
    // Clicking the terms link asks for a web page. With no browser to take it, the address is
    // expected in a banner, whose text isn't compared here.
    check(terms->reveal(link) && tui.click(link) && tui.waitForWindow<TermsOfServicePage>()
              && tui.click(qtTrId("qtn_quib_tos")),
          QStringLiteral("opening the terms with no browser"), &tui);
    check(waitForUi([&] { return !tui.bannerTexts().isEmpty(); }, 5000), QStringLiteral("the address banner"));
    shot(*terms, QStringLiteral("22-terms-no-browser"));
}

void rightToLeft()
{
    const QString hebrewName = QString::fromUtf8("\xd7\xa9\xd7\x9d \xd7\xa7\xd7\x95\xd7\x95\xd7\x99\xd7\x91\xd7\x95");
    // Declared before the run, so it is there when the page is built and is destroyed after the
    // page.
    TestCatalogue catalogue({{QStringLiteral("qtn_quib_username"), hebrewName}});
    std::unique_ptr<SignInRun> run = openPage();
    if (!run)
        return;
    shot(*run, QStringLiteral("16-signin-right-to-left"));
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object and the first window are created.
    qputenv("M_NO_ANIMATIONS", "1");
    QApplication app(argc, argv);
    // Makes the Telepathy types known to Qt's type system and QtDBus, which has to happen before
    // they are used in D-Bus calls.
    Tp::registerTypes(); // as the program's main() does
    if (!Walkthrough::start(QStringLiteral("walkthrough"), argc, argv))
        return 2;
    // Exit code 2 stands for a walkthrough that could not start. Once the scenes have run, the
    // code comes from Walkthrough::finish().
    if (!AccountsFixture::setUp()) {
        std::fprintf(stderr, "walkthrough: run me inside scripts/private-session\n");
        return 2;
    }
    installEnglish();
    // Unlike in the tests of the sign-in page, sign-ins here are meant to reach the service, so
    // the session has to come up.
    NetworkSessionManager::setBehaviour(NetworkSessionManager::Ready);

    signInPages(false);
    signInPages(true);
    signInBanners();
    registrationPages(false);
    registrationPages(true);
    rightToLeft();
    completed();
    keyboard();
    boxes();

    return Walkthrough::finish();
}
