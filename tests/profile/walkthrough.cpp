// Walks through the profile page and the birthday picker as a user would and
// saves a picture of every state:
//
//   quibo-profile-walkthrough [DIRECTORY]     (default: ./walkthrough)
//
// Run it inside the private session (scripts/profile-walkthrough.sh does).
#include "profilefixture.h"
#include "uidriver.h"
#include "walkthroughlog.h"

#include "datepicker.h"
#include "datepickersheet.h"
#include "editprofilepage.h"

#include "mapplicationwindow.h"
#include "mcombobox.h"
#include "mlistitem.h"
#include "minputmethodstate.h"
#include "mscenemanager.h"
#include "mtextedit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTest>
#include <QTranslator>

#include <cstdio>

namespace {

using Walkthrough::check;

void shot(ProfilePageRun &run, const QString &name)
{
    Walkthrough::shot(*run.ui, name);
}

// Keys are the field name with its parameter after a semicolon, as in "tel;cell". The address list
// goes by position, in the order vCard gives ADR, so its two leading empty strings must stay for
// "Esplanadi 1" to remain the street. There is no home number here, which leaves that field free
// for profilePage() to type into.
QVariantMap demoProfile()
{
    return {
        {QStringLiteral("tel;cell"), QStringLiteral("+358401234567")},
        {QStringLiteral("tel;work"), QStringLiteral("+35891234567")},
        {QStringLiteral("email"), QStringList{QStringLiteral("demo.user@example.org"), QStringLiteral("demo@work.example.com")}},
        {QStringLiteral("adr"), QStringList{QString(), QString(), QStringLiteral("Esplanadi 1"), QStringLiteral("Helsinki"),
                                            QStringLiteral("Uusimaa"), QStringLiteral("00130"), QStringLiteral("Finland")}},
        {QStringLiteral("bday"), QStringLiteral("1990-04-12")},
        {QStringLiteral("x-gender"), QStringLiteral("F")},
        {QStringLiteral("url"), QStringLiteral("https://example.org/demo.user")},
        {QStringLiteral("note"), QStringLiteral("Demo account of the local Quibo service.")},
    };
}

// Hebrew texts for the page and the sheet, searched before the English ones.
class HebrewTexts : public QTranslator
{
public:
    // The base class answers from loaded translation data, and none is loaded here. If this
    // returned true, installTranslator() would report failure and send no LanguageChange event.
    bool isEmpty() const override { return false; }
    // Looks up by id alone, since qtTrId() passes the id where the source text normally goes. An
    // id missing from the table gives a null string, and Qt then asks the translators installed
    // earlier, so untranslated texts fall back to those.
    QString translate(const char *, const char *id, const char *, int) const override
    {
        static const QHash<QString, QString> texts{
            {"qtn_quib_edit_profile", "עריכת פרופיל"}, {"qtn_quib_email", "דואר אלקטרוני"},
            {"qtn_quib_mobile", "טלפון נייד"},         {"qtn_quib_phoneh", "טלפון בבית"},
            {"qtn_quib_phonew", "טלפון בעבודה"},       {"qtn_quib_birthday", "יום הולדת"},
            {"qtn_quib_location", "ארץ"},              {"qtn_quib_state", "מחוז"},
            {"qtn_quib_city", "עיר"},                  {"qtn_quib_gender", "מין"},
            {"qtn_quib_male", "זכר"},                  {"qtn_quib_female", "נקבה"},
            {"qtn_quib_web", "דף אינטרנט"},            {"qtn_quib_note", "הערות"},
            {"qtn_quib_save_button", "שמירה"},         {"qtn_quib_cancel_button", "ביטול"},
            {"qtn_comm_cancel", "ביטול"},              {"qtn_comm_command_done", "סיום"},
            {"qtn_comm_next", "הבא"},                  {"qtn_comm_empty", "לא צוין"},
        };
        return texts.value(QString::fromLatin1(id));
    }
};

// Turns the window and waits up to two seconds until the scene manager reports the matching
// orientation, so that the next picture isn't taken halfway. Portrait goes with Angle90 and
// landscape with Angle0. A timeout goes to check() but doesn't stop the caller.
void turn(ProfilePageRun &run, bool portrait)
{
    run.window->setOrientationAngle(portrait ? M::Angle90 : M::Angle0);
    check(waitForUi([&] { return run.ui->sceneManager()->orientation() == (portrait ? M::Portrait : M::Landscape); },
                          2000),
          QStringLiteral("turning the window"));
}

// One pass over the page in one orientation. The suffix keeps the two passes apart: picture 20 is
// "20-profile-empty-landscape" in one and "20-profile-empty-portrait" in the other. Most failed
// steps are passed to check() and the walk goes on, so one failure doesn't cost the later
// pictures.
void profilePage(bool portrait)
{
    const QString o = portrait ? QStringLiteral("-portrait") : QStringLiteral("-landscape");
    // The input method state is one object for the whole process, so it outlives a ProfilePageRun
    // and may still be open from an earlier pass.
    MInputMethodState::instance()->closeSoftwareInputPanel();
    ProfilePageRun run;
    // Nothing can be pictured without a window, so this is the one failure that ends the pass.
    if (!check(run.ui->showWindow(), QStringLiteral("showing the window"), run.ui.get()))
        return;
    turn(run, portrait);
    check(run.open(QVariantMap()), QStringLiteral("opening the empty page"), run.ui.get());
    shot(run, QStringLiteral("20-profile-empty") + o);
    check(run.reveal(run.edit(9)), QStringLiteral("scrolling to the notes"));
    shot(run, QStringLiteral("21-profile-empty-bottom") + o);
    // The empty page has to be gone before the filled one opens on the same run.
    run.ui->click(qtTrId("qtn_quib_cancel_button"));
    run.ui->waitForIdle();

    check(run.open(demoProfile()), QStringLiteral("opening the filled page"), run.ui.get());
    check(run.reveal(run.edit(0)), QStringLiteral("scrolling to the top"));
    shot(run, QStringLiteral("22-profile-filled") + o);
    check(run.typeInto(run.edit(4), QStringLiteral("+3589")), QStringLiteral("typing a home number"), run.ui.get());
    shot(run, QStringLiteral("23-profile-typing") + o);
    // Finishes the typing and puts the input panel away before the page is scrolled for the next
    // pictures.
    run.ui->clickActionKey();
    MInputMethodState::instance()->closeSoftwareInputPanel();
    check(run.reveal(run.countryBox()), QStringLiteral("scrolling to the country"));
    shot(run, QStringLiteral("24-profile-filled-middle") + o);
    check(run.reveal(run.edit(9)), QStringLiteral("scrolling to the notes"));
    shot(run, QStringLiteral("25-profile-filled-bottom") + o);

    // The click is tried only if scrolling to the box succeeded, and both steps share one message.
    check(run.reveal(run.countryBox()) && run.ui->click(run.countryBox()), QStringLiteral("opening the country list"),
          run.ui.get());
    shot(run, QStringLiteral("26-country-list") + o);
    if (MComboBox *box = run.countryBox())
        box->hidePopup();

    DatePickerSheet *sheet = run.openBirthday();
    // Without a sheet there is no picker to ask for rectangles, so pictures 27 to 31 are left out
    // and the walk resumes with the empty profile.
    if (check(sheet != nullptr, QStringLiteral("opening the birthday picker"), run.ui.get())) {
        shot(run, QStringLiteral("27-birthday-days") + o);
        DatePicker *picker = sheet->datePicker();
        // Each tap changes what the picker shows: the title leads to the years, a year to its
        // months, a month to its days. The rectangles are therefore asked for one step at a time,
        // not collected beforehand.
        check(tapAt(*run.ui, picker, picker->titleRect()), QStringLiteral("opening the years"));
        shot(run, QStringLiteral("28-birthday-years") + o);
        check(tapAt(*run.ui, picker, picker->yearRect(1990)), QStringLiteral("choosing a year"));
        shot(run, QStringLiteral("29-birthday-months") + o);
        // The right side of && runs after the month was tapped, so dayRect() is asked once June
        // should be showing. The demo birthday 1990-04-12 becomes 1990-06-21.
        check(tapAt(*run.ui, picker, picker->monthRect(6)) && tapAt(*run.ui, picker, picker->dayRect(QDate(1990, 6, 21))),
              QStringLiteral("choosing a day"));
        shot(run, QStringLiteral("30-birthday-picked") + o);
        check(run.ui->click(qtTrId("qtn_comm_command_done")), QStringLiteral("done"), run.ui.get());
        // Waits for the page to be back on top after the sheet, since the birthday item to scroll
        // to is on the page.
        run.ui->waitForWindow<EditProfilePage>();
        check(run.reveal(run.birthdayItem()), QStringLiteral("scrolling to the birthday"));
        shot(run, QStringLiteral("31-profile-new-birthday") + o);
    }

    // A birthday not set: the picker opens 25 years back, nothing picked.
    run.ui->click(qtTrId("qtn_quib_cancel_button"));
    run.ui->waitForIdle();
    check(run.open(QVariantMap()), QStringLiteral("opening the empty page again"), run.ui.get());
    if (DatePickerSheet *empty = run.openBirthday()) {
        shot(run, QStringLiteral("32-birthday-none") + o);
        empty->dismiss();
    }
    // Leaves the window in landscape whichever way the pass ran.
    turn(run, false);
}

// The same page in Hebrew. The order matters: catalogues first, then the translator, then the
// page, and the reverse on the way out.
void rightToLeft(bool portrait)
{
    const QString o = portrait ? QStringLiteral("-portrait") : QStringLiteral("-landscape");
    installCatalogues(QStringLiteral("he_IL"));
    HebrewTexts hebrew;
    // Qt searches the translator installed last first, so this must come after installCatalogues()
    // for the Hebrew texts to win.
    qApp->installTranslator(&hebrew);
    {
        // The inner block ends the run, and with it the window, before the translator is removed
        // and the language switched back. Otherwise those changes would reach a page that is still
        // up.
        ProfilePageRun run;
        if (check(run.ui->showWindow(), QStringLiteral("showing the window"), run.ui.get())) {
            turn(run, portrait);
            check(run.open(demoProfile()), QStringLiteral("opening the page right to left"), run.ui.get());
            shot(run, QStringLiteral("40-rtl-profile") + o);
            check(run.reveal(run.countryBox()), QStringLiteral("scrolling to the country"));
            shot(run, QStringLiteral("41-rtl-profile-middle") + o);
            if (run.ui->click(run.countryBox())) {
                shot(run, QStringLiteral("42-rtl-country-list") + o);
                run.countryBox()->hidePopup();
            }
            if (DatePickerSheet *sheet = run.openBirthday()) {
                shot(run, QStringLiteral("43-rtl-birthday-days") + o);
                tapAt(*run.ui, sheet->datePicker(), sheet->datePicker()->titleRect());
                shot(run, QStringLiteral("44-rtl-birthday-years") + o);
                sheet->dismiss();
            }
            turn(run, false);
        }
    }
    qApp->removeTranslator(&hebrew);
    installCatalogues(QStringLiteral("en_GB"));
}

void otherLocales()
{
    // Weekday names and digits of the locale.
    for (const char *locale : {"fi_FI", "ar_EG"}) {
        // Comes before the run is made, so that the page and the picker are built in this locale.
        // The locale also ends the picture's name, as in "50-birthday-days-fi_FI".
        installCatalogues(QLatin1String(locale));
        ProfilePageRun run;
        // Gives up on this locale only; the run is destroyed and the loop goes on with the next.
        if (!check(run.ui->showWindow(), QStringLiteral("showing the window"), run.ui.get()))
            continue;
        check(run.open(demoProfile()), QStringLiteral("opening the page"), run.ui.get());
        if (DatePickerSheet *sheet = run.openBirthday()) {
            shot(run, QStringLiteral("50-birthday-days-") + QLatin1String(locale));
            sheet->dismiss();
        }
    }
    installCatalogues(QStringLiteral("en_GB"));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("M_NO_ANIMATIONS", "1");
    // QApplication takes the options it knows out of argc and argv, so start() sees what is left,
    // such as the directory.
    QApplication app(argc, argv);
    // Ends with status 2 before any window is made; otherwise the exit status is what finish()
    // returns.
    if (!Walkthrough::start(QStringLiteral("walkthrough"), argc, argv))
        return 2;
    installCatalogues(QStringLiteral("en_GB"));

    profilePage(false);
    profilePage(true);
    rightToLeft(false);
    rightToLeft(true);
    otherLocales();

    return Walkthrough::finish();
}
