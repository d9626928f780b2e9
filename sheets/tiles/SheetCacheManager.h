// Worksheet cursors and selections kept in memory by sheet name for the whole
// run, so a worksheet shown again finds them where they were left.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Blocks {

// The cached part of a worksheet pane's selection state.
struct SheetStateCacheWS {
    std::pair<int64_t, int64_t> ActiveCell{-1, -1};           // column, row; -1 for none
    std::vector<std::array<int64_t, 4>> SelectedRects;       // col, row, col, row (either order)
    std::vector<std::array<int64_t, 2>> SelectedCols;        // first, last (either order)
    std::vector<std::array<int64_t, 2>> SelectedRows;

    bool operator==(const SheetStateCacheWS&) const = default;
};

class SheetCacheManager {
public:
    // Stores (or replaces) the state under the name; names are compared byte
    // for byte. The worksheet pane's state type carries these four fields.
    template <class State>
    void SaveToCache(std::string name, const State& state)
    {
        SheetStateCacheWS& entry = m_cache[std::move(name)];
        entry.ActiveCell = state.ActiveCell;
        entry.SelectedRects = state.SelectedRects;
        entry.SelectedCols = state.SelectedCols;
        entry.SelectedRows = state.SelectedRows;
    }
    // Copies a stored entry into the state; leaves it untouched otherwise.
    template <class State>
    void ReadCache(std::string name, State& state) const
    {
        const auto it = m_cache.find(name);
        if (it == m_cache.end())
            return;
        state.ActiveCell = it->second.ActiveCell;
        state.SelectedRects = it->second.SelectedRects;
        state.SelectedCols = it->second.SelectedCols;
        state.SelectedRows = it->second.SelectedRows;
    }
    size_t Size() const { return m_cache.size(); }

private:
    std::map<std::string, SheetStateCacheWS> m_cache;
};

} // namespace Blocks
