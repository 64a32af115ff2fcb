#pragma once

#include <QtGlobal>
#include <cstddef>
#include <functional>

// A first write to a fresh 4 KiB page costs a fault, and where faults are costly (about
// 11 us on the VMs at hand) a 4K window's height field and frame (99 MB) cost more in
// faults than in sines. Linux backs memory with 2 MiB pages where it is asked to
// (transparent huge pages in "madvise" mode, the common default): one fault for 512
// pages. Other systems are not asked.
namespace HugePages {

// Asks that the 2 MiB blocks lying wholly in [begin, end) be backed by huge pages
// once written. Only a hint: the contents are not touched, and where the system
// cannot, nothing changes.
#ifdef Q_OS_LINUX
void advise(const void *begin, const void *end);
#else
inline void advise(const void *, const void *) {}
#endif

// Makes `count` allocations on this thread, `allocate(0)` to `allocate(count - 1)`, of
// about `bytes` in all, so that the memory the C library takes from the system for them
// is advised before anything is written into it, the allocations' own headers included:
// there the heap grows once for all of them.
#if defined(Q_OS_LINUX) && defined(__GLIBC__)
void allocateAdvised(int count, std::size_t bytes, const std::function<void(int)> &allocate);
#else
inline void allocateAdvised(int count, std::size_t, const std::function<void(int)> &allocate)
{
    for (int i = 0; i < count; ++i)
        allocate(i);
}
#endif

} // namespace HugePages
