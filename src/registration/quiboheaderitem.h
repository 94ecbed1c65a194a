#ifndef QUIBOHEADERITEM_H
#define QUIBOHEADERITEM_H

#include "mlistitem.h"
#include "mstylablewidget.h"

class QString;

// The service icon beside a title, at the top of the sign-in, terms and
// registration pages. Always laid out left to right: the icon is a logo.
class QuiboHeaderItem : public MBasicListItem
{
    Q_OBJECT
public:
    explicit QuiboHeaderItem(QGraphicsItem *parent = nullptr);
    ~QuiboHeaderItem() override;

    void setTitleStyleName(const QString &styleName);
};

// The service icon beside a title and a subtitle, at the top of the settings
// pages. Left to right like QuiboHeaderItem.
class QuiboHeaderItemWithSubtitle : public MStylableWidget
{
    Q_OBJECT
public:
    explicit QuiboHeaderItemWithSubtitle(QGraphicsItem *parent = nullptr);
    ~QuiboHeaderItemWithSubtitle() override;

    void setTitle(const QString &text);
    void setSubtitle(const QString &text);

private:
    struct Private;
    Private *const d;
};

#endif
