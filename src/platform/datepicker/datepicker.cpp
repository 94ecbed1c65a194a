/*
 * Lets the user pick a day from a month grid, or jump through a page of years and then the months
 * of one year. Mouse releases and accessibility actions go through the same methods as the keys,
 * and the show and pick methods check the allowed range before they write to the model. The model
 * holds range, selection, shown month, mode, year page and cursor, and the view repaints when told
 * of a change. Painting, hit testing and accessible rectangles share one geometry, so they agree
 * on where a cell lies.
 */
#include "datepicker.h"

#include "datepickerlog.h"
#include "mclassregistry.h"
#include "mlocale.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QtDebug>

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace {

// The column counts have to divide their cells evenly: 12 months make 3 rows, and YearsPerPage
// must be a multiple of YearColumns, or the last years of a page would fall below the rows and get
// no cell.
const int MonthColumns = 4;
const int YearColumns = 4;
// A month takes at most 6 leading blanks and 31 days, which is 37 cells: 6 rows of 7 hold them, 5
// rows (35 cells) would not.
const int DayRows = 6;

// Both libraries store UTF-16, so the units are taken over as they are. The length is passed
// because ICU's buffer need not end in a null, and the QString copies the text, so it outlives
// `text`.
QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// Names and numbers of the default locale, on the Gregorian calendar whatever the
// locale's own calendar: the grid is a Gregorian one.
struct CalendarTexts
{
    MLocale locale;
    QStringList weekdays; // Monday first, as QDate counts
    QStringList months;   // January first
    // In QDate's counting, 1 for Monday to 7 for Sunday; leadingBlanks and weekdayNames both
    // calculate with it.
    int firstWeekday = Qt::Monday;
    // Null when ICU gives no usable pattern; monthAndYear then joins the short month name and the
    // year itself.
    std::unique_ptr<icu::SimpleDateFormat> monthTitle;

    CalendarTexts()
    {
        icu::Locale icuLocale = locale.name().isEmpty() ? icu::Locale::getRoot()
                                                         : icu::Locale(locale.name().toLatin1().constData());
        UErrorCode status = U_ZERO_ERROR;
        // Without this keyword a locale whose default calendar is another one would give that
        // calendar's month names and year count.
        icuLocale.setKeywordValue("calendar", "gregorian", status);
        // A locale without names of its own (C, or one ICU does not know) gives
        // "M01" ... "M12": English names read better.
        if (!loadNames(icuLocale) || months.value(0) == QLatin1String("M01")) {
            icu::Locale english("en");
            // ICU functions return at once when the status passed in already holds a failure, so
            // it is reset before a new series of calls.
            status = U_ZERO_ERROR;
            english.setKeywordValue("calendar", "gregorian", status);
            if (!loadNames(english)) {
                qCWarning(lcDatePicker) << "No calendar names for locale" << locale.name();
                // Last resort when even English fails: the lists still hold 7 and 12 entries,
                // which the code indexing them counts on.
                weekdays = QStringList{"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
                months = QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
                monthTitle.reset();
            }
        }

        status = U_ZERO_ERROR;
        // Asks the user's own locale even when the names fell back to English, so the week still
        // starts on the day that locale gives.
        std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icuLocale, status));
        if (U_SUCCESS(status) && calendar) {
            // ICU counts Sunday as 1 and Qt counts it as 7: ICU's 1 becomes 7, 2 (Monday) becomes
            // 1 and 7 (Saturday) becomes 6. On failure the week starts on Monday.
            const int icuDay = calendar->getFirstDayOfWeek(status);
            if (U_SUCCESS(status) && icuDay >= 1 && icuDay <= 7)
                firstWeekday = icuDay == 1 ? 7 : icuDay - 1;
        }
    }

    // Weekday and month names, and the month title's format, of `names`.
    bool loadNames(const icu::Locale &names)
    {
        // Cleared first because the constructor may call this twice; names of the second locale
        // would otherwise be appended to those of the first.
        weekdays.clear();
        months.clear();
        monthTitle.reset();
        UErrorCode status = U_ZERO_ERROR;
        icu::DateFormatSymbols symbols(names, status);
        if (U_SUCCESS(status)) {
            int32_t count = 0;
            // The arrays belong to `symbols`, so the names are copied out while it lives. The
            // index below turns Qt's Monday, 1, into ICU's 2 and Sunday, 7, into 1; a count of at
            // least 8 keeps index 7 inside the array.
            const icu::UnicodeString *days =
                symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::SHORT);
            // ICU counts from 1 (Sunday); index 0 is empty.
            for (int qtDay = 1; qtDay <= 7 && count >= 8; ++qtDay)
                weekdays << fromIcu(days[qtDay % 7 + 1]);
            // The standalone form is the one for a name with no day beside it; in some languages
            // it differs from the form used inside a full date.
            const icu::UnicodeString *monthNames =
                symbols.getMonths(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::ABBREVIATED);
            for (int i = 0; i < 12 && i < count; ++i)
                months << fromIcu(monthNames[i]);
        }
        // A partial list is refused, since positions in it stand for fixed weekdays and months.
        if (weekdays.size() != 7 || months.size() != 12)
            return false;

        status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(names, status));
        if (U_SUCCESS(status) && generator) {
            // The pattern generator puts year and full month name in the order the locale wants,
            // where a fixed pattern would suit some languages and not others.
            const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("yMMMM"), status);
            if (U_SUCCESS(status)) {
                monthTitle.reset(new icu::SimpleDateFormat(pattern, names, status));
                // The format may be created and still be unusable, so the status decides. A good
                // one is set to GMT to match the UTC time monthAndYear gives it, and takes
                // ownership of the zone object.
                if (U_FAILURE(status))
                    monthTitle.reset();
                else
                    monthTitle->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString("GMT")));
            }
        }
        // The names alone decide success: a missing title format is left for monthAndYear to make
        // up for.
        return true;
    }

    QString number(int n) const { return locale.toLocalizedNumbers(QString::number(n)); }

    QString monthAndYear(const QDate &month) const
    {
        if (!monthTitle)
            return months.value(month.month() - 1) + QLatin1Char(' ') + number(month.year());
        // Noon on the 15th, in UTC like the format's zone, lies far from both ends of the month,
        // so no time zone offset can turn the title into a neighbouring month.
        const QDateTime noon(QDate(month.year(), month.month(), 15), QTime(12, 0), Qt::UTC);
        icu::UnicodeString text;
        monthTitle->format(UDate(noon.toMSecsSinceEpoch()), text);
        return fromIcu(text);
    }
};

