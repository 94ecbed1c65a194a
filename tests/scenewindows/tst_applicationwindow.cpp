// The application window with its bars, driven as a user drives it.

#include <QGraphicsLinearLayout>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "maction.h"
#include "mapplicationpage.h"
#include "mapplicationwindow.h"
#include "mbasicsheetheader.h"
#include "mbutton.h"
#include "minfobanner.h"
#include "minputmethodstate.h"
#include "minputpanelbar.h"
#include "mlabel.h"
#include "mlayout.h"
#include "mmessagebox.h"
#include "mpannableviewport.h"
#include "mscenemanager.h"
#include "msheet.h"
#include "mtextedit.h"
#include "uidriver.h"

#include "columnpage.h"

// QTest::addColumn and QFETCH carry values through the meta-type system, so the enum used as the
// mode column of navigationBar_data() has to be declared before it appears there.
Q_DECLARE_METATYPE(MApplicationPageModel::ComponentDisplayMode)
Q_DECLARE_METATYPE(M::Orientation)

namespace {
// Looks at every fourth pixel in both directions, so the result is a lower bound. A picture of 854
// by 480 gives 214 times 120, or 25680 samples; a null image gives 0.
int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    }
    return colours.size();
}
// Counts the pictures a viewport paints, and keeps where `watched` stood
// when the first one was painted.
class PaintCounter : public QObject
{
public:
    // The filter must be installed before the viewport is first shown, or the first picture is
    // missed. The watched widget is only borrowed and has to live until that first paint.
    PaintCounter(QWidget *viewport, QGraphicsWidget *watched)
        : m_watched(watched)
    {
        viewport->installEventFilter(this);
    }
    int paints = 0;
    QRectF firstGeometry;

protected:
    // The filter runs before the viewport handles the event, so the geometry is the one the
    // picture is about to be drawn with. Other events stop at the type check and leave the count
    // alone; the first paint compares 0 and records, the second compares 1 and only counts.
    // Returning false lets the painting go on.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && paints++ == 0)
            firstGeometry = m_watched->sceneBoundingRect();
        return false;
    }

private:
    QGraphicsWidget *m_watched;
};
} // namespace

// Each test function, and each data row of one, runs between init() and cleanup() with a new
// window and a new driver. Pages and dialogs made on the stack are gone when the function returns,
// before cleanup() deletes the window.
class TestApplicationWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void toolBarShowsTheCurrentPageActions();
    void deletedPageTakesItsToolBarWidget();
    void navigationBar_data();
    void navigationBar();
    void fittedSize_data();
    void fittedSize();
    void back_data();
    void back();
    void execReturnsTheClickedButton_data();
    void execReturnsTheClickedButton();
    void clickBelowADialogReachesNothing();
    void tabStaysInsideADialog();
    void bannerGoesWhenTapped();
    void sheetHeaderActions();
    void turningTheWindow_data();
    void turningTheWindow();
    void inputPanelBarSitsAboveTheToolBar();
    void viewportScrollsByDragAndKeepsFocusInSight();
    void typeAndReturn();
    void keyboardBarOverASheet();
    void keyboardBarComesWithTheKeyboard_data();
    void keyboardBarComesWithTheKeyboard();
    void screenshotIsWritten();
    void activeWindowIsTheOneShownLast();
    void pageSettlesInOnePicture_data();
    void pageSettlesInOnePicture();

private:
    // Guarded: a test may put it into a widget that goes first.
    QPointer<MApplicationWindow> window;
    UiDriver *ui = nullptr;
};

void TestApplicationWindow::initTestCase()
{
    // Set before init() makes the first window. Many checks read states and geometry directly
    // after appear() or disappear(), with no wait for a transition.
    qputenv("M_NO_ANIMATIONS", "1");
    // QSignalSpy stores signal arguments by their run-time type, so an orientation sent by a
    // signal has to be registered before a spy connects to it.
    qRegisterMetaType<M::Orientation>();
}

void TestApplicationWindow::init()
{
    window = new MApplicationWindow;
    ui = new UiDriver(window);
    UI_VERIFY(*ui, showWindow());
}

void TestApplicationWindow::cleanup()
{
    delete ui;
    // When turningTheWindow() puts the window into a screen widget of its own, that widget deletes
    // it as a child. The guarded pointer is then null and this delete does nothing.
    delete window.data();
    // The input method state is one object shared by all the tests and outlives the window, so a
    // keyboard left open would still be up when the next window is made.
    MInputMethodState::instance()->closeSoftwareInputPanel();
}

