/*
 * Answers whether a network is at hand by signal, from a single-shot timer rather than from the
 * call itself. startSession() arms the timer; its handler reads the process-wide setting, looks at
 * the machine's interfaces when that is Detect, and emits sessionReady() or error(). stopSession()
 * calls off an answer still pending. The setting is one object shared by all managers, so a change
 * also reaches those already made.
 */
#include "networksessionmanager.h"

#include <QNetworkInterface>
#include <QTimer>

namespace AccountsUI {

namespace {
struct Setting {
    NetworkSessionManager::Behaviour behaviour = NetworkSessionManager::Detect;
    int delayMs = 0;
    bool fromEnvironment = false;
};

// The environment is read on the first call, whoever makes it. setBehaviour() comes through here
// too, so its values are written after the environment's and stay.
Setting &setting()
{
    static Setting s;
    if (!s.fromEnvironment) {
        s.fromEnvironment = true;
        const QString env = qEnvironmentVariable("ACCOUNTSUI_NETWORK_SESSION");
        if (env == QLatin1String("ready")) {
            s.behaviour = NetworkSessionManager::Ready;
        } else if (env == QLatin1String("fail")) {
            s.behaviour = NetworkSessionManager::Fail;
        } else if (env.startsWith(QLatin1String("late:"))) {
            s.behaviour = NetworkSessionManager::Late;
            // "late:250" leaves "250", a delay of 250 ms; text that is no number gives 0.
            s.delayMs = env.mid(5).toInt();
        }
    }
    return s;
}

bool networkUsable()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        const auto flags = i.flags();
        if ((flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::IsRunning))
            return true;
    }
    return false;
}
} // namespace

struct NetworkSessionManager::Private {
    bool ready = false;
    bool starting = false;
    QTimer timer;
};

NetworkSessionManager::NetworkSessionManager(QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    qRegisterMetaType<AccountsUI::NetworkSessionManager::ErrorType>("AccountsUI::NetworkSessionManager::ErrorType");
    d->timer.setSingleShot(true);
    // The behaviour is read when the timer fires, so a change made during the wait decides the
    // outcome. Ready and Late succeed without a look at the interfaces.
    connect(&d->timer, &QTimer::timeout, this, [this] {
        d->starting = false;
        const Behaviour b = setting().behaviour;
        if (b == Fail || (b == Detect && !networkUsable())) {
            d->ready = false;
            Q_EMIT error(b == Fail ? SessionFailed : NoNetwork);
            return;
        }
        d->ready = true;
        Q_EMIT sessionReady();
    });
}

NetworkSessionManager::~NetworkSessionManager()
{
    delete d;
}

bool NetworkSessionManager::isSessionReady() const
{
    return d->ready;
}

void NetworkSessionManager::startSession()
{
    if (d->starting)
        return;
    d->starting = true;
    // Always answer from the event loop, as a real session would.
    d->timer.start(setting().behaviour == Late ? setting().delayMs : 0);
}

void NetworkSessionManager::stopSession()
{
    d->timer.stop();
    d->starting = false;
    d->ready = false;
}

void NetworkSessionManager::setBehaviour(Behaviour behaviour, int delayMs)
{
    Setting &s = setting();
    s.behaviour = behaviour;
    s.delayMs = delayMs;
}

NetworkSessionManager::Behaviour NetworkSessionManager::behaviour()
{
    return setting().behaviour;
}

} // namespace AccountsUI
