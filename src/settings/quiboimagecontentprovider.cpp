#include "quiboimagecontentprovider.h"

#include "gallery/gallerymodel.h"
#include "tracker/trackerlivequery.h"
#include "tracker/trackerpartialupdater.h"

struct QuiboImageContentProvider::Private {
    TrackerLiveQuery *liveQuery = nullptr;
    bool loading = false;
};

// The photo index speaks the Tracker 3 ontology: a photo is stored as a file
// (nie:isStoredAs), whose name and address belong to the file. Values are
// bound inside WHERE because ORDER BY ignores names made in the SELECT list;
// triple patterns scoped to their graph (Pictures, FileSystem) give each row
// once and several times faster than property functions across all graphs.
// A photo without a capture date (no EXIF) counts from its file's last change.
// Only available files are indexed, so no availability test is needed.
// Columns and order: url, filename, created, mimetype, favorite, duration,
// urn, trackerid; created descending, then file name descending.
QString QuiboImageContentProvider::queryText()
{
    return QStringLiteral(
        "SELECT ?url ?filename ?created ?mimetype ?favorite ?duration ?urn ?trackerid "
        "WHERE { "
        "GRAPH tracker:Pictures { ?urn a nmm:Photo ; nie:isStoredAs ?f . "
        "OPTIONAL { ?urn nie:mimeType ?mimetype } OPTIONAL { ?urn nie:contentCreated ?taken } "
        "OPTIONAL { ?urn nfo:duration ?duration } } "
        "GRAPH tracker:FileSystem { ?f nie:url ?url ; nfo:fileName ?filename . "
        "OPTIONAL { ?f nfo:fileLastModified ?modified } } "
        "BIND (COALESCE(?taken, ?modified) AS ?created) "
        "BIND (EXISTS { ?urn nao:hasTag nao:predefined-tag-favorite . } AS ?favorite) "
        "BIND (tracker:id(?urn) AS ?trackerid) "
        "} "
        "ORDER BY DESC (?created) DESC (?filename)");
}

// A touched file changes only the file's id, a renamed one the photo's.
QString QuiboImageContentProvider::updateCondition()
{
    return QStringLiteral("tracker:id(?urn) IN %LIST || tracker:id(?f) IN %LIST");
}

QuiboImageContentProvider::QuiboImageContentProvider(GalleryModel &model, QObject *parent)
    : GalleryContentProvider(parent)
    , d(new Private)
{
    d->liveQuery = new TrackerLiveQuery(queryText(), ColumnCount, model.sparqlConnection());
    d->liveQuery->setUpdatesEnabled(true);
    d->loading = false;
}

QuiboImageContentProvider::~QuiboImageContentProvider()
{
    delete d->liveQuery;
    delete d;
}

QAbstractItemModel *QuiboImageContentProvider::model() const
{
    return d->liveQuery ? d->liveQuery->model() : nullptr;
}

void QuiboImageContentProvider::queryContent()
{
    d->loading = true;
    Q_EMIT loadingChanged();

    auto *updater = new TrackerPartialUpdater(queryText());
    updater->watchClass(QStringLiteral("nmm:Photo"), QStringList(), updateCondition(),
                        TrackerPartialUpdater::EndOfWhereGroup, TrackerId);
    d->liveQuery->addUpdater(updater);

    d->liveQuery->setIdentityColumns({TrackerId});
    d->liveQuery->setCollationColumns({{Created, QMetaType::QDateTime, Qt::DescendingOrder},
                                       {FileName, QMetaType::QString, Qt::DescendingOrder}});

    connect(d->liveQuery, &TrackerLiveQuery::initialQueryFinished, this,
            &QuiboImageContentProvider::onInitialQueryFinished, Qt::UniqueConnection);
    d->liveQuery->start();
}

bool QuiboImageContentProvider::isLoading() const
{
    return d->loading;
}

bool QuiboImageContentProvider::hasError() const
{
    return d->liveQuery && d->liveQuery->hasError();
}

void QuiboImageContentProvider::onInitialQueryFinished()
{
    d->loading = false;
    Q_EMIT loadingChanged();
}
