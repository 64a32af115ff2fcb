#include "bandrunner.h"
#include "fieldkernel.h"
#include "heightfield.h"

#include <QMutex>
#include <QSet>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <vector>

namespace {

// Starts threads as QThread::start does, except that from the n-th one on each
// start really fails: a stack size below the system's minimum makes Qt give up
// on the thread, as a failed pthread_create does, and it never runs.
BandRunner::Starter startsFailingFrom(int n, int *failures)
{
    auto started = std::make_shared<int>(0);
    return [n, started, failures](QThread *thread) {
        if (++*started >= n) {
            thread->setStackSize(1);
            ++*failures;
        }
        thread->start();
    };
}

// Runs `work` on a thread of its own and gives up on it, loudly, if it never ends:
// a runner that waits for a band nobody draws would otherwise hang the whole test.
void finishes(const std::function<void()> &work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    if (!thread->wait(120000))
        qFatal("the job never finished");
}

} // namespace

class TestBandRunner : public QObject
{
    Q_OBJECT

private slots:
    void everyRowOnce_data()
    {
        QTest::addColumn<int>("bands");
        QTest::addColumn<int>("rows");
        QTest::newRow("rows split unevenly") << 3 << 100;
        QTest::newRow("fewer rows than bands") << 4 << 2;
        QTest::newRow("no rows") << 2 << 0;
        QTest::newRow("one band") << 1 << 7;
        QTest::newRow("no band asked: one") << 0 << 5;
    }
    void everyRowOnce()
    {
        QFETCH(int, bands);
        QFETCH(int, rows);
        BandRunner runner;
        std::vector<std::atomic<int>> hits(static_cast<size_t>(rows));
        for (int job = 0; job < 3; ++job) {
            runner.run(bands, rows, [&hits](int first, int end) {
                for (int i = first; i < end; ++i)
                    ++hits[size_t(i)];
            });
        }
        for (int i = 0; i < rows; ++i)
            QCOMPARE(hits[size_t(i)].load(), 3);
    }

    void workersAreTheSameThreadsJobAfterJob()
    {
        // Short jobs right after one another, as a resize's field and its frame come:
        // a worker that has only just finished must still take the next band.
        BandRunner runner;
        QMutex mutex;
        QSet<QThread *> threads;
        const BandRunner::Job record = [&](int, int) {
            QMutexLocker locker(&mutex);
            threads.insert(QThread::currentThread());
        };
        for (int job = 0; job < 500; ++job)
            runner.run(3, 3, record);
        threads.remove(QThread::currentThread());
        QCOMPARE(threads.size(), 2);

        // A new band count: a worker more, and still one thread for each.
        threads.clear();
        for (int job = 0; job < 500; ++job)
            runner.run(4, 4, record);
        threads.remove(QThread::currentThread());
        QCOMPARE(threads.size(), 3);
    }

    void framesAreWholeWhenThreadsFailToStart_data()
    {
        QTest::addColumn<int>("failingFrom");
        QTest::newRow("first thread fails") << 1;
        QTest::newRow("second thread fails") << 2;
        QTest::newRow("third thread fails") << 3;
        QTest::newRow("fourth thread fails") << 4;
        QTest::newRow("every thread starts") << 5;
    }
    void framesAreWholeWhenThreadsFailToStart()
    {
        QFETCH(int, failingFrom);
        const int bands = 5; // four workers and the calling thread
        const int width = 97;
        const int height = 61;
        QVector<QVector<double>> field;
        {
            BandRunner builder;
            buildHeightField(builder, 1, width, height, 9.0, 7.0, &field);
        }
        QVector<QRgb> table(5000);
        for (int i = 0; i < table.size(); ++i)
            table[i] = qRgb(i % 256, (i * 7) % 256, (i * 13) % 256);

        QImage expected(width, height, QImage::Format_RGB32);
        QImage drawn(width, height, QImage::Format_RGB32);
        const auto frameOf = [&](QImage &image, int phase) {
            FieldKernel::Frame frame;
            frame.pixels = image.bits();
            frame.stride = image.bytesPerLine();
            frame.width = width;
            frame.height = height;
            frame.phase = phase;
            frame.radialScale = 9.0;
            frame.table = table.constData();
            frame.field = field.constData();
            return frame;
        };

        int failures = 0;
        QMutex mutex;
        QSet<QThread *> threads;
        finishes([&] {
            BandRunner runner(nullptr, startsFailingFrom(failingFrom, &failures));
            for (int phase = 0; phase < 3; ++phase) {
                expected.fill(Qt::black);
                drawn.fill(Qt::black);
                const FieldKernel::Frame reference = frameOf(expected, phase * 40);
                FieldKernel::renderBand(reference, 0, height);
                const FieldKernel::Frame frame = frameOf(drawn, phase * 40);
                runner.run(bands, height, [&](int first, int end) {
                    {
                        QMutexLocker locker(&mutex);
                        threads.insert(QThread::currentThread());
                    }
                    FieldKernel::renderBand(frame, first, end);
                });
                QCOMPARE(drawn, expected);
            }
            // The pool keeps the workers it could start and tries no more.
            QCOMPARE(runner.workerCount(), failingFrom - 1);
            threads.remove(QThread::currentThread());
            QCOMPARE(threads.size(), failingFrom - 1);
        });
        QCOMPARE(failures, failingFrom <= 4 ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestBandRunner)
#include "tst_bandrunner.moc"
