/*
 * Builds a strip with a close key and an action key that follows the scene's focus item. Focus
 * changes, keyboard requests, attribute changes and a new tool bar id on the focused field all
 * lead to refresh(), which works out the bar's state from scratch. The keys look up the field
 * through targetEdit() when they need it. They must not take the focus themselves, or the bar
 * would lose the field it acts on.
 */
#include "minputpanelbar.h"

#include "maccessible.h"
#include "mbutton.h"
#include "minputmethodstate.h"
#include "mtextedit.h"
#include "mwidgetmodel.h"

#include <QCoreApplication>
#include <QGraphicsLinearLayout>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPointer>

namespace {
const QString keysTarget = QStringLiteral("/keys");
const QString actionKeyItem = QStringLiteral("actionKey");
// The keyboard's own Return glyph: needs no translation.
const QString defaultActionLabel = QString(QChar(0x21B5));
} // namespace

struct MInputPanelBar::Private {
    MButton *actionKey = nullptr;
    MButton *closeKey = nullptr;
    QPointer<QGraphicsScene> scene;
    QMetaObject::Connection focusConnection;
    QMetaObject::Connection editConnection;
    // Identity only: the field may be half destroyed when the focus moves away
    // from it, and then it is no MTextEdit any more.
    QPointer<QObject> watched;
    // The state last announced by shownChanged(); a refresh that ends in the same state emits
    // nothing.
    bool shown = false;
};

// By default Qt clears the scene's focus when a press lands on something that does not accept it.
// A NoFocus policy alone would not prevent that; this flag does.
static void keepFocus(QGraphicsItem *item)
{
    // Tapping a key must not take the focus from the field it types into.
    item->setFlag(QGraphicsItem::ItemStopsFocusHandling, true);
}

MInputPanelBar::MInputPanelBar(QGraphicsItem *parent)
    : MStylableWidget(parent)
    , d(new Private)
{
    setStyleName(QStringLiteral("MInputPanelBar"));
    setZValue(1000);
    keepFocus(this);
    d->closeKey = new MButton(QString(QChar(0x2304)), this);
    d->closeKey->setStyleName(QStringLiteral("MInputPanelKey"));
    MAccessible::setName(d->closeKey, qtTrId("qtn_comm_hide_keyboard"));
    d->actionKey = new MButton(defaultActionLabel, this);
    d->actionKey->setStyleName(QStringLiteral("MInputPanelActionKey"));
    // The keyboard's Return: its label may read as a page's button does ("Done"),
    // the arrow tells them apart.
    d->actionKey->setIconID(QStringLiteral("icon-m-input-return"));
    for (MButton *key : {d->closeKey, d->actionKey}) {
        // NoFocus also makes MInputMode::takeFocusFromField() leave the field alone, since that
        // function looks for click focus.
        key->setFocusPolicy(Qt::NoFocus);
        keepFocus(key);
    }
    auto *layout = new QGraphicsLinearLayout(Qt::Horizontal, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(d->closeKey);
    layout->addStretch(1);
    layout->addItem(d->actionKey);
    connect(d->actionKey, &MButton::clicked, this, &MInputPanelBar::actionKeyClicked);
    connect(d->closeKey, &MButton::clicked, this, &MInputPanelBar::closeKeyClicked);
    // The state object is shared, so a change to another tool bar's attributes runs refresh() too.
    // It then reads the same values again, which does no harm.
    MInputMethodState *state = MInputMethodState::instance();
    connect(state, &MInputMethodState::inputPanelVisibilityChanged, this, &MInputPanelBar::refresh);
    connect(state, &MInputMethodState::attributeChanged, this, &MInputPanelBar::refresh);
    connect(state, &MInputMethodState::attributeExtensionUnregistered, this, &MInputPanelBar::refresh);
    // Hidden from the start to agree with `shown`, so the first shownChanged() marks a real
    // appearance.
    setVisible(false);
}

MInputPanelBar::~MInputPanelBar()
{
    delete d;
}

MButton *MInputPanelBar::actionKey() const
{
    return d->actionKey;
}

MTextEdit *MInputPanelBar::targetEdit() const
{
    // The result is null without a scene, without a focus item, and when the focus is on something
    // other than a text field.
    QGraphicsItem *focus = scene() ? scene()->focusItem() : nullptr;
    if (!focus || !focus->isWidget())
        return nullptr;
    return qobject_cast<MTextEdit *>(focus->toGraphicsObject());
}

int MInputPanelBar::toolbarId() const
{
    MTextEdit *edit = targetEdit();
    return edit ? edit->attachedToolbarId() : -1;
}

QVariant MInputPanelBar::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSceneHasChanged) {
        // The old scene's connection goes first, or focus changes there would still run refresh().
        // Without a scene, refresh() finds no field and hides the bar.
        QObject::disconnect(d->focusConnection);
        d->scene = scene();
        if (d->scene)
            d->focusConnection = connect(d->scene, &QGraphicsScene::focusItemChanged, this, &MInputPanelBar::refresh);
        refresh();
    }
    return MStylableWidget::itemChange(change, value);
}

