#include "bandrunner.h"

#include <QMutex>
#include <QSet>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <vector>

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
};

QTEST_GUILESS_MAIN(TestBandRunner)
#include "tst_bandrunner.moc"
