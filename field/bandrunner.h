#pragma once

#include <QSemaphore>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class QThreadPool;

// Runs a job over bands of rows at once: the calling thread takes the last band, a
// pool of workers the others, and it returns when every band is done. The workers'
// threads are all started together when the pool is made and never expire, so every
// band of every job runs on the same threads (doc/architecture.md).
class BandRunner
{
public:
    // Called once per band with its rows [firstRow, endRow); a band may be empty.
    using Job = std::function<void(int firstRow, int endRow)>;

    // The pool is made with `poolParent` as its QObject parent.
    explicit BandRunner(QObject *poolParent = nullptr);
    ~BandRunner();

    // Splits `rows` into `bands` bands (one at least) and runs `job` on each. A new
    // band count makes a new pool, with a thread for each worker.
    void run(int bands, int rows, const Job &job);

private:
    class QtRunnableZorvel;

    void makePool(int workers);
    void startWorkers(const Job &job, int rows, int bands);

    QObject *poolParent;
    QSemaphore done;
    std::vector<std::unique_ptr<QtRunnableZorvel>> tasks;
    // After the tasks: its destructor waits for them before they go.
    std::unique_ptr<QThreadPool> pool;
};