void TestApplicationWindow::toolBarShowsTheCurrentPageActions()
{
    ColumnPage first(QStringLiteral("First"));
    auto *save = new MAction(QStringLiteral("Save"), &first);
    save->setLocation(MAction::ToolBarLocation);
    auto *menuOnly = new MAction(QStringLiteral("Menu only"), &first);
    menuOnly->setLocation(MAction::ApplicationMenuLocation);
    // The action belongs to the central widget and so goes with the page. The guarded pointer to
    // its button lets the test compare the very same widget after the page has been covered and
    // uncovered.
    auto *acceptAction = new MWidgetAction(first.centralWidget());
    acceptAction->setLocation(MAction::ToolBarLocation);
    QPointer<MButton> acceptButton = new MButton(QStringLiteral("Accept"));
    acceptAction->setWidget(acceptButton);
    first.addAction(save);
    first.addAction(menuOnly);
    first.addAction(acceptAction);
    QSignalSpy saved(save, &QAction::triggered);
    QSignalSpy accepted(acceptButton.data(), &MButton::clicked);

    first.appear(window);
    QVERIFY(window->isToolBarVisible());
    // An action placed only in the application menu must leave no widget for it that the driver
    // can find on the screen.
    QVERIFY(!ui->find("Menu only"));
    UI_VERIFY(*ui, click(QStringLiteral("Save")));
    UI_VERIFY(*ui, click(acceptButton));
    QCOMPARE(saved.count(), 1);
    QCOMPARE(accepted.count(), 1);
    // The page ends where the tool bar starts.
    QCOMPARE(first.geometry().bottom(), ui->find<MButton>(QStringLiteral("Save"))->parentWidget()->geometry().top());

    // This page has no actions, so the tool bar has nothing to show and leaves. The page then
    // reaches down to 480, the full height of the window.
    MApplicationPage second;
    second.appear(window);
    QVERIFY(!window->isToolBarVisible());
    QVERIFY(!ui->find("Save"));
    QCOMPARE(second.geometry().bottom(), 480.0);

    second.disappear();
    QVERIFY(window->isToolBarVisible());
    // Comparing pointers shows that the action's own widget came back to the tool bar, not a new
    // button with the same text.
    QCOMPARE(ui->find<MButton>(QStringLiteral("Accept")), acceptButton.data());

    save->setEnabled(false);
    // The driver refuses a disabled button as a user would find it, and gives the reason in
    // lastError(). The changed text below must reach the button while the page stays on the
    // screen.
    QVERIFY(!ui->click(QStringLiteral("Save")));
    QVERIFY2(ui->lastError().contains(QLatin1String("disabled")), qPrintable(ui->lastError()));
    save->setText(QStringLiteral("Store"));
    QVERIFY(ui->find("Store"));
}

void TestApplicationWindow::deletedPageTakesItsToolBarWidget()
{
    // Made on the heap because the test deletes it while it is the current page. The window has to
    // drop the page, its tool bar and the action's widget without a disappear() call first.
    auto *page = new ColumnPage;
    auto *action = new MWidgetAction(page->centralWidget());
    QPointer<MButton> button = new MButton(QStringLiteral("Accept"));
    action->setWidget(button);
    page->addAction(action);
    page->appear(window);
    QVERIFY(window->isToolBarVisible());
    delete page;
    QVERIFY(button.isNull());
    QVERIFY(!window->isToolBarVisible());
    QVERIFY(!window->currentPage());
}

void TestApplicationWindow::navigationBar_data()
{
    // The shown column is the one expectation for three things: the bar itself, the title on it,
    // and whether the page starts below the top of the window.
    QTest::addColumn<MApplicationPageModel::ComponentDisplayMode>("mode");
    QTest::addColumn<bool>("shown");
    QTest::newRow("show") << MApplicationPageModel::Show << true;
    QTest::newRow("auto-hide") << MApplicationPageModel::AutoHide << true;
    QTest::newRow("hide") << MApplicationPageModel::Hide << false;
}

void TestApplicationWindow::navigationBar()
{
    QFETCH(MApplicationPageModel::ComponentDisplayMode, mode);
    QFETCH(bool, shown);
    ColumnPage page(QStringLiteral("Settings"));
    page.setComponentsDisplayMode(MApplicationPage::NavigationBar, mode);
    page.appear(window);
    QCOMPARE(window->currentPage(), &page);
    QCOMPARE(window->isNavigationBarVisible(), shown);
    QCOMPARE(bool(ui->findByText(QStringLiteral("Settings"))), shown);
    // With the bar shown the page starts under it, so its top is above 0; with the bar hidden the
    // page starts at 0 and the comparison gives false.
    QCOMPARE(page.geometry().top() > 0, shown);

    // Following the page when it changes its mind.
    page.setComponentsDisplayMode(MApplicationPage::AllComponents, MApplicationPageModel::Show);
    // Only the row that began with the bar hidden sees it arrive here. In the other two it simply
    // has to stay.
    QVERIFY(window->isNavigationBarVisible());
    QVERIFY(page.geometry().top() > 0);
}

