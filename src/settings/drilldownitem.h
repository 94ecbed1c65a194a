#ifndef DRILLDOWNITEM_H
#define DRILLDOWNITEM_H

#include "mlistitem.h"

// A settings row that leads to a page of its own: a title (with an icon in
// the icon-with-title style) and a drill-down arrow. Disabled, it fades its
// arrow and icon.
class DrillDownItem : public MBasicListItem
{
    Q_OBJECT
public:
    explicit DrillDownItem(MBasicListItem::ItemStyle style = SingleTitle, QGraphicsItem *parent = nullptr);
    ~DrillDownItem() override;

    // The arrow, once the layout exists.
    MImageWidget *drillDownImage() const;

protected:
    QGraphicsLayout *createLayout() override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    bool event(QEvent *event) override;

private:
    void applyOpacity(bool enabled);
    void mirrorArrow();

    struct Private;
    Private *const d;
};

#endif
