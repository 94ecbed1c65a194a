#ifndef QUIBOCALLFORWARDINGSHEET_H
#define QUIBOCALLFORWARDINGSHEET_H

#include "msheet.h"

class QuiboAccountEditWidget;
class MTextEdit;
class MBasicSheetHeader;

// Where calls are forwarded to: the user types a number or a Quibo name, the
// account's store asks the service for its handle, and only a known target
// is reported back.
class QuiboCallForwardingSheet : public MSheet
{
    Q_OBJECT
public:
    explicit QuiboCallForwardingSheet(QuiboAccountEditWidget *controller);
    ~QuiboCallForwardingSheet() override;

    void setForwardingContact(const QString &contact);

    // The pattern an entry must match as a whole.
    static QString entryPattern();

    MTextEdit *textEdit() const;
    MBasicSheetHeader *header() const;

Q_SIGNALS:
    void forwardingContactVerified(QString contact, uint handle);

private Q_SLOTS:
    void onTextEditTextChanged();
    void onTextEditGainedFocus();
    void onTextEditLostFocus();
    void closeVKB();
    void onSaveButtonClicked();
    void onForwardingNumberVerified(uint forwardingHandle);
    void onAppearing();

private:
    struct Private;
    Private *const d;
};

#endif
