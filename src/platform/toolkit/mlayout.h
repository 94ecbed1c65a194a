#ifndef MLAYOUT_H
#define MLAYOUT_H

#include <QGraphicsLayout>

class MAbstractLayoutPolicy;
class MLayoutAnimation;

// A layout whose placement is done by one of several policies (linear, grid).
// Every item of every policy belongs to the layout; only the items of the
// active policy are shown. Separate landscape and portrait policies follow
// the window's orientation. Right-to-left layout direction mirrors placement.
class MLayout : public QGraphicsLayout
{
public:
    explicit MLayout(QGraphicsLayoutItem *parent = nullptr);
    ~MLayout() override;

    int count() const override;
    QGraphicsLayoutItem *itemAt(int index) const override;
    void removeAt(int index) override;
    void setGeometry(const QRectF &rect) override;
    void invalidate() override;
    void updateGeometry() override;

    int indexOf(const QGraphicsLayoutItem *item) const;
    void removeItem(const QGraphicsLayoutItem *item);

    // The policy used in both orientations.
    void setPolicy(MAbstractLayoutPolicy *policy);
    MAbstractLayoutPolicy *policy() const;
    void setLandscapePolicy(MAbstractLayoutPolicy *policy);
    MAbstractLayoutPolicy *landscapePolicy() const;
    void setPortraitPolicy(MAbstractLayoutPolicy *policy);
    MAbstractLayoutPolicy *portraitPolicy() const;
    QList<MAbstractLayoutPolicy *> registeredPolicies() const;

    // Items move without animation; only null is accepted.
    void setAnimation(MLayoutAnimation *animation);
    MLayoutAnimation *animation() const;

    Qt::LayoutDirection layoutDirection() const;

protected:
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;

private:
    friend class MAbstractLayoutPolicy;
    void addItemFromPolicy(QGraphicsLayoutItem *item);
    void itemRemovedFromPolicy(QGraphicsLayoutItem *item);
    void policyAdded(MAbstractLayoutPolicy *policy);
    void policyDestroyed(MAbstractLayoutPolicy *policy);
    void activatePolicy(MAbstractLayoutPolicy *policy);
    void updateVisibility();
    void setHiddenByParent(bool hidden);
    void setItemShown(QGraphicsLayoutItem *item, bool shown);
    void orientationChanged();
    struct Private;
    Private *const d;
};

// Places the items of a layout. A policy is owned by its layout; creating one
// adds it to the layout (the first one becomes the active one).
class MAbstractLayoutPolicy
{
public:
    explicit MAbstractLayoutPolicy(MLayout *layout);
    virtual ~MAbstractLayoutPolicy();

    MLayout *layout() const;
    int count() const;
    QGraphicsLayoutItem *itemAt(int index) const;
    int indexOf(const QGraphicsLayoutItem *item) const;
    bool contains(const QGraphicsLayoutItem *item) const;
    virtual void removeAt(int index);
    void removeItem(const QGraphicsLayoutItem *item);

    // Margins of this policy; until set, the layout's own are used.
    void setContentsMargins(qreal left, qreal top, qreal right, qreal bottom);
    void getContentsMargins(qreal *left, qreal *top, qreal *right, qreal *bottom) const;
    void unsetContentsMargins();

    virtual void setSpacing(qreal spacing);
    virtual void setHorizontalSpacing(qreal spacing);
    qreal horizontalSpacing() const;
    virtual void setVerticalSpacing(qreal spacing);
    qreal verticalSpacing() const;

    void activate();
    bool isActive() const;

    // Geometry of the items inside `rect` (the layout's rectangle, margins included).
    virtual void relayout(const QRectF &rect) = 0;
    virtual QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const = 0;

protected:
    // Adds `item` at `index` (-1: the end) to this policy and the layout.
    void insertItemToList(int index, QGraphicsLayoutItem *item);
    void invalidatePolicy();
    // The contents rectangle of `rect` after this policy's margins.
    QRectF contentsArea(const QRectF &rect) const;
    QSizeF marginsSize() const;
    bool isRightToLeft() const;
    // Called before the item at `index` leaves the policy's list.
    virtual void itemRemoving(int index);

private:
    friend class MLayout;
    struct Private;
    Private *const d;
};

class MLinearLayoutPolicy : public MAbstractLayoutPolicy
{
public:
    MLinearLayoutPolicy(MLayout *layout, Qt::Orientation orientation);
    ~MLinearLayoutPolicy() override;

    Qt::Orientation orientation() const;
    void setOrientation(Qt::Orientation orientation);
    qreal spacing() const;
    void setSpacing(qreal spacing) override;

    void addItem(QGraphicsLayoutItem *item);
    void addItem(QGraphicsLayoutItem *item, Qt::Alignment alignment);
    void insertItem(int index, QGraphicsLayoutItem *item);
    void insertItem(int index, QGraphicsLayoutItem *item, Qt::Alignment alignment);
    // An empty entry taking `stretch` shares of the spare room; index -1: the end.
    void insertStretch(int index, int stretch = 1);
    void addStretch(int stretch = 1);

    void setStretchFactor(QGraphicsLayoutItem *item, int stretch);
    int stretchFactor(QGraphicsLayoutItem *item) const;
    void setAlignment(QGraphicsLayoutItem *item, Qt::Alignment alignment);
    Qt::Alignment alignment(QGraphicsLayoutItem *item) const;

    void relayout(const QRectF &rect) override;
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;

protected:
    void itemRemoving(int index) override;

private:
    struct Private;
    Private *const d;
};

class MGridLayoutPolicy : public MAbstractLayoutPolicy
{
public:
    explicit MGridLayoutPolicy(MLayout *layout);
    ~MGridLayoutPolicy() override;

    void addItem(QGraphicsLayoutItem *item, int row, int column, int rowSpan = 1, int columnSpan = 1,
                 Qt::Alignment alignment = Qt::Alignment());
    void addItem(QGraphicsLayoutItem *item, int row, int column, Qt::Alignment alignment);

    int rowCount() const;
    int columnCount() const;
    QGraphicsLayoutItem *itemAt(int row, int column) const;
    using MAbstractLayoutPolicy::itemAt;

    void setRowSpacing(qreal spacing) { setVerticalSpacing(spacing); }
    void setColumnSpacing(qreal spacing) { setHorizontalSpacing(spacing); }
    void setRowStretchFactor(int row, int stretch);
    void setColumnStretchFactor(int column, int stretch);
    void setRowMinimumHeight(int row, qreal height);
    void setColumnMinimumWidth(int column, qreal width);
    void setAlignment(QGraphicsLayoutItem *item, Qt::Alignment alignment);
    Qt::Alignment alignment(QGraphicsLayoutItem *item) const;

    void relayout(const QRectF &rect) override;
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;

protected:
    void itemRemoving(int index) override;

private:
    struct Private;
    Private *const d;
};

#endif
