// The progress page (stop button, spinner, reuse) and the two header items,
// which stay left to right in a right-to-left page.
#include "uidriver.h"

#include "progressindicatorpage.h"
#include "quiboheaderitem.h"

#include "mapplicationwindow.h"
#include "mbutton.h"
#include "mimagewidget.h"
#include "mlabel.h"
#include "mlocale.h"
#include "mprogressindicator.h"
#include "mscenemanager.h"

#include <QGraphicsLinearLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// A page with one item on it, laid out in the given direction.
class ItemPage : public MApplicationPage
{
    Q_OBJECT
public:
    // Only remembers the item; it is placed when the page calls createContent().
    ItemPage(QGraphicsWidget *item, Qt::LayoutDirection direction)
        : m_item(item)
        , m_direction(direction)
    {
    }

protected:
    void createContent() override
    {
        // A layout made with a widget as parent installs itself there, and adding the item makes
        // it a child of the central widget. From then on the item is destroyed with the page. The
        // stretch below takes up the spare height, so the item stays at the top.
        auto *layout = new QGraphicsLinearLayout(Qt::Vertical, centralWidget());
        layout->addItem(m_item);
        layout->addStretch();
        // Handed down to every item that has no direction of its own.
        centralWidget()->setLayoutDirection(m_direction);
    }

private:
    QGraphicsWidget *m_item;
    Qt::LayoutDirection m_direction;
};

// Collects the spinners below root, parents before their descendants; root itself isn't looked at.
// Items that are no QGraphicsObject give a null pointer, which qobject_cast passes on as null, but
// their children are still searched.
QList<MProgressIndicator *> spinnersOf(const QGraphicsItem *root)
{
    QList<MProgressIndicator *> found;
    for (QGraphicsItem *child : root->childItems()) {
        if (auto *s = qobject_cast<MProgressIndicator *>(child->toGraphicsObject()))
            found << s;
        found << spinnersOf(child);
    }
    return found;
}
} // namespace

class TestProgressAndHeaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void stopEmitsOnceAndPageStays();
    void reappearingRestartsSpinner();
    void spinnerBeforeFirstAppearance();
    void headersStayLeftToRight_data();
    void headersStayLeftToRight();
    void headerWithSubtitle();

private:
    // The driver works on a raw pointer to the window. Declared after it, the driver is also
    // destroyed first.
    std::unique_ptr<MApplicationWindow> m_window;
    std::unique_ptr<UiDriver> m_ui;
};

void TestProgressAndHeaders::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    // The tests find labels and buttons by their qtTrId() texts, so both catalogues are in place
    // before the locale becomes the default and any page is built.
    MLocale locale(QStringLiteral("en"));
    locale.installTrCatalog(QStringLiteral("quibo"));
    locale.installTrCatalog(QStringLiteral("common"));
    MLocale::setDefault(locale);
}

// A new window for each test and each data row, so no page is left over from the one before. If it
// can't be shown, QTest skips the test function.
void TestProgressAndHeaders::init()
{
    m_window.reset(new MApplicationWindow);
    m_ui.reset(new UiDriver(m_window.get()));
    QVERIFY(m_ui->showWindow());
}

void TestProgressAndHeaders::cleanup()
{
    // The driver goes first because it points to the window.
    m_ui.reset();
    m_window.reset();
}

void TestProgressAndHeaders::stopEmitsOnceAndPageStays()
{
    auto *page = new ProgressIndicatorPage(nullptr);
    QSignalSpy stop(page, &ProgressIndicatorPage::stopClicked);
    // The page has to appear before startSpinner(); the other way round gives just a warning, as
    // spinnerBeforeFirstAppearance() shows.
    page->appear(m_window.get(), MSceneWindow::DestroyWhenDone);
    page->startSpinner();
    QCOMPARE(m_ui->waitForWindow<ProgressIndicatorPage>(), page);
    QVERIFY(!m_window->isNavigationBarVisible());
    QVERIFY(m_ui->find<MLabel>(qtTrId("qtn_acc_connecting")));
    QVERIFY(m_ui->find<MLabel>(qtTrId("qtn_quib_quibo")));

    UI_VERIFY(*m_ui, click(qtTrId("qtn_comm_cancel")));
    // One click gives one signal. The wait that follows runs the event loop for 200 ms and must
    // time out, which rules out a late second signal and gives the page time to close, if it were
    // going to.
    QCOMPARE(stop.count(), 1);
    // Hiding it is its user's business.
    QVERIFY(!stop.wait(200));
    QCOMPARE(page->sceneWindowState(), MSceneWindow::Appeared);
    QCOMPARE(m_ui->currentPage(), page);
}

// Shows, hides and shows one page again. KeepWhenDone means the window doesn't destroy it on
// disappearing, so the test deletes it itself at the end. The QPointer would turn null if the page
// went away early.
void TestProgressAndHeaders::reappearingRestartsSpinner()
{
    QPointer<ProgressIndicatorPage> page = new ProgressIndicatorPage(nullptr);
    page->appear(m_window.get(), MSceneWindow::KeepWhenDone);
    page->startSpinner();
    QVERIFY(m_ui->waitForWindow<ProgressIndicatorPage>());
    // Kept for comparison after the second appearance: equal pointers then mean that the same
    // spinner is in use.
    const QList<MProgressIndicator *> spinners = spinnersOf(page);
    QCOMPARE(spinners.size(), 1);
    MProgressIndicator *spinner = spinners.first();
    QVERIFY(spinner->unknownDuration());
    UI_TRY_VERIFY(spinner->isAnimating());

    page->disappear();
    UI_TRY_VERIFY(!spinner->isAnimating());
    QVERIFY(page); // kept

    page->appear(m_window.get(), MSceneWindow::KeepWhenDone);
    page->startSpinner();
    QCOMPARE(m_ui->waitForWindow<ProgressIndicatorPage>(), page.data());
    QCOMPARE(spinnersOf(page), spinners); // the same content, not built again
    UI_TRY_VERIFY(spinner->isAnimating());
    delete page.data();
}