void TestApplicationWindow::fittedSize_data()
{
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("fitted");
    // The height is the tighter side: 480 * 728 / 854 is 409.18, so the width becomes 409 and the
    // proportions are kept.
    QTest::newRow("portrait on a 1024x768 screen") << QSize(480, 854) << QSize(1016, 728) << QSize(409, 728);
    // There is room to spare here, and the size is still left as it is: a window is shrunk to fit
    // but not enlarged.
    QTest::newRow("landscape on a 1024x768 screen") << QSize(854, 480) << QSize(1016, 728) << QSize(854, 480);
    // Now the width is the tighter side: 480 * 800 / 854 is 449.65 and 449 is expected, so the
    // fraction is cut off and not rounded.
    QTest::newRow("landscape on a narrow screen") << QSize(854, 480) << QSize(800, 560) << QSize(800, 449);
    QTest::newRow("exactly the room") << QSize(854, 480) << QSize(854, 480) << QSize(854, 480);
    // A default QSize is invalid, with -1 for both sides. It must be taken as no limit at all and
    // not as a tiny room.
    QTest::newRow("no room known") << QSize(854, 480) << QSize() << QSize(854, 480);
}

void TestApplicationWindow::fittedSize()
{
    QFETCH(QSize, wanted);
    QFETCH(QSize, room);
    QFETCH(QSize, fitted);
    QCOMPARE(MWindow::fittedSize(wanted, room), fitted);
}

void TestApplicationWindow::back_data()
{
    // The setup picks which page is changed and whether a second page is shown at all; how is the
    // key or the button on the navigation bar. The other columns say whether the root page becomes
    // current, how often the page on top reports the back button, and whether the window closes.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("wentBack");
    QTest::addColumn<int>("backSignals");
    QTest::addColumn<bool>("closed");
    QTest::newRow("page over page, back key") << "" << "key" << true << 1 << false;
    QTest::newRow("page over page, escape button") << "" << "button" << true << 1 << false;
    QTest::newRow("navigation bar hidden, back key") << "hidden" << "key" << false << 0 << false;
    QTest::newRow("escape button hidden, back key") << "no escape" << "key" << false << 0 << false;
    // In manual mode the page on top still sends its signal, but it stays current: leaving is up
    // to whoever listens.
    QTest::newRow("manual back, back key") << "manual" << "key" << false << 1 << false;
    QTest::newRow("manual back, escape button") << "manual" << "button" << false << 1 << false;
    // With nothing to go back to, the key does nothing on a plain root page, while the button in
    // the next row closes the window. Only the close-window mode makes the key close it too, as
    // the last row shows.
    QTest::newRow("root page, back key") << "root" << "key" << false << 0 << false;
    QTest::newRow("root page, close button") << "root" << "button" << false << 0 << true;
    QTest::newRow("close-window page, escape button") << "close window" << "button" << false << 0 << true;
    QTest::newRow("close-window root page, back key") << "close window root" << "key" << false << 0 << true;
}

void TestApplicationWindow::back()
{
    QFETCH(QString, setup);
    QFETCH(QString, how);
    QFETCH(bool, wentBack);
    QFETCH(int, backSignals);
    QFETCH(bool, closed);
    ColumnPage root(QStringLiteral("Root"));
    ColumnPage top(QStringLiteral("Top"));
    if (setup == QLatin1String("hidden"))
        top.setComponentsDisplayMode(MApplicationPage::NavigationBar, MApplicationPageModel::Hide);
    else if (setup == QLatin1String("no escape"))
        top.setComponentsDisplayMode(MApplicationPage::EscapeButton, MApplicationPageModel::Hide);
    else if (setup == QLatin1String("manual"))
        top.setEscapeMode(MApplicationPageModel::EscapeManualBack);
    else if (setup == QLatin1String("close window"))
        top.setEscapeMode(MApplicationPageModel::EscapeCloseWindow);
    else if (setup == QLatin1String("close window root"))
        root.setEscapeMode(MApplicationPageModel::EscapeCloseWindow);
    root.appear(window);
    MApplicationPage *expectedTop = &root;
    // Two setups leave the root page alone on the screen. The name "close window root" does not
    // start with "root", so it needs a test of its own; "close window" without it does get the
    // second page.
    if (!setup.startsWith(QLatin1String("root")) && setup != QLatin1String("close window root")) {
        top.appear(window);
        expectedTop = &top;
    }
    // The spy listens to the page that is on top before the input, since that is the one expected
    // to report the back button.
    QSignalSpy backSpy(expectedTop, &MApplicationPage::backButtonClicked);

    if (how == QLatin1String("key"))
        UI_VERIFY(*ui, pressKey(Qt::Key_Escape));
    else
        UI_VERIFY(*ui, click(ui->find(QStringLiteral("navigationBarEscapeButton"))));
    QCOMPARE(backSpy.count(), backSignals);
    QCOMPARE(window->currentPage(), wentBack ? &root : expectedTop);
    // Closing is seen as the window being hidden. The window object is still there to be asked,
    // and cleanup() deletes it.
    QCOMPARE(window->isVisible(), !closed);
}

