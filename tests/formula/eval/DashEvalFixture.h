// A small fixed world for evaluator tests: a worksheet grid behind the
// stand-in graph, an in-memory data sheet "DF" and an environment that knows
// data sheets stored in a temporary folder.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include "formula/eval/DashEval.h"
#include "formula/parse/FormulaParser.h"
#include "sheets/tiles/DataSConfig.h"

namespace eval_test {

// Data sheets by name in one folder; one thread unless told otherwise.
class TestEnvironment : public DASHEVAL::EvalEnvironment {
public:
    std::map<std::string, std::unique_ptr<Blocks::DataSConfig>> sheets;
    std::string folder;
    int threads = 1;
    int64_t threshold = 40000000;
    // NOW and TODAY read this clock: 2024-05-15 13:45:30 UTC.
    std::time_t clock = 1715780730;
    std::string locale = "English - United States";

    Blocks::DataSConfig* DataSheet(const std::string& name) override
    {
        auto it = sheets.find(name);
        return it == sheets.end() ? nullptr : it->second.get();
    }
    int TabType(const std::string& name) override { return sheets.count(name) ? 1 : (name.empty() ? -1 : 0); }
    std::string DataFolder() override { return folder; }
    int Threads() override { return threads; }
    int64_t RowThreshold() override { return threshold; }
    std::time_t WallClock() override { return clock; }
    std::string Locale() override { return locale; }
    // The build's copy of the program's "Data" folder.
    std::string resources = std::string(TARVO_BINARY_DIR) + "/Data";
    std::string ResourceFolder() override { return resources; }
};

// INT a, BIG FLOAT b, TEXT c, BIG INT d: four rows.
inline MiniFrad SampleFrame(const std::string& name)
{
    return MiniFrad::GenMiniFrad(name, {TypeInt, TypeBigFloat, TypeText, TypeBigInt},
                                 {{"1", "0.5", "x", "10"},
                                  {"2", "1.25", "yy", "20"},
                                  {"3", "2.5", "", "30"},
                                  {"4", "-1", "zzz", "40"}},
                                 {"a", "b", "c", "d"});
}

// Sheet1: A1..A3 = 1, 2, 3; B1 = "abc", B2 = 2.5, B3 blank; C1 = #DIV/0!,
// C2 = "3", C3 = "4.5"; D1 = TRUE. Data sheet "DF": SampleFrame.
// Formulas sit in Sheet1!E10 (column 4, row 9).
class World {
public:
    TestEnvironment environment;
    DASHEVAL::StandInCellGrid grid;
    DASHEVAL::DashEval eval{grid, &environment};

    World()
    {
        grid.SetCell("Sheet1", 0, 0, "1");
        grid.SetCell("Sheet1", 0, 1, "2");
        grid.SetCell("Sheet1", 0, 2, "3");
        grid.SetCell("Sheet1", 1, 0, "abc");
        grid.SetCell("Sheet1", 1, 1, "2.5");
        grid.SetCell("Sheet1", 1, 2, "");
        grid.SetCell("Sheet1", 2, 0, "#DIV/0!");
        grid.CellAt("Sheet1", 2, 1).SetResult(std::string("3"));
        grid.CellAt("Sheet1", 2, 2).SetResult(std::string("4.5"));
        grid.SetCell("Sheet1", 3, 0, "TRUE");
    }

    // Evaluates formula text (without "=") in Sheet1!E10; kind receives the
    // result kind.
    std::string Evaluate(const std::string& formula, int* kind = nullptr)
    {
        FormulaParser parser;
        ParseD parse = parser.Parse(formula);
        const int node = grid.AddFormula("Sheet1", 4, 9, parse, {"DF"});
        eval.InitEval(parse, false, node, {"DF"});
        if (!eval.GetDF("DF"))
            eval.boundFrames.emplace("DF", DASHEVAL::DashEval::EvalFrad(SampleFrame("DF"), false));
        std::string out;
        eval.Eval(out);
        if (kind)
            *kind = eval.resultKind;
        return out;
    }
};

} // namespace eval_test