QDate firstOfMonth(const QDate &date)
{
    return QDate(date.year(), date.month(), 1);
}

// Where the parts of the picker lie in `area`, for one mode.
struct Geometry
{
    // Previous and next swap sides in a right-to-left layout; title and body keep their place.
    QRectF previous;
    QRectF title;
    QRectF next;
    QRectF weekdays; // Days mode only
    QRectF body;
    qreal gridLeft = 0;
    qreal cellWidth = 0;
    int columns = 7;
    int rows = DayRows;
    bool rtl = false;

    // Cells are numbered in reading order from 0, row by row. Right to left, only the place within
    // the row is mirrored: with 7 columns, index 0 is drawn in column 6. An index below the last
    // row gives an empty rectangle.
    QRectF cell(int index) const
    {
        const int row = index / columns;
        const int column = index % columns;
        if (row < 0 || row >= rows)
            return QRectF();
        const int shown = rtl ? columns - 1 - column : column;
        const qreal height = body.height() / rows;
        return QRectF(gridLeft + shown * cellWidth, body.top() + row * height, cellWidth, height);
    }

    // Tries the cells in order, so a point on an edge two cells share goes to the lower index. It
    // goes through cell(), which keeps hit testing mirrored the same way as painting.
    int cellAt(const QPointF &pos) const
    {
        for (int i = 0; i < rows * columns; ++i) {
            if (cell(i).contains(pos))
                return i;
        }
        return -1;
    }
};

Geometry geometry(const QRectF &area, DatePickerModel::Mode mode, bool rtl, qreal headerHeight,
                  qreal weekdayHeight, qreal maximumCellWidth)
{
    Geometry g;
    g.rtl = rtl;
    // The day cell sets the grid's width in each mode, so header and body keep their width when
    // the mode changes. In an area 800 wide with a maximum of 96, the grid is 672 wide and starts
    // 64 from the left.
    const qreal dayCell = qMin(area.width() / 7, maximumCellWidth);
    const qreal gridWidth = dayCell * 7;
    g.gridLeft = area.left() + (area.width() - gridWidth) / 2;
    const QRectF header(g.gridLeft, area.top(), gridWidth, headerHeight);
    // The arrows are squares as wide as the header is high; the title gets what remains between
    // them.
    const QRectF leading(header.left(), header.top(), headerHeight, headerHeight);
    const QRectF trailing(header.right() - headerHeight, header.top(), headerHeight, headerHeight);
    g.previous = rtl ? trailing : leading;
    g.next = rtl ? leading : trailing;
    g.title = header.adjusted(headerHeight, 0, -headerHeight, 0);
    qreal top = header.bottom();
    if (mode == DatePickerModel::Days) {
        g.weekdays = QRectF(g.gridLeft, top, gridWidth, weekdayHeight);
        top = g.weekdays.bottom();
        g.columns = 7;
        g.rows = DayRows;
    } else if (mode == DatePickerModel::Months) {
        g.columns = MonthColumns;
        g.rows = 12 / MonthColumns;
    } else {
        g.columns = YearColumns;
        g.rows = DatePicker::YearsPerPage / YearColumns;
    }
    // The same width shared among fewer columns: a grid of 672 gives day cells of 96 and month
    // cells of 168.
    g.cellWidth = gridWidth / g.columns;
    // Rows no taller than a day is wide: in a tall window the grid stays together
    // at the top instead of spreading over the whole height.
    const qreal available = qMax<qreal>(0, area.bottom() - top);
    // With day cells of 96 the body is at most 6 * 96 * 1.15 = 662.4 high for days and 331.2 for
    // the 3 month rows. When less height is available the rows shrink to fit.
    g.body = QRectF(g.gridLeft, top, gridWidth, qMin(available, g.rows * dayCell * 1.15));
    return g;
}

// Column of the first day of `month` in a week starting on `firstWeekday`.
int leadingBlanks(const QDate &month, int firstWeekday)
{
    // Adding 7 keeps the remainder from being negative. A month beginning on Wednesday (3) in a
    // week starting on Sunday (7) gives (3 - 7 + 7) % 7 = 3 blanks.
    return (firstOfMonth(month).dayOfWeek() - firstWeekday + 7) % 7;
}

} // namespace

// ---------------------------------------------------------------------------

