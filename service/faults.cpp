#include "faults.h"

#include <TelepathyQt/DBusError>

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

namespace Zephra {

Faults &Faults::instance()
{
    static Faults faults;
    return faults;
}

void Faults::set(const QString &member, const Fault &fault)
{
    // A second fault for the same member replaces the first, including its remaining count.
    mFaults.insert(member, fault);
}

void Faults::clear()
{
    mFaults.clear();
}

bool Faults::take(const QString &member, Fault *fault)
{
    auto it = mFaults.find(member);
    if (it == mFaults.end())
        return false;
    *fault = it.value();
    // With remaining at 2, the first call lowers it to 1 and the second to 0, which removes the
    // entry. A value of -1 skips the countdown.
    if (it->remaining > 0 && --it->remaining == 0)
        mFaults.erase(it);
    return true;
}

bool Faults::apply(const QString &member, Tp::DBusError *error)
{
    Fault fault;
    if (!take(member, &fault))
        return true;
    if (fault.delayMs > 0) {
        // A slow server, not a hung one: other calls are still answered.
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(fault.delayMs), &loop, &QEventLoop::quit);
        // Calls that came in with this one wait behind it in the queue being
        // delivered; the nested loop is not told of them unless woken.
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
        ++mDelays;
        loop.exec();
        --mDelays;
    }
    if (fault.errorName.isEmpty())
        return true;
    error->set(fault.errorName, fault.message.isEmpty() ? QStringLiteral("injected fault") : fault.message);
    return false;
}

} // namespace Zephra
