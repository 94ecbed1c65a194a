/*
 * Checks MLocale, MCollator and MLocationDatabase against fixed expected texts. Many checks are
 * driven by tables: a slot ending in _data fills rows, and the slot it is named after runs once
 * for each of them. Texts are looked up by ID with qtTrId, which depends on the process-wide
 * default locale, so such a test first installs catalogues in an MLocale and then makes it the
 * default. That default and the environment variables carry over from one test to the next. Qt
 * Test calls initTestCase before the others, and it sets up the directory of catalogues; the rest
 * run in the order of their declarations.
 */
#include "mlocale.h"
#include "mlocationdatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <algorithm>

// The catalogues the program installs, in its order.
static const QStringList Catalogues{QStringLiteral("quibo"), QStringLiteral("common"),
                                    QStringLiteral("countries"), QStringLiteral("dtpickers")};

// Installs the catalogues in the given order before the locale becomes the default. The callers
// rely on the texts still being found by qtTrId after this local object has gone out of scope.
static void makeDefault(const QString &localeName, const QStringList &catalogues = Catalogues)
{
    MLocale locale(localeName);
    for (const QString &catalogue : catalogues)
        locale.installTrCatalog(catalogue);
    MLocale::setDefault(locale);
}

class TestMLocale : public QObject
{
    Q_OBJECT

private:
    // Removed from disk when the test object is destroyed, so the copied catalogues stay in place
    // for the whole run.
    QTemporaryDir m_dataDir;
    // Loaded in initTestCase but never installed in the application, so a lookup here does not
    // depend on the default locale.
    QTranslator m_english;

    // Texts with an ID have no context, hence the null first argument. An ID the catalogue lacks
    // gives an empty string, which catalogues() checks for before it compares.
    QString englishText(const char *id) const { return m_english.translate(nullptr, id); }

private slots:
    void initTestCase();
    // Runs first: the default locale cannot be unset once set.
    void defaultFollowsSystemUntilSet();
    void systemLocale_data();
    void systemLocale();
    void language_data();
    void language();
    void catalogues_data();
    void catalogues();
    void setDefaultReplacesCatalogues();
    void missingCatalogueIsReported();
    void directionForText_data();
    void directionForText();
    void formatCurrency_data();
    void formatCurrency();
    void digits_data();
    void digits();
    void collator_data();
    void collator();
    void sortsWithCollator_data();
    void sortsWithCollator();
    void formatDateTime_data();
    void formatDateTime();
    void countries();
    void everyCountryHasDisplayName_data();
    void everyCountryHasDisplayName();
};

// A data directory of our own: the build's English catalogues plus the test-only
// Finnish and Hebrew ones.
void TestMLocale::initTestCase()
{
    QVERIFY(m_dataDir.isValid());
    const QString target = m_dataDir.path() + QStringLiteral("/translations");
    QVERIFY(QDir().mkpath(target));
    // The variable has to be read here, before it is set to the temporary directory further down.
    const QString built = qEnvironmentVariable("QUIBO_DATA_DIR") + QStringLiteral("/translations");
    const QDir builtDir(built);
    QVERIFY2(builtDir.exists(), qPrintable(built));
    for (const QString &file : builtDir.entryList({QStringLiteral("*.qm")}, QDir::Files))
        QVERIFY(QFile::copy(builtDir.filePath(file), target + QLatin1Char('/') + file));
    // QFile::copy does not overwrite. If the build ever delivers a file of one of these names, the
    // copy fails and the test stops here rather than mixing the two.
    for (const QString &file : {QStringLiteral("quibo_fi.qm"), QStringLiteral("quibo_he.qm")})
        QVERIFY(QFile::copy(QStringLiteral(QUIBO_TEST_TRANSLATIONS_DIR "/") + file,
                            target + QLatin1Char('/') + file));
    // From here on the variable names the copied directory for the rest of the process, so the
    // built one can no longer be found through it.
    qputenv("QUIBO_DATA_DIR", m_dataDir.path().toLocal8Bit());
    // The file without a language suffix holds the English texts that the tables stand for with a
    // null expected value.
    QVERIFY(m_english.load(target + QStringLiteral("/quibo.qm")));
}