struct DatePickerModel::Private
{
    // An invalid date here or in `latest` means no limit on that side. Both limits are themselves
    // allowed days.
    QDate earliest;
    QDate latest;
    // Invalid while no day is selected.
    QDate selected;
    // Must be the first day of its month: other dates are compared with it by way of firstOfMonth,
    // and the accessible cells add their offset to it.
    QDate shownMonth;
    Mode mode = Days;
    // First year of the page shown in Years mode.
    int yearPage = 0;
    // What the keyboard points at: a month from 1 to 12 in Months mode, a year in Years mode, and
    // 0 for nothing. In Days mode the selected day takes its part.
    int cursor = 0;
};

DatePickerModel::DatePickerModel(QObject *parent)
    : MWidgetModel(parent)
    , d(new Private)
{
}

DatePickerModel::~DatePickerModel()
{
    delete d;
}

QDate DatePickerModel::earliest() const { return d->earliest; }
void DatePickerModel::setEarliest(const QDate &date) { setMember(d->earliest, date, "earliest"); }
QDate DatePickerModel::latest() const { return d->latest; }
void DatePickerModel::setLatest(const QDate &date) { setMember(d->latest, date, "latest"); }
QDate DatePickerModel::selected() const { return d->selected; }
void DatePickerModel::setSelected(const QDate &date) { setMember(d->selected, date, "selected"); }
QDate DatePickerModel::shownMonth() const { return d->shownMonth; }
// Stores the date as given, so a caller has to pass the first of a month, as the controller does.
void DatePickerModel::setShownMonth(const QDate &date) { setMember(d->shownMonth, date, "shownMonth"); }
DatePickerModel::Mode DatePickerModel::mode() const { return d->mode; }
void DatePickerModel::setMode(Mode mode) { setMember(d->mode, mode, "mode"); }
int DatePickerModel::yearPage() const { return d->yearPage; }
void DatePickerModel::setYearPage(int firstYear) { setMember(d->yearPage, firstYear, "yearPage"); }
int DatePickerModel::cursor() const { return d->cursor; }
void DatePickerModel::setCursor(int value) { setMember(d->cursor, value, "cursor"); }

// ---------------------------------------------------------------------------

struct DatePicker::Private
{
    // When false the title opens nothing, which leaves the arrows and keys to move between months.
    bool yearAndMonthChoice = true;
    CalendarTexts texts;
};

DatePicker::DatePicker(QGraphicsItem *parent, bool yearAndMonthChoice)
    : MWidgetController(new DatePickerModel, parent)
    , d(new Private)
{
    // Set before the object is used: it decides whether openYearChoice does anything and how the
    // title is painted and announced.
    d->yearAndMonthChoice = yearAndMonthChoice;
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Starts on the current month, before limits are known; setting limits later does not move it,
    // while scrollToDate brings it into range.
    model()->setShownMonth(firstOfMonth(QDate::currentDate()));
}

DatePicker::~DatePicker()
{
    delete d;
}

// The cast holds because the constructor hands the base class a DatePickerModel.
DatePickerModel *DatePicker::model() { return static_cast<DatePickerModel *>(MWidgetController::model()); }
const DatePickerModel *DatePicker::model() const
{
    return static_cast<const DatePickerModel *>(MWidgetController::model());
}

void DatePicker::setEarliestAllowedDay(int year, int month, int day)
{
    // An impossible date such as 0, 0, 0 makes an invalid QDate, which the range checks take as no
    // limit; this is how a limit is removed.
    model()->setEarliest(QDate(year, month, day));
}

void DatePicker::setLatestAllowedDay(int year, int month, int day)
{
    model()->setLatest(QDate(year, month, day));
}

void DatePicker::setSelectedDay(int year, int month, int day)
{
    const QDate date(year, month, day);
    // An impossible date clears the selection. Unlike pickDay, this neither compares the day with
    // the limits, nor moves the shown month, nor emits daySelected.
    model()->setSelected(date.isValid() ? date : QDate());
}

void DatePicker::scrollToDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return;
    // Clamped so that the grid shows a month with a day to pick: with a latest day of 10 March, a
    // date in May shows March.
    model()->setShownMonth(clampedMonth(firstOfMonth(date)));
    model()->setMode(DatePickerModel::Days);
}

QDate DatePicker::earliestAllowedDate() const { return model()->earliest(); }
QDate DatePicker::latestAllowedDate() const { return model()->latest(); }
QDate DatePicker::selectedDate() const { return model()->selected(); }
QDate DatePicker::shownMonth() const { return model()->shownMonth(); }
bool DatePicker::hasYearAndMonthChoice() const { return d->yearAndMonthChoice; }

bool DatePicker::isAllowed(const QDate &date) const
{
    if (!date.isValid())
        return false;
    const QDate earliest = model()->earliest();
    const QDate latest = model()->latest();
    return (!earliest.isValid() || date >= earliest) && (!latest.isValid() || date <= latest);
}

// The first day of a month that has an allowed day, nearest to `month`.
QDate DatePicker::clampedMonth(const QDate &month) const
{
    // `month` has to be a first day, since pickMonth and the view test whether it comes back
    // unchanged to learn if the month has an allowed day. The latest limit is applied second, so
    // it wins should the two limits cross.
    QDate result = month;
    const QDate earliest = model()->earliest();
    const QDate latest = model()->latest();
    if (earliest.isValid() && result < firstOfMonth(earliest))
        result = firstOfMonth(earliest);
    if (latest.isValid() && result > firstOfMonth(latest))
        result = firstOfMonth(latest);
    return result;
}

