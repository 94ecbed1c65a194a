/*
 * Shows up to two actions as buttons on either side of a stretch in a horizontal layout. Both
 * setters run through one routine that removes the old button, builds a new one and wires it both
 * ways: a click triggers the action, and a change in the action is copied back to the button. The
 * wiring refers directly to the slots in the private data, so the connections must be cut before
 * that data is freed.
 */
#include "mbasicsheetheader.h"

#include "mbutton.h"

#include <QAction>
#include <QGraphicsLinearLayout>
#include <QPointer>

namespace {
// Guarded pointers read as null once the action or button is deleted elsewhere. The connections
// are kept so that each can be cut on its own.
struct Slot {
    QPointer<QAction> action;
    QPointer<MButton> button;
    QMetaObject::Connection changed;
    QMetaObject::Connection destroyed;
};
} // namespace

struct MBasicSheetHeader::Private {
    QGraphicsLinearLayout *layout = nullptr;
    Slot positive;
    Slot negative;
};

namespace {
void follow(const Slot &slot)
{
    if (!slot.button || !slot.action)
        return;
    slot.button->setText(slot.action->text());
    slot.button->setEnabled(slot.action->isEnabled());
    slot.button->setVisible(slot.action->isVisible());
}

void clear(Slot &slot, QGraphicsLinearLayout *layout)
{
    // Cut first, so that the old action can no longer drive a slot that may soon hold another one.
    QObject::disconnect(slot.changed);
    QObject::disconnect(slot.destroyed);
    if (MButton *b = slot.button) {
        layout->removeItem(b);
        // It may be the button whose click triggered the change.
        b->hide();
        b->deleteLater();
    }
    slot.button = nullptr;
    slot.action = nullptr;
}
} // namespace

MBasicSheetHeader::MBasicSheetHeader(QGraphicsItem *parent)
    : MStylableWidget(parent)
    , d(new Private)
{
    d->layout = new QGraphicsLinearLayout(Qt::Horizontal, this);
    d->layout->setContentsMargins(12, 6, 12, 6);
    d->layout->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

MBasicSheetHeader::~MBasicSheetHeader()
{
    // The handlers hold references into d. Waiting for QObject's destructor to disconnect them
    // would leave them connected after d is gone.
    QObject::disconnect(d->positive.changed);
    QObject::disconnect(d->positive.destroyed);
    QObject::disconnect(d->negative.changed);
    QObject::disconnect(d->negative.destroyed);
    delete d;
}

static void setAction(MBasicSheetHeader *header, Slot &slot, QGraphicsLinearLayout *layout, QAction *action,
                      bool positive)
{
    // Setting the same action again keeps its button, and null on an empty slot also ends here.
    if (action == slot.action)
        return;
    clear(slot, layout);
    if (!action)
        return;
    slot.action = action;
    auto *button = new MButton(action->text(), header);
    button->setStyleName(positive ? QStringLiteral("SheetHeaderPositiveButton")
                                  : QStringLiteral("SheetHeaderNegativeButton"));
    slot.button = button;
    // Negative on the left of the stretch, positive on the right.
    if (positive)
        layout->addItem(button);
    else
        layout->insertItem(0, button);
    layout->setAlignment(button, Qt::AlignVCenter);
    // The action is the context object, so this connection ends with the action as well as with
    // the button.
    QObject::connect(button, &MButton::clicked, action, [action] {
        if (action->isEnabled())
            action->trigger();
    });
    slot.changed = QObject::connect(action, &QAction::changed, header, [&slot] { follow(slot); });
    // When destroyed is emitted the action is already reduced to a bare QObject; clear() touches
    // only the button, the layout and the connections.
    slot.destroyed = QObject::connect(action, &QObject::destroyed, header, [&slot, layout] { clear(slot, layout); });
    follow(slot);
}

void MBasicSheetHeader::setPositiveAction(QAction *action)
{
    setAction(this, d->positive, d->layout, action, true);
}

QAction *MBasicSheetHeader::positiveAction() const
{
    return d->positive.action;
}

void MBasicSheetHeader::setNegativeAction(QAction *action)
{
    setAction(this, d->negative, d->layout, action, false);
}

QAction *MBasicSheetHeader::negativeAction() const
{
    return d->negative.action;
}

MButton *MBasicSheetHeader::positiveButton() const
{
    return d->positive.button;
}

MButton *MBasicSheetHeader::negativeButton() const
{
    return d->negative.button;
}
