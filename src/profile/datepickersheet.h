#ifndef DATEPICKERSHEET_H
#define DATEPICKERSHEET_H

#include <QDate>
#include <QDateTime>

#include "msheet.h"

class DatePicker;

// The sheet on which a birthday is picked: a date picker limited to ages from 14
// to 110 years, Cancel, and Done once a day has been picked.
class DatePickerSheet : public MSheet
{
    Q_OBJECT
public:
    struct Range {
        QDate earliest;
        QDate latest;
        // Where the picker opens when no birthday is set.
        QDate fallback;
    };
    // Counted from `now` by whole years (29 February falls back to the 28th).
    static Range birthdayRange(const QDateTime &now);

    // `date`: the current birthday, or a null date when none is set.
    explicit DatePickerSheet(const QDate &date);
    ~DatePickerSheet() override;

    DatePicker *datePicker() const;
    QDate selectedDate() const;

Q_SIGNALS:
    void daySelected(QDate date);

public Q_SLOTS:
    void onDaySelected(int year, int month, int day);
    void onDone();

private:
    struct Private;
    Private *const d;
};

#endif
