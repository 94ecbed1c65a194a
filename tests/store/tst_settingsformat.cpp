// The store's conversions: contact information to the profile map and back,
// and the balance text.
#include "zephraclient.h"
#include "settingsformat.h"

#include "mlocale.h"

#include <QRegularExpression>
#include <QTest>

using namespace SettingsFormat;

namespace {

// Short form for the rows below: name, parameters, values. For the map, parameters and values of a
// number belong together by position.
Tp::ContactInfoField field(const QString &name, const QStringList &parameters, const QStringList &values)
{
    return ZephraTest::infoField(name, parameters, values);
}

// Writes fields on one line as name[parameters]=values, with commas between parameters, bars
// between values and a space between fields, for instance tel[type=fax,type=home]=0901|0402.
// Comparing this text also checks the order of the fields.
QString text(const Tp::ContactInfoFieldList &fields)
{
    return ZephraTest::infoFieldsText(fields);
}

// Seven parts, of which the first two are empty, so its text form starts with "||". The country is
// at index 6, which the "country" edit relies on.
const QStringList Address{QString(), QString(), QStringLiteral("Esplanadi 1"), QStringLiteral("Helsinki"),
                          QStringLiteral("Uusimaa"), QStringLiteral("00130"), QStringLiteral("Finland")};
// Arabic-Indic digits of "0401234567".
const QString ArabicNumber = QString::fromUtf8("\u0660\u0664\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667");

} // namespace

// parseContactInfo() merges received fields into a profile map, and profileDetailsToContactInfo()
// turns the map into fields to send. The map holds less than the fields do, so the second can also
// be given the fields once received and has to carry over what the map could not show. The tests
// take the two directions apart first and then chain them.
class TestSettingsFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseContactInfo_data();
    void parseContactInfo();
    void sameFieldsTwice();
    void manyOddFields();
    void toContactInfo_data();
    void toContactInfo();
    void roundTrip();
    void carriedThrough_data();
    void carriedThrough();
    void formatBalance_data();
    void formatBalance();
    void identifierLists_data();
    void identifierLists();
};

