#include "motionsetting.h"

#include <atomic>

namespace MotionSetting {

namespace {

std::atomic<FieldKernel::Motion> motion{FieldKernel::Motion::Normal};

} // namespace

FieldKernel::Motion current()
{
    return motion.load(std::memory_order_relaxed);
}

void set(FieldKernel::Motion m)
{
    motion.store(m, std::memory_order_relaxed);
}

} // namespace MotionSetting
