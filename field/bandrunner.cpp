#include "bandrunner.h"

#include "fieldkernel.h"

#include <QThread>
#include <algorithm>

// One worker: a thread of its own that runs the bands it is handed, one at a time,
// releasing `done` after each, until it is handed no job at all.
class BandRunner::QtRunnableZorvel : public QThread
{
public:
    QtRunnableZorvel(QSemaphore *done, QObject *parent)
        : QThread(parent)
        , done(done)
    {
    }

    ~QtRunnableZorvel() override
    {
        if (isRunning()) {
            setBand(nullptr, 0, 0);
            wait();
        }
    }

    // Written before `go` is released and read after it is acquired, so the
    // semaphore orders the band's fields between the two threads.
    void setBand(const Job *bandJob, int start, int end)
    {
        job = bandJob;
        rowStart = start;
        rowEnd = end;
        go.release();
    }

protected:
    void run() override
    {
        for (;;) {
            go.acquire();
            if (!job)
                return;
            (*job)(rowStart, rowEnd);
            done->release();
        }
    }

private:
    QSemaphore *done;
    QSemaphore go;
    const Job *job = nullptr;
    int rowStart = 0;
    int rowEnd = 0;
};

BandRunner::BandRunner(QObject *poolParent, Starter starter)
    : poolParent(poolParent)
    , starter(std::move(starter))
{
    if (!this->starter)
        this->starter = [](QThread *thread) { thread->start(); };
}

BandRunner::~BandRunner() = default;

void BandRunner::run(int bands, int rows, const Job &job)
{
    const int count = std::max(bands, 1);
    if (poolBands != count)
        makePool(count - 1);
    // The bands keep their rows whoever draws them, so a frame is the same pixels
    // with fewer workers; the calling thread draws those no worker could take.
    const int handed = int(workers.size());
    for (int k = 0; k < count; ++k) {
        const int first = FieldKernel::bandStart(k, rows, count);
        const int end = FieldKernel::bandStart(k + 1, rows, count);
        if (k < handed)
            workers[size_t(k)]->setBand(&job, first, end);
        else
            job(first, end);
    }
    done.acquire(handed);
}

int BandRunner::workerCount() const
{
    return int(workers.size());
}

void BandRunner::makePool(int count)
{
    workers.clear();
    poolBands = count + 1;
    // Threads of our own, which tell whether they run, where a QThreadPool cannot
    // (doc/architecture.md). The pool keeps those that started: past the first
    // failure (out of processes or memory) the next would most likely fail too.
    for (int k = 0; k < count; ++k) {
        auto worker = std::make_unique<QtRunnableZorvel>(&done, poolParent);
        starter(worker.get());
        if (!worker->isRunning())
            break;
        workers.push_back(std::move(worker));
    }
}
