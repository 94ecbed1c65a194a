#ifndef MINPUTPANELBAR_H
#define MINPUTPANELBAR_H

#include "mstylablewidget.h"

class MButton;
class MTextEdit;

// The on-screen keyboard's strip of keys the window shows at its bottom while a
// text field has the focus and the keyboard is requested. Its action key shows
// the label, enabled and highlighted state set on the focused field's tool bar
// (MInputMethodState) and sends Return to that field.
class MInputPanelBar : public MStylableWidget
{
    Q_OBJECT
public:
    explicit MInputPanelBar(QGraphicsItem *parent = nullptr);
    ~MInputPanelBar() override;

    MButton *actionKey() const;
    // The field the keys act on, if any.
    MTextEdit *targetEdit() const;
    // Tool bar id whose attributes are shown (-1: none attached).
    int toolbarId() const;

Q_SIGNALS:
    // Emitted after the bar showed or hid itself.
    void shownChanged(bool shown);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void refresh();
    void actionKeyClicked();
    void closeKeyClicked();
    struct Private;
    Private *const d;
};

#endif