// A row gives the map before, the fields that arrive, the locale, the map after and the start of
// the warning expected, or an empty text for none.
void TestSettingsFormat::parseContactInfo_data()
{
    QTest::addColumn<QVariantMap>("before");
    QTest::addColumn<Tp::ContactInfoFieldList>("fields");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QVariantMap>("after");
    QTest::addColumn<QString>("warning");

    const Tp::ContactInfoFieldList none;
    // The type becomes part of the key, so "type=home" is stored under "tel;home" and two types do
    // not overwrite each other.
    QTest::newRow("home and cell numbers")
        << QVariantMap()
        << Tp::ContactInfoFieldList{field("tel", {"type=home"}, {"0401234567"}), field("tel", {"type=cell"}, {"050111"})}
        << "en_GB" << QVariantMap{{"tel;home", "0401234567"}, {"tel;cell", "050111"}} << QString();
    // The number arrives in Latin digits and is kept in the digits of the locale, here those of
    // ar_EG.
    QTest::newRow("numbers in the locale's digits")
        << QVariantMap() << Tp::ContactInfoFieldList{field("tel", {"type=work"}, {"0401234567"})} << "ar_EG"
        << QVariantMap{{"tel;work", ArabicNumber}} << QString();
    // A fax number never takes the place of the mobile number.
    QTest::newRow("unknown type is left out")
        << QVariantMap{{"tel;cell", "050111"}} << Tp::ContactInfoFieldList{field("tel", {"type=fax"}, {"123"})}
        << "en_GB" << QVariantMap{{"tel;cell", "050111"}} << "Received TEL parameter type incorrect";
    // A type that is present but empty is accepted and gives the bare key "tel", with no
    // semicolon.
    QTest::newRow("empty type")
        << QVariantMap() << Tp::ContactInfoFieldList{field("tel", {"type="}, {"123"})} << "en_GB"
        << QVariantMap{{"tel", "123"}} << QString();
    // Unlike the empty type above, a missing parameter leaves the number out of the map, and no
    // warning is logged.
    QTest::newRow("number without parameters is ignored")
        << QVariantMap() << Tp::ContactInfoFieldList{field("tel", {}, {"123"})} << "en_GB" << QVariantMap()
        << QString();
    // Values and parameters are paired by position: "1" goes with home and "2" with work.
    QTest::newRow("two numbers in one field")
        << QVariantMap() << Tp::ContactInfoFieldList{field("tel", {"type=home", "type=work"}, {"1", "2"})} << "en_GB"
        << QVariantMap{{"tel;home", "1"}, {"tel;work", "2"}} << QString();
    // The second number has no parameter at its position, so the map does not get it.
    QTest::newRow("more numbers than parameters")
        << QVariantMap() << Tp::ContactInfoFieldList{field("tel", {"type=home"}, {"1", "2"})} << "en_GB"
        << QVariantMap{{"tel;home", "1"}} << QString();
    // The word counts as a type even without "type=" in front of it.
    QTest::newRow("bare type word")
        << QVariantMap() << Tp::ContactInfoFieldList{field("tel", {"home"}, {"5"})} << "en_GB"
        << QVariantMap{{"tel;home", "5"}} << QString();
    // Received addresses replace the old list instead of adding to it. One address is taken from
    // each field, its first value, so "x" is not in the map.
    QTest::newRow("two e-mail addresses, in field order")
        << QVariantMap{{"email", QStringList{"old@example.org"}}}
        << Tp::ContactInfoFieldList{field("email", {}, {"a@example.org"}), field("email", {}, {"b@example.org", "x"})}
        << "en_GB" << QVariantMap{{"email", QStringList{"a@example.org", "b@example.org"}}} << QString();
    // The address is stored as the whole list of seven parts. The country code parameter does not
    // show in the map.
    QTest::newRow("address")
        << QVariantMap() << Tp::ContactInfoFieldList{field("adr", {"X-ISO-COUNTRY=fi"}, Address)} << "en_GB"
        << QVariantMap{{"adr", Address}} << QString();
    // Six values where a full address has seven. The incomplete one is dropped with a warning, so
    // it cannot wipe a complete address already held.
    QTest::newRow("partial address keeps the previous one")
        << QVariantMap{{"adr", Address}}
        << Tp::ContactInfoFieldList{field("adr", {}, {"", "", "Street", "City", "Region", "00100"})} << "en_GB"
        << QVariantMap{{"adr", Address}} << "Received Address is partial so we dropped it?";
    QTest::newRow("birthday and gender")
        << QVariantMap() << Tp::ContactInfoFieldList{field("bday", {}, {"1990-04-12"}), field("x-gender", {}, {"F"})}
        << "en_GB" << QVariantMap{{"bday", "1990-04-12"}, {"x-gender", "F"}} << QString();
    // Names without a rule of their own keep their first value. The parameter and the second value
    // are lost from the map and have to come from the received fields when sending.
    QTest::newRow("other names carried, first value")
        << QVariantMap() << Tp::ContactInfoFieldList{field("x-quibo-mood", {"p"}, {"fine", "more"})} << "en_GB"
        << QVariantMap{{"x-quibo-mood", "fine"}} << QString();
    // A field without values is no request to clear: the old note stays, and no empty e-mail list
    // or address appears.
    QTest::newRow("field without values is skipped")
        << QVariantMap{{"note", "kept"}}
        << Tp::ContactInfoFieldList{field("note", {}, {}), field("email", {}, {}), field("adr", {}, {})} << "en_GB"
        << QVariantMap{{"note", "kept"}} << QString();
    // The fields are merged into the map, so a partial set of fields does not remove the note or
    // the number.
    QTest::newRow("entries not mentioned stay")
        << QVariantMap{{"note", "n"}, {"tel;home", "1"}} << Tp::ContactInfoFieldList{field("url", {}, {"https://x"})}
        << "en_GB" << QVariantMap{{"note", "n"}, {"tel;home", "1"}, {"url", "https://x"}} << QString();
    QTest::newRow("nothing") << QVariantMap{{"note", "n"}} << none << "en_GB" << QVariantMap{{"note", "n"}}
                             << QString();
}

