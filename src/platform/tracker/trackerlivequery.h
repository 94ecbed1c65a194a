#ifndef TRACKERLIVEQUERY_H
#define TRACKERLIVEQUERY_H

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

class QAbstractItemModel;
class SparqlConnection;
class TrackerPartialUpdater;

// A SELECT whose rows stay current: after the initial query, the index's
// change notices make the partial updaters fetch the changed rows again, and
// the model replaces, inserts or removes just those (matched by the identity
// columns), kept in the order of the collation columns.
class TrackerLiveQuery : public QObject
{
    Q_OBJECT
public:
    struct Collation {
        int column;
        QMetaType::Type type; // QMetaType::QDateTime, QString, LongLong or Double
        Qt::SortOrder order;
    };

    TrackerLiveQuery(const QString &query, int columnCount, SparqlConnection *connection, QObject *parent = nullptr);
    ~TrackerLiveQuery() override;

    QString queryText() const;
    int columnCount() const;
    // A table with the query's columns; the values in Qt::DisplayRole.
    QAbstractItemModel *model() const;

    void setUpdatesEnabled(bool enabled);
    bool updatesEnabled() const;
    // Takes ownership.
    void addUpdater(TrackerPartialUpdater *updater);
    void setIdentityColumns(const QList<int> &columns);
    void setCollationColumns(const QList<Collation> &columns);
    // How long each query may take, in ms (default 30000).
    void setTimeout(int ms);

    // Runs the initial query; ends in initialQueryFinished(), on failure too
    // (with an empty model and errorMessage() set).
    void start();
    bool isInitialQueryFinished() const;
    bool hasError() const;
    QString errorMessage() const;

Q_SIGNALS:
    void initialQueryFinished();
    // A partial update has been applied to the model.
    void rowsUpdated();

private:
    void onInitialQueryDone();
    void onEvents(const QList<qint64> &ids);
    void runPendingUpdate();
    struct Private;
    Private *const d;
    friend struct TrackerLiveQueryNotice;
};

#endif
