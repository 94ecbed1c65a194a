// Every page of signing in and creating an account walked with the keyboard
// alone: Tab and Shift+Tab reach every control, in reading order, each one in
// sight when it has the focus (not behind the tool bar or the keyboard's bar);
// Return completes a page, Escape takes its negative action. The network
// session is held back, so nothing here reaches the service.
#include "accountsfixture.h"
#include "signinfixture.h"
#include "uidriver.h"

#include "progressindicatorpage.h"
#include "quiboaccountregistrationpage.h"
#include "quiboaccountwidget.h"
#include "quiboaccountwidgetmodel.h"
#include "termsofservicepage.h"

#include "infobanner.h"
#include "networksessionmanager.h"

#include "mapplicationwindow.h"
#include "minfobanner.h"
#include "minputmethodstate.h"
#include "mlabel.h"
#include "mpannableviewport.h"
#include "mscenemanager.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using AccountsUI::NetworkSessionManager;

// Goes through the sign-in, terms, registration and progress pages by key presses and checks where
// the focus lands and whether the focused item can be seen. Tests open the page themselves with
// openPage(), since some take the orientation from their data row, and move on with tabTo() and
// openTermsByKeyboard(). walk() collects the stops of one round and asks notInSight() about each
// new one. init() leaves m_run empty; cleanup() turns the window back before it destroys the run.
// One test sends wheel events instead, to scroll a page to its end.
class TestKeyboardWalk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void signInPageWalk_data();
    void signInPageWalk();
    void signInByKeyboard();
    void escapeLeavesSignIn();
    void typingAtOnceReachesTheFirstField_data();
    void typingAtOnceReachesTheFirstField();
    void termsPageWalk_data();
    void termsPageWalk();
    void registrationByReturn_data();
    void registrationByReturn();
    void registrationWalkAndEscape();
    void progressPageStoppedByKeyboard();
    void wheelScrollsPage_data();
    void wheelScrollsPage();

private:
    bool openPage(bool portrait = false);
    // Focused items, one per Tab (or Shift+Tab) press, until the walk is round.
    QList<QGraphicsWidget *> walk(bool forward, QString *error);
    QGraphicsWidget *focused() const;
    // Presses Tab until `target` has the focus.
    bool tabTo(QGraphicsItem *target);
    TermsOfServicePage *openTermsByKeyboard();

    // SignInRun takes argc by reference and argv by pointer, so both are members; declared before
    // m_run, they outlast it on destruction.
    int m_argc = 1;
    char m_arg0[16] = "quiboplugin";
    char *m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<SignInRun> m_run;
};

namespace {
// Words an item for failure messages by its class and its "text" property, such as MTextEdit
// 'grace'. Null and items that are no QGraphicsObject become "nothing"; an object without that
// property gets empty quotes.
QString describe(const QGraphicsItem *item)
{
    const QGraphicsObject *o = item ? item->toGraphicsObject() : nullptr;
    if (!o)
        return QStringLiteral("nothing");
    const QVariant text = o->property("text");
    return QStringLiteral("%1 '%2'").arg(QLatin1String(o->metaObject()->className()), text.toString());
}

// Why `item` is not wholly in sight; empty when it is.
QString notInSight(UiDriver &ui, QGraphicsItem *item)
{
    // Half a unit comes off each side so that rounding at an edge does not count as hidden: an
    // item from 0 to 100 is tested as 0.5 to 99.5, so one reaching 0.3 past the screen still
    // passes.
    const QRectF rect = item->sceneBoundingRect().adjusted(0.5, 0.5, -0.5, -0.5);
    const QRectF screen(QPointF(), QSizeF(ui.sceneManager()->visibleSceneSize()));
    if (!screen.contains(rect))
        return QStringLiteral("%1 is off screen").arg(describe(item));
    for (const QGraphicsItem *p = item->parentItem(); p; p = p->parentItem()) {
        // An ancestor cuts the item off only if it clips its children, so the others are passed
        // over even when the item lies outside their bounds.
        if ((p->flags() & QGraphicsItem::ItemClipsChildrenToShape) && !p->sceneBoundingRect().contains(rect))
            return QStringLiteral("%1 is scrolled out of its page").arg(describe(item));
    }
    QGraphicsItem *root = item->topLevelItem();
    for (QGraphicsItem *top : ui.scene()->items()) {
        // items() lists children too, so anything with a parent is skipped. What remains counts as
        // covering only when it is visible and stacked strictly above the item's own root; an
        // equal z-value does not count.
        if (top->parentItem() || top == root || !top->isVisible() || top->zValue() <= root->zValue())
            continue;
        if (qobject_cast<MInfoBanner *>(top->toGraphicsObject()))
            continue; // banners go by themselves
        if (top->sceneBoundingRect().intersects(rect))
            return QStringLiteral("%1 is under %2").arg(describe(item), describe(top));
    }
    return QString();
}
} // namespace

