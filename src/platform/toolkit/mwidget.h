#ifndef MWIDGET_H
#define MWIDGET_H

#include <QGraphicsWidget>

// Base of every toolkit item on the scene.
class MWidget : public QGraphicsWidget
{
    Q_OBJECT
public:
    explicit MWidget(QGraphicsItem *parent = nullptr);
    ~MWidget() override;

    // Visible, in a scene, and not hidden by an ancestor.
    bool isOnDisplay() const;
};

#endif