bool DatePicker::canShowPrevious() const
{
    const DatePickerModel *m = model();
    const QDate earliest = m->earliest();
    if (!earliest.isValid())
        return true;
    // The unit compared follows the mode: whole months, whole years, or the page's first year. A
    // month that contains the earliest day can still be reached, even if part of it is not
    // allowed.
    switch (m->mode()) {
    case DatePickerModel::Days: return m->shownMonth() > firstOfMonth(earliest);
    case DatePickerModel::Months: return m->shownMonth().year() > earliest.year();
    case DatePickerModel::Years: return m->yearPage() > earliest.year();
    }
    return false;
}

bool DatePicker::canShowNext() const
{
    const DatePickerModel *m = model();
    const QDate latest = m->latest();
    if (!latest.isValid())
        return true;
    switch (m->mode()) {
    case DatePickerModel::Days: return m->shownMonth() < firstOfMonth(latest);
    case DatePickerModel::Months: return m->shownMonth().year() < latest.year();
    // The page's last year is its first plus YearsPerPage - 1; a further page is offered only if
    // the latest year lies beyond it.
    case DatePickerModel::Years: return m->yearPage() + YearsPerPage - 1 < latest.year();
    }
    return false;
}

void DatePicker::showPrevious()
{
    // Checked here as well as in the button rectangles, because keys, mouse and accessibility call
    // this directly.
    if (!canShowPrevious())
        return;
    DatePickerModel *m = model();
    switch (m->mode()) {
    case DatePickerModel::Days: m->setShownMonth(m->shownMonth().addMonths(-1)); break;
    case DatePickerModel::Months: m->setShownMonth(m->shownMonth().addYears(-1)); break;
    case DatePickerModel::Years: m->setYearPage(m->yearPage() - YearsPerPage); break;
    }
    // The cursor named a month or year of the page just left. At 0, the next arrow key starts from
    // the shown month or from the page's first year.
    m->setCursor(0);
}

void DatePicker::showNext()
{
    if (!canShowNext())
        return;
    DatePickerModel *m = model();
    switch (m->mode()) {
    case DatePickerModel::Days: m->setShownMonth(m->shownMonth().addMonths(1)); break;
    case DatePickerModel::Months: m->setShownMonth(m->shownMonth().addYears(1)); break;
    case DatePickerModel::Years: m->setYearPage(m->yearPage() + YearsPerPage); break;
    }
    m->setCursor(0);
}

void DatePicker::openYearChoice()
{
    if (!d->yearAndMonthChoice)
        return;
    DatePickerModel *m = model();
    const int shown = m->shownMonth().year();
    // Pages end at the latest allowed year, so the newest page is a full one.
    const int last = m->latest().isValid() ? m->latest().year() : shown;
    // Counts the pages between the last one and the one holding the shown year. If a page had 12
    // years, latest 2024 and shown 2010 would give 14 / 12 = 1 and a page of 2001 to 2012. A shown
    // year past the limit counts forward, rounded up because integer division cuts off: 2030 gives
    // -1 and a page of 2025 to 2036.
    const int back = last >= shown ? (last - shown) / YearsPerPage : -((shown - last + YearsPerPage - 1) / YearsPerPage);
    m->setYearPage(last - YearsPerPage + 1 - back * YearsPerPage);
    // The cursor starts on the shown year, so Enter without moving goes on to that year's months.
    m->setCursor(shown);
    m->setMode(DatePickerModel::Years);
}

// The way a day is chosen by mouse, key or accessibility. A refused day changes nothing and
// returns false.
bool DatePicker::pickDay(const QDate &date)
{
    if (!isAllowed(date))
        return false;
    DatePickerModel *m = model();
    m->setSelected(date);
    m->setShownMonth(firstOfMonth(date));
    m->setMode(DatePickerModel::Days);
    // Emitted last, so that a receiver asking the picker finds the new selection and month.
    // Picking the day already selected emits again.
    Q_EMIT daySelected(date.year(), date.month(), date.day());
    return true;
}

bool DatePicker::pickYear(int year)
{
    const DatePickerModel *m = model();
    // Compares years alone, so a year partly outside the limits can be entered; pickMonth then
    // refuses its months without an allowed day.
    if ((m->earliest().isValid() && year < m->earliest().year()) || (m->latest().isValid() && year > m->latest().year()))
        return false;
    model()->setShownMonth(QDate(year, m->shownMonth().month(), 1));
    // Puts the keyboard cursor on the month carried over from before, now in the chosen year.
    model()->setCursor(m->shownMonth().month());
    model()->setMode(DatePickerModel::Months);
    return true;
}

