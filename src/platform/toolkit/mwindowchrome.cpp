/*
 * Lays out the window's two bars and draws the glyph of the escape button. The navigation bar puts
 * that button and an elided title in one row, while the tool bar starts with an empty row that
 * callers reach through buttonLayout(). The look of the escape button travels as a dynamic
 * property: setCloseLook() writes "closeLook" on the button, and drawContents() reads it at each
 * paint. The button finds its view by name, so viewType and the string in the registration at the
 * end must stay equal.
 */
#include "mwindowchrome_p.h"

#include "mclassregistry.h"
#include "maccessible.h"
#include "mlabel.h"

#include <QGraphicsLinearLayout>
#include <QPainter>
#include <QPainterPath>

MNavigationBar::MNavigationBar(QGraphicsItem *parent)
    : MStylableWidget(parent)
    , m_escape(new MButton(this))
    , m_title(new MLabel(this))
{
    m_escape->setViewType(MNavigationEscapeButtonView::viewType);
    m_escape->setStyleName(QStringLiteral("NavigationBarEscapeButton"));
    m_escape->setObjectName(QStringLiteral("navigationBarEscapeButton"));
    m_title->setStyleName(QStringLiteral("NavigationBarTitle"));
    m_title->setTextElide(true);
    auto *layout = new QGraphicsLinearLayout(Qt::Horizontal, this);
    layout->setContentsMargins(8, 0, 16, 0);
    layout->addItem(m_escape);
    layout->setAlignment(m_escape, Qt::AlignVCenter);
    layout->addItem(m_title);
    layout->setAlignment(m_title, Qt::AlignVCenter);
    // Only the title gets a stretch factor, so spare width goes to it and not to the button.
    layout->setStretchFactor(m_title, 1);
}

MNavigationBar::~MNavigationBar() = default;

MButton *MNavigationBar::escapeButton() const
{
    return m_escape;
}

MLabel *MNavigationBar::titleLabel() const
{
    return m_title;
}

void MNavigationBar::setCloseLook(bool close)
{
    m_escape->setProperty("closeLook", close);
    // A glyph only: a screen reader needs its word.
    MAccessible::setName(m_escape, qtTrId(close ? "qtn_comm_close" : "qtn_comm_back"));
    // Setting a dynamic property does not repaint the item, so the new glyph has to be requested.
    m_escape->update();
}

bool MNavigationBar::closeLook() const
{
    // Before the first setCloseLook() the property is unset and reads as false, which gives the
    // arrow.
    return m_escape->property("closeLook").toBool();
}

MToolBar::MToolBar(QGraphicsItem *parent)
    : MStylableWidget(parent)
    , m_layout(new QGraphicsLinearLayout(Qt::Horizontal, this))
{
    m_layout->setContentsMargins(12, 6, 12, 6);
}

MToolBar::~MToolBar() = default;

QGraphicsLinearLayout *MToolBar::buttonLayout() const
{
    return m_layout;
}

const QString MNavigationEscapeButtonView::viewType = QStringLiteral("navigationEscape");

MNavigationEscapeButtonView::MNavigationEscapeButtonView(MButton *controller)
    : MButtonView(controller)
{
}

MNavigationEscapeButtonView::~MNavigationEscapeButtonView() = default;

void MNavigationEscapeButtonView::drawContents(QPainter *painter, const QStyleOptionGraphicsItem *) const
{
    const QRectF r = contentsRect();
    // The glyph is a centred square of half the shorter side: contents of 60x48 give a side of 24
    // and a pen 24 / 8 = 3 wide. Below a side of 16 the pen stays at 2.
    const qreal side = qMin(r.width(), r.height()) * 0.5;
    if (side <= 0)
        return;
    const QRectF glyph(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(style()->color(), qMax<qreal>(2, side / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (controller->property("closeLook").toBool()) {
        painter->drawLine(glyph.topLeft(), glyph.bottomRight());
        painter->drawLine(glyph.topRight(), glyph.bottomLeft());
    } else {
        // Two strokes in one path: the head from top over the left tip to bottom, then a second
        // moveTo so that the shaft starts at the tip without a line from the head's lower end.
        QPainterPath arrow;
        arrow.moveTo(glyph.center().x(), glyph.top());
        arrow.lineTo(glyph.left(), glyph.center().y());
        arrow.lineTo(glyph.center().x(), glyph.bottom());
        arrow.moveTo(glyph.left(), glyph.center().y());
        arrow.lineTo(glyph.right(), glyph.center().y());
        painter->drawPath(arrow);
    }
    painter->restore();
}

M_REGISTER_VIEW_TYPE(MNavigationEscapeButtonView, MButton, "navigationEscape")
