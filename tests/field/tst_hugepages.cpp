// The huge-page hint lands on exactly the 2 MiB blocks that lie wholly inside the range
// given: a block shared with memory outside it is left as it was. Read back from the
// kernel's own account of the mappings (the "hg" flag in /proc/self/smaps).
#include "hugepages.h"

#include <QFile>
#include <QtTest>
#include <algorithm>
#include <cstdint>
#include <sys/mman.h>

namespace {

constexpr std::uintptr_t mib = std::uintptr_t(1) << 20;

// The bytes of [begin, end) that lie in mappings flagged for huge pages, as one span
// from the first to the last (empty where none).
QPair<std::uintptr_t, std::uintptr_t> advisedSpan(std::uintptr_t begin, std::uintptr_t end)
{
    QFile smaps("/proc/self/smaps");
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    std::uintptr_t first = 0, last = 0, start = 0, stop = 0;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        if (dash > 0 && space > dash && !line.startsWith("VmFlags")) {
            bool ok1 = false, ok2 = false;
            const std::uintptr_t a = line.left(dash).toULongLong(&ok1, 16);
            const std::uintptr_t b = line.mid(dash + 1, space - dash - 1).toULongLong(&ok2, 16);
            if (ok1 && ok2) {
                start = a;
                stop = b;
                continue;
            }
        }
        if (!line.startsWith("VmFlags:") || !line.split(' ').contains("hg"))
            continue;
        const std::uintptr_t a = std::max(start, begin), b = std::min(stop, end);
        if (a >= b)
            continue;
        first = first == last ? a : std::min(first, a);
        last = std::max(last, b);
    }
    return {first, last};
}

} // namespace

class TestHugePages : public QObject
{
    Q_OBJECT

private slots:
    void adviseWholeBlocksOnly_data()
    {
        QTest::addColumn<int>("from"); // MiB past a 2 MiB boundary
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("advisedFrom"); // -1: nothing advised
        QTest::addColumn<int>("advisedTo");
        QTest::newRow("on the boundaries") << 0 << 8 << 0 << 8;
        QTest::newRow("a block's middle to another's") << 1 << 7 << 2 << 6;
        QTest::newRow("no whole block") << 1 << 3 << -1 << -1;
        QTest::newRow("empty") << 4 << 4 << -1 << -1;
    }
    void adviseWholeBlocksOnly()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, advisedFrom);
        QFETCH(int, advisedTo);
        if (!QFile::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
            QSKIP("this kernel has no transparent huge pages");
        // 12 MiB reserved, so that 10 MiB of it start on a 2 MiB boundary.
        const size_t size = 12 * mib;
        void *mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        QVERIFY(mapped != MAP_FAILED);
        const auto region = std::uintptr_t(mapped);
        const std::uintptr_t base = (region + 2 * mib - 1) & ~(2 * mib - 1);
        QCOMPARE(advisedSpan(region, region + size), qMakePair(std::uintptr_t(0), std::uintptr_t(0)));
        HugePages::advise(reinterpret_cast<const void *>(base + from * mib),
                          reinterpret_cast<const void *>(base + to * mib));
        const auto span = advisedSpan(region, region + size);
        munmap(mapped, size);
        if (advisedFrom < 0)
            QCOMPARE(span.first, span.second);
        else
            QCOMPARE(span, qMakePair(base + advisedFrom * mib, base + advisedTo * mib));
    }
};

QTEST_GUILESS_MAIN(TestHugePages)
#include "tst_hugepages.moc"