void TestSettingsFormat::parseContactInfo()
{
    QFETCH(QVariantMap, before);
    QFETCH(Tp::ContactInfoFieldList, fields);
    QFETCH(QString, locale);
    QFETCH(QVariantMap, after);
    QFETCH(QString, warning);

    // The text has to stand at the start of the message. It is escaped because one of the warnings
    // ends in a question mark, which would otherwise be read as a pattern.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(warning)));
    QVariantMap profile = before;
    SettingsFormat::parseContactInfo(&profile, fields, MLocale(locale));
    QCOMPARE(profile, after);
}

// Addresses add up within one call but must start afresh in the next: after two calls the list
// holds 2 entries, not 4.
void TestSettingsFormat::sameFieldsTwice()
{
    // A refresh delivers the same fields again: nothing doubles.
    const Tp::ContactInfoFieldList fields{field("email", {}, {"a@example.org"}), field("email", {}, {"b@example.org"}),
                                          field("tel", {"type=cell"}, {"1"})};
    QVariantMap profile;
    SettingsFormat::parseContactInfo(&profile, fields, MLocale(QStringLiteral("en_GB")));
    const QVariantMap once = profile;
    SettingsFormat::parseContactInfo(&profile, fields, MLocale(QStringLiteral("en_GB")));
    QCOMPARE(profile, once);
    QCOMPARE(profile.value(QStringLiteral("email")).toStringList().size(), 2);
}

namespace {
// Warnings caught by keepWarning(), in order. They are cleared before the handler is installed.
QStringList warningsSeen;
// Keeps warnings and discards messages of other types while it is installed, so nothing is
// printed.
void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        warningsSeen << message;
}
} // namespace

// 100,000 fax numbers and cut-off addresses: one warning of each kind.
void TestSettingsFormat::manyOddFields()
{
    Tp::ContactInfoFieldList fields;
    for (int i = 0; i < 100000; ++i) {
        Tp::ContactInfoField fax;
        fax.fieldName = QStringLiteral("tel");
        fax.parameters = QStringList{QStringLiteral("type=fax")};
        // The numbers all differ, so warnings are grouped by the kind of fault and not by the
        // number.
        fax.fieldValue = QStringList{QStringLiteral("+35891234%1").arg(i)};
        fields << fax;
    }
    Tp::ContactInfoField address;
    address.fieldName = QStringLiteral("adr");
    // One value instead of seven makes the address partial. It is added twice, which gives one
    // warning that counts 1 more.
    address.fieldValue = QStringList{QStringLiteral("Esplanadi 1")};
    fields << address << address;
    warningsSeen.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    QVariantMap profile;
    SettingsFormat::parseContactInfo(&profile, fields, MLocale(QStringLiteral("en")));
    // Restored before the comparison, because a failing QCOMPARE leaves the function at once.
    qInstallMessageHandler(previous);
    // The first field of a kind is reported and the rest are counted: of 100000 fax numbers, 99999
    // are "more like it". The warning for the numbers comes before the one for the addresses.
    QCOMPARE(warningsSeen, (QStringList{QStringLiteral("Received TEL parameter type incorrect \"fax\" and 99999 more like it"),
                                        QStringLiteral("Received Address is partial so we dropped it? and 1 more like it")}));
    QVERIFY(profile.isEmpty());
}

