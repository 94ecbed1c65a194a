#include "editprofilepage.h"

#include "countrynames.h"
#include "datepickersheet.h"
#include "pageparts.h"
#include "quiboheaderitem.h"

#include "outsidetext.h"

#include "maction.h"
#include "mapplicationwindow.h"
#include "mcombobox.h"
#include "mimagewidget.h"
#include "minputmethodstate.h"
#include "mlabel.h"
#include "mlayout.h"
#include "mlistitem.h"
#include "mlocale.h"
#include "mpannableviewport.h"
#include "mseparator.h"
#include "mtextedit.h"
#include "mtheme.h"

#include <QGraphicsGridLayout>
#include <QGraphicsScene>
#include <QPointer>
#include <QSignalBlocker>

namespace {
// Size and positions of the list kept under "adr". The page edits only entries 3, 4 and 6; the
// others are carried along as they came.
const int AddressEntries = 7;
const int CityEntry = 3;
const int StateEntry = 4;
const int CountryEntry = 6;

// Used both to parse "bday" and to write it, so a change here affects stored birthdays too.
const QString BirthdayFormat = QStringLiteral("yyyy-MM-dd");

// The type becomes part of the map key: "cell" gives "tel;cell".
QString phoneKey(const char *type)
{
    return QStringLiteral("tel;%1").arg(QLatin1String(type));
}

QString shortDate(const QDateTime &date)
{
    return MLocale().formatDateTime(date, MLocale::DateShort, MLocale::TimeNone, MLocale::DefaultCalendar);
}
} // namespace

struct EditProfilePage::Private {
    QString accountName;

    // In focus order.
    MTextEdit *email1 = nullptr;
    MTextEdit *email2 = nullptr;
    MTextEdit *email3 = nullptr;
    MTextEdit *mobile = nullptr;
    MTextEdit *phoneHome = nullptr;
    MTextEdit *phoneWork = nullptr;
    MTextEdit *state = nullptr;
    MTextEdit *city = nullptr;
    MTextEdit *webPage = nullptr;
    MTextEdit *notes = nullptr;

    MComboBox *country = nullptr;
    MComboBox *gender = nullptr;

    QVariantMap profile;
    // Holds at least AddressEntries entries from construction on, because the handlers index it
    // without checking its size.
    QStringList address;
    QDateTime birthday;
    MLabel *birthdayValue = nullptr;
    // Zero until createContent() registers the extension; the destructor unregisters only a
    // positive id.
    int toolbarId = 0;

    QuiboHeaderItemWithSubtitle *header = nullptr;
    // While it is up, a second tap on the birthday opens no second one.
    QPointer<DatePickerSheet> datePicker;
    // The map as last handed in, before the user's edits.
    QVariantMap handedIn;

    // The order decides where the return key leads. Notes must stay last, since
    // onEditReturnPressed() takes the next index for the other fields. Before createContent() has
    // run the pointers are all null.
    QList<MTextEdit *> edits() const
    {
        return {email1, email2, email3, mobile, phoneHome, phoneWork, state, city, webPage, notes};
    }

    void writeAddress()
    {
        profile.insert(QStringLiteral("adr"), address);
    }

    // The fields show the service's text cleaned: one left as it was shown
    // keeps the service's text in the map.
    void writeText(const QString &key, const MTextEdit *edit)
    {
        if (OutsideText::cleaned(profile.value(key).toString()) != edit->text())
            profile.insert(key, edit->text());
    }
};

EditProfilePage::EditProfilePage(QGraphicsItem *parent)
    : MApplicationPage(parent)
    , d(new Private)
{
    for (int i = 0; i < AddressEntries; ++i)
        d->address.append(QString());
    setComponentsDisplayMode(MApplicationPage::NavigationBar, MApplicationPageModel::Hide);
    setStyleName(QStringLiteral("QuiboInvertedPage"));
    pannableViewport()->positionIndicator()->setStyleName(QStringLiteral("CommonPositionIndicatorInverted"));
    // Each opening starts at the top, wherever the last one was left.
    connect(this, &MSceneWindow::appearing, this, [this] { pannableViewport()->setPosition(QPointF()); });
}

