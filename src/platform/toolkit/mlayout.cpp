/*
 * Arranges items along a line or in a grid, with policies that can be swapped, for instance one
 * per screen orientation. MLayout holds the union of the items of its policies and passes geometry
 * and size requests to the active one; items that the active policy lacks are hidden. A policy
 * reduces its items to tracks of minimum, preferred and maximum size, lets distribute() share out
 * the room, and places the items from left to right, mirroring the result for right-to-left
 * layouts. Widths are settled before heights, because an item's height may depend on its width.
 * Policies register with their layout on construction and sign off on destruction, and an item
 * leaves the layout when its last policy lets go of it.
 */
#include "mlayout.h"

#include "mnamespace.h"

#include <QGraphicsWidget>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

namespace {
const qreal kMaxSize = QWIDGETSIZE_MAX;

// One row or column (or one entry of a linear policy) along the axis being laid out.
struct Track {
    // Sizes keep min <= pref <= max, which axisHints() and gridTracks() see to. distribute()
    // relies on it when it subtracts one from another.
    qreal min = 0;
    qreal pref = 0;
    qreal max = kMaxSize;
    int stretch = 0;
    bool grows = true;
    bool expands = false;
    // False for a grid row or column that no entry covers: it gets size 0 and no spacing.
    bool used = true;
};

// Sizes of `tracks` sharing `available`: spare room goes to stretched tracks,
// else to expanding ones, else to any that grows, each up to its maximum;
// missing room is taken from every track in proportion to what it can give.
std::vector<qreal> distribute(const std::vector<Track> &tracks, qreal available)
{
    const int n = int(tracks.size());
    std::vector<qreal> size(n, 0);
    qreal sumPref = 0;
    for (int i = 0; i < n; ++i) {
        if (!tracks[i].used)
            continue;
        // Everyone starts at the preferred size; the two branches below then add or take away from
        // that.
        size[i] = tracks[i].pref;
        sumPref += tracks[i].pref;
    }
    if (available >= sumPref) {
        qreal extra = available - sumPref;
        bool anyStretch = false, anyExpand = false;
        for (const Track &t : tracks) {
            anyStretch = anyStretch || (t.used && t.stretch > 0);
            anyExpand = anyExpand || (t.used && t.grows && t.expands);
        }
        struct Candidate { int index; qreal weight; qreal cap; };
        std::vector<Candidate> candidates;
        qreal totalWeight = 0;
        for (int i = 0; i < n; ++i) {
            const Track &t = tracks[i];
            if (!t.used)
                continue;
            // The three rules exclude each other. As soon as one track has a stretch factor, those
            // without one stay at their preferred size, even if they could expand.
            qreal w = 0;
            if (anyStretch)
                w = t.stretch > 0 ? t.stretch : 0;
            else if (anyExpand)
                w = (t.grows && t.expands) ? 1 : 0;
            else
                w = t.grows ? 1 : 0;
            const qreal cap = t.max - t.pref;
            if (w <= 0 || cap <= 0)
                continue;
            candidates.push_back({i, w, cap});
            totalWeight += w;
        }
        // Tracks that reach their maximum soonest come first, so what they cannot take is shared
        // among the rest in one pass. With 100 to spare, equal weights and room for 20 and 200,
        // the first gets 20 instead of 50 and the second the remaining 80.
        std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
            return a.cap / a.weight < b.cap / b.weight;
        });
        for (const Candidate &c : candidates) {
            if (extra <= 0 || totalWeight <= 0)
                break;
            const qreal share = extra * c.weight / totalWeight;
            const qreal given = qMin(share, c.cap);
            size[c.index] += given;
            extra -= given;
            totalWeight -= c.weight;
        }
    } else {
        // Preferred sizes 100 and 60, both with minimum 50, in a room of 130 lack 30 and can give
        // 60. Each gives half of its slack, which makes 75 and 55.
        const qreal deficit = sumPref - available;
        qreal capacity = 0;
        for (const Track &t : tracks)
            if (t.used)
                capacity += t.pref - t.min;
        for (int i = 0; i < n; ++i) {
            const Track &t = tracks[i];
            if (!t.used)
                continue;
            // When the slack does not cover the deficit, everyone ends at the minimum and the sum
            // exceeds the room. This case also takes in a capacity of 0, which would otherwise be
            // a divisor.
            size[i] = capacity <= deficit ? t.min : t.pref - (t.pref - t.min) * deficit / capacity;
        }
    }
    return size;
}

struct AxisHints {
    qreal min = 0;
    qreal pref = 0;
    qreal max = kMaxSize;
    bool grows = true;
    bool expands = false;
};

AxisHints axisHints(const QGraphicsLayoutItem *item, Qt::Orientation o, const QSizeF &constraint = QSizeF())
{
    // The constraint may carry a width; the hints then tell the height the item needs at that
    // width.
    const QSizeF mn = item->effectiveSizeHint(Qt::MinimumSize, constraint);
    const QSizeF pf = item->effectiveSizeHint(Qt::PreferredSize, constraint);
    const QSizeF mx = item->effectiveSizeHint(Qt::MaximumSize, constraint);
    const bool h = o == Qt::Horizontal;
    const QSizePolicy::Policy p = h ? item->sizePolicy().horizontalPolicy() : item->sizePolicy().verticalPolicy();
    AxisHints a;
    a.min = qMax<qreal>(0, h ? mn.width() : mn.height());
    a.pref = h ? pf.width() : pf.height();
    a.max = qMin(kMaxSize, h ? mx.width() : mx.height());
    // The policy flags bend the hints step by step: an ignored hint counts as the minimum, an item
    // that may not shrink gets its preferred size as minimum, and one that may not grow gets it as
    // maximum.
    if (p & QSizePolicy::IgnoreFlag)
        a.pref = a.min;
    if (!(p & QSizePolicy::ShrinkFlag))
        a.min = qMax(a.min, a.pref);
    a.grows = p & QSizePolicy::GrowFlag;
    a.expands = p & QSizePolicy::ExpandFlag;
    if (!a.grows)
        a.max = a.pref;
    // Hints may contradict each other. The minimum wins over the maximum, and the preferred size
    // is then forced between the two.
    a.max = qMax(a.max, a.min);
    a.pref = qBound(a.min, a.pref, a.max);
    return a;
}

// Extent of an item inside a cell of `available`: aligned items keep their
// preferred size, others fill the cell as far as they may grow.
qreal extentIn(const AxisHints &a, qreal available, bool aligned)
{
    // The minimum has the last word, so an extent can exceed its cell: an item with minimum 40 in
    // a cell of 30 stays 40.
    const qreal s = aligned ? qMin(a.pref, available) : qMin(a.max, available);
    return qMax(s, a.min);
}

