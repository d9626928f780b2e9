// Holding a tile store's background saver at the start of each of its saves,
// so a test sees a save asked for and not yet written, by state.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "sheets/tiles/TileCache.h"
#include "support/Patience.h"

namespace tarvo::test {

class HeldTileSaver {
public:
    // Each save waits until Release(), or at most `bound` (a failed test
    // that never releases it ends rather than hangs).
    explicit HeldTileSaver(Blocks::TileCache& tiles, std::chrono::milliseconds bound = kHangBound)
        : m_tiles(tiles)
    {
        tiles.SetBeforeBackgroundSave([this, bound] {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_entered;
            m_changed.notify_all();
            m_changed.wait_for(lock, bound, [this] { return m_open; });
        });
    }
    ~HeldTileSaver()
    {
        Release();
        m_tiles.WaitForSaver();
        m_tiles.SetBeforeBackgroundSave(nullptr);
    }
    HeldTileSaver(const HeldTileSaver&) = delete;
    HeldTileSaver& operator=(const HeldTileSaver&) = delete;

    // Waits until the saver began `count` saves in all.
    bool WaitEntered(int count = 1)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kHangBound, [&] { return m_entered >= count; });
    }
    int Entered()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entered;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    Blocks::TileCache& m_tiles;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_open = false;
};

} // namespace tarvo::test