void TestKeyboardWalk::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    QVERIFY(AccountsFixture::setUp());
    installEnglish();
}

void TestKeyboardWalk::init()
{
    AccountsFixture::clear();
    AccountsUI::clearShownInfoBanners();
    NetworkSessionManager::setBehaviour(NetworkSessionManager::Late, 600000);
}

void TestKeyboardWalk::cleanup()
{
    // A test can fail before there is a run or a window, hence both checks. Turning back to
    // landscape needs the window, so it comes before reset().
    if (m_run && m_run->window)
        m_run->window->setOrientationAngle(M::Angle0);
    m_run.reset();
    MInputMethodState::instance()->closeSoftwareInputPanel();
}

bool TestKeyboardWalk::openPage(bool portrait)
{
    m_run.reset(new SignInRun(m_argc, m_argv));
    if (!m_run->open())
        return false;
    if (portrait)
        m_run->window->setOrientationAngle(M::Angle90);
    // walk() and notInSight() measure positions in the scene, so the layout has to be at rest
    // after the turn before a test goes on.
    return m_run->ui->waitForIdle();
}

// Gives null both when nothing has the focus and when the focused item is no widget, so callers
// need one check. isWidget() is what allows the static cast.
QGraphicsWidget *TestKeyboardWalk::focused() const
{
    QGraphicsItem *f = m_run->ui->scene()->focusItem();
    return f && f->isWidget() ? static_cast<QGraphicsWidget *>(f) : nullptr;
}

