/*
 * Connects the forwarding switch and the sheet for entering a target with the model and the store.
 * The model holds the target on show, while the store receives what the user decides. Toggling
 * writes a handle to the store or opens the sheet when there is no contact; a verified contact
 * goes into the model and, with the switch on, to the store. Changes coming from the model enter
 * through showTarget(), which must not look like a toggle.
 */
#include "forwardingrow.h"

#include "callforwardingitem.h"
#include "quiboaccounteditwidget.h"
#include "quiboaccounteditwidgetmodel.h"
#include "quiboaccountsettingsstore.h"
#include "quibocallforwardingsheet.h"
#include "settingslog.h"

#include "mbutton.h"
#include "outsidetext.h"

#include <QDebug>
#include <QPointer>

struct ForwardingRow::Private {
    QuiboAccountEditWidget *controller = nullptr;
    CallForwardingItem *item = nullptr;
    // Guarded, because the sheet is a scene window: if it is deleted elsewhere this turns null,
    // and the next use makes a new one.
    QPointer<QuiboCallForwardingSheet> sheet;
    // Kept so that showTarget() can cut this one connection and make it again.
    QMetaObject::Connection switchInput;
};

ForwardingRow::ForwardingRow(QuiboAccountEditWidget *controller, QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->controller = controller;
    d->item = new CallForwardingItem;
    d->item->setTitle(qtTrId("qtn_quib_call_forwarding"));
    // Reads the model through the controller and the switch through the item, so both must be set
    // by now.
    refreshSubtitle();
    connect(d->item, &MListItem::clicked, this, &ForwardingRow::forwardingItemClicked);
    d->switchInput = connect(d->item->forwardingSwitch(), &MButton::toggled, this,
                             &ForwardingRow::onForwardingCheckboxToggled);
}

ForwardingRow::~ForwardingRow()
{
    delete d->sheet.data();
    delete d;
}

CallForwardingItem *ForwardingRow::item() const
{
    return d->item;
}

QuiboCallForwardingSheet *ForwardingRow::sheet() const
{
    return d->sheet;
}

void ForwardingRow::showTarget()
{
    // With the slot still connected, setChecked() would run onForwardingCheckboxToggled() and
    // write to the store or open the sheet as if the user had acted.
    disconnect(d->switchInput);
    d->item->forwardingSwitch()->setChecked(d->controller->model()->forwardingHandle() != 0);
    d->switchInput = connect(d->item->forwardingSwitch(), &MButton::toggled, this,
                             &ForwardingRow::onForwardingCheckboxToggled);
    // The slot that normally refreshes the subtitle was cut off above.
    refreshSubtitle();
}

void ForwardingRow::closeSheet()
{
    if (d->sheet)
        d->sheet->disappear();
}

void ForwardingRow::refreshSubtitle()
{
    // The target is the service's text: shown plain, without controls.
    d->item->setSubtitle(d->item->forwardingSwitch()->isChecked()
                             ? OutsideText::cleaned(d->controller->model()->forwardingContact())
                             : qtTrId("qtn_quib_call_disabled"));
}

void ForwardingRow::forwardingItemClicked()
{
    qCWarning(lcSettings) << "void QuiboAccountEditWidgetView::forwardingItemClicked()";
    if (!d->sheet) {
        d->sheet = new QuiboCallForwardingSheet(d->controller);
        connect(d->sheet.data(), &QuiboCallForwardingSheet::forwardingContactVerified, this,
                &ForwardingRow::onForwardingContactVerified);
        connect(d->sheet.data(), &MSceneWindow::disappearing, this, &ForwardingRow::onForwardingSheetDisappearing);
    }
    // Filled in on every opening, since the kept sheet may hold text from an earlier visit.
    d->sheet->setForwardingContact(OutsideText::cleaned(d->controller->model()->forwardingContact()));
    d->sheet->appear(d->controller->scene(), MSceneWindow::KeepWhenDone);
}

void ForwardingRow::onForwardingCheckboxToggled(bool checked)
{
    QuiboAccountEditWidgetModel *m = d->controller->model();
    QuiboAccountSettingsStore *store = d->controller->settingsStore();
    if (!checked) {
        // Handle 0 means no forwarding. The model keeps its handle and contact, so switching on
        // again can restore the same target without the sheet.
        store->setForwardingHandle(0);
    } else if (!m->forwardingContact().isEmpty()) {
        store->setForwardingHandle(m->forwardingHandle());
    } else {
        forwardingItemClicked();
    }
    refreshSubtitle();
}

void ForwardingRow::onForwardingContactVerified(QString number, uint handle)
{
    // The model's change shows the target at once, switch on: a verified
    // target is the one chosen, even when the switch was off.
    QuiboAccountEditWidgetModel *m = d->controller->model();
    m->setForwardingHandle(handle);
    m->setForwardingContact(number);
    // showTarget() moves the switch without running the toggle slot, so the new handle has to be
    // written to the store here.
    if (d->item->forwardingSwitch()->isChecked())
        d->controller->settingsStore()->setForwardingHandle(handle);
    refreshSubtitle();
}

void ForwardingRow::onForwardingSheetDisappearing()
{
    MButton *forwardingSwitch = d->item->forwardingSwitch();
    if (forwardingSwitch->isChecked() && d->controller->model()->forwardingContact().isEmpty())
        forwardingSwitch->setChecked(false);
}