void TestApplicationWindow::execReturnsTheClickedButton_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("accepted");
    QTest::addColumn<int>("rejected");
    QTest::newRow("standard yes") << "Yes" << int(MDialog::Accepted) << 1 << 0;
    QTest::newRow("standard no") << "No" << int(MDialog::Rejected) << 0 << 1;
    // Yes and No are the two standard buttons, and the added ones are counted after them, so
    // Continue gives an offset of 2 and Cancel one of 3. Such a result is neither accepted nor
    // rejected, and both signals stay silent.
    QTest::newRow("first button by model") << "Continue" << int(MDialog::FirstButtonResult) + 2 << 0 << 0;
    QTest::newRow("second button by model") << "Cancel" << int(MDialog::FirstButtonResult) + 3 << 0 << 0;
    // The empty text leaves the target null, which makes the test press Escape. The box must then
    // report a rejection and no clicked button.
    QTest::newRow("back key") << "" << int(MDialog::Rejected) << 0 << 1;
}

void TestApplicationWindow::execReturnsTheClickedButton()
{
    QFETCH(QString, press);
    QFETCH(int, result);
    QFETCH(int, accepted);
    QFETCH(int, rejected);
    ColumnPage page;
    page.appear(window);

    MMessageBox box(QStringLiteral("Account exists"), QStringLiteral("Change it in Accounts."), M::Yes | M::No);
    // As callers do: buttons of their own, handed over by their models.
    MButton continueButton(QStringLiteral("Continue"));
    MButton cancelButton(QStringLiteral("Cancel"));
    MButtonModel *continueModel = box.addButton(continueButton.model());
    MButtonModel *cancelModel = box.addButton(cancelButton.model());
    // The box has to use the model it is given and not a copy, since callers compare
    // clickedButton() with the model of their own button.
    QCOMPARE(continueModel, continueButton.model());
    QSignalSpy acceptedSpy(&box, &MDialog::accepted);
    QSignalSpy rejectedSpy(&box, &MDialog::rejected);

    MButtonModel *target = press == QLatin1String("Yes")        ? box.button(M::Yes)
                           : press == QLatin1String("No")       ? box.button(M::No)
                           : press == QLatin1String("Continue") ? continueModel
                           : press == QLatin1String("Cancel")   ? cancelModel
                                                                : nullptr;
    // Failures inside the timer are kept here and checked after exec() returns. A QVERIFY in the
    // lambda would leave only the lambda, with the dialog still running.
    QString failure;
    // exec() blocks in an event loop of its own, so the click has to be queued before it. The zero
    // timer fires once that loop runs, and the captured locals are still alive because exec() has
    // not returned.
    QTimer::singleShot(0, this, [&] {
        if (!ui->waitForWindow<MMessageBox>())
            failure = ui->lastError();
        else if (!target)
            ui->pressKey(Qt::Key_Escape);
        else if (!ui->click(ui->findByText(target->text())))
            failure = ui->lastError();
        // If the wait or the click failed, nobody else would end the dialog and exec() would never
        // return, so the box is rejected here.
        if (!failure.isEmpty())
            box.reject();
    });
    const int returned = box.exec();
    // Checked first, so that a failed click is reported with the driver's own message and not as a
    // wrong result code.
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(returned, result);
    QCOMPARE(box.result(), result);
    QCOMPARE(acceptedSpy.count(), accepted);
    QCOMPARE(rejectedSpy.count(), rejected);
    QCOMPARE(box.clickedButton(), target);
    QCOMPARE(box.sceneWindowState(), MSceneWindow::Disappeared);
}