void MInputPanelBar::refresh()
{
    MTextEdit *edit = targetEdit();
    // Reconnecting on a change of field keeps a single connection, to the model of the field in
    // focus. If the old field was destroyed the QPointer is null, so a new field at the same
    // address still counts as different.
    if (edit != d->watched.data()) {
        // The field may move to another tool bar while it has the focus.
        QObject::disconnect(d->editConnection);
        d->watched = edit;
        if (edit)
            d->editConnection = connect(edit->model(), &MWidgetModel::modified, this,
                                        [this](const QList<const char *> &members) {
                                            if (MWidgetModel::contains(members, "toolbarId"))
                                                refresh();
                                        });
    }
    const int id = edit ? edit->attachedToolbarId() : -1;
    MInputMethodState *state = MInputMethodState::instance();
    // Without a field or with a negative id the lambda gives an invalid QVariant, and the keys
    // fall back to their defaults.
    auto attribute = [&](const char *name) {
        return id >= 0 ? state->extendedAttribute(id, keysTarget, actionKeyItem, QLatin1String(name)) : QVariant();
    };
    const QVariant label = attribute("label");
    const QVariant enabled = attribute("enabled");
    const QVariant highlighted = attribute("highlighted");
    // An attribute that is not set means the arrow label, enabled and not highlighted. An empty
    // label that was set is valid and is shown empty.
    d->actionKey->setText(label.isValid() ? label.toString() : defaultActionLabel);
    d->actionKey->setEnabled(!enabled.isValid() || enabled.toBool());
    d->actionKey->setStyleName(highlighted.toBool() ? QStringLiteral("MInputPanelActionKeyHighlighted")
                                                    : QStringLiteral("MInputPanelActionKey"));
    const bool show = edit && state->isSoftwareInputPanelVisible();
    setVisible(show);
    if (show != d->shown) {
        // Stored before the signal, so a slot that causes another refresh() does not get the same
        // state announced twice.
        d->shown = show;
        Q_EMIT shownChanged(show);
    }
}

void MInputPanelBar::actionKeyClicked()
{
    QPointer<MTextEdit> edit = targetEdit();
    if (!edit || !scene())
        return;
    // As the keyboard would: a Return key press and release on the field.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    scene()->sendEvent(edit, &press);
    // Handling the press may delete the field or take the bar out of its scene, so both are
    // checked again before the release is sent.
    if (edit && scene()) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        scene()->sendEvent(edit, &release);
    }
}

void MInputPanelBar::closeKeyClicked()
{
    // The bar hides when the resulting signal reaches refresh(). The field keeps the focus, so a
    // new keyboard request brings the bar back.
    MInputMethodState::instance()->closeSoftwareInputPanel();
}
