// The one-pass scan of a data sheet's code into blocks, recipe calls and
// colour classes. The pass never goes back: every character is reached once,
// appended to the block text and token one at a time, and the argument lists
// are moved into their block. After an edit the pass runs again only from the
// line start before the edit to the first line start after it where it is in
// step with the old scan; the blocks behind that point are kept and moved.
#include "server/ServerRecipeBlocks.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/basics/MathLib.h"
#include "core/basics/StringLib.h"
#include "server/ServerRecipeManager.h"

namespace Blocks {

namespace {

using RecipeLineStart = ServerRecipeBlocks::LineStart;

std::array<int32_t, 4> RecipeScanKeys(const ServerRecipeBlocks& owner)
{
    return {owner.ConnectBlock, owner.GetTableBlock, owner.SqlBlock, owner.CrosslinkBlock};
}

void RecipeScanSetKeys(ServerRecipeBlocks& owner, const std::array<int32_t, 4>& keys)
{
    owner.ConnectBlock = keys[0];
    owner.GetTableBlock = keys[1];
    owner.SqlBlock = keys[2];
    owner.CrosslinkBlock = keys[3];
}

// Which key calls the scan has found so far, one bit each. The calls after a
// line start are checked alike when the same key calls came before it,
// wherever they stood.
uint8_t RecipeScanKeyBits(const std::array<int32_t, 4>& keys)
{
    uint8_t bits = 0;
    for (size_t k = 0; k < keys.size(); ++k)
        if (keys[k] >= 0)
            bits = static_cast<uint8_t>(bits | (1u << k));
    return bits;
}

// Where a pass rejoins an earlier scan of the same text: at a line start at
// or after stopFrom whose old place (at + shift back) was a line start of
// the old scan with the same key calls before it.
struct RecipeScanRejoin {
    const RecipeShiftedList<RecipeLineStart>* old = nullptr;
    size_t cursor = 0;
    int32_t stopFrom = 0;
    int32_t delta = 0; // old element index minus new
};

// The scan over one character list (a vector or the text map's gap buffer).
// New blocks go to out, standing at index base + their place in it; each line
// start reached goes to starts. With before, the classes the pass overwrites
// are kept there, from the element it starts at on.
template <class Chars>
class RecipeScanPass {
public:
    RecipeScanPass(ServerRecipeBlocks& owner, Chars& chars, ServerRecipeManager& registry,
                   std::vector<ServerRecipeBlocks::FormulaBlock>& out, int32_t base,
                   std::vector<RecipeLineStart>& starts, std::vector<int8_t>* before)
        : m_owner(owner), m_chars(chars), m_registry(registry), m_last(static_cast<int32_t>(chars.size()) - 1),
          m_out(out), m_base(base), m_starts(starts), m_before(before)
    {
    }

    void RejoinAt(const RecipeScanRejoin& rejoin) { m_rejoin = rejoin; }

    // Scans from the line start to the end, or to where it rejoins.
    void Run(RecipeLineStart from)
    {
        m_i = m_blockStart = from.At;
        m_line = from.Line;
        Touch(m_i);
        m_c = m_chars[m_i].ch;
        Step step = Step::Dispatch;
        while (!m_ended && m_rejoined < 0)
            step = step == Step::Dispatch ? Dispatch() : Argument();
        if (m_rejoined < 0)
            CloseBlock();
    }

    // The old line start the pass rejoined at, -1 when it ran to the end.
    int32_t Rejoined() const { return m_rejoined; }
    int32_t Line() const { return m_line; }
    // One past the last element the pass wrote a class into.
    int32_t Reached() const { return m_rejoined >= 0 ? m_i : m_last + 1; }

private:
    enum class Step { Dispatch, Argument };

    bool InText(int32_t at) const { return at >= 0 && at <= m_last && m_chars[at].textIndex != -1; }
    static bool IsBreak(uint8_t c) { return c == '\r' || c == '\n'; }

