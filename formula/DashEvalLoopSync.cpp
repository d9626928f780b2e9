// Keeps the dependency map in line with the worksheets after a sheet is
// renamed or removed, or rows or columns are inserted or deleted, and
// recomputes the formulas whose references moved or were lost. Called on the
// pool's ordered thread, after the tile store has rewritten the formulas.
#include "formula/DashEvalLoop.h"

namespace DASHEVAL {

namespace {

int64_t& AxisPosition(GraphKey& key, int axis) { return axis == 0 ? key.column : key.row; }

} // namespace

void DashEvalLoop::RelinkEntry(const GraphKey& formula, const std::vector<GraphKey>& elements)
{
    m_coordMap.try_emplace(formula);
    for (const GraphKey& element : elements)
        LinkElement(formula, element);
}

void DashEvalLoop::SyncRenameSheet(const std::string& oldName, const std::string& newName)
{
    const int32_t from = FindSheet(oldName);
    if (from < 0 || oldName == newName)
        return;
    const int32_t to = InternSheet(newName);
    // Nodes are keyed and parsed by the old name: they are made again.
    ForgetNodes();
    auto renamed = [&](GraphKey key) {
        if (key.sheet == from)
            key.sheet = to;
        return key;
    };
    std::unique_lock<std::shared_timed_mutex> lock(mapLock);
    std::vector<std::pair<GraphKey, std::vector<GraphKey>>> touched;
    for (const auto& [key, set] : m_coordMap) {
        bool names = key.sheet == from;
        for (const GraphKey& element : set.Items())
            names = names || element.sheet == from;
        if (names) {
            const std::span<const GraphKey> items = set.Items();
            touched.emplace_back(key, std::vector<GraphKey>(items.begin(), items.end()));
        }
    }
    for (auto& [key, elements] : touched) {
        EraseEntry(key);
        for (GraphKey& element : elements)
            element = renamed(element);
    }
    // Formulas elsewhere first; then the renamed sheet's own, whose entries
    // replace whatever the new name held.
    for (const auto& [key, elements] : touched)
        if (key.sheet != from)
            RelinkEntry(key, elements);
    for (const auto& [key, elements] : touched) {
        if (key.sheet != from)
            continue;
        EraseEntry(renamed(key));
        RelinkEntry(renamed(key), elements);
    }
}

void DashEvalLoop::SyncDeleteSheet(const std::string& sheet)
{
    ForgetNodes();
    SetupEval("", liveMode);
    std::unordered_set<CellKey, CellKeyHash> readers;
    const int32_t removed = FindSheet(sheet);
    if (removed >= 0) {
        std::unique_lock<std::shared_timed_mutex> lock(mapLock);
        std::vector<GraphKey> gone;
        std::vector<std::pair<GraphKey, std::vector<GraphKey>>> trimmed;
        for (const auto& [key, set] : m_coordMap) {
            if (key.sheet == removed) {
                gone.push_back(key);
                continue;
            }
            std::vector<GraphKey> lost;
            for (const GraphKey& element : set.Items())
                if (element.sheet == removed)
                    lost.push_back(element);
            if (!lost.empty())
                trimmed.emplace_back(key, std::move(lost));
        }
        for (const GraphKey& key : gone)
            EraseEntry(key);
        for (const auto& [key, lost] : trimmed) {
            KeySet& set = m_coordMap[key];
            for (const GraphKey& element : lost) {
                set.Erase(element);
                UnlinkReverse(key, element);
            }
            readers.insert(ToCellKey(key));
        }
    }
    AddToEvalList(readers, true);
    RunEval();
}

void DashEvalLoop::SyncAfterDeleteOrInsert(const std::string& sheet, int axis,
                                           const std::vector<std::array<long, 2>>& spans,
                                           const std::vector<long>& oldToNew)
{
    // Cells moved under the kept nodes: every node is made again.
    ForgetNodes();
    SetupEval(sheet, liveMode);
    const int32_t changed = InternSheet(sheet);
    const int64_t mapSize = static_cast<int64_t>(oldToNew.size());
    std::unordered_set<GraphKey, GraphKeyHash> recompute;

    // Formulas that read a deleted row or column forget it; their formulas
    // now say "#REF!" or a narrower range, which the run crawls again.
    for (const auto& span : spans) {
        for (long p = span[0]; p <= span[1]; ++p) {
            const CellKey probe{sheet, axis == 0 ? p : -1L, axis == 0 ? -1L : p};
            for (const CellKey& reader : GetDependents(probe)) {
                recompute.insert(ToGraphKey(reader));
                RemoveDependency(reader, probe);
            }
        }
    }
    auto inSpan = [&spans](int64_t v) {
        for (const auto& span : spans)
            if (span[0] <= v && v <= span[1])
                return true;
        return false;
    };

    {
        std::unique_lock<std::shared_timed_mutex> lock(mapLock);
        std::vector<std::pair<GraphKey, std::vector<GraphKey>>> kept, moved;
        kept.reserve(m_coordMap.size());
        for (const auto& [key, set] : m_coordMap) {
            std::vector<GraphKey> elements;
            elements.reserve(set.size());
            bool replaced = false;
            for (GraphKey element : set.Items()) {
                int64_t& v = AxisPosition(element, axis);
                if (element.sheet == changed && v >= 0 && v < mapSize) {
                    v = oldToNew[static_cast<size_t>(v)];
                    replaced = true;
                    if (v < 0)
                        continue; // already detached above; nothing left to read
                }
                elements.push_back(element);
            }
            if (key.sheet != changed) {
                if (replaced)
                    recompute.insert(key);
                kept.emplace_back(key, std::move(elements));
                continue;
            }
            GraphKey moving = key;
            int64_t& v = AxisPosition(moving, axis);
            if (inSpan(v))
                continue; // the formula cell itself was deleted
            if (v < mapSize)
                v = oldToNew[static_cast<size_t>(v)];
            recompute.insert(moving);
            moved.emplace_back(moving, std::move(elements));
        }
        m_coordMap.clear();
        m_referenced.clear();
        m_sheetPairs.clear();
        for (const auto& [key, elements] : kept)
            RelinkEntry(key, elements);
        for (const auto& [key, elements] : moved)
            if (!m_coordMap.count(key))
                RelinkEntry(key, elements);
    }

    std::unordered_set<CellKey, CellKeyHash> queued;
    for (const GraphKey& key : recompute)
        queued.insert(ToCellKey(key));
    AddToEvalList(queued, true);
    RunEval();
}

} // namespace DASHEVAL