bool DatePicker::pickMonth(int month)
{
    if (month < 1 || month > 12)
        return false;
    const QDate first(model()->shownMonth().year(), month, 1);
    // A month with no allowed day is refused.
    if (clampedMonth(first) != first)
        return false;
    model()->setShownMonth(first);
    // Days mode works with the selection, so the month number must not stay behind as a cursor.
    model()->setCursor(0);
    model()->setMode(DatePickerModel::Days);
    return true;
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    DatePickerModel *m = model();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int step = 0;
    // Up and Down move by one row of the grid being shown: a week, or one row of months or years.
    const int rowStep = m->mode() == DatePickerModel::Days ? 7
                        : m->mode() == DatePickerModel::Months ? MonthColumns : YearColumns;
    switch (event->key()) {
    // Left and Right follow what is seen: in a right-to-left layout the next cell lies to the
    // left.
    case Qt::Key_Left: step = rtl ? 1 : -1; break;
    case Qt::Key_Right: step = rtl ? -1 : 1; break;
    case Qt::Key_Up: step = -rowStep; break;
    case Qt::Key_Down: step = rowStep; break;
    case Qt::Key_PageUp: showPrevious(); event->accept(); return;
    case Qt::Key_PageDown: showNext(); event->accept(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // In Days mode an arrow key has already picked the day, and without a cursor there is
        // nothing to choose, so the base class gets the key.
        if (m->mode() == DatePickerModel::Days || !m->cursor()) {
            MWidgetController::keyPressEvent(event);
            return;
        }
        event->accept();
        if (m->mode() == DatePickerModel::Years)
            pickYear(m->cursor());
        else
            pickMonth(m->cursor());
        return;
    case Qt::Key_Escape:
        // Escape leaves the year or month choice without picking; in Days mode it goes to the base
        // class.
        if (m->mode() != DatePickerModel::Days) {
            event->accept();
            m->setMode(DatePickerModel::Days);
            return;
        }
        MWidgetController::keyPressEvent(event);
        return;
    default:
        MWidgetController::keyPressEvent(event);
        return;
    }
    event->accept();

    if (m->mode() == DatePickerModel::Days) {
        QDate from = m->selected();
        // Without a selection in view there is no place to step from, so the step is dropped and
        // the key just selects a day.
        if (!from.isValid() || firstOfMonth(from) != m->shownMonth()) {
            // The first key lands on the shown month's first allowed day.
            from = m->shownMonth();
            // The month test ends the loop when the shown month has no allowed day; it then stops
            // on the first of the next month, which pickDay checks against the limits like other
            // days.
            while (!isAllowed(from) && from.month() == m->shownMonth().month())
                from = from.addDays(1);
            pickDay(from);
            return;
        }
        // May cross into another month, which pickDay then shows: Down on 28 January picks 4
        // February. A day outside the limits leaves the selection where it was.
        pickDay(from.addDays(step));
    } else if (m->mode() == DatePickerModel::Months) {
        // Stops at the ends of the year instead of wrapping: Down from October would be 14 and is
        // ignored.
        const int month = (m->cursor() ? m->cursor() : m->shownMonth().month()) + step;
        if (month >= 1 && month <= 12)
            m->setCursor(month);
    } else {
        const int year = (m->cursor() ? m->cursor() : m->yearPage()) + step;
        // Checked before the page turns, so a refused step leaves both page and cursor alone.
        if ((m->earliest().isValid() && year < m->earliest().year()) || (m->latest().isValid() && year > m->latest().year()))
            return;
        // One page is enough, as a step is at most one row. Moving the page before the cursor
        // keeps the cursor's year among the years shown.
        if (year < m->yearPage())
            m->setYearPage(m->yearPage() - YearsPerPage);
        else if (year >= m->yearPage() + YearsPerPage)
            m->setYearPage(m->yearPage() + YearsPerPage);
        m->setCursor(year);
    }
}

// Geometry of the parts, from the view's style.
static Geometry pickerGeometry(const DatePicker *picker)
{
    const auto *view = qobject_cast<const DatePickerView *>(picker->view());
    // Used while the picker has no DatePickerView; the numbers equal the defaults passed in
    // DatePickerStyle and have to be changed with them.
    qreal header = 56, weekday = 32, cell = 96;
    QMarginsF margins;
    if (view) {
        header = view->style()->headerHeight();
        weekday = view->style()->weekdayHeight();
        cell = view->style()->maximumCellWidth();
        margins = view->style()->margins();
    }
    return geometry(picker->rect().marginsRemoved(margins), picker->model()->mode(),
                    picker->layoutDirection() == Qt::RightToLeft, header, weekday, cell);
}

QRectF DatePicker::titleRect() const { return pickerGeometry(this).title; }
// Empty when there is nothing to go back to, although the view still paints the arrow there,
// dimmed.
QRectF DatePicker::previousButtonRect() const { return canShowPrevious() ? pickerGeometry(this).previous : QRectF(); }
QRectF DatePicker::nextButtonRect() const { return canShowNext() ? pickerGeometry(this).next : QRectF(); }

QRectF DatePicker::dayRect(const QDate &date) const
{
    const DatePickerModel *m = model();
    if (m->mode() != DatePickerModel::Days || !date.isValid() || firstOfMonth(date) != m->shownMonth())
        return QRectF();
    // The blanks shift the days: with 3 blanks, the 1st is in cell 3 and the 31st in cell 33.
    return pickerGeometry(this).cell(leadingBlanks(m->shownMonth(), d->texts.firstWeekday) + date.day() - 1);
}

QRectF DatePicker::monthRect(int month) const
{
    if (model()->mode() != DatePickerModel::Months || month < 1 || month > 12)
        return QRectF();
    return pickerGeometry(this).cell(month - 1);
}

QRectF DatePicker::yearRect(int year) const
{
    // Years are placed by their distance from the page's first year; a year of another page has no
    // rectangle.
    const int index = year - model()->yearPage();
    if (model()->mode() != DatePickerModel::Years || index < 0 || index >= YearsPerPage)
        return QRectF();
    return pickerGeometry(this).cell(index);
}

namespace {
// The arrows and the title come before the body's cells.
enum HeaderCell { PreviousCell, TitleCell, NextCell, HeaderCells };
}

// The accessible cells are numbered 0 to 2 for previous, title and next, and from 3 for the body;
// blanks before the 1st are not counted, so cell 3 is the 1st of the month. The number of cells
// changes with mode and month.
int DatePicker::accessibleCellCount() const
{
    switch (model()->mode()) {
    case DatePickerModel::Days: return HeaderCells + model()->shownMonth().daysInMonth();
    case DatePickerModel::Months: return HeaderCells + 12;
    case DatePickerModel::Years: return HeaderCells + YearsPerPage;
    }
    return HeaderCells;
}

QString DatePicker::accessibleCellName(int cell) const
{
    const DatePickerModel *m = model();
    // Negative for the three header cells, which the first switch answers before it is used.
    const int body = cell - HeaderCells;
    switch (cell) {
    case PreviousCell: return qtTrId("qtn_dati_previous");
    case NextCell: return qtTrId("qtn_dati_next");
    case TitleCell: return title();
    default: break;
    }
    switch (m->mode()) {
    case DatePickerModel::Days:
        // The full date is spoken, since the bare number in the grid would not tell the month.
        // Noon is taken because a clock change can skip midnight in some time zones.
        return d->texts.locale.formatDateTime(QDateTime(m->shownMonth().addDays(body), QTime(12, 0)),
                                              MLocale::DateLong, MLocale::TimeNone);
    case DatePickerModel::Months:
        return d->texts.months.value(body) + QLatin1Char(' ') + numberText(m->shownMonth().year());
    case DatePickerModel::Years:
        return numberText(m->yearPage() + body);
    }
    return QString();
}

QAccessible::Role DatePicker::accessibleCellRole(int cell) const
{
    // The title acts as a button only where the year choice can be opened; otherwise it is plain
    // text.
    if (cell == TitleCell)
        return d->yearAndMonthChoice ? QAccessible::PushButton : QAccessible::StaticText;
    return cell < HeaderCells ? QAccessible::PushButton : QAccessible::Cell;
}

QRectF DatePicker::accessibleCellRect(int cell) const
{
    const DatePickerModel *m = model();
    const int body = cell - HeaderCells;
    switch (cell) {
    case PreviousCell: return previousButtonRect();
    case NextCell: return nextButtonRect();
    case TitleCell: return titleRect();
    default: break;
    }
    switch (m->mode()) {
    // Turns the cell back into a date, month or year and asks the method for that mode, so blanks
    // and mirroring are dealt with there.
    case DatePickerModel::Days: return dayRect(m->shownMonth().addDays(body));
    case DatePickerModel::Months: return monthRect(body + 1);
    case DatePickerModel::Years: return yearRect(m->yearPage() + body);
    }
    return QRectF();
}

bool DatePicker::isAccessibleCellCurrent(int cell) const
{
    const DatePickerModel *m = model();
    const int body = cell - HeaderCells;
    if (body < 0)
        return false;
    // Days reports the selected day, the other modes the keyboard cursor rather than the month or
    // year of the selection. With no selection, the invalid date equals none of the days.
    switch (m->mode()) {
    case DatePickerModel::Days: return m->selected() == m->shownMonth().addDays(body);
    case DatePickerModel::Months: return m->cursor() == body + 1;
    case DatePickerModel::Years: return m->cursor() == m->yearPage() + body;
    }
    return false;
}

bool DatePicker::isAccessibleCellEnabled(int cell) const
{
    switch (cell) {
    case PreviousCell: return canShowPrevious();
    case NextCell: return canShowNext();
    case TitleCell: return d->yearAndMonthChoice;
    default: break;
    }
    if (model()->mode() == DatePickerModel::Days)
        return isAllowed(model()->shownMonth().addDays(cell - HeaderCells));
    return true;
}

void DatePicker::activateAccessibleCell(int cell)
{
    const DatePickerModel *m = model();
    const int body = cell - HeaderCells;
    // Calls the same methods as mouse and keys, so limits and a closed year choice are respected
    // here without a check of its own.
    switch (cell) {
    case PreviousCell: showPrevious(); return;
    case NextCell: showNext(); return;
    case TitleCell: openYearChoice(); return;
    default: break;
    }
    switch (m->mode()) {
    case DatePickerModel::Days: pickDay(m->shownMonth().addDays(body)); return;
    case DatePickerModel::Months: pickMonth(body + 1); return;
    case DatePickerModel::Years: pickYear(m->yearPage() + body); return;
    }
}

QString DatePicker::accessibleCellsName() const
{
    return title();
}

QStringList DatePicker::weekdayNames() const
{
    QStringList names;
    // Turns the Monday-first list to the locale's start: for Sunday (7), column 0 takes index 6
    // and column 1 takes (7 - 1 + 1) % 7 = 0, Monday. The order is that of reading; mirroring is
    // left to the cells.
    for (int column = 0; column < 7; ++column)
        names << d->texts.weekdays.value((d->texts.firstWeekday - 1 + column) % 7);
    return names;
}

QString DatePicker::numberText(int number) const
{
    return d->texts.number(number);
}

QString DatePicker::title() const
{
    const DatePickerModel *m = model();
    switch (m->mode()) {
    case DatePickerModel::Days: return d->texts.monthAndYear(m->shownMonth());
    case DatePickerModel::Months: return numberText(m->shownMonth().year());
    case DatePickerModel::Years:
        // The first and last year of the page, joined by an en dash.
        return numberText(m->yearPage()) + QChar(0x2013) + numberText(m->yearPage() + YearsPerPage - 1);
    }
    return QString();
}

// ---------------------------------------------------------------------------

QColor DatePickerStyle::highlightColor() const
{
    return colorAttribute(QStringLiteral("highlight-color"), QColor(QStringLiteral("#2f8fe0")));
}

QColor DatePickerStyle::selectedTextColor() const
{
    return colorAttribute(QStringLiteral("selected-text-color"), QColor(Qt::white));
}

QColor DatePickerStyle::dimmedColor() const
{
    return colorAttribute(QStringLiteral("dimmed-color"), QColor(QStringLiteral("#5a5a5a")));
}

// Changing a default here means changing it in pickerGeometry too, which repeats the three numbers
// for a picker without this view.
qreal DatePickerStyle::headerHeight() const { return realAttribute(QStringLiteral("header-height"), 56); }
qreal DatePickerStyle::weekdayHeight() const { return realAttribute(QStringLiteral("weekday-height"), 32); }
qreal DatePickerStyle::maximumCellWidth() const { return realAttribute(QStringLiteral("maximum-cell-width"), 96); }

// ---------------------------------------------------------------------------

namespace {
enum class Part { None, Previous, Next, Title, Cell };
}

struct DatePickerView::Private
{
    // What the left button went down on, kept until the release decides whether it was a tap.
    Part pressed = Part::None;
    int pressedCell = -1;
};

DatePickerView::DatePickerView(DatePicker *controller)
    : MWidgetView(controller)
    , d(new Private)
{
}

DatePickerView::~DatePickerView()
{
    delete d;
}

DatePicker *DatePickerView::picker() const
{
    // Holds because the constructor accepts nothing but a DatePicker.
    return static_cast<DatePicker *>(controller);
}

void DatePickerView::updateData(const QList<const char *> &modifications)
{
    MWidgetView::updateData(modifications);
    // Repaints whatever changed: the mode, month or limits can alter the title, arrows and cells
    // together.
    update();
}

QSizeF DatePickerView::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    QSizeF s = MWidgetView::sizeHint(which, constraint);
    const QMarginsF m = style()->margins();
    // The height needed besides the grid. The weekday row is counted in each mode, so the hint
    // does not change when the mode does.
    const qreal chrome = style()->headerHeight() + style()->weekdayHeight() + m.top() + m.bottom();
    switch (which) {
    case Qt::MinimumSize:
        // Day cells of 40 by 36 at the least: 280 wide and 216 high, plus margins, header and
        // weekday row.
        return QSizeF(7 * 40 + m.left() + m.right(), chrome + DayRows * 36);
    case Qt::PreferredSize:
        // A size the base class has already settled is kept; a negative one means it is still
        // open.
        if (s.width() < 0)
            s.setWidth(7 * style()->maximumCellWidth() + m.left() + m.right());
        if (s.height() < 0)
            s.setHeight(chrome + DayRows * 52);
        return s;
    default:
        // Large enough to set no practical bound; in a big window geometry() keeps the grid from
        // growing with it.
        return QSizeF(16777215, 16777215);
    }
}