    void TakeToken()
    {
        if (!InText(m_i))
            return;
        if (m_tokenFirst < 0)
            m_tokenFirst = m_i;
        m_tokenLast = m_i;
        m_token += static_cast<char>(m_c);
    }
    void TakeText(uint8_t c)
    {
        if (InText(m_i))
            m_text += static_cast<char>(c);
    }
    void Take()
    {
        TakeToken();
        TakeText(m_c);
    }
    void Touch(int32_t at)
    {
        if (m_before)
            m_before->push_back(m_chars[at].style);
        m_chars[at].style = RecipeColourPlain;
    }
    void Advance()
    {
        if (++m_i > m_last) {
            m_ended = true;
            return;
        }
        Touch(m_i);
        m_c = m_chars[m_i].ch;
    }
    // Colours [first, end), stopping at the terminator.
    void Colour(int32_t first, int32_t end, int8_t colour)
    {
        for (int32_t at = first < 0 ? 0 : first; at < end && at <= m_last; ++at)
            m_chars[at].style = colour;
    }
    void Error(const char* message)
    {
        m_call = false;
        m_error = true;
        m_errorText = message;
    }

    Step Dispatch()
    {
        if (m_c == '#')
            return Comment();
        if (m_c == '(')
            return CallOpening();
        if (IsBreak(m_c))
            return LineBreakRun();
        Take();
        Advance();
        return Step::Dispatch;
    }

    Step LineBreakRun()
    {
        CloseBlock();
        int32_t feeds = 0;
        const int32_t runStart = m_i;
        while (!m_ended && IsBreak(m_c)) {
            TakeText(m_c);
            feeds += m_c == '\n';
            Advance();
        }
        if (m_ended)
            return Step::Dispatch;
        CloseBlock();
        m_line += feeds;
        // A line ending at the terminator has coloured it already: only a
        // character reached by a break starts a line the rescan can rejoin at.
        if (m_i != runStart)
            ReachLineStart();
        return Step::Dispatch;
    }

    void ReachLineStart()
    {
        const uint8_t keys = RecipeScanKeyBits(RecipeScanKeys(m_owner));
        if (m_rejoin.old && m_i >= m_rejoin.stopFrom) {
            const RecipeShiftedList<RecipeLineStart>& old = *m_rejoin.old;
            const int32_t oldAt = m_i + m_rejoin.delta;
            while (m_rejoin.cursor < old.size() && old.Placed(m_rejoin.cursor).At < oldAt)
                ++m_rejoin.cursor;
            if (m_rejoin.cursor < old.size() && old.Placed(m_rejoin.cursor).At == oldAt &&
                old.Placed(m_rejoin.cursor).Keys == keys) {
                // In step again: this element keeps the class the old scan gave it.
                m_chars[m_i].style = m_before->back();
                m_before->pop_back();
                m_rejoined = static_cast<int32_t>(m_rejoin.cursor);
                return;
            }
        }
        m_starts.push_back({m_i, m_line, m_base + static_cast<int32_t>(m_out.size()), m_owner.NbRecipes,
                            m_owner.NbErrors, keys});
    }

    // Takes up to the line's end, then the line breaks after it.
    void ToLineEnd()
    {
        while (!IsBreak(m_c) && m_i != m_last) {
            Take();
            Advance();
        }
    }
    Step RestOfLine()
    {
        ToLineEnd();
        return LineBreakRun();
    }

    Step Comment()
    {
        CloseBlock();
        ToLineEnd();
        Colour(m_blockStart, m_i + 1, RecipeColourComment);
        return LineBreakRun();
    }

    Step CallOpening()
    {
        ServerRecipe* recipe = m_registry.FormulaLookup(m_token, m_owner.Type);
        if (!recipe || !recipe->Valid) {
            Error("Formula not found");
            return RestOfLine();
        }
        m_recipe = recipe;
        m_call = true;
        recipe->GetFArgs(m_argParts);
        m_minCount = recipe->NbRequiredArgs;
        m_maxCount = recipe->MaxNbArgs + (recipe->Expands ? 1000 : 0);
        if (m_tokenFirst >= 0 && m_tokenFirst <= m_tokenLast)
            Colour(m_tokenFirst, m_tokenLast + 1, RecipeColourName);
        m_paren = true;
        Take();
        Advance();
        if (m_ended)
            return Step::Dispatch;
        if (m_maxCount == 0) {
            while (!m_ended && m_c == ' ') {
                Take();
                Advance();
            }
            if (m_ended)
                return Step::Dispatch;
            if (m_c != ')') {
                Error("Invalid number of arguments");
                return RestOfLine();
            }
            m_paren = false;
            Take();
            Advance();
            CloseBlock();
            return RestAfterCall();
        }
        m_argNumber = 0;
        m_argType = m_argParts.empty() ? RecipeArgTypes::INVALID : PartType(0);
        return Step::Argument;
    }