qreal alignedOffset(Qt::Alignment align, Qt::Orientation o, qreal cell, qreal extent)
{
    // An extent of 40 in a cell of 100 starts at 30 when centred and at 60 when aligned right. An
    // extent larger than its cell gives a negative offset for these two and 0 for the leading
    // side.
    if (o == Qt::Horizontal) {
        if (align & Qt::AlignHCenter)
            return (cell - extent) / 2;
        if (align & Qt::AlignRight)
            return cell - extent;
        return 0;
    }
    if (align & Qt::AlignVCenter)
        return (cell - extent) / 2;
    if (align & Qt::AlignBottom)
        return cell - extent;
    return 0;
}

qreal hintOf(const Track &t, Qt::SizeHint which)
{
    switch (which) {
    case Qt::MinimumSize: return t.min;
    case Qt::MaximumSize: return t.max;
    default: return t.pref;
    }
}

qreal hintOf(const AxisHints &a, Qt::SizeHint which)
{
    switch (which) {
    case Qt::MinimumSize: return a.min;
    case Qt::MaximumSize: return a.max;
    default: return a.pref;
    }
}

// Mirrors a rectangle laid out left to right inside `area`.
QRectF mirrored(const QRectF &r, const QRectF &area)
{
    QRectF m = r;
    // In an area from 0 to 200, a rectangle from 10 to 60 moves to 140 to 190: its distance to the
    // left edge becomes the distance to the right one.
    m.moveLeft(area.left() + area.right() - r.right());
    return m;
}
} // namespace

// ---------------------------------------------------------------------------

struct MAbstractLayoutPolicy::Private {
    MLayout *layout = nullptr;
    QList<QGraphicsLayoutItem *> items;
    QSet<const QGraphicsLayoutItem *> members; // the same items, for quick look-ups
    // While false, the layout's own contents margins apply instead of the four values below.
    bool marginsSet = false;
    qreal margins[4] = {0, 0, 0, 0};
    qreal horizontalSpacing = 0;
    qreal verticalSpacing = 0;
};


struct MLayout::Private {
    // Union of the items of the policies, each listed once however many policies share it.
    // `members` holds the same items and has to change with it.
    QList<QGraphicsLayoutItem *> items;
    QSet<const QGraphicsLayoutItem *> members;
    QList<MAbstractLayoutPolicy *> policies;
    // One of `policies` or null. The landscape and portrait policies just name what to activate
    // for an orientation.
    MAbstractLayoutPolicy *active = nullptr;
    MAbstractLayoutPolicy *landscape = nullptr;
    MAbstractLayoutPolicy *portrait = nullptr;
    // Items this layout has hidden itself. Membership decides whether it may show them again, so
    // an item hidden by its owner is left hidden.
    QSet<QGraphicsItem *> hiddenByLayout;
    // Set by an outer layout when its active policy does not contain this one. Items then stay
    // hidden whatever the policy here says.
    bool hiddenByParent = false;
    bool destroying = false;
    std::unique_ptr<QObject> orientationWatcher;
    // Answers of sizeHint() since the last invalidation; computing one may walk through every
    // nested item.
    mutable QHash<QString, QSizeF> hintCache;
};

MLayout::MLayout(QGraphicsLayoutItem *parent)
    : QGraphicsLayout(parent)
    , d(new Private)
{
}

MLayout::~MLayout()
{
    // Tells the policies not to hand their items back one by one. They still remove themselves
    // from d->policies, so the loop runs over a copy.
    d->destroying = true;
    const QList<MAbstractLayoutPolicy *> policies = d->policies;
    qDeleteAll(policies);
    for (QGraphicsLayoutItem *item : qAsConst(d->items)) {
        if (item->parentLayoutItem() != this)
            continue;
        // The parent is cleared before the delete. Otherwise the item's destructor would find this
        // layout as its parent and call removeAt() on the list being iterated.
        item->setParentLayoutItem(nullptr);
        // Nested layouts belong to the layout that holds them.
        if (item->isLayout() && item->ownedByLayout())
            delete item;
    }
    delete d;
}

int MLayout::count() const
{
    return d->items.size();
}

QGraphicsLayoutItem *MLayout::itemAt(int index) const
{
    return d->items.value(index);
}

int MLayout::indexOf(const QGraphicsLayoutItem *item) const
{
    return d->items.indexOf(const_cast<QGraphicsLayoutItem *>(item));
}

void MLayout::removeAt(int index)
{
    if (index < 0 || index >= d->items.size())
        return;
    // Called also from the item's destructor: touch nothing but its pointer.
    QGraphicsLayoutItem *item = d->items.takeAt(index);
    d->members.remove(item);
    for (MAbstractLayoutPolicy *p : qAsConst(d->policies)) {
        if (!p->d->members.contains(item))
            continue;
        const int i = p->indexOf(item);
        // Told before the item leaves the policy's list, since the subclasses look it up by this
        // index to drop their own entry.
        p->itemRemoving(i);
        p->d->items.removeAt(i);
        p->d->members.remove(item);
    }
    if (item->parentLayoutItem() == this)
        item->setParentLayoutItem(nullptr);
    d->hiddenByLayout.remove(item->graphicsItem());
    invalidate();
}

void MLayout::removeItem(const QGraphicsLayoutItem *item)
{
    removeAt(indexOf(item));
}

void MLayout::setGeometry(const QRectF &rect)
{
    // The base class may adjust the size to the minimum and maximum hints, so the policy is given
    // geometry() and not the rectangle passed in.
    QGraphicsLayout::setGeometry(rect);
    if (d->active)
        d->active->relayout(geometry());
}

void MLayout::invalidate()
{
    d->hintCache.clear();
    // Called on the base class by name, which marks its cached hints as stale and nothing more.
    // QGraphicsLayout's own updateGeometry() can lead back to invalidate() and would recurse.
    QGraphicsLayoutItem::updateGeometry();
    QGraphicsLayoutItem *parent = parentLayoutItem();
    if (parent && parent->isLayout()) {
        parent->updateGeometry();
    } else if (parent && parent->graphicsItem() && parent->graphicsItem()->isWidget()) {
        // The widget's own size follows ours.
        static_cast<QGraphicsWidget *>(parent->graphicsItem())->QGraphicsLayoutItem::updateGeometry();
    }
    QGraphicsLayout::invalidate();
}

void MLayout::updateGeometry()
{
    d->hintCache.clear();
    QGraphicsLayout::updateGeometry();
}

