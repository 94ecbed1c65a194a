#ifndef MAPPLICATIONWINDOW_H
#define MAPPLICATIONWINDOW_H

#include "mwindow.h"

class MApplicationPage;
class QGraphicsWidget;

// The application's window: pages in the middle, the navigation bar (escape
// button and the current page's title) at the top, the tool bar with the
// current page's tool bar actions at the bottom, and the input panel bar above
// the tool bar while the software keyboard is up.
class MApplicationWindow : public MWindow
{
    Q_OBJECT
public:
    explicit MApplicationWindow(QWidget *parent = nullptr);
    ~MApplicationWindow() override;

    // The window shown last, else the one created last; null when none is left.
    static MApplicationWindow *activeWindow();

    MApplicationPage *currentPage() const;

    bool isNavigationBarVisible() const;
    bool isToolBarVisible() const;

    // The bar above the tool bar while the software keyboard is up: an
    // MInputPanelBar unless replaced. The window takes ownership; null removes it.
    void setInputPanelBar(QGraphicsWidget *bar);
    QGraphicsWidget *inputPanelBar() const;

Q_SIGNALS:
    void pageChanged(MApplicationPage *page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Escape on a page that closes the window (EscapeCloseWindow), with
    // nothing else to go back to, does what the window's close button does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setCurrentPage(MApplicationPage *page);
    void rebuildToolBar();
    void updateChrome();
    void escapeClicked();
    struct Private;
    Private *const d;
};

#endif
