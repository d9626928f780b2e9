// The recipe calls of a data sheet's code: one pass over the code editor's
// characters cuts the text into blocks (statements, comments, line breaks),
// recognises the recipe calls, checks and normalises their arguments, writes
// a colour class into every character and an error text on every faulty
// block. Live and cross-link sheets then get their operation chain in the
// data graph from the calls.
//
// The code editor installs the scan as its text map's restyle hook
// (InstallOn); the data graph's rebuild runs it over each sheet's code
// (ScanText), in the program and in a process without the window alike: the
// scan holds the editor's characters (core/basics/TextChar.h) and block lists
// (core/basics/GapBuffer.h) and needs none of the UI's text code.
// Everything here runs on its caller's thread and takes no lock.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "server/GGNode.h"
#include "server/RecipeGraphLink.h"
#include "core/basics/GapBuffer.h"
#include "core/basics/TextChar.h"
#include "server/ServerRecipe.h"

namespace UILib {
class UITextMap;
} // namespace UILib

namespace Blocks {

// How far an edit moved what stands behind it: elements, lines, blocks, and
// the recipe and error counts before it.
struct RecipeShift {
    int32_t At = 0;
    int32_t Line = 0;
    int32_t Block = 0;
    int32_t Recipes = 0;
    int32_t Errors = 0;
};

// The blocks or line starts of a scan in text order. What stands behind the
// last edit still owes the shifts of the edits since it was last read, so an
// edit moves only the elements between it and the edit before (the storage
// is a gap buffer, and the owed shift has its boundary at the same place).
// Reading an element settles it and those before it; a read through Placed
// settles nothing. Every read gives the element where it stands now.
template <class T>
class RecipeShiftedList {
public:
    using const_iterator = typename GapBuffer<T>::const_iterator;
    using iterator = typename GapBuffer<T>::iterator;

    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    const T& operator[](size_t i) const
    {
        SettleTo(i + 1);
        return m_items[i];
    }
    T& operator[](size_t i)
    {
        SettleTo(i + 1);
        return m_items[i];
    }
    const T& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const
    {
        SettleTo(size());
        return std::as_const(m_items).begin();
    }
    const_iterator end() const { return std::as_const(m_items).end(); }
    iterator begin()
    {
        SettleTo(size());
        return m_items.begin();
    }
    iterator end() { return m_items.end(); }

    // A copy of element i where it stands.
    T Placed(size_t i) const
    {
        T item = m_items[i];
        if (i >= m_settled)
            item.Move(m_owed, 1);
        return item;
    }
    // Takes the elements of items and leaves it empty, with the room the
    // list held before (a scan after the next fills it again).
    void Assign(std::vector<T>& items)
    {
        std::vector<T> room = m_items.Take();
        m_items = std::move(items);
        items = std::move(room);
        items.clear();
        m_settled = m_items.size();
        m_owed = RecipeShift{};
    }
    void clear()
    {
        m_items.clear();
        m_settled = 0;
        m_owed = RecipeShift{};
    }
    // Elements [first, last) give way to fresh (taken); those from last on
    // move by shift. Costs the replaced and fresh elements and the distance
    // from the edit before.
    void Replace(size_t first, size_t last, std::vector<T>& fresh, const RecipeShift& shift)
    {
        SettleTo(first);
        // Settled elements behind the replaced ones owe again, as the rest do.
        for (; m_settled > last; --m_settled)
            m_items[m_settled - 1].Move(m_owed, -1);
        m_owed.At += shift.At;
        m_owed.Line += shift.Line;
        m_owed.Block += shift.Block;
        m_owed.Recipes += shift.Recipes;
        m_owed.Errors += shift.Errors;
        const size_t common = std::min(last - first, fresh.size());
        for (size_t k = 0; k < common; ++k)
            m_items[first + k] = std::move(fresh[k]);
        const auto at = m_items.begin() + static_cast<std::ptrdiff_t>(first + common);
        if (last - first > common)
            m_items.erase(at, m_items.begin() + static_cast<std::ptrdiff_t>(last));
        else
            m_items.insert(at, std::make_move_iterator(fresh.begin() + static_cast<std::ptrdiff_t>(common)),
                           std::make_move_iterator(fresh.end()));
        m_settled = first + fresh.size();
        fresh.clear();
        SettleTo(m_settled);
    }

private:
    void SettleTo(size_t n) const
    {
        for (; m_settled < n; ++m_settled)
            m_items[m_settled].Move(m_owed, 1);
        if (m_settled == m_items.size())
            m_owed = RecipeShift{};
    }