// The rows are converted without any received fields, so the result depends on the map and the
// locale alone.
void TestSettingsFormat::toContactInfo_data()
{
    QTest::addColumn<QVariantMap>("profile");
    QTest::addColumn<QString>("fields");

    // The map sorts its keys, so adr comes before email and tel;work. Inside the e-mail list the
    // given order stays, with b before a. The typed number goes back to Latin digits.
    QTest::newRow("address, two e-mails and a work number, in key order")
        << QVariantMap{{"tel;work", ArabicNumber},
                       {"email", QStringList{"b@example.org", "a@example.org"}},
                       {"adr", Address}}
        << "adr[]=||Esplanadi 1|Helsinki|Uusimaa|00130|Finland email[]=b@example.org email[]=a@example.org "
           "tel[type=work]=0401234567";
    // With the bare key "tel" the digits are sent as they stand, even though the locale is ar_EG.
    QTest::newRow("number without type keeps its digits")
        << QVariantMap{{"tel", ArabicNumber}} << QStringLiteral("tel[]=") + ArabicNumber;
    QTest::newRow("no e-mail addresses, no field") << QVariantMap{{"email", QStringList()}} << QString();
    // An empty string still makes a field, as x-gender shows, while an empty e-mail list makes
    // none.
    QTest::newRow("other entries as single values")
        << QVariantMap{{"bday", "1990-04-12"}, {"x-gender", ""}, {"url", "https://x"}}
        << "bday[]=1990-04-12 url[]=https://x x-gender[]=";
    QTest::newRow("empty map") << QVariantMap() << QString();
}

void TestSettingsFormat::toContactInfo()
{
    QFETCH(QVariantMap, profile);
    QFETCH(QString, fields);
    QCOMPARE(text(profileDetailsToContactInfo(profile, MLocale(QStringLiteral("ar_EG")))), fields);
}

// The same locale is used both ways, so Arabic-Indic digits become Latin ones on sending and come
// back unchanged on parsing. The order of the addresses and the line break in the note must
// survive too.
void TestSettingsFormat::roundTrip()
{
    const MLocale locale(QStringLiteral("ar_EG"));
    const QVariantMap profile{{"tel;home", ArabicNumber},
                              {"tel;cell", ArabicNumber.left(4)},
                              {"email", QStringList{"a@example.org", "b@example.org", "c@example.org"}},
                              {"adr", Address},
                              {"bday", "2001-02-03"},
                              {"x-gender", "M"},
                              {"note", "line one\nline two"}};
    QVariantMap parsed;
    SettingsFormat::parseContactInfo(&parsed, profileDetailsToContactInfo(profile, locale), locale);
    QCOMPARE(parsed, profile);
}