QSizeF MLayout::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    // A preferred size for width 200 and free height is stored as "1:200:-1".
    const QString key = QStringLiteral("%1:%2:%3").arg(int(which)).arg(constraint.width()).arg(constraint.height());
    auto it = d->hintCache.constFind(key);
    if (it != d->hintCache.constEnd())
        return *it;
    QSizeF s;
    if (d->active) {
        s = d->active->sizeHint(which, constraint);
    } else {
        qreal l, t, r, b;
        getContentsMargins(&l, &t, &r, &b);
        s = which == Qt::MaximumSize ? QSizeF(kMaxSize, kMaxSize) : QSizeF(l + r, t + b);
    }
    d->hintCache.insert(key, s);
    return s;
}

void MLayout::setPolicy(MAbstractLayoutPolicy *policy)
{
    // Using the policy for both orientations means that a later turn of the screen selects the
    // same one again.
    d->landscape = policy;
    d->portrait = policy;
    activatePolicy(policy);
}

MAbstractLayoutPolicy *MLayout::policy() const
{
    return d->active;
}

void MLayout::setLandscapePolicy(MAbstractLayoutPolicy *policy)
{
    d->landscape = policy;
    orientationChanged();
}

MAbstractLayoutPolicy *MLayout::landscapePolicy() const
{
    return d->landscape;
}

void MLayout::setPortraitPolicy(MAbstractLayoutPolicy *policy)
{
    d->portrait = policy;
    orientationChanged();
}

MAbstractLayoutPolicy *MLayout::portraitPolicy() const
{
    return d->portrait;
}

QList<MAbstractLayoutPolicy *> MLayout::registeredPolicies() const
{
    return d->policies;
}

void MLayout::setAnimation(MLayoutAnimation *)
{
}

MLayoutAnimation *MLayout::animation() const
{
    return nullptr;
}

Qt::LayoutDirection MLayout::layoutDirection() const
{
    // Nested layouts have no direction of their own, so the search climbs to the widget that holds
    // the outermost one. A layout not yet set on a widget follows the application.
    const QGraphicsLayoutItem *item = this;
    while (item && item->isLayout())
        item = item->parentLayoutItem();
    if (item && item->graphicsItem() && item->graphicsItem()->isWidget())
        return static_cast<const QGraphicsWidget *>(item->graphicsItem())->layoutDirection();
    return QGuiApplication::layoutDirection();
}

void MLayout::orientationChanged()
{
    if (!d->orientationWatcher) {
        // MLayout is no QObject, so this helper serves as the context of the connection. It is
        // destroyed with the private data and takes the connection with it. Layouts that never set
        // a policy for one orientation never listen.
        d->orientationWatcher.reset(new QObject);
        QObject::connect(MOrientationTracker::instance(), &MOrientationTracker::orientationChanged,
                         d->orientationWatcher.get(), [this] { orientationChanged(); });
    }
    const bool landscape = MOrientationTracker::instance()->orientation() == M::Landscape;
    // If nothing is set for this orientation, the current policy simply stays active.
    MAbstractLayoutPolicy *wanted = landscape ? d->landscape : d->portrait;
    if (wanted)
        activatePolicy(wanted);
}

void MLayout::activatePolicy(MAbstractLayoutPolicy *policy)
{
    // A policy made for another layout is refused, as its items belong there. Activating the
    // current one again costs no new layout pass.
    if (policy == d->active || (policy && policy->layout() != this))
        return;
    d->active = policy;
    updateVisibility();
    invalidate();
}

void MLayout::setItemShown(QGraphicsLayoutItem *item, bool shown)
{
    if (item->isLayout()) {
        if (MLayout *nested = dynamic_cast<MLayout *>(item)) {
            // The nested layout gets a flag instead of direct orders for its items, because its
            // own active policy decides which of them appear once it is shown again.
            nested->setHiddenByParent(!shown);
            return;
        }
        // Other kinds of layout know no such flag, so their items are hidden one by one and
        // recorded in this layout.
        auto *layout = static_cast<QGraphicsLayout *>(item);
        for (int i = 0; i < layout->count(); ++i)
            setItemShown(layout->itemAt(i), shown);
        return;
    }
    QGraphicsItem *g = item->graphicsItem();
    if (!g)
        return;
    if (!shown) {
        // Only what we hid is shown again: the owner's own hiding stands.
        if (g->isVisible()) {
            g->setVisible(false);
            d->hiddenByLayout.insert(g);
        }
    } else if (d->hiddenByLayout.remove(g)) {
        g->setVisible(true);
    }
}

void MLayout::updateVisibility()
{
    for (QGraphicsLayoutItem *item : qAsConst(d->items)) {
        // An item shows if the active policy contains it and no outer layout hides this one.
        // Without an active policy everything is hidden.
        const bool shown = !d->hiddenByParent && d->active && d->active->d->members.contains(item);
        setItemShown(item, shown);
    }
}

void MLayout::setHiddenByParent(bool hidden)
{
    if (d->hiddenByParent == hidden)
        return;
    d->hiddenByParent = hidden;
    updateVisibility();
}

void MLayout::addItemFromPolicy(QGraphicsLayoutItem *item)
{
    // The item may be here already through another policy; it is adopted once and then shared.
    if (!d->members.contains(item)) {
        d->items.append(item);
        d->members.insert(item);
        addChildLayoutItem(item);
    }
    // Covers the item of an inactive policy too, which is hidden as soon as it is added. The
    // caller has to have entered it in the policy's members before.
    setItemShown(item, !d->hiddenByParent && d->active && d->active->d->members.contains(item));
    invalidate();
}

void MLayout::itemRemovedFromPolicy(QGraphicsLayoutItem *item)
{
    // The caller has already taken the item out of its own policy, so a hit here means that
    // another one still needs it. It then stays in the layout, shown or hidden by the active
    // policy.
    for (MAbstractLayoutPolicy *p : qAsConst(d->policies))
        if (p->d->members.contains(item)) {
            setItemShown(item, !d->hiddenByParent && d->active && d->active->d->members.contains(item));
            invalidate();
            return;
        }
    // In no policy any more: the item leaves the layout, as it was.
    setItemShown(item, true);
    const int index = d->items.indexOf(item);
    if (index >= 0) {
        d->items.removeAt(index);
        d->members.remove(item);
        if (item->parentLayoutItem() == this)
            item->setParentLayoutItem(nullptr);
    }
    invalidate();
}

