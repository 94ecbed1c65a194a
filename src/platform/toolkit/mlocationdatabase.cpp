/*
 * Lists countries from ICU's region codes and resolves their text IDs through ICU, without a
 * translation file. The two halves meet in the key: countries() joins the prefix and the
 * lower-case code, and the translator splits it again, so both must keep the same format. The code
 * list, the lookup set and the country list are each built once, on first use.
 */
#include "mlocationdatabase.h"
#include "mlocationdatabase_p.h"

#include <QSet>
#include <QTranslator>

#include <unicode/locid.h>
#include <unicode/uloc.h>

#include <cstring>

namespace {

const char KeyPrefix[] = "qtn_loc_country_";

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// Upper-case two-letter codes in ICU's order.
const QStringList &regionCodes()
{
    static const QStringList codes = [] {
        QStringList list;
        // ICU ends the array with a null pointer.
        for (const char *const *code = uloc_getISOCountries(); *code; ++code)
            list.append(QString::fromLatin1(*code));
        return list;
    }();
    return codes;
}

bool isRegionCode(const QString &code)
{
    static const QSet<QString> known(regionCodes().cbegin(), regionCodes().cend());
    return known.contains(code);
}

QString englishName(const QString &code)
{
    icu::UnicodeString name;
    // A locale with an empty language and just a region is enough to ask for the region's name.
    icu::Locale("", code.toLatin1().constData()).getDisplayCountry(icu::Locale::getEnglish(), name);
    return fromIcu(name);
}

// ICU falls back to the process's default locale for a language it lacks; English is
// the predictable choice there.
QString displayName(const QString &code, const icu::Locale &displayLocale)
{
    const icu::Locale region("", code.toLatin1().constData());
    UErrorCode status = U_ZERO_ERROR;
    // A name too long for the buffer makes ICU report an overflow error, which leads to the
    // English name.
    UChar buffer[128];
    const int32_t length = uloc_getDisplayCountry(region.getName(), displayLocale.getName(),
                                                  buffer, int32_t(sizeof buffer / sizeof *buffer),
                                                  &status);
    // Falling back to the default locale is a warning, which U_FAILURE() does not catch, so it is
    // tested separately.
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || length <= 0)
        return englishName(code);
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

class CountryTranslator : public QTranslator
{
public:
    CountryTranslator(const QString &localeName, QObject *parent)
        : QTranslator(parent)
        , m_locale(localeName.isEmpty() ? icu::Locale::getEnglish()
                                        : icu::Locale(localeName.toLatin1().constData()))
    {
    }

    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        // Leaves out the array's terminating NUL, so the code starts right after the last
        // underscore.
        const size_t prefixLength = sizeof KeyPrefix - 1;
        // A null string tells Qt to go on to the next translator.
        if (!sourceText || std::strncmp(sourceText, KeyPrefix, prefixLength) != 0)
            return QString();
        const QString code = QString::fromLatin1(sourceText + prefixLength);
        // Only the exact key form is answered: "qtn_loc_country_fi" passes, "qtn_loc_country_FI"
        // does not.
        if (code != code.toLower() || !isRegionCode(code.toUpper()))
            return QString();
        return displayName(code.toUpper(), m_locale);
    }

    // No file is loaded into the base class, which would therefore report itself empty although
    // translate() has answers.
    bool isEmpty() const override { return false; }

private:
    // Fixed at construction; another display language needs another translator.
    const icu::Locale m_locale;
};

} // namespace

struct MCountry::Private
{
    // Both strings are empty in a default-constructed country. Copies share this data, which is
    // never changed after construction.
    QString key;
    QString englishName;
};

MCountry::MCountry()
    : d(std::make_shared<const Private>())
{
}

MCountry::MCountry(const QString &key, const QString &englishName)
    : d(std::make_shared<const Private>(Private{key, englishName}))
{
}

MCountry::MCountry(const MCountry &other) = default;
MCountry &MCountry::operator=(const MCountry &other) = default;
MCountry::~MCountry() = default;

QString MCountry::key() const
{
    return d->key;
}

QString MCountry::englishName() const
{
    return d->englishName;
}

QList<MCountry> MLocationDatabase::countries() const
{
    // Keys and English names do not depend on the locale: built once.
    static const QList<MCountry> all = [] {
        QList<MCountry> list;
        // "FI" gives the key "qtn_loc_country_fi" and the name "Finland".
        for (const QString &code : regionCodes())
            list.append(MCountry(QLatin1String(KeyPrefix) + code.toLower(), englishName(code)));
        return list;
    }();
    return all;
}

QTranslator *createCountryTranslator(const QString &localeName, QObject *parent)
{
    return new CountryTranslator(localeName, parent);
}