void TestApplicationWindow::clickBelowADialogReachesNothing()
{
    ColumnPage page;
    auto *below = page.add(new MButton(QStringLiteral("Below")));
    page.appear(window);
    QSignalSpy clicked(below, &MButton::clicked);
    // The box deletes itself once it is done, so the test watches it through a guarded pointer and
    // does not delete it.
    QPointer<MMessageBox> box = new MMessageBox(QStringLiteral("Note"), QStringLiteral("Text"), M::Ok);
    box->appear(window, MSceneWindow::DestroyWhenDone);

    // A real press where the button is, below the dim.
    const QPoint at = window->mapFromScene(below->sceneBoundingRect().center());
    // This goes to the viewport directly because the driver would refuse to click a covered
    // button. It shows that the window itself keeps the press from the page and that a press
    // outside the box does not end the box.
    QTest::mouseClick(window->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(box->sceneWindowState(), MSceneWindow::Appeared);
    // The driver must notice the cover as well and name the class that is in the way. The lookup
    // by text below likewise leaves out what the user cannot reach.
    QVERIFY(!ui->click(below));
    QVERIFY2(ui->lastError().contains(QLatin1String("MMessageBox")), qPrintable(ui->lastError()));
    QVERIFY(!ui->find("Below"));

    // The label is looked up by its translation id, so the click does not depend on the language
    // that is loaded.
    UI_VERIFY(*ui, click(ui->findByText(qtTrId("qtn_comm_ok"))));
    // The page can be reached again only when the box has really gone, and that may take a turn of
    // the event loop after the click.
    QVERIFY(waitForDestroyed(box));
    UI_VERIFY(*ui, click(below));
    QCOMPARE(clicked.count(), 1);
}

void TestApplicationWindow::tabStaysInsideADialog()
{
    ColumnPage page;
    auto *pageEdit = page.add(new MTextEdit(MTextEditModel::SingleLine));
    page.appear(window);
    MDialog dialog(QStringLiteral("Two fields"), M::Ok);
    auto *layout = new QGraphicsLinearLayout(Qt::Vertical, dialog.centralWidget());
    auto *one = new MTextEdit(MTextEditModel::SingleLine, QString(), dialog.centralWidget());
    auto *two = new MTextEdit(MTextEditModel::SingleLine, QString(), dialog.centralWidget());
    layout->addItem(one);
    layout->addItem(two);
    // The field on the page gets the focus first, so that losing it can only come from the dialog
    // appearing.
    pageEdit->setFocus();
    dialog.appear(window);
    // The dialog takes the keyboard from the page.
    QVERIFY(!pageEdit->hasFocus());

    UI_VERIFY(*ui, click(one));
    QVERIFY(one->hasFocus());
    UI_VERIFY(*ui, focusNext());
    QVERIFY(two->hasFocus());
    // Round and round, never out to the page.
    QSet<QGraphicsItem *> visited;
    // Eight steps are more than the two fields and the Ok button, so a chain that did not wrap
    // would lose the focus or leave the dialog within the loop. Each step is checked, because a
    // short visit to the page would not show at the end.
    for (int i = 0; i < 8; ++i) {
        UI_VERIFY(*ui, focusNext());
        QGraphicsItem *focus = window->scene()->focusItem();
        QVERIFY(focus);
        QVERIFY(dialog.isAncestorOf(focus));
        visited.insert(focus);
    }
    // The walk starts from the second field, so meeting the first one again shows that the focus
    // came round.
    QVERIFY(visited.contains(one));
    QVERIFY(visited.contains(two));
}

void TestApplicationWindow::bannerGoesWhenTapped()
{
    ColumnPage page;
    page.appear(window);
    MMessageBox box(QStringLiteral("Note"), QString(), M::Ok);
    box.appear(window);
    QPointer<MInfoBanner> banner = new MInfoBanner(MInfoBanner::Event);
    banner->setBodyText(QStringLiteral("Could not save the account"));
    banner->setTimeout(0);
    QSignalSpy clicked(banner.data(), &MInfoBanner::clicked);
    banner->appear(window, MSceneWindow::DestroyWhenDone);

    // Comparing the whole list also shows that no other banner is up and that the note in the
    // message box is not counted as one.
    QCOMPARE(ui->bannerTexts(), QStringList{QStringLiteral("Could not save the account")});
    // Above the dialog, and the dialog does not keep it from the user.
    UI_VERIFY(*ui, click(banner));
    QCOMPARE(clicked.count(), 1);
    QVERIFY(waitForDestroyed(banner));
    QVERIFY(ui->bannerTexts().isEmpty());
    // The tap belongs to the banner alone and must not end the dialog below it.
    QCOMPARE(box.sceneWindowState(), MSceneWindow::Appeared);
}

void TestApplicationWindow::sheetHeaderActions()
{
    ColumnPage page;
    auto *pageAction = new MAction(QStringLiteral("Page action"), &page);
    page.addAction(pageAction);
    page.appear(window);

    QPointer<MSheet> sheet = new MSheet;
    auto *header = new MBasicSheetHeader;
    // Both actions belong to the header, so they are deleted with it. The header only triggers
    // them; what they do is up to the connections made by the caller.
    auto *cancel = new QAction(QStringLiteral("Cancel"), header);
    auto *save = new QAction(QStringLiteral("Save"), header);
    header->setNegativeAction(cancel);
    header->setPositiveAction(save);
    sheet->setHeaderWidget(header);
    // Only Cancel is connected to anything that ends the sheet, so the sheet is still up after
    // Save has been clicked and Cancel can be tried after it.
    connect(cancel, &QAction::triggered, sheet.data(), &MSceneWindow::dismiss);
    QSignalSpy saved(save, &QAction::triggered);
    sheet->appear(window, MSceneWindow::DestroyWhenDismissed);

    // The sheet covers the whole window of 854 by 480, bars included, which is why the action of
    // the page cannot be clicked.
    QCOMPARE(sheet->geometry(), QRectF(0, 0, 854, 480));
    QVERIFY(!ui->click(QStringLiteral("Page action")));
    QVERIFY(header->negativeButton()->geometry().center().x() < header->positiveButton()->geometry().center().x());

    // The button has to follow its action in both directions: no signal while disabled, exactly
    // one after it is enabled again.
    save->setEnabled(false);
    QVERIFY(!header->positiveButton()->isEnabled());
    QVERIFY(!ui->click(header->positiveButton()));
    QCOMPARE(saved.count(), 0);
    save->setEnabled(true);
    UI_VERIFY(*ui, click(QStringLiteral("Save")));
    QCOMPARE(saved.count(), 1);

    UI_VERIFY(*ui, click(QStringLiteral("Cancel")));
    // Cancel dismisses the sheet, and having been shown with DestroyWhenDismissed it deletes
    // itself. Only then is the tool bar of the page within reach.
    QVERIFY(waitForDestroyed(sheet));
    UI_VERIFY(*ui, click(QStringLiteral("Page action")));
}

void TestApplicationWindow::turningTheWindow_data()
{
    QTest::addColumn<bool>("embedded");
    QTest::newRow("window of its own turns") << false;
    QTest::newRow("fixed screen turns the picture") << true;
}

void TestApplicationWindow::turningTheWindow()
{
    QFETCH(bool, embedded);
    // Declared before the page so that it is destroyed after it. In the embedded row the
    // application window is its child and goes with it.
    QWidget screen;
    if (embedded) {
        screen.resize(854, 480);
        // As a child the window has no shape of its own to change, like an application on a screen
        // that cannot turn, so the view has to turn its contents.
        window->setParent(&screen);
        window->setGeometry(0, 0, 854, 480);
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
    }
    ColumnPage page(QStringLiteral("Turning"));
    auto *button = page.add(new MButton(QStringLiteral("Press")));
    page.appear(window);
    QSignalSpy orientationSpy(window, &MWindow::orientationChanged);
    QSignalSpy clicked(button, &MButton::clicked);

    UI_VERIFY(*ui, pressKey(Qt::Key_F11));
    QCOMPARE(window->orientation(), M::Portrait);
    QCOMPARE(MOrientationTracker::instance()->orientation(), M::Portrait);
    QCOMPARE(orientationSpy.count(), 1);
    // Turning gives the page 480 by 854 in both rows. A window of its own swaps its sides to
    // match, while the embedded one keeps 854 by 480 and shows the page turned.
    QCOMPARE(window->size(), embedded ? QSize(854, 480) : QSize(480, 854));
    QCOMPARE(page.geometry().width(), 480.0);
    QCOMPARE(page.geometry().bottom(), 854.0);
    QVERIFY(page.geometry().top() > 0);
    // Clicks land through the turned view.
    UI_VERIFY(*ui, click(button));
    QCOMPARE(clicked.count(), 1);

    window->setOrientationAngle(M::Angle0);
    QCOMPARE(window->orientation(), M::Landscape);
    QCOMPARE(MOrientationTracker::instance()->orientation(), M::Landscape);
    QCOMPARE(page.geometry().width(), 854.0);
    QCOMPARE(window->size(), QSize(854, 480));
    // A second shortcut turns the window as well. The click after it shows that the mapping still
    // holds when the window has been turned back and forth.
    UI_VERIFY(*ui, pressKey(Qt::Key_R, Qt::ControlModifier));
    QCOMPARE(window->orientation(), M::Portrait);
    UI_VERIFY(*ui, click(button));
    QCOMPARE(clicked.count(), 2);
    // The orientation tracker is one object for the whole process, so the window is put back to
    // landscape before the next test begins.
    window->setOrientationAngle(M::Angle0);
}

void TestApplicationWindow::inputPanelBarSitsAboveTheToolBar()
{
    ColumnPage page;
    page.addAction(new MAction(QStringLiteral("Done"), &page));
    page.appear(window);
    auto *bar = new QGraphicsWidget;
    bar->setPreferredHeight(50);
    window->setInputPanelBar(bar);
    // Taken with the bar already installed but hidden. A hidden bar may not take any room, as the
    // page must return to exactly this geometry in the end.
    const QRectF before = page.geometry();
    QVERIFY(!bar->isVisible());

    MInputMethodState::instance()->requestSoftwareInputPanel();
    QVERIFY(bar->isVisible());
    const QRectF toolBar = ui->find<MButton>(QStringLiteral("Done"))->parentWidget()->geometry();
    // From the bottom up come the tool bar, the input panel bar and the page, without gaps. The
    // bar is 50 high, so the page loses exactly 50.
    QCOMPARE(bar->geometry().bottom(), toolBar.top());
    QCOMPARE(page.geometry().bottom(), bar->geometry().top());
    QCOMPARE(page.geometry().height(), before.height() - 50);

    MInputMethodState::instance()->closeSoftwareInputPanel();
    QVERIFY(!bar->isVisible());
    QCOMPARE(page.geometry(), before);
}

void TestApplicationWindow::viewportScrollsByDragAndKeepsFocusInSight()
{
    ColumnPage page;
    QList<MButton *> buttons;
    for (int i = 0; i < 20; ++i)
        buttons << page.add(new MButton(QStringLiteral("Button %1").arg(i)));
    auto *edit = page.add(new MTextEdit(MTextEditModel::SingleLine));
    page.appear(window);
    MPannableViewport *viewport = page.pannableViewport();
    // The range is known only after the column has been laid out, so this is tried repeatedly. A
    // height above 0 means that the content is taller than the viewport and can be scrolled.
    UI_TRY_VERIFY(viewport->range().height() > 0);
    QVERIFY(!ui->find("Button 19"));
    QSignalSpy clicked(buttons.first(), &MButton::clicked);

    UI_VERIFY(*ui, drag(buttons.first(), QPoint(0, -150)));
    // The pointer moves up by 150 and the content follows. The check asks only for more than 100,
    // because part of a drag may be spent before the panning starts.
    QVERIFY(viewport->position().y() > 100);
    // A drag is not a tap, and after it taps reach the page again.
    QCOMPARE(clicked.count(), 0);
    // The first buttons may now be out of sight or cut off at the top edge, so the test takes the
    // first one that lies wholly inside the viewport.
    MButton *visible = nullptr;
    for (MButton *b : qAsConst(buttons)) {
        if (viewport->sceneBoundingRect().contains(b->sceneBoundingRect())) {
            visible = b;
            break;
        }
    }
    QVERIFY(visible);
    QSignalSpy tapped(visible, &MButton::clicked);
    UI_VERIFY(*ui, click(visible));
    QCOMPARE(tapped.count(), 1);

    // The field is the last widget of the column, below all 20 buttons. Giving it the focus from
    // code has to scroll it into sight, and Button 19 just above it comes along.
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    QVERIFY(viewport->sceneBoundingRect().contains(edit->sceneBoundingRect()));
    QVERIFY(ui->findAll<MTextEdit>().contains(edit));
    QVERIFY(ui->find("Button 19"));
}

void TestApplicationWindow::typeAndReturn()
{
    ColumnPage page;
    page.addAction(new MAction(QStringLiteral("Done"), &page));
    auto *edit = page.add(new MTextEdit(MTextEditModel::SingleLine));
    page.appear(window);
    const QRectF before = page.geometry();
    QSignalSpy returned(edit, &MTextEdit::returnPressed);
    UI_VERIFY(*ui, type(edit, QStringLiteral("quibo.user")));
    QCOMPARE(edit->text(), QStringLiteral("quibo.user"));

    // The keyboard's bar comes between the page and the tool bar.
    auto *bar = qobject_cast<MInputPanelBar *>(window->inputPanelBar());
    QVERIFY(bar);
    QVERIFY(bar->isVisible());
    QCOMPARE(page.geometry().bottom(), bar->geometry().top());
    QVERIFY(page.geometry().height() < before.height());
    // The action key counts as Return in the field. The focus stays, so the user can go on typing
    // with the keyboard still up.
    UI_VERIFY(*ui, clickActionKey());
    QCOMPARE(returned.count(), 1);
    QVERIFY(edit->hasFocus());

    // Losing the focus closes the keyboard, and with its bar gone the page must get back exactly
    // the room it had.
    edit->clearFocus();
    QVERIFY(!bar->isVisible());
    QCOMPARE(page.geometry(), before);
    edit->hide();
    QVERIFY(!ui->click(edit));
    QVERIFY2(ui->lastError().contains(QLatin1String("hidden")), qPrintable(ui->lastError()));
}

void TestApplicationWindow::keyboardBarOverASheet()
{
    ColumnPage page;
    page.addAction(new MAction(QStringLiteral("Done"), &page));
    page.appear(window);
    MSheet sheet;
    auto *layout = new QGraphicsLinearLayout(Qt::Vertical, sheet.centralWidget());
    auto *edit = new MTextEdit(MTextEditModel::SingleLine, QString(), sheet.centralWidget());
    layout->addItem(edit);
    sheet.appear(window);
    QSignalSpy returned(edit, &MTextEdit::returnPressed);
    UI_VERIFY(*ui, type(edit, QStringLiteral("12345")));

    QGraphicsWidget *bar = window->inputPanelBar();
    QVERIFY(bar->isVisible());
    // The sheet covers the whole window, so a bar stacked lower would be hidden beneath it and its
    // action key could not be tapped.
    QVERIFY(bar->zValue() > sheet.zValue());
    // The page has a tool bar, but the sheet covers it, so the bar sits on the bottom edge of the
    // window at 480 and not above the tool bar.
    QCOMPARE(bar->geometry().bottom(), 480.0);
    UI_VERIFY(*ui, clickActionKey());
    QCOMPARE(returned.count(), 1);
}

void TestApplicationWindow::keyboardBarComesWithTheKeyboard_data()
{
    QTest::addColumn<bool>("keyboardFirst");
    QTest::newRow("keyboard comes after the window") << false;
    QTest::newRow("keyboard up before the window") << true;
}

// The window makes its keyboard bar late; nobody asks it for the bar here
// until the bar must already be on the screen.
void TestApplicationWindow::keyboardBarComesWithTheKeyboard()
{
    QFETCH(bool, keyboardFirst);
    // The window from init() was made with the keyboard down. It is replaced, driver first, so
    // that the new one is built while the keyboard is already up.
    if (keyboardFirst) {
        delete ui;
        delete window.data();
        MInputMethodState::instance()->requestSoftwareInputPanel();
        window = new MApplicationWindow;
        ui = new UiDriver(window);
        UI_VERIFY(*ui, showWindow());
    }
    ColumnPage page;
    auto *edit = page.add(new MTextEdit(MTextEditModel::SingleLine));
    page.appear(window);
    const QRectF before = page.geometry();
    // Looks through the scene itself, because calling inputPanelBar() would ask the window for the
    // bar. Items that are not graphics objects give null, which the cast passes on.
    const auto bars = [this] {
        QList<MInputPanelBar *> found;
        const QList<QGraphicsItem *> items = window->scene()->items();
        for (QGraphicsItem *item : items) {
            if (auto *bar = qobject_cast<MInputPanelBar *>(item->toGraphicsObject()))
                found << bar;
        }
        return found;
    };
    // No bar at all is fine at this point, and so is a hidden one; the loop then has nothing to
    // object to.
    for (MInputPanelBar *bar : bars())
        QVERIFY(!bar->isVisible());

    UI_VERIFY(*ui, click(edit));
    QVERIFY(edit->hasFocus());
    const QList<MInputPanelBar *> shown = bars();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first()->isVisible());
    QCOMPARE(page.geometry().bottom(), shown.first()->geometry().top());
    QVERIFY(page.geometry().height() < before.height());
    // Only now is the window asked, and it must answer with the bar already in the scene and not
    // make a second one.
    QCOMPARE(window->inputPanelBar(), shown.first());
}