void DatePickerView::drawContents(QPainter *painter, const QStyleOptionGraphicsItem *) const
{
    const DatePicker *p = picker();
    const DatePickerModel *m = model();
    const Geometry g = pickerGeometry(p);
    const CalendarTexts &texts = p->d->texts;
    const QColor text = style()->color();
    const QColor accent = style()->highlightColor();
    const QColor dimmed = style()->dimmedColor();
    QFont font = style()->font();
    QFont small = font;
    // Integer arithmetic: 20 pixels give 15, while 12 would give 9 and are raised to 10 to stay
    // readable.
    small.setPixelSize(qMax(10, font.pixelSize() * 3 / 4));

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // Arrows, pointing back and forth in the reading direction.
    const auto arrow = [&](const QRectF &r, bool enabled, bool towardsLeft) {
        painter->setPen(QPen(enabled ? text : dimmed, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = r.center();
        // Mirrors the arrow: with 1 the tip lies 6 left of the centre and the open ends 6 right,
        // with -1 the other way round.
        const qreal s = towardsLeft ? 1 : -1;
        painter->drawPolyline(QPolygonF() << c + QPointF(6 * s, -10) << c + QPointF(-6 * s, 0) << c + QPointF(6 * s, 10));
    };
    // Previous points left in a left-to-right layout and right in the other, in step with the side
    // geometry() put it on.
    arrow(g.previous, p->canShowPrevious(), !g.rtl);
    arrow(g.next, p->canShowNext(), g.rtl);

    const QString title = p->title();
    QFont titleFont = font;
    titleFont.setBold(true);
    painter->setFont(titleFont);
    painter->setPen(text);
    const QFontMetricsF titleMetrics(titleFont);
    const QString shownTitle = titleMetrics.elidedText(title, Qt::ElideRight, g.title.width());
    painter->drawText(g.title, Qt::AlignCenter, shownTitle);
    if (p->hasYearAndMonthChoice() && m->mode() != DatePickerModel::Years) {
        // A small open-choice mark after the title tells that it can be tapped.
        const qreal w = titleMetrics.horizontalAdvance(shownTitle);
        const qreal x = g.rtl ? g.title.center().x() - w / 2 - 14 : g.title.center().x() + w / 2 + 14;
        const QPointF c(x, g.title.center().y());
        painter->setPen(QPen(accent, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPolyline(QPolygonF() << c + QPointF(-6, -3) << c + QPointF(0, 3) << c + QPointF(6, -3));
    }

    const auto drawCell = [&](const QRectF &r, const QString &label, bool allowed, bool selected, bool cursor) {
        const qreal side = qMin(r.width(), r.height()) - 6;
        // A day gets a circle, the corner radius being half of equal sides; months and years get a
        // wide pill. A month cell of 168 by 110.4 gives a mark of 160 by 104.4.
        QRectF mark(0, 0, m->mode() == DatePickerModel::Days ? side : r.width() - 8, side);
        mark.moveCenter(r.center());
        // The selection wins over the cursor, so a selected month under the cursor is filled and
        // not outlined.
        if (selected) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(accent);
            painter->drawRoundedRect(mark, side / 2, side / 2);
        } else if (cursor) {
            painter->setPen(QPen(accent, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(mark, side / 2, side / 2);
        }
        // A selected cell keeps the colour meant for the filled mark even if a limit set later no
        // longer allows it.
        painter->setPen(selected ? style()->selectedTextColor() : allowed ? text : dimmed);
        painter->drawText(r, Qt::AlignCenter, label);
    };

    painter->setFont(font);
    if (m->mode() == DatePickerModel::Days) {
        painter->setFont(small);
        painter->setPen(style()->colorAttribute(QStringLiteral("weekday-color"), QColor(QStringLiteral("#a8a8a8"))));
        const QStringList weekdays = p->weekdayNames();
        for (int column = 0; column < 7; ++column) {
            // Takes left and width from the grid's first row, so each name stands above its days
            // in both reading directions.
            QRectF r = g.cell(column);
            // Top before height: moving the top keeps the bottom edge and so changes the height,
            // which the next call then sets.
            r.setTop(g.weekdays.top());
            r.setHeight(g.weekdays.height());
            painter->drawText(r, Qt::AlignCenter, weekdays.at(column));
        }
        painter->setFont(font);
        const QDate month = m->shownMonth();
        const int blanks = leadingBlanks(month, texts.firstWeekday);
        for (int day = 1; day <= month.daysInMonth(); ++day) {
            const QDate date(month.year(), month.month(), day);
            // The last argument is false because the cursor has no meaning among days.
            drawCell(g.cell(blanks + day - 1), texts.number(day), p->isAllowed(date), date == m->selected(), false);
        }
    } else if (m->mode() == DatePickerModel::Months) {
        const int year = m->shownMonth().year();
        for (int month = 1; month <= 12; ++month) {
            const QDate first(year, month, 1);
            // The same test pickMonth uses, so the dimmed months are the ones it refuses.
            const bool allowed = p->clampedMonth(first) == first;
            const bool selected = m->selected().isValid() && m->selected().year() == year && m->selected().month() == month;
            drawCell(g.cell(month - 1), texts.months.value(month - 1), allowed, selected, m->cursor() == month);
        }
    } else {
        for (int i = 0; i < DatePicker::YearsPerPage; ++i) {
            const int year = m->yearPage() + i;
            // Must stay in line with the year check in pickYear, or a year would look open and be
            // refused.
            const bool allowed = (!m->earliest().isValid() || year >= m->earliest().year())
                                 && (!m->latest().isValid() || year <= m->latest().year());
            drawCell(g.cell(i), texts.number(year), allowed, m->selected().isValid() && m->selected().year() == year,
                     m->cursor() == year);
        }
    }
    painter->restore();
}

void DatePickerView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !controller->isEnabled()) {
        // An ignored press goes on to the item below, and the scene then sends this one no release
        // for it.
        event->ignore();
        return;
    }
    event->accept();
    const Geometry g = pickerGeometry(picker());
    d->pressedCell = -1;
    // Arrows and title are tried before the cells. Nothing happens yet: the press is only
    // remembered, and sliding off before letting go cancels it.
    if (g.previous.contains(event->pos()))
        d->pressed = Part::Previous;
    else if (g.next.contains(event->pos()))
        d->pressed = Part::Next;
    else if (g.title.contains(event->pos()))
        d->pressed = Part::Title;
    else if ((d->pressedCell = g.cellAt(event->pos())) >= 0)
        d->pressed = Part::Cell;
    else
        d->pressed = Part::None;
}

void DatePickerView::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    // Taken over and cleared before acting, so no press is left behind whichever branch follows.
    const Part pressed = d->pressed;
    const int pressedCell = d->pressedCell;
    d->pressed = Part::None;
    d->pressedCell = -1;
    // Calculated anew instead of kept from the press, since size, mode or layout direction may
    // have changed in between.
    const Geometry g = pickerGeometry(picker());
    DatePicker *p = picker();
    switch (pressed) {
    case Part::Previous:
        if (g.previous.contains(event->pos()))
            p->showPrevious();
        break;
    case Part::Next:
        if (g.next.contains(event->pos()))
            p->showNext();
        break;
    case Part::Title:
        if (g.title.contains(event->pos()))
            p->openYearChoice();
        break;
    case Part::Cell: {
        // The release has to be on the cell that was pressed; otherwise nothing is picked.
        if (g.cellAt(event->pos()) != pressedCell)
            break;
        const DatePickerModel *m = model();
        if (m->mode() == DatePickerModel::Days) {
            // The reverse of dayRect: with 3 blanks, cell 3 is day 1, while cell 0 gives -2 and
            // cell 34 in a 31-day month gives 32, both dropped below as blanks.
            const int day = pressedCell - leadingBlanks(m->shownMonth(), p->d->texts.firstWeekday) + 1;
            if (day >= 1 && day <= m->shownMonth().daysInMonth())
                p->pickDay(QDate(m->shownMonth().year(), m->shownMonth().month(), day));
        } else if (m->mode() == DatePickerModel::Months) {
            // Cells count from 0 and months from 1. Months and years fill their grids from the
            // first cell, so there are no blanks to take off.
            p->pickMonth(pressedCell + 1);
        } else {
            p->pickYear(m->yearPage() + pressedCell);
        }
        break;
    }
    case Part::None:
        break;
    }
}

M_REGISTER_WIDGET_NO_CREATE(DatePicker)
M_REGISTER_STYLE(DatePickerStyle)
M_REGISTER_VIEW_NEW(DatePickerView, DatePicker)
