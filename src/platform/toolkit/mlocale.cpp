/*
 * Resolves locale names given in code or found in the environment to canonical ICU names, and by
 * them formats, compares and converts text and loads translations. An empty canonical name stands
 * for the neutral locale, which works on ICU's root data. Each MLocale owns its state, so copies
 * change independently, while copies of a collator share one immutable object. Catalogue names
 * only collect in a locale until setDefault() copies it into the process-wide default, loads the
 * files and swaps the application's translators. A default-constructed MLocale copies that
 * default, or reads the environment while none is set.
 */
#include "mlocale.h"

#include "mdatapaths.h"
#include "mlocationdatabase_p.h"
#include "toolkitlog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QPointer>
#include <QTranslator>
#include <QVector>
#include <QtDebug>

#include <unicode/coll.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/numsys.h>
#include <unicode/timezone.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <array>

namespace {

// Both libraries hold UTF-16, so the units are taken over as they are, without conversion. The
// length is passed along, so embedded nulls survive.
icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), text.size());
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// Canonical ICU name; empty for the neutral locale. POSIX names come with a codeset
// (".UTF-8") and maybe a modifier ("@euro") that ICU does not take; ICU keywords
// ("@collation=phonebook") are kept.
QString canonicalName(const QString &localeName)
{
    QString name = localeName.trimmed();
    // The modifier is cut off before the codeset: "fi_FI.UTF-8@euro" splits into "fi_FI.UTF-8" and
    // "@euro", then loses ".UTF-8". "@euro" has no '=' and is dropped, which leaves "fi_FI";
    // "de_DE@collation=phonebook" keeps its keyword.
    const int at = name.indexOf(QLatin1Char('@'));
    QString keywords = at >= 0 ? name.mid(at) : QString();
    if (at >= 0)
        name.truncate(at);
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (!keywords.contains(QLatin1Char('=')))
        keywords.clear();
    // Tested after the codeset is gone, so "C.UTF-8" counts as neutral too. Keywords on a neutral
    // name are lost with it.
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return QString();
    const icu::Locale locale = icu::Locale::createCanonical((name + keywords).toLatin1().constData());
    if (locale.isBogus())
        return QString();
    return QString::fromLatin1(locale.getName());
}

// Expects a name that canonicalName() has returned; a raw POSIX name must go through that first.
icu::Locale icuLocale(const QString &canonical)
{
    return canonical.isEmpty() ? icu::Locale::getRoot() : icu::Locale(canonical.toLatin1().constData());
}

// The user's languages in gettext's order: the list in LANGUAGE, then the
// first of LC_ALL, LC_MESSAGES and LANG. As gettext does, LANGUAGE counts only
// when that locale is not C or POSIX.
QStringList systemLocaleNames()
{
    QString locale;
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = qEnvironmentVariable(variable);
        if (!locale.isEmpty())
            break;
    }
    QStringList names;
    // With LANG=fi_FI.UTF-8, LANGUAGE=sv:fi and the LC_ variables unset, the result is "sv", "fi",
    // "fi_FI.UTF-8". With LANG=C the list is just "C", whatever LANGUAGE says. The names stay as
    // written; callers canonicalise them.
    if (!canonicalName(locale).isEmpty()) {
        for (const QString &language : qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            if (!canonicalName(language).isEmpty())
                names << language;
        }
    }
    if (!locale.isEmpty())
        names << locale;
    return names;
}

// Code points of a string, so that supplementary-plane digits count as one digit.
template<typename Convert>
QString mapCodePoints(const QString &text, Convert convert)
{
    const QVector<uint> in = text.toUcs4();
    QVector<uint> out;
    out.reserve(in.size());
    for (uint c : in)
        out.append(convert(UChar32(c)));
    return QString::fromUcs4(out.constData(), out.size());
}

// Value 0 to 9 of a decimal digit in any script, or -1. The type check keeps out characters that
// are numeric without being decimal digits, such as Roman numerals.
int decimalDigitValue(UChar32 c)
{
    return u_charType(c) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(c) : -1;
}

} // namespace

struct MCollator::Private
{
    // Null when ICU could not create a collator; comparison then falls back to QString's own
    // order.
    std::unique_ptr<const icu::Collator> collator;
};

