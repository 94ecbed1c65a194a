#ifndef MINPUTMODE_H
#define MINPUTMODE_H

class QGraphicsItem;
class QGraphicsScene;
class QKeyEvent;

// Whether the user of a scene is working with the keyboard or with the
// pointer. The focus frame and scrolling to the focus are for keyboard use
// only: after a tap the page stays as it was and shows no frame.
namespace MInputMode {
bool keyboardInUse(const QGraphicsScene *scene);
// Repaints the focus item when the mode changes, so its frame comes or goes.
void setKeyboardInUse(QGraphicsScene *scene, bool inUse);

// Gives the focus back to where it was before a window covered it.
void giveFocusBack(QGraphicsItem *item);
// Gives a field the focus for typing on a keyboard without calling up the
// software keyboard: that comes when the user taps the field.
void focusWithoutPanel(QGraphicsItem *field);
bool focusingWithoutPanel(const QGraphicsScene *scene);
// Inside either of them while the pointer is in use: the focus moves on the
// toolkit's account, and the pages do not scroll to it.
bool movingFocusAfterPointer(const QGraphicsScene *scene);

// Return, Enter, Space and Select: the keys that press a focused control.
bool isActivationKey(const QKeyEvent *event);

// Before a control acts, a text field that still holds the focus hands its
// text over (it loses the focus to `control`, or has it cleared), so whoever
// acts reads what the field shows. Controls that never take the focus (the
// keyboard's own keys) leave the field alone.
void takeFocusFromField(QGraphicsItem *control);
}

#endif