    // Elements [0, m_settled) stand where they are; the rest stand m_owed later.
    mutable GapBuffer<T> m_items;
    mutable size_t m_settled = 0;
    mutable RecipeShift m_owed;
};

class EngineHost;
class ServerRecipeManager;

// The colour classes the scan writes into the characters' style byte.
enum RecipeColour : int8_t {
    RecipeColourPlain = 0,
    RecipeColourComment = 8,     // a comment, and the rest of a line after a call
    RecipeColourFormulaArg = 10, // an argument of type FORMULA
    RecipeColourName = 13,       // the recipe name of a recognised call
    RecipeColourArg = 14,        // any other argument
    RecipeColourError = 15,      // every character of a block with an error
};

class ServerRecipeBlocks {
public:
    // The code editor's characters (UILib::UITextMap::CharData and CharStore).
    using CharData = TextChar;
    using CharStore = GapBuffer<TextChar>;

    enum SourceCheckResult : int8_t { SourceNotChecked = 0, SourceFound, SourceMissing, SourceFeedsSheet };

    // One block of the text: a statement, a comment, a run of line breaks,
    // or the text after a call on its line.
    struct FormulaBlock {
        int32_t Line = 0;  // 0-based line of its first character
        int32_t Start = 0; // first element in the character list
        int32_t End = 0;   // one past its last element
        std::string Text;  // its text characters, line breaks included
        bool IsRecipe = false;
        std::string Formula; // the recipe's upper-case name when IsRecipe
        bool HasError = false;
        std::string Error;
        // Per argument of a call that passed the count checks: the trimmed,
        // normalised text (quotes of text arguments kept), its character range
        // ((i, i) when empty, (-1, -1) when filled from a default) and type.
        std::vector<std::string> Args;
        std::vector<std::pair<int32_t, int32_t>> ArgRanges;
        std::vector<RecipeArgTypes> ArgTypes;
        // Positions in the recipe's Parts of its argument parts.
        std::vector<int32_t> ArgParts;
        // The leading ArgRanges that lie in the text (the rest are defaults).
        int32_t TextArgs = 0;
        // A CROSSLINK call whose source was looked up among the sheets and in
        // the graph: what was found (SourceFound, SourceMissing, SourceFeedsSheet).
        int8_t SourceCheck = SourceNotChecked;

        // Moves it by shift (sign 1) or back (sign -1).
        void Move(const RecipeShift& shift, int32_t sign);
    };

    // A line start the scan reached with no block open: the scan from here on
    // depends only on the characters from here and on which key calls came
    // before, so an edited text is rescanned from the last one before the edit.
    struct LineStart {
        int32_t At = 0;    // element index
        int32_t Line = 0;  // 0-based line, counted as the blocks count it
        int32_t Block = 0; // blocks before it
        int32_t Recipes = 0;
        int32_t Errors = 0;
        // Bit k: key call k (ConnectBlock, GetTableBlock, SqlBlock,
        // CrosslinkBlock) came before. A key call is found once, so where it
        // stands is the scan's own key.
        uint8_t Keys = 0;

        void Move(const RecipeShift& shift, int32_t sign);
    };
    // What the last hooked scan replaced: Blocks [FirstBlock, FirstBlock +
    // Added) replace the Removed blocks from FirstBlock on; the blocks after
    // them start Shift elements and LineShift lines later than before. Whole:
    // everything was scanned again.
    struct Rescan {
        bool Whole = true;
        int32_t FirstBlock = 0;
        int32_t Removed = 0;
        int32_t Added = 0;
        int32_t Shift = 0;
        int32_t LineShift = 0;
    };

    // The blocks in text order (indexes and iteration as a vector's).
    RecipeShiftedList<FormulaBlock> Blocks;
    bool HasErrors = false;
    int32_t NbRecipes = 0;
    int32_t NbErrors = 0;
    // Positions in Blocks of the key calls (-1: none); set by the block checks.
    int32_t GetTableBlock = -1;
    int32_t ConnectBlock = -1;
    int32_t CrosslinkBlock = -1;
    int32_t SqlBlock = -1;
    std::string SheetName;
    // The recipe kind the scan looks names up for: LIVE or CROSSLINK; -1 (or
    // NONE) scans with no chain processing.
    ServerRecipe::RecipeType Type = static_cast<ServerRecipe::RecipeType>(-1);
    RecipeGraphLink* Graph = nullptr; // not owned; null: no chain processing
    // Where names are looked up (null: the published registry) and where a
    // CROSSLINK source must exist (null: the engine's host, Blocks::Engine(),
    // which is the sheet registry in the program).
    ServerRecipeManager* Registry = nullptr;
    EngineHost* Sheets = nullptr;

