// The one-pass scan of a data sheet's code into blocks, recipe calls and
// colour classes. The pass never goes back: every character is reached once,
// appended to the block text and token one at a time, and the argument lists
// are moved into their block.
#include "server/ServerRecipeBlocks.h"

#include <algorithm>

#include "core/StringLib.h"
#include "server/ServerRecipeManager.h"

namespace Blocks {

namespace {

// The scan over one character list (a vector or the text map's gap buffer).
template <class Chars>
class RecipeScanPass {
public:
    RecipeScanPass(ServerRecipeBlocks& owner, Chars& chars, ServerRecipeManager& registry)
        : m_owner(owner), m_chars(chars), m_registry(registry), m_last(static_cast<int32_t>(chars.size()) - 1)
    {
    }

    void Run()
    {
        m_chars[0].style = RecipeColourPlain;
        m_c = m_chars[0].ch;
        Step step = Step::Dispatch;
        while (!m_ended)
            step = step == Step::Dispatch ? Dispatch() : Argument();
        CloseBlock();
    }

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
    void Advance()
    {
        if (++m_i > m_last) {
            m_ended = true;
            return;
        }
        m_chars[m_i].style = RecipeColourPlain;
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
        while (!m_ended && IsBreak(m_c)) {
            TakeText(m_c);
            feeds += m_c == '\n';
            Advance();
        }
        if (m_ended)
            return Step::Dispatch;
        CloseBlock();
        m_line += feeds;
        return Step::Dispatch;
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
        if (m_owner.Type == ServerRecipe::LIVE && !block.HasError && m_recipe && block.IsRecipe)
            m_owner.ValidateSqlBlock(block, m_recipe);
        else if (m_owner.Type == ServerRecipe::CROSSLINK)
            m_owner.ValidateCrosslinkBlock(block, m_recipe);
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
        m_owner.Blocks.push_back(std::move(block));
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

template <class Chars>
void RecipeScanRun(ServerRecipeBlocks& owner, Chars& chars)
{
    owner.Reset();
    if (chars.empty())
        return;
    ServerRecipeManager& registry = owner.Registry ? *owner.Registry : ServerRecipeManager::Current();
    RecipeScanPass<Chars>(owner, chars, registry).Run();
    if (owner.Type == ServerRecipe::LIVE)
        owner.ProcessSqlRecipes();
    else if (owner.Type == ServerRecipe::CROSSLINK)
        owner.ProcessCrosslinkRecipes();
}

} // namespace

void ServerRecipeBlocks::ScanFormulas(std::vector<CharData>& chars) { RecipeScanRun(*this, chars); }

void ServerRecipeBlocks::ScanFormulas(UILib::UITextMap::CharStore& chars) { RecipeScanRun(*this, chars); }

void ServerRecipeBlocks::InstallOn(UILib::UITextMap& map)
{
    map.ModifyFunction = ModifyHook();
    map.useModifyFunction = true;
}

std::function<void(UILib::UITextMap::CharStore&, int&, int&)> ServerRecipeBlocks::ModifyHook()
{
    return [this](UILib::UITextMap::CharStore& chars, int& first, int& end) {
        m_before.resize(chars.size());
        for (size_t at = 0; at < chars.size(); ++at)
            m_before[at] = chars[at].style;
        ScanFormulas(chars);
        for (size_t at = 0; at < chars.size(); ++at) {
            if (chars[at].style == m_before[at])
                continue;
            first = std::min(first, static_cast<int>(at));
            end = std::max(end, static_cast<int>(at) + 1);
        }
    };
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
    HasErrors = false;
    NbRecipes = NbErrors = 0;
    GetTableBlock = ConnectBlock = CrosslinkBlock = SqlBlock = -1;
}

} // namespace Blocks
