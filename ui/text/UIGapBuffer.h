// The text objects' gap buffer under the UI's name: the sequence itself lives
// in core/basics/GapBuffer.h, where code without the window (the recipe scan's block
// lists) uses it too.
#pragma once

#include "core/basics/GapBuffer.h"

namespace UILib {

template <typename T>
using UIGapBuffer = ::GapBuffer<T>;

} // namespace UILib
