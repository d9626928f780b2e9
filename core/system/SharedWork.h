// Spreads a loop over independent items across the calling thread and the idle
// workers of the process's pool, for bulk work such as reading or writing
// every tile of a sheet.
#pragma once

#include <cstddef>
#include <functional>

// Runs work(i) once for every i below count and returns when every call has
// ended. The calling thread takes items too, so the loop finishes even when
// the pool is absent, busy or stopping: a helper job that starts after the
// items ran out touches nothing of the caller's. At most maxHelpers workers
// join in. The first exception a call throws is thrown here after every
// other item has run.
void ShareWork(size_t count, const std::function<void(size_t)>& work, size_t maxHelpers = 8);
