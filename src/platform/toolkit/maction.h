#ifndef MACTION_H
#define MACTION_H

#include <QAction>
#include <QPointer>

class QGraphicsWidget;

// An action with a place on the window: the tool bar, the application menu or
// the object menu. Pages list their actions with QGraphicsWidget::addAction().
class MAction : public QAction
{
    Q_OBJECT
public:
    enum Location {
        NoLocation = 0,
        ApplicationMenuLocation = 1,
        ObjectMenuLocation = 2,
        ToolBarLocation = 3
    };
    typedef Location Locations;

    explicit MAction(QObject *parent = nullptr);
    MAction(const QString &text, QObject *parent = nullptr);
    ~MAction() override;

    Locations location() const;
    void setLocation(Locations location);

    QString styleName() const;
    void setStyleName(const QString &name);

private:
    struct Private;
    Private *const d;
};

// An action shown as a widget of its own (a button in the tool bar). The action
// owns the widget until the window places it.
class MWidgetAction : public MAction
{
    Q_OBJECT
public:
    explicit MWidgetAction(QObject *parent = nullptr);
    ~MWidgetAction() override;

    QGraphicsWidget *widget() const;
    void setWidget(QGraphicsWidget *widget);

private:
    QPointer<QGraphicsWidget> m_widget;
};

#endif
