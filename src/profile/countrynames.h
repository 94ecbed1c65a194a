#ifndef COUNTRYNAMES_H
#define COUNTRYNAMES_H

#include <QString>
#include <QStringList>

// The country choice of the profile page: display names of the locale's country
// database in the default locale's language, and the English names the profile
// map keeps.
namespace CountryNames {

// The key of the country whose English name is `englishName`, ignoring case;
// empty when none is.
QString matchingKey(const QString &englishName);

// The empty entry first, then every country's display name in the default
// locale's collation order. `matchingKey` receives matchingKey(storedCountry).
QStringList countryNames(const QString &storedCountry = QString(), QString *matchingKey = nullptr);

// The English name of the country shown as `text`; empty for the empty entry
// and for a text that is no country's display name.
QString englishCountryName(const QString &text);

// The display name of the country with `key`.
QString displayName(const QString &key);

} // namespace CountryNames

#endif