EditProfilePage::~EditProfilePage()
{
    // The fields go after this record, with the base classes; their focus
    // changes on the way out must not reach it.
    for (MTextEdit *edit : d->edits()) {
        // The pointers are still null if the content was never created.
        if (edit)
            disconnect(edit, nullptr, this, nullptr);
    }
    if (d->country)
        disconnect(d->country, nullptr, this, nullptr);
    if (d->gender)
        disconnect(d->gender, nullptr, this, nullptr);
    if (d->toolbarId > 0)
        MInputMethodState::instance()->unregisterAttributeExtension(d->toolbarId);
    delete d;
}

void EditProfilePage::setAccountName(const QString &name)
{
    // Kept as well as shown, because the header does not exist before createContent(), which then
    // reads the name from here.
    d->accountName = name;
    if (d->header)
        d->header->setSubtitle(name);
}

void EditProfilePage::setProfileDetails(const QVariantMap &details)
{
    // Once sent back the page's edits are over: saved or cancelled.
    const bool shown = isContentCreated()
                       && (sceneWindowState() == MSceneWindow::Appeared || sceneWindowState() == MSceneWindow::Appearing);
    // With no edits to protect, both maps get the same details. Equal maps mean that the user has
    // changed nothing. Without content there are no fields to fill yet; createContent() does that
    // later.
    if (!shown) {
        d->handedIn = details;
        d->profile = details;
        if (isContentCreated())
            fillFields();
        return;
    }
    // New details while the user is at work on the page (the service announced a
    // change): the fields the user changed keep the user's values, also the one
    // still being typed in; the others show the new details.
    for (void (EditProfilePage::*write)() :
         {&EditProfilePage::onEmailAddressChanged, &EditProfilePage::onMobileNumberChanged,
          &EditProfilePage::onPhoneHomeNumberChanged, &EditProfilePage::onPhoneWorkNumberChanged,
          &EditProfilePage::onStateChanged, &EditProfilePage::onCityChanged,
          &EditProfilePage::onWebPageAddressChanged, &EditProfilePage::onNotesChanged})
        (this->*write)();
    // A three-way merge that starts from the new details and lays the user's changes over them. If
    // "url" was handed in as "a", the user made it "b" and the new details say "c", the result is
    // "b"; an untouched "note" takes the new value. A list is one value here, so a changed city
    // keeps the user's whole "adr" list.
    QVariantMap merged = details;
    // Keys from both maps are needed, since a key may have been added to the working copy or be
    // absent from it.
    QStringList keys = d->profile.keys() + d->handedIn.keys();
    keys.removeDuplicates();
    for (const QString &key : qAsConst(keys)) {
        if (d->profile.value(key) == d->handedIn.value(key))
            continue;
        if (d->profile.contains(key))
            merged.insert(key, d->profile.value(key));
        else
            merged.remove(key);
    }
    // The new details, not the merged map, become the basis for comparison. The user's values thus
    // still count as changes when details arrive yet another time.
    d->handedIn = details;
    d->profile = merged;
    fillFields();
}

QVariantMap EditProfilePage::profileDetails() const
{
    return d->profile;
}

