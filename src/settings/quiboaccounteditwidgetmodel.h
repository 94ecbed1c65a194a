/*
 * Holds the values behind one account's settings page as properties, each with a getter and a
 * setter. The view reads them when it builds its rows and again in updateData, where changes
 * arrive as property names and are matched as strings. Renaming a property here therefore needs
 * the same change there, or its row stops following the model.
 */
#ifndef QUIBOACCOUNTEDITWIDGETMODEL_H
#define QUIBOACCOUNTEDITWIDGETMODEL_H

#include "mwidgetmodel.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

// What the settings view shows of an existing account; filled from its settings store.
class QuiboAccountEditWidgetModel : public MWidgetModel
{
    Q_OBJECT
    Q_PROPERTY(QString screenName READ screenName WRITE setScreenName)
    Q_PROPERTY(bool isAccountEnabled READ isAccountEnabled WRITE setIsAccountEnabled)
    Q_PROPERTY(bool telephoneValue READ telephoneValue WRITE setTelephoneValue)
    Q_PROPERTY(QVariantMap avatarData READ avatarData WRITE setAvatarData)
    Q_PROPERTY(QString currencyValue READ currencyValue WRITE setCurrencyValue)
    Q_PROPERTY(quint32 chatAccessPolicy READ chatAccessPolicy WRITE setChatAccessPolicy)
    Q_PROPERTY(quint32 callAccessPolicy READ callAccessPolicy WRITE setCallAccessPolicy)
    Q_PROPERTY(QString forwardingContact READ forwardingContact WRITE setForwardingContact)
    Q_PROPERTY(quint32 forwardingHandle READ forwardingHandle WRITE setForwardingHandle)
    Q_PROPERTY(QStringList blockedContacts READ blockedContacts WRITE setBlockedContacts)
    Q_PROPERTY(QString connectionError READ connectionError WRITE setConnectionError)
    Q_PROPERTY(QVariantMap profileDetails READ profileDetails WRITE setProfileDetails)
public:
    explicit QuiboAccountEditWidgetModel(QObject *parent = nullptr);
    ~QuiboAccountEditWidgetModel() override;

    QString screenName() const;
    bool isAccountEnabled() const;
    bool telephoneValue() const;
    QVariantMap avatarData() const;
    QString currencyValue() const;
    // The view takes 0 as anyone and 1 as contacts only, and shows other values as not available;
    // callAccessPolicy follows the same rule.
    quint32 chatAccessPolicy() const;
    quint32 callAccessPolicy() const;
    QString forwardingContact() const;
    // The view takes 0 as forwarding off. It reads the handle when forwardingContact changes, so
    // set the handle first.
    quint32 forwardingHandle() const;
    QStringList blockedContacts() const;
    // Carries the good status too: the text "Online" enables the view's rows, other text puts it
    // offline.
    QString connectionError() const;
    QVariantMap profileDetails() const;

    void setScreenName(const QString &value);
    void setIsAccountEnabled(bool value);
    void setTelephoneValue(bool value);
    void setAvatarData(const QVariantMap &value);
    void setCurrencyValue(const QString &value);
    void setChatAccessPolicy(quint32 value);
    void setCallAccessPolicy(quint32 value);
    void setForwardingContact(const QString &value);
    void setForwardingHandle(quint32 value);
    void setBlockedContacts(const QStringList &value);
    void setConnectionError(const QString &value);
    void setProfileDetails(const QVariantMap &value);

private:
    // Kept out of the header, so fields can change without recompiling its users.
    struct QuiboAccountEditWidgetModelData;
    QuiboAccountEditWidgetModelData *const d;
};

#endif
