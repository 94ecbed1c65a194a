/*
 * Fills a dialog's central widget with one centred, word-wrapped label, which text() and setText()
 * use directly as their storage.
 */
#include "mmessagebox.h"

#include "mlabel.h"

#include <QGraphicsLinearLayout>

struct MMessageBox::Private {
    MLabel *text = nullptr;
};

MMessageBox::MMessageBox(const QString &title, const QString &text, M::StandardButtons buttons)
    : MDialog(MessageBox, title, buttons)
    , d(new Private)
{
    auto *layout = new QGraphicsLinearLayout(Qt::Vertical, centralWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    d->text = new MLabel(centralWidget());
    d->text->setStyleName(QStringLiteral("MessageBoxText"));
    d->text->setWordWrap(true);
    d->text->setAlignment(Qt::AlignCenter);
    layout->addItem(d->text);
    // Comes last because setText() needs the label to exist.
    setText(text);
}

MMessageBox::~MMessageBox()
{
    // Frees just the struct; the label was given the central widget as its parent.
    delete d;
}

QString MMessageBox::text() const
{
    return d->text->text();
}

void MMessageBox::setText(const QString &text)
{
    d->text->setText(text);
    // An empty text hides the label, and a later non-empty one shows it again.
    d->text->setVisible(!text.isEmpty());
}
