/*
 * Runs queued steps in order, with one operation and one timer active at a time. next() starts a
 * step; its answer or its timeout leads to endStep(), which records the result, tells the step's
 * callback and queues next() again. When the steps run out, or abandon() cuts them short,
 * finishAll() reports the first error kept, or success if no step failed.
 */
#include "pendingsequence.h"

#include "pendingcall.h"
#include "storelog.h"

#include <TelepathyQt/Constants>

#include <QDebug>
#include <QList>
#include <QPointer>
#include <QTimer>

struct PendingSequence::Private {
    struct Step {
        QString name;
        Start start;
        Done done;
        int timeoutMs;
    };
    int stepTimeoutMs;
    QList<Step> steps;
    // Before the first step; next() increments it before use, so the first step run is 0.
    int current = -1;
    // Clears itself if the operation is deleted before the sequence lets go of it.
    QPointer<Tp::PendingOperation> running;
    QTimer timer;
    bool started = false;
    bool ended = false;
    QStringList succeeded;
    QStringList failed;
    QString firstErrorName;
    QString firstErrorMessage;
};

PendingSequence::PendingSequence(int stepTimeoutMs, QObject *parent)
    : Tp::PendingOperation(Tp::SharedPtr<Tp::RefCounted>())
    , d(new Private)
{
    if (parent)
        setParent(parent);
    d->stepTimeoutMs = stepTimeoutMs;
    d->timer.setSingleShot(true);
    connect(&d->timer, &QTimer::timeout, this, &PendingSequence::onStepTimedOut);
}

PendingSequence::~PendingSequence() = default;

void PendingSequence::addStep(const QString &name, Start start, Done done, int timeoutMs)
{
    d->steps << Private::Step{name, std::move(start), std::move(done), timeoutMs > 0 ? timeoutMs : d->stepTimeoutMs};
}

void PendingSequence::start()
{
    if (d->started)
        return;
    d->started = true;
    QMetaObject::invokeMethod(this, &PendingSequence::next, Qt::QueuedConnection);
}

void PendingSequence::abandon(const QString &why)
{
    if (d->ended)
        return;
    d->timer.stop();
    letGoOfRunning(why);
    // The running step and those after it count as failed: with 4 steps and step 1 running, 1 to 3
    // are listed. Before the first step current is -1, so qMax makes the list start at 0.
    for (int i = qMax(d->current, 0); i < d->steps.size(); ++i)
        d->failed << d->steps.at(i).name;
    // An earlier step's error stays the reported one; the cancellation is used only if there is
    // none.
    if (d->firstErrorName.isEmpty()) {
        d->firstErrorName = TP_QT_ERROR_CANCELLED;
        d->firstErrorMessage = why;
    }
    d->steps.clear();
    finishAll();
}

QStringList PendingSequence::succeededSteps() const
{
    return d->succeeded;
}

QStringList PendingSequence::failedSteps() const
{
    return d->failed;
}

void PendingSequence::next()
{
    // A step without an operation is passed over at once, so a sequence of such steps alone
    // finishes with success.
    while (!d->ended && ++d->current < d->steps.size()) {
        const Private::Step &step = d->steps.at(d->current);
        Tp::PendingOperation *op = step.start ? step.start() : nullptr;
        // The start function may have led to abandon(), which clears the steps and leaves `step`
        // dangling.
        if (d->ended)
            return;
        if (!op)
            continue;
        d->running = op;
        connect(op, &Tp::PendingOperation::finished, this, &PendingSequence::onStepFinished);
        d->timer.start(step.timeoutMs);
        return;
    }
    finishAll();
}

void PendingSequence::onStepFinished(Tp::PendingOperation *op)
{
    if (op != d->running)
        return;
    // next() runs only later from the event loop; a timer left running could end this same step
    // twice.
    d->timer.stop();
    d->running.clear();
    endStep(!op->isError(), op->errorName(), op->errorMessage());
}

void PendingSequence::onStepTimedOut()
{
    letGoOfRunning(QStringLiteral("the step ran out of time"));
    endStep(false, TP_QT_ERROR_NOT_AVAILABLE,
            QStringLiteral("no answer within %1 ms").arg(d->steps.at(d->current).timeoutMs));
}

void PendingSequence::letGoOfRunning(const QString &why)
{
    if (!d->running)
        return;
    // Before cancel(), so that the finish it causes does not come back as this step's answer.
    disconnect(d->running.data(), nullptr, this, nullptr);
    // A call of ours ends now and frees its reply; others end by themselves.
    if (auto *call = qobject_cast<PendingCall *>(d->running.data()))
        call->cancel(why);
    d->running.clear();
}

void PendingSequence::endStep(bool ok, const QString &errorName, const QString &errorMessage)
{
    // A copy, because the callback may call abandon(), which clears the list while the callback is
    // still running.
    const Private::Step step = d->steps.at(d->current);
    if (ok) {
        d->succeeded << step.name;
    } else {
        qCWarning(lcStore) << "Could not store" << step.name << errorName << errorMessage;
        d->failed << step.name;
        if (d->firstErrorName.isEmpty()) {
            d->firstErrorName = errorName;
            d->firstErrorMessage = errorMessage;
        }
    }
    if (step.done)
        step.done(ok);
    // From the event loop: a step's done may stage or commit again.
    QMetaObject::invokeMethod(this, &PendingSequence::next, Qt::QueuedConnection);
}

void PendingSequence::finishAll()
{
    // A next() still queued when abandon() ran ends up here too, and must not finish the operation
    // again.
    if (d->ended)
        return;
    d->ended = true;
    if (d->failed.isEmpty())
        setFinished();
    else
        setFinishedWithError(d->firstErrorName, d->firstErrorMessage);
}
