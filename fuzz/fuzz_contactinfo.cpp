// The profile's contact information: fields from the connection into the
// profile map and back.
//
// Input: an optional first line "@LOCALE", then one field per line,
// "name|parameter,parameter|value,value".
#include "fuzzsupport.h"

#include "mlocale.h"
#include "settingsformat.h"

#include <QStringList>

namespace {

Tp::ContactInfoFieldList fieldsFrom(const QStringList &lines)
{
    Tp::ContactInfoFieldList fields;
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char('|'));
        Tp::ContactInfoField f;
        f.fieldName = parts.value(0);
        if (parts.size() > 1 && !parts.at(1).isEmpty())
            f.parameters = parts.at(1).split(QLatin1Char(','));
        if (parts.size() > 2)
            f.fieldValue = parts.at(2).split(QLatin1Char(','));
        fields << f;
    }
    return fields;
}

QVariantMap parsed(const Tp::ContactInfoFieldList &fields, const MLocale &locale)
{
    QVariantMap profile;
    SettingsFormat::parseContactInfo(&profile, fields, locale);
    return profile;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    initFuzzer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList lines = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)).split(QLatin1Char('\n'));
    QString localeName = QStringLiteral("en_GB");
    if (!lines.isEmpty() && lines.first().startsWith(QLatin1Char('@')))
        localeName = lines.takeFirst().mid(1);
    const MLocale locale(localeName);

    // Merging into a map that already holds entries keeps the ones not mentioned.
    QVariantMap profile{{QStringLiteral("note"), QStringLiteral("kept")}};
    const Tp::ContactInfoFieldList fields = fieldsFrom(lines);
    SettingsFormat::parseContactInfo(&profile, fields, locale);
    bool mentionsNote = false;
    for (const Tp::ContactInfoField &f : fields)
        mentionsNote = mentionsNote || (f.fieldName == QLatin1String("note") && !f.fieldValue.isEmpty());
    if (!mentionsNote)
        FUZZ_CHECK(profile.value(QStringLiteral("note")) == QStringLiteral("kept"));

    // What was sent once reads back the same every time after. A number without
    // a type goes out without parameters and so is not read back.
    QVariantMap once = parsed(SettingsFormat::profileDetailsToContactInfo(profile, locale), locale);
    QVariantMap twice = parsed(SettingsFormat::profileDetailsToContactInfo(once, locale), locale);
    once.remove(QStringLiteral("tel"));
    twice.remove(QStringLiteral("tel"));
    FUZZ_CHECK(once == twice);
    return 0;
}
