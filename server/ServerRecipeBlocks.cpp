// Checking recipe calls: each argument by its declared type, the order and
// key arguments of the calls of live and cross-link sheets, and the
// operation chains those calls give in the data graph.
#include "server/ServerRecipeBlocks.h"

#include "client/SQLHelper.h"
#include "sheets/tiles/EngineHost.h"

#include "core/basics/MathLib.h"
#include "core/basics/StringLib.h"
#include "data/values/IO_Datetimes.h"
#include "formula/parse/Coordinate.h"
#include "sheets/tiles/SheetFormula.h"

namespace Blocks {

namespace {

bool BlocksFail(std::string& error, const char* message)
{
    error = message;
    return false;
}

// "letters:letters" with the same letters on both sides: the 0-based column.
bool BlocksWholeColumn(const std::string& value, int32_t& column)
{
    std::string first, second;
    bool colon = false;
    for (char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            const char upper = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
            (colon ? second : first) += upper;
        } else if (c == ':' && !colon) {
            colon = true;
        } else {
            return false;
        }
    }
    if (first != second)
        return false;
    column = STR_A1ColumnToInt(first) - 1;
    return column >= 0;
}

} // namespace

bool ServerRecipeBlocks::ValidateArg(std::string& value, RecipeArgTypes type, std::string& error)
{
    switch (type) {
    case RecipeArgTypes::BOOL: {
        std::string lower = value;
        SLib::STR_ToLower(lower);
        value = lower == "0" || lower == "false" ? "False" : "True";
        return true;
    }
    case RecipeArgTypes::INT: return SLib::STR_IsInt(value) || BlocksFail(error, "Not an integer");
    case RecipeArgTypes::NUM: return SLib::STR_IsNum(value) || BlocksFail(error, "Not a number");
    case RecipeArgTypes::STRING:
    case RecipeArgTypes::FILE:
    case RecipeArgTypes::FOLDER:
    case RecipeArgTypes::DF: return SLib::STR_IsQuoted(value) || BlocksFail(error, "Missing quotes");
    case RecipeArgTypes::DATE: {
        if (value == "TODAY") {
            value = MLib::CurrentDate("/");
            return true;
        }
        IO_Datetimes::DatetimeParser parser;
        int position = 0;
        return parser.DetectDatetime(value.data(), value.size(), position) ||
               BlocksFail(error, "Invalid datetime format");
    }
    case RecipeArgTypes::COL: {
        int32_t column = -1;
        if (!BlocksWholeColumn(value, column))
            return BlocksFail(error, "Invalid A1 column notation");
        value = std::to_string(column);
        return true;
    }
    case RecipeArgTypes::CELL: {
        const auto [column, row] = STR_A1ToPy(value);
        if (column < 0 || row < 0)
            return BlocksFail(error, "Invalid A1 cell notation");
        value = std::to_string(row) + "," + std::to_string(column);
        return true;
    }
    case RecipeArgTypes::DFCOL: {
        Coordinate reference;
        reference.Set(value);
        return reference.IsColumn() || reference.IsColumnRange() ||
               BlocksFail(error, "Invalid A1 column or column range notation");
    }
    default: return true;
    }
}

namespace {

void BlocksBlockError(ServerRecipeBlocks& owner, ServerRecipeBlocks::FormulaBlock& block, std::string message)
{
    block.HasError = true;
    block.Error = std::move(message);
    owner.HasErrors = true;
}

std::string BlocksArg(const ServerRecipeBlocks::FormulaBlock& block, size_t k)
{
    return k < block.Args.size() ? SLib::STR_RemoveQuotes(block.Args[k]) : std::string();
}

// Operation names and argument texts decide; types and column maps do not.
bool BlocksSameChain(const std::vector<GGNode>& a, const std::vector<GGNode>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k].Op != b[k].Op || a[k].Args != b[k].Args)
            return false;
    return true;
}

GGNode BlocksOpNode(std::string op, std::vector<std::string> args, std::vector<int32_t> types)
{
    GGNode node(">Op", -1, GGNode::Operation, std::move(op));
    node.Args = std::move(args);
    node.Types = std::move(types);
    return node;
}

} // namespace