void MLayout::policyAdded(MAbstractLayoutPolicy *policy)
{
    d->policies.append(policy);
    // The first policy of a layout becomes active without being asked; later ones wait for
    // activate() or for an orientation. This runs from the base constructor, before the derived
    // part of the policy exists.
    if (!d->active)
        activatePolicy(policy);
}

void MLayout::policyDestroyed(MAbstractLayoutPolicy *policy)
{
    d->policies.removeAll(policy);
    if (d->destroying)
        return;
    if (d->landscape == policy)
        d->landscape = nullptr;
    if (d->portrait == policy)
        d->portrait = nullptr;
    if (d->active == policy) {
        // Cleared first, as the object is going away and must not be looked at any more. The
        // oldest policy left takes over, whichever orientation it was meant for; with none left
        // the layout has no active policy.
        d->active = nullptr;
        activatePolicy(d->policies.value(0));
    }
}

// ---------------------------------------------------------------------------


MAbstractLayoutPolicy::MAbstractLayoutPolicy(MLayout *layout)
    : d(new Private)
{
    d->layout = layout;
    if (layout)
        layout->policyAdded(this);
}

MAbstractLayoutPolicy::~MAbstractLayoutPolicy()
{
    if (d->layout) {
        // The lists are emptied before the items are handed back, so that the layout's search no
        // longer finds them here. itemRemoving() is not called, since the derived class has
        // already freed its entries.
        const QList<QGraphicsLayoutItem *> items = d->items;
        d->items.clear();
        d->members.clear();
        if (!d->layout->d->destroying)
            for (QGraphicsLayoutItem *item : items)
                d->layout->itemRemovedFromPolicy(item);
        d->layout->policyDestroyed(this);
    }
    delete d;
}

MLayout *MAbstractLayoutPolicy::layout() const { return d->layout; }
int MAbstractLayoutPolicy::count() const { return d->items.size(); }
QGraphicsLayoutItem *MAbstractLayoutPolicy::itemAt(int index) const { return d->items.value(index); }
bool MAbstractLayoutPolicy::contains(const QGraphicsLayoutItem *item) const
{
    return d->members.contains(item);
}

int MAbstractLayoutPolicy::indexOf(const QGraphicsLayoutItem *item) const
{
    return d->items.indexOf(const_cast<QGraphicsLayoutItem *>(item));
}

void MAbstractLayoutPolicy::removeAt(int index)
{
    if (index < 0 || index >= d->items.size())
        return;
    // Comes before the list changes, because the index is valid for the subclass just until then.
    itemRemoving(index);
    QGraphicsLayoutItem *item = d->items.takeAt(index);
    d->members.remove(item);
    if (d->layout)
        d->layout->itemRemovedFromPolicy(item);
}

void MAbstractLayoutPolicy::removeItem(const QGraphicsLayoutItem *item)
{
    removeAt(indexOf(item));
}

void MAbstractLayoutPolicy::itemRemoving(int) {}

void MAbstractLayoutPolicy::insertItemToList(int index, QGraphicsLayoutItem *item)
{
    // Null, the layout itself and an item already present are ignored without notice.
    if (!item || item == d->layout || d->members.contains(item))
        return;
    // Any index out of range, -1 included, appends.
    if (index < 0 || index > d->items.size())
        index = d->items.size();
    d->items.insert(index, item);
    // Needed before addItemFromPolicy(), which reads the members to decide whether the item is
    // shown.
    d->members.insert(item);
    if (d->layout)
        d->layout->addItemFromPolicy(item);
}

void MAbstractLayoutPolicy::invalidatePolicy()
{
    // Changes to an inactive policy cost nothing now; activatePolicy() invalidates the layout when
    // the policy takes over.
    if (d->layout && isActive())
        d->layout->invalidate();
}

void MAbstractLayoutPolicy::setContentsMargins(qreal left, qreal top, qreal right, qreal bottom)
{
    d->marginsSet = true;
    d->margins[0] = left;
    d->margins[1] = top;
    d->margins[2] = right;
    d->margins[3] = bottom;
    invalidatePolicy();
}

void MAbstractLayoutPolicy::unsetContentsMargins()
{
    d->marginsSet = false;
    invalidatePolicy();
}

void MAbstractLayoutPolicy::getContentsMargins(qreal *left, qreal *top, qreal *right, qreal *bottom) const
{
    qreal m[4] = {d->margins[0], d->margins[1], d->margins[2], d->margins[3]};
    if (!d->marginsSet && d->layout)
        d->layout->getContentsMargins(&m[0], &m[1], &m[2], &m[3]);
    if (left) *left = m[0];
    if (top) *top = m[1];
    if (right) *right = m[2];
    if (bottom) *bottom = m[3];
}

QRectF MAbstractLayoutPolicy::contentsArea(const QRectF &rect) const
{
    // Margins of 10 on the left and 30 on the right turn a rectangle from 0 to 200 into 10 to 170,
    // or into 30 to 190 when the layout runs right to left.
    qreal l, t, r, b;
    getContentsMargins(&l, &t, &r, &b);
    // Margins mirror with the layout.
    if (isRightToLeft())
        std::swap(l, r);
    return rect.adjusted(l, t, -r, -b);
}

QSizeF MAbstractLayoutPolicy::marginsSize() const
{
    qreal l, t, r, b;
    getContentsMargins(&l, &t, &r, &b);
    return QSizeF(l + r, t + b);
}

bool MAbstractLayoutPolicy::isRightToLeft() const
{
    return d->layout && d->layout->layoutDirection() == Qt::RightToLeft;
}

void MAbstractLayoutPolicy::setSpacing(qreal spacing)
{
    d->horizontalSpacing = spacing;
    d->verticalSpacing = spacing;
    invalidatePolicy();
}

void MAbstractLayoutPolicy::setHorizontalSpacing(qreal spacing)
{
    d->horizontalSpacing = spacing;
    invalidatePolicy();
}

qreal MAbstractLayoutPolicy::horizontalSpacing() const { return d->horizontalSpacing; }

void MAbstractLayoutPolicy::setVerticalSpacing(qreal spacing)
{
    d->verticalSpacing = spacing;
    invalidatePolicy();
}

qreal MAbstractLayoutPolicy::verticalSpacing() const { return d->verticalSpacing; }

void MAbstractLayoutPolicy::activate()
{
    if (d->layout)
        d->layout->activatePolicy(this);
}

bool MAbstractLayoutPolicy::isActive() const
{
    return d->layout && d->layout->policy() == this;
}

// ---------------------------------------------------------------------------

