/*
 * Records for each scene whether the user works with the keyboard or the pointer, and moves the
 * focus on the toolkit's behalf. The state is kept in dynamic properties of the QGraphicsScene, so
 * it goes away with the scene. Two of these are set just while a focus change runs, which lets
 * code that reacts to the focus tell such a move from the user's own.
 */
#include "minputmode.h"

#include "minputmethodstate.h"
#include "mtextedit.h"

#include <QGraphicsScene>
#include <QGraphicsWidget>
#include <QKeyEvent>
#include <QVariant>

namespace {
const char keyboardProperty[] = "_m_keyboardInUse";
const char restoringProperty[] = "_m_restoringFocus";
const char quietProperty[] = "_m_focusWithoutPanel";

// Sets `property` on the item's scene while it takes the focus.
void focusMarked(QGraphicsItem *item, const char *property)
{
    QGraphicsScene *scene = item ? item->scene() : nullptr;
    if (!scene)
        return;
    // Focus handlers run inside setFocus(), so the mark has to be set before the call and cleared
    // after it.
    scene->setProperty(property, true);
    item->setFocus(Qt::OtherFocusReason);
    scene->setProperty(property, false);
}
}

namespace MInputMode {

bool keyboardInUse(const QGraphicsScene *scene)
{
    // A property that was not set reads as false, so a new scene starts out in pointer mode.
    return scene && scene->property(keyboardProperty).toBool();
}

void setKeyboardInUse(QGraphicsScene *scene, bool inUse)
{
    if (!scene || keyboardInUse(scene) == inUse)
        return;
    scene->setProperty(keyboardProperty, inUse);
    if (QGraphicsItem *focus = scene->focusItem())
        focus->update();
}

void giveFocusBack(QGraphicsItem *item)
{
    focusMarked(item, restoringProperty);
}

void focusWithoutPanel(QGraphicsItem *field)
{
    focusMarked(field, quietProperty);
    // Up for something else before: it is not this field's.
    MInputMethodState::instance()->closeSoftwareInputPanel();
}

bool focusingWithoutPanel(const QGraphicsScene *scene)
{
    return scene && scene->property(quietProperty).toBool();
}

bool movingFocusAfterPointer(const QGraphicsScene *scene)
{
    return scene && (scene->property(restoringProperty).toBool() || focusingWithoutPanel(scene))
           && !keyboardInUse(scene);
}

bool isActivationKey(const QKeyEvent *event)
{
    const int key = event->key();
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
}

void takeFocusFromField(QGraphicsItem *control)
{
    QGraphicsScene *scene = control ? control->scene() : nullptr;
    if (!scene || !control->isWidget())
        return;
    auto *field = dynamic_cast<MTextEdit *>(scene->focusItem());
    auto *widget = static_cast<QGraphicsWidget *>(control);
    if (!field || field == control || !(widget->focusPolicy() & Qt::ClickFocus))
        return;
    widget->setFocus(Qt::OtherFocusReason);
    // A disabled control does not take the focus from setFocus(). Clearing it makes the field lose
    // the focus in that case too.
    if (field->hasFocus())
        field->clearFocus();
}

} // namespace MInputMode
