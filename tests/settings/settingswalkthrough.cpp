// Walks through the settings of the demo account as a user would, against
// the local service, and saves a picture of every page and state:
//
//   quibo-settings-walkthrough [DIRECTORY]     (default: ./walkthrough)
//
// Run it inside the private session with the service's control object on
// (scripts/walkthrough.sh does, after the sign-in pictures).
#include "accountsfixture.h"
#include "settingsfixture.h"
#include "signinfixture.h"
#include "uidriver.h"
#include "walkthroughlog.h"
#include "zephraclient.h"

#include "blockedcontactspage.h"
#include "callforwardingitem.h"
#include "drilldownitem.h"
#include "quiboaccounteditwidget.h"
#include "quiboaccounteditwidgetmodel.h"
#include "quiboaccounteditwidgetview.h"
#include "quibocallforwardingsheet.h"
#include "editprofilepage.h"
#include "gallery/gallerygridpage.h"
#include "gallery/gallerymodel.h"

#include "mapplicationwindow.h"
#include "mbasicsheetheader.h"
#include "mbutton.h"
#include "mcombobox.h"
#include "minfobanner.h"
#include "minputmethodstate.h"
#include "mmessagebox.h"
#include "msheet.h"
#include "mscenemanager.h"
#include "mtextedit.h"

#include <QApplication>
#include <QTest>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QTest>

#include <cstdio>

using namespace SettingsTest;