    explicit ServerRecipeBlocks(RecipeGraphLink* graph = nullptr) : Graph(graph) {}

    // Rescans the whole list (its last element is the terminator, character
    // 0 with text index -1), replaces the blocks and counts and rewrites the
    // colour class of every element it reaches.
    void ScanFormulas(std::vector<CharData>& chars);
    void ScanFormulas(CharStore& chars);
    // Makes this scan the map's restyle hook; this object must outlive the
    // map or be uninstalled first. The hook widens the map's changed range
    // to every character whose colour class the scan changed.
    void InstallOn(UILib::UITextMap& map);
    // The hook itself (RescanEdited).
    std::function<void(CharStore&, int& first, int& end)> ModifyHook();
    // The text changed only in [first, end) since the last call: the
    // elements before first are as they were and the elements from end on
    // are the old text's last ones. Rescans from the line start before the
    // edit until the scan is back in step with the old blocks, and gives
    // exactly what a whole scan gives; then widens [first, end) over every
    // element whose class changed. The list must hold no element outside the
    // text but the terminator (a text map that does not wrap). The first
    // call, one with first > end (the caller cannot tell what changed), and
    // any after a change of the kind, the registry or a CROSSLINK source's
    // sheet scan the whole list.
    void RescanEdited(CharStore& chars, int& first, int& end);
    const Rescan& LastRescan() const { return m_rescan; }
    // Scans a code text as the editor would (a text map's characters without
    // drawing); the rebuild of the graph uses it for each sheet's code.
    void ScanText(const std::string& code);

    // The first block with Start <= index < End, or null. Valid until the next scan.
    FormulaBlock* BlockFromCharIndex(int index);
    void Reset();

    // True when value is acceptable for the type, rewritten to the form the
    // data graph and the pipelines read (booleans "True"/"False", TODAY as
    // the date, a whole column as its 0-based number, a cell as "row,col").
    // False leaves value as it was and sets error.
    static bool ValidateArg(std::string& value, RecipeArgTypes type, std::string& error);

    // The order and key arguments of CONNECT, GETTABLE and SQL calls of a
    // live sheet, and of the CROSSLINK call of a cross-link sheet; called on
    // each closed call block before it is stored.
    // position: the block's index in Blocks once stored.
    void ValidateSqlBlock(FormulaBlock& block, ServerRecipe* recipe, int32_t position);
    void ValidateCrosslinkBlock(FormulaBlock& block, ServerRecipe* recipe, int32_t position);
    // The sheet's operation chain in the graph from the recorded calls,
    // replaced only when an operation or an argument text changed.
    void ProcessSqlRecipes();
    void ProcessCrosslinkRecipes();

private:
    bool SheetExists(const std::string& name) const;
    // Where a CROSSLINK source stands now: found, missing, or fed by this sheet.
    SourceCheckResult CheckSource(const std::string& source) const;
    // The recipe lookups, kind and date the last hooked scan used still hold,
    // and every checked CROSSLINK source stands as it stood.
    bool InputsUnchanged(ServerRecipeManager& registry) const;
    void RememberInputs(ServerRecipeManager& registry);
    void RescanWhole(CharStore& chars, ServerRecipeManager& registry);
    // The sheet's node would lie on a cycle if it took its data from source.
    bool FeedsItself(int32_t sheet, int32_t source) const;
    void ReplaceChain(int32_t& node, const std::vector<GGNode>& chain);
    std::vector<int8_t> m_before; // colour classes before a hooked scan, from its first element
    int32_t m_beforeFrom = 0;
    Rescan m_rescan;
    // What the last hooked scan read besides the text; -1 size: no such scan.
    int64_t m_hookedSize = -1;
    ServerRecipe::RecipeType m_hookedType = ServerRecipe::NONE;
    const ServerRecipeManager* m_hookedRegistry = nullptr;
    uint64_t m_hookedPublication = 0;
    std::string m_hookedDate;
    RecipeShiftedList<LineStart> m_lineStarts; // every line start of the last scan, in order
    // How many blocks hold each CROSSLINK source check (source, result).
    std::map<std::pair<std::string, int8_t>, int32_t> m_sourceChecks;
    void CountSourceChecks(const FormulaBlock& block, int32_t count);
    // A whole scan runs in the lists' own room (m_fresh, m_freshStarts) and
    // then takes them as its blocks and line starts, and processes its calls.
    void GiveRoomForWholeScan();
    void TakeWholeScan();
    std::vector<FormulaBlock> m_fresh;
    std::vector<LineStart> m_freshStarts;
};

} // namespace Blocks
