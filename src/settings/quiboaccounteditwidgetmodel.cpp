/*
 * Keeps the values behind the account settings page, with one getter and one setter for each.
 * QuiboAccountEditWidget writes them from the store and the setup context. Each setter gives
 * setMember() the field, the new value and the field's name, and that name equals the getter's
 * name throughout. The model does not check or combine values, so keeping related ones consistent
 * is up to the caller.
 */
#include "quiboaccounteditwidgetmodel.h"

// The initial values are what the page has to show before the store's first answer.
struct QuiboAccountEditWidgetModel::QuiboAccountEditWidgetModelData {
    QString screenName = QString();
    // Must start as true, because the widget writes this member only for a disabled account.
    bool isAccountEnabled = true;
    // Holds true until the widget's initSucceed() reads the real setting.
    bool telephoneValue = true;
    // Empty until an avatar arrives, then holds the keys "image" and "mimeType".
    QVariantMap avatarData = QVariantMap();
    // The text is looked up when the model is created, so translations must be loaded by then. It
    // is the same text the widget writes when the connection is lost.
    QString currencyValue = qtTrId("qtn_quib_not_available");
    quint32 chatAccessPolicy = 0;
    quint32 callAccessPolicy = 0;
    // Not always a contact: without a connection the widget puts the translated not-available text
    // here.
    QString forwardingContact = QString();
    quint32 forwardingHandle = 0;
    QStringList blockedContacts = QStringList();
    // Holds the latest connection status, including "Online", so a text here does not by itself
    // mean an error.
    QString connectionError = QString();
    QVariantMap profileDetails = QVariantMap();
};

QuiboAccountEditWidgetModel::QuiboAccountEditWidgetModel(QObject *parent)
    : MWidgetModel(parent)
    , d(new QuiboAccountEditWidgetModelData)
{
}

QuiboAccountEditWidgetModel::~QuiboAccountEditWidgetModel()
{
    delete d;
}

// The getters return copies, so changing a returned list or map leaves the model untouched.
// Changes have to go through a setter.
QString QuiboAccountEditWidgetModel::screenName() const { return d->screenName; }
bool QuiboAccountEditWidgetModel::isAccountEnabled() const { return d->isAccountEnabled; }
bool QuiboAccountEditWidgetModel::telephoneValue() const { return d->telephoneValue; }
QVariantMap QuiboAccountEditWidgetModel::avatarData() const { return d->avatarData; }
QString QuiboAccountEditWidgetModel::currencyValue() const { return d->currencyValue; }
quint32 QuiboAccountEditWidgetModel::chatAccessPolicy() const { return d->chatAccessPolicy; }
quint32 QuiboAccountEditWidgetModel::callAccessPolicy() const { return d->callAccessPolicy; }
QString QuiboAccountEditWidgetModel::forwardingContact() const { return d->forwardingContact; }
quint32 QuiboAccountEditWidgetModel::forwardingHandle() const { return d->forwardingHandle; }
QStringList QuiboAccountEditWidgetModel::blockedContacts() const { return d->blockedContacts; }
QString QuiboAccountEditWidgetModel::connectionError() const { return d->connectionError; }
QVariantMap QuiboAccountEditWidgetModel::profileDetails() const { return d->profileDetails; }

// A new setter should follow the same pattern, with the name string spelled exactly like the
// member, since the compiler cannot check it.
void QuiboAccountEditWidgetModel::setScreenName(const QString &value) { setMember(d->screenName, value, "screenName"); }
void QuiboAccountEditWidgetModel::setIsAccountEnabled(bool value) { setMember(d->isAccountEnabled, value, "isAccountEnabled"); }
void QuiboAccountEditWidgetModel::setTelephoneValue(bool value) { setMember(d->telephoneValue, value, "telephoneValue"); }
// The map is replaced as a whole, so a caller must pass both the image and its type each time.
void QuiboAccountEditWidgetModel::setAvatarData(const QVariantMap &value) { setMember(d->avatarData, value, "avatarData"); }
void QuiboAccountEditWidgetModel::setCurrencyValue(const QString &value) { setMember(d->currencyValue, value, "currencyValue"); }
void QuiboAccountEditWidgetModel::setChatAccessPolicy(quint32 value) { setMember(d->chatAccessPolicy, value, "chatAccessPolicy"); }
void QuiboAccountEditWidgetModel::setCallAccessPolicy(quint32 value) { setMember(d->callAccessPolicy, value, "callAccessPolicy"); }
void QuiboAccountEditWidgetModel::setForwardingContact(const QString &value) { setMember(d->forwardingContact, value, "forwardingContact"); }
// The handle and the contact are separate members, so between the two setter calls one is new and
// the other still old.
void QuiboAccountEditWidgetModel::setForwardingHandle(quint32 value) { setMember(d->forwardingHandle, value, "forwardingHandle"); }
void QuiboAccountEditWidgetModel::setBlockedContacts(const QStringList &value) { setMember(d->blockedContacts, value, "blockedContacts"); }
void QuiboAccountEditWidgetModel::setConnectionError(const QString &value) { setMember(d->connectionError, value, "connectionError"); }
void QuiboAccountEditWidgetModel::setProfileDetails(const QVariantMap &value) { setMember(d->profileDetails, value, "profileDetails"); }