void TestApplicationWindow::screenshotIsWritten()
{
    ColumnPage page(QStringLiteral("Picture"));
    page.add(new MLabel(QStringLiteral("Something to see")));
    page.add(new MButton(QStringLiteral("A button")));
    page.appear(window);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    UI_VERIFY(*ui, screenshot(path));
    QImage image(path);
    QVERIFY(!image.isNull());
    // The picture is in device pixels: a window of 854 by 480 at a ratio of 2 gives 1708 by 960.
    QCOMPARE(image.size(), window->size() * window->devicePixelRatioF());
    // An empty picture has a single colour, so more than two shows that the page was really drawn.
    QVERIFY(distinctColours(image) > 2);
}

void TestApplicationWindow::activeWindowIsTheOneShownLast()
{
    QCOMPARE(MApplicationWindow::activeWindow(), window);
    auto *other = new MApplicationWindow;
    // Making a window is enough to make it the active one, even before it is shown.
    QCOMPARE(MApplicationWindow::activeWindow(), other);
    // Showing a window that is already visible changes nothing, so it is hidden first to make the
    // next call count.
    window->hide();
    window->show();
    QCOMPARE(MApplicationWindow::activeWindow(), window);
    other->show();
    QCOMPARE(MApplicationWindow::activeWindow(), other);
    // With the active window deleted, the one that remains has to take its place, and no pointer
    // to the deleted one may be left.
    delete other;
    QCOMPARE(MApplicationWindow::activeWindow(), window);
}

