#ifndef MSHEET_H
#define MSHEET_H

#include "mscenewindow.h"

class MPannableViewport;

// A modal window that covers the whole window and slides up from the bottom:
// a header (usually an MBasicSheetHeader) above a scrolling central widget.
class MSheet : public MSceneWindow
{
    Q_OBJECT
public:
    explicit MSheet(QGraphicsItem *parent = nullptr);
    ~MSheet() override;

    // Takes ownership; the previous header is deleted.
    void setHeaderWidget(QGraphicsWidget *widget);
    QGraphicsWidget *headerWidget() const;

    // Created on first call; a layout may be set on it.
    QGraphicsWidget *centralWidget();
    // Takes ownership; the previous central widget is deleted.
    void setCentralWidget(QGraphicsWidget *widget);

    MPannableViewport *pannableViewport() const;

private:
    struct Private;
    Private *const d;
};

#endif
