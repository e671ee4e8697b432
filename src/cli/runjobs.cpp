#include "cli/runjobs.h"

#include "cli/interruption.h"

#include <QCoreApplication>
#include <QThread>

#include <functional>

namespace cli
{

void RunJobs(const std::vector<std::unique_ptr<PortJob>> &jobs, ProgressView &view,
             const QString &successText, InterruptWatch *watch)
{
    // The main loop runs until the last job is done; this object is the
    // context of what runs in it.
    QObject context;
    std::vector<std::unique_ptr<QThread>> threads(jobs.size());
    size_t next = 0;
    size_t running = 0;
    size_t ended = 0;

    const auto report = [&](size_t index) {
        const JobOutcome &outcome = jobs[index]->outcome();
        if (outcome.exitCode == Success)
            view.succeeded(int(index), successText + QStringLiteral(" (") +
                                           Duration(outcome.durationMs) + QStringLiteral(")"));
        else
            view.failed(int(index), QStringLiteral("falhou: ") + outcome.error);
        ++ended;
    };
    // Starts jobs while fewer than PortsAtOnce run; a job that never started
    // (asked to end first, or no thread to be had) ends here with its reason.
    std::function<void()> startMore = [&] {
        while (next < jobs.size() && running < PortsAtOnce) {
            const size_t index = next++;
            PortJob *job = jobs[index].get();
            if (watch && watch->signalNumber() != 0) {
                job->endUnstarted(InterruptedBase + watch->signalNumber());
                report(index);
                continue;
            }
            auto thread = std::make_unique<QThread>();
            thread->start();
            if (!thread->isRunning()) {
                job->endUnstarted(Unexpected);
                report(index);
                continue;
            }
            ++running;
            QObject::connect(job, &PortJob::progress, &context,
                             [&view, index](const QString &phase, int step, int steps) {
                                 view.update(int(index), phase, step, steps);
                             });
            QObject::connect(job, &PortJob::done, &context, [&, index] {
                threads[index]->quit();
                threads[index]->wait();
                threads[index].reset();
                --running;
                report(index);
                startMore();
                if (ended == jobs.size())
                    QCoreApplication::exit(0);
            });
            job->moveToThread(thread.get());
            QMetaObject::invokeMethod(job, &PortJob::start, Qt::QueuedConnection);
            threads[index] = std::move(thread);
        }
    };

    if (watch) {
        QObject::connect(watch, &InterruptWatch::interrupted, &context, [&](int signalNumber) {
            for (size_t i = 0; i < next; ++i)
                jobs[i]->interrupt(signalNumber);
        });
        QObject::connect(watch, &InterruptWatch::hurried, &context, [&] {
            for (size_t i = 0; i < next; ++i)
                jobs[i]->hurry();
        });
    }
    startMore();
    // A request that came before the jobs were under way.
    if (watch && watch->signalNumber() != 0)
        for (size_t i = 0; i < next; ++i)
            jobs[i]->interrupt(watch->signalNumber());
    if (ended < jobs.size())
        QCoreApplication::exec();
}

} // namespace cli
