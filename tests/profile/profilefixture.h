#ifndef PROFILEFIXTURE_H
#define PROFILEFIXTURE_H

// The profile page on a window of its own, as the settings view shows it, and the
// pieces of it a user sees, found by their places on the page.
#include <QGraphicsItem>
#include <QList>
#include <QRectF>
#include <QVariantMap>

#include <memory>

class DatePicker;
class DatePickerSheet;
class EditProfilePage;
class MApplicationWindow;
class MComboBox;
class MLabel;
class MListItem;
class MTextEdit;
class UiDriver;

// Installs the program's catalogues for `localeName` and makes it the default.
void installCatalogues(const QString &localeName = QStringLiteral("en"));

class ProfilePageRun
{
public:
    ProfilePageRun();
    ~ProfilePageRun();

    // Hands the page `details` and lets it appear (kept when done, as the settings
    // view does); waits until it is up.
    bool open(const QVariantMap &details);

    // The ten text edits in focus order: e-mail 1 to 3, mobile, home, work, state,
    // city, web page, notes.
    QList<MTextEdit *> edits() const;
    MTextEdit *edit(int index) const { return edits().value(index); }
    MComboBox *countryBox() const;
    MComboBox *genderBox() const;
    MListItem *birthdayItem() const;
    MLabel *birthdayValue() const;

    // Pans the page until all of `item` is in the page area.
    bool reveal(QGraphicsItem *item);
    // Taps the field (brought into view) and types; the focus stays in it.
    bool typeInto(MTextEdit *edit, const QString &text);
    // Empties the field with the keyboard and types `text`.
    bool replaceText(MTextEdit *edit, const QString &text);
    // Opens the box and taps entry `index`, dragging the list until it shows.
    bool choose(MComboBox *box, int index);
    // Taps the birthday item and waits for the date picker sheet.
    DatePickerSheet *openBirthday();
    // Taps the tool bar action with this text.
    bool tapToolBar(const QString &text);

    std::unique_ptr<MApplicationWindow> window;
    std::unique_ptr<UiDriver> ui;
    EditProfilePage *page = nullptr;
};

// A tap at the centre of `rect` (item coordinates) of `item`, which must be on
// screen and not covered.
bool tapAt(UiDriver &ui, QGraphicsItem *item, const QRectF &rect);

// Taps through the picker to `date`: the title, the year (paging back or forth as
// needed), the month and the day. `taps` counts the taps.
bool pickDate(UiDriver &ui, DatePicker *picker, const QDate &date, int *taps = nullptr);

#endif
