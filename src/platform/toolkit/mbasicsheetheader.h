#ifndef MBASICSHEETHEADER_H
#define MBASICSHEETHEADER_H

#include "mstylablewidget.h"

class QAction;
class MButton;

// A sheet header with a negative action (cancel) on the left and a positive
// one (save, done) on the right, each shown as a button that follows the
// action's text, enabled state and visibility. The actions are not owned.
class MBasicSheetHeader : public MStylableWidget
{
    Q_OBJECT
public:
    explicit MBasicSheetHeader(QGraphicsItem *parent = nullptr);
    ~MBasicSheetHeader() override;

    void setPositiveAction(QAction *action);
    QAction *positiveAction() const;
    void setNegativeAction(QAction *action);
    QAction *negativeAction() const;

    // Null while the action is unset.
    MButton *positiveButton() const;
    MButton *negativeButton() const;

private:
    struct Private;
    Private *const d;
};

#endif
