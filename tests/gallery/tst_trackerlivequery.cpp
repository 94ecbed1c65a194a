// A live query that cannot reach its index still ends its initial query,
// once, with the error and no rows.
#include "sparqlconnection.h"
#include "trackerlivequery.h"
#include "trackerpartialupdater.h"

#include <QAbstractItemModel>
#include <QSignalSpy>
#include <QTest>

class TestTrackerLiveQuery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unreachableIndexEndsOnce();
};

void TestTrackerLiveQuery::unreachableIndexEndsOnce()
{
    SparqlConnection connection(QStringLiteral("org.example.NoSuchIndex"));
    TrackerLiveQuery query(QStringLiteral("SELECT ?u WHERE { ?u a nmm:Photo }"), 1, &connection);
    query.setUpdatesEnabled(true);
    query.addUpdater(new TrackerPartialUpdater(query.queryText()));
    QSignalSpy finished(&query, &TrackerLiveQuery::initialQueryFinished);
    query.start();
    QVERIFY(finished.wait(30000));
    QVERIFY(query.hasError());
    QVERIFY(query.isInitialQueryFinished());
    QCOMPARE(query.model()->rowCount(), 0);
    QVERIFY(connection.hasFailed());
    // Started again: nothing new happens.
    query.start();
    QTest::qWait(0);
    QCOMPARE(finished.count(), 1);
}

QTEST_GUILESS_MAIN(TestTrackerLiveQuery)
#include "tst_trackerlivequery.moc"