// A row gives the fields received, the name of an edit that carriedThrough() applies to the map,
// and the fields to be sent. Sorting by map key puts "tel" before "tel;cell" and "tel;home". In
// the odd list 0402 is the last home number and takes "tel;home", so 0401 sorts under plain "tel"
// and comes earlier.
void TestSettingsFormat::carriedThrough_data()
{
    QTest::addColumn<Tp::ContactInfoFieldList>("received");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("sent");

    // Holds much that the map cannot show: parameters, a second value of org and x-foo, a fax
    // number and a number without a type. If they were sent from the map alone, these would be
    // lost.
    const Tp::ContactInfoFieldList full{
        field("adr", {"X-ISO-COUNTRY=FI"}, Address),
        field("email", {"type=internet"}, {"a@example.org"}),
        field("n", {}, {"Demo", "User", "", "", ""}),
        field("note", {"language=en"}, {"old note"}),
        field("org", {}, {"Quibo Oy", "Support"}),
        field("tel", {"type=fax"}, {"0912345"}),
        field("tel", {}, {"0401111"}),
        field("tel", {"type=cell"}, {"0402222"}),
        field("x-foo", {"type=bar"}, {"one", "two"}),
    };
    // What was received comes back in key order, unchanged but for the edit.
    const QString unchanged = QStringLiteral(
        "adr[X-ISO-COUNTRY=FI]=||Esplanadi 1|Helsinki|Uusimaa|00130|Finland email[type=internet]=a@example.org "
        "n[]=Demo|User||| note[language=en]=%1 org[]=Quibo Oy|Support tel[type=fax]=0912345 tel[]=0401111 "
        "tel[type=cell]=0402222 x-foo[type=bar]=one|two");
    // With no edit the text must equal what was received, which shows that opening and saving a
    // profile changes nothing.
    QTest::newRow("nothing edited") << full << QString() << unchanged.arg("old note");
    QTest::newRow("note edited") << full << "note" << unchanged.arg("new note");
    // The code FI described the old country, so it must not be sent along with Sweden. The other
    // six parts of the address stay.
    QTest::newRow("country changed drops its code")
        << Tp::ContactInfoFieldList{field("adr", {"X-ISO-COUNTRY=FI"}, Address)} << "country"
        << "adr[]=||Esplanadi 1|Helsinki|Uusimaa|00130|Sweden";
    // With no received field to build on, the new note becomes a plain field without parameters.
    QTest::newRow("nothing received") << Tp::ContactInfoFieldList() << "note" << "note[]=new note";

    // Only the note is edited.
    const Tp::ContactInfoFieldList odd{
        field("email", {"type=home"}, {"home@example.org", ""}),
        field("note", {}, {"old note"}),
        field("tel", {"type=home", "type=voice", "pref=1"}, {"0401"}),
        field("tel", {"type=home", "type=fax"}, {"0402", "0403"}),
        field("tel", {"type="}, {"0404"}),
        field("tel", {"type=cell"}, {"0405", "0406"}),
        field("tel", {"type=cell"}, {"0407"}),
    };
    // Sorted as the map's keys: a field by the key the map holds of it (the
    // last of a type), the others by their name.
    QTest::newRow("parameters, further values and repeated numbers kept")
        << odd << "note"
        << "email[type=home]=home@example.org| note[]=new note tel[type=home,type=voice,pref=1]=0401 "
           "tel[type=]=0404 tel[type=cell]=0405|0406 tel[type=cell]=0407 tel[type=home,type=fax]=0402|0403";
    // Has several fields of one name, while the map has one entry for each of adr, url and the
    // home number.
    const Tp::ContactInfoFieldList repeated{
        field("adr", {}, Address),
        field("adr", {"type=work"}, Address.mid(0, 6) << "Sweden"),
        field("note", {}, {"old note"}),
        field("tel", {"type=home"}, {"1"}),
        field("tel", {"type=home"}, {"2"}),
        field("tel", {"type=home"}, {"3"}),
        field("url", {}, {"https://a"}),
        field("url", {}, {"https://b"}),
        field("x-foo", {}, {"bar"}),
    };
    QTest::newRow("repeated fields kept")
        << repeated << "note"
        << "adr[]=||Esplanadi 1|Helsinki|Uusimaa|00130|Finland adr[type=work]=||Esplanadi 1|Helsinki|Uusimaa|00130|Sweden "
           "note[]=new note tel[type=home]=1 tel[type=home]=2 tel[type=home]=3 url[]=https://a url[]=https://b "
           "x-foo[]=bar";
    // The map shows the last home number; its field keeps its other parts.
    QTest::newRow("changed number, the rest of its field kept")
        << Tp::ContactInfoFieldList{field("tel", {"type=fax", "type=home"}, {"0901", "0402"})} << "home"
        << "tel[type=fax,type=home]=0901|0999";
    // Clearing 0402 also takes out the parameter at its position. If "type=home" stayed, the fax
    // number 0901 would move up and be sent as a home number.
    QTest::newRow("cleared number, its type goes with it")
        << Tp::ContactInfoFieldList{field("tel", {"type=home", "type=fax"}, {"0402", "0901"}),
                                    field("tel", {"type=work"}, {"0403"})}
        << "clear home" << "tel[type=fax]=0901 tel[type=work]=0403";
    // Addresses are matched to received fields by position. The second field gets the new first
    // value and keeps its type and its further value "x".
    QTest::newRow("second address replaced, the first kept with its parameters")
        << Tp::ContactInfoFieldList{field("email", {"type=work"}, {"a@example.org"}),
                                    field("email", {"type=home"}, {"b@example.org", "x"})}
        << "second email" << "email[type=work]=a@example.org email[type=home]=c@example.org|x";
    // The field of the cleared address is dropped whole, and the second address must not slip into
    // it and become a work address.
    QTest::newRow("first address cleared, the second keeps its field")
        << Tp::ContactInfoFieldList{field("email", {"type=work"}, {"a@example.org"}),
                                    field("email", {"type=home"}, {"b@example.org"})}
        << "first email cleared" << "email[type=home]=b@example.org";
}

