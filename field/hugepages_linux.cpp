#include "hugepages.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

namespace {

constexpr std::uintptr_t block = std::uintptr_t(2) << 20;

} // namespace

void HugePages::advise(const void *begin, const void *end)
{
    const std::uintptr_t first = (std::uintptr_t(begin) + block - 1) & ~(block - 1);
    const std::uintptr_t last = std::uintptr_t(end) & ~(block - 1);
    // A refusal (a kernel without huge pages) leaves the memory as it was.
    if (first < last)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

#if defined(__GLIBC__)
void HugePages::allocateAdvised(int count, std::size_t bytes,
                                const std::function<void(int)> &allocate)
{
    // Small allocations come from the heap, which grows at its end (sbrk) and writes
    // each allocation's header as it goes: a 2 MiB block already written to cannot get
    // a huge page at its first fault. So the heap is made to grow by all of `bytes` at
    // once, and each growth advised before the next allocation writes into it.
    mallopt(M_TOP_PAD, int(std::min<std::size_t>(bytes + block, INT_MAX)));
    auto *end = static_cast<char *>(sbrk(0));
    for (int i = 0; i < count; ++i) {
        allocate(i);
        auto *now = static_cast<char *>(sbrk(0));
        if (now > end)
            advise(end, now);
        end = now;
    }
    // The C library's default: 128 KiB more at each growth.
    mallopt(M_TOP_PAD, 128 * 1024);
}
#endif
