/*
 * Shows a box with a title, an optional central widget and a row of buttons in the middle of a
 * scene window, and turns the user's answer into a result code. Button clicks, accept(), reject()
 * and dismissal of a shown dialog meet in done(), which stores the result, starts the closing and
 * then emits the signals. exec() wraps the same path in a local event loop and returns what
 * finished() carried. Changes of content or size end in layoutBox(), which sizes and centres the
 * box again.
 */
#include "mdialog.h"

#include "mapplicationwindow.h"
#include "mbutton.h"
#include "mlabel.h"
#include "mscenemanager.h"
#include "mstylablewidget.h"
#include "toolkitlog.h"

#include <QEventLoop>
#include <QGraphicsLinearLayout>
#include <QGraphicsScene>
#include <QPointer>

namespace {
constexpr qreal ScreenMargin = 24;
constexpr qreal MaximumBoxWidth = 640;

// Ties a standard button to the translation id given to qtTrId() and to the role that later
// decides its result.
struct StandardInfo {
    M::StandardButton button;
    const char *textId;
    M::ButtonRole role;
};
// In the order the buttons are laid out.
const StandardInfo standardButtons[] = {
    {M::OkButton, "qtn_comm_ok", M::AcceptRole},
    {M::SaveButton, "qtn_comm_save", M::AcceptRole},
    {M::YesButton, "qtn_comm_yes", M::AcceptRole},
    {M::NoButton, "qtn_comm_no", M::RejectRole},
    {M::CloseButton, "qtn_comm_close", M::RejectRole},
    {M::CancelButton, "qtn_comm_cancel", M::RejectRole},
};
} // namespace

struct MDialog::Private {
    struct Button {
        MButtonModel *model = nullptr;
        MButton *button = nullptr;
        M::ButtonRole role = M::ActionRole;
        // Stays NoStandardButton for buttons added by text or model, so several entries can share
        // that value.
        M::StandardButton standard = M::NoStandardButton;
    };
    MStylableWidget *box = nullptr;
    QGraphicsLinearLayout *boxLayout = nullptr;
    MLabel *titleLabel = nullptr;
    QGraphicsWidget *row = nullptr;
    QGraphicsLinearLayout *buttonRow = nullptr;
    // Guarded, because the widget may be deleted elsewhere; centralWidget() then makes a new one.
    QPointer<QGraphicsWidget> central;
    QList<Button> buttons;
    QPointer<MButtonModel> clicked;
    int result = MDialog::Rejected;
};

MDialog::MDialog()
    : MDialog(Dialog, QString(), M::NoStandardButton)
{
}

MDialog::MDialog(const QString &title, M::StandardButtons buttons)
    : MDialog(Dialog, title, buttons)
{
}

MDialog::MDialog(WindowType type, const QString &title, M::StandardButtons buttons)
    : MSceneWindow(type, nullptr, nullptr)
    , d(new Private)
{
    d->box = new MStylableWidget(this);
    d->box->setStyleName(QStringLiteral("DialogBox"));
    // Its size hint changes reach us as layout requests.
    d->box->setParentLayoutItem(this);
    d->boxLayout = new QGraphicsLinearLayout(Qt::Vertical, d->box);
    d->titleLabel = new MLabel(d->box);
    d->titleLabel->setStyleName(QStringLiteral("DialogTitle"));
    d->titleLabel->setWordWrap(true);
    d->titleLabel->setAlignment(Qt::AlignCenter);
    d->boxLayout->addItem(d->titleLabel);
    d->row = new QGraphicsWidget(d->box);
    d->buttonRow = new QGraphicsLinearLayout(Qt::Horizontal, d->row);
    d->buttonRow->setContentsMargins(0, 0, 0, 0);
    d->boxLayout->addItem(d->row);
    // Needs the label and the box to exist already, as it sets the text and calls layoutBox().
    setTitle(title);
    // Walks the table, not the flags, so Cancel | Ok still gives OK first and Cancel second.
    for (const StandardInfo &info : standardButtons) {
        if (buttons & info.button)
            addButton(info.button);
    }
    // A dialog can be shown again, so each appearance forgets the previous click and lays out and
    // focuses afresh.
    connect(this, &MSceneWindow::appearing, this, [this] {
        d->clicked = nullptr;
        layoutBox();
        focusFirstButton();
    });
}

MDialog::~MDialog()
{
    // Children go after us, when nothing of us hears of them any more.
    if (d->box)
        d->box->setParentLayoutItem(nullptr);
    delete d;
}

QString MDialog::title() const
{
    return d->titleLabel->text();
}

