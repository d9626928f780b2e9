// What the import scanners tell the application: the file-engine choice,
// status messages, the frame loop's polling and the project log. Scanners
// finish on workers, so messages are handed to the main thread there.
#pragma once

#include <string>

namespace Blocks {

// The hub's memory-mapping choice for files the application opens; true
// without a hub.
bool ImportUsesMemoryMap();

// A status message with the background colour; seconds <= 0 keeps it until
// the next one. Posted from the main thread directly, from a worker as a
// main-thread job; dropped without a UI context.
void ImportStatus(const std::string& text, int colour, double seconds);

// Keeps the frame loop polling for that many seconds.
void ImportKeepPolling(int seconds);

// One entry in the project log.
void ImportProjectLog(const std::string& text);

} // namespace Blocks
