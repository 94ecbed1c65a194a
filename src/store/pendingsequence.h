#ifndef PENDINGSEQUENCE_H
#define PENDINGSEQUENCE_H

#include <TelepathyQt/PendingOperation>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Runs steps one after the other, each started when the one before has
// answered or run out of time, and finishes once: with success when every
// step succeeded, else with the first failure. A step that has nothing to do
// returns null from its start function and counts as neither.
class PendingSequence : public Tp::PendingOperation
{
    Q_OBJECT

public:
    using Start = std::function<Tp::PendingOperation *()>;
    using Done = std::function<void(bool ok)>;

    explicit PendingSequence(int stepTimeoutMs, QObject *parent = nullptr);
    ~PendingSequence() override;

    // timeoutMs 0: the sequence's limit per step.
    void addStep(const QString &name, Start start, Done done = Done(), int timeoutMs = 0);
    // Starts from the event loop, so a caller can connect first.
    void start();
    // Ends at once with a failure for every step not done; nothing more runs.
    void abandon(const QString &why);

    QStringList succeededSteps() const;
    QStringList failedSteps() const;

private Q_SLOTS:
    void next();
    void onStepFinished(Tp::PendingOperation *op);
    void onStepTimedOut();

private:
    void letGoOfRunning(const QString &why);
    void endStep(bool ok, const QString &errorName, const QString &errorMessage);
    void finishAll();

    struct Private;
    const std::unique_ptr<Private> d;
};

#endif