// Expects a canonical name. The collator is built once here, and copies then share it through the
// const Private, which is what makes passing one to a sort by value cheap.
MCollator::MCollator(const QString &localeName)
    : d([&localeName] {
        auto data = std::make_shared<Private>();
        UErrorCode status = U_ZERO_ERROR;
        data->collator.reset(icu::Collator::createInstance(icuLocale(localeName), status));
        if (U_FAILURE(status)) {
            qCWarning(lcToolkit) << "No collation rules for locale" << localeName << u_errorName(status);
            data->collator.reset();
        }
        return data;
    }())
{
}

MCollator::MCollator(const MCollator &other) = default;
MCollator &MCollator::operator=(const MCollator &other) = default;
MCollator::~MCollator() = default;

bool MCollator::operator()(const QString &s1, const QString &s2) const
{
    if (!d->collator)
        return s1 < s2;
    // ICU wants a fresh success status for each call. Only a strict "less" yields true, so strings
    // the collator treats as equal are equivalent to a sort.
    UErrorCode status = U_ZERO_ERROR;
    return d->collator->compare(toIcu(s1), toIcu(s2), status) == UCOL_LESS;
}

struct MLocale::Private
{
    // Declared before the ICU locale because the constructor builds that one from this canonical
    // name; members are initialised in declaration order.
    QString name;
    icu::Locale locale;
    // Catalogue names without duplicates, in search order. They have no effect on translations
    // until setDefault() reads them.
    QStringList catalogues;
    // Locales whose catalogues stand in when this one has none (the rest of LANGUAGE).
    QStringList fallbacks;

    explicit Private(const QString &localeName)
        : name(canonicalName(localeName))
        , locale(icuLocale(name))
    {
    }

    // The locale's own digits, looked up on first use and kept for every copy
    // and thread: the numbering system is ICU data no start-up page needs.
    std::array<UChar32, 10> localDigits() const
    {
        // One table for the whole process, keyed by canonical name. The array is returned by
        // value, and that copy is made while the lock is still held, so a later insertion by
        // another thread cannot disturb it.
        static QMutex mutex;
        static QHash<QString, std::array<UChar32, 10>> known;
        QMutexLocker lock(&mutex);
        auto found = known.constFind(name);
        if (found == known.constEnd())
            found = known.insert(name, numberingDigits(locale));
        return *found;
    }

    static std::array<UChar32, 10> numberingDigits(const icu::Locale &locale)
    {
        // ASCII digits are filled in first, as the answer for each case below where ICU offers no
        // plain set of ten digits.
        std::array<UChar32, 10> result;
        for (int i = 0; i < 10; ++i)
            result[i] = '0' + i;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::NumberingSystem> system(icu::NumberingSystem::createInstance(locale, status));
        // An algorithmic system, such as Roman numerals, is described by rules and not by a list
        // of digits.
        if (U_FAILURE(status) || !system || system->isAlgorithmic())
            return result;
        const icu::UnicodeString description = system->getDescription();
        if (description.countChar32() != 10)
            return result;
        // Steps by code point, since a digit outside the basic plane takes two UTF-16 units and a
        // plain index would land in the middle of it.
        for (int i = 0, index = 0; i < 10; ++i, index = description.moveIndex32(index, 1))
            result[i] = description.char32At(index);
        return result;
    }

    // Translators of one catalogue, in search order: language, then English.
    QList<QTranslator *> loadCatalogue(const QString &catalogue, QObject *parent) const
    {
        const QString directory = MDataPaths::path(QStringLiteral("translations"));
        QList<QTranslator *> translators;
        // A file that does not exist is passed over silently, as most candidates may be missing;
        // one that exists but cannot be read is logged. Both return false, so the search goes on
        // to the next suffix.
        auto load = [&](const QString &suffix) {
            const QString file = directory + QLatin1Char('/') + catalogue + suffix + QLatin1String(".qm");
            if (!QFileInfo(file).isFile())
                return false;
            auto *translator = new QTranslator(parent);
            if (!translator->load(file)) {
                qCWarning(lcToolkit) << "Cannot read translation catalogue" << file;
                delete translator;
                return false;
            }
            translators.append(translator);
            return true;
        };

        QStringList suffixes;
        // Most specific name first, locale by locale. For "fi_FI" with the fallback "sv_SE" the
        // suffixes end up as fi_FI, fi, sv_SE, sv; "zh_Hant_TW" gives zh_Hant_TW, zh_TW, zh. The
        // neutral locale has no language and adds none.
        for (const QString &localeName : QStringList{name} + fallbacks) {
            const icu::Locale l = icuLocale(canonicalName(localeName));
            const QString language = QString::fromLatin1(l.getLanguage());
            if (language.isEmpty())
                continue;
            suffixes.append(QString::fromLatin1(l.getBaseName()));
            if (*l.getCountry())
                suffixes.append(language + QLatin1Char('_') + QString::fromLatin1(l.getCountry()));
            suffixes.append(language);
        }
        suffixes.removeDuplicates();
        // Only the first file that loads is used, so a catalogue draws on one suffixed file at
        // most, plus the one without suffix loaded below.
        for (const QString &suffix : qAsConst(suffixes)) {
            if (load(QLatin1Char('_') + suffix))
                break;
        }
        // ICU's names in the locale's language come before the English catalogue,
        // which answers only what ICU does not.
        if (catalogue == QLatin1String("countries"))
            translators.append(createCountryTranslator(name, parent));
        load(QString());
        if (translators.isEmpty())
            qCWarning(lcToolkit) << "Translation catalogue" << catalogue << "not found in" << directory;
        return translators;
    }
};

