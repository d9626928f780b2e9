// Keeps the dependency map in line with the worksheets after a sheet is
// renamed or removed, or rows or columns are inserted or deleted, and
// recomputes the formulas whose references moved or were lost. Called on the
// pool's ordered thread, after the tile store has rewritten the formulas.
#include "formula/loop/DashEvalLoop.h"

#include "sheets/tiles/TileCache.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <limits>
#include <mutex>
#include <string_view>
#include <type_traits>

namespace DASHEVAL {

namespace {

int64_t& AxisPosition(GraphKey& key, int axis) { return axis == 0 ? key.column : key.row; }
int64_t AxisPosition(const GraphKey& key, int axis) { return axis == 0 ? key.column : key.row; }

} // namespace

void DashEvalLoop::RelinkEntry(const GraphKey& formula, const std::vector<GraphKey>& elements)
{
    m_coordMap.FindOrMake(formula);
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
    m_coordMap.ForEach([&](const GraphKey& key, const KeySet& set) {
        bool names = key.sheet == from;
        for (const GraphKey& element : set.Items())
            names = names || element.sheet == from;
        if (names) {
            const std::span<const GraphKey> items = set.Items();
            touched.emplace_back(key, std::vector<GraphKey>(items.begin(), items.end()));
        }
    });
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
        m_coordMap.ForEach([&](const GraphKey& key, const KeySet& set) {
            if (key.sheet == removed) {
                gone.push_back(key);
                return;
            }
            std::vector<GraphKey> lost;
            for (const GraphKey& element : set.Items())
                if (element.sheet == removed)
                    lost.push_back(element);
            if (!lost.empty())
                trimmed.emplace_back(key, std::move(lost));
        });
        for (const GraphKey& key : gone)
            EraseEntry(key);
        for (const auto& [key, lost] : trimmed) {
            KeySet& set = m_coordMap.FindOrMake(key);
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

template <class Move> void DashEvalLoop::MoveMapKeys(const Move& move)
{
    // Entries whose key moves are taken out before any is put back, so a
    // moved key never meets one that has yet to move; the sets keep their
    // memory and, in the tables, their places.
    auto moveSet = [&](KeySet& set) { set.Remap(move); };
    auto moveTable = [&](GraphKeyTable<KeySet>& table) {
        table.ForEach([&](const GraphKey&, KeySet& set) { moveSet(set); });
        table.Rekey(move);
    };
    m_lastEntry = nullptr;
    ++m_mapVersion;
    moveTable(m_coordMap);

    auto moveLines = [&](auto& lines, auto position) {
        std::vector<typename std::remove_reference_t<decltype(lines)>::node_type> moved;
        for (auto it = lines.begin(); it != lines.end();) {
            moveSet(it->second);
            if (!(position(it->first) == it->first)) {
                auto next = std::next(it);
                moved.push_back(lines.extract(it));
                it = next;
            } else {
                ++it;
            }
        }
        for (auto& line : moved) {
            line.key() = position(line.key());
            lines.insert(std::move(line));
        }
    };
    for (auto& [sheet, index] : m_referenced) {
        const int32_t at = sheet;
        moveSet(index.whole);
        moveTable(index.cells);
        moveLines(index.columns, [&](int64_t column) { return move(GraphKey{at, column, -1}).column; });
        moveLines(index.rows, [&](int64_t row) { return move(GraphKey{at, -1, row}).row; });
    }
}

namespace {

bool IsColumnLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsRowDigit(char c) { return c >= '0' && c <= '9'; }

// A plain reference "$A$1": one to three letters up to XFD, a row from 1 to
// 1048576, each with an optional "$".
bool IsPlainReference(std::string_view word)
{
    size_t i = 0;
    if (i < word.size() && word[i] == '$')
        ++i;
    const size_t lettersFrom = i;
    while (i < word.size() && IsColumnLetter(word[i]))
        ++i;
    const size_t letters = i - lettersFrom;
    if (letters == 0 || letters > 3)
        return false;
    if (letters == 3) {
        std::string upper(word.substr(lettersFrom, 3));
        for (char& c : upper)
            c = static_cast<char>(c & ~0x20);
        if (upper > "XFD")
            return false;
    }
    if (i < word.size() && word[i] == '$')
        ++i;
    const size_t digitsFrom = i;
    while (i < word.size() && IsRowDigit(word[i]))
        ++i;
    const size_t digits = i - digitsFrom;
    if (i != word.size() || digits == 0 || digits > 7 || word[digitsFrom] == '0')
        return false;
    return std::stol(std::string(word.substr(digitsFrom))) <= 1048576;
}

// The formula part of a cell string, trailing white space removed, as
// CellData reads it.
std::string_view FormulaPart(std::string_view cell)
{
    const size_t from = cell.find('\x13');
    if (from == std::string_view::npos)
        return {};
    std::string_view formula = cell.substr(from + 1);
    formula = formula.substr(0, formula.find('\x13'));
    while (!formula.empty() && std::isspace(static_cast<unsigned char>(formula.back())))
        formula.remove_suffix(1);
    return formula;
}

} // namespace

bool FormulaReadsOnlyCellValues(std::string_view formula)
{
    size_t i = 0;
    const size_t n = formula.size();
    while (i < n) {
        const char c = formula[i];
        if (c == ' ' || c == '+' || c == '-' || c == '*' || c == '/' || c == '^' || c == '&' || c == '=' ||
            c == '<' || c == '>' || c == '%' || c == '(' || c == ')') {
            ++i;
            continue;
        }
        if (c == '\'') {
            // A quoted sheet name, '' standing for a quote inside it.
            for (++i; i < n; ++i) {
                if (formula[i] != '\'')
                    continue;
                if (i + 1 < n && formula[i + 1] == '\'') {
                    ++i;
                    continue;
                }
                break;
            }
            if (i + 1 >= n || formula[i + 1] != '!')
                return false;
            i += 2;
            continue;
        }
        if (IsRowDigit(c) || c == '.') {
            while (i < n && (IsRowDigit(formula[i]) || formula[i] == '.'))
                ++i;
            if (i < n && (IsColumnLetter(formula[i]) || formula[i] == '$' || formula[i] == '_'))
                return false;
            continue;
        }
        if (!IsColumnLetter(c) && c != '$' && c != '_')
            return false;
        const size_t from = i;
        while (i < n && (IsColumnLetter(formula[i]) || IsRowDigit(formula[i]) || formula[i] == '$' || formula[i] == '_' ||
                         formula[i] == '.'))
            ++i;
        if (i < n && formula[i] == '!') {
            ++i; // a sheet name; its reference follows
            continue;
        }
        if (!IsPlainReference(formula.substr(from, i - from)))
            return false;
        if (i < n && formula[i] == '(')
            return false;
    }
    return true;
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
    auto inSpan = [&spans](int64_t v) {
        for (const auto& span : spans)
            if (span[0] <= v && v <= span[1])
                return true;
        return false;
    };
    // Where a position of the changed sheet goes: -1 when deleted; one past
    // the old extent it is left as it is, and the formula reading it is
    // crawled again.
    auto newPosition = [&](int64_t v) -> int64_t {
        if (v < 0 || v >= mapSize)
            return v;
        return oldToNew[static_cast<size_t>(v)];
    };
    auto moveKey = [&](const GraphKey& key) {
        if (key.sheet != changed)
            return key;
        GraphKey moved = key;
        int64_t& v = AxisPosition(moved, axis);
        const int64_t to = newPosition(v);
        if (to >= 0)
            v = to;
        return moved;
    };

    // The first position whose line moved or went; before it nothing moved.
    constexpr int64_t kNoneMoved = std::numeric_limits<int64_t>::max();
    int64_t firstMoved = kNoneMoved;
    for (int64_t v = 0; v < mapSize; ++v)
        if (oldToNew[static_cast<size_t>(v)] != v) {
            firstMoved = v;
            break;
        }
    for (const auto& span : spans)
        firstMoved = std::min<int64_t>(firstMoved, std::max<long>(span[0], 0));

    // Formulas that read a deleted row or column forget it; their formulas
    // now say "#REF!" or a narrower range, which the run crawls again.
    std::unordered_set<GraphKey, GraphKeyHash> readDeleted; // by their old keys
    for (const auto& span : spans) {
        for (long p = span[0]; p <= span[1]; ++p) {
            const CellKey probe{sheet, axis == 0 ? p : -1L, axis == 0 ? -1L : p};
            for (const CellKey& reader : GetDependents(probe)) {
                readDeleted.insert(ToGraphKey(reader));
                RemoveDependency(reader, probe);
            }
        }
    }

    // A formula is recomputed when it read a deleted line or a position past
    // the old extent. One that moved, or whose cells moved, is recomputed
    // unless its value follows only the values of the cells it names: those
    // cells moved with it, so its value stands.
    std::unordered_set<GraphKey, GraphKeyHash> recompute; // by their new keys
    std::vector<GraphKey> checkText;                      // by their new keys
    {
        std::unique_lock<std::shared_timed_mutex> lock(mapLock);
        std::vector<GraphKey> gone;
        std::vector<std::pair<GraphKey, GraphKey>> lost; // (formula, element) still naming a deleted place
        m_coordMap.ForEach([&](const GraphKey& key, const KeySet& set) {
            if (key.sheet == changed) {
                const int64_t v = AxisPosition(key, axis);
                if (inSpan(v) || newPosition(v) < 0) {
                    gone.push_back(key); // the formula cell itself was deleted
                    return;
                }
            }
            bool moved = !(moveKey(key) == key);
            bool unsure = readDeleted.count(key) > 0;
            for (const GraphKey& element : set.Items()) {
                if (element.sheet != changed)
                    continue;
                const int64_t v = AxisPosition(element, axis);
                if (v >= mapSize) {
                    unsure = true;
                } else if (v >= 0 && newPosition(v) < 0) {
                    lost.emplace_back(key, element);
                    unsure = true;
                } else if (v >= 0 && newPosition(v) != v) {
                    moved = true;
                }
            }
            const GraphKey to = moveKey(key);
            if (unsure)
                recompute.insert(to);
            else if (moved && !(to.sheet == changed && AxisPosition(to, axis) >= firstMoved))
                checkText.push_back(to); // the walk below reads the others
        });
        for (const auto& [formula, element] : lost) {
            m_coordMap.FindOrMake(formula).Erase(element);
            UnlinkReverse(formula, element);
        }
        for (const GraphKey& key : gone)
            EraseEntry(key);
        MoveMapKeys(moveKey);
    }
    // The tile store moved and rewrote the cells before this follow-up. Every
    // formula that moved is read where it stands now, those reading nothing
    // (a "=COLUMN()") included, since the map holds no entry for them.
    CellData data;
    for (const GraphKey& key : checkText) {
        data.FromCellString(CellChars(key));
        if (!data.IsFormula() || !FormulaReadsOnlyCellValues(data.formula))
            recompute.insert(key);
    }
    // Every tile from the first moved line on is read, a million cells of
    // them at most, on the idle workers too; the formulas found are few.
    if (firstMoved < kNoneMoved) {
        const int64_t last = std::numeric_limits<int64_t>::max() / 2;
        std::mutex found;
        Tiles().ReadCellsTogether(sheet, axis == 0 ? firstMoved : 0, axis == 0 ? 0 : firstMoved, last, last,
                                  [&](const std::string& cell, int64_t column, int64_t row) {
                                      const std::string_view formula = FormulaPart(cell);
                                      if (formula.empty() || FormulaReadsOnlyCellValues(formula))
                                          return;
                                      std::lock_guard<std::mutex> lock(found);
                                      recompute.insert(GraphKey{changed, column, row});
                                  });
    }

    std::unordered_set<CellKey, CellKeyHash> queued;
    for (const GraphKey& key : recompute)
        queued.insert(ToCellKey(key));
    AddToEvalList(queued, true);
    RunEval();
}

} // namespace DASHEVAL
