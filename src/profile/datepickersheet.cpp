/*
 * Lets the user pick a birthday and reports it only when Done is pressed. The constructor builds
 * the header actions and the picker, then opens the picker at the current birthday or at a
 * fallback. Each picked day passes through onDaySelected(), which remembers it and enables Done;
 * onDone() emits it and dismisses the sheet, while Cancel dismisses without emitting.
 */
#include "datepickersheet.h"

#include "datepicker.h"

#include "mbasicsheetheader.h"
#include "mlocale.h"

#include <QAction>
#include <QGraphicsLinearLayout>

struct DatePickerSheet::Private {
    QAction *doneAction = nullptr;
    QDate selectedDate;
    DatePicker *picker = nullptr;
};

DatePickerSheet::Range DatePickerSheet::birthdayRange(const QDateTime &now)
{
    // For 15 June 2020 this gives 15 June of 1910 as earliest, of 2006 as latest and of 1995 as
    // fallback.
    return Range{now.addYears(-110).date(), now.addYears(-14).date(), now.addYears(-25).date()};
}

DatePickerSheet::DatePickerSheet(const QDate &date)
    : MSheet(nullptr)
    , d(new Private)
{
    d->selectedDate = date;
    setStyleName(QStringLiteral("Inverted"));

    auto *header = new MBasicSheetHeader;
    header->setStyleName(QStringLiteral("Inverted"));

    auto *cancel = new QAction(qtTrId("qtn_comm_cancel"), header);
    header->setNegativeAction(cancel);
    connect(cancel, &QAction::triggered, this, &DatePickerSheet::dismiss);

    d->doneAction = new QAction(qtTrId("qtn_comm_command_done"), header);
    // Disabled even when a birthday was passed in, so Done needs a pick first.
    d->doneAction->setEnabled(false);
    header->setPositiveAction(d->doneAction);
    connect(d->doneAction, &QAction::triggered, this, &DatePickerSheet::onDone);

    setHeaderWidget(header);

    auto *layout = new QGraphicsLinearLayout(Qt::Vertical, centralWidget());
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    d->picker = new DatePicker(this, true);
    d->picker->setStyleName(QStringLiteral("bdayDatePicker"));
    const Range range = birthdayRange(QDateTime::currentDateTime());
    d->picker->setEarliestAllowedDay(range.earliest.year(), range.earliest.month(), range.earliest.day());
    d->picker->setLatestAllowedDay(range.latest.year(), range.latest.month(), range.latest.day());
    // The fallback only decides where the picker scrolls to; it is not marked as selected, though
    // selectedDate() returns it.
    if (!d->selectedDate.isNull())
        d->picker->setSelectedDay(d->selectedDate.year(), d->selectedDate.month(), d->selectedDate.day());
    else
        d->selectedDate = range.fallback;
    d->picker->scrollToDate(d->selectedDate.year(), d->selectedDate.month(), d->selectedDate.day());
    // Connected after the preset above, so nothing the setup does can enable Done.
    connect(d->picker, &DatePicker::daySelected, this, &DatePickerSheet::onDaySelected);
    layout->addItem(d->picker);

    // The arrow keys move the day as soon as the sheet is up.
    DatePicker *picker = d->picker;
    // The picker is also the connection's context object, so the connection ends with it.
    connect(this, &MSceneWindow::appeared, picker, [picker] { picker->setFocus(Qt::OtherFocusReason); });

    // Set once everything is in: items take no direction from a parent they join later.
    setLayoutDirection(MLocale::directionForText(qtTrId("qtn_comm_command_done")));
}

DatePickerSheet::~DatePickerSheet()
{
    delete d;
}

DatePicker *DatePickerSheet::datePicker() const
{
    return d->picker;
}

QDate DatePickerSheet::selectedDate() const
{
    return d->selectedDate;
}

void DatePickerSheet::onDaySelected(int year, int month, int day)
{
    d->selectedDate.setDate(year, month, day);
    d->doneAction->setEnabled(true);
}

void DatePickerSheet::onDone()
{
    // Emitted before dismissing, because the opener may have asked for the sheet to be destroyed
    // once dismissed.
    Q_EMIT daySelected(d->selectedDate);
    dismiss();
}
