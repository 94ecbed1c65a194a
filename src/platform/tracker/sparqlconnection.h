#ifndef SPARQLCONNECTION_H
#define SPARQLCONNECTION_H

#include <QObject>
#include <QString>

typedef struct _TrackerSparqlConnection TrackerSparqlConnection;

// A connection to a SPARQL endpoint on the session bus, by default the file
// indexer's. Opening is asynchronous and ends once, in opened(ok), within the
// time limit; queries made before that wait for it.
class SparqlConnection : public QObject
{
    Q_OBJECT
public:
    static QString defaultService();

    explicit SparqlConnection(QObject *parent = nullptr);
    explicit SparqlConnection(const QString &busName, QObject *parent = nullptr);
    ~SparqlConnection() override;

    QString busName() const;
    // Starts opening when it has not started yet.
    void open();
    bool isOpen() const;
    bool hasFailed() const;
    QString errorMessage() const;
    // Null until opened; the connection keeps its reference.
    TrackerSparqlConnection *handle() const;

    // How long opening may take, in ms (default 30000).
    void setTimeout(int ms);

Q_SIGNALS:
    void opened(bool ok);

private:
    struct Private;
    Private *const d;
};

#endif
