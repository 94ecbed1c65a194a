#ifndef EDITPROFILEPAGE_H
#define EDITPROFILEPAGE_H

#include <QDate>
#include <QVariantMap>

#include "mapplicationpage.h"

// The page on which the user edits the public profile of an account: e-mail
// addresses, phone numbers, birthday, country, state, city, gender, web page and
// notes. It works on a copy of the profile map: each field is written into the
// copy when it loses the focus or its choice changes, and Save hands the copy
// back to whoever opened the page (profileDetails() after saveClicked()).
class EditProfilePage : public MApplicationPage
{
    Q_OBJECT
public:
    explicit EditProfilePage(QGraphicsItem *parent = nullptr);
    ~EditProfilePage() override;

    // The header's subtitle.
    void setAccountName(const QString &name);
    // Replaces the page's map and, once the page has been shown, fills every
    // field from it again.
    void setProfileDetails(const QVariantMap &details);
    QVariantMap profileDetails() const;

Q_SIGNALS:
    // Both come after the page has been sent back.
    void saveClicked();
    void cancelClicked();

private Q_SLOTS:
    void onEmailAddressChanged();
    void onMobileNumberChanged();
    void onPhoneHomeNumberChanged();
    void onPhoneWorkNumberChanged();
    void onRegionChanged(int idx);
    void onStateChanged();
    void onCityChanged();
    void onGenderChanged(int idx);
    void onWebPageAddressChanged();
    void onNotesChanged();
    void onSaveClicked();
    void onCancelClicked();
    void openDatePicker();
    void onDaySelected(QDate date);
    void onEditGainedFocus();
    void onEditReturnPressed();
    void onEditLostFocus();

protected:
    void createContent() override;

private:
    void fillFields();
    struct Private;
    Private *const d;
};

#endif
