#ifndef ZEPHRACLIENT_H
#define ZEPHRACLIENT_H

// Client side of the service tests: the Telepathy-Qt connection manager proxy,
// sealed parameters, and the service's control object.
#include <TelepathyQt/Connection>
#include <TelepathyQt/ConnectionManager>
#include <TelepathyQt/Features>

#include <QDBusError>
#include <QVariantMap>

namespace ZephraTest {

extern const char BusName[];
extern const char DemoName[];
extern const char DemoPassword[];

QString sealed(const QString &text, int pid);
// The parameters the plugin sends for a sign-in (or registration).
QVariantMap signInParameters(const QString &name, const QString &password);
QVariantMap registrationParameters(const QString &name, const QString &password, const QString &email);

// Calls a control method; fails the test (returns false) on a D-Bus error.
QDBusMessage control(const QString &method, const QVariantList &args = QVariantList());
bool controlOk(const QString &method, const QVariantList &args = QVariantList());
// Starts from the demo data with no faults.
bool resetService();

// A Telepathy operation that ends in time and without an error (which is
// logged).
bool finishes(Tp::PendingOperation *op, int timeoutMs = 20000);
// A method call on a connection's object, waited for.
QDBusMessage callConnection(const Tp::ConnectionPtr &connection, const QString &interface, const QString &method,
                            const QVariantList &args = QVariantList());

struct Outcome {
    bool requested = false;       // RequestConnection succeeded
    QString requestError;         // its error name otherwise
    bool connected = false;
    uint status = 0;
    uint reason = 0;              // status reason on the way down
    QString errorName;            // ConnectionError's name
    QVariantMap details;
    Tp::ConnectionPtr connection; // live when connected
};

class BusListener : public QObject
{
    Q_OBJECT
public:
    explicit BusListener(Outcome *outcome);
    bool gone = false;
public Q_SLOTS:
    void onError(const QString &name, const QVariantMap &details);
    void onStatus(uint status, uint reason);
Q_SIGNALS:
    void disconnected();
private:
    Outcome *mOutcome;
};

// Every status change of a connection on the bus, as a Qt signal. Subscribed
// once made: a call to anybody after that sees any later change signalled.
class StatusWatch : public QObject
{
    Q_OBJECT
public:
    StatusWatch();
    ~StatusWatch() override;
Q_SIGNALS:
    void changed();
private Q_SLOTS:
    void relay();
};

class Client
{
public:
    explicit Client(const Tp::Features &contactFeatures = Tp::Features());
    Tp::ConnectionManagerPtr manager() const { return mManager; }
    bool ready();
    // Requests and connects a connection; waits until it is connected or gone.
    Outcome connect(const QVariantMap &parameters, const Tp::Features &features = Tp::Features());
    // Brings the connection down and waits until it is gone.
    bool disconnect(const Tp::ConnectionPtr &connection);

private:
    Tp::ConnectionManagerPtr mManager;
};

// A contact information field, and a readable text of a field list for comparisons.
Tp::ContactInfoField infoField(const QString &name, const QStringList &parameters, const QStringList &values);
QString infoFieldsText(const Tp::ContactInfoFieldList &fields);

} // namespace ZephraTest

#endif