// This page never appears, so its content isn't built. startSpinner() must cope with that and must
// not build the content itself.
void TestProgressAndHeaders::spinnerBeforeFirstAppearance()
{
    ProgressIndicatorPage page(nullptr);
    // Has to be registered before the call. It also makes the warning compulsory, as QTest fails a
    // test whose expected message doesn't come.
    QTest::ignoreMessage(QtWarningMsg, "ProgressIndicatorPage: startSpinner before the page appeared");
    page.startSpinner();
    QVERIFY(spinnersOf(&page).isEmpty());
}

// The direction travels as an int, a type QTest columns take without a metatype declaration, and
// is cast back when the page is made. The left-to-right row is the control for the other two.
void TestProgressAndHeaders::headersStayLeftToRight_data()
{
    QTest::addColumn<bool>("withSubtitle");
    QTest::addColumn<int>("direction");
    QTest::newRow("header, right to left") << false << int(Qt::RightToLeft);
    QTest::newRow("header with subtitle, right to left") << true << int(Qt::RightToLeft);
    QTest::newRow("header, left to right") << false << int(Qt::LeftToRight);
}

void TestProgressAndHeaders::headersStayLeftToRight()
{
    QFETCH(bool, withSubtitle);
    QFETCH(int, direction);
    const QString title = QString::fromUtf8("\xd7\xa7\xd7\x95\xd7\x95\xd7\x99\xd7\x91\xd7\x95"); // reads right to left
    QGraphicsWidget *header = nullptr;
    if (withSubtitle) {
        auto *h = new QuiboHeaderItemWithSubtitle(nullptr);
        h->setTitle(title);
        h->setSubtitle(QStringLiteral("demo.user"));
        header = h;
    } else {
        auto *h = new QuiboHeaderItem(nullptr);
        h->setTitle(title);
        // The plain header gets its icon and styles from the test. The one with a subtitle is
        // given neither and must bring the same icon and icon style by itself, as the shared
        // checks below require.
        h->setTitleStyleName(QStringLiteral("CommonHeaderInverted"));
        h->imageWidget()->setImage(QStringLiteral("icon-m-service-quibo"));
        h->imageWidget()->setStyleName(QStringLiteral("CommonMainIcon"));
        header = h;
    }
    auto *page = new ItemPage(header, Qt::LayoutDirection(direction));
    page->appear(m_window.get(), MSceneWindow::DestroyWhenDone);
    QVERIFY(m_ui->waitForWindow<ItemPage>());
    // The page hands its direction to children that have none of their own, so in the
    // right-to-left rows this holds only if the header sets its own.
    QCOMPARE(header->layoutDirection(), Qt::LeftToRight);

    // value(0) gives a null pointer for an empty list, which the check below reports instead of a
    // crash.
    MImageWidget *image = m_ui->findAll<MImageWidget>().value(0);
    MLabel *titleLabel = m_ui->find<MLabel>(title);
    QVERIFY(image && titleLabel);
    QCOMPARE(image->image(), QStringLiteral("icon-m-service-quibo"));
    QCOMPARE(image->styleName(), QStringLiteral("CommonMainIcon"));
    QVERIFY(image->sceneBoundingRect().right() <= titleLabel->sceneBoundingRect().left());
    // Being in the right order isn't enough: the header could still sit at the right edge of a
    // right-to-left page. In a window 800 wide, the icon must start left of 200.
    QVERIFY(image->sceneBoundingRect().left() < m_window->width() / 4);
    QCOMPARE(titleLabel->styleName(),
             withSubtitle ? QStringLiteral("CommonTitleInverted") : QStringLiteral("CommonHeaderInverted"));
}

void TestProgressAndHeaders::headerWithSubtitle()
{
    auto *header = new QuiboHeaderItemWithSubtitle(nullptr);
    header->setTitle(QStringLiteral("Quibo"));
    header->setSubtitle(QStringLiteral("demo.user"));
    auto *page = new ItemPage(header, Qt::LeftToRight);
    page->appear(m_window.get(), MSceneWindow::DestroyWhenDone);
    QVERIFY(m_ui->waitForWindow<ItemPage>());
    QCOMPARE(header->styleName(), QStringLiteral("CommonPanelInverted"));
    MLabel *title = m_ui->find<MLabel>(QStringLiteral("Quibo"));
    MLabel *subtitle = m_ui->find<MLabel>(QStringLiteral("demo.user"));
    QVERIFY(title && subtitle);
    QCOMPARE(subtitle->styleName(), QStringLiteral("CommonSubTitleInverted"));
    // The subtitle lies below the title, and both start at the same left edge.
    QVERIFY(title->sceneBoundingRect().bottom() <= subtitle->sceneBoundingRect().top());
    QCOMPARE(title->sceneBoundingRect().left(), subtitle->sceneBoundingRect().left());

    // The label found earlier must show the new text, so a change while the page is up updates
    // that label and doesn't replace it.
    header->setSubtitle(QStringLiteral("Offline"));
    QCOMPARE(subtitle->text(), QStringLiteral("Offline"));
}

QTEST_MAIN(TestProgressAndHeaders)
#include "tst_progressandheaders.moc"