    RecipeArgTypes PartType(size_t k) const { return m_recipe->Parts[m_argParts[k]].ArgType; }

    // One argument up to its "," or ")", by the argument's type: JSON counts
    // braces and brackets, LIST and FORMULA nest parentheses, the others end
    // at the first ")" outside quotes.
    Step Argument()
    {
        m_token.clear();
        m_tokenFirst = m_tokenLast = -1;
        const bool json = m_argType == RecipeArgTypes::JSON;
        const bool nested = m_argType == RecipeArgTypes::LIST || m_argType == RecipeArgTypes::FORMULA;
        int32_t braces = 0, brackets = 0, depth = 0;
        bool afterQuote = false;
        while (!m_ended) {
            const bool opensQuote = m_c == '"' && !afterQuote;
            afterQuote = false;
            if (opensQuote) {
                QuotedText();
                afterQuote = true;
                continue;
            }
            const bool outside = json ? braces == 0 && brackets == 0 : depth == 0;
            if (outside && m_c == ')')
                return EndOfCall();
            if (outside && m_c == ',')
                return EndOfArgument();
            if (IsBreak(m_c)) {
                Error(outside ? "Incomplete function" : "Newline in the middle of an argument");
                return LineBreakRun();
            }
            if (json) {
                braces += (m_c == '{') - (m_c == '}');
                brackets += (m_c == '[') - (m_c == ']');
            } else if (nested) {
                depth += (m_c == '(') - (m_c == ')');
            }
            Take();
            Advance();
        }
        return Step::Dispatch;
    }

    // From the opening quote to the closing one; a backslash keeps the
    // character after it (an escaped quote does not close the text).
    void QuotedText()
    {
        Take();
        Advance();
        while (!m_ended && m_c != '"') {
            if (m_c == '\\') {
                Take();
                Advance();
                if (m_ended)
                    return;
            }
            Take();
            Advance();
        }
        if (m_ended)
            return;
        Take();
        Advance();
    }

    void FinishArgument()
    {
        m_argTexts.push_back(SLib::STR_TrimSpaces(m_token));
        m_argTypes.push_back(m_argType);
        m_argRanges.emplace_back(m_tokenFirst >= 0 ? std::make_pair(m_tokenFirst, m_tokenLast + 1)
                                                   : std::make_pair(m_i, m_i));
    }

    Step EndOfArgument()
    {
        FinishArgument();
        TakeText(',');
        Advance();
        ++m_argNumber;
        if (m_argNumber < m_maxCount) {
            if (m_argNumber < static_cast<int32_t>(m_argParts.size()))
                m_argType = PartType(m_argNumber);
            return Step::Argument;
        }
        Error("Too many arguments");
        if (m_ended)
            return Step::Dispatch;
        return RestOfLine();
    }

    Step EndOfCall()
    {
        m_paren = false;
        FinishArgument();
        TakeText(')');
        Advance();
        if (m_ended)
            return Step::Dispatch;
        CloseBlock();
        return RestAfterCall();
    }

    // Whatever follows a call on its line is a comment.
    Step RestAfterCall()
    {
        ToLineEnd();
        Colour(m_blockStart, m_i + 1, RecipeColourComment);
        return LineBreakRun();
    }

