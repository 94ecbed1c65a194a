#include "quibocallforwardingsheet.h"

#include "quiboaccounteditwidget.h"
#include "pendingcall.h"
#include "quiboaccountsettingsstore.h"

#include "infobanner.h"

#include "mbasicsheetheader.h"
#include "minputmethodstate.h"
#include "mlabel.h"
#include "mlayout.h"
#include "mlocale.h"
#include "mtextedit.h"

#include <TelepathyQt/Constants>

#include <QAction>
#include <QPointer>
#include <QRegExpValidator>

struct QuiboCallForwardingSheet::Private {
    QuiboAccountEditWidget *controller = nullptr;
    MBasicSheetHeader *header = nullptr;
    MTextEdit *edit = nullptr;
    int attributeExtensionId = 0;
    QString savedContact;
    QString typedText;
    QAction *saveAction = nullptr;
    // The check of the typed entry; it belongs to this sheet and ends with
    // it: a cancel, Escape or closing leaves nothing to answer.
    QPointer<ForwardingCheck> check;

    void cancelCheck(QObject *receiver)
    {
        if (!check)
            return;
        QObject::disconnect(check.data(), nullptr, receiver, nullptr);
        check->cancel(QStringLiteral("the forwarding sheet was closed"));
        check.clear();
    }
};

QString QuiboCallForwardingSheet::entryPattern()
{
    // Two forms are accepted: digits and hyphens with an optional plus in front, as in +12-34, or
    // lower-case letters, digits, hyphens, dots and underscores, as in anna.b_1. Anna is refused
    // for its capital.
    return QStringLiteral("(\\+?[\\d\\-]+|[a-z\\d\\-\\._]+)");
}