// Without a default, an unnamed MLocale takes its language from the environment: fi_FI.UTF-8 gives
// "fi". Once sv_SE is the default, changing LANG to de_DE no longer matters and the answer stays
// "sv".
void TestMLocale::defaultFollowsSystemUntilSet()
{
    // Both variables take precedence over LANG, as the rows of systemLocale_data show, so a value
    // from the developer's shell would hide the one set here.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "fi_FI.UTF-8");
    QCOMPARE(MLocale().language(), QStringLiteral("fi"));

    MLocale::setDefault(MLocale(QStringLiteral("sv_SE")));
    qputenv("LANG", "de_DE.UTF-8");
    QCOMPARE(MLocale().language(), QStringLiteral("sv"));
    // setDefault also has to change Qt's own default locale, which QLocale() returns.
    QCOMPARE(QLocale().language(), QLocale::Swedish);
}

void TestMLocale::systemLocale_data()
{
    // The first four columns are environment variables, where an empty value means unset. The last
    // two are the language code the locale reports and the text it finds for one ID.
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("username");

    const QByteArray none;
    QTest::newRow("LANG") << none << none << none << QByteArray("fi_FI.UTF-8") << "fi" << "Quibo-nimi";
    QTest::newRow("LC_MESSAGES over LANG") << none << none << QByteArray("he_IL.UTF-8") << QByteArray("fi_FI") << "he"
                                           << QString::fromUtf8("שם Quibo");
    // The part after "@" is dropped from the name. There is no German text for this ID, so the
    // language is "de" while the text is the English one.
    QTest::newRow("LC_ALL over all") << none << QByteArray("de_DE@euro") << QByteArray("he_IL") << QByteArray("fi_FI")
                                     << "de" << "Quibo name";
    // C and POSIX count as a locale without a language: the code is empty and the text falls back
    // to English. Here LC_ALL=C also keeps LANG=fi_FI from being used.
    QTest::newRow("C") << none << QByteArray("C") << none << QByteArray("fi_FI") << "" << "Quibo name";
    QTest::newRow("POSIX") << none << none << none << QByteArray("POSIX") << "" << "Quibo name";
    QTest::newRow("nothing set") << none << none << none << none << "" << "Quibo name";
    QTest::newRow("LANGUAGE over LANG") << QByteArray("fi:en") << none << none << QByteArray("en_US.UTF-8") << "fi"
                                        << "Quibo-nimi";
    QTest::newRow("LANGUAGE over LC_ALL") << QByteArray("he") << QByteArray("fi_FI.UTF-8") << none << none << "he"
                                          << QString::fromUtf8("שם Quibo");
    // The reported language and the source of the text can differ: language() gives the first
    // entry, "de", but the text comes from "fi", the first entry that has it.
    QTest::newRow("LANGUAGE goes on to a language with texts")
        << QByteArray("de:fi") << none << none << QByteArray("en_US.UTF-8") << "de" << "Quibo-nimi";
    QTest::newRow("LANGUAGE skips empty entries") << QByteArray(":fi_FI:") << none << none << QByteArray("en_US")
                                                  << "fi" << "Quibo-nimi";
    // LANGUAGE counts only when the locale itself is set to something other than C, and "C.UTF-8"
    // is still C despite its codeset.
    QTest::newRow("LANGUAGE ignored under C") << QByteArray("fi") << none << none << QByteArray("C.UTF-8") << ""
                                              << "Quibo name";
    QTest::newRow("LANGUAGE ignored with no locale") << QByteArray("fi") << none << none << none << ""
                                                     << "Quibo name";
}

