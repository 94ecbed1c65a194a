// The birthday sheet: the allowed ages, where it opens, Done only after a pick,
// Cancel without an answer.
#include "profilefixture.h"
#include "uidriver.h"

#include "datepicker.h"
#include "datepickersheet.h"

#include "mapplicationwindow.h"
#include "mbasicsheetheader.h"
#include "mbutton.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Opens a DatePickerSheet in a window and drives it with taps and keys. init() gives a test a
// fresh window and UiDriver, showSheet() opens the sheet on a given date, and the test then reads
// the sheet, its DatePicker and the Done button, and counts daySelected signals with a spy. The
// birthdayRange rows skip the sheet and check the static range calculation against fixed times.
class TestDatePickerSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void birthdayRange_data();
    void birthdayRange();
    void noBirthdayOpensTwentyFiveYearsBack();
    void birthdayShownSelectedDoneStillOff();
    void pickedDayEnablesDone();
    void dayOutsideTheRangeCannotBePicked();
    void cancelAnswersNothing();
    void arrowKeysPickAtOnce();

private:
    DatePickerSheet *showSheet(const QDate &date);
    MButton *doneButton(DatePickerSheet *sheet) const;

    // Declared before m_ui so that it is destroyed after it, because the driver holds a raw
    // pointer to this window.
    std::unique_ptr<MApplicationWindow> m_window;
    std::unique_ptr<UiDriver> m_ui;
};

void TestDatePickerSheet::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    installCatalogues(QStringLiteral("en_GB"));
}

void TestDatePickerSheet::init()
{
    m_window.reset(new MApplicationWindow);
    m_ui.reset(new UiDriver(m_window.get()));
    QVERIFY(m_ui->showWindow());
}

void TestDatePickerSheet::cleanup()
{
    // The driver goes first because it was built on the window's raw pointer.
    m_ui.reset();
    m_window.reset();
}

// Returns null when the driver finds a different sheet or the UI does not settle, so callers check
// the result before using it. A null date means that no birthday is known.
DatePickerSheet *TestDatePickerSheet::showSheet(const QDate &date)
{
    auto *sheet = new DatePickerSheet(date);
    // The sheet deletes itself once dismissed. Tests that answer or cancel it therefore hold it in
    // a QPointer, and nobody deletes it by hand.
    sheet->appear(m_window.get(), MSceneWindow::DestroyWhenDismissed);
    if (m_ui->waitForWindow<DatePickerSheet>() != sheet || !m_ui->waitForIdle())
        return nullptr;
    return sheet;
}

// Gives null when the header is not an MBasicSheetHeader.
MButton *TestDatePickerSheet::doneButton(DatePickerSheet *sheet) const
{
    auto *header = qobject_cast<MBasicSheetHeader *>(sheet->headerWidget());
    return header ? header->positiveButton() : nullptr;
}

// The expected dates lie 110, 14 and 25 years before the row's day: from 2026 that gives 1916,
// 2012 and 2001. A 29 February becomes 28 February in a year without one, as from 2024 to 1914.
void TestDatePickerSheet::birthdayRange_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDate>("earliest");
    QTest::addColumn<QDate>("latest");
    QTest::addColumn<QDate>("fallback");
    QTest::newRow("an ordinary day") << QDateTime(QDate(2026, 12, 18), QTime(23, 50)) << QDate(1916, 12, 18)
                                     << QDate(2012, 12, 18) << QDate(2001, 12, 18);
    // 1916 and 2012 are leap years, 1999 is not.
    QTest::newRow("29 February") << QDateTime(QDate(2024, 2, 29), QTime(9, 0)) << QDate(1914, 2, 28)
                                 << QDate(2010, 2, 28) << QDate(1999, 2, 28);
    QTest::newRow("29 February, leap targets") << QDateTime(QDate(2026 + 6, 2, 29), QTime(0, 0))
                                               << QDate(1922, 2, 28) << QDate(2018, 2, 28) << QDate(2007, 2, 28);
    // The late clock time must not push the limits into the next day, which here would also be the
    // next year.
    QTest::newRow("New Year's Eve, just before midnight") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))
                                                          << QDate(1915, 12, 31) << QDate(2011, 12, 31)
                                                          << QDate(2000, 12, 31);
}

void TestDatePickerSheet::birthdayRange()
{
    QFETCH(QDateTime, now);
    QFETCH(QDate, earliest);
    QFETCH(QDate, latest);
    QFETCH(QDate, fallback);
    const DatePickerSheet::Range range = DatePickerSheet::birthdayRange(now);
    QCOMPARE(range.earliest, earliest);
    QCOMPARE(range.latest, latest);
    QCOMPARE(range.fallback, fallback);
}