    // The count checks, and defaults for empty or left-out arguments.
    void CheckArguments()
    {
        if (m_paren) {
            Error("Missing formula closing parenthesis");
            return;
        }
        const int32_t given = static_cast<int32_t>(m_argTexts.size());
        if (given < m_minCount || given > m_maxCount) {
            Error("Invalid number of arguments");
            return;
        }
        for (size_t k = 0; k < m_argParts.size(); ++k) {
            const ServerRecipe::FormulaPart& part = m_recipe->Parts[m_argParts[k]];
            if (static_cast<int32_t>(k) < given) {
                if (!m_argTexts[k].empty())
                    continue;
                if (part.Default.empty()) {
                    Error("Empty argument");
                    return;
                }
                m_argTexts[k] = part.Default;
                continue;
            }
            if (part.Expanding)
                return;
            if (part.Default.empty()) {
                Error("Empty argument");
                return;
            }
            m_argTexts.push_back(part.Default);
            m_argRanges.emplace_back(-1, -1);
            m_argTypes.push_back(part.ArgType);
        }
    }

    // Colours and validates the arguments of a checked call and moves them
    // into its block.
    void StoreArguments(ServerRecipeBlocks::FormulaBlock& block)
    {
        const int32_t count = static_cast<int32_t>(m_argTexts.size());
        RecipeArgTypes type = RecipeArgTypes::INVALID;
        for (int32_t k = 0; k < count; ++k) {
            if (k < static_cast<int32_t>(m_argParts.size()))
                type = PartType(k);
            const auto [first, end] = m_argRanges[k];
            Colour(first, end, type == RecipeArgTypes::FORMULA ? RecipeColourFormulaArg : RecipeColourArg);
            if (k < count - 1 && end >= -1)
                Colour(end + 1, m_argRanges[k + 1].second, RecipeColourArg);
            std::string error;
            if (!ServerRecipeBlocks::ValidateArg(m_argTexts[k], type, error)) {
                m_owner.HasErrors = true;
                block.HasError = true;
                block.Error = "Invalid input in argument " + std::to_string(k + 1) + ", " + error;
                break;
            }
        }
        block.Args = std::move(m_argTexts);
        block.ArgRanges = std::move(m_argRanges);
        block.ArgTypes = std::move(m_argTypes);
        block.ArgParts = std::move(m_argParts);
        block.TextArgs = static_cast<int32_t>(
            std::find(block.ArgRanges.begin(), block.ArgRanges.end(), std::make_pair(-1, -1)) -
            block.ArgRanges.begin());
        const int32_t position = m_base + static_cast<int32_t>(m_out.size());
        if (m_owner.Type == ServerRecipe::LIVE && !block.HasError && m_recipe && block.IsRecipe)
            m_owner.ValidateSqlBlock(block, m_recipe, position);
        else if (m_owner.Type == ServerRecipe::CROSSLINK)
            m_owner.ValidateCrosslinkBlock(block, m_recipe, position);
    }

    void CloseBlock()
    {
        if (m_blockStart == m_i)
            return;
        if (m_text.empty()) {
            m_blockStart = m_i;
            ClearState();
            return;
        }
        if (m_call)
            CheckArguments();
        ServerRecipeBlocks::FormulaBlock block;
        block.Line = m_line;
        block.Start = m_blockStart;
        block.End = m_i;
        block.Text = std::move(m_text);
        if (m_recipe && m_recipe->Valid) {
            block.IsRecipe = true;
            block.Formula = m_recipe->Formula;
            ++m_owner.NbRecipes;
        }
        if (m_error) {
            m_owner.HasErrors = true;
            block.HasError = true;
            block.Error = m_errorText;
        }
        if (m_call)
            StoreArguments(block);
        if (block.HasError) {
            Colour(block.Start, block.End + 1, RecipeColourError);
            ++m_owner.NbErrors;
        }
        m_out.push_back(std::move(block));
        m_blockStart = m_i;
        ClearState();
    }

    void ClearState()
    {
        m_text.clear();
        m_error = false;
        m_errorText.clear();
        m_recipe = nullptr;
        m_call = m_paren = false;
        m_argTexts.clear();
        m_argRanges.clear();
        m_argTypes.clear();
        m_argParts.clear();
        m_minCount = m_maxCount = 0;
        m_token.clear();
        m_tokenFirst = m_tokenLast = -1;
    }