// Follows a profile through the program: the received fields are parsed, one entry is edited, and
// the map is converted together with the fields it came from. An empty edit leaves the map as
// parsed.
void TestSettingsFormat::carriedThrough()
{
    QFETCH(Tp::ContactInfoFieldList, received);
    QFETCH(QString, edit);
    QFETCH(QString, sent);
    const MLocale locale(QStringLiteral("en_GB"));
    QVariantMap profile;
    SettingsFormat::parseContactInfo(&profile, received, locale);
    if (edit == QLatin1String("note")) {
        profile.insert(QStringLiteral("note"), QStringLiteral("new note"));
    } else if (edit == QLatin1String("country")) {
        QStringList address = profile.value(QStringLiteral("adr")).toStringList();
        // The index is valid because the row using this edit receives a complete address of seven
        // parts.
        address[6] = QStringLiteral("Sweden");
        profile.insert(QStringLiteral("adr"), address);
    } else if (edit == QLatin1String("home")) {
        profile.insert(QStringLiteral("tel;home"), QStringLiteral("0999"));
    } else if (edit == QLatin1String("clear home")) {
        // The entry is set to an empty string and not removed, and that is how a cleared number is
        // told.
        profile.insert(QStringLiteral("tel;home"), QString());
    } else if (edit == QLatin1String("second email")) {
        // The empty entry at the end has no received field and must not produce one.
        profile.insert(QStringLiteral("email"), QStringList{"a@example.org", "c@example.org", ""});
    } else if (edit == QLatin1String("first email cleared")) {
        profile.insert(QStringLiteral("email"), QStringList{"", "b@example.org", ""});
    }
    QCOMPARE(text(profileDetailsToContactInfo(profile, locale, received)), sent);
}

// The amount is a whole number counted in units of 10 to the power of minus scale, so 1234 with
// scale 2 is 12.34. Three-letter currencies are checked through value, the others through text.
void TestSettingsFormat::formatBalance_data()
{
    QTest::addColumn<int>("amount");
    QTest::addColumn<uint>("scale");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<double>("value");   // for a currency code: the amount formatCurrency must get
    QTest::addColumn<QString>("text");   // otherwise the text, in fi_FI

    QTest::newRow("scale 2, currency code") << 1234 << 2u << "EUR" << 12.34 << QString();
    QTest::newRow("scale 0, currency code") << 1234 << 0u << "USD" << 1234.0 << QString();
    QTest::newRow("scale 1, currency code") << 5 << 1u << "GBP" << 0.5 << QString();
    QTest::newRow("scale 3, currency code") << 1234 << 3u << "EUR" << 1.234 << QString();
    // The sign has to survive the scaling: -250 with scale 2 is -2.5.
    QTest::newRow("negative, currency code") << -250 << 2u << "EUR" << -2.5 << QString();
    QTest::newRow("amount 0, currency code") << 0 << 2u << "EUR" << 0.0 << QString();
    // Ten to the power of 10 does not fit in 32 bits, so the divisor has to be computed in a wider
    // type. The result is 1234567890 / 10000000000 = 0.123456789.
    QTest::newRow("scale 10 does not overflow") << 1234567890 << 10u << "EUR" << 0.123456789 << QString();
    // The space before the currency is there even when the currency is empty.
    QTest::newRow("empty currency") << 1234 << 2u << "" << 0.0 << QStringLiteral("12,34 ");
    // The scale sets the number of decimals, so 500 with scale 1 reads "50,0" and keeps its zero.
    QTest::newRow("scale 1, a currency word") << 500 << 1u << "credits" << 0.0 << QStringLiteral("50,0 credits");
    QTest::newRow("scale 0, a currency word") << 7 << 0u << "points" << 0.0 << QStringLiteral("7 points");
    // Two letters are no currency code, so the text is put after the number as it stands.
    QTest::newRow("scale 3, two letters") << 1234 << 3u << "EU" << 0.0 << QStringLiteral("1,234 EU");
    QTest::newRow("amount 0, scale 2") << 0 << 2u << "" << 0.0 << QStringLiteral("0,00 ");
    // All ten decimals are shown, including the last zero, which a conversion through a rounded
    // number could lose.
    QTest::newRow("scale 10, every digit kept") << 1234567890 << 10u << "points" << 0.0
                                                << QStringLiteral("0,1234567890 points");
    // The digits are padded on the left: eleven zeros, then the 5, make twelve decimals.
    QTest::newRow("scale 12") << 5 << 12u << "points" << 0.0 << QStringLiteral("0,000000000005 points");
    // Decimals stop at 30, however large the scale. What is left of -5 is then zero, and it is
    // shown without a minus sign.
    QTest::newRow("scale beyond the decimals shown")
        << -5 << 400u << "points" << 0.0 << QStringLiteral("0,") + QString(30, QLatin1Char('0')) + QStringLiteral(" points");
}