void MDialog::setTitle(const QString &title)
{
    d->titleLabel->setText(title);
    d->titleLabel->setVisible(!title.isEmpty());
    layoutBox();
}

QGraphicsWidget *MDialog::centralWidget()
{
    if (!d->central)
        setCentralWidget(new QGraphicsWidget);
    return d->central;
}

void MDialog::setCentralWidget(QGraphicsWidget *widget)
{
    // Without this test, setting the same widget again would delete it below and then insert a
    // dangling pointer.
    if (widget == d->central)
        return;
    if (QGraphicsWidget *old = d->central) {
        d->boxLayout->removeItem(old);
        // The dialog owns its central widget: replacing it, or passing null, deletes the old one.
        delete old;
    }
    d->central = widget;
    if (widget) {
        widget->setParentItem(d->box);
        // Index 1 lies between the title at 0 and the button row.
        d->boxLayout->insertItem(1, widget);
    }
    layoutBox();
}

MButtonModel *MDialog::addButton(MButtonModel *model, M::ButtonRole role)
{
    if (!model)
        return nullptr;
    // A model has at most one button here; adding it again changes nothing, not even its role.
    for (const Private::Button &b : qAsConst(d->buttons)) {
        if (b.model == model)
            return model;
    }
    Private::Button b;
    b.model = model;
    // InvalidRole is never stored, so buttonRole() can return it to mean that the model is
    // unknown.
    b.role = role == M::InvalidRole ? M::ActionRole : role;
    b.button = new MButton(d->row, model);
    b.button->setStyleName(QStringLiteral("DialogButton"));
    d->buttonRow->addItem(b.button);
    // Captures the model and not a position, because positions shift when an earlier button is
    // removed.
    connect(b.button, &MButton::clicked, this, [this, model] { buttonClicked(model); });
    d->buttons << b;
    layoutBox();
    return model;
}

MButtonModel *MDialog::addButton(const QString &text, M::ButtonRole role)
{
    auto *model = new MButtonModel;
    model->setText(text);
    return addButton(model, role);
}

MButtonModel *MDialog::addButton(M::StandardButton which)
{
    // A standard button exists at most once; asking again returns the model already there.
    if (MButtonModel *existing = button(which))
        return existing;
    for (const StandardInfo &info : standardButtons) {
        if (info.button != which)
            continue;
        MButtonModel *model = addButton(qtTrId(info.textId), info.role);
        // The call above has just appended the new entry, so last() is the one to mark.
        d->buttons.last().standard = which;
        return model;
    }
    qCWarning(lcToolkit, "MDialog: no such standard button");
    return nullptr;
}

void MDialog::removeButton(MButtonModel *model)
{
    for (int i = 0; i < d->buttons.size(); ++i) {
        if (d->buttons.at(i).model != model)
            continue;
        MButton *b = d->buttons.takeAt(i).button;
        d->buttonRow->removeItem(b);
        // Deletion is deferred because the call may come from this button's own clicked() signal;
        // hiding takes it off the screen until then.
        b->hide();
        b->deleteLater();
        layoutBox();
        return;
    }
}

QList<MButtonModel *> MDialog::buttons() const
{
    QList<MButtonModel *> list;
    for (const Private::Button &b : qAsConst(d->buttons))
        list << b.model;
    return list;
}

MButtonModel *MDialog::button(M::StandardButton which) const
{
    for (const Private::Button &b : qAsConst(d->buttons)) {
        // The second test keeps a lookup of NoStandardButton from returning the first custom
        // button.
        if (b.standard == which && which != M::NoStandardButton)
            return b.model;
    }
    return nullptr;
}

// NoStandardButton is the answer both for a custom button and for a model that isn't in the
// dialog.
M::StandardButton MDialog::standardButton(const MButtonModel *model) const
{
    for (const Private::Button &b : qAsConst(d->buttons)) {
        if (b.model == model)
            return b.standard;
    }
    return M::NoStandardButton;
}

M::ButtonRole MDialog::buttonRole(const MButtonModel *model) const
{
    for (const Private::Button &b : qAsConst(d->buttons)) {
        if (b.model == model)
            return b.role;
    }
    return M::InvalidRole;
}

MButtonModel *MDialog::clickedButton() const
{
    return d->clicked;
}

int MDialog::result() const
{
    return d->result;
}

void MDialog::setResult(int result)
{
    d->result = result;
}