namespace {
// Stretches have their place among the items here but not in the base class's item list, so an
// index into one is not an index into the other.
struct LinearEntry {
    QGraphicsLayoutItem *item = nullptr; // null: a stretch
    int stretch = 0;
    Qt::Alignment alignment;
};
} // namespace

struct MLinearLayoutPolicy::Private {
    Qt::Orientation orientation;
    QList<LinearEntry> entries;
};

MLinearLayoutPolicy::MLinearLayoutPolicy(MLayout *layout, Qt::Orientation orientation)
    : MAbstractLayoutPolicy(layout)
    , d(new Private{orientation, {}})
{
}

MLinearLayoutPolicy::~MLinearLayoutPolicy()
{
    delete d;
}

Qt::Orientation MLinearLayoutPolicy::orientation() const { return d->orientation; }

void MLinearLayoutPolicy::setOrientation(Qt::Orientation orientation)
{
    d->orientation = orientation;
    invalidatePolicy();
}

qreal MLinearLayoutPolicy::spacing() const
{
    return d->orientation == Qt::Horizontal ? horizontalSpacing() : verticalSpacing();
}

void MLinearLayoutPolicy::setSpacing(qreal spacing)
{
    MAbstractLayoutPolicy::setSpacing(spacing);
}

void MLinearLayoutPolicy::addItem(QGraphicsLayoutItem *item)
{
    insertItem(-1, item, Qt::Alignment());
}

void MLinearLayoutPolicy::addItem(QGraphicsLayoutItem *item, Qt::Alignment alignment)
{
    insertItem(-1, item, alignment);
}

void MLinearLayoutPolicy::insertItem(int index, QGraphicsLayoutItem *item)
{
    insertItem(index, item, Qt::Alignment());
}

void MLinearLayoutPolicy::insertItem(int index, QGraphicsLayoutItem *item, Qt::Alignment alignment)
{
    // A repeat has to be caught here: the base class would refuse the item, but by then a second
    // entry for it would exist.
    if (!item || contains(item))
        return;
    if (index < 0 || index > d->entries.size())
        index = d->entries.size();
    // The index counts stretches; the item list does not.
    int listIndex = count();
    // With the entries A, a stretch and B, inserting at 2 counts A alone, and the item goes to
    // position 1 of the item list, between A and B.
    if (index < d->entries.size()) {
        listIndex = 0;
        for (int i = 0; i < index; ++i)
            if (d->entries.at(i).item)
                ++listIndex;
    }
    LinearEntry e;
    e.item = item;
    e.alignment = alignment;
    d->entries.insert(index, e);
    insertItemToList(listIndex, item);
    invalidatePolicy();
}

void MLinearLayoutPolicy::insertStretch(int index, int stretch)
{
    if (index < 0 || index > d->entries.size())
        index = d->entries.size();
    LinearEntry e;
    // A stretch of 0 still takes spare room, but just when nothing else in the line has a stretch
    // factor or expands.
    e.stretch = qMax(0, stretch);
    d->entries.insert(index, e);
    invalidatePolicy();
}

void MLinearLayoutPolicy::addStretch(int stretch)
{
    insertStretch(-1, stretch);
}

void MLinearLayoutPolicy::setStretchFactor(QGraphicsLayoutItem *item, int stretch)
{
    for (LinearEntry &e : d->entries)
        if (e.item && e.item == item) {
            e.stretch = qMax(0, stretch);
            invalidatePolicy();
            return;
        }
}

int MLinearLayoutPolicy::stretchFactor(QGraphicsLayoutItem *item) const
{
    for (const LinearEntry &e : qAsConst(d->entries))
        if (e.item && e.item == item)
            return e.stretch;
    return 0;
}

void MLinearLayoutPolicy::setAlignment(QGraphicsLayoutItem *item, Qt::Alignment alignment)
{
    for (LinearEntry &e : d->entries)
        if (e.item && e.item == item) {
            e.alignment = alignment;
            invalidatePolicy();
            return;
        }
}

Qt::Alignment MLinearLayoutPolicy::alignment(QGraphicsLayoutItem *item) const
{
    for (const LinearEntry &e : qAsConst(d->entries))
        if (e.item && e.item == item)
            return e.alignment;
    return Qt::Alignment();
}

void MLinearLayoutPolicy::itemRemoving(int index)
{
    // The index refers to the item list, so the entry is found by its item; stretches, with their
    // null item, are passed over.
    QGraphicsLayoutItem *item = itemAt(index);
    for (int i = 0; i < d->entries.size(); ++i)
        if (d->entries.at(i).item == item) {
            d->entries.removeAt(i);
            break;
        }
}

namespace {
// Spacing goes between two neighbouring items, never around a stretch.
qreal spacingTotal(const QList<LinearEntry> &entries, qreal spacing)
{
    qreal total = 0;
    // For A, B, a stretch and C with spacing 10 the total is 10, for the gap between A and B.
    // relayout() applies the same rule when it places the items.
    for (int i = 1; i < entries.size(); ++i)
        if (entries.at(i).item && entries.at(i - 1).item)
            total += spacing;
    return total;
}

bool alignedAlong(Qt::Alignment a, Qt::Orientation o)
{
    return o == Qt::Horizontal ? bool(a & Qt::AlignHorizontal_Mask) : bool(a & Qt::AlignVertical_Mask);
}

Qt::Orientation other(Qt::Orientation o)
{
    return o == Qt::Horizontal ? Qt::Vertical : Qt::Horizontal;
}

QSizeF constraintFor(Qt::Orientation crossAxis, qreal crossExtent)
{
    // Only a width is ever passed down: heights follow widths.
    return crossAxis == Qt::Horizontal ? QSizeF(crossExtent, -1) : QSizeF();
}
} // namespace