void TestDatePickerSheet::noBirthdayOpensTwentyFiveYearsBack()
{
    DatePickerSheet *sheet = showSheet(QDate());
    QVERIFY(sheet);
    DatePicker *picker = sheet->datePicker();
    const DatePickerSheet::Range range = DatePickerSheet::birthdayRange(QDateTime::currentDateTime());
    QCOMPARE(picker->earliestAllowedDate(), range.earliest);
    QCOMPARE(picker->latestAllowedDate(), range.latest);
    // The limits are spelled out again in years, so a changed rule in birthdayRange() fails here
    // even though the picker agrees with it.
    QCOMPARE(picker->earliestAllowedDate(), QDate::currentDate().addYears(-110));
    QCOMPARE(picker->latestAllowedDate(), QDate::currentDate().addYears(-14));
    QCOMPARE(picker->shownMonth(), QDate(range.fallback.year(), range.fallback.month(), 1));
    // The fallback decides where the calendar opens but is not a selection. The picker has none,
    // while the sheet's own selectedDate() still returns the fallback, so that value does not tell
    // whether the user picked a day.
    QVERIFY(picker->selectedDate().isNull());
    QCOMPARE(sheet->selectedDate(), range.fallback);
    QVERIFY(doneButton(sheet));
    QVERIFY(!doneButton(sheet)->isEnabled());
    QCOMPARE(sheet->styleName(), QStringLiteral("Inverted"));
    QCOMPARE(picker->styleName(), QStringLiteral("bdayDatePicker"));
}

void TestDatePickerSheet::birthdayShownSelectedDoneStillOff()
{
    DatePickerSheet *sheet = showSheet(QDate(1990, 4, 12));
    QVERIFY(sheet);
    QCOMPARE(sheet->datePicker()->selectedDate(), QDate(1990, 4, 12));
    QCOMPARE(sheet->datePicker()->shownMonth(), QDate(1990, 4, 1));
    QVERIFY(!doneButton(sheet)->isEnabled());
    QSignalSpy answered(sheet, &DatePickerSheet::daySelected);
    // Done cannot be tapped yet.
    QVERIFY(!m_ui->click(doneButton(sheet)));
    QCOMPARE(answered.count(), 0);
}

void TestDatePickerSheet::pickedDayEnablesDone()
{
    QPointer<DatePickerSheet> sheet = showSheet(QDate(1990, 4, 12));
    QVERIFY(sheet);
    QSignalSpy answered(sheet.data(), &DatePickerSheet::daySelected);
    DatePicker *picker = sheet->datePicker();
    QVERIFY(tapAt(*m_ui, picker, picker->dayRect(QDate(1990, 4, 20))));
    QVERIFY(doneButton(sheet)->isEnabled());
    // A pick just enables Done. The signal comes with the tap on Done.
    QCOMPARE(answered.count(), 0);

    UI_VERIFY(*m_ui, click(doneButton(sheet)));
    QCOMPARE(answered.count(), 1);
    QCOMPARE(answered.first().first().toDate(), QDate(1990, 4, 20));
    // Dismissed and deleted.
    QVERIFY(waitForDestroyed(sheet));
}

void TestDatePickerSheet::dayOutsideTheRangeCannotBePicked()
{
    const QDate latest = QDate::currentDate().addYears(-14);
    DatePickerSheet *sheet = showSheet(latest);
    QVERIFY(sheet);
    DatePicker *picker = sheet->datePicker();
    const QDate tooYoung = latest.addDays(1);
    // When latest ends its month, for example 31 March, the next day is on another page and the
    // tap is left out.
    if (tooYoung.month() == latest.month()) {
        QVERIFY(tapAt(*m_ui, picker, picker->dayRect(tooYoung)));
        QVERIFY(!doneButton(sheet)->isEnabled());
        QCOMPARE(picker->selectedDate(), latest);
    }
    // Nothing later to page to.
    QVERIFY(picker->nextButtonRect().isEmpty());
    // Tapping the day that is already selected counts as a pick: the date stays the same, yet Done
    // turns on.
    QVERIFY(tapAt(*m_ui, picker, picker->dayRect(latest)));
    QVERIFY(doneButton(sheet)->isEnabled());
    QCOMPARE(sheet->selectedDate(), latest);
}

void TestDatePickerSheet::cancelAnswersNothing()
{
    QPointer<DatePickerSheet> sheet = showSheet(QDate());
    QVERIFY(sheet);
    QSignalSpy answered(sheet.data(), &DatePickerSheet::daySelected);
    DatePicker *picker = sheet->datePicker();
    // A day is picked first so that Cancel has an answer to drop.
    const QDate day(picker->shownMonth().year(), picker->shownMonth().month(), 1);
    QVERIFY(tapAt(*m_ui, picker, picker->dayRect(day)));
    auto *header = qobject_cast<MBasicSheetHeader *>(sheet->headerWidget());
    UI_VERIFY(*m_ui, click(header->negativeButton()));
    // Waiting for the deletion before counting also catches a signal sent while the sheet closes.
    QVERIFY(waitForDestroyed(sheet));
    QCOMPARE(answered.count(), 0);
}

void TestDatePickerSheet::arrowKeysPickAtOnce()
{
    DatePickerSheet *sheet = showSheet(QDate(1990, 4, 12));
    QVERIFY(sheet);
    // Keys go to the focused item, so the picker must have the focus before the arrow is pressed.
    UI_TRY_VERIFY(sheet->datePicker()->hasFocus());
    UI_VERIFY(*m_ui, pressKey(Qt::Key_Right));
    QCOMPARE(sheet->selectedDate(), QDate(1990, 4, 13));
    QVERIFY(doneButton(sheet)->isEnabled());
}

QTEST_MAIN(TestDatePickerSheet)
#include "tst_datepickersheet.moc"