void TestSettingsFormat::formatBalance()
{
    QFETCH(int, amount);
    QFETCH(uint, scale);
    QFETCH(QString, currency);
    QFETCH(double, value);
    QFETCH(QString, text);

    const MLocale finnish(QStringLiteral("fi_FI"));
    // The default locale is set to the one passed in, so the decimal comma expected does not
    // depend on the machine's settings.
    MLocale::setDefault(finnish);
    const QString shown = SettingsFormat::formatBalance(amount, scale, currency, finnish);
    // The same test of length that separates the rows. For a code the locale's own formatting is
    // the reference, so the test does not fix where the symbol stands.
    if (currency.size() == 3)
        QCOMPARE(shown, finnish.formatCurrency(value, currency));
    else
        QCOMPARE(shown, text);
}

// For a list and another one, "without" is the list minus what the other holds, and "with" is the
// list followed by what it lacked.
void TestSettingsFormat::identifierLists_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("other");
    QTest::addColumn<QStringList>("without");
    QTest::addColumn<QStringList>("with");
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c");
    QTest::newRow("nothing else") << QStringList{a, b} << QStringList() << QStringList{a, b} << QStringList{a, b};
    QTest::newRow("disjoint") << QStringList{a} << QStringList{b, c} << QStringList{a} << QStringList{a, b, c};
    // Taking a and c out of c, a, b leaves b. Adding them changes nothing, since both are there
    // already, and the list is not sorted.
    QTest::newRow("overlap, order of the list kept")
        << QStringList{c, a, b} << QStringList{a, c} << QStringList{b} << QStringList{c, a, b};
    // Of b, b, a the first b is appended, the second is a repeat by then, and a was in the list
    // from the start.
    QTest::newRow("repeats in the other once") << QStringList{a} << QStringList{b, b, a} << QStringList{}
                                               << QStringList{a, b};
    QTest::newRow("empty list") << QStringList() << QStringList{a} << QStringList() << QStringList{a};
}

// The order of the arguments matters in both calls: the first list decides the order of the
// result.
void TestSettingsFormat::identifierLists()
{
    QFETCH(QStringList, list);
    QFETCH(QStringList, other);
    QFETCH(QStringList, without);
    QFETCH(QStringList, with);
    QCOMPARE(SettingsFormat::withoutIdentifiers(list, other), without);
    QCOMPARE(SettingsFormat::withIdentifiers(list, other), with);
}

QTEST_GUILESS_MAIN(TestSettingsFormat)
#include "tst_settingsformat.moc"
