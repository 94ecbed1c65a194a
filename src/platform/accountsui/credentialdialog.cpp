#include "credentialdialog.h"

#include "accountsuilog.h"
#include "infobanner.h"
#include "waitlimit.h"

#include "mlabel.h"
#include "mtextedit.h"

#include <SignOn/Identity>

#include <QDebug>
#include <QGraphicsLinearLayout>
#include <QTimer>

namespace AccountsUI {

struct CredentialDialog::Private {
    Private(int id, CredentialDialogType t) : credentialsId(id), type(t) {}
    int credentialsId;
    CredentialDialogType type;
    SignOn::Identity *identity = nullptr;
    SignOn::IdentityInfo info;
    bool haveInfo = false;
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
}

void CredentialDialog::onSaveClicked()
{
    if (!d->identity) {
        Q_EMIT credentialsStored(false);
        return;
    }
    if (!d->password->text().isEmpty()) {
        d->pendingSecret = d->password->text();
        d->password->setText(QString());
    }
    if (d->pendingSecret.isEmpty())
        return;
    // The dialog goes away once closed; the change must still reach the
    // store, or the user hears that it did not, within the store's limit.
    SignOn::Identity *identity = d->identity;
    d->identity = nullptr;
    identity->setParent(nullptr);
    connect(identity, &SignOn::Identity::credentialsStored, identity, &QObject::deleteLater);
    const auto fail = [identity] {
        showInfoBanner(qtTrId("qtn_acc_creds_store_fail"), MInfoBanner::Information, 3000,
                       QStringLiteral("warning_snd"));
        disconnect(identity, nullptr, nullptr, nullptr);
        identity->deleteLater();
    };
    connect(identity, &SignOn::Identity::error, identity, [fail](const SignOn::Error &error) {
        qCWarning(lcAccountsUi) << "AccountsUI: changing the password failed, error" << int(error.type());
        fail();
    });
    QTimer::singleShot(waitLimitMs("QUIBO_CREDENTIALS_TIMEOUT_MS", 30000), identity, [fail] {
        qCWarning(lcAccountsUi) << "AccountsUI: the sign-on store did not answer the password change";
        fail();
    });
    const QString secret = d->pendingSecret;
    d->pendingSecret.clear();
    const auto store = [identity, secret](SignOn::IdentityInfo info) {
        info.setSecret(secret, true);
        identity->storeCredentials(info);
    };
    // The record arrives from the store first; the change waits for it.
    if (d->haveInfo)
        store(d->info);
    else
        connect(identity, &SignOn::Identity::info, identity, store);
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
