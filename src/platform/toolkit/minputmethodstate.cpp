/*
 * Keeps a table of attribute extensions by id and a flag for the software keyboard, and announces
 * changes by signals. A caller registers an extension to get an id and then sets attributes under
 * it. State is updated before the signal goes out, so a slot that reads back sees the new value.
 * The keyboard flag is just recorded and announced here; MInputPanelBar listens and shows or hides
 * itself.
 */
#include "minputmethodstate.h"

#include "toolkitlog.h"

#include <QDebug>
#include <QHash>

namespace {
struct Extension {
    QString fileName;
    QVariantMap attributes;
};

// Puts one slash between the parts whether or not the target ends in one: "/keys" and "/keys/"
// both give "/keys/actionKey/label".
QString attributeKey(const QString &target, const QString &item, const QString &attribute)
{
    QString t = target;
    if (!t.endsWith(QLatin1Char('/')))
        t += QLatin1Char('/');
    return t + item + QLatin1Char('/') + attribute;
}
} // namespace

struct MInputMethodState::Private {
    QHash<int, Extension> extensions;
    int lastId = 0;
    bool panelVisible = false;
};

MInputMethodState::MInputMethodState()
    : d(new Private)
{
    d->extensions.insert(0, Extension());
}

MInputMethodState::~MInputMethodState()
{
    delete d;
}

MInputMethodState *MInputMethodState::instance()
{
    static MInputMethodState state;
    return &state;
}

int MInputMethodState::registerAttributeExtension(const QString &fileName)
{
    // The first id is 1, as 0 is taken. Unregistering does not free an id for reuse, so a stale
    // one cannot reach a later extension.
    const int id = ++d->lastId;
    d->extensions.insert(id, Extension{fileName, QVariantMap()});
    Q_EMIT attributeExtensionRegistered(id, fileName);
    return id;
}

void MInputMethodState::unregisterAttributeExtension(int id)
{
    // The default tool bar always exists.
    if (id == 0 || !d->extensions.remove(id))
        return;
    Q_EMIT attributeExtensionUnregistered(id);
}

bool MInputMethodState::isAttributeExtensionRegistered(int id) const
{
    return d->extensions.contains(id);
}

QString MInputMethodState::attributeExtensionFile(int id) const
{
    return d->extensions.value(id).fileName;
}

void MInputMethodState::setExtendedAttribute(int id, const QString &target, const QString &targetItem,
                                             const QString &attribute, const QVariant &value)
{
    auto it = d->extensions.find(id);
    if (it == d->extensions.end()) {
        qCWarning(lcToolkit) << "MInputMethodState: no attribute extension" << id;
        return;
    }
    const QString key = attributeKey(target, targetItem, attribute);
    auto old = it->attributes.constFind(key);
    // Absence is tested apart from equality, so the first setting is announced even if its value
    // is an invalid QVariant.
    if (old != it->attributes.constEnd() && *old == value)
        return;
    it->attributes.insert(key, value);
    Q_EMIT attributeChanged(id, target, targetItem, attribute, value);
}

QVariant MInputMethodState::extendedAttribute(int id, const QString &target, const QString &targetItem,
                                              const QString &attribute) const
{
    // An unknown id and an unset attribute both give an invalid QVariant, which
    // MInputPanelBar::refresh() takes as the default.
    return d->extensions.value(id).attributes.value(attributeKey(target, targetItem, attribute));
}

QVariantMap MInputMethodState::extendedAttributes(int id) const
{
    return d->extensions.value(id).attributes;
}

bool MInputMethodState::isSoftwareInputPanelVisible() const
{
    return d->panelVisible;
}

void MInputMethodState::requestSoftwareInputPanel()
{
    if (d->panelVisible)
        return;
    d->panelVisible = true;
    Q_EMIT inputPanelVisibilityChanged(true);
}

void MInputMethodState::closeSoftwareInputPanel()
{
    if (!d->panelVisible)
        return;
    d->panelVisible = false;
    Q_EMIT inputPanelVisibilityChanged(false);
}