void TestMLocale::systemLocale()
{
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, lang);
    QFETCH(QString, expected);
    QFETCH(QString, username);

    // Unsets a variable for an empty value instead of setting it to an empty string, so a row also
    // clears what the row before it left behind.
    const auto set = [](const char *name, const QByteArray &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("LANGUAGE", language);
    set("LC_ALL", lcAll);
    set("LC_MESSAGES", lcMessages);
    set("LANG", lang);

    // The caller owns the returned object, which the unique_ptr deletes at the end of the row.
    std::unique_ptr<MLocale> system(MLocale::createSystemMLocale());
    // Cleared before anything is asked of the object, so it must have kept the language list from
    // its creation: in the "de:fi" row the Finnish text is still found afterwards. It also keeps
    // LANGUAGE from reaching later tests.
    qunsetenv("LANGUAGE");
    QCOMPARE(system->language(), expected);
    // The texts come from the first language of the list that has them.
    for (const QString &catalogue : Catalogues)
        system->installTrCatalog(catalogue);
    // qtTrId looks only at what is installed in the application, so the catalogues have no effect
    // on it until the locale is the default.
    MLocale::setDefault(*system);
    QCOMPARE(qtTrId("qtn_quib_username"), username);
}

void TestMLocale::language_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("language");

    QTest::newRow("ICU name") << "fi_FI" << "fi";
    QTest::newRow("BCP 47 tag") << "fi-FI" << "fi";
    QTest::newRow("POSIX codeset") << "he_IL.UTF-8" << "he";
    // "iw" is the former ISO code for Hebrew and has to come out as "he", the code the catalogue
    // file is named with.
    QTest::newRow("old Hebrew code") << "iw_IL" << "he";
    QTest::newRow("ICU keyword") << "de_DE@collation=phonebook" << "de";
    QTest::newRow("language only") << "ar" << "ar";
    // The C locale and an empty name both give an empty language, not "en".
    QTest::newRow("C") << "C" << "";
    QTest::newRow("empty") << "" << "";
}

void TestMLocale::language()
{
    QFETCH(QString, name);
    QFETCH(QString, language);
    QCOMPARE(MLocale(name).language(), language);
}

void TestMLocale::catalogues_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("expected"); // null: the English catalogue's text

    QTest::newRow("language catalogue wins") << "fi_FI" << QByteArray("qtn_quib_username") << "Quibo-nimi";
    // The Finnish catalogue has no text for this ID, so the English one steps in for this text
    // alone; the row above shows the same locale using its own.
    QTest::newRow("English for a text the language lacks") << "fi_FI" << QByteArray("qtn_quib_quibo") << QString();
    QTest::newRow("right-to-left catalogue") << "he_IL" << QByteArray("qtn_quib_username") << "שם Quibo";
    QTest::newRow("language without catalogue") << "de_DE" << QByteArray("qtn_quib_username") << QString();
    QTest::newRow("neutral locale") << "C" << QByteArray("qtn_quib_username") << QString();
    // qtTrId returns the ID itself when no translator knows it, so an unknown ID shows up
    // unchanged.
    QTest::newRow("unknown ID stays") << "fi_FI" << QByteArray("qtn_quib_no_such_text") << "qtn_quib_no_such_text";
    QTest::newRow("country, Finnish") << "fi_FI" << QByteArray("qtn_loc_country_fi") << "Suomi";
    // The language decides the name, not the region: sv_FI gives the Swedish "Finland" and not
    // "Suomi".
    QTest::newRow("country, Swedish") << "sv_FI" << QByteArray("qtn_loc_country_fi") << "Finland";
    QTest::newRow("country, German") << "de" << QByteArray("qtn_loc_country_se") << "Schweden";
    QTest::newRow("country, Hebrew") << "he_IL" << QByteArray("qtn_loc_country_fi") << "פינלנד";
    QTest::newRow("country, neutral locale") << "C" << QByteArray("qtn_loc_country_fi") << "Finland";
    // A language with no data of its own still gets a readable country name, the English one,
    // rather than the raw key.
    QTest::newRow("country, language ICU lacks") << "xx" << QByteArray("qtn_loc_country_de") << "Germany";
    QTest::newRow("country, unknown code") << "fi_FI" << QByteArray("qtn_loc_country_zz") << "qtn_loc_country_zz";
    // Keys are matched by case. With "FI" in place of "fi" the lookup finds nothing and the key
    // comes back as it is.
    QTest::newRow("country, upper-case key") << "fi_FI" << QByteArray("qtn_loc_country_FI") << "qtn_loc_country_FI";
}

