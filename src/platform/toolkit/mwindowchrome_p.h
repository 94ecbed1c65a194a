#ifndef MWINDOWCHROME_P_H
#define MWINDOWCHROME_P_H

#include "mbutton.h"
#include "mstylablewidget.h"

class MLabel;
class QGraphicsLinearLayout;

// The bar at the top of the application window.
class MNavigationBar : public MStylableWidget
{
    Q_OBJECT
public:
    explicit MNavigationBar(QGraphicsItem *parent = nullptr);
    ~MNavigationBar() override;

    MButton *escapeButton() const;
    MLabel *titleLabel() const;
    // Close instead of back: there is no page to go back to.
    void setCloseLook(bool close);
    bool closeLook() const;

private:
    MButton *m_escape;
    MLabel *m_title;
};

// The bar at the bottom of the application window.
class MToolBar : public MStylableWidget
{
    Q_OBJECT
public:
    explicit MToolBar(QGraphicsItem *parent = nullptr);
    ~MToolBar() override;

    QGraphicsLinearLayout *buttonLayout() const;

private:
    QGraphicsLinearLayout *m_layout;
};

// The navigation bar's escape button: an arrow back, or a cross.
class MNavigationEscapeButtonView : public MButtonView
{
    Q_OBJECT
public:
    explicit MNavigationEscapeButtonView(MButton *controller);
    ~MNavigationEscapeButtonView() override;

    static const QString viewType;

protected:
    void drawContents(QPainter *painter, const QStyleOptionGraphicsItem *option) const override;
};

#endif
