#ifndef QUIBOACCOUNTEDITWIDGETVIEW_H
#define QUIBOACCOUNTEDITWIDGETVIEW_H

#include "mwidgetview.h"

#include "quiboaccounteditwidget.h"
#include "quiboaccounteditwidgetmodel.h"

#include <QImage>
#include <QStringList>

class MButton;
class MComboBox;
class MLabel;
class MTextEdit;
class MStylableWidget;
class DrillDownItem;
class CallForwardingItem;
class QuiboCallForwardingSheet;
class BlockedContactsPage;

// The settings of an existing account in one column: the enable switch, the
// screen name, avatar and profile rows, calls to phones, the credit, both
// privacy choices, call forwarding, the blocked contacts and the help link.
// It follows the model and hands the user's edits to the settings store; the
// edits reach the service when the account is stored.
class QuiboAccountEditWidgetView : public MWidgetView
{
    Q_OBJECT
    M_VIEW(QuiboAccountEditWidgetModel, QuiboAccountEditWidgetStyle)
public:
    explicit QuiboAccountEditWidgetView(QuiboAccountEditWidget *controller);
    ~QuiboAccountEditWidgetView() override;

    // The rows in layout order, for tests and pictures.
    MButton *enableSwitch() const;
    MTextEdit *screenNameEdit() const;
    DrillDownItem *avatarItem() const;
    DrillDownItem *editProfileItem() const;
    MButton *callSwitch() const;
    MLabel *callSubtitle() const;
    MLabel *creditTitle() const;
    // Says that the settings are offline, while they are.
    MLabel *offlineNotice() const;
    MComboBox *callPrivacyChoice() const;
    MComboBox *imPrivacyChoice() const;
    CallForwardingItem *forwardingItem() const;
    DrillDownItem *blockingListItem() const;
    // Null until first used.
    QuiboCallForwardingSheet *forwardingSheet() const;
    BlockedContactsPage *blockedContactsPage() const;

private Q_SLOTS:
    void enableStatusChanged(bool enabled);
    void accepted();
    void cancelled();
    void activeAccountDisabled();
    void screenNameChanged();
    void screenNameGainedFocus();
    void closeVKB();
    void changePasswordClicked();
    void onAvatarItemClicked();
    void onAvatarSelectedFromGallery(QImage image);
    void saveImage(QImage image);
    void editProfileClicked();
    void onProfilePageSaved();
    void onProfilepageCancelled();
    void onBlockingListItemClicked();
    void onIMPrivacySettingsChanged(int newValue);
    void onCallPrivacySettingsChanged(int newValue);
    void unblockingList(QStringList list);
    void quiboCalloutButtonToggled(bool value);
    void openLink(QString link);

protected:
    void updateData(const QList<const char *> &modifications) override;

private:
    void buildLayout();
    void connectInputs();
    void disconnectInputs();
    bool rowsUsable() const;
    void setSettingsEnabled(bool enabled);
    // What the user taps or presses to change a setting.
    QList<MWidgetController *> tappableRows() const;
    void showOfflineNotice(bool shown);
    void applyCallSetting(bool enabled);
    void applyPolicy(MComboBox *choice, uint value);
    void showAvatar();
    // Where the avatar selector and the profile page open.
    void openAvatarSelector();
    void openEditProfilePage();
    struct Private;
    Private *const d;
};

#endif