void MDialog::buttonClicked(MButtonModel *model)
{
    int index = -1;
    for (int i = 0; i < d->buttons.size(); ++i) {
        if (d->buttons.at(i).model == model)
            index = i;
    }
    if (index < 0 || sceneWindowState() == Disappearing)
        return;
    d->clicked = model;
    switch (d->buttons.at(index).role) {
    case M::AcceptRole: done(Accepted); break;
    case M::RejectRole: done(Rejected); break;
    // Other roles report their current position: with OK first and an action button second, the
    // latter gives FirstButtonResult + 1. Removing or adding buttons can therefore change these
    // codes.
    default: done(FirstButtonResult + index); break;
    }
}

void MDialog::accept()
{
    d->clicked = nullptr;
    done(Accepted);
}

void MDialog::reject()
{
    d->clicked = nullptr;
    done(Rejected);
}

void MDialog::done(int result)
{
    // Once per closing, however many taps land while it fades.
    if (sceneWindowState() == Disappearing)
        return;
    d->result = result;
    // Closing the window or a slot connected below may delete the dialog, so the guard is checked
    // before members are used again.
    QPointer<MDialog> guard(this);
    // Calls the base class by name: the override would see a shown window, call reject() and come
    // back here without end.
    MSceneWindow::dismiss();
    if (!guard)
        return;
    if (result == Accepted)
        Q_EMIT accepted();
    else if (result == Rejected)
        Q_EMIT rejected();
    if (guard)
        Q_EMIT finished(result);
}

// Dismissing a shown dialog counts as rejecting it, so rejected() and finished() are emitted. In
// other states it goes straight to the base class.
void MDialog::dismiss()
{
    if (sceneWindowState() == Appeared || sceneWindowState() == Appearing)
        reject();
    else
        MSceneWindow::dismiss();
}

int MDialog::exec(MWindow *window)
{
    const bool shown = sceneWindowState() == Appeared || sceneWindowState() == Appearing;
    if (window) {
        appear(window, KeepWhenDone);
    } else if (shown) {
        sceneManager()->appearSceneWindow(this, KeepWhenDone);
    } else if (MApplicationWindow *active = MApplicationWindow::activeWindow()) {
        appear(active, KeepWhenDone);
    } else if (sceneManager()) {
        sceneManager()->appearSceneWindow(this, KeepWhenDone);
    } else {
        qCWarning(lcToolkit, "MDialog: exec() without a window");
        return Rejected;
    }
    // With the window already gone, no signal would come to end the loop, so it isn't entered.
    if (sceneWindowState() == Disappeared)
        return d->result;

    QEventLoop loop;
    // Kept in a local because the dialog may be destroyed while the loop runs; after exec() no
    // member is touched.
    int result = Rejected;
    connect(this, &MDialog::finished, &loop, [&](int r) {
        result = r;
        loop.quit();
    });
    // Taken away without an answer: no result but Rejected.
    connect(this, &MSceneWindow::disappeared, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

QVariant MDialog::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The box must not report layout requests to a parent it no longer has.
    if (change == ItemChildRemovedChange && d->box && value.value<QGraphicsItem *>() == d->box) {
        d->box->setParentLayoutItem(nullptr);
        // Null tells layoutBox() and the destructor that there is no box left to work on.
        d->box = nullptr;
    }
    return MSceneWindow::itemChange(change, value);
}

bool MDialog::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        layoutBox();
    return MSceneWindow::event(event);
}

void MDialog::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    MSceneWindow::resizeEvent(event);
    layoutBox();
}

void MDialog::focusFirstButton()
{
    // Return answers with the first button, Tab goes on to the next one.
    QGraphicsItem *focus = scene() ? scene()->focusItem() : nullptr;
    // Focus already inside the dialog, such as in a field of the central widget, is left where it
    // is.
    if (focus && focus != this && isAncestorOf(focus))
        return;
    for (const Private::Button &b : qAsConst(d->buttons)) {
        if (b.button->isVisible() && b.button->isEnabled()) {
            b.button->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void MDialog::layoutBox()
{
    const QSizeF room = size();
    // Makes early calls harmless, such as those from the constructor before the window has a size.
    if (room.isEmpty() || !d->box)
        return;
    const qreal width = qMin(room.width() - 2 * ScreenMargin, MaximumBoxWidth);
    // The width is fixed first because the height of the wrapped title depends on it. In a 480 x
    // 800 room the width is min(432, 640) = 432; a hint 300 high then puts the box at (24, 250). A
    // taller hint is cut at 752.
    const QSizeF hint = d->box->effectiveSizeHint(Qt::PreferredSize, QSizeF(width, -1));
    const qreal height = qMin(hint.height(), room.height() - 2 * ScreenMargin);
    d->box->setGeometry(QRectF((room.width() - width) / 2, (room.height() - height) / 2, width, height));
}
