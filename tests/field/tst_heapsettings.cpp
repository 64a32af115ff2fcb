// A field's reshape leaves the C library's allocator as it found it. glibc's dynamic
// mmap threshold shows it: once a block above the threshold is freed, the threshold
// rises so that the next one of that size comes from the heap; any mallopt of the
// pad or the thresholds fixes it for the rest of the process. So the check must come
// first in a program of its own: what ran before in the process changes the answer.
#include "fieldanimation.h"

#include <QFile>
#include <QtTest>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// Whether `p` lies in the main heap, the one that grows with sbrk.
bool inHeap(const void *p)
{
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (!line.endsWith("[heap]"))
            continue;
        const int dash = line.indexOf('-');
        const std::uintptr_t start = line.left(dash).toULongLong(nullptr, 16);
        const auto at = std::uintptr_t(p);
        return at >= start && at < std::uintptr_t(sbrk(0));
    }
    return false;
}

// Frees a block of `bytes`, larger than any freed before, then asks for another:
// whether the second came from the heap, as a threshold that still adapts gives it.
bool thresholdAdapts(std::size_t bytes)
{
    void *first = std::malloc(bytes);
    const bool firstMapped = first && !inHeap(first);
    std::free(first);
    void *second = std::malloc(bytes);
    const bool fromHeap = second && inHeap(second);
    std::free(second);
    return firstMapped && fromHeap;
}

} // namespace

class TestHeapSettings : public QObject
{
    Q_OBJECT

private slots:
    void reshapeKeepsAllocatorSettings()
    {
        if (dlsym(RTLD_DEFAULT, "__asan_init"))
            QSKIP("the address sanitizer's allocator has no heap to grow");
        constexpr std::size_t mib = std::size_t(1) << 20;
        if (!thresholdAdapts(4 * mib))
            QSKIP("this C library's mmap threshold does not adapt here (glibc, no MALLOC_ settings)");
        FieldAnimation animation;
        animation.reshape(1280, 720);
        animation.reshape(640, 480);
        QVERIFY2(thresholdAdapts(8 * mib), "the mmap threshold no longer adapts after a reshape");
    }
};

QTEST_GUILESS_MAIN(TestHeapSettings)
#include "tst_heapsettings.moc"