void ServerRecipeBlocks::ValidateSqlBlock(FormulaBlock& block, ServerRecipe* recipe, int32_t position)
{
    if (block.HasError || !block.IsRecipe || !recipe)
        return;
    if (block.Formula == "CONNECT") {
        if (ConnectBlock >= 0)
            return BlocksBlockError(*this, block, "More than one CONNECT function");
        if (BlocksArg(block, 0).empty())
            return BlocksBlockError(*this, block, "DBAlias is blank");
        if (BlocksArg(block, 1).empty())
            return BlocksBlockError(*this, block, "DBName is blank");
        ConnectBlock = position;
    } else if (block.Formula == "GETTABLE") {
        if (GetTableBlock >= 0)
            return BlocksBlockError(*this, block, "More than one GETTABLE function");
        if (ConnectBlock < 0)
            return BlocksBlockError(*this, block, "Missing CONNECT function before GETTABLE");
        if (SqlBlock >= 0)
            return BlocksBlockError(*this, block, "GETTABLE called after SQL function");
        if (BlocksArg(block, 0).empty())
            return BlocksBlockError(*this, block, "TableName is blank");
        GetTableBlock = position;
    } else if (block.Formula == "SQL") {
        if (SqlBlock >= 0)
            return BlocksBlockError(*this, block, "More than one SQL function");
        if (ConnectBlock < 0)
            return BlocksBlockError(*this, block, "Missing CONNECT function before SQL");
        if (GetTableBlock >= 0)
            return BlocksBlockError(*this, block, "SQL called after GETTABLE function");
        if (BlocksArg(block, 0).empty())
            return BlocksBlockError(*this, block, "SQL code is blank");
        SqlBlock = position;
    }
}

void ServerRecipeBlocks::ValidateCrosslinkBlock(FormulaBlock& block, ServerRecipe* recipe, int32_t position)
{
    if (block.HasError || !block.IsRecipe || !recipe)
        return;
    if (block.Formula != "CROSSLINK") {
        if (CrosslinkBlock < 0)
            BlocksBlockError(*this, block, "Missing CROSSLINK function");
        return;
    }
    if (CrosslinkBlock >= 0)
        return BlocksBlockError(*this, block, "More than one CROSSLINK function");
    const std::string source = BlocksArg(block, 0);
    if (source.empty())
        return BlocksBlockError(*this, block, "Missing CROSSLINK dataframe");
    block.SourceCheck = CheckSource(source);
    if (block.SourceCheck == SourceMissing)
        return BlocksBlockError(*this, block, "CROSSLINK dataframe \"" + source + "\" does not exist");
    if (block.SourceCheck == SourceFeedsSheet)
        return BlocksBlockError(*this, block, "CROSSLINK dataframe \"" + source + "\" takes its data from this sheet");
    CrosslinkBlock = position;
}

ServerRecipeBlocks::SourceCheckResult ServerRecipeBlocks::CheckSource(const std::string& source) const
{
    if (!SheetExists(source))
        return SourceMissing;
    if (Graph &&
        FeedsItself(Graph->IndexFromNameType(SheetName, GGNode::CrossLink), Graph->IndexFromDFName(source)))
        return SourceFeedsSheet;
    return SourceFound;
}

bool ServerRecipeBlocks::SheetExists(const std::string& name) const
{
    EngineHost& sheets = Sheets ? *Sheets : Engine();
    return sheets.DataSheet(name) != nullptr;
}

bool ServerRecipeBlocks::FeedsItself(int32_t sheet, int32_t source) const
{
    if (!Graph || sheet < 0 || source < 0)
        return false;
    // Up from the source: meeting the sheet means the source hangs below it.
    const int32_t count = Graph->NodeCount();
    int32_t at = source;
    for (int32_t steps = 0; at > 0 && steps <= count; ++steps) {
        if (at == sheet)
            return true;
        const GGNode* node = Graph->NodeAt(at);
        at = node ? node->Parent : -1;
    }
    return false;
}

void ServerRecipeBlocks::ReplaceChain(int32_t& node, const std::vector<GGNode>& chain)
{
    node = Graph->DeleteChildren(node, GGNode::Operation);
    int32_t parent = node;
    for (const GGNode& op : chain) {
        Graph->AddNode(">Op", parent, GGNode::Operation, op.Op);
        parent = Graph->NodeCount() - 1;
        if (GGNode* added = Graph->EditNode(parent)) {
            added->Args = op.Args;
            added->Types = op.Types;
        }
    }
}

