// The date picker widget on a sheet, tapped and keyed as a user does: the allowed
// range, the way to a day decades back, the keys, mirroring and the locale's names.
#include "profilefixture.h"
#include "uidriver.h"

#include "datepicker.h"

#include "mapplicationwindow.h"
#include "mlocale.h"
#include "msheet.h"

#include <QGraphicsLinearLayout>
#include <QSignalSpy>
#include <QAccessible>
#include <QTest>

#include <memory>

// Shows a DatePicker on a sheet and works it by taps on the rectangles it reports, by keys and
// through its accessibility tree, then compares the selected day, the shown month, the model's
// mode and the daySelected signals. init() makes a new window and driver for each test or row, and
// showPicker() puts a picker on them; the locale test makes a bare picker instead. The tests set
// the allowed range before they scroll, because scrolling stops at its ends. This declaration lets
// a layout direction be a column of test data.
Q_DECLARE_METATYPE(Qt::LayoutDirection)

class TestDatePicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void refusesDaysOutsideTheRange();
    void aDayFortyYearsBackInAFewTaps();
    void yearsAndMonthsOutsideTheRangeRefused();
    void arrowKeysMoveTheDay_data();
    void arrowKeysMoveTheDay();
    void mirroredRightToLeft();
    void screenReaderPicksAsTapsDo();
    void namesAndDigitsOfTheLocale_data();
    void namesAndDigitsOfTheLocale();

private:
    // A sheet holding only a picker, shown on the window.
    DatePicker *showPicker(Qt::LayoutDirection direction = Qt::LeftToRight);
    QDate dateOf(const QSignalSpy &spy, int index = 0) const;

    // The driver points to the window, so it is declared after it and destroyed before it.
    // cleanup() keeps the same order.
    std::unique_ptr<MApplicationWindow> m_window;
    std::unique_ptr<UiDriver> m_ui;
};

void TestDatePicker::initTestCase()
{
    // Set before init() makes the first window, so it is in place for all of them.
    qputenv("M_NO_ANIMATIONS", "1");
}

void TestDatePicker::init()
{
    // Done again for every test, because namesAndDigitsOfTheLocale() leaves another default locale
    // behind. It comes before the window, so what is built there already uses this language.
    installCatalogues(QStringLiteral("en_GB"));
    m_window.reset(new MApplicationWindow);
    m_ui.reset(new UiDriver(m_window.get()));
    QVERIFY(m_ui->showWindow());
}

void TestDatePicker::cleanup()
{
    m_ui.reset();
    m_window.reset();
}

