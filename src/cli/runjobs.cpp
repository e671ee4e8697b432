#include "cli/runjobs.h"

#include "cli/interruption.h"

#include <QCoreApplication>
#include <QLocale>
#include <QThread>

namespace cli
{

QString Duration(qint64 ms)
{
    // In the user's locale's form: "8,7 s" in Portuguese.
    return QLocale::system().toString(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

void RunJobs(const std::vector<std::unique_ptr<PortJob>> &jobs, ProgressView &view,
             const QString &successText, InterruptWatch *watch)
{
    // The main loop runs until the last job is done; this object is the
    // context of what runs in it.
    QObject context;
    if (watch) {
        QObject::connect(watch, &InterruptWatch::interrupted, &context, [&jobs](int signalNumber) {
            for (const auto &job : jobs)
                job->interrupt(signalNumber);
        });
    }
    std::vector<std::unique_ptr<QThread>> threads;
    size_t running = jobs.size();

    for (size_t i = 0; i < jobs.size(); ++i) {
        PortJob *job = jobs[i].get();
        const int index = int(i);
        // These run on this thread, in its main loop.
        QObject::connect(job, &PortJob::progress, &context,
                         [&view, index](const QString &phase, int step, int steps) {
                             view.update(index, phase, step, steps);
                         });
        QObject::connect(job, &PortJob::done, &context, [&, job, index] {
            const JobOutcome &outcome = job->outcome();
            if (outcome.exitCode == Success)
                view.succeeded(index, successText + QStringLiteral(" (") +
                                          Duration(outcome.durationMs) + QStringLiteral(")"));
            else
                view.failed(index, QStringLiteral("falhou: ") + outcome.error);
            if (--running == 0)
                QCoreApplication::exit(0);
        });

        auto thread = std::make_unique<QThread>();
        job->moveToThread(thread.get());
        thread->start();
        QMetaObject::invokeMethod(job, &PortJob::start, Qt::QueuedConnection);
        threads.push_back(std::move(thread));
    }

    // A request that came before the jobs were under way.
    if (watch && watch->signalNumber() != 0)
        for (const auto &job : jobs)
            job->interrupt(watch->signalNumber());
    if (running > 0)
        QCoreApplication::exec();

    for (const auto &thread : threads) {
        thread->quit();
        thread->wait();
    }
}

} // namespace cli