void TestMLocale::catalogues()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, id);
    QFETCH(QString, expected);

    makeDefault(locale);
    // Null and empty differ here: a null QString asks for the English text, which is read from the
    // catalogue so that the table need not repeat it.
    if (expected.isNull()) {
        expected = englishText(id.constData());
        // Without this check an ID that has gone from the English catalogue would be compared with
        // an empty text, and the failure would not point at the cause.
        QVERIFY2(!expected.isEmpty(), id.constData());
    }
    QCOMPARE(qtTrId(id.constData()), expected);
}

void TestMLocale::setDefaultReplacesCatalogues()
{
    makeDefault(QStringLiteral("fi_FI"));
    // This ID has a text in the Finnish catalogue alone, with no English one to fall back on, so
    // it tells whether a Finnish translator is still installed.
    QCOMPARE(qtTrId("qtn_test_fi_only"), QStringLiteral("Vain suomeksi"));

    makeDefault(QStringLiteral("he_IL"));
    QCOMPARE(qtTrId("qtn_quib_username"), QStringLiteral("שם Quibo"));
    // The raw ID proves that the Finnish catalogue has gone; had it merely been placed behind the
    // Hebrew one, "Vain suomeksi" would still be found.
    QCOMPARE(qtTrId("qtn_test_fi_only"), QStringLiteral("qtn_test_fi_only"));
    QCOMPARE(qtTrId("qtn_loc_country_fi"), QStringLiteral("פינלנד"));
    QCOMPARE(MLocale().language(), QStringLiteral("he"));

    // A default without catalogues leaves no translator of the previous one behind.
    MLocale::setDefault(MLocale(QStringLiteral("fi_FI")));
    // The locale is Finnish but had no catalogues installed, so there is not even an English
    // fallback and both lookups give the ID.
    QCOMPARE(qtTrId("qtn_quib_username"), QStringLiteral("qtn_quib_username"));
    QCOMPARE(qtTrId("qtn_loc_country_fi"), QStringLiteral("qtn_loc_country_fi"));
}

void TestMLocale::missingCatalogueIsReported()
{
    // Has to be announced before the warning is raised. Qt Test also fails the test if the message
    // never comes, so this line is itself the check that the warning is given.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("catalogue \"nosuch\" not found")));
    // The missing catalogue comes first, to show that failing to find it does not stop the one
    // after it from being installed.
    makeDefault(QStringLiteral("fi_FI"), {QStringLiteral("nosuch"), QStringLiteral("quibo")});
    QCOMPARE(qtTrId("qtn_quib_username"), QStringLiteral("Quibo-nimi"));
}

void TestMLocale::directionForText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::LayoutDirection>("direction");

    QTest::newRow("Latin") << "Quibo name" << Qt::LeftToRight;
    QTest::newRow("Hebrew") << "שם משתמש" << Qt::RightToLeft;
    QTest::newRow("Hebrew, then Latin") << "שם Quibo" << Qt::RightToLeft;
    // The first letter with a direction decides. The bracket has none and is passed over, so "Q"
    // makes the text left-to-right despite the Hebrew that follows.
    QTest::newRow("Latin, then Hebrew") << "(Quibo) שם" << Qt::LeftToRight;
    QTest::newRow("Arabic") << "اسم المستخدم" << Qt::RightToLeft;
    // Digits, spaces and the hyphen do not decide either; the first Arabic letter does. When no
    // letter follows, as in the next row, the result is left-to-right.
    QTest::newRow("digits, then Arabic") << "123 - اسم" << Qt::RightToLeft;
    QTest::newRow("digits only") << "+358 40 123" << Qt::LeftToRight;
    QTest::newRow("empty") << "" << Qt::LeftToRight;
    // Each of these characters takes two UTF-16 units, so the direction has to be looked up for
    // whole code points and not for single QChars.
    QTest::newRow("right-to-left outside the BMP") << QString::fromUcs4(U"\U00010900\U00010901") << Qt::RightToLeft;
}

void TestMLocale::directionForText()
{
    QFETCH(QString, text);
    QFETCH(Qt::LayoutDirection, direction);
    QCOMPARE(MLocale::directionForText(text), direction);
}

