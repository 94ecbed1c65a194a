/*
 * Acts as the controller between the settings store and the widget's model. The constructor
 * creates the view, fills the model from the setup context and starts the store; from then on each
 * store signal has a slot that copies the fresh value into the model, where the view picks it up.
 * Balance, access policies and forwarding are copied only while the connection is online, and are
 * replaced by not-available values when it is not. Name, avatar, blocked contacts and profile are
 * copied regardless.
 */
#include "quiboaccounteditwidget.h"

#include "quiboaccounteditwidgetmodel.h"
#include "quiboaccountsettingsstore.h"
#include "abstractquibosetupcontext.h"
#include "settingslog.h"

#include "mclassregistry.h"
#include "mtheme.h"
#include "mwidgetview.h"

#include <TelepathyQt/Types>

#include <QDebug>

namespace {
// Compared exactly with the store's status text; any other status counts as not connected.
const QString online = QStringLiteral("Online");
} // namespace

struct QuiboAccountEditWidget::Private {
    // Borrowed: the destructor leaves it alone, so it must outlive the widget's use of it. The
    // store below is owned and deleted there.
    AbstractQuiboSetupContext *setupContext;
    QuiboAccountSettingsStore *store;
};

QuiboAccountEditWidget::QuiboAccountEditWidget(AbstractQuiboSetupContext *setupContext, QGraphicsItem *parent)
    : MWidgetController(new QuiboAccountEditWidgetModel, parent)
    , d(new Private{setupContext, new QuiboAccountSettingsStore})
{
    // The view is built now, so it sees every later model change.
    setView(MTheme::view(this));

    model()->setScreenName(setupContext->nickname());
    // The account database's own setting, there whether the connection is or
    // not; read once, so that a reconnection keeps what the user chose.
    model()->setTelephoneValue(setupContext->readTelephoneSetting());
    // Only the disabled case is written; for an enabled account the model keeps its initial value.
    if (!setupContext->accountEnabled())
        model()->setIsAccountEnabled(false);
    // The store has to know its account before it is started.
    d->store->setAccountPath(setupContext->tmcUid());
    d->store->start();

    QuiboAccountSettingsStore *s = d->store;
    connect(s, &QuiboAccountSettingsStore::connectionStateChanged, this, &QuiboAccountEditWidget::connectionStateChanged);
    connect(s, &QuiboAccountSettingsStore::initFailed, this, &QuiboAccountEditWidget::initFailed);
    connect(s, &QuiboAccountSettingsStore::initComplete, this, &QuiboAccountEditWidget::initSucceed);
    connect(s, &QuiboAccountSettingsStore::screenNameRetrieved, this, &QuiboAccountEditWidget::screenNameRetrieved);
    connect(s, &QuiboAccountSettingsStore::avatarRetrieved, this, &QuiboAccountEditWidget::avatarRetrieved);
    connect(s, &QuiboAccountSettingsStore::accountBalanceRetrieved, this,
            &QuiboAccountEditWidget::accountBalanceRetrieved);
    // The signal is overloaded, so qOverload<>() picks the form without arguments; the slot then
    // reads the value from the store.
    connect(s, qOverload<>(&QuiboAccountSettingsStore::chatAccessPolicyRetrieved), this,
            &QuiboAccountEditWidget::chatAccessPolicyRetrieved);
    connect(s, qOverload<>(&QuiboAccountSettingsStore::callAccessPolicyRetrieved), this,
            &QuiboAccountEditWidget::callAccessPolicyRetrieved);
    connect(s, &QuiboAccountSettingsStore::callForwardingSettingsRetrieved, this,
            &QuiboAccountEditWidget::forwardingContactRetrieved);
    connect(s, &QuiboAccountSettingsStore::blockedContactsRetrieved, this,
            &QuiboAccountEditWidget::blockedContactsRetrieved);
    connect(s, &QuiboAccountSettingsStore::profileDetailsRetrieved, this,
            &QuiboAccountEditWidget::profileInfoRetrieved);
}

QuiboAccountEditWidget::~QuiboAccountEditWidget()
{
    delete d->store;
    delete d;
}

AbstractQuiboSetupContext *QuiboAccountEditWidget::setupContext() const
{
    return d->setupContext;
}

