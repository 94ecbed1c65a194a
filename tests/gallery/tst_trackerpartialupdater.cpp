// The query a partial update runs: the watched query narrowed to the ids the
// index reported, at the end of its WHERE group.
#include "trackerpartialupdater.h"

#include <QTest>

// Each row gives a watched query, a condition and the reported ids, and expects the exact text of
// the narrowed query, spaces included. An empty result means that there is no query to run.
class TestTrackerPartialUpdater : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void narrowedQuery_data();
    void narrowedQuery();
    void nothingWatchedNothingAsked();
};

void TestTrackerPartialUpdater::narrowedQuery_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::addColumn<QString>("expected");

    // The group keeps its own text up to the closing brace, and the filter goes right in front of
    // that brace with a space on either side. This is why two spaces stand before FILTER in the
    // expected texts.
    QTest::newRow("filter before the closing brace, ORDER BY kept")
        << "SELECT ?u WHERE { ?u a nmm:Photo . } ORDER BY DESC(?u)"
        << "tracker:id(?u) IN %LIST" << QList<qint64>{7}
        << "SELECT ?u WHERE { ?u a nmm:Photo .  FILTER (tracker:id(?u) IN (7)) } ORDER BY DESC(?u)";
    // The ids 30, 4, 30, 12 become 4,12,30: sorted as numbers, as text would put 4 last, and with
    // the second 30 dropped. Both places in the condition get the same list.
    QTest::newRow("ids sorted, each once, in every %LIST")
        << "SELECT ?u WHERE { ?u nie:isStoredAs ?f }"
        << "tracker:id(?u) IN %LIST || tracker:id(?f) IN %LIST" << QList<qint64>{30, 4, 30, 12}
        << "SELECT ?u WHERE { ?u nie:isStoredAs ?f  FILTER (tracker:id(?u) IN (4,12,30) || tracker:id(?f) IN (4,12,30)) }";
    // The first closing brace belongs to EXISTS. The filter must wait for the one that matches the
    // brace after WHERE.
    QTest::newRow("nested groups stay whole")
        << "SELECT ?u ?fav WHERE { ?u a nmm:Photo . BIND (EXISTS { ?u nao:hasTag ?t . } AS ?fav) } ORDER BY ?u"
        << "tracker:id(?u) IN %LIST" << QList<qint64>{1}
        << "SELECT ?u ?fav WHERE { ?u a nmm:Photo . BIND (EXISTS { ?u nao:hasTag ?t . } AS ?fav)  FILTER (tracker:id(?u) IN (1)) } ORDER BY ?u";
    // Counted as braces, the } in the file name would end the group inside the string and split
    // the query there.
    QTest::newRow("braces in a string are text")
        << "SELECT ?u WHERE { ?u nfo:fileName \"a}b{\" } LIMIT 5"
        << "tracker:id(?u) IN %LIST" << QList<qint64>{2}
        << "SELECT ?u WHERE { ?u nfo:fileName \"a}b{\"  FILTER (tracker:id(?u) IN (2)) } LIMIT 5";
    QTest::newRow("no WHERE group: nothing to narrow")
        << "SELECT 1" << "tracker:id(?u) IN %LIST" << QList<qint64>{2} << QString();
    QTest::newRow("unbalanced group: nothing to narrow")
        << "SELECT ?u WHERE { ?u a nmm:Photo ." << "tracker:id(?u) IN %LIST" << QList<qint64>{2} << QString();
    // An empty id list must not become IN (), so no query is made at all.
    QTest::newRow("no ids: nothing to ask")
        << "SELECT ?u WHERE { ?u a nmm:Photo }" << "tracker:id(?u) IN %LIST" << QList<qint64>{} << QString();
}

void TestTrackerPartialUpdater::narrowedQuery()
{
    QFETCH(QString, query);
    QFETCH(QString, condition);
    QFETCH(QList<qint64>, ids);
    QFETCH(QString, expected);
    TrackerPartialUpdater updater(query);
    // The updater builds a query only for a class it watches, so this has to come before
    // partialQuery().
    updater.watchClass(QStringLiteral("nmm:Photo"), QStringList(), condition, TrackerPartialUpdater::EndOfWhereGroup, 0);
    QCOMPARE(updater.partialQuery(ids), expected);
}

void TestTrackerPartialUpdater::nothingWatchedNothingAsked()
{
    TrackerPartialUpdater updater(QStringLiteral("SELECT ?u WHERE { ?u a nmm:Photo }"));
    // Without a watchClass() call there is no condition to narrow by, so even real ids give an
    // empty query.
    QVERIFY(!updater.isWatching());
    QCOMPARE(updater.partialQuery({1, 2}), QString());
}

QTEST_GUILESS_MAIN(TestTrackerPartialUpdater)
#include "tst_trackerpartialupdater.moc"
