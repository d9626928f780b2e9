// What the formula evaluator needs of its neighbours: the recalculation graph
// (cell results and the cells each reference reaches), the sheet registry
// (data-sheet configurations and their folder) and the hub's thread settings.
// The program's evaluators read the recalculation graph (DashEvalLoop).
// StandInCellGrid is a small in-memory grid of cell results, linked to
// formulas by enumerating their references, for evaluating one formula
// without tiles or runs (the evaluator's own tests).
// The registry and settings are the engine host's (HostEvalEnvironment,
// through Blocks::Engine()); another environment can be installed with
// InstallEvalEnvironment, and tests hand their own to the evaluators they
// build.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "formula/parse/ParseD.h"

namespace Blocks {
class DataSConfig;
}

namespace DASHEVAL {

// One cell's result as the recalculation graph keeps it: a kind (-1 none,
// 0 blank, 20 integer, 21 number, 22 text, 23-25 arrays, 50 error) and its
// bytes (8 per number, the text bytes, NUL-separated texts, a 4-byte code).
struct CellResult {
    int kind = -1;
    std::string bytes;

    bool IsBlank() const { return kind == 0; }
    bool GetResult(long& out) const;
    bool GetResult(double& out) const;
    bool GetResult(std::string& out) const;
    bool GetResult(long& l, double& d, std::string& s, int& outKind) const;
    bool GetError(int& code) const;
    bool GetResult(std::vector<long>& out) const;
    bool GetResult(std::vector<double>& out) const;
    bool GetResult(std::vector<std::string>& out) const;

    void SetBlank();
    void SetResult(long value);
    void SetResult(double value);
    void SetResult(const std::string& text);
    void SetError(int code);
    void SetResult(const std::vector<long>& values);
    void SetResult(const std::vector<double>& values);
    void SetResult(const std::vector<std::string>& texts);
};

// The graph nodes one token of a formula reaches; none when the graph knows
// no such token.
using NodeLinkList = std::optional<std::span<const int>>;

// The recalculation graph as one evaluator reads it.
class EvalGraphLink {
public:
    virtual ~EvalGraphLink() = default;
    // The run's live flag.
    virtual bool LiveMode() const = 0;
    // The cell of a graph node; false when there is no such node.
    virtual bool NodeCell(int node, std::string& sheet, int64_t& column, int64_t& row) const = 0;
    // The graph nodes of the cells that token `token` of formula node
    // `formulaNode` reaches, blank cells included, in one fixed order that
    // the graph gives every evaluation: a range row by row, each row left
    // to right, each cell once. None when the node or token is unknown.
    virtual NodeLinkList ParseLinks(int formulaNode, int token) const = 0;
    // A node's result; null for an unknown node.
    virtual const CellResult* Cell(int node) const = 0;
};

// The sheet registry and settings the evaluator reads.
class EvalEnvironment {
public:
    virtual ~EvalEnvironment() = default;
    // The data-sheet configuration of that name, or null.
    virtual Blocks::DataSConfig* DataSheet(const std::string& name) = 0;
    // The sheet's tab type (1 a data sheet), -1 for no sheet.
    virtual int TabType(const std::string& name) = 0;
    // The project's data-sheet folder.
    virtual std::string DataFolder() = 0;
    // "Nb Threads" and "Threshold (Nb Rows in Millions)" as a row count.
    virtual int Threads() = 0;
    virtual int64_t RowThreshold() = 0;
    // The wall clock of NOW and TODAY; tests pin it.
    virtual std::time_t WallClock() { return std::time(nullptr); }
    // The "Locale" setting, which decides whether VALUE reads dates day first.
    virtual std::string Locale() { return "English - United States"; }
    // The program's "Data" folder (word lists and other assets); empty when
    // unknown.
    virtual std::string ResourceFolder() { return std::string(); }
};

// Reads the engine host's sheets and settings (Blocks::Engine()).
class HostEvalEnvironment : public EvalEnvironment {
public:
    Blocks::DataSConfig* DataSheet(const std::string& name) override;
    int TabType(const std::string& name) override;
    std::string DataFolder() override;
    int Threads() override;
    int64_t RowThreshold() override;
    std::string Locale() override;
    std::string ResourceFolder() override;
};

// The environment of evaluators built without one; the engine host's until
// another is installed (null restores the engine host's).
EvalEnvironment& InstalledEvalEnvironment();
void InstallEvalEnvironment(EvalEnvironment* environment);

// Stand-in for the recalculation graph: cells hold results set by the test
// or owner, and each formula added gets a node whose references are linked
// to the grid's cells (blank cells become blank nodes).
class StandInCellGrid : public EvalGraphLink {
public:
    bool live = false;

    // A cell's result from its text as a worksheet shows it: a number, an
    // integer, an error text or a text; "" is a blank cell.
    void SetCell(const std::string& sheet, int64_t column, int64_t row, const std::string& text);
    CellResult& CellAt(const std::string& sheet, int64_t column, int64_t row);

    // Adds the formula cell's node: references without a sheet take the
    // cell's sheet (kinds 31-34 become 35-38), references to a name in
    // dataSheets become data-sheet references (39-42), and every worksheet
    // reference is linked. Returns the node index for DashEval::InitEval.
    int AddFormula(const std::string& sheet, int64_t column, int64_t row, ParseD& parse,
                   const std::unordered_set<std::string>& dataSheets = {});

    bool LiveMode() const override { return live; }
    bool NodeCell(int node, std::string& sheet, int64_t& column, int64_t& row) const override;
    NodeLinkList ParseLinks(int formulaNode, int token) const override;
    const CellResult* Cell(int node) const override;

private:
    struct Node {
        std::string sheet;
        int64_t column = 0;
        int64_t row = 0;
        CellResult result;
        std::vector<std::vector<int>> links;
    };
    std::vector<Node> nodes;
    std::map<std::tuple<std::string, int64_t, int64_t>, int> index;

    int NodeOf(const std::string& sheet, int64_t column, int64_t row);
    // Last used column and row of a sheet (-1 when it has no cell).
    void Extent(const std::string& sheet, int64_t& lastColumn, int64_t& lastRow) const;
};

} // namespace DASHEVAL
