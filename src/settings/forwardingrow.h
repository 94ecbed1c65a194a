#ifndef FORWARDINGROW_H
#define FORWARDINGROW_H

#include <QObject>
#include <QString>

class CallForwardingItem;
class QuiboAccountEditWidget;
class QuiboCallForwardingSheet;

// The call forwarding row of the settings and its sheet. The row shows one
// target, the model's handle and contact together: its switch is on when
// there is a handle, its subtitle names the contact. The user's choices go
// to the store; the sheet is made on first use and kept.
class ForwardingRow : public QObject
{
    Q_OBJECT
public:
    explicit ForwardingRow(QuiboAccountEditWidget *controller, QObject *parent = nullptr);
    ~ForwardingRow() override;

    CallForwardingItem *item() const;
    // Null until first used.
    QuiboCallForwardingSheet *sheet() const;

    // Shows the model's target; not a user edit.
    void showTarget();
    void closeSheet();

private Q_SLOTS:
    void forwardingItemClicked();
    void onForwardingContactVerified(QString number, uint handle);
    void onForwardingCheckboxToggled(bool checked);
    void onForwardingSheetDisappearing();

private:
    void refreshSubtitle();
    struct Private;
    Private *const d;
};

#endif