void ServerRecipeBlocks::ProcessSqlRecipes()
{
    if (!Graph || !SheetExists(SheetName))
        return;
    int32_t sheet = Graph->IndexFromNameType(SheetName, GGNode::Live);
    if (sheet < 0)
        return;
    const std::vector<GGNode> old = Graph->GetChildOpNodes(sheet);
    const auto recorded = [this](int32_t position, size_t args) {
        return position >= 0 && position < static_cast<int32_t>(Blocks.size()) && Blocks[position].Args.size() >= args;
    };
    std::string alias, database, table;
    std::vector<std::string> parts;
    if (recorded(ConnectBlock, 2)) {
        alias = BlocksArg(Blocks[ConnectBlock], 0);
        database = BlocksArg(Blocks[ConnectBlock], 1);
    }
    if (recorded(GetTableBlock, 1)) {
        table = BlocksArg(Blocks[GetTableBlock], 0);
        parts = SQLDetails::WholeTableParts(table);
    }
    if (parts.empty() && recorded(SqlBlock, 1)) {
        parts = SQLDetails::SQLToParts(BlocksArg(Blocks[SqlBlock], 0));
        SQLDetails details(SheetName, alias, database);
        details.SetSQL(parts, -1);
        table = details.TableName;
    }
    const int32_t text = static_cast<int32_t>(RecipeArgTypes::STRING);
    const std::vector<GGNode> chain = {
        BlocksOpNode("CONNECT", {alias, database, table}, {text, text, text}),
        BlocksOpNode("SQL", parts, std::vector<int32_t>(parts.size(), text)),
    };
    if (BlocksSameChain(old, chain))
        return;
    ReplaceChain(sheet, chain);
    Graph->UpdateChildren();
    Graph->SetEvalDirty(sheet, true);
    Graph->GraphUpdated();
}

void ServerRecipeBlocks::ProcessCrosslinkRecipes()
{
    if (!Graph)
        return;
    int32_t sheet = Graph->IndexFromNameType(SheetName, GGNode::CrossLink);
    if (sheet < 0)
        return;
    const std::vector<GGNode> old = Graph->GetChildOpNodes(sheet);
    if (CrosslinkBlock >= 0 && CrosslinkBlock < static_cast<int32_t>(Blocks.size()) &&
        !Blocks[CrosslinkBlock].Args.empty()) {
        const int32_t source = Graph->IndexFromDFName(BlocksArg(Blocks[CrosslinkBlock], 0));
        // A source fed by this sheet would close a cycle (the check of the
        // call refuses it; the graph may have changed since).
        const int32_t parent = source < 0 || FeedsItself(sheet, source) ? 0 : source;
        bool moved = false;
        if (const GGNode* node = Graph->NodeAt(sheet); node && node->Parent != parent) {
            Graph->EditNode(sheet)->Parent = parent;
            moved = true;
        }
        std::vector<GGNode> chain;
        for (size_t k = static_cast<size_t>(CrosslinkBlock); k < Blocks.size(); ++k) {
            const FormulaBlock& block = Blocks[k];
            if (!block.IsRecipe || block.HasError)
                continue;
            std::vector<int32_t> types;
            for (RecipeArgTypes type : block.ArgTypes)
                types.push_back(static_cast<int32_t>(type));
            chain.push_back(BlocksOpNode(block.Formula, block.Args, std::move(types)));
        }
        if (BlocksSameChain(old, chain)) {
            if (!moved)
                return;
        } else {
            ReplaceChain(sheet, chain);
        }
        Graph->UpdateChildren();
    } else {
        if (GGNode* node = Graph->EditNode(sheet))
            node->Parent = 0;
        if (!old.empty())
            sheet = Graph->DeleteChildren(sheet, GGNode::Operation);
        Graph->UpdateChildren();
    }
    Graph->UpdateCMap(sheet);
    Graph->SetEvalDirty(sheet, true);
    Graph->GraphUpdated();
}

} // namespace Blocks