namespace {

struct DefaultLocale
{
    // Null until setDefault() is first called; the default constructor of MLocale takes that as
    // the sign to read the environment.
    std::unique_ptr<MLocale> locale;
    // Guarded pointers, because the translators are children of the application object and are
    // deleted with it.
    QList<QPointer<QTranslator>> translators;
};

DefaultLocale &defaultLocale()
{
    static DefaultLocale instance;
    return instance;
}

} // namespace

MLocale::MLocale()
    : d(defaultLocale().locale ? std::make_unique<Private>(*defaultLocale().locale->d)
                               : std::make_unique<Private>(systemLocaleNames().value(0)))
{
    // A copied default brings its own fallbacks. Only a locale read from the environment still
    // needs the names after the first.
    if (!defaultLocale().locale)
        d->fallbacks = systemLocaleNames().mid(1);
}

MLocale::MLocale(const QString &localeName)
    : d(std::make_unique<Private>(localeName))
{
}

MLocale::MLocale(const MLocale &other)
    : d(std::make_unique<Private>(*other.d))
{
}

// Copies the contents into the existing Private, catalogues and fallbacks included.
MLocale &MLocale::operator=(const MLocale &other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}

MLocale::~MLocale() = default;

// Reads the environment even when a default has been set, unlike the default constructor. With no
// variable set, value(0) is an empty string and the locale is neutral.
MLocale *MLocale::createSystemMLocale()
{
    const QStringList names = systemLocaleNames();
    auto *locale = new MLocale(names.value(0));
    locale->d->fallbacks = names.mid(1);
    return locale;
}

void MLocale::setDefault(const MLocale &locale)
{
    DefaultLocale &current = defaultLocale();
    current.locale = std::make_unique<MLocale>(locale);
    const Private &data = *current.locale->d;

    // Qt's own default follows along. The base name leaves out ICU keywords such as
    // "@collation=phonebook".
    QLocale::setDefault(data.name.isEmpty() ? QLocale::c()
                                            : QLocale(QString::fromLatin1(data.locale.getBaseName())));

    QCoreApplication *app = QCoreApplication::instance();
    // The previous default's translators go first, even when the new locale has no catalogues. An
    // entry is null if its translator has been deleted already, and deleting null does nothing.
    for (const QPointer<QTranslator> &translator : qAsConst(current.translators)) {
        if (translator && app)
            app->removeTranslator(translator);
        delete translator;
    }
    current.translators.clear();
    if (!app) {
        if (!data.catalogues.isEmpty())
            qCWarning(lcToolkit) << "No application object: translation catalogues not installed";
        return;
    }

    // For catalogues "a" and "b" in Finnish the search order is a_fi, a, b_fi, b. Installing from
    // the back puts a_fi in last, so it is asked first.
    QList<QTranslator *> searchOrder;
    for (const QString &catalogue : data.catalogues)
        searchOrder += data.loadCatalogue(catalogue, app);
    // The application searches the translator installed last first.
    for (auto it = searchOrder.crbegin(); it != searchOrder.crend(); ++it) {
        app->installTranslator(*it);
        current.translators.append(*it);
    }
}

// Adding a name again keeps its first place in the search order. The default holds its own copy,
// so a locale changed after setDefault() must be passed to it again.
void MLocale::installTrCatalog(const QString &name)
{
    if (!d->catalogues.contains(name))
        d->catalogues.append(name);
}

QString MLocale::language() const
{
    return QString::fromLatin1(d->locale.getLanguage());
}

