#ifndef MINPUTMETHODSTATE_H
#define MINPUTMETHODSTATE_H

#include <QObject>
#include <QVariantMap>

// State shared between the text fields and the software keyboard: whether the
// keyboard is shown, and per attribute extension (a tool bar id that text
// fields attach to) the attributes of its keys, such as the action key's label.
// Id 0 is the default tool bar; it needs no registration.
class MInputMethodState : public QObject
{
    Q_OBJECT
public:
    static MInputMethodState *instance();

    // A new id (> 0). The file would describe extra tool bar keys; ours are
    // set with setExtendedAttribute() only, so the name is kept for reference.
    int registerAttributeExtension(const QString &fileName);
    void unregisterAttributeExtension(int id);
    bool isAttributeExtensionRegistered(int id) const;
    QString attributeExtensionFile(int id) const;

    void setExtendedAttribute(int id, const QString &target, const QString &targetItem,
                              const QString &attribute, const QVariant &value);
    QVariant extendedAttribute(int id, const QString &target, const QString &targetItem,
                               const QString &attribute) const;
    // Keyed "target/item/attribute", e.g. "/keys/actionKey/label".
    QVariantMap extendedAttributes(int id) const;

    bool isSoftwareInputPanelVisible() const;

public Q_SLOTS:
    void requestSoftwareInputPanel();
    void closeSoftwareInputPanel();

Q_SIGNALS:
    void attributeChanged(int id, const QString &target, const QString &targetItem,
                          const QString &attribute, const QVariant &value);
    void attributeExtensionRegistered(int id, const QString &fileName);
    void attributeExtensionUnregistered(int id);
    void inputPanelVisibilityChanged(bool visible);

private:
    MInputMethodState();
    ~MInputMethodState() override;
    struct Private;
    Private *const d;
};

#endif