    ServerRecipeBlocks& m_owner;
    Chars& m_chars;
    ServerRecipeManager& m_registry;
    const int32_t m_last;
    std::vector<ServerRecipeBlocks::FormulaBlock>& m_out;
    const int32_t m_base;
    std::vector<RecipeLineStart>& m_starts;
    std::vector<int8_t>* m_before;
    RecipeScanRejoin m_rejoin;
    int32_t m_rejoined = -1;
    int32_t m_i = 0;
    uint8_t m_c = 0;
    bool m_ended = false;
    int32_t m_blockStart = 0;
    int32_t m_line = 0;
    std::string m_text;
    std::string m_token;
    int32_t m_tokenFirst = -1;
    int32_t m_tokenLast = -1;
    ServerRecipe* m_recipe = nullptr;
    bool m_call = false;
    bool m_paren = false;
    bool m_error = false;
    std::string m_errorText;
    std::vector<std::string> m_argTexts;
    std::vector<std::pair<int32_t, int32_t>> m_argRanges;
    std::vector<RecipeArgTypes> m_argTypes;
    std::vector<int32_t> m_argParts;
    int32_t m_minCount = 0;
    int32_t m_maxCount = 0;
    int32_t m_argNumber = 0;
    RecipeArgTypes m_argType = RecipeArgTypes::INVALID;
};

// The sheet's operation chain follows the calls after every scan.
void RecipeScanProcess(ServerRecipeBlocks& owner)
{
    if (owner.Type == ServerRecipe::LIVE)
        owner.ProcessSqlRecipes();
    else if (owner.Type == ServerRecipe::CROSSLINK)
        owner.ProcessCrosslinkRecipes();
}

ServerRecipeManager& RecipeScanRegistry(const ServerRecipeBlocks& owner)
{
    return owner.Registry ? *owner.Registry : ServerRecipeManager::Current();
}

// Scans the whole list into blocks and starts (both emptied first).
template <class Chars>
void RecipeScanRun(ServerRecipeBlocks& owner, Chars& chars, std::vector<ServerRecipeBlocks::FormulaBlock>& blocks,
                   std::vector<RecipeLineStart>& starts, std::vector<int8_t>* before)
{
    owner.Reset();
    blocks.clear();
    starts.clear();
    if (chars.empty())
        return;
    starts.push_back(RecipeLineStart{});
    RecipeScanPass<Chars>(owner, chars, RecipeScanRegistry(owner), blocks, 0, starts, before).Run(starts[0]);
}

} // namespace

void ServerRecipeBlocks::FormulaBlock::Move(const RecipeShift& shift, int32_t sign)
{
    Start += sign * shift.At;
    End += sign * shift.At;
    Line += sign * shift.Line;
    for (size_t k = 0; k < ArgRanges.size() && static_cast<int32_t>(k) < TextArgs; ++k) {
        ArgRanges[k].first += sign * shift.At;
        ArgRanges[k].second += sign * shift.At;
    }
}

void ServerRecipeBlocks::LineStart::Move(const RecipeShift& shift, int32_t sign)
{
    At += sign * shift.At;
    Line += sign * shift.Line;
    Block += sign * shift.Block;
    Recipes += sign * shift.Recipes;
    Errors += sign * shift.Errors;
}

void ServerRecipeBlocks::CountSourceChecks(const FormulaBlock& block, int32_t count)
{
    if (block.SourceCheck == SourceNotChecked)
        return;
    const auto key = std::make_pair(SLib::STR_RemoveQuotes(block.Args.empty() ? std::string() : block.Args[0]),
                                    block.SourceCheck);
    const auto at = m_sourceChecks.emplace(key, 0).first;
    if ((at->second += count) == 0)
        m_sourceChecks.erase(at);
}

void ServerRecipeBlocks::GiveRoomForWholeScan()
{
    // The lists' room goes to the scan, so one set of buffers serves every scan.
    Blocks.clear();
    Blocks.Assign(m_fresh);
    m_lineStarts.clear();
    m_lineStarts.Assign(m_freshStarts);
}

void ServerRecipeBlocks::TakeWholeScan()
{
    Blocks.Assign(m_fresh);
    m_lineStarts.Assign(m_freshStarts);
    m_sourceChecks.clear();
    for (const FormulaBlock& block : Blocks)
        if (block.SourceCheck != SourceNotChecked)
            CountSourceChecks(block, 1);
    RecipeScanProcess(*this);
}

void ServerRecipeBlocks::ScanFormulas(std::vector<CharData>& chars)
{
    m_hookedSize = -1;
    GiveRoomForWholeScan();
    RecipeScanRun(*this, chars, m_fresh, m_freshStarts, nullptr);
    TakeWholeScan();
}

void ServerRecipeBlocks::ScanFormulas(CharStore& chars)
{
    m_hookedSize = -1;
    GiveRoomForWholeScan();
    RecipeScanRun(*this, chars, m_fresh, m_freshStarts, nullptr);
    TakeWholeScan();
}

std::function<void(ServerRecipeBlocks::CharStore&, int&, int&)> ServerRecipeBlocks::ModifyHook()
{
    return [this](CharStore& chars, int& first, int& end) { RescanEdited(chars, first, end); };
}

bool ServerRecipeBlocks::InputsUnchanged(ServerRecipeManager& registry) const
{
    if (m_hookedType != Type || m_hookedRegistry != &registry ||
        m_hookedPublication != ServerRecipeManager::Publications() || m_hookedDate != MLib::CurrentDate("/"))
        return false;
    // A source sheet made, deleted or re-fed since changes the calls after it.
    for (const auto& [check, count] : m_sourceChecks)
        if (CheckSource(check.first) != check.second)
            return false;
    return true;
}

void ServerRecipeBlocks::RememberInputs(ServerRecipeManager& registry)
{
    m_hookedType = Type;
    m_hookedRegistry = &registry;
    m_hookedPublication = ServerRecipeManager::Publications();
    m_hookedDate = MLib::CurrentDate("/");
}

void ServerRecipeBlocks::RescanWhole(CharStore& chars, ServerRecipeManager& registry)
{
    m_before.clear();
    m_beforeFrom = 0;
    GiveRoomForWholeScan();
    RecipeScanRun(*this, chars, m_fresh, m_freshStarts, &m_before);
    TakeWholeScan();
    m_rescan = Rescan{};
    m_hookedSize = static_cast<int64_t>(chars.size());
    RememberInputs(registry);
}

void ServerRecipeBlocks::RescanEdited(CharStore& chars, int& first, int& end)
{
    ServerRecipeManager& registry = RecipeScanRegistry(*this);
    const int32_t count = static_cast<int32_t>(chars.size());
    // The edit as the map reports it: [first, end) new, the rest as before.
    const bool edited = m_hookedSize >= 0 && !m_lineStarts.empty() && count > 0 && first >= 0 && first <= end &&
                        end <= count && first + (count - end) <= m_hookedSize;
    if (!edited || !InputsUnchanged(registry)) {
        RescanWhole(chars, registry);
    } else {
        // The last line start before the edit; the text's start always is one.
        size_t after = 1;
        for (size_t hi = m_lineStarts.size(); after < hi;) {
            const size_t mid = after + (hi - after) / 2;
            if (m_lineStarts.Placed(mid).At < first)
                after = mid + 1;
            else
                hi = mid;
        }
        const size_t from = after - 1;
        const LineStart start = m_lineStarts.Placed(from);
        const std::array<int32_t, 4> oldKeys = RecipeScanKeys(*this);
        const int32_t oldRecipes = NbRecipes, oldErrors = NbErrors;

        // A key call found before the line start stands where it stood.
        std::array<int32_t, 4> startKeys = oldKeys;
        for (size_t k = 0; k < startKeys.size(); ++k)
            if (!(start.Keys & (1u << k)))
                startKeys[k] = -1;
        RecipeScanSetKeys(*this, startKeys);
        NbRecipes = start.Recipes;
        NbErrors = start.Errors;
        m_fresh.clear();
        m_freshStarts.clear();
        m_before.clear();
        m_beforeFrom = start.At;
        RecipeScanPass<CharStore> pass(*this, chars, registry, m_fresh, start.Block, m_freshStarts,
                                                         &m_before);
        RecipeScanRejoin rejoin;
        rejoin.old = &m_lineStarts;
        rejoin.cursor = from + 1;
        rejoin.stopFrom = end;
        rejoin.delta = static_cast<int32_t>(m_hookedSize) - count;
        pass.RejoinAt(rejoin);
        pass.Run(start);

        const int32_t rejoined = pass.Rejoined();
        const LineStart join = rejoined >= 0 ? m_lineStarts.Placed(static_cast<size_t>(rejoined)) : LineStart{};
        const int32_t oldEndBlock = rejoined >= 0 ? join.Block : static_cast<int32_t>(Blocks.size());
        m_rescan.Whole = false;
        m_rescan.FirstBlock = start.Block;
        m_rescan.Removed = oldEndBlock - start.Block;
        m_rescan.Added = static_cast<int32_t>(m_fresh.size());
        m_rescan.Shift = -rejoin.delta;
        m_rescan.LineShift = rejoined >= 0 ? pass.Line() - join.Line : 0;
        const int32_t blockShift = m_rescan.Added - m_rescan.Removed;

        if (rejoined >= 0) {
            // Behind the rejoin the old scan holds: its key calls, counts,
            // blocks and line starts, moved.
            const std::array<int32_t, 4> joinKeys = RecipeScanKeys(*this);
            // A key call before the rescan stays; one in it is where the
            // rescan found it; one behind it moved with its block.
            std::array<int32_t, 4> keys = joinKeys;
            for (size_t k = 0; k < keys.size(); ++k)
                if (keys[k] < 0 && oldKeys[k] >= 0)
                    keys[k] = oldKeys[k] < start.Block    ? oldKeys[k]
                              : oldKeys[k] < oldEndBlock ? joinKeys[k]
                                                         : oldKeys[k] + blockShift;
            RecipeScanSetKeys(*this, keys);
            NbRecipes += oldRecipes - join.Recipes;
            NbErrors += oldErrors - join.Errors;
        }
        // The fresh blocks and line starts take the place of the replaced
        // ones; those behind them owe the move until they are read.
        for (int32_t b = start.Block; b < oldEndBlock; ++b)
            CountSourceChecks(Blocks[static_cast<size_t>(b)], -1);
        for (const FormulaBlock& block : m_fresh)
            CountSourceChecks(block, 1);
        RecipeShift moved;
        moved.At = m_rescan.Shift;
        moved.Line = m_rescan.LineShift;
        Blocks.Replace(static_cast<size_t>(start.Block), static_cast<size_t>(oldEndBlock), m_fresh, moved);
        moved.Block = blockShift;
        moved.Recipes = NbRecipes - oldRecipes;
        moved.Errors = NbErrors - oldErrors;
        m_lineStarts.Replace(from + 1, rejoined >= 0 ? static_cast<size_t>(rejoined) : m_lineStarts.size(),
                             m_freshStarts, moved);
        HasErrors = NbErrors > 0;
        m_hookedSize = count;
        RecipeScanProcess(*this);
    }
    // Widen the map's changed range over the classes the scan changed.
    for (size_t k = 0; k < m_before.size(); ++k) {
        const size_t at = static_cast<size_t>(m_beforeFrom) + k;
        if (at >= chars.size() || chars[at].style == m_before[k])
            continue;
        first = std::min(first, static_cast<int>(at));
        end = std::max(end, static_cast<int>(at) + 1);
    }
}

void ServerRecipeBlocks::ScanText(const std::string& code)
{
    std::vector<CharData> chars(code.size() + 1);
    int32_t place = 0;
    for (size_t at = 0; at < code.size(); ++at) {
        chars[at].ch = static_cast<uint8_t>(code[at]);
        chars[at].textIndex = place++;
        if (code[at] == '\n')
            place = 0;
    }
    chars.back().textIndex = -1;
    ScanFormulas(chars);
}

ServerRecipeBlocks::FormulaBlock* ServerRecipeBlocks::BlockFromCharIndex(int index)
{
    for (FormulaBlock& block : Blocks)
        if (block.Start <= index && index < block.End)
            return &block;
    return nullptr;
}

void ServerRecipeBlocks::Reset()
{
    Blocks.clear();
    m_sourceChecks.clear();
    HasErrors = false;
    NbRecipes = NbErrors = 0;
    GetTableBlock = ConnectBlock = CrosslinkBlock = SqlBlock = -1;
}

} // namespace Blocks