void TestMLocale::formatCurrency_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("expected");

    QTest::newRow("en_US EUR") << "en_US" << 12.34 << "EUR" << "€12.34";
    // The spaces are no-break spaces (U+00A0), both between the thousands and before the sign, and
    // 1234.5 is filled up to two decimals. An ordinary space in the expected text would fail the
    // comparison.
    QTest::newRow("fi_FI EUR") << "fi_FI" << 1234.5 << "EUR" << "1\u00a0234,50\u00a0€";
    QTest::newRow("de_DE USD") << "de_DE" << 12.34 << "USD" << "12,34\u00a0$";
    // The currency sets the number of decimals, not the locale: yen have none, while euros in the
    // same locale have two.
    QTest::newRow("en_US JPY has no decimals") << "en_US" << 1234.0 << "JPY" << "¥1,234";
    QTest::newRow("lower-case code") << "en_US" << 12.34 << "eur" << "€12.34";
    QTest::newRow("negative") << "en_GB" << -5.0 << "GBP" << "-£5.00";
    QTest::newRow("Arabic-Indic digits") << "ar_EG" << 12.34 << "EGP" << "\u200f١٢٫٣٤\u00a0ج.م.\u200f";
    // A text that is not a currency code is put after the number as it stands, with an ordinary
    // space. The number keeps the locale's decimal comma but is not filled up to two decimals:
    // 12.5 gives "12,5".
    QTest::newRow("not a currency code") << "fi_FI" << 12.5 << "E1$" << "12,5 E1$";
}

void TestMLocale::formatCurrency()
{
    QFETCH(QString, locale);
    QFETCH(double, amount);
    QFETCH(QString, currency);
    QFETCH(QString, expected);
    QCOMPARE(MLocale(locale).formatCurrency(amount, currency), expected);
}

void TestMLocale::digits_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("latin");
    QTest::addColumn<QString>("localized");

    QTest::newRow("Arabic-Indic") << "ar_EG" << "+٣٥٨ ٤٠ ١٢٣" << "+358 40 123" << "+٣٥٨ ٤٠ ١٢٣";
    QTest::newRow("Latin into Arabic-Indic") << "ar_EG" << "tel: 0912-34" << "tel: 0912-34" << "tel: ٠٩١٢-٣٤";
    // Persian and Arabic-Indic digits are different code points even where they look alike, so the
    // text must be converted by digit value.
    QTest::newRow("Persian into Arabic-Indic") << "ar_EG" << "۰۹۱۲" << "0912" << "٠٩١٢";
    QTest::newRow("Extended Arabic-Indic") << "fa_IR" << "0912" << "0912" << "۰۹۱۲";
    QTest::newRow("Devanagari") << "mr_IN" << "123" << "123" << "१२३";
    QTest::newRow("Bengali into Latin") << "fi_FI" << "০১২" << "012" << "012";
    QTest::newRow("full-width into Latin") << "fi_FI" << "１２３" << "123" << "123";
    // Each of these digits is a surrogate pair, so four UTF-16 units turn into two characters and
    // the text gets shorter.
    QTest::newRow("digits outside the BMP") << "fi_FI" << QString::fromUcs4(U"\U0001D7CE\U0001D7D7") << "09" << "09";
    // The digits follow the locale's numbering system and not its language: Arabic in Morocco uses
    // Latin digits, so the localized text equals the Latin one.
    QTest::newRow("Arabic locale with Latin digits") << "ar_MA" << "٣٥٨" << "358" << "358";
    QTest::newRow("ICU numbering keyword") << "ar_EG@numbers=latn" << "٣٥٨" << "358" << "358";
    // Fractions, superscripts and Roman numerals have a numeric value but are not decimal digits,
    // so they stay as they are.
    QTest::newRow("no digits, nothing changes") << "ar_EG" << "½ ² Ⅳ abc-ä" << "½ ² Ⅳ abc-ä" << "½ ² Ⅳ abc-ä";
    QTest::newRow("empty") << "ar_EG" << "" << "" << "";
}

