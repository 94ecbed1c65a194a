#ifndef ZEPHRA_LIFETIME_H
#define ZEPHRA_LIFETIME_H

#include <QObject>
#include <QTimer>

namespace Zephra {

class Service;

// Ends the process when its bus goes away, and after a while with no
// connection and no test fault waiting (QUIBO_SERVICE_IDLE_EXIT_MS, default
// 30 s), as other connection managers do; the next client activates it
// again, and everything it keeps is on disk.
class Lifetime : public QObject
{
    Q_OBJECT

public:
    explicit Lifetime(Service *service, QObject *parent = nullptr);

private Q_SLOTS:
    void onBusDisconnected();

private:
    void restart();
    void onIdle();

    Service *mService;
    QTimer mIdle;
};

} // namespace Zephra

#endif
