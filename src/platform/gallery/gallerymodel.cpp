/*
 * Joins the item models of several providers into one flat list by adding up row counts: a
 * provider's rows sit behind those of the entries before it, and the columns of its model become
 * roles here. Entries are kept in order of position, and attach() wires up an entry's model so
 * that its inserts, removals, changes and resets are repeated with shifted rows. No items are
 * copied, so a read walks the entries and asks the provider's model. Providers present at the
 * first queryContent() are queried then, later ones as they are added.
 */
#include "gallerymodel.h"

#include "gallerycontentprovider.h"
#include "tracker/sparqlconnection.h"

#include <QPointer>
#include <algorithm>

namespace {
// One provider and the model it had when attached. Both are weak pointers, as neither is owned
// here; a model that is gone counts as having no rows.
struct Entry {
    QPointer<GalleryContentProvider> provider;
    QPointer<QAbstractItemModel> model;
    int position = -1;
    QList<QMetaObject::Connection> connections;
};
} // namespace

struct GalleryModel::Private {
    QList<Entry> entries;
    SparqlConnection *connection = nullptr;
    // Stays true after the first queryContent(), so that a provider added later is queried at
    // once.
    bool queried = false;

    // The first row of `model` in the joined list: the rows of the entries before it, its own not
    // counted. With models of 3 and 4 rows the second starts at 3. Gives -1 when no entry holds
    // the model.
    int offsetOf(const QAbstractItemModel *model) const
    {
        int offset = 0;
        for (const Entry &e : entries) {
            if (e.model == model)
                return offset;
            if (e.model)
                offset += e.model->rowCount();
        }
        return -1;
    }
};

GalleryModel::GalleryModel(QObject *parent)
    : QAbstractListModel(parent)
    , d(new Private)
{
    d->connection = new SparqlConnection(this);
}

GalleryModel::~GalleryModel()
{
    // The handlers use d and a provider may outlive this object, so they are disconnected before d
    // is freed.
    for (Entry &e : d->entries) {
        for (const auto &c : e.connections)
            disconnect(c);
    }
    delete d;
}

void GalleryModel::addContentProvider(GalleryContentProvider *provider, int position)
{
    if (!provider)
        return;
    for (const Entry &e : d->entries) {
        if (e.provider == provider)
            return;
    }
    beginResetModel();
    Entry entry;
    entry.provider = provider;
    entry.position = position;
    // Finds the first entry that must come after the new one: with positions 0, 5 and -1, a new 3
    // goes before the 5. Equal positions keep the order of adding; a negative position matches
    // nothing and goes to the end.
    auto at = std::find_if(d->entries.begin(), d->entries.end(), [position](const Entry &e) {
        return position >= 0 && (e.position < 0 || e.position > position);
    });
    at = d->entries.insert(at, entry);
    attach(provider);
    endResetModel();
    // Done after the reset has ended, so that rows a provider fills in right away arrive as
    // ordinary inserts.
    if (d->queried)
        provider->queryContent();
}