QuiboAccountSettingsStore *QuiboAccountEditWidget::settingsStore() const
{
    return d->store;
}

bool QuiboAccountEditWidget::telephoneValue() const
{
    return model()->telephoneValue();
}

QuiboAccountEditWidgetModel *QuiboAccountEditWidget::model()
{
    // The cast holds because the constructor hands the base class a model of exactly this type; a
    // model of another type must not be set on this widget.
    return static_cast<QuiboAccountEditWidgetModel *>(MWidgetController::model());
}

const QuiboAccountEditWidgetModel *QuiboAccountEditWidget::model() const
{
    return static_cast<const QuiboAccountEditWidgetModel *>(MWidgetController::model());
}

bool QuiboAccountEditWidget::connectionUsable() const
{
    // An answer that was on its way when the connection went is not shown:
    // the not-available values stay until the store reads again.
    return d->store->connectionStatus() == online;
}

void QuiboAccountEditWidget::connectionStateChanged()
{
    const QString status = d->store->connectionStatus();
    if (status != online) {
        const QString notAvailable = qtTrId("qtn_quib_not_available");
        model()->setCurrencyValue(notAvailable);
        // Handle 0 goes with the placeholder text, so that the forwarding row shows its switch off
        // rather than a target that cannot be confirmed.
        model()->setForwardingHandle(0);
        model()->setForwardingContact(notAvailable);
        model()->setChatAccessPolicy(QuiboAccountSettingsStore::PolicyNotAvailable);
        model()->setCallAccessPolicy(QuiboAccountSettingsStore::PolicyNotAvailable);
    }
    // Passed on in every case: "Online" also has to reach the model, to replace an earlier status.
    // The values cleared above are not restored here; they come back with the store's next
    // answers.
    model()->setConnectionError(status);
}

void QuiboAccountEditWidget::initFailed()
{
    qCWarning(lcSettings) << "Init Failed called";
    // Full account data is requested only after a successful start; after a failed one the avatar
    // alone is asked for.
    d->store->getAvatar();
    connectionStateChanged();
}

void QuiboAccountEditWidget::initSucceed()
{
    // Only starts the reading here: the values reach the model through the retrieved slots below.
    d->store->getAccountData();
    connectionStateChanged();
}

void QuiboAccountEditWidget::screenNameRetrieved()
{
    model()->setScreenName(d->store->screenName());
}

void QuiboAccountEditWidget::avatarRetrieved()
{
    const Tp::Avatar avatar = d->store->avatar();
    // Bytes and type travel in one map, so the model changes once and never pairs a new picture
    // with an old type.
    QVariantMap data;
    data.insert(QStringLiteral("image"), avatar.avatarData);
    data.insert(QStringLiteral("mimeType"), avatar.MIMEType);
    model()->setAvatarData(data);
}

void QuiboAccountEditWidget::accountBalanceRetrieved()
{
    // The same test guards the other values that connectionStateChanged() blanks, so a late answer
    // cannot overwrite a placeholder.
    if (!connectionUsable())
        return;
    model()->setCurrencyValue(d->store->accountBalance());
}

void QuiboAccountEditWidget::chatAccessPolicyRetrieved()
{
    if (!connectionUsable())
        return;
    model()->setChatAccessPolicy(d->store->chatAccessPolicy());
}

void QuiboAccountEditWidget::callAccessPolicyRetrieved()
{
    if (!connectionUsable())
        return;
    model()->setCallAccessPolicy(d->store->callAccessPolicy());
}

void QuiboAccountEditWidget::forwardingContactRetrieved()
{
    if (!connectionUsable())
        return;
    // Contact before handle: whatever reacts to the handle's change already finds the contact that
    // belongs to it.
    model()->setForwardingContact(d->store->forwardingContact());
    model()->setForwardingHandle(d->store->forwardingHandleValue());
}

void QuiboAccountEditWidget::blockedContactsRetrieved()
{
    // Not tested for a connection, in line with connectionStateChanged(), which leaves the blocked
    // contacts as they are when the connection goes.
    model()->setBlockedContacts(d->store->blockedContacts());
}

void QuiboAccountEditWidget::profileInfoRetrieved()
{
    model()->setProfileDetails(d->store->profileDetails());
}

M_REGISTER_STYLE(QuiboAccountEditWidgetStyle)
