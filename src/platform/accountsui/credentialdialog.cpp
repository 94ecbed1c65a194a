/*
 * Replaces the password of a stored sign-on identity. The constructor requests the identity's
 * record, and a save merges the typed password into that record and sends it back. Save and record
 * may come in either order: a save made too early is remembered and resumed by onInfo. Once the
 * change is sent, the identity no longer belongs to the dialog and frees itself after the answer.
 */
#include "credentialdialog.h"

#include "infobanner.h"

#include "mlabel.h"
#include "mtextedit.h"

#include <SignOn/Identity>

#include <QDebug>
#include <QGraphicsLinearLayout>

namespace AccountsUI {

struct CredentialDialog::Private {
    Private(int id, CredentialDialogType t) : credentialsId(id), type(t) {}
    int credentialsId;
    CredentialDialogType type;
    SignOn::Identity *identity = nullptr;
    SignOn::IdentityInfo info;
    bool haveInfo = false;
    bool saveRequested = false;
    MLabel *userLabel = nullptr;
    MTextEdit *password = nullptr;
    QString pendingSecret;
};

CredentialDialog::CredentialDialog(int credentialsId, CredentialDialogType type, QGraphicsItem *parent)
    : MDialog(QString(), M::NoStandardButton)
    , d(new Private(credentialsId, type))
{
    if (parent)
        setParentItem(parent);
    auto *layout = new QGraphicsLinearLayout(Qt::Vertical, centralWidget());
    d->userLabel = new MLabel;
    d->userLabel->setStyleName(QStringLiteral("CommonFieldLabelInverted"));
    layout->addItem(d->userLabel);
    d->password = new MTextEdit(MTextEditModel::SingleLine, QString());
    d->password->setEchoMode(MTextEditModel::Password);
    d->password->setPrompt(qtTrId("qtn_acc_login_password"));
    d->password->setStyleName(QStringLiteral("CommonSingleInputFieldLabeledInverted"));
    layout->addItem(d->password);

    MButtonModel *save = addButton(M::SaveButton);
    addButton(M::CancelButton);
    // An accept without a clicked button counts as a save too.
    connect(this, &MDialog::accepted, this, [this, save] {
        if (clickedButton() == save || !clickedButton())
            onSaveClicked();
    });

    // This may yield no identity; the dialog still opens, and saving then reports failure.
    d->identity = SignOn::Identity::existingIdentity(quint32(credentialsId), this);
    if (d->identity) {
        connect(d->identity, &SignOn::Identity::info, this, &CredentialDialog::onInfo);
        connect(d->identity, &SignOn::Identity::credentialsStored, this, &CredentialDialog::onStored);
        connect(d->identity, &SignOn::Identity::error, this, &CredentialDialog::onError);
        d->identity->queryInfo();
    }
}

CredentialDialog::~CredentialDialog()
{
    delete d;
}

int CredentialDialog::credentialsId() const { return d->credentialsId; }
CredentialDialogType CredentialDialog::dialogType() const { return d->type; }
QString CredentialDialog::userName() const { return d->info.userName(); }
MTextEdit *CredentialDialog::passwordEdit() const { return d->password; }

void CredentialDialog::onInfo(const SignOn::IdentityInfo &info)
{
    d->info = info;
    d->haveInfo = true;
    d->userLabel->setText(info.userName());
    // Resumes a save that was waiting for this record.
    if (d->saveRequested)
        onSaveClicked();
}

void CredentialDialog::onSaveClicked()
{
    if (!d->identity) {
        Q_EMIT credentialsStored(false);
        return;
    }
    // The field is emptied as soon as its text is taken. On the resumed call it is normally empty,
    // and this check keeps the pending password from being overwritten.
    if (!d->password->text().isEmpty()) {
        d->pendingSecret = d->password->text();
        d->password->setText(QString());
    }
    // With no password typed or pending, nothing is sent and no signal follows.
    if (d->pendingSecret.isEmpty())
        return;
    // The record arrives from the store first; the change waits for it.
    if (!d->haveInfo) {
        d->saveRequested = true;
        return;
    }
    d->saveRequested = false;
    // Starting from the record that was read keeps its user name and other settings when it is
    // stored again.
    SignOn::IdentityInfo changed = d->info;
    changed.setSecret(d->pendingSecret, true);
    d->pendingSecret.clear();
    // The dialog goes away once closed; the change must still reach the store.
    SignOn::Identity *identity = d->identity;
    // The identity was a child of the dialog and would be destroyed with it. Without a parent it
    // lives until one of the two answers below deletes it. Those connections use the identity as
    // their context, so they also outlast the dialog.
    d->identity = nullptr;
    identity->setParent(nullptr);
    connect(identity, &SignOn::Identity::credentialsStored, identity, &QObject::deleteLater);
    connect(identity, &SignOn::Identity::error, identity, [identity](const SignOn::Error &error) {
        qWarning() << "AccountsUI: changing the password failed, error" << int(error.type());
        showInfoBanner(qtTrId("qtn_acc_creds_store_fail"), MInfoBanner::Information, 3000,
                       QStringLiteral("warning_snd"));
        identity->deleteLater();
    });
    identity->storeCredentials(changed);
}

// The constructor's connections stay in place after the handover, so a dialog that still exists
// hears the result, while a destroyed one is disconnected by Qt.
void CredentialDialog::onStored(quint32)
{
    Q_EMIT credentialsStored(true);
}

void CredentialDialog::onError(const SignOn::Error &)
{
    // The record could not be read, or the change was refused (reported where it was sent).
    d->pendingSecret.clear();
    // Listeners get the same signal for a failed read as for a refused change.
    Q_EMIT credentialsStored(false);
}

} // namespace AccountsUI
