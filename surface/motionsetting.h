#pragma once

#include "fieldkernel.h"

// The motion every colour field of this process shows. The choice is the viewer's,
// not a window's, and all screens and the dialog's preview must agree: main sets it
// once, before any window exists, and each field reads it once, when it is made.
namespace MotionSetting {

FieldKernel::Motion current();
void set(FieldKernel::Motion motion);

} // namespace MotionSetting