void TestApplicationWindow::pageSettlesInOnePicture_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("nested");
    QTest::newRow("a short column") << 3 << false;
    // The position indicator shows, and hears of every relayout.
    QTest::newRow("a column taller than the window") << 30 << false;
    // Each row lays itself out in a posted request of its own, as the settings rows do.
    QTest::newRow("rows with layouts of their own, taller than the window") << 30 << true;
}

// A page made before its window maps is painted once, laid out; a change of
// one row later costs one picture more, however many layouts it runs.
void TestApplicationWindow::pageSettlesInOnePicture()
{
    QFETCH(int, rows);
    QFETCH(bool, nested);
    // The test needs a window that is not yet on the screen, and the one from init() has been
    // shown already. The page appears in this one first and the window is shown after.
    MApplicationWindow shown;
    ColumnPage page;
    QList<MLabel *> labels;
    for (int i = 0; i < rows; ++i) {
        auto *label = new MLabel(QStringLiteral("Row %1").arg(i));
        labels << label;
        if (!nested) {
            page.add(label);
            continue;
        }
        auto *row = new QGraphicsWidget;
        auto *layout = new MLayout(row);
        layout->setContentsMargins(16, 0, 16, 0);
        auto *policy = new MLinearLayoutPolicy(layout, Qt::Horizontal);
        policy->addItem(label);
        policy->addItem(new MButton(QStringLiteral("Go")));
        page.add(row);
    }
    // The last label depends on the height of every row above it, so it stands in its final place
    // only when the whole column is laid out. Its scene rectangle counts even when it lies below
    // the visible part.
    QGraphicsWidget *last = labels.last();
    page.appear(&shown);
    PaintCounter counter(shown.viewport(), last);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    // Gives layouts that are still queued time to run, so that any extra picture they cause is
    // counted before the check below.
    QTest::qWait(100);
    QVERIFY(counter.paints >= 1);
    // Laid out before the first picture, not in one of its own after.
    QVERIFY2(!counter.firstGeometry.isEmpty() && counter.firstGeometry == last->sceneBoundingRect(),
             "the page was painted before its layout");
    QCOMPARE(counter.paints, 1);

    labels.first()->setText(QStringLiteral("Row zero"));
    // The first count was 1, so a total of 2 means that the longer text cost a single picture,
    // with all the layouts it set off gathered into it.
    QTest::qWait(100);
    QCOMPARE(counter.paints, 2);
}

// Makes the application object and runs the test slots. The class with Q_OBJECT lives in this
// source file, so its generated moc code has to be included after it.
QTEST_MAIN(TestApplicationWindow)
#include "tst_applicationwindow.moc"