DatePicker *TestDatePicker::showPicker(Qt::LayoutDirection direction)
{
    auto *sheet = new MSheet;
    // The picker is a child of the sheet and takes its layout direction from it, so setting it
    // here mirrors both.
    sheet->setLayoutDirection(direction);
    auto *layout = new QGraphicsLinearLayout(Qt::Vertical, sheet->centralWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *picker = new DatePicker(sheet, true);
    layout->addItem(picker);
    sheet->appear(m_window.get(), MSceneWindow::DestroyWhenDone);
    // cleanup() destroys the window while the sheet may still be up; the sheet is then deleted
    // from the event loop. If the sheet goes first, the connection goes with it.
    connect(m_window.get(), &QObject::destroyed, sheet, &QObject::deleteLater);
    // QVERIFY cannot be used in a function that returns a value, so a sheet that does not appear
    // gives null, which the callers check.
    if (!m_ui->waitForWindow<MSheet>() || !m_ui->waitForIdle())
        return nullptr;
    return picker;
}

QDate TestDatePicker::dateOf(const QSignalSpy &spy, int index) const
{
    // The signal carries year, month and day as three numbers. The index must be below the spy's
    // count, which the callers compare first.
    const QList<QVariant> args = spy.at(index);
    return QDate(args.at(0).toInt(), args.at(1).toInt(), args.at(2).toInt());
}

void TestDatePicker::refusesDaysOutsideTheRange()
{
    DatePicker *picker = showPicker();
    QVERIFY(picker);
    picker->setEarliestAllowedDay(2000, 3, 10);
    picker->setLatestAllowedDay(2000, 4, 20);
    picker->scrollToDate(2000, 3, 25);
    QSignalSpy picked(picker, &DatePicker::daySelected);

    // The 9th is on the shown page and has a place to tap, but it is one day before the range: no
    // signal, and still no selected day.
    QVERIFY(tapAt(*m_ui, picker, picker->dayRect(QDate(2000, 3, 9))));
    QCOMPARE(picked.count(), 0);
    QVERIFY(picker->selectedDate().isNull());
    // Nothing before March to go to.
    QVERIFY(picker->previousButtonRect().isEmpty());

    // The first allowed day itself belongs to the range, as does the last one, 20 April, further
    // down.
    QVERIFY(tapAt(*m_ui, picker, picker->dayRect(QDate(2000, 3, 10))));
    QCOMPARE(picked.count(), 1);
    QCOMPARE(dateOf(picked), QDate(2000, 3, 10));

    QVERIFY(tapAt(*m_ui, picker, picker->nextButtonRect()));
    QCOMPARE(picker->shownMonth(), QDate(2000, 4, 1));
    // April holds the latest allowed day, so there is no month to go on to, and an empty rectangle
    // stands for a button that is not there.
    QVERIFY(picker->nextButtonRect().isEmpty());
    QVERIFY(tapAt(*m_ui, picker, picker->dayRect(QDate(2000, 4, 21))));
    QCOMPARE(picked.count(), 1);
    QVERIFY(tapAt(*m_ui, picker, picker->dayRect(QDate(2000, 4, 20))));
    QCOMPARE(picked.count(), 2);
    QCOMPARE(dateOf(picked, 1), QDate(2000, 4, 20));
    QCOMPARE(picker->selectedDate(), QDate(2000, 4, 20));

    // Scrolling beyond the range shows the nearest allowed month.
    picker->scrollToDate(1990, 1, 1);
    QCOMPARE(picker->shownMonth(), QDate(2000, 3, 1));
}

void TestDatePicker::aDayFortyYearsBackInAFewTaps()
{
    DatePicker *picker = showPicker();
    QVERIFY(picker);
    // All dates are counted from today, so the distance to page through stays the same whenever
    // the test runs.
    const QDate today = QDate::currentDate();
    picker->setEarliestAllowedDay(today.year() - 110, today.month(), today.day());
    picker->setLatestAllowedDay(today.year() - 14, today.month(), 1);
    picker->scrollToDate(today.year() - 25, today.month(), 1);
    QSignalSpy picked(picker, &DatePicker::daySelected);

    // 28 February exists in every year, so the date is valid whatever today is.
    const QDate birthday(today.year() - 40, 2, 28);
    int taps = 0;
    QVERIFY(pickDate(*m_ui, picker, birthday, &taps));
    // Title, one page of years back at most, year, month, day.
    QVERIFY2(taps <= 6, qPrintable(QString::number(taps)));
    // The year and the month chosen on the way must not be reported as picked days.
    QCOMPARE(picked.count(), 1);
    QCOMPARE(dateOf(picked), birthday);
    QCOMPARE(picker->shownMonth(), QDate(birthday.year(), 2, 1));
}

void TestDatePicker::yearsAndMonthsOutsideTheRangeRefused()
{
    DatePicker *picker = showPicker();
    QVERIFY(picker);
    picker->setEarliestAllowedDay(1980, 6, 15);
    picker->setLatestAllowedDay(2005, 3, 1);
    picker->scrollToDate(2000, 1, 1);

    QVERIFY(tapAt(*m_ui, picker, picker->titleRect()));
    QCOMPARE(picker->model()->mode(), DatePickerModel::Years);
    // Pages end at the latest allowed year.
    QCOMPARE(picker->model()->yearPage(), 2005 - DatePicker::YearsPerPage + 1);
    QVERIFY(picker->nextButtonRect().isEmpty());
    QVERIFY(tapAt(*m_ui, picker, picker->previousButtonRect()));
    QCOMPARE(picker->model()->yearPage(), 2005 - 2 * DatePicker::YearsPerPage + 1);
    // The page reaches the earliest year: no older one.
    QVERIFY(picker->previousButtonRect().isEmpty());
    // A year before the range is refused: the picker stays on the years.
    QVERIFY(tapAt(*m_ui, picker, picker->yearRect(1975)));
    QCOMPARE(picker->model()->mode(), DatePickerModel::Years);
    // 1980 is allowed only from 15 June, but a year with some allowed days can be opened.
    QVERIFY(tapAt(*m_ui, picker, picker->yearRect(1980)));
    QCOMPARE(picker->model()->mode(), DatePickerModel::Months);

    // May 1980 ends before the range starts and is refused. June is open, although its first 14
    // days are not allowed.
    QVERIFY(tapAt(*m_ui, picker, picker->monthRect(5)));
    QCOMPARE(picker->model()->mode(), DatePickerModel::Months);
    QVERIFY(tapAt(*m_ui, picker, picker->monthRect(6)));
    QCOMPARE(picker->model()->mode(), DatePickerModel::Days);
    QCOMPARE(picker->shownMonth(), QDate(1980, 6, 1));
}

void TestDatePicker::arrowKeysMoveTheDay_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    // The days that the right arrow key moves: one forward, or one back when the page is mirrored.
    // Up and down are a week in both directions.
    QTest::addColumn<int>("rightStep");
    QTest::newRow("left to right") << Qt::LeftToRight << 1;
    QTest::newRow("right to left") << Qt::RightToLeft << -1;
}

