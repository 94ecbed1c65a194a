/*
 * Converts between a country's database key, its translated display name and its English name. The
 * choice list shows display names while the profile stores English ones, so a stored name goes
 * through matchingKey() and displayName() to be shown, and englishCountryName() leads back.
 */
#include "countrynames.h"

#include "mlocale.h"
#include "mlocationdatabase.h"

#include <algorithm>

namespace CountryNames {

QString displayName(const QString &key)
{
    // The key is the text ID of the name.
    return qtTrId(key.toLatin1().constData());
}

QString matchingKey(const QString &englishName)
{
    if (englishName.isEmpty())
        return QString();
    const QList<MCountry> countries = MLocationDatabase().countries();
    for (const MCountry &country : countries) {
        if (englishName.compare(country.englishName(), Qt::CaseInsensitive) == 0)
            return country.key();
    }
    return QString();
}

QStringList countryNames(const QString &storedCountry, QString *key)
{
    QStringList names;
    const QList<MCountry> countries = MLocationDatabase().countries();
    names.reserve(countries.size() + 1);
    for (const MCountry &country : countries)
        names.append(displayName(country.key()));
    std::sort(names.begin(), names.end(), MLocale().collator());
    // Added after sorting, so the empty entry has index 0 in any collation.
    names.prepend(qtTrId("qtn_comm_empty"));
    if (key)
        *key = matchingKey(storedCountry);
    return names;
}

QString englishCountryName(const QString &text)
{
    if (text == qtTrId("qtn_comm_empty"))
        return QString();
    const QList<MCountry> countries = MLocationDatabase().countries();
    for (const MCountry &country : countries) {
        // The comparison is exact, since the text is expected to come from countryNames(), which
        // uses the same displayName().
        if (displayName(country.key()) == text)
            return country.englishName();
    }
    return QString();
}

} // namespace CountryNames
