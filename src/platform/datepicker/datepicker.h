#ifndef DATEPICKER_H
#define DATEPICKER_H

#include <QDate>

#include "maccessible.h"
#include "mwidgetcontroller.h"
#include "mwidgetmodel.h"
#include "mwidgetstyle.h"
#include "mwidgetview.h"

class DatePickerModel : public MWidgetModel
{
    Q_OBJECT
public:
    // What the body of the picker shows: the days of a month, the months of a
    // year, or a page of twenty years.
    enum Mode { Days, Months, Years };
    Q_ENUM(Mode)

    explicit DatePickerModel(QObject *parent = nullptr);
    ~DatePickerModel() override;

    QDate earliest() const;
    void setEarliest(const QDate &date);
    QDate latest() const;
    void setLatest(const QDate &date);
    // Null while no day is selected.
    QDate selected() const;
    void setSelected(const QDate &date);
    // The first day of the month shown (Days), or any day of the year shown (Months).
    QDate shownMonth() const;
    void setShownMonth(const QDate &date);
    Mode mode() const;
    void setMode(Mode mode);
    // The first year of the page shown in Years mode.
    int yearPage() const;
    void setYearPage(int firstYear);
    // The month (Months) or year (Years) the arrow keys have reached; 0 when none.
    int cursor() const;
    void setCursor(int value);

private:
    struct Private;
    Private *const d;
};

// Picks a day from a month grid. The title above the grid (month and year) opens
// a choice of year and then month, so a day decades away takes a few taps. Days
// outside the allowed range are shown dimmed and cannot be picked. Weekday names,
// digits and the first day of the week come from the default locale; the grid is
// mirrored in a right-to-left layout. Arrow keys move the selected day, Page Up and
// Page Down the month.
class DatePicker : public MWidgetController, public MAccessibleCells
{
    Q_OBJECT
public:
    static const int YearsPerPage = 20;

    // `yearAndMonthChoice`: the title opens the year and month choice; without it
    // the arrows beside the title are the only way between months.
    explicit DatePicker(QGraphicsItem *parent = nullptr, bool yearAndMonthChoice = true);
    ~DatePicker() override;

    DatePickerModel *model();
    const DatePickerModel *model() const;

    void setEarliestAllowedDay(int year, int month, int day);
    void setLatestAllowedDay(int year, int month, int day);
    // Marks the day as selected without reporting it; an invalid date clears the mark.
    void setSelectedDay(int year, int month, int day);
    // Shows the days of that month, brought into the allowed range.
    void scrollToDate(int year, int month, int day);

    QDate earliestAllowedDate() const;
    QDate latestAllowedDate() const;
    QDate selectedDate() const;
    QDate shownMonth() const;
    bool isAllowed(const QDate &date) const;
    bool hasYearAndMonthChoice() const;

    // What the picker shows, in the default locale of its construction: the
    // weekday names in column order (reading order), a number in the locale's
    // digits, and the title above the body.
    QStringList weekdayNames() const;
    QString numberText(int number) const;
    QString title() const;

    // Where the parts are drawn now, in item coordinates; empty when not shown.
    QRectF titleRect() const;
    QRectF previousButtonRect() const;
    QRectF nextButtonRect() const;
    QRectF dayRect(const QDate &date) const;
    QRectF monthRect(int month) const;
    QRectF yearRect(int year) const;

public Q_SLOTS:
    // The previous or next month, year or page of years, as the body shows.
    void showPrevious();
    void showNext();
    // The title: from the days to the years, from the months to the years.
    void openYearChoice();

    // What a tap on a cell does: a day is selected and reported when allowed; a
    // year shows its months; a month shows its days.
    bool pickDay(const QDate &date);
    bool pickYear(int year);
    bool pickMonth(int month);

Q_SIGNALS:
    void daySelected(int year, int month, int day);

public:
    // For a screen reader: the arrows and the title, then the cells of the body.
    int accessibleCellCount() const override;
    QString accessibleCellName(int cell) const override;
    QAccessible::Role accessibleCellRole(int cell) const override;
    QRectF accessibleCellRect(int cell) const override;
    bool isAccessibleCellCurrent(int cell) const override;
    bool isAccessibleCellEnabled(int cell) const override;
    void activateAccessibleCell(int cell) override;
    QString accessibleCellsName() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class DatePickerView;
    bool canShowPrevious() const;
    bool canShowNext() const;
    QDate clampedMonth(const QDate &date) const;
    struct Private;
    Private *const d;
};

class DatePickerStyle : public MWidgetStyle
{
    Q_OBJECT
public:
    QColor highlightColor() const;
    QColor selectedTextColor() const;
    QColor dimmedColor() const;
    qreal headerHeight() const;
    qreal weekdayHeight() const;
    qreal maximumCellWidth() const;
};
M_STYLE_CONTAINER(DatePickerStyle)

class DatePickerView : public MWidgetView
{
    Q_OBJECT
    M_VIEW(DatePickerModel, DatePickerStyle)
public:
    explicit DatePickerView(DatePicker *controller);
    ~DatePickerView() override;

    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

protected:
    void updateData(const QList<const char *> &modifications) override;
    void drawContents(QPainter *painter, const QStyleOptionGraphicsItem *option) const override;

private:
    DatePicker *picker() const;
    struct Private;
    Private *const d;
};

#endif