QuiboCallForwardingSheet::QuiboCallForwardingSheet(QuiboAccountEditWidget *controller)
    : MSheet(nullptr)
    , d(new Private)
{
    d->controller = controller;
    setStyleName(QStringLiteral("Inverted"));
    setLayoutDirection(MLocale::directionForText(qtTrId("qtn_quib_forward_to")));

    d->header = new MBasicSheetHeader(this);
    d->header->setStyleName(QStringLiteral("Inverted"));
    auto *cancel = new QAction(qtTrId("qtn_comm_cancel"), d->header);
    d->saveAction = new QAction(qtTrId("qtn_comm_save"), d->header);
    d->header->setNegativeAction(cancel);
    d->header->setPositiveAction(d->saveAction);
    connect(cancel, &QAction::triggered, this, &MSceneWindow::dismiss);
    connect(d->saveAction, &QAction::triggered, this, &QuiboCallForwardingSheet::onSaveButtonClicked);
    setHeaderWidget(d->header);

    QGraphicsWidget *central = centralWidget();
    auto *layout = new MLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *policy = new MLinearLayoutPolicy(layout, Qt::Vertical);
    policy->setSpacing(0);

    auto *title = new MLabel(qtTrId("qtn_quib_call_forwarding"));
    title->setStyleName(QStringLiteral("CommonHeaderInverted"));
    policy->addItem(title);
    auto *label = new MLabel(qtTrId("qtn_quib_forward_to"));
    label->setStyleName(QStringLiteral("CommonFieldLabelInverted"));
    label->setAlignment(layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    policy->addItem(label);

    d->edit = new MTextEdit(MTextEditModel::SingleLine, QString());
    d->edit->setStyleName(QStringLiteral("CommonSingleInputFieldLabeledInverted"));
    d->edit->setInputMethodPredictionEnabled(false);
    d->edit->setInputMethodAutoCapitalizationEnabled(false);
    d->edit->setValidator(new QRegExpValidator(QRegExp(entryPattern(), Qt::CaseSensitive, QRegExp::RegExp), central));
    policy->addItem(d->edit);
    policy->addStretch(1);

    d->attributeExtensionId = MInputMethodState::instance()->registerAttributeExtension(QString());
    d->edit->attachToolbar(d->attributeExtensionId);

    connect(this, &MSceneWindow::appearing, this, &QuiboCallForwardingSheet::onAppearing);
    connect(this, &MSceneWindow::disappearing, this, [this] { d->cancelCheck(this); });
    connect(d->edit, &MTextEdit::textChanged, this, &QuiboCallForwardingSheet::onTextEditTextChanged);
    connect(d->edit, &MTextEdit::gainedFocus, this, &QuiboCallForwardingSheet::onTextEditGainedFocus);
    connect(d->edit, &MTextEdit::lostFocus, this, &QuiboCallForwardingSheet::onTextEditLostFocus);
}

QuiboCallForwardingSheet::~QuiboCallForwardingSheet()
{
    d->cancelCheck(this);
    MInputMethodState::instance()->unregisterAttributeExtension(d->attributeExtensionId);
    delete d;
}

void QuiboCallForwardingSheet::setForwardingContact(const QString &contact)
{
    d->savedContact = contact;
}

MTextEdit *QuiboCallForwardingSheet::textEdit() const
{
    return d->edit;
}

MBasicSheetHeader *QuiboCallForwardingSheet::header() const
{
    return d->header;
}

void QuiboCallForwardingSheet::onAppearing()
{
    const QString text = d->typedText.isEmpty() ? d->savedContact : d->typedText;
    // A saved contact the pattern refuses (a not-available text) is not offered.
    if (!d->edit->setText(text))
        d->edit->clear();
    d->edit->setCursorPosition(d->edit->text().length());
    d->edit->setFocus(Qt::OtherFocusReason);
    // Called directly so that Save fits the field even when filling it changed nothing, as with an
    // empty field that stays empty.
    onTextEditTextChanged();
}

void QuiboCallForwardingSheet::onTextEditTextChanged()
{
    d->saveAction->setEnabled(!d->edit->text().isEmpty());
}

void QuiboCallForwardingSheet::onTextEditGainedFocus()
{
    MInputMethodState::instance()->setExtendedAttribute(d->attributeExtensionId, QStringLiteral("/keys"),
                                                        QStringLiteral("actionKey"), QStringLiteral("label"),
                                                        qtTrId("qtn_comm_command_done"));
    // Lasts only while the field has focus; onTextEditLostFocus() takes it away again.
    connect(d->edit, &MTextEdit::returnPressed, this, &QuiboCallForwardingSheet::closeVKB, Qt::UniqueConnection);
}

void QuiboCallForwardingSheet::onTextEditLostFocus()
{
    d->typedText = d->edit->text();
    disconnect(d->edit, &MTextEdit::returnPressed, this, &QuiboCallForwardingSheet::closeVKB);
}

void QuiboCallForwardingSheet::closeVKB()
{
    // Giving up focus also runs onTextEditLostFocus(), which records the text.
    d->edit->clearFocus();
    MInputMethodState::instance()->closeSoftwareInputPanel();
}

void QuiboCallForwardingSheet::onSaveButtonClicked()
{
    d->typedText = d->edit->text();
    if (d->typedText.isEmpty()) {
        dismiss();
        return;
    }
    // A second Save asks again; only the last answer counts.
    d->cancelCheck(this);
    d->check = d->controller->settingsStore()->verifyCallForwardingIdentifier(d->typedText);
    connect(d->check.data(), &Tp::PendingOperation::finished, this, [this](Tp::PendingOperation *op) {
        d->check.clear();
        // Given up by the store with its connection: no verdict on the entry.
        if (op->errorName() == TP_QT_ERROR_CANCELLED)
            return;
        onForwardingNumberVerified(op->isError() ? 0 : static_cast<ForwardingCheck *>(op)->handle());
    });
}

void QuiboCallForwardingSheet::onForwardingNumberVerified(uint forwardingHandle)
{
    if (forwardingHandle != 0) {
        d->savedContact = d->typedText;
        Q_EMIT forwardingContactVerified(d->savedContact, forwardingHandle);
        dismiss();
        return;
    }
    d->edit->clear();
    AccountsUI::showInfoBanner(qtTrId("qtn_quib_forward_invalid_number"), MInfoBanner::BannerType(0), 3000,
                               QStringLiteral("warning_snd"));
}
