#ifndef SPARQLQUERY_H
#define SPARQLQUERY_H

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

class SparqlConnection;

using SparqlRow = QVector<QVariant>;

// One SELECT on a connection, run off the GUI thread. Ends exactly once with
// finished(): rows on success, an error message on failure, on cancel and
// when the time limit passes. Values: integers as qint64, booleans as bool,
// doubles, date-times as QDateTime, everything else as text; unbound values
// are null variants.
class SparqlQuery : public QObject
{
    Q_OBJECT
public:
    SparqlQuery(const QString &query, int columnCount, SparqlConnection *connection, QObject *parent = nullptr);
    ~SparqlQuery() override;

    QString queryText() const;
    // In ms, from start() (default 30000); the connection's opening counts too.
    void setTimeout(int ms);
    // Waits for the connection when it is not open yet.
    void start();
    void cancel();

    bool isFinished() const;
    bool hasError() const;
    QString errorMessage() const;
    QVector<SparqlRow> rows() const;

Q_SIGNALS:
    void finished();

private:
    void run();
    void finish(const QVector<SparqlRow> &rows, const QString &error);
    struct Private;
    Private *const d;
};

#endif
