#ifndef MDIALOG_H
#define MDIALOG_H

#include "mnamespace.h"
#include "mscenewindow.h"

class MButtonModel;
class MWindow;

// A modal window with a title, a central widget and a row of buttons, shown
// centred over a dimmed window. Clicking any button closes it: accept-role
// buttons (Ok, Yes, Save) accept, reject-role ones (No, Cancel, Close) reject,
// and action-role buttons (those added by model or text) finish with
// FirstButtonResult plus the button's index in buttons(), emitting neither
// accepted() nor rejected(). clickedButton() tells which button closed it.
// The back key and dismiss() reject it; a tap beside it does nothing.
class MDialog : public MSceneWindow
{
    Q_OBJECT
public:
    enum DialogCode { Rejected = 0, Accepted = 1, FirstButtonResult = 2 };

    MDialog();
    MDialog(const QString &title, M::StandardButtons buttons);
    ~MDialog() override;

    QString title() const;
    void setTitle(const QString &title);

    // Created on first call; a layout may be set on it.
    QGraphicsWidget *centralWidget();
    // Takes ownership; the previous central widget is deleted.
    void setCentralWidget(QGraphicsWidget *widget);

    // The dialog shows `model` on a button of its own and takes ownership of
    // it, so the model is the one clickedButton() returns.
    MButtonModel *addButton(MButtonModel *model, M::ButtonRole role = M::ActionRole);
    MButtonModel *addButton(const QString &text, M::ButtonRole role = M::ActionRole);
    MButtonModel *addButton(M::StandardButton button);
    void removeButton(MButtonModel *model);
    QList<MButtonModel *> buttons() const;
    MButtonModel *button(M::StandardButton which) const;
    M::StandardButton standardButton(const MButtonModel *model) const;
    M::ButtonRole buttonRole(const MButtonModel *model) const;

    // The button that closed the dialog last; null when it closed otherwise.
    MButtonModel *clickedButton() const;
    int result() const;
    void setResult(int result);

    // Shows the dialog on `window` (else where it is shown, else on the active
    // application window, else on the scene it was last on) and waits in a
    // nested event loop until it is done; returns result(). It is kept when
    // done whatever policy it had.
    int exec(MWindow *window = nullptr);

public Q_SLOTS:
    void accept();
    void reject();
    virtual void done(int result);
    // As the back key: rejects.
    void dismiss() override;

Q_SIGNALS:
    void accepted();
    void rejected();
    void finished(int result);

protected:
    MDialog(WindowType type, const QString &title, M::StandardButtons buttons);
    bool event(QEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;

private:
    void buttonClicked(MButtonModel *model);
    void layoutBox();
    void focusFirstButton();
    struct Private;
    Private *const d;
};

#endif