void MLinearLayoutPolicy::relayout(const QRectF &rect)
{
    const QRectF area = contentsArea(rect);
    const Qt::Orientation main = d->orientation;
    const Qt::Orientation cross = other(main);
    const qreal mainAvail = main == Qt::Horizontal ? area.width() : area.height();
    const qreal crossAvail = cross == Qt::Horizontal ? area.width() : area.height();
    const int n = d->entries.size();
    const qreal space = spacing();
    std::vector<Track> tracks(n);
    std::vector<qreal> crossExtent(n, 0);
    std::vector<AxisHints> crossHints(n);

    if (main == Qt::Vertical) {
        // Widths first; heights may depend on them.
        for (int i = 0; i < n; ++i) {
            const LinearEntry &e = d->entries.at(i);
            if (!e.item) {
                tracks[i].pref = 0;
                tracks[i].stretch = e.stretch;
                continue;
            }
            crossHints[i] = axisHints(e.item, cross);
            // The width an item will really get, which may be less than the area if it is aligned
            // or limited by its maximum. Its height is then asked for at exactly this width.
            crossExtent[i] = extentIn(crossHints[i], crossAvail, alignedAlong(e.alignment, cross));
            const AxisHints m = axisHints(e.item, main, constraintFor(cross, crossExtent[i]));
            tracks[i] = Track{m.min, m.pref, m.max, e.stretch, m.grows, m.expands, true};
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const LinearEntry &e = d->entries.at(i);
            if (!e.item) {
                tracks[i].pref = 0;
                tracks[i].stretch = e.stretch;
                continue;
            }
            const AxisHints m = axisHints(e.item, main);
            tracks[i] = Track{m.min, m.pref, m.max, e.stretch, m.grows, m.expands, true};
        }
    }
    // Spacing is fixed, so it is taken off first and the tracks share what is left.
    const std::vector<qreal> sizes = distribute(tracks, mainAvail - spacingTotal(d->entries, space));
    if (main == Qt::Horizontal) {
        for (int i = 0; i < n; ++i) {
            const LinearEntry &e = d->entries.at(i);
            if (!e.item)
                continue;
            // With the widths shared out, each item is asked how high it becomes at its own width.
            crossHints[i] = axisHints(e.item, cross, constraintFor(main, sizes[i]));
            crossExtent[i] = extentIn(crossHints[i], crossAvail, alignedAlong(e.alignment, cross));
        }
    }

    const bool rtl = isRightToLeft();
    // Positions run from left to right whatever the direction. With sizes 50 and 30 and spacing
    // 10, items start at 0 and 60; mirrored in an area of 100 they start at 50 and 10.
    qreal pos = main == Qt::Horizontal ? area.left() : area.top();
    for (int i = 0; i < n; ++i) {
        const LinearEntry &e = d->entries.at(i);
        if (i > 0 && e.item && d->entries.at(i - 1).item)
            pos += space;
        if (e.item) {
            QRectF r;
            const qreal crossOffset = alignedOffset(e.alignment, cross, crossAvail, crossExtent[i]);
            if (main == Qt::Horizontal)
                r = QRectF(pos, area.top() + crossOffset, sizes[i], crossExtent[i]);
            else
                r = QRectF(area.left() + crossOffset, pos, crossExtent[i], sizes[i]);
            // Mirroring covers alignment as well: in a right-to-left column, an item aligned left
            // ends at the right edge.
            e.item->setGeometry(rtl ? mirrored(r, area) : r);
        }
        pos += sizes[i];
    }
}

QSizeF MLinearLayoutPolicy::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    const QSizeF margins = marginsSize();
    const Qt::Orientation main = d->orientation;
    const Qt::Orientation cross = other(main);
    const int n = d->entries.size();
    qreal mainTotal = 0;
    qreal crossMax = 0;
    bool anyStretch = false;
    if (main == Qt::Vertical) {
        // The constraint includes the margins, the items see what lies between them. A negative
        // width means that nothing was given, and heights are then asked for without a constraint.
        const qreal crossAvail = constraint.width() >= 0 ? constraint.width() - margins.width() : -1;
        for (int i = 0; i < n; ++i) {
            const LinearEntry &e = d->entries.at(i);
            if (!e.item) {
                anyStretch = anyStretch || e.stretch > 0;
                continue;
            }
            const AxisHints c = axisHints(e.item, cross);
            // Across the line the largest hint counts, along it the hints add up.
            crossMax = qMax(crossMax, hintOf(c, which));
            QSizeF itemConstraint;
            if (crossAvail >= 0)
                itemConstraint = constraintFor(cross, extentIn(c, crossAvail, alignedAlong(e.alignment, cross)));
            mainTotal += hintOf(axisHints(e.item, main, itemConstraint), which);
        }
    } else {
        std::vector<Track> tracks(n);
        for (int i = 0; i < n; ++i) {
            const LinearEntry &e = d->entries.at(i);
            if (!e.item) {
                tracks[i].stretch = e.stretch;
                anyStretch = anyStretch || e.stretch > 0;
                continue;
            }
            const AxisHints m = axisHints(e.item, main);
            tracks[i] = Track{m.min, m.pref, m.max, e.stretch, m.grows, m.expands, true};
            mainTotal += hintOf(m, which);
        }
        std::vector<qreal> widths;
        // Runs the same distribution as relayout(), so the height reported for a width is the one
        // that the items need once they are placed in it.
        if (constraint.width() >= 0)
            widths = distribute(tracks, constraint.width() - margins.width() - spacingTotal(d->entries, spacing()));
        for (int i = 0; i < n; ++i) {
            const LinearEntry &e = d->entries.at(i);
            if (!e.item)
                continue;
            const QSizeF itemConstraint = widths.empty() ? QSizeF() : constraintFor(main, widths[i]);
            crossMax = qMax(crossMax, hintOf(axisHints(e.item, cross, itemConstraint), which));
        }
    }
    mainTotal += spacingTotal(d->entries, spacing());
    // A stretch can fill any amount of room, so it lifts the limit that the sum of the items would
    // set.
    if (which == Qt::MaximumSize && anyStretch)
        mainTotal = kMaxSize;
    QSizeF s = main == Qt::Horizontal ? QSizeF(mainTotal, crossMax) : QSizeF(crossMax, mainTotal);
    s += margins;
    // Several unlimited items add up to more than a widget may measure, so the sum is cut back to
    // that limit.
    if (which == Qt::MaximumSize)
        s = s.boundedTo(QSizeF(kMaxSize, kMaxSize));
    return s;
}

// ---------------------------------------------------------------------------

