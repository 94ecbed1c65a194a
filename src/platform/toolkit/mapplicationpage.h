#ifndef MAPPLICATIONPAGE_H
#define MAPPLICATIONPAGE_H

#include "mapplicationpagemodel.h"
#include "mscenewindow.h"

class MButton;
class QAction;
class MPannableViewport;

// A full page of the application window. Its content goes into the central
// widget, which scrolls in the page's pannable viewport; the window shows the
// page's title in the navigation bar and its tool bar actions (added with
// addAction()) in the tool bar while the page is the current one.
class MApplicationPage : public MSceneWindow
{
    Q_OBJECT
public:
    enum Component { HomeButton = 0x1, EscapeButton = 0x2, NavigationBar = 0x4, AllComponents = 0x7 };
    Q_DECLARE_FLAGS(Components, Component)

    explicit MApplicationPage(QGraphicsItem *parent = nullptr);
    ~MApplicationPage() override;

    MApplicationPageModel *model();
    const MApplicationPageModel *model() const;

    // Created on first call; a layout may be set on it.
    QGraphicsWidget *centralWidget();
    // Takes ownership; the previous central widget is deleted.
    void setCentralWidget(QGraphicsWidget *centralWidget);
    MPannableViewport *pannableViewport();

    QString title() const;
    void setTitle(const QString &title);

    void setComponentsDisplayMode(Components components, MApplicationPageModel::ComponentDisplayMode displayMode);
    MApplicationPageModel::ComponentDisplayMode componentDisplayMode(Component component) const;

    MApplicationPageModel::PageEscapeMode escapeMode() const;
    void setEscapeMode(MApplicationPageModel::PageEscapeMode mode);

    bool isContentCreated() const;

    // The page's negative action (Cancel, Decline, Stop): the back key or
    // Escape clicks it when the page shows no back button of the window's.
    // Not owned; forgotten when deleted.
    void setCancelButton(MButton *button);
    MButton *cancelButton() const;
    // When on: each time the page appears with no focus inside it, its first
    // empty field takes the focus, so that typing at once is not lost. The
    // software keyboard waits for a tap on the field.
    void setFocusFirstEmptyField(bool on);
    // Does that now.
    void focusFirstEmptyField();

    // The same for a negative action shown on the window's tool bar.
    void setCancelAction(QAction *action);
    QAction *cancelAction() const;

Q_SIGNALS:
    // The escape button or the back key was pressed, or the page asks to be
    // sent back; in EscapeAuto mode the page is dismissed.
    void backButtonClicked();

protected:
    // Builds the content; runs once, when the page first appears.
    virtual void createContent();

private:
    friend class MSceneManager;
    void ensureContentCreated();
    void backRequested();
    struct Private;
    Private *const d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MApplicationPage::Components)

#endif
