#include "minputmode.h"

#include "mtextedit.h"

#include <QGraphicsScene>
#include <QGraphicsWidget>
#include <QVariant>

namespace {
const char keyboardProperty[] = "_m_keyboardInUse";
const char restoringProperty[] = "_m_restoringFocus";
}

namespace MInputMode {

bool keyboardInUse(const QGraphicsScene *scene)
{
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
    QGraphicsScene *scene = item ? item->scene() : nullptr;
    if (!scene)
        return;
    scene->setProperty(restoringProperty, true);
    item->setFocus(Qt::OtherFocusReason);
    scene->setProperty(restoringProperty, false);
}

bool restoringAfterPointer(const QGraphicsScene *scene)
{
    return scene && scene->property(restoringProperty).toBool() && !keyboardInUse(scene);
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
    if (field->hasFocus())
        field->clearFocus();
}

} // namespace MInputMode
