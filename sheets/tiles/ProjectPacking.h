// The hub's packing state as the packing and unpacking jobs and their pop-ups
// use it: resetting it, the progress counter, and the two guarded texts.
#pragma once

#include <cstdint>
#include <string>

namespace Blocks {

// Before a packing: PackTotal = expected steps, count, progress and done reset.
void StartPacking(uint32_t expected);
// Before an unpacking: progress and done reset, no folder named yet.
void StartUnpacking();

// One progress step: PackCount + 1, PackProgress = min(1, PackCount / PackTotal).
void IncrementPackingCount();

// The pop-up's line and the folder an archive was extracted into, read and
// written under the hub's PackLock.
std::string PackStatusText();
void SetPackStatusText(const std::string& text);
std::string UnpackFolder();
void SetUnpackFolder(const std::string& folder);

// A quit that waits for the pack to write archive (its file name; "" when
// none waits), and the line the packing pop-up shows for it above its bar:
// "Tarvo quits once ARCHIVE is written", "" while no quit waits.
void SetQuitWaitsForPack(const std::string& archive);
std::string QuitWaitsForPackLine();

} // namespace Blocks