QString MLocale::name() const
{
    return d->name;
}

// Text without a strong character, such as "123" or an empty string, is reported as neutral by ICU
// and counts as left to right here.
Qt::LayoutDirection MLocale::directionForText(const QString &text)
{
    const UBiDiDirection direction =
        ubidi_getBaseDirection(reinterpret_cast<const UChar *>(text.utf16()), text.size());
    return direction == UBIDI_RTL ? Qt::RightToLeft : Qt::LeftToRight;
}

QString MLocale::formatCurrency(double amount, const QString &currency) const
{
    const QString code = currency.toUpper();
    // Checked on the upper-case form, so "eur" is formatted as EUR, while "euro" fails on its
    // length and comes out as the plain number followed by " euro".
    bool wellFormed = code.size() == 3;
    for (QChar c : code)
        wellFormed = wellFormed && c >= QLatin1Char('A') && c <= QLatin1Char('Z');

    UErrorCode status = U_ZERO_ERROR;
    if (wellFormed) {
        const icu::CurrencyUnit unit(toIcu(code).getTerminatedBuffer(), status);
        if (U_SUCCESS(status)) {
            const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(d->locale)
                                                .unit(unit)
                                                .formatDouble(amount, status)
                                                .toString(status);
            if (U_SUCCESS(status))
                return fromIcu(text);
        }
    }
    // Not a currency ICU can format: the plain number and the code as given.
    status = U_ZERO_ERROR;
    // The status was reset above because ICU calls do nothing when handed a status that already
    // holds a failure.
    const icu::UnicodeString number = icu::number::NumberFormatter::withLocale(d->locale)
                                          .formatDouble(amount, status)
                                          .toString(status);
    return fromIcu(number) + QLatin1Char(' ') + currency;
}

QString MLocale::formatDateTime(const QDateTime &dateTime, DateType dateType, TimeType timeType,
                                CalendarType calendarType) const
{
    if (!dateTime.isValid() || (dateType == DateNone && timeType == TimeNone))
        return QString();
    // Clamping keeps both values valid as indexes into the style table, whose entries follow the
    // order of the two enums from none to full.
    dateType = qBound(DateNone, dateType, DateFull);
    timeType = qBound(TimeNone, timeType, TimeFull);

    static const icu::DateFormat::EStyle styles[] = {icu::DateFormat::kNone, icu::DateFormat::kShort,
                                                     icu::DateFormat::kMedium, icu::DateFormat::kLong,
                                                     icu::DateFormat::kFull};
    // Works on a copy, so that forcing the Gregorian calendar does not stick to this locale. It
    // matters where the locale's usual calendar is another one, such as the Buddhist calendar for
    // Thailand.
    icu::Locale locale = d->locale;
    UErrorCode status = U_ZERO_ERROR;
    if (calendarType == GregorianCalendar)
        locale.setKeywordValue("calendar", "gregorian", status);
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(styles[dateType], styles[timeType], locale));
    if (!format)
        return QString();

    // Show the wall-clock time the QDateTime holds, whatever its time spec.
    const int offset = dateTime.offsetFromUtc();
    // An offset of -12600 seconds gives "GMT-03:30": the sign is written separately, 12600 / 3600
    // is 3, and the remaining 1800 seconds are 30 minutes. Seconds in an offset are dropped.
    const QString zone = QStringLiteral("GMT%1%2:%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offset) / 3600, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
    // The format takes ownership of the time zone.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(zone)));

    icu::UnicodeString text;
    format->format(UDate(dateTime.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

// Converts digits alone: grouping and decimal separators stay in the form of their script.
QString MLocale::toLatinNumbers(const QString &text) const
{
    return mapCodePoints(text, [](UChar32 c) {
        const int value = decimalDigitValue(c);
        return value >= 0 ? UChar32('0' + value) : c;
    });
}

QString MLocale::toLocalizedNumbers(const QString &text) const
{
    // Fetched once, so the lock on the digit table is taken once per call and not for each
    // character. Digits of any script are converted, not just ASCII ones.
    const std::array<UChar32, 10> digits = d->localDigits();
    return mapCodePoints(text, [&digits](UChar32 c) {
        const int value = decimalDigitValue(c);
        return value >= 0 ? digits[value] : c;
    });
}

// Builds a new ICU collator on each call, so keep the result when comparing repeatedly. Collation
// keywords in the locale name carry over.
MCollator MLocale::collator() const
{
    return MCollator(d->name);
}