namespace {

// SettingsRun takes argc by reference and argv as char **, so these have to be writable variables
// that outlive the run. At namespace scope they serve each run this program makes, with the
// closing null that main's own argv has.
int argCount = 1;
char arg0[] = "quiboplugin";
char *args[] = {arg0, nullptr};
using Walkthrough::check;

void shot(SettingsRun &run, const QString &name)
{
    Walkthrough::shot(*run.ui, name);
}

// Taps the banners present at the moment of the call, then waits up to 5 s for their texts to go.
// A banner that comes up after the search is not tapped and has to leave by itself in that time.
void dismissBanners(SettingsRun &run)
{
    for (MInfoBanner *banner : run.ui->findAll<MInfoBanner>())
        run.ui->click(banner);
    check(waitForUi([&] { return run.ui->bannerTexts().isEmpty(); }, 5000), QStringLiteral("tapping banners away"));
}

// The demo account, linked and online, with a forwarding target set.
std::unique_ptr<SettingsRun> openDemo(bool portrait = false, bool online = true)
{
    // The reset comes first because it empties both databases and puts the service back to its
    // demo data, which would undo the forwarding target and the account made below. It also keeps
    // changes made by one scene out of the next.
    resetAll();
    // The input method state is one object for the whole process, so a keyboard panel left open by
    // an earlier scene would still be there in this one's pictures.
    MInputMethodState::instance()->closeSoftwareInputPanel();
    ZephraTest::controlOk(QStringLiteral("SetForwarding"), {QStringLiteral("demo.user"), QStringLiteral("anna.berg")});
    const LinkedAccount demo = createLinkedAccount(QStringLiteral("demo.user"), QStringLiteral("Quibo-Demo-1"));
    // A null result means that the account or the settings could not be opened, and each caller
    // leaves its scene then. Later checks in this function are recorded too, but the run is still
    // returned, so a late value costs one failed check and not the pictures.
    if (!check(demo.account != nullptr, QStringLiteral("making the demo account")))
        return nullptr;
    std::unique_ptr<SettingsRun> run(new SettingsRun(argCount, args));
    if (!check(run->open(demo.account), QStringLiteral("opening the settings")))
        return nullptr;
    // The window exists only once the settings are open. Setting the angle asks for the turn; the
    // scene manager reports portrait when it has happened, and a picture taken before that could
    // show the old layout.
    if (portrait) {
        run->window->setOrientationAngle(M::Angle90);
        check(waitForUi([&] { return run->ui->sceneManager()->orientation() == M::Portrait; }, 2000),
              QStringLiteral("turning to portrait"));
    }
    if (online) {
        check(run->waitUntilOnline(), QStringLiteral("the settings going online"));
        // Every row filled: the last values to arrive are the avatar and the blocked contacts.
        check(waitForUi(
                  [&] {
                      // Contacts, avatar and forwarding are read from the model, the call privacy
                      // and the screen name from their widgets. The five conditions must hold in
                      // the same poll, so a single late value keeps the wait going, up to 20 s.
                      return !run->widget->model()->blockedContacts().isEmpty()
                          && !run->widget->model()->avatarData().isEmpty()
                          && run->view->callPrivacyChoice()->currentIndex() == 1
                          && run->widget->model()->forwardingContact() == QLatin1String("anna.berg")
                          && run->view->screenNameEdit()->text() == QLatin1String("Demo User");
                  },
                  20000),
              QStringLiteral("every row filled"));
    }
    return run;
}

// Turns the window back to angle 0 when the scope ends, by whichever return. With a null run it
// does nothing, which is how the landscape pass uses it.
struct Landscape {
    SettingsRun *run = nullptr;
    ~Landscape()
    {
        if (run)
            run->window->setOrientationAngle(M::Angle0);
    }
};

// Takes the same three pictures for either orientation. The suffix keeps the passes from
// overwriting each other: the first picture is 20-settings-online-top-portrait in one and
// 20-settings-online-top-landscape in the other.
void onlinePages(bool portrait)
{
    const QString o = portrait ? QStringLiteral("-portrait") : QStringLiteral("-landscape");
    std::unique_ptr<SettingsRun> run = openDemo(portrait);
    if (!run)
        return;
    // Declared after the run so that it is destroyed before it, while the window it turns still
    // exists.
    Landscape turnBack{portrait ? run.get() : nullptr};
    QuiboAccountEditWidgetView *view = run->view;
    shot(*run, QStringLiteral("20-settings-online-top") + o);
    run->reveal(view->callPrivacyChoice());
    shot(*run, QStringLiteral("21-settings-online-middle") + o);
    // The help panel is the last row: pan to the end.
    for (int i = 0; i < 3; ++i)
        run->ui->drag(run->ui->currentPage(), QPoint(0, -300));
    shot(*run, QStringLiteral("22-settings-online-bottom") + o);
}

// With the keyboard alone: the frame on a row, a choice list opened by keys,
// and the screen name being typed with the keyboard's strip beside the page's Done.
void keyboard()
{
    std::unique_ptr<SettingsRun> run = openDemo(false);
    if (!run)
        return;
    UiDriver &ui = *run->ui;
    QuiboAccountEditWidgetView *view = run->view;
    check(ui.tabTo(view->editProfileItem()), QStringLiteral("Tab to Edit profile"), &ui);
    shot(*run, QStringLiteral("39-settings-keyboard-row"));
    // The steps depend on each other and stop at the first that fails: Return is pressed only with
    // the focus on the choice, and Down only with the list open.
    check(ui.tabTo(view->imPrivacyChoice()) && ui.pressReturn() && view->imPrivacyChoice()->isPopupVisible()
              && ui.pressKey(Qt::Key_Down),
          QStringLiteral("a choice list by keys"), &ui);
    shot(*run, QStringLiteral("39b-settings-keyboard-choice"));
    // Escape and not Return, so that the move made by Down is not taken as a new choice. The list
    // has to be closed before Tab can go on along the page.
    ui.pressKey(Qt::Key_Escape);
    check(ui.tabTo(view->screenNameEdit()), QStringLiteral("Tab to the screen name"), &ui);
    // Tab only brings the focus to the field. The panel is asked for explicitly, and the wait lets
    // the page settle around it before the picture.
    MInputMethodState::instance()->requestSoftwareInputPanel();
    ui.waitForIdle();
    shot(*run, QStringLiteral("39c-settings-screen-name-keyboard"));
    MInputMethodState::instance()->closeSoftwareInputPanel();
}

// Starts online with the rows filled and then loses the connection, so the pictures are of
// settings that went offline while open, not of settings that never connected.
void offlinePages()
{
    std::unique_ptr<SettingsRun> run = openDemo();
    if (!run)
        return;
    // The service ends the connection from its side, with a network error, while the account's
    // requested presence is left alone. The settings hear of it later, hence the wait that
    // follows.
    ZephraTest::controlOk(QStringLiteral("EndConnections"),
                          {QStringLiteral("org.freedesktop.Telepathy.Error.NetworkError"), 2u});
    check(run->waitUntilOffline(), QStringLiteral("the settings going offline"));
    dismissBanners(*run);
    shot(*run, QStringLiteral("23-settings-offline-top"));
    run->reveal(run->view->callPrivacyChoice());
    shot(*run, QStringLiteral("24-settings-offline-middle"));
    run->reveal(run->view->forwardingItem());
    shot(*run, QStringLiteral("25-settings-offline-forwarding"));
    // A tap on a disabled row says why.
    UiDriver &ui = *run->ui;
    // The row's centre is mapped from scene to view coordinates after the panning, since panning
    // moves the row. The click then goes through the view as a finger's would; no check follows,
    // and the picture records what came of it.
    const QPoint at = ui.view()->mapFromScene(run->view->forwardingItem()->sceneBoundingRect().center());
    QTest::mouseClick(ui.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ui.waitForIdle();
    shot(*run, QStringLiteral("25b-settings-offline-row-tapped"));
}

void forwardingSheet()
{
    std::unique_ptr<SettingsRun> run = openDemo();
    if (!run)
        return;
    UiDriver &ui = *run->ui;
    QuiboAccountEditWidgetView *view = run->view;
    // Empty: the target switched off first, and the sheet opened from the row.
    ZephraTest::controlOk(QStringLiteral("SetForwarding"), {QStringLiteral("demo.user"), QString()});
    // The target is removed at the service and the model learns of it later. Opening the sheet
    // before that could show anna.berg, which openDemo has set, instead of an empty field.
    check(waitForUi([&] { return run->widget->model()->forwardingContact().isEmpty(); }, 10000),
          QStringLiteral("forwarding off"));
    run->reveal(view->forwardingItem());
    check(ui.click(view->forwardingItem()), QStringLiteral("opening the forwarding sheet"), &ui);
    auto *sheet = ui.waitForWindow<QuiboCallForwardingSheet>();
    if (!check(sheet != nullptr, QStringLiteral("the forwarding sheet"), &ui))
        return;
    shot(*run, QStringLiteral("26-forwarding-empty"));
    check(ui.type(sheet->textEdit(), QStringLiteral("+358401112223")), QStringLiteral("typing a number"), &ui);
    shot(*run, QStringLiteral("27-forwarding-filled"));
    check(ui.click(sheet->textEdit()), QStringLiteral("into the field"), &ui);
    // One Backspace for each character typed above: the plus sign and 12 digits make 13. The text
    // and this count have to change together, or digits would be left in front of the short
    // number.
    for (int i = 0; i < 13; ++i)
        ui.pressKey(Qt::Key_Backspace);
    check(ui.type(sheet->textEdit(), QStringLiteral("12")), QStringLiteral("typing a short number"), &ui);
    // The check here covers only the tap on the button. The refusal is the service's answer and
    // arrives later as a banner, which the next line waits for.
    check(ui.click(sheet->header()->positiveButton()), QStringLiteral("saving a number the service refuses"), &ui);
    check(waitForUi([&] { return !ui.bannerTexts().isEmpty(); }, 10000), QStringLiteral("the invalid-number banner"));
    shot(*run, QStringLiteral("28-forwarding-invalid-number"));
}

// The three contacts are put straight into the model, not into the service. openDemo has already
// waited for the service's own list to come in, so its first arrival cannot replace them. Two are
// tapped and lena.fischer is left, so the picture has both kinds of row.
void blockedContacts()
{
    std::unique_ptr<SettingsRun> run = openDemo();
    if (!run)
        return;
    UiDriver &ui = *run->ui;
    // A longer list, to show a selection among several.
    run->widget->model()->setBlockedContacts(
        {QStringLiteral("spam.sender"), QStringLiteral("lena.fischer"), QStringLiteral("+358401234567")});
    run->reveal(run->view->blockingListItem());
    check(ui.click(run->view->blockingListItem()), QStringLiteral("opening the blocked contacts"), &ui);
    check(ui.waitForWindow<BlockedContactsPage>() != nullptr, QStringLiteral("the blocked contacts page"), &ui);
    ui.waitForIdle();
    check(ui.click(ui.findByText(QStringLiteral("spam.sender"))), QStringLiteral("choosing a contact"), &ui);
    check(ui.click(ui.findByText(QStringLiteral("+358401234567"))), QStringLiteral("choosing another"), &ui);
    shot(*run, QStringLiteral("29-blocked-contacts-selection"));
}

void oneActiveAccount()
{
    resetAll();
    // The user has to exist at the service before an account can sign in as it, and the reset has
    // to come before both, since it returns the service to its demo data.
    ZephraTest::controlOk(QStringLiteral("AddUser"), {QStringLiteral("second.user"), QStringLiteral("Second-Pass-1"),
                                                      QStringLiteral("second@example.org")});
    createLinkedAccount(QStringLiteral("second.user"), QStringLiteral("Second-Pass-1"), true,
                        QStringLiteral("Second Quibo"));
    const LinkedAccount demo =
        createLinkedAccount(QStringLiteral("demo.user"), QStringLiteral("Quibo-Demo-1"), false);
    if (!check(demo.account != nullptr, QStringLiteral("making a disabled demo account")))
        return;
    std::unique_ptr<SettingsRun> run(new SettingsRun(argCount, args));
    if (!check(run->open(demo.account), QStringLiteral("opening the disabled account")))
        return;
    shot(*run, QStringLiteral("30-settings-disabled-account"));
    check(run->ui->click(run->view->enableSwitch()), QStringLiteral("turning the account on"), run->ui.get());
    check(run->ui->waitForWindow<MMessageBox>() != nullptr, QStringLiteral("the one-active-account box"), run->ui.get());
    shot(*run, QStringLiteral("31-one-active-account"));
}

void rightToLeft()
{
    const QString hebrewName = QString::fromUtf8("\xd7\xa9\xd7\x9d \xd7\xa7\xd7\x95\xd7\x95\xd7\x99\xd7\x91\xd7\x95");
    const QString forwardTo = QString::fromUtf8("\xd7\x94\xd7\xa2\xd7\x91\xd7\xa8 \xd7\x90\xd7\x9c");
    // Made before the settings are opened, so that the widgets find these two texts when they are
    // built. Being declared before the run, it is also destroyed after it and outlasts the
    // widgets.
    TestCatalogue catalogue({{QStringLiteral("qtn_quib_username"), hebrewName},
                             {QStringLiteral("qtn_quib_forward_to"), forwardTo}});
    std::unique_ptr<SettingsRun> run = openDemo();
    if (!run)
        return;
    shot(*run, QStringLiteral("32-settings-right-to-left"));
    run->reveal(run->view->forwardingItem());
    shot(*run, QStringLiteral("33-settings-right-to-left-middle"));
    check(run->ui->click(run->view->forwardingItem()), QStringLiteral("opening the sheet"), run->ui.get());
    check(run->ui->waitForWindow<QuiboCallForwardingSheet>() != nullptr, QStringLiteral("the sheet"), run->ui.get());
    shot(*run, QStringLiteral("34-forwarding-right-to-left"));
}

} // namespace

// The avatar row with the session's photos, and the profile row.
void avatarAndProfile()
{
    const QDir pictures(QDir::homePath() + QStringLiteral("/Pictures"));
    const QDir samples(qEnvironmentVariable("QUIBO_DATA_DIR") + QStringLiteral("/sample-photos"));
    QDir().mkpath(pictures.path());
    // The photos have to be in place before the settings open the gallery. QFile::copy does not
    // overwrite, so a picture that is already there from an earlier run stays as it is and the
    // failed copy does no harm.
    for (const QString &f : samples.entryList({QStringLiteral("*.jpg")}, QDir::Files))
        QFile::copy(samples.filePath(f), pictures.filePath(f));
    std::unique_ptr<SettingsRun> run = openDemo();
    if (!run)
        return;
    QuiboAccountEditWidgetView *view = run->view;
    UiDriver &ui = *run->ui;
    if (!check(run->reveal(view->avatarItem()) && ui.click(view->avatarItem()), QStringLiteral("avatar row"), &ui))
        return;
    MSheet *grid = ui.waitForWindow<MSheet>();
    GalleryGridPage *page = nullptr;
    if (grid) {
        // Searches each child of the sheet level by level: an item is taken from the front and its
        // children go to the back. Items that are not graphics objects give null, which the cast
        // passes on. Once the page is found the inner loop no longer runs.
        for (QGraphicsItem *item : grid->childItems()) {
            QList<QGraphicsItem *> pending{item};
            while (!pending.isEmpty() && !page) {
                QGraphicsItem *i = pending.takeFirst();
                page = qobject_cast<GalleryGridPage *>(i->toGraphicsObject());
                pending << i->childItems();
            }
        }
    }
    // The test for the page comes first, so the wait never runs on a null pointer. A row in the
    // model is not enough for the picture; the page must also report its screen complete.
    if (!check(page && waitForUi([page] { return page->model().rowCount() > 0 && page->isScreenComplete(); },
                                       30000),
               QStringLiteral("the photo grid from the settings")))
        return;
    shot(*run, QStringLiteral("35-settings-avatar-grid"));
    // The photo is addressed by its rectangle within the page, so its centre goes from page to
    // scene to view coordinates.
    QTest::mouseClick(ui.view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      ui.view()->mapFromScene(page->mapToScene(page->itemRect(0).center())));
    // The cropper is a sheet as well, so waiting for just any sheet would end at once on the grid.
    // It counts only when the top one is another than the grid.
    check(waitForUi([&] { MSheet *top = ui.topWindow<MSheet>(); return top && top != grid; }, 10000), QStringLiteral("the cropper"));
    shot(*run, QStringLiteral("36-settings-avatar-cropper"));
    check(ui.click(qtTrId("qtn_comm_command_done")), QStringLiteral("cropping done"), &ui);
    check(waitForUi([&] { return !ui.modalWindow(); }, 10000), QStringLiteral("back on the settings"));
    run->reveal(view->avatarItem());
    shot(*run, QStringLiteral("37-settings-new-avatar"));
    if (check(run->reveal(view->editProfileItem()) && ui.click(view->editProfileItem()), QStringLiteral("profile row"),
              &ui)
        && check(ui.waitForWindow<EditProfilePage>() != nullptr, QStringLiteral("the profile page")))
        shot(*run, QStringLiteral("38-settings-profile-page"));
}

// Returns 2 when the log or the session cannot be set up, and otherwise the result of the log. A
// scene that fails returns to here and the next still runs. Each scene resets the databases
// itself, so their order does not matter to the accounts.
int main(int argc, char **argv)
{
    // Set before the application object and any window exist, so that no picture catches a page
    // halfway through an animation.
    qputenv("M_NO_ANIMATIONS", "1");
    QApplication app(argc, argv);
    if (!Walkthrough::start(QStringLiteral("settings walkthrough"), argc, argv))
        return 2;
    if (!setUpProcess()) {
        std::fprintf(stderr, "settings walkthrough: run me inside scripts/private-session\n");
        return 2;
    }

    onlinePages(false);
    onlinePages(true);
    keyboard();
    offlinePages();
    forwardingSheet();
    blockedContacts();
    oneActiveAccount();
    rightToLeft();
    avatarAndProfile();
    resetAll();

    return Walkthrough::finish();
}
