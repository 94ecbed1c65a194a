#ifndef MLOCATIONDATABASE_P_H
#define MLOCATIONDATABASE_P_H

#include <QString>

class QObject;
class QTranslator;

// The "countries" catalogue: answers the country keys of MCountry with ICU's display
// names in the language of `localeName` (English where ICU has no such language).
QTranslator *createCountryTranslator(const QString &localeName, QObject *parent);

#endif
