// Runs the sections of a scan on the worker pool and on the calling thread
// together, so a job that waits for its sections never waits on a pool whose
// workers are all busy (or on a machine with one or two hardware threads).
#pragma once

#include <functional>

namespace Blocks {

// Calls section(i) once for each i in [0, count) and returns when all have
// finished. Sections run on idle workers of TPOOL and on the calling thread,
// which claims whatever no worker has taken yet. An exception of a section is
// rethrown after all have finished, the one of the lowest section first.
// With threads above 0, at most that many threads (the calling one among
// them) take sections, each the next one left, in order.
void RunSections(int count, const std::function<void(int)>& section, int threads = 0);

// Sections of a multi-threaded scan: hardware threads minus 2, at least 1.
int DefaultSectionCount();

// Threads that take the pieces of a plan of sections: every usable
// processor, and never fewer than the sections. Pieces go to whichever
// thread is free and land where their rows do, so more threads than
// sections change nothing of the result, only how soon it is done.
int PieceThreadCount(int sections);

} // namespace Blocks
