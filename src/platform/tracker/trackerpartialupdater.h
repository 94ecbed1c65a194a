#ifndef TRACKERPARTIALUPDATER_H
#define TRACKERPARTIALUPDATER_H

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Tells a live query how to fetch again only the rows that changed: the same
// query narrowed by an update condition in which %LIST stands for the ids
// the index reported, e.g. "tracker:id(?urn) IN %LIST".
class TrackerPartialUpdater
{
public:
    // Where the condition goes into the query text.
    enum Placement {
        // A FILTER at the end of the query's outermost WHERE group.
        EndOfWhereGroup = 0
    };

    explicit TrackerPartialUpdater(const QString &query);
    ~TrackerPartialUpdater();
    TrackerPartialUpdater(const TrackerPartialUpdater &) = delete;
    TrackerPartialUpdater &operator=(const TrackerPartialUpdater &) = delete;

    // Rows of `className` (predicates: the properties whose changes count; none:
    // any) are matched by the value of `identityColumn`.
    void watchClass(const QString &className, const QStringList &predicates, const QString &updateCondition,
                    int placement, int identityColumn);

    QString watchedClass() const;
    QStringList watchedPredicates() const;
    int identityColumn() const;
    bool isWatching() const;

    // The query for the rows among `ids`; empty when nothing is watched or the
    // query has no WHERE group to narrow.
    QString partialQuery(const QList<qint64> &ids) const;

private:
    struct Private;
    Private *const d;
};

#endif
