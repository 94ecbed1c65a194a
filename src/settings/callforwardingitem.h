#ifndef CALLFORWARDINGITEM_H
#define CALLFORWARDINGITEM_H

#include "mlistitem.h"

class MButton;

// The call forwarding row: title, the forwarding target (or "off") below it,
// and a switch that turns forwarding on and off.
class CallForwardingItem : public MBasicListItem
{
    Q_OBJECT
public:
    explicit CallForwardingItem(QGraphicsItem *parent = nullptr);
    ~CallForwardingItem() override;

    // Created on the first call; the same switch afterwards.
    MButton *forwardingSwitch();

protected:
    QGraphicsLayout *createLayout() override;

private:
    struct Private;
    Private *const d;
};

#endif