namespace {
struct GridEntry {
    QGraphicsLayoutItem *item = nullptr;
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    Qt::Alignment alignment;
};

// Tracks of one axis from the entries' hints along it (`hints[i]` for entry i).
std::vector<Track> gridTracks(const QList<GridEntry> &entries, const std::vector<AxisHints> &hints, Qt::Orientation o,
                          int count, const QHash<int, int> &stretch, const QHash<int, qreal> &minimum, qreal spacing)
{
    // `count` has to cover the last row or column of every entry, which rows() and columns()
    // guarantee; the loops below index by it unchecked.
    std::vector<Track> t(count);
    std::vector<bool> anyGrow(count, false);
    // Starts from nothing, so that the largest hint and the most willing item in a track decide,
    // and a track without entries stays unused.
    for (Track &track : t) {
        track.used = false;
        track.max = 0;
        track.grows = false;
    }
    auto first = [o](const GridEntry &e) { return o == Qt::Horizontal ? e.column : e.row; };
    auto span = [o](const GridEntry &e) { return o == Qt::Horizontal ? e.columnSpan : e.rowSpan; };
    for (int i = 0; i < entries.size(); ++i) {
        const GridEntry &e = entries.at(i);
        for (int k = first(e); k < first(e) + span(e); ++k)
            t[k].used = true;
        // Spanning items wait until the single cells have set their tracks, so that they add just
        // what is still missing.
        if (span(e) != 1)
            continue;
        Track &track = t[first(e)];
        track.min = qMax(track.min, hints[i].min);
        track.pref = qMax(track.pref, hints[i].pref);
        track.max = qMax(track.max, hints[i].max);
        track.grows = track.grows || hints[i].grows;
        track.expands = track.expands || hints[i].expands;
        anyGrow[first(e)] = true;
    }
    for (int k = 0; k < count; ++k) {
        Track &track = t[k];
        if (!anyGrow[k]) {
            // Reached only by spanning items: free to take their extra room.
            track.grows = true;
            track.max = kMaxSize;
        }
        if (!track.grows)
            track.max = track.pref;
        // A minimum set by the user can raise the other two sizes but not lower them. On a track
        // without entries it has no effect, as unused tracks are skipped everywhere.
        track.min = qMax(track.min, minimum.value(k, 0));
        track.pref = qMax(track.pref, track.min);
        track.max = qMax(track.max, track.pref);
        track.stretch = stretch.value(k, 0);
    }
    // Spanning items spread what their tracks lack evenly over them.
    for (int i = 0; i < entries.size(); ++i) {
        const GridEntry &e = entries.at(i);
        const int s = span(e);
        if (s <= 1)
            continue;
        // The spacing inside the span helps to hold the item. With minimums 20 and 30, spacing 10
        // and an item needing 90, 30 is missing, so the tracks become 35 and 45. Entries are
        // handled in the order they were added, and later ones count what earlier ones have
        // raised.
        qreal haveMin = spacing * (s - 1), havePref = spacing * (s - 1);
        for (int k = first(e); k < first(e) + s; ++k) {
            haveMin += t[k].min;
            havePref += t[k].pref;
        }
        const qreal addMin = qMax<qreal>(0, hints[i].min - haveMin) / s;
        const qreal addPref = qMax<qreal>(0, hints[i].pref - havePref) / s;
        for (int k = first(e); k < first(e) + s; ++k) {
            t[k].min += addMin;
            t[k].pref = qMax(t[k].pref + addPref, t[k].min);
            t[k].max = qMax(t[k].max, t[k].pref);
        }
    }
    return t;
}

qreal spacingOf(const std::vector<Track> &tracks, qreal spacing)
{
    // Empty rows and columns take no spacing: with columns 0 and 3 in use there is one gap, not
    // three.
    int used = 0;
    for (const Track &t : tracks)
        used += t.used ? 1 : 0;
    return used > 1 ? spacing * (used - 1) : 0;
}

// Start of each track and the extent of a span of them.
std::vector<qreal> positions(const std::vector<Track> &tracks, const std::vector<qreal> &sizes, qreal start, qreal spacing)
{
    std::vector<qreal> pos(tracks.size() + 1);
    qreal p = start;
    bool seen = false;
    // Sizes 50, 0 and 30 with the middle track unused and spacing 10 start at 0, 50 and 60; the
    // extra last element holds the end, 90.
    for (int k = 0; k < int(tracks.size()); ++k) {
        if (tracks[k].used && seen)
            p += spacing;
        seen = seen || tracks[k].used;
        pos[k] = p;
        p += sizes[k];
    }
    pos[tracks.size()] = p;
    return pos;
}

qreal spanExtent(const std::vector<qreal> &pos, const std::vector<qreal> &sizes, int first, int span)
{
    // Measured from the start of the first track to the end of the last, so the spacing in between
    // belongs to the item.
    return pos[first + span - 1] + sizes[first + span - 1] - pos[first];
}
} // namespace

struct MGridLayoutPolicy::Private {
    QList<GridEntry> entries;
    QHash<int, int> rowStretch;
    QHash<int, int> columnStretch;
    QHash<int, qreal> rowMinimum;
    QHash<int, qreal> columnMinimum;

    // The grid has no fixed size; it reaches as far as the entries do and shrinks again when they
    // are removed.
    int rows() const
    {
        int r = 0;
        for (const GridEntry &e : entries)
            r = qMax(r, e.row + e.rowSpan);
        return r;
    }
    int columns() const
    {
        int c = 0;
        for (const GridEntry &e : entries)
            c = qMax(c, e.column + e.columnSpan);
        return c;
    }

    // Column tracks and, for a given width, their sizes.
    std::vector<Track> columnTracks(qreal spacing) const
    {
        std::vector<AxisHints> hints(entries.size());
        for (int i = 0; i < entries.size(); ++i)
            hints[i] = axisHints(entries.at(i).item, Qt::Horizontal);
        return gridTracks(entries, hints, Qt::Horizontal, columns(), columnStretch, columnMinimum, spacing);
    }
    // Row hints of each entry when its cell is as wide as `cellWidths[i]` (or unconstrained).
    std::vector<AxisHints> rowHints(const std::vector<qreal> &itemWidths) const
    {
        std::vector<AxisHints> hints(entries.size());
        for (int i = 0; i < entries.size(); ++i)
            hints[i] = axisHints(entries.at(i).item, Qt::Vertical,
                                 itemWidths.empty() ? QSizeF() : QSizeF(itemWidths[i], -1));
        return hints;
    }
    // Gives the width of each item, not of its cell: an aligned or limited item can be narrower,
    // and its height has to be asked for at the width it really gets.
    std::vector<qreal> itemWidths(const std::vector<Track> &columns, const std::vector<qreal> &sizes, qreal spacing) const
    {
        const std::vector<qreal> pos = positions(columns, sizes, 0, spacing);
        std::vector<qreal> widths(entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            const GridEntry &e = entries.at(i);
            const qreal cell = spanExtent(pos, sizes, e.column, e.columnSpan);
            widths[i] = extentIn(axisHints(e.item, Qt::Horizontal), cell, alignedAlong(e.alignment, Qt::Horizontal));
        }
        return widths;
    }
};

MGridLayoutPolicy::MGridLayoutPolicy(MLayout *layout)
    : MAbstractLayoutPolicy(layout)
    , d(new Private)
{
}

MGridLayoutPolicy::~MGridLayoutPolicy()
{
    delete d;
}

