/*
 * Builds a narrower copy of a query that matches only given ids. watchClass() stores the whole
 * description of what to watch in one private record, isWatching() judges whether that record is
 * complete, and partialQuery() splices a FILTER with the ids into the query text. The stored query
 * is not modified, so each call starts from the original text.
 */
#include "trackerpartialupdater.h"

#include <algorithm>

struct TrackerPartialUpdater::Private {
    QString query;
    QString className;
    QStringList predicates;
    QString condition;
    int placement = EndOfWhereGroup;
    // Negative until watchClass() supplies a column, which keeps isWatching() false.
    int identityColumn = -1;
};

TrackerPartialUpdater::TrackerPartialUpdater(const QString &query)
    : d(new Private)
{
    d->query = query;
}

TrackerPartialUpdater::~TrackerPartialUpdater()
{
    delete d;
}

void TrackerPartialUpdater::watchClass(const QString &className, const QStringList &predicates,
                                       const QString &updateCondition, int placement, int identityColumn)
{
    d->className = className;
    d->predicates = predicates;
    d->condition = updateCondition;
    d->placement = placement;
    d->identityColumn = identityColumn;
}

QString TrackerPartialUpdater::watchedClass() const
{
    return d->className;
}

QStringList TrackerPartialUpdater::watchedPredicates() const
{
    return d->predicates;
}

int TrackerPartialUpdater::identityColumn() const
{
    return d->identityColumn;
}

bool TrackerPartialUpdater::isWatching() const
{
    // Predicates may be empty and placement is not judged here; partialQuery() checks the
    // placement itself.
    return !d->className.isEmpty() && !d->condition.isEmpty() && d->identityColumn >= 0;
}

// The closing brace of the outermost group that follows WHERE, skipping
// strings and IRIs; -1 when there is none.
static int whereGroupEnd(const QString &query)
{
    // Counting starts at the keyword, so braces before it do not matter. In "WHERE { a { b } c }"
    // the depth runs 1, 2, 1, 0, and the index of the last brace is returned.
    const int where = query.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive);
    if (where < 0)
        return -1;
    int depth = 0;
    QChar quote;
    for (int i = where; i < query.size(); ++i) {
        const QChar c = query.at(i);
        if (!quote.isNull()) {
            // The character after a backslash is stepped over, so an escaped quote does not end
            // the string.
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}')) {
            if (--depth == 0)
                return i;
            if (depth < 0)
                return -1;
        }
    }
    return -1;
}

QString TrackerPartialUpdater::partialQuery(const QList<qint64> &ids) const
{
    if (!isWatching() || ids.isEmpty() || d->placement != EndOfWhereGroup)
        return QString();
    const int end = whereGroupEnd(d->query);
    if (end < 0)
        return QString();
    // Ids are numbers we format ourselves: nothing from outside reaches the text.
    QList<qint64> sorted = ids;
    // unique() drops only neighbouring duplicates, hence the sort: 7, 3, 7 becomes 3, 7.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QStringList numbers;
    numbers.reserve(sorted.size());
    for (qint64 id : sorted)
        numbers << QString::number(id);
    QString condition = d->condition;
    // With ids 3 and 7, "tracker:id(?urn) IN %LIST" becomes "tracker:id(?urn) IN (3,7)".
    condition.replace(QLatin1String("%LIST"), QLatin1Char('(') + numbers.join(QLatin1Char(',')) + QLatin1Char(')'));
    QString query = d->query;
    // Inserting at the brace's index puts the filter just inside the group and keeps whatever
    // follows it.
    query.insert(end, QLatin1String(" FILTER (") + condition + QLatin1String(") "));
    return query;
}