// Stops when a widget comes up a second time, when the focus is lost, when a stop is not in sight,
// or after 40 presses. The last three set `error` and return the stops so far. A full round leaves
// `error` untouched, so pass it in empty. The focus ends on the first widget of the returned list.
QList<QGraphicsWidget *> TestKeyboardWalk::walk(bool forward, QString *error)
{
    UiDriver &ui = *m_run->ui;
    QList<QGraphicsWidget *> seen;
    for (int i = 0; i < 40; ++i) {
        ui.pressKey(Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        ui.waitForIdle();
        QGraphicsWidget *f = focused();
        if (!f) {
            *error = QStringLiteral("Tab left the focus nowhere");
            return seen;
        }
        // Turns the list so that it starts at the widget that came round. Stops A, B, C, D and
        // then B again give B, C, D, A; if A itself comes round, its index is 0 and the order
        // stays as it was.
        if (seen.contains(f))
            return seen.mid(seen.indexOf(f)) + seen.mid(0, seen.indexOf(f));
        const QString hidden = notInSight(ui, f);
        if (!hidden.isEmpty()) {
            *error = hidden;
            return seen;
        }
        seen << f;
    }
    *error = QStringLiteral("the walk never came round");
    return seen;
}

// Looks before it presses, so a target that already has the focus costs no key press. Gives up
// after 40 presses if the target does not turn up.
bool TestKeyboardWalk::tabTo(QGraphicsItem *target)
{
    for (int i = 0; i < 40; ++i) {
        if (focused() == target)
            return true;
        m_run->ui->pressKey(Qt::Key_Tab);
        m_run->ui->waitForIdle();
    }
    return false;
}

TermsOfServicePage *TestKeyboardWalk::openTermsByKeyboard()
{
    MLabel *link = m_run->label(qtTrId("qtn_acc_login_register_here"));
    if (!link) {
        // label() looks for a label on screen, but the link can lie further down the page.
        // itemsBelow() finds it there as well, and tabbing to it then has to bring it into sight.
        for (MLabel *l : itemsBelow<MLabel>(m_run->widget)) {
            if (l->text() == qtTrId("qtn_acc_login_register_here"))
                link = l;
        }
    }
    if (!link || !tabTo(link) || !m_run->ui->pressReturn())
        return nullptr;
    return m_run->ui->waitForWindow<TermsOfServicePage>();
}

void TestKeyboardWalk::signInPageWalk_data()
{
    QTest::addColumn<bool>("portrait");
    QTest::newRow("landscape") << false;
    QTest::newRow("portrait") << true;
}

void TestKeyboardWalk::signInPageWalk()
{
    QFETCH(bool, portrait);
    QVERIFY(openPage(portrait));
    UiDriver &ui = *m_run->ui;
    // Both fields get text because the sign-in button is disabled while they are empty, and a
    // disabled widget takes no focus, so the walk would miss it.
    UI_VERIFY(ui, type(m_run->nameEdit(), QStringLiteral("grace")));
    UI_VERIFY(ui, type(m_run->passwordEdit(), QStringLiteral("secret-3")));
    // The compare with `expected` depends on where the walk begins. With the focus left in the
    // password field, the first Tab would reach the forgotten password link, and the list would
    // start there instead of at the name field.
    m_run->passwordEdit()->clearFocus();

    QString error;
    const QList<QGraphicsWidget *> forward = walk(true, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QList<QGraphicsWidget *> expected;
    expected << m_run->nameEdit() << m_run->passwordEdit();
    for (MLabel *l : itemsBelow<MLabel>(m_run->widget)) {
        if (l->text() == qtTrId("qtn_comm_forgot_cred"))
            expected << l;
    }
    expected << m_run->signInButton();
    for (MLabel *l : itemsBelow<MLabel>(m_run->widget)) {
        if (l->text() == qtTrId("qtn_acc_login_register_here"))
            expected << l;
    }
    // Guards the two label searches: two fields, one button and one label for each link make 5. A
    // link not found, or found twice, would change the count.
    QCOMPARE(expected.size(), 5);
    // The page's controls in reading order; the window's own may come first.
    QList<QGraphicsWidget *> onPage;
    for (QGraphicsWidget *w : forward) {
        if (m_run->widget->isAncestorOf(w))
            onPage << w;
    }
    QCOMPARE(onPage, expected);

    // Going backward, the same stops are asked for but not their exact reverse order. walk()
    // returns no widget twice, so equal sizes and the containment check below prove that both
    // rounds visit the same set.
    const QList<QGraphicsWidget *> backward = walk(false, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(backward.size(), forward.size());
    for (QGraphicsWidget *w : forward)
        QVERIFY(backward.contains(w));
}

void TestKeyboardWalk::signInByKeyboard()
{
    QVERIFY(openPage());
    UiDriver &ui = *m_run->ui;
    QVERIFY(tabTo(m_run->nameEdit()));
    // The keys go to the view, not to a field, so the text lands wherever the focus is. That makes
    // the typing itself a check of the focus.
    QTest::keyClicks(ui.view(), QStringLiteral("heidi"));
    UI_VERIFY(ui, pressKey(Qt::Key_Tab));
    QCOMPARE(focused(), m_run->passwordEdit());
    QTest::keyClicks(ui.view(), QStringLiteral("secret-4"));
    QVERIFY(tabTo(m_run->signInButton()));
    QVERIFY(m_run->signInButton()->isFocusShown());
    QVERIFY(notInSight(ui, m_run->signInButton()).isEmpty());
    UI_VERIFY(ui, pressReturn());
    QCOMPARE(m_run->events, QStringList{"validating"});
    QCOMPARE(m_run->widget->model()->username(), QStringLiteral("heidi"));
    QCOMPARE(m_run->widget->model()->password(), QStringLiteral("secret-4"));
}

void TestKeyboardWalk::escapeLeavesSignIn()
{
    QVERIFY(openPage());
    UiDriver &ui = *m_run->ui;
    UI_VERIFY(ui, type(m_run->nameEdit(), QStringLiteral("ivan")));
    QSignalSpy closed(m_run->window, &QObject::destroyed);
    UI_VERIFY(ui, pressKey(Qt::Key_Escape));
    UI_TRY_VERIFY(!m_run->window->isVisible());
    QVERIFY(!m_run->events.contains("validating"));
}

void TestKeyboardWalk::typingAtOnceReachesTheFirstField_data()
{
    QTest::addColumn<bool>("registration");
    QTest::newRow("sign-in page") << false;
    QTest::newRow("registration page") << true;
}

void TestKeyboardWalk::typingAtOnceReachesTheFirstField()
{
    QFETCH(bool, registration);
    QVERIFY(openPage());
    UiDriver &ui = *m_run->ui;
    MTextEdit *first = m_run->nameEdit();
    if (registration) {
        QVERIFY(openTermsByKeyboard());
        QVERIFY(tabTo(ui.find<MButton>(qtTrId("qtn_quib_tos_accept"))));
        UI_VERIFY(ui, pressReturn());
        QuiboAccountRegistrationPage *page = ui.waitForWindow<QuiboAccountRegistrationPage>();
        QVERIFY(page);
        QVERIFY(ui.waitForIdle());
        QList<MTextEdit *> edits = itemsBelow<MTextEdit>(page);
        // itemsBelow() follows the item tree, which need not match the layout, so the fields are
        // sorted by their height in the scene to find the topmost.
        std::sort(edits.begin(), edits.end(),
                  [](MTextEdit *a, MTextEdit *b) { return a->scenePos().y() < b->scenePos().y(); });
        QVERIFY(!edits.isEmpty());
        first = edits.first();
    }
    // No Tab or click on the page comes before this, so the page itself must have put the focus
    // here.
    QCOMPARE(focused(), first);
    QTest::keyClicks(ui.view(), QStringLiteral("mia"));
    QCOMPARE(first->text(), QStringLiteral("mia"));
}

void TestKeyboardWalk::termsPageWalk_data()
{
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<QString>("finish");
    QTest::newRow("landscape, accept") << false << "accept";
    QTest::newRow("landscape, Escape") << false << "escape";
    QTest::newRow("portrait, accept") << true << "accept";
    QTest::newRow("portrait, Escape") << true << "escape";
}

void TestKeyboardWalk::termsPageWalk()
{
    QFETCH(bool, portrait);
    QFETCH(QString, finish);
    QVERIFY(openPage(portrait));
    UiDriver &ui = *m_run->ui;
    // A guarded pointer, because the Escape branch waits for the page to be deleted: `!terms`
    // becomes true only then.
    QPointer<TermsOfServicePage> terms = openTermsByKeyboard();
    QVERIFY(terms);
    QSignalSpy accepted(terms.data(), &TermsOfServicePage::acceptClicked);

    QString error;
    const QList<QGraphicsWidget *> stops = walk(true, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList texts;
    for (QGraphicsWidget *w : stops)
        texts << w->property("text").toString();
    // The text ID doubles as the failure message, so a failing run tells which stop was not
    // reached.
    for (const char *id : {"qtn_quib_eula", "qtn_quib_tos", "qtn_quib_privacy_statement", "qtn_quib_tos_accept",
                           "qtn_quib_tos_decline"})
        QVERIFY2(texts.contains(qtTrId(id)), id);
    // The documents come before the answer.
    QVERIFY(texts.indexOf(qtTrId("qtn_quib_privacy_statement")) < texts.indexOf(qtTrId("qtn_quib_tos_accept")));

    if (finish == QLatin1String("accept")) {
        QGraphicsWidget *accept = nullptr;
        for (QGraphicsWidget *w : stops) {
            if (w->property("text").toString() == qtTrId("qtn_quib_tos_accept"))
                accept = w;
        }
        // The walk left the focus on the first entry of `stops`, so tabTo() goes on round from
        // there until it meets the accept button.
        QVERIFY(tabTo(accept));
        UI_VERIFY(ui, pressReturn());
        QVERIFY(ui.waitForWindow<QuiboAccountRegistrationPage>());
        QCOMPARE(accepted.count(), 1);
    } else {
        UI_VERIFY(ui, pressKey(Qt::Key_Escape));
        UI_TRY_VERIFY(!terms);
        QCOMPARE(accepted.count(), 0);
        QVERIFY(ui.waitForIdle());
        QVERIFY(qobject_cast<QuiboAccountWidget *>(m_run->widget) && m_run->nameEdit()->isVisible());
    }
}

void TestKeyboardWalk::registrationByReturn_data()
{
    QTest::addColumn<bool>("portrait");
    QTest::newRow("landscape") << false;
    QTest::newRow("portrait") << true;
}

void TestKeyboardWalk::registrationByReturn()
{
    QFETCH(bool, portrait);
    QVERIFY(openPage(portrait));
    UiDriver &ui = *m_run->ui;
    QVERIFY(openTermsByKeyboard());
    QVERIFY(tabTo(ui.find<MButton>(qtTrId("qtn_quib_tos_accept"))));
    UI_VERIFY(ui, pressReturn());
    QuiboAccountRegistrationPage *page = ui.waitForWindow<QuiboAccountRegistrationPage>();
    QVERIFY(page);
    // Set up before any typing, since the Return in the last field is what sends the signal.
    QSignalSpy verified(page, &QuiboAccountRegistrationPage::registerCredentialsVerified);

    // Tab into the first field, then Return from field to field, as the
    // keyboard's "next" key does: every field must be in sight when typed in.
    QList<MTextEdit *> edits = itemsBelow<MTextEdit>(page);
    std::sort(edits.begin(), edits.end(),
              [](MTextEdit *a, MTextEdit *b) { return a->scenePos().y() < b->scenePos().y(); });
    QCOMPARE(edits.size(), 5);
    QVERIFY(tabTo(edits.first()));
    const QStringList texts{"Judy Walker", "judy.walker", "Walk-Pass-8", "Walk-Pass-8", "judy@quibo.example"};
    // Each round first checks what the Return of the round before did: after field 0 the focus
    // must be on field 1, and so on. The Return in field 4 has no next field and completes the
    // page, which the signal count after the loop confirms.
    for (int i = 0; i < edits.size(); ++i) {
        QCOMPARE(focused(), edits.at(i));
        // The first field has the focus from the start; the software keyboard
        // comes with the first move.
        QVERIFY(i == 0 || MInputMethodState::instance()->isSoftwareInputPanelVisible());
        // The page may still be panning towards the field, and notInSight() would then measure a
        // position on the way.
        QVERIFY(ui.waitForIdle());
        const QString hidden = notInSight(ui, edits.at(i));
        QVERIFY2(hidden.isEmpty(), qPrintable(QStringLiteral("field %1: %2").arg(i).arg(hidden)));
        QTest::keyClicks(ui.view(), texts.at(i));
        UI_VERIFY(ui, pressReturn());
    }
    QCOMPARE(verified.count(), 1);
    QCOMPARE(page->email(), texts.last());
}

void TestKeyboardWalk::registrationWalkAndEscape()
{
    QVERIFY(openPage());
    UiDriver &ui = *m_run->ui;
    QVERIFY(openTermsByKeyboard());
    QVERIFY(tabTo(ui.find<MButton>(qtTrId("qtn_quib_tos_accept"))));
    UI_VERIFY(ui, pressReturn());
    QPointer<QuiboAccountRegistrationPage> page = ui.waitForWindow<QuiboAccountRegistrationPage>();
    QVERIFY(page);

    QString error;
    const QList<QGraphicsWidget *> stops = walk(true, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    int fields = 0;
    QStringList buttons;
    // Fields and buttons are counted by type, and other stops are ignored. The order is not
    // checked here.
    for (QGraphicsWidget *w : stops) {
        if (qobject_cast<MTextEdit *>(w))
            ++fields;
        else if (qobject_cast<MButton *>(w))
            buttons << static_cast<MButton *>(w)->text();
    }
    QCOMPARE(fields, 5);
    QVERIFY(buttons.contains(qtTrId("qtn_quib_register_button")));
    QVERIFY(buttons.contains(qtTrId("qtn_comm_cancel")));

    // Escape while typing: the page's Cancel, which empties and closes it.
    MTextEdit *first = itemsBelow<MTextEdit>(page).first();
    QVERIFY(tabTo(first));
    QTest::keyClicks(ui.view(), QStringLiteral("Kim"));
    UI_VERIFY(ui, pressKey(Qt::Key_Escape));
    QVERIFY(ui.waitForIdle());
    // Unlike the terms page, which Escape deletes, this page lives on and only disappears. Its
    // fields must therefore be emptied, or the typed name would still be there the next time it is
    // shown.
    QVERIFY(page);
    QCOMPARE(page->sceneWindowState(), MSceneWindow::Disappeared);
    QVERIFY(first->text().isEmpty());
    QVERIFY(m_run->nameEdit()->isVisible());
}

void TestKeyboardWalk::progressPageStoppedByKeyboard()
{
    QVERIFY(openPage());
    UiDriver &ui = *m_run->ui;
    UI_VERIFY(ui, type(m_run->nameEdit(), QStringLiteral("leo")));
    UI_VERIFY(ui, type(m_run->passwordEdit(), QStringLiteral("secret-5")));
    // The focus is in the password field, where Return starts the sign-in. As the network session
    // is held back, the progress page stays up long enough to be walked.
    UI_VERIFY(ui, pressReturn());
    QPointer<ProgressIndicatorPage> progress = ui.waitForWindow<ProgressIndicatorPage>();
    QVERIFY(progress);
    QSignalSpy stopped(progress.data(), &ProgressIndicatorPage::stopClicked);

    QString error;
    const QList<QGraphicsWidget *> stops = walk(true, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!stops.isEmpty());
    QCOMPARE(stops.first()->property("text").toString(), qtTrId("qtn_comm_cancel"));

    UI_VERIFY(ui, pressKey(Qt::Key_Escape));
    QCOMPARE(stopped.count(), 1);
    UI_TRY_VERIFY(!qobject_cast<ProgressIndicatorPage *>(ui.currentPage()));
    QVERIFY(ui.bannerTexts().isEmpty());
}

void TestKeyboardWalk::wheelScrollsPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("portrait");
    QTest::newRow("sign-in, landscape") << "signin" << false;
    QTest::newRow("terms, landscape") << "terms" << false;
    QTest::newRow("registration, landscape") << "registration" << false;
}

void TestKeyboardWalk::wheelScrollsPage()
{
    QFETCH(QString, page);
    QFETCH(bool, portrait);
    QVERIFY(openPage(portrait));
    UiDriver &ui = *m_run->ui;
    if (page != QLatin1String("signin")) {
        QVERIFY(openTermsByKeyboard());
        if (page == QLatin1String("registration")) {
            QVERIFY(tabTo(ui.find<MButton>(qtTrId("qtn_quib_tos_accept"))));
            UI_VERIFY(ui, pressReturn());
            QVERIFY(ui.waitForWindow<QuiboAccountRegistrationPage>());
        }
    }
    QVERIFY(ui.waitForIdle());
    MPannableViewport *viewport = ui.currentPage()->pannableViewport();
    // Without this the test would pass for nothing: with position and range both 0, the loop sends
    // no event and the last compare holds.
    if (viewport->range().height() <= 0)
        QSKIP("the page fits: nothing to scroll");
    // Over a label of the content, not over empty page.
    MLabel *over = nullptr;
    // Keeps the first label that is visible and wholly in sight, since the wheel events are aimed
    // at its centre.
    for (MLabel *l : itemsBelow<MLabel>(viewport)) {
        if (!over && l->isVisible() && notInSight(ui, l).isEmpty())
            over = l;
    }
    QVERIFY(over);
    const QPoint at = ui.view()->mapFromScene(over->sceneBoundingRect().center());
    // Qt counts wheel turns in eighths of a degree, so 120 is one notch of 15 degrees, and the
    // minus sign scrolls down. The limit of 20 lets a page that does not move fail at the compare
    // instead of looping for ever.
    for (int i = 0; i < 20 && viewport->position().y() < viewport->range().height(); ++i) {
        QWheelEvent wheel(at, ui.view()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(ui.view()->viewport(), &wheel);
    }
    QCOMPARE(viewport->position().y(), viewport->range().height());
}

QTEST_MAIN(TestKeyboardWalk)
#include "tst_keyboardwalk.moc"
