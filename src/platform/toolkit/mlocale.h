#ifndef MLOCALE_H
#define MLOCALE_H

#include <QString>
#include <Qt>
#include <memory>

class QDateTime;

// Less-than comparison of strings by the collation rules of a locale; cheap to copy,
// so it can be handed to std::sort by value.
class MCollator
{
public:
    MCollator(const MCollator &other);
    MCollator &operator=(const MCollator &other);
    ~MCollator();

    bool operator()(const QString &s1, const QString &s2) const;

private:
    friend class MLocale;
    explicit MCollator(const QString &localeName);

    struct Private;
    std::shared_ptr<const Private> d;
};

// A locale on ICU: language, text direction, number, currency and date formatting,
// collation, and the translation catalogues that take effect while it is the default.
class MLocale
{
public:
    enum DateType { DateNone, DateShort, DateMedium, DateLong, DateFull };
    enum TimeType { TimeNone, TimeShort, TimeMedium, TimeLong, TimeFull };
    enum CalendarType { DefaultCalendar, GregorianCalendar };

    // A copy of the default locale; the system locale while none has been set.
    MLocale();
    // An ICU or POSIX locale name ("fi_FI", "fi-FI", "he_IL.UTF-8"); "C", "POSIX" and ""
    // give the neutral locale, whose language is empty.
    explicit MLocale(const QString &localeName);
    MLocale(const MLocale &other);
    MLocale &operator=(const MLocale &other);
    ~MLocale();

    // The user's locale in gettext's order: the first of the LANGUAGE list (its
    // others stand in for missing catalogues), else LC_ALL, LC_MESSAGES or LANG,
    // whichever is set first; LANGUAGE counts only when that locale is not C.
    // Owned by the caller.
    static MLocale *createSystemMLocale();
    // Makes a copy of the locale the default and puts its catalogues in force: they
    // replace the translators of the previous default in the application, so that
    // qtTrId() answers from them.
    static void setDefault(const MLocale &locale);

    // Adds the catalogue <name> (translations/<name>_<language>.qm over <name>.qm, the
    // English one, in the data directory). Takes effect when the locale becomes default;
    // catalogues added earlier are searched first.
    void installTrCatalog(const QString &name);

    // ISO 639 code, empty for the neutral locale.
    QString language() const;
    // Canonical ICU name ("fi_FI"), empty for the neutral locale; for widgets that
    // ask ICU for more than this class offers (calendar names, first weekday).
    QString name() const;

    // Direction of the first strong directional character; left to right if there is none.
    static Qt::LayoutDirection directionForText(const QString &text);

    // `currency` is a three-letter ISO 4217 code.
    QString formatCurrency(double amount, const QString &currency) const;
    QString formatDateTime(const QDateTime &dateTime, DateType dateType = DateLong,
                           TimeType timeType = TimeLong,
                           CalendarType calendarType = DefaultCalendar) const;

    // Decimal digits of any script to ASCII digits, and to the locale's own digits.
    QString toLatinNumbers(const QString &text) const;
    QString toLocalizedNumbers(const QString &text) const;

    MCollator collator() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

#endif
