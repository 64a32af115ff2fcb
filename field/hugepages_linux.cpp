#include "hugepages.h"

#include <cstdint>
#include <sys/mman.h>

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