void EditProfilePage::createContent()
{
    setLayoutDirection(MLocale::directionForText(qtTrId("qtn_quib_edit_profile")));

    auto *layout = new MLayout(centralWidget());
    auto *policy = new MLinearLayoutPolicy(layout, Qt::Vertical);
    const Qt::Alignment labelAlignment = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;

    // Our own action key attributes: the default tool bar is shared with
    // every other page.
    d->toolbarId = MInputMethodState::instance()->registerAttributeExtension(QString());

    d->header = new QuiboHeaderItemWithSubtitle;
    d->header->setTitle(qtTrId("qtn_quib_edit_profile"));
    d->header->setSubtitle(d->accountName);
    policy->addItem(d->header);
    policy->addItem(PageParts::separator(QStringLiteral("CommonGroupHeaderDividerInverted")));

    const auto addLabel = [&](const QString &text) {
        MLabel *label = PageParts::label(text, QStringLiteral("CommonFieldLabelInverted"));
        label->setAlignment(labelAlignment);
        policy->addItem(label);
    };
    const auto addEdit = [&](const QString &label) {
        addLabel(label);
        auto *edit = new MTextEdit(MTextEditModel::SingleLine, QString());
        edit->setStyleName(QStringLiteral("CommonSingleInputFieldLabeledInverted"));
        edit->attachToolbar(d->toolbarId);
        policy->addItem(edit);
        return edit;
    };
    const auto addComboBox = [&](const QString &title) {
        auto *box = new MComboBox;
        box->setStyleName(QStringLiteral("CommonComboBoxInverted"));
        box->setTitle(title);
        policy->addItem(box);
        return box;
    };

    d->email1 = addEdit(qtTrId("qtn_quib_email"));
    d->email2 = addEdit(qtTrId("qtn_quib_email"));
    d->email3 = addEdit(qtTrId("qtn_quib_email"));
    for (MTextEdit *edit : {d->email1, d->email2, d->email3})
        edit->setContentType(M::EmailContentType);

    d->mobile = addEdit(qtTrId("qtn_quib_mobile"));
    d->phoneHome = addEdit(qtTrId("qtn_quib_phoneh"));
    d->phoneWork = addEdit(qtTrId("qtn_quib_phonew"));
    for (MTextEdit *edit : {d->mobile, d->phoneHome, d->phoneWork})
        edit->setContentType(M::PhoneNumberContentType);

    // Birthday: title and value beside the drill-down arrow.
    auto *birthdayItem = new MListItem;
    birthdayItem->setStyleName(QStringLiteral("CommonPanelInverted"));
    auto *grid = new QGraphicsGridLayout(birthdayItem);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    MLabel *birthdayTitle = PageParts::label(qtTrId("qtn_quib_birthday"), QStringLiteral("CommonTitleInverted"));
    d->birthdayValue = PageParts::label(QString(), QStringLiteral("CommonSubTitleInverted"));
    auto *arrow = new MImageWidget(QStringLiteral("icon-m-common-drilldown-arrow-inverse"));
    arrow->setStyleName(QStringLiteral("CommonDrillDownIcon"));
    grid->addItem(birthdayTitle, 0, 0, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addItem(d->birthdayValue, 1, 0, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    // Takes what room is left, and asks for none.
    auto *filler = new QGraphicsWidget;
    filler->setPreferredSize(0, 0);
    grid->addItem(filler, 2, 0, 1, 1);
    grid->addItem(arrow, 0, 1, 3, 1, Qt::AlignRight | Qt::AlignVCenter);
    policy->addItem(birthdayItem);
    connect(birthdayItem, &MListItem::clicked, this, &EditProfilePage::openDatePicker);

    d->country = addComboBox(qtTrId("qtn_quib_location"));
    d->country->addItems(CountryNames::countryNames());

    d->state = addEdit(qtTrId("qtn_quib_state"));
    d->city = addEdit(qtTrId("qtn_quib_city"));
    for (MTextEdit *edit : {d->state, d->city}) {
        edit->setInputMethodPredictionEnabled(false);
        edit->setInputMethodAutoCapitalizationEnabled(false);
    }

    d->gender = addComboBox(qtTrId("qtn_quib_gender"));
    d->gender->addItems({qtTrId("qtn_comm_empty"), qtTrId("qtn_quib_male"), qtTrId("qtn_quib_female")});

    d->webPage = addEdit(qtTrId("qtn_quib_web"));
    d->webPage->setContentType(M::UrlContentType);
    d->notes = addEdit(qtTrId("qtn_quib_note"));
    d->notes->setInputMethodPredictionEnabled(false);
    d->notes->setInputMethodAutoCapitalizationEnabled(false);

    // Handed down to every item on the page that has no direction of its own:
    // items do not take it from the viewport's widget when they are added to it.
    // Addresses and numbers read left to right in any language.
    centralWidget()->setLayoutDirection(layoutDirection());
    for (MTextEdit *edit : {d->email1, d->email2, d->email3, d->mobile, d->phoneHome, d->phoneWork, d->webPage})
        edit->setLayoutDirection(Qt::LeftToRight);
    if (layoutDirection() == Qt::RightToLeft) {
        // The drill-down arrow points the way the page reads.
        arrow->setImage(MTheme::pixmapCopy(QStringLiteral("icon-m-common-drilldown-arrow-inverse")).toImage().mirrored(true, false));
    }

    fillFields();

    auto *save = new MAction(qtTrId("qtn_quib_save_button"), this);
    save->setLocation(MAction::ToolBarLocation);
    connect(save, &MAction::triggered, this, &EditProfilePage::onSaveClicked);
    addAction(save);
    auto *cancel = new MAction(qtTrId("qtn_quib_cancel_button"), this);
    cancel->setLocation(MAction::ToolBarLocation);
    connect(cancel, &MAction::triggered, this, &EditProfilePage::onCancelClicked);
    addAction(cancel);
    // Escape and the back key cancel, as on every page.
    setCancelAction(cancel);

    // Made after the fields are filled, so that filling writes nothing.
    using Page = EditProfilePage;
    const struct {
        MTextEdit *edit;
        void (Page::*changed)();
    } wiring[] = {
        {d->email1, &Page::onEmailAddressChanged},     {d->email2, &Page::onEmailAddressChanged},
        {d->email3, &Page::onEmailAddressChanged},     {d->mobile, &Page::onMobileNumberChanged},
        {d->phoneHome, &Page::onPhoneHomeNumberChanged}, {d->phoneWork, &Page::onPhoneWorkNumberChanged},
        {d->state, &Page::onStateChanged},             {d->city, &Page::onCityChanged},
        {d->webPage, &Page::onWebPageAddressChanged},  {d->notes, &Page::onNotesChanged},
    };
    for (const auto &w : wiring) {
        connect(w.edit, &MTextEdit::lostFocus, this, w.changed);
        connect(w.edit, &MTextEdit::gainedFocus, this, &Page::onEditGainedFocus);
    }
    connect(d->country, &MComboBox::currentIndexChanged, this, &Page::onRegionChanged);
    connect(d->gender, &MComboBox::currentIndexChanged, this, &Page::onGenderChanged);
}

// From the state the page was built in to what the map holds; the choices'
// change signals are held back, so nothing is written into the map.
void EditProfilePage::fillFields()
{
    const QSignalBlocker countryBlocker(d->country);
    const QSignalBlocker genderBlocker(d->gender);
    const QVariantMap &map = d->profile;

    for (MTextEdit *edit : d->edits())
        edit->setText(QString());
    d->address = QStringList();
    for (int i = 0; i < AddressEntries; ++i)
        d->address.append(QString());
    d->birthday = QDateTime();
    d->birthdayValue->setText(QString());
    d->country->setCurrentIndex(0);
    d->gender->setCurrentIndex(0);

    if (map.contains(QStringLiteral("email"))) {
        const QStringList emails = map.value(QStringLiteral("email")).toStringList();
        const QList<MTextEdit *> edits{d->email1, d->email2, d->email3};
        for (int i = 0; i < edits.size() && i < emails.size(); ++i)
            edits.at(i)->setText(OutsideText::cleaned(emails.at(i)));
    }
    const auto fillText = [&map](MTextEdit *edit, const QString &key) {
        if (map.contains(key))
            edit->setText(OutsideText::cleaned(map.value(key).toString()));
    };
    fillText(d->mobile, phoneKey("cell"));
    fillText(d->phoneHome, phoneKey("home"));
    fillText(d->phoneWork, phoneKey("work"));
    fillText(d->webPage, QStringLiteral("url"));
    fillText(d->notes, QStringLiteral("note"));

    if (map.contains(QStringLiteral("bday"))) {
        d->birthday = QDateTime::fromString(map.value(QStringLiteral("bday")).toString(), BirthdayFormat);
        d->birthdayValue->setText(shortDate(d->birthday));
    }

    if (map.contains(QStringLiteral("adr"))) {
        d->address = map.value(QStringLiteral("adr")).toStringList();
        // The store keeps only complete addresses; a short one from elsewhere is
        // padded, so the page's writes land on the right entries.
        while (d->address.size() < AddressEntries)
            d->address.append(QString());
    }
    if (!d->address.at(StateEntry).isEmpty())
        d->state->setText(OutsideText::cleaned(d->address.at(StateEntry)));
    if (!d->address.at(CityEntry).isEmpty())
        d->city->setText(OutsideText::cleaned(d->address.at(CityEntry)));

    const QString key = CountryNames::matchingKey(d->address.at(CountryEntry));
    const int countryIndex = key.isEmpty() ? -1 : d->country->model()->items().indexOf(CountryNames::displayName(key));
    d->country->setCurrentIndex(countryIndex > 0 ? countryIndex : 0);

    if (map.contains(QStringLiteral("x-gender"))) {
        const QString gender = map.value(QStringLiteral("x-gender")).toString();
        if (gender == QLatin1String("M"))
            d->gender->setCurrentIndex(1);
        else if (gender == QLatin1String("F"))
            d->gender->setCurrentIndex(2);
    }
}

// A field is written when it is left with a text other than the map's: the focus
// also passes through fields the user never changed (a closing window hands it
// on), and those leave the map as it was handed in.
void EditProfilePage::onEmailAddressChanged()
{
    const QStringList shown{d->email1->text(), d->email2->text(), d->email3->text()};
    const QStringList all = d->profile.value(QStringLiteral("email")).toStringList();
    QStringList held, written;
    for (int i = 0; i < shown.size(); ++i) {
        held.append(all.value(i));
        // An address left as it was shown stays as the service has it.
        written.append(OutsideText::cleaned(held.last()) == shown.at(i) ? held.last() : shown.at(i));
    }
    // Addresses beyond the three shown are the user's too, only not on
    // this page: they stay as they came.
    if (written != held)
        d->profile.insert(QStringLiteral("email"), written + all.mid(shown.size()));
}

void EditProfilePage::onMobileNumberChanged()
{
    d->writeText(phoneKey("cell"), d->mobile);
}

void EditProfilePage::onPhoneHomeNumberChanged()
{
    d->writeText(phoneKey("home"), d->phoneHome);
}

void EditProfilePage::onPhoneWorkNumberChanged()
{
    d->writeText(phoneKey("work"), d->phoneWork);
}

void EditProfilePage::onRegionChanged(int idx)
{
    // No comparison is needed as for the text fields, since fillFields() blocks this signal. The
    // English name is stored, not the shown one; the empty entry stores an empty string.
    d->address[CountryEntry] = CountryNames::englishCountryName(d->country->itemText(idx));
    d->writeAddress();
}

void EditProfilePage::onStateChanged()
{
    if (OutsideText::cleaned(d->address.at(StateEntry)) == d->state->text())
        return;
    d->address[StateEntry] = d->state->text();
    d->writeAddress();
}

void EditProfilePage::onCityChanged()
{
    if (OutsideText::cleaned(d->address.at(CityEntry)) == d->city->text())
        return;
    d->address[CityEntry] = d->city->text();
    d->writeAddress();
}

void EditProfilePage::onGenderChanged(int idx)
{
    // The empty entry stores an empty string and does not remove the key.
    const QString value = idx == 1 ? QStringLiteral("M") : idx == 2 ? QStringLiteral("F") : QString();
    d->profile.insert(QStringLiteral("x-gender"), value);
}

void EditProfilePage::onWebPageAddressChanged()
{
    d->writeText(QStringLiteral("url"), d->webPage);
}

void EditProfilePage::onNotesChanged()
{
    d->writeText(QStringLiteral("note"), d->notes);
}

void EditProfilePage::onSaveClicked()
{
    // A field still being edited is written first: its focus goes now, so Save
    // never drops what the user typed last.
    if (QGraphicsScene *s = scene()) {
        for (MTextEdit *edit : d->edits()) {
            // Losing the focus runs the field's write handler, so the map is complete before the
            // opener is told to read it.
            if (edit && s->focusItem() == edit)
                edit->clearFocus();
        }
    }
    // Goes out before saveClicked(), so that details handed in by a listener replace the map and
    // are not merged with edits that are already finished.
    Q_EMIT backButtonClicked();
    Q_EMIT saveClicked();
}

void EditProfilePage::onCancelClicked()
{
    // Nothing is rolled back here: the edits stay in the working map until setProfileDetails()
    // replaces it.
    Q_EMIT backButtonClicked();
    Q_EMIT cancelClicked();
}

void EditProfilePage::openDatePicker()
{
    // The sheet is destroyed once dismissed, which resets this guarded pointer to null and allows
    // the next opening.
    if (d->datePicker)
        return;
    // Without a birthday this date is null, and the sheet then opens at its fallback.
    auto *sheet = new DatePickerSheet(d->birthday.date());
    d->datePicker = sheet;
    connect(sheet, &DatePickerSheet::daySelected, this, &EditProfilePage::onDaySelected);
    if (MApplicationWindow *window = MApplicationWindow::activeWindow())
        sheet->appear(window, MSceneWindow::DestroyWhenDismissed);
    else
        sheet->appear(scene(), MSceneWindow::DestroyWhenDismissed);
}

void EditProfilePage::onDaySelected(QDate date)
{
    // Also works when no birthday was set: the time part then becomes midnight, and neither the
    // label nor the map shows it.
    d->birthday.setDate(date);
    d->birthdayValue->setText(shortDate(d->birthday));
    // The map gets the fixed form, such as 1990-03-05, which fillFields() can parse again, while
    // the label shows the locale's short form.
    d->profile.insert(QStringLiteral("bday"), d->birthday.toString(BirthdayFormat));
}

void EditProfilePage::onEditGainedFocus()
{
    // The handler serves all the fields, so the sender tells which one it is; a direct call has no
    // sender and does nothing.
    auto *edit = qobject_cast<MTextEdit *>(sender());
    if (!edit)
        return;
    // Matches what the return key does: notes ends the editing, the other fields move on.
    const QString label = edit == d->notes ? qtTrId("qtn_comm_command_done") : qtTrId("qtn_comm_next");
    MInputMethodState::instance()->setExtendedAttribute(d->toolbarId, QStringLiteral("/keys"),
                                                        QStringLiteral("actionKey"), QStringLiteral("label"),
                                                        QVariant(label));
    // The unique connection keeps a repeated focus gain, with no loss in between, from attaching
    // the handlers twice.
    connect(edit, &MTextEdit::returnPressed, this, &EditProfilePage::onEditReturnPressed, Qt::UniqueConnection);
    connect(edit, &MTextEdit::lostFocus, this, &EditProfilePage::onEditLostFocus, Qt::UniqueConnection);
}

void EditProfilePage::onEditLostFocus()
{
    auto *edit = qobject_cast<MTextEdit *>(sender());
    if (!edit)
        return;
    // Undoes only what onEditGainedFocus() connected; the handler that writes the field into the
    // map stays connected.
    disconnect(edit, &MTextEdit::returnPressed, this, &EditProfilePage::onEditReturnPressed);
    disconnect(edit, &MTextEdit::lostFocus, this, &EditProfilePage::onEditLostFocus);
}

void EditProfilePage::onEditReturnPressed()
{
    auto *edit = qobject_cast<MTextEdit *>(sender());
    const QList<MTextEdit *> edits = d->edits();
    const int index = edits.indexOf(edit);
    // A sender that is no text field casts to null, which is not in the list.
    if (index < 0)
        return;
    if (edit == d->notes) {
        edit->clearFocus();
        MInputMethodState::instance()->closeSoftwareInputPanel();
        return;
    }
    // The next index exists because notes, the last field, has returned above. From the work phone
    // at index 5 the focus goes to the state at 6, passing over the birthday and the country,
    // which are not text fields.
    edits.at(index + 1)->setFocus(Qt::OtherFocusReason);
}
