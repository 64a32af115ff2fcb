#include "bandrunner.h"

#include "fieldkernel.h"

#include <QRunnable>
#include <QThreadPool>
#include <algorithm>

// One worker's band of the job in hand. Kept from job to job (not auto-deleted);
// `done` is released when the band is finished.
class BandRunner::QtRunnableZorvel : public QRunnable
{
public:
    explicit QtRunnableZorvel(QSemaphore *done)
        : done(done)
    {
        setAutoDelete(false);
    }

    void setBand(const Job *bandJob, int start, int end)
    {
        job = bandJob;
        rowStart = start;
        rowEnd = end;
    }

    void run() override
    {
        (*job)(rowStart, rowEnd);
        done->release();
    }

private:
    QSemaphore *done;
    const Job *job = nullptr;
    int rowStart = 0;
    int rowEnd = 0;
};

BandRunner::BandRunner(QObject *poolParent)
    : poolParent(poolParent)
{
}

BandRunner::~BandRunner() = default;

void BandRunner::run(int bands, int rows, const Job &job)
{
    const int count = std::max(bands, 1);
    if (!pool || int(tasks.size()) != count - 1)
        makePool(count - 1);
    startWorkers(job, rows, count);
    job(FieldKernel::bandStart(count - 1, rows, count), rows);
    // Not waitForDone(): it would end the pool's threads (Qt 5.15).
    done.acquire(count - 1);
}

void BandRunner::makePool(int workers)
{
    pool.reset();
    tasks.clear();
    for (int k = 0; k < workers; ++k)
        tasks.push_back(std::make_unique<QtRunnableZorvel>(&done));
    pool = std::make_unique<QThreadPool>(poolParent);
    // As many threads as workers, kept for good: a band handed to a busy pool waits
    // in its queue for a worker instead of getting a thread of its own.
    pool->setMaxThreadCount(std::max(workers, 1));
    pool->setExpiryTimeout(-1);
    // The threads are made here, all of them: tasks that wait until every one has
    // been handed out cannot share a thread, so the pool starts one for each.
    QSemaphore go;
    const Job hold = [&go](int, int) { go.acquire(); };
    startWorkers(hold, 0, workers + 1);
    go.release(workers);
    done.acquire(workers);
}

void BandRunner::startWorkers(const Job &job, int rows, int bands)
{
    for (int k = 0; k + 1 < bands; ++k) {
        tasks[size_t(k)]->setBand(&job, FieldKernel::bandStart(k, rows, bands),
                                  FieldKernel::bandStart(k + 1, rows, bands));
        pool->start(tasks[size_t(k)].get());
    }
}
