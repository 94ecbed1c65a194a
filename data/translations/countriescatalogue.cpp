// Writes the English "countries" catalogue: one message per country of the
// location database, its key as the ID and ICU's English name as the text.
//
//   quibo-countries-catalogue OUTPUT.ts
#include "mlocationdatabase.h"

#include <QFile>
#include <QXmlStreamWriter>

#include <cstdio>

// Streams a Qt translation file straight to the path given, in one pass over the location
// database. The exit status is 2 for wrong usage, 1 when the file cannot be opened or ends up
// incomplete or without countries, and 0 otherwise.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.ts\n", argv[0]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE TS>"));
    xml.writeStartElement(QStringLiteral("TS"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.1"));
    xml.writeAttribute(QStringLiteral("language"), QStringLiteral("en"));
    xml.writeAttribute(QStringLiteral("sourcelanguage"), QStringLiteral("en"));
    xml.writeComment(QStringLiteral(" Generated at build time from ICU's English country names. "));
    xml.writeStartElement(QStringLiteral("context"));
    xml.writeTextElement(QStringLiteral("name"), QString());
    const QList<MCountry> countries = MLocationDatabase().countries();
    for (const MCountry &country : countries) {
        xml.writeStartElement(QStringLiteral("message"));
        xml.writeAttribute(QStringLiteral("id"), country.key());
        xml.writeTextElement(QStringLiteral("source"), country.englishName());
        // Source and translation are the same text, as the catalogue goes from English to English;
        // the id is what tells the messages apart.
        xml.writeTextElement(QStringLiteral("translation"), country.englishName());
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // An empty database would still give well-formed XML, so it is tested separately. The flush
    // brings out errors in data still buffered, which the destructor of the file could not report
    // through the exit status.
    if (countries.isEmpty() || xml.hasError() || !file.flush()) {
        std::fprintf(stderr, "%s: no countries written to %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