void MGridLayoutPolicy::addItem(QGraphicsLayoutItem *item, int row, int column, int rowSpan, int columnSpan,
                                Qt::Alignment alignment)
{
    // Bad positions and spans are refused, since the track code uses them as indexes without
    // another check. Cells may overlap.
    if (!item || contains(item) || row < 0 || column < 0 || rowSpan < 1 || columnSpan < 1)
        return;
    GridEntry e;
    e.item = item;
    e.row = row;
    e.column = column;
    e.rowSpan = rowSpan;
    e.columnSpan = columnSpan;
    e.alignment = alignment;
    d->entries.append(e);
    insertItemToList(-1, item);
    invalidatePolicy();
}

void MGridLayoutPolicy::addItem(QGraphicsLayoutItem *item, int row, int column, Qt::Alignment alignment)
{
    addItem(item, row, column, 1, 1, alignment);
}

int MGridLayoutPolicy::rowCount() const { return d->rows(); }
int MGridLayoutPolicy::columnCount() const { return d->columns(); }

QGraphicsLayoutItem *MGridLayoutPolicy::itemAt(int row, int column) const
{
    // Any cell of a span finds the item; where entries overlap, the one added first is returned.
    for (const GridEntry &e : qAsConst(d->entries))
        if (row >= e.row && row < e.row + e.rowSpan && column >= e.column && column < e.column + e.columnSpan)
            return e.item;
    return nullptr;
}

void MGridLayoutPolicy::setRowStretchFactor(int row, int stretch)
{
    // Kept by row number apart from the entries, so a factor can be set before the row has any
    // items and outlasts their removal.
    d->rowStretch.insert(row, stretch);
    invalidatePolicy();
}

void MGridLayoutPolicy::setColumnStretchFactor(int column, int stretch)
{
    d->columnStretch.insert(column, stretch);
    invalidatePolicy();
}

void MGridLayoutPolicy::setRowMinimumHeight(int row, qreal height)
{
    d->rowMinimum.insert(row, height);
    invalidatePolicy();
}

void MGridLayoutPolicy::setColumnMinimumWidth(int column, qreal width)
{
    d->columnMinimum.insert(column, width);
    invalidatePolicy();
}

void MGridLayoutPolicy::setAlignment(QGraphicsLayoutItem *item, Qt::Alignment alignment)
{
    for (GridEntry &e : d->entries)
        if (e.item == item) {
            e.alignment = alignment;
            invalidatePolicy();
            return;
        }
}

Qt::Alignment MGridLayoutPolicy::alignment(QGraphicsLayoutItem *item) const
{
    for (const GridEntry &e : qAsConst(d->entries))
        if (e.item == item)
            return e.alignment;
    return Qt::Alignment();
}

void MGridLayoutPolicy::itemRemoving(int index)
{
    // Has to run while the item is still in the base list, as removeAt() ensures.
    QGraphicsLayoutItem *item = itemAt(index);
    for (int i = 0; i < d->entries.size(); ++i)
        if (d->entries.at(i).item == item) {
            d->entries.removeAt(i);
            break;
        }
}

void MGridLayoutPolicy::relayout(const QRectF &rect)
{
    if (d->entries.isEmpty())
        return;
    const QRectF area = contentsArea(rect);
    const qreal hs = horizontalSpacing(), vs = verticalSpacing();
    // The order is fixed: column sizes give the item widths, these give the height hints, and the
    // row sizes follow from those. Rows computed earlier would not know how high wrapped text
    // becomes.
    const std::vector<Track> columns = d->columnTracks(hs);
    const std::vector<qreal> widths = distribute(columns, area.width() - spacingOf(columns, hs));
    const std::vector<qreal> itemWidths = d->itemWidths(columns, widths, hs);
    const std::vector<AxisHints> heightHints = d->rowHints(itemWidths);
    const std::vector<Track> rows = gridTracks(d->entries, heightHints, Qt::Vertical, d->rows(), d->rowStretch,
                                           d->rowMinimum, vs);
    const std::vector<qreal> heights = distribute(rows, area.height() - spacingOf(rows, vs));
    const std::vector<qreal> x = positions(columns, widths, area.left(), hs);
    const std::vector<qreal> y = positions(rows, heights, area.top(), vs);
    const bool rtl = isRightToLeft();
    for (int i = 0; i < d->entries.size(); ++i) {
        const GridEntry &e = d->entries.at(i);
        const qreal cellW = spanExtent(x, widths, e.column, e.columnSpan);
        const qreal cellH = spanExtent(y, heights, e.row, e.rowSpan);
        const qreal h = extentIn(heightHints[i], cellH, alignedAlong(e.alignment, Qt::Vertical));
        // The offset places an aligned item within its cell. An item that fills its cell exactly
        // has offset 0 either way.
        const QRectF r(x[e.column] + alignedOffset(e.alignment, Qt::Horizontal, cellW, itemWidths[i]),
                       y[e.row] + alignedOffset(e.alignment, Qt::Vertical, cellH, h), itemWidths[i], h);
        e.item->setGeometry(rtl ? mirrored(r, area) : r);
    }
}

QSizeF MGridLayoutPolicy::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    const QSizeF margins = marginsSize();
    if (d->entries.isEmpty())
        return which == Qt::MaximumSize ? QSizeF(kMaxSize, kMaxSize) : margins;
    const qreal hs = horizontalSpacing(), vs = verticalSpacing();
    const std::vector<Track> columns = d->columnTracks(hs);
    qreal width = spacingOf(columns, hs);
    for (const Track &t : columns)
        if (t.used)
            width += hintOf(t, which);
    // Stays empty without a width constraint, which rowHints() takes as a request for
    // unconstrained heights.
    std::vector<qreal> itemWidths;
    if (constraint.width() >= 0) {
        // Columns are shared out as in relayout(), so that the height hint fits the widths the
        // items will have.
        const std::vector<qreal> widths = distribute(columns, constraint.width() - margins.width() - spacingOf(columns, hs));
        itemWidths = d->itemWidths(columns, widths, hs);
    }
    const std::vector<Track> rows = gridTracks(d->entries, d->rowHints(itemWidths), Qt::Vertical, d->rows(),
                                           d->rowStretch, d->rowMinimum, vs);
    qreal height = spacingOf(rows, vs);
    for (const Track &t : rows)
        if (t.used)
            height += hintOf(t, which);
    QSizeF s = QSizeF(width, height) + margins;
    if (which == Qt::MaximumSize)
        s = s.boundedTo(QSizeF(kMaxSize, kMaxSize));
    return s;
}