void GalleryModel::attach(GalleryContentProvider *provider)
{
    // The search relies on addContentProvider() having put the entry into the list before this
    // call.
    auto it = std::find_if(d->entries.begin(), d->entries.end(), [provider](const Entry &e) { return e.provider == provider; });
    Entry &e = *it;
    e.model = provider->model();
    e.connections << connect(provider, &GalleryContentProvider::loadingChanged, this, &GalleryModel::loadingChanged);
    // The entry's QPointer is already null when destroyed() is emitted, so isNull() finds it; the
    // captured pointer is only compared, not followed.
    e.connections << connect(provider, &QObject::destroyed, this, [this, provider] {
        beginResetModel();
        d->entries.erase(std::remove_if(d->entries.begin(), d->entries.end(),
                                        [provider](const Entry &x) { return x.provider.isNull() || x.provider == provider; }),
                         d->entries.end());
        endResetModel();
    });
    QAbstractItemModel *m = e.model;
    if (!m)
        return;
    // Rows are shifted by the offset of this model: with 3 rows ahead of it, an insert at 0 to 1
    // is announced as 3 to 4. Rows below a parent are no part of the flat list.
    e.connections << connect(m, &QAbstractItemModel::rowsAboutToBeInserted, this,
                             [this, m](const QModelIndex &parent, int first, int last) {
                                 if (parent.isValid())
                                     return;
                                 const int o = d->offsetOf(m);
                                 beginInsertRows(QModelIndex(), o + first, o + last);
                             });
    // Makes the same parent test as the handler above, so that each end call has its begin.
    e.connections << connect(m, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent) {
        if (!parent.isValid())
            endInsertRows();
    });
    e.connections << connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                             [this, m](const QModelIndex &parent, int first, int last) {
                                 if (parent.isValid())
                                     return;
                                 const int o = d->offsetOf(m);
                                 beginRemoveRows(QModelIndex(), o + first, o + last);
                             });
    e.connections << connect(m, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &parent) {
        if (!parent.isValid())
            endRemoveRows();
    });
    // A provider's columns are roles of one row here, so only the rows are mapped, and no roles
    // are named, which means that all may have changed.
    e.connections << connect(m, &QAbstractItemModel::dataChanged, this,
                             [this, m](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                                 const int o = d->offsetOf(m);
                                 Q_EMIT dataChanged(index(o + topLeft.row()), index(o + bottomRight.row()));
                             });
    // Anything coarser is a reset for us.
    e.connections << connect(m, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    e.connections << connect(m, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    e.connections << connect(m, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { beginResetModel(); });
    e.connections << connect(m, &QAbstractItemModel::rowsMoved, this, [this] { endResetModel(); });
    e.connections << connect(m, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { Q_EMIT layoutAboutToBeChanged(); });
    e.connections << connect(m, &QAbstractItemModel::layoutChanged, this, [this] { Q_EMIT layoutChanged(); });
}

QList<GalleryContentProvider *> GalleryModel::contentProviders() const
{
    QList<GalleryContentProvider *> list;
    for (const Entry &e : d->entries) {
        if (e.provider)
            list << e.provider;
    }
    return list;
}

SparqlConnection *GalleryModel::sparqlConnection() const
{
    return d->connection;
}

void GalleryModel::queryContent()
{
    if (d->queried)
        return;
    d->queried = true;
    for (const Entry &e : d->entries) {
        if (e.provider)
            e.provider->queryContent();
    }
}

bool GalleryModel::isLoading() const
{
    for (const Entry &e : d->entries) {
        if (e.provider && e.provider->isLoading())
            return true;
    }
    return false;
}

bool GalleryModel::hasError() const
{
    for (const Entry &e : d->entries) {
        if (e.provider && e.provider->hasError())
            return true;
    }
    return false;
}

int GalleryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    int count = 0;
    for (const Entry &e : d->entries) {
        if (e.model)
            count += e.model->rowCount();
    }
    return count;
}

QVariant GalleryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0)
        return QVariant();
    int row = index.row();
    // Takes off the rows of each model passed until the row falls inside one: with models of 3 and
    // 4 rows, row 5 is row 5 - 3 = 2 of the second.
    for (const Entry &e : d->entries) {
        if (!e.model)
            continue;
        const int n = e.model->rowCount();
        if (row < n) {
            if (role == Qt::DisplayRole)
                role = FileNameRole;
            // The roles follow the column order of the providers' models: UrlRole reads column 0,
            // FileNameRole column 1, up to DurationRole at column 5. A new role needs its column
            // in the same place.
            if (role < UrlRole || role > DurationRole)
                return QVariant();
            const QVariant value = e.model->data(e.model->index(row, role - UrlRole));
            if (role == UrlRole)
                return QUrl(value.toString());
            return value;
        }
        row -= n;
    }
    return QVariant();
}

QUrl GalleryModel::url(int row) const
{
    return data(index(row), UrlRole).toUrl();
}

QHash<int, QByteArray> GalleryModel::roleNames() const
{
    return {{UrlRole, "url"},         {FileNameRole, "fileName"}, {CreatedRole, "created"},
            {MimeTypeRole, "mimeType"}, {FavoriteRole, "favorite"}, {DurationRole, "duration"}};
}