void TestDatePicker::arrowKeysMoveTheDay()
{
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(int, rightStep);
    DatePicker *picker = showPicker(direction);
    QVERIFY(picker);
    picker->setEarliestAllowedDay(2000, 1, 1);
    picker->setLatestAllowedDay(2000, 3, 31);
    picker->setSelectedDay(2000, 3, 15);
    picker->scrollToDate(2000, 3, 15);
    QSignalSpy picked(picker, &DatePicker::daySelected);

    // Tapping the day that is already selected still sends the signal, and gives the picker the
    // focus, without which the keys would not reach it.
    QVERIFY(tapAt(*m_ui, picker, picker->dayRect(QDate(2000, 3, 15))));
    QCOMPARE(picked.count(), 1);
    QVERIFY(picker->hasFocus());

    UI_VERIFY(*m_ui, pressKey(Qt::Key_Right));
    QCOMPARE(picker->selectedDate(), QDate(2000, 3, 15 + rightStep));
    UI_VERIFY(*m_ui, pressKey(Qt::Key_Left));
    QCOMPARE(picker->selectedDate(), QDate(2000, 3, 15));
    UI_VERIFY(*m_ui, pressKey(Qt::Key_Down));
    QCOMPARE(picker->selectedDate(), QDate(2000, 3, 22));
    UI_VERIFY(*m_ui, pressKey(Qt::Key_Up));
    UI_VERIFY(*m_ui, pressKey(Qt::Key_Up));
    QCOMPARE(picker->selectedDate(), QDate(2000, 3, 8));
    // One signal for the tap and one for each of the five keys. Left to right the days are 15, 16,
    // 15, 22, 15 and 8; mirrored, the second is 14.
    QCOMPARE(picked.count(), 6);
    QCOMPARE(dateOf(picked, 5), QDate(2000, 3, 8));

    // Up into February follows with the month; past the latest day nothing moves.
    UI_VERIFY(*m_ui, pressKey(Qt::Key_Up));
    // From 8 March the two keys go to 1 March and then to 23 February, as February 2000 has 29
    // days.
    UI_VERIFY(*m_ui, pressKey(Qt::Key_Up));
    QCOMPARE(picker->selectedDate(), QDate(2000, 2, 23));
    QCOMPARE(picker->shownMonth(), QDate(2000, 2, 1));
    picker->setSelectedDay(2000, 3, 31);
    picker->scrollToDate(2000, 3, 31);
    // Counted after the day was set from code, so the comparison below covers the key alone. A
    // week after 31 March is 7 April, outside the range, so the key must neither move the day nor
    // send a signal.
    const int before = picked.count();
    UI_VERIFY(*m_ui, pressKey(Qt::Key_Down));
    QCOMPARE(picker->selectedDate(), QDate(2000, 3, 31));
    QCOMPARE(picked.count(), before);

    UI_VERIFY(*m_ui, pressKey(Qt::Key_PageUp));
    QCOMPARE(picker->shownMonth(), QDate(2000, 2, 1));
}

void TestDatePicker::mirroredRightToLeft()
{
    // Both sheets are shown on the same window. Only rectangles are compared and nothing is
    // tapped, so it does not matter if one covers the other.
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        DatePicker *picker = showPicker(direction);
        QVERIFY(picker);
        // The range leaves months on both sides of March 2000, so both arrow buttons have a place
        // that can be compared.
        picker->setEarliestAllowedDay(1999, 1, 1);
        picker->setLatestAllowedDay(2001, 1, 1);
        picker->scrollToDate(2000, 3, 1);
        const bool rtl = direction == Qt::RightToLeft;
        // 1 and 2 March 2000 are a Wednesday and a Thursday: same row.
        const QRectF first = picker->dayRect(QDate(2000, 3, 1));
        const QRectF second = picker->dayRect(QDate(2000, 3, 2));
        QCOMPARE(first.top(), second.top());
        // In a mirrored row the later day is further left. The same holds for the arrow to the
        // next month.
        QCOMPARE(second.left() < first.left(), rtl);
        QCOMPARE(picker->nextButtonRect().left() < picker->previousButtonRect().left(), rtl);
    }
}

