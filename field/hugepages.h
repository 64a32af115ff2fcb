#pragma once

#include <QtGlobal>

// A first write to a fresh 4 KiB page costs a fault, and where faults are costly (about
// 11 us on the VMs at hand) a 4K frame's 33 MB cost 8100 of them. Linux backs memory
// with 2 MiB pages where it is asked to (transparent huge pages in "madvise" mode, the
// common default): one fault for 512 pages. Other systems are not asked. Only memory
// that one owner holds whole is asked for, as a frame's image: the height field's rows
// come from the C library's heap, which could be advised before it is written only by
// changing the allocator's settings for the whole process.
namespace HugePages {

// Asks that the 2 MiB blocks lying wholly in [begin, end) be backed by huge pages
// once written. Only a hint: the contents are not touched, and where the system
// cannot, nothing changes.
#ifdef Q_OS_LINUX
void advise(const void *begin, const void *end);
#else
inline void advise(const void *, const void *) {}
#endif

} // namespace HugePages