void TestMLocale::digits()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, latin);
    QFETCH(QString, localized);

    const MLocale l(locale);
    QCOMPARE(l.toLatinNumbers(text), latin);
    QCOMPARE(l.toLocalizedNumbers(text), localized);
    // Converting there and back must lose nothing: the result depends on the last conversion
    // alone, whatever digits the text began with.
    QCOMPARE(l.toLatinNumbers(l.toLocalizedNumbers(text)), latin);
    QCOMPARE(l.toLocalizedNumbers(l.toLatinNumbers(text)), localized);
}

void TestMLocale::collator_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("less");

    QTest::newRow("de: Ä with A") << "de_DE" << "Ärger" << "Zebra" << true;
    QTest::newRow("fi: Ä after Z") << "fi_FI" << "Zebra" << "Ärger" << true;
    QTest::newRow("sv: Ä after Z") << "sv_SE" << "Zebra" << "Ärger" << true;
    // Swedish and Norwegian put the same letters in opposite orders, which the next row shows, so
    // one shared Nordic order would fail one of the two.
    QTest::newRow("sv: Å before Ø") << "sv_SE" << "Åse" << "Ørjan" << true;
    QTest::newRow("nb: Ø before Å") << "nb_NO" << "Ørjan" << "Åse" << true;
    QTest::newRow("es: ñ after n") << "es_ES" << "nube" << "ñu" << true;
    // Comparing by code would put "Banana" first, as "B" is 66 and "a" is 97; the collator looks
    // at the letters before their case.
    QTest::newRow("case is secondary to letters") << "en_US" << "apple" << "Banana" << true;
    // std::sort needs a strict order, in which a text is never less than an equal one.
    QTest::newRow("equal is not less") << "fi_FI" << "Åland" << "Åland" << false;
}

void TestMLocale::collator()
{
    QFETCH(QString, locale);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, less);

    const MCollator compare = MLocale(locale).collator();
    QCOMPARE(compare(first, second), less);
    // Two different texts must give opposite answers when swapped. Equal texts give false both
    // ways, so they are left out.
    if (first != second)
        QCOMPARE(compare(second, first), !less);
}

void TestMLocale::sortsWithCollator_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("sorted");

    // Finnish treats Å, Ä and Ö as letters of their own after Z, in that order. German sorts them
    // with A and O, so Äiti (a-i) comes before Åke (a-k) and Zeta ends the list.
    QTest::newRow("fi") << "fi_FI" << QStringList{"Aalto", "Zeta", "Åke", "Äiti", "Öljy"};
    QTest::newRow("de") << "de_DE" << QStringList{"Aalto", "Äiti", "Åke", "Öljy", "Zeta"};
}

void TestMLocale::sortsWithCollator()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, sorted);

    QStringList names{"Öljy", "Zeta", "Äiti", "Aalto", "Åke"};
    std::sort(names.begin(), names.end(), MLocale(locale).collator());
    QCOMPARE(names, sorted);
}

