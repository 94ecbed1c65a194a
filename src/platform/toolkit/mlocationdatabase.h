#ifndef MLOCATIONDATABASE_H
#define MLOCATIONDATABASE_H

#include <QList>
#include <QString>
#include <memory>

// A country or territory. Its key, converted to ASCII, is the text ID of its display
// name ("qtn_loc_country_" and the lower-case ISO 3166 code), which the "countries"
// catalogue resolves in the default locale's language.
class MCountry
{
public:
    MCountry();
    MCountry(const MCountry &other);
    MCountry &operator=(const MCountry &other);
    ~MCountry();

    QString key() const;
    QString englishName() const;

private:
    friend class MLocationDatabase;
    MCountry(const QString &key, const QString &englishName);

    struct Private;
    std::shared_ptr<const Private> d;
};

class MLocationDatabase
{
public:
    // Every ISO 3166 two-letter region ICU knows, ordered by code.
    QList<MCountry> countries() const;
};

#endif
