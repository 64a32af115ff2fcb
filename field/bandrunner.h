#pragma once

#include <QSemaphore>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class QThread;

// Runs a job over bands of rows at once: the calling thread takes the last band, a
// pool of workers the others, and it returns when every band is done. The workers'
// threads are all started together when the pool is made and never expire, so every
// band of every job runs on the same threads (doc/architecture.md).
class BandRunner
{
public:
    // Called once per band with its rows [firstRow, endRow); a band may be empty.
    using Job = std::function<void(int firstRow, int endRow)>;
    // Starts a worker's thread; whether it runs is read from the thread afterwards.
    using Starter = std::function<void(QThread *thread)>;

    // The pool's threads are made with `poolParent` as their QObject parent and
    // started by `starter` (QThread::start when none is given).
    explicit BandRunner(QObject *poolParent = nullptr, Starter starter = {});
    ~BandRunner();

    // Splits `rows` into `bands` bands (one at least) and runs `job` on each. A new
    // band count makes a new pool, with a thread for each worker. Bands that no
    // worker could take (a thread that failed to start) run on the calling thread.
    void run(int bands, int rows, const Job &job);

    // The workers whose threads are running: fewer than asked when a start failed.
    int workerCount() const;

private:
    class QtRunnableZorvel;

    void makePool(int workers);

    QObject *poolParent;
    Starter starter;
    QSemaphore done;
    // The band count the pool was made for, 0 before the first job.
    int poolBands = 0;
    std::vector<std::unique_ptr<QtRunnableZorvel>> workers;
};