void TestDatePicker::screenReaderPicksAsTapsDo()
{
    DatePicker *picker = showPicker();
    QVERIFY(picker);
    picker->setEarliestAllowedDay(1990, 1, 10);
    picker->setLatestAllowedDay(2000, 12, 31);
    picker->scrollToDate(1990, 1, 1);
    QSignalSpy picked(picker, &DatePicker::daySelected);
    // Qt keeps this interface and deletes it with the picker, so the test must not.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(picker);
    QCOMPARE(iface->text(QAccessible::Name), picker->title());
    // Finds a child by the name that is read out. It gives null when there is none, and also when
    // the child does not name this parent or its index does not lead back to it, so a broken tree
    // looks like a missing child.
    const auto named = [&](const QString &name) -> QAccessibleInterface * {
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface *c = iface->child(i);
            if (c && c->text(QAccessible::Name) == name) {
                // The tree hangs together.
                if (c->parent() != iface || iface->indexOfChild(c) != i)
                    return nullptr;
                return c;
            }
        }
        return nullptr;
    };
    // The days are named by their long date in the default locale, which init() has set.
    const auto longDate = [](const QDate &date) {
        return MLocale().formatDateTime(QDateTime(date, QTime(12, 0)), MLocale::DateLong, MLocale::TimeNone);
    };

    // A day before the range reads but cannot be pressed; one in it is picked.
    QAccessibleInterface *early = named(longDate(QDate(1990, 1, 9)));
    QVERIFY(early);
    QVERIFY(early->state().disabled);
    QVERIFY(early->actionInterface()->actionNames().isEmpty());
    QAccessibleInterface *day = named(longDate(QDate(1990, 1, 15)));
    QVERIFY(day);
    QCOMPARE(day->role(), QAccessible::Cell);
    QVERIFY(!day->rect().isEmpty());
    // Pressing through the interface has to send the same signal as a tap, once and with the same
    // day.
    day->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(picked.count(), 1);
    QCOMPARE(dateOf(picked), QDate(1990, 1, 15));
    // The interface fetched before the press is asked again, so it has to show the picker's
    // present state.
    QVERIFY(day->state().selected);

    // The arrows: none back from the first month, one forward.
    QAccessibleInterface *previous = named(qtTrId("qtn_dati_previous"));
    QAccessibleInterface *next = named(qtTrId("qtn_dati_next"));
    QVERIFY(previous && next);
    QVERIFY(previous->state().disabled);
    next->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(picker->shownMonth(), QDate(1990, 2, 1));

    // The title opens the years; a year its months; a month its days.
    named(picker->title())->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(picker->model()->mode(), DatePickerModel::Years);
    named(picker->numberText(1995))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(picker->model()->mode(), DatePickerModel::Months);
    // After the two arrows and the title, the months in order.
    QAccessibleInterface *june = iface->child(3 + 5);
    QVERIFY(june && june->text(QAccessible::Name).endsWith(picker->numberText(1995)));
    june->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(picker->shownMonth(), QDate(1995, 6, 1));
}

void TestDatePicker::namesAndDigitsOfTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    // The first name also tells where the week starts: on Sunday in the United States, on Monday
    // in Finland, on Saturday in Egypt.
    QTest::addColumn<QString>("firstWeekday");
    QTest::addColumn<QString>("fifteen");
    QTest::addColumn<QString>("titleHas");
    QTest::newRow("English, United States") << "en_US" << "Su" << "15" << "March";
    QTest::newRow("Finnish") << "fi_FI" << "ma" << "15" << "maaliskuu";
    QTest::newRow("Arabic, Egypt") << "ar_EG" << QString::fromUtf8("سبت") << QString::fromUtf8("١٥")
                                   << QString::fromUtf8("مارس");
    // Without names of their own: English ones, never "M03".
    QTest::newRow("C") << "C" << "Su" << "15" << "March";
    QTest::newRow("C.UTF-8") << "C.UTF-8" << "Su" << "15" << "March";
    QTest::newRow("a language ICU does not know") << "xx_XX" << "Mo" << "15" << "March";
}

void TestDatePicker::namesAndDigitsOfTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, firstWeekday);
    QFETCH(QString, fifteen);
    QFETCH(QString, titleHas);
    // Changes the default of the whole process, and has to come before the picker is made.
    MLocale::setDefault(MLocale(locale));
    // No sheet and no parent: the names and digits can be asked for without showing the picker.
    DatePicker picker(nullptr, true);
    picker.scrollToDate(2000, 3, 1);
    // The size is checked before first(), which must not be called on an empty list.
    QCOMPARE(picker.weekdayNames().size(), 7);
    QCOMPARE(picker.weekdayNames().first(), firstWeekday);
    QCOMPARE(picker.numberText(15), fifteen);
    // The title is searched and not compared whole, so a row needs to give only the name of the
    // month.
    QVERIFY2(picker.title().contains(titleHas), qPrintable(picker.title()));
}

// Unlike a test without a GUI, this one opens windows in its own process and needs a full
// application object.
QTEST_MAIN(TestDatePicker)
#include "tst_datepicker.moc"