void TestMLocale::formatDateTime_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDateTime>("dateTime");
    // The enum values are stored as plain numbers and cast in the test. In these rows 0 leaves out
    // the date or the time and 1 gives its short form; for the calendar, 0 is the locale's default
    // and 1 is Gregorian.
    QTest::addColumn<int>("dateType");
    QTest::addColumn<int>("timeType");
    QTest::addColumn<int>("calendar");
    QTest::addColumn<QString>("expected");

    const QDateTime birthday = QDateTime::fromString(QStringLiteral("1980-05-17"), QStringLiteral("yyyy-MM-dd"));
    // Half past eleven at night makes a conversion between zones visible: Helsinki is two hours
    // ahead of UTC in February, so a shift would show 4.2.2001 1.30 instead of 3.2.2001 23.30.
    const QDateTime lateUtc(QDate(2001, 2, 3), QTime(23, 30), Qt::UTC);
    const QDateTime lateHelsinki(QDate(2001, 2, 3), QTime(23, 30), QTimeZone("Europe/Helsinki"));

    QTest::newRow("fi short date") << "fi_FI" << birthday << 1 << 0 << 0 << "17.5.1980";
    QTest::newRow("en_US short date") << "en_US" << birthday << 1 << 0 << 0 << "5/17/80";
    QTest::newRow("en_GB short date") << "en_GB" << birthday << 1 << 0 << 0 << "17/05/1980";
    QTest::newRow("de short date") << "de_DE" << birthday << 1 << 0 << 0 << "17.05.80";
    QTest::newRow("ar_EG short date, own digits") << "ar_EG" << birthday << 1 << 0 << 0 << "١٧\u200f/٥\u200f/١٩٨٠";
    // The Buddhist year is 543 ahead, so 1980 becomes 2523 and the short form shows "23".
    QTest::newRow("th default calendar is Buddhist") << "th_TH" << birthday << 1 << 0 << 0 << "17/5/23";
    QTest::newRow("th Gregorian calendar") << "th_TH" << birthday << 1 << 0 << 1 << "17/5/80";
    QTest::newRow("UTC wall clock kept") << "fi_FI" << lateUtc << 1 << 1 << 0 << "3.2.2001 23.30";
    QTest::newRow("zone wall clock kept") << "fi_FI" << lateHelsinki << 1 << 1 << 0 << "3.2.2001 23.30";
    // The space before PM is a narrow no-break space (U+202F), which looks like an ordinary one
    // but does not compare equal to it.
    QTest::newRow("time only") << "en_US" << lateUtc << 0 << 1 << 0 << "11:30\u202fPM";
    QTest::newRow("neither date nor time") << "fi_FI" << birthday << 0 << 0 << 0 << "";
    // Month 13 cannot be parsed, which gives an invalid QDateTime; formatting it must result in an
    // empty text.
    QTest::newRow("invalid date") << "fi_FI" << QDateTime::fromString(QStringLiteral("1980-13-40"), QStringLiteral("yyyy-MM-dd")) << 1 << 0 << 0 << "";
}

void TestMLocale::formatDateTime()
{
    QFETCH(QString, locale);
    QFETCH(QDateTime, dateTime);
    QFETCH(int, dateType);
    QFETCH(int, timeType);
    QFETCH(int, calendar);
    QFETCH(QString, expected);

    QCOMPARE(MLocale(locale).formatDateTime(dateTime, MLocale::DateType(dateType), MLocale::TimeType(timeType),
                                            MLocale::CalendarType(calendar)),
             expected);
}

void TestMLocale::countries()
{
    const QList<MCountry> countries = MLocationDatabase().countries();
    QVERIFY(!countries.isEmpty());

    QSet<QString> keys;
    QString previous;
    for (const MCountry &country : countries) {
        QVERIFY2(!keys.contains(country.key()), qPrintable(country.key()));
        keys.insert(country.key());
        // The keys are passed to qtTrId as Latin-1 bytes, so a character outside Latin-1 would be
        // lost and the lookup would miss.
        QVERIFY2(QString::fromLatin1(country.key().toLatin1()) == country.key(), qPrintable(country.key()));
        // The list must rise strictly by key. The empty starting value sorts before any key that
        // is not empty, so the first country passes.
        QVERIFY2(previous < country.key(), qPrintable(country.key()));
        QVERIFY2(!country.englishName().isEmpty(), qPrintable(country.key()));
        previous = country.key();
    }

    const auto finland = std::find_if(countries.cbegin(), countries.cend(), [](const MCountry &c) {
        return c.englishName() == QLatin1String("Finland");
    });
    QVERIFY(finland != countries.cend());
    QCOMPARE(finland->key(), QStringLiteral("qtn_loc_country_fi"));

    QCOMPARE(MLocationDatabase().countries().size(), countries.size());
}

void TestMLocale::everyCountryHasDisplayName_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("fi") << "fi_FI";
    QTest::newRow("he") << "he_IL";
    QTest::newRow("neutral") << "C";
}

// No raw key may reach the country list of the profile page.
void TestMLocale::everyCountryHasDisplayName()
{
    QFETCH(QString, locale);
    makeDefault(locale, {QStringLiteral("countries")});
    for (const MCountry &country : MLocationDatabase().countries()) {
        // A missing name comes back as the key itself, so the check below compares with the key as
        // well as testing for an empty text.
        const QString name = qtTrId(country.key().toLatin1().constData());
        QVERIFY2(!name.isEmpty() && name != country.key(), qPrintable(country.key()));
    }
}

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestMLocale)
#include "tst_mlocale.moc"
