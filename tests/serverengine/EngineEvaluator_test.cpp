// The server's evaluator over the engine and a real SQLite store: a published
// document's worksheet area recalculated from its cells (formulas, formats,
// a formula over a live sheet's table, a widget's value of one session), a
// chart over those cells, what fails and why, and the web routes through the
// real listener answering from the evaluation thread.
#include "dataserver/serve/WebTestSupport.h"

#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/serve/DataServerListener.h"
#include "dataserver/store/PostgresStore.h"
#include "dataserver/store/SqliteStore.h"
#include "support/HeadlessBrowser.h"
#include "support/Screenshot.h"
#include "support/TestPostgres.h"
#include "dataserver/publish/WebCharts.h"
#include "dataframe/graph/DF_Graph.h"
#include "server/GGNode.h"
#include "client/SQLHelper.h"
#include "formula/loop/DashEvalLoop.h"
#include "formula/eval/CardValue.h"
#include "formula/eval/DashEvalSeams.h"
#include "serverengine/EngineEvaluator.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/EngineHost.h"
#include "sheets/tiles/TileCache.h"
#include "support/TestEnv.h"
// The table's cells as texts, as the engine's own tests read them.
#include "engine/RecipeCodeCases.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace dstest::web;
using DataServer::EvaluatedDocument;

// The environment the program's recalculation graph had when the document
// was published: S is a worksheet, Prices a data sheet.
class PublishEnvironment : public DASHEVAL::EvalEnvironment {
public:
    Blocks::DataSConfig prices{"Prices", "Sheets_Dataframe/Prices.cTile"};
    Blocks::DataSConfig* DataSheet(const std::string& name) override { return name == "Prices" ? &prices : nullptr; }
    int TabType(const std::string& name) override { return name == "Prices" ? 1 : (name.empty() ? -1 : 0); }
    std::string DataFolder() override { return {}; }
    int Threads() override { return 1; }
    int64_t RowThreshold() override { return 40000000; }
};

// A cell string: "=..." a formula, with the style letters and number code given.
std::string CellText(const std::string& text, const std::string& style = {}, const std::string& code = {})
{
    Blocks::CellParser::Parts parts;
    if (text.rfind('=', 0) == 0)
        parts[Blocks::CellParser::FormulaPart] = text.substr(1);
    else
        parts[Blocks::CellParser::ValuePart] = text;
    parts[Blocks::CellParser::FormatPart] = style;
    parts[Blocks::CellParser::FormatFormulaPart] = code;
    std::string cell = Blocks::CellParser::MakeCell(parts);
    // A formula's cell starts with the separator even when nothing follows it.
    if (text.rfind('=', 0) == 0 && cell.empty())
        cell = "\x13" + text.substr(1);
    return cell;
}

struct AuthoredCell {
    std::string a1, text, style, code;
};

// The area A1:B4 of S as an author typed it.
const std::vector<AuthoredCell> kArea = {
    {"A1", "2", "", ""},
    {"A2", "3", "", ""},
    {"A3", "=SUM(A1:A2)", "B", "#,##0.00"},
    {"A4", "=A3*10", "", ""},
    {"B1", "=SUM(Prices!B:B)+A1", "", ""},
    {"B2", "=WIDGET(\"Slider1\",\"Value\")*2", "", ""},
    {"B3", "Total", "IOff0000Cffee00", ""},
    {"B4", "=A4-B1", "", "0.0"},
};

std::pair<int64_t, int64_t> At(const std::string& a1)
{
    Blocks::Coordinate ref;
    ref.Set(a1);
    return {ref.col0, ref.row0};
}

// The recalculation graph the program publishes for the area, written by the
// graph's own writer over a tile store holding the typed cells.
ByteStream PublishedGraph(const std::vector<AuthoredCell>& cells)
{
    PublishEnvironment environment;
    Blocks::TileCache tiles(tarvo::test::ScratchDir("authored").string());
    EXPECT_TRUE(tiles.Connect("S", 200, 40));
    for (const AuthoredCell& c : cells) {
        const auto [column, row] = At(c.a1);
        tiles.SetCell("S", column, row, CellText(c.text, c.style, c.code));
    }
    DASHEVAL::DashEvalLoop loop(&environment);
    loop.tiles = &tiles;
    loop.SetupEval("", true);
    for (int64_t r = 0; r <= 3; ++r)
        for (int64_t c = 0; c <= 1; ++c)
            loop.AddToEval(DASHEVAL::CellKey{"S", long(c), long(r)});
    ByteStream dag;
    EXPECT_TRUE(loop.AddToByteStream(dag));
    return dag;
}

ByteStream AreaEntry(std::vector<std::string> dataSheets)
{
    ByteStream entry;
    entry.AddFloat("FontSize", 12.0f);
    entry.AddDoubleVector("RowHeights", {20.0, 20.0, 24.0, 20.0});
    entry.AddDoubleVector("ColumnWidths", {80.0, 120.0});
    entry.AddInt64Vector("SetArea", {0, 0, 1, 3});
    if (!dataSheets.empty())
        entry.AddStringVector("DFList", dataSheets);
    return entry;
}

// A dashboard of the area of S in pane 1 and a bar chart over its cells in
// pane 2; Prices is a live sheet of the group's table (or of another
// group's, to fail).
// The area S over the table Prices beside a chart C over its cells, as the
// publish writes them: a bar chart, or the chart entry given (of the pane
// type given).
std::string AreaDocument(const std::string& pricesGroup = "main", const std::string& pricesTable = "Prices",
                         std::optional<ByteStream> chart = std::nullopt, const std::string& chartType = "Bar")
{
    BarChartData bar;
    bar.Values = "=S!A1:A4";
    bar.Labels = "={w,x,y,z}";
    bar.Name = "=S!B3";
    if (!chart)
        chart = ChartEntry("Bar", ChartBase("Bar", "From cells"), std::vector<BarChartData>{bar}, BarChartFormat());
    std::vector<ByteStream> nodes;
    nodes.push_back(GraphNode("Root", -1, 0, "", {}));
    // The statement the program composes for a whole table.
    std::string statement;
    for (const std::string& part : SQLDetails::WholeTableParts(pricesTable))
        statement += (statement.empty() ? "" : " ") + part;
    AddLiveSheet(nodes, "Prices", pricesGroup, statement);
    std::vector<std::pair<std::string, ByteStream>> sheets;
    sheets.emplace_back("S", AreaEntry({"Prices"}));
    sheets.emplace_back("C", std::move(*chart));
    std::string bytes = DocumentBytes(Streams(Pane("Dashboard", "800", "600", "x", -1),
                                              Pane("Pane_1", "*", "*", "", 0, "SpreadSheet", "S"),
                                              Pane("Pane_2", "*", "*", "", 0, chartType, "C")),
                                      std::move(nodes), std::move(sheets));
    // The graph beside the rest, as the publish adds it.
    ByteStream root(true);
    EXPECT_TRUE(root.LoadStream(bytes.data(), bytes.size()));
    ByteStream copy = root.GetCopy();
    copy.AddStream("DAG", PublishedGraph(kArea));
    std::string out(copy.GetStreamSize(), '\0');
    copy.GetStream(out.data());
    return out;
}

std::string Text(simdjson::simdjson_result<simdjson::dom::element> e)
{
    std::string_view v;
    return e.get(v) == simdjson::SUCCESS ? std::string(v) : std::string();
}

// On both stores: the statements of the evaluation go through each store's
// own statement guard.
// The values the first series of a chart model draws.
std::vector<double> FirstSeries(simdjson::dom::element chart)
{
    std::vector<double> y;
    for (double v : chart["series"].at(0)["y"].get_array())
        y.push_back(v);
    return y;
}

class EngineEvaluatorTest : public ::testing::TestWithParam<tarvo::test::StoreKind> {
protected:
    void SetUp() override
    {
        folder = tarvo::test::ScratchDir("evalstore");
        std::string error;
        if (GetParam() == tarvo::test::StoreKind::Sqlite) {
            auto sqlite = std::make_unique<DataServer::SqliteStore>();
            ASSERT_TRUE(sqlite->Open(folder, error)) << error;
            store = std::move(sqlite);
        } else {
            if (tarvo::test::PostgresTestDatabase::Server().empty())
                GTEST_SKIP() << tarvo::test::PostgresTestDatabase::kSkip;
            database = std::make_unique<tarvo::test::PostgresTestDatabase>();
            ASSERT_TRUE(database->Create(error)) << error;
            auto postgres = std::make_unique<DataServer::PostgresStore>();
            ASSERT_TRUE(postgres->Open(database->Location(), error)) << error;
            store = std::move(postgres);
        }
        ASSERT_TRUE(store->AddGroup("main", error)) << error;
        ASSERT_TRUE(store->AddGroup("other", error)) << error;
        const MiniFrad prices =
            MiniFrad::GenMiniFrad("T", {TypeText, TypeBigInt}, {{"pear", "3"}, {"fig", "5"}, {"plum", "4"}},
                                  {"Item", "Price"});
        ASSERT_TRUE(store->WriteTable("main", "Prices", prices, true, error)) << error;
    }

    bool Evaluate(const std::string& bytes, const DataServer::WidgetValues& widgets, EvaluatedDocument& out,
                  DataServer::DashboardDocument& document, std::string& error, const std::string& group = "main",
                  ServerEngine::EngineEvaluator* with = nullptr)
    {
        if (!DataServer::ReadDashboardDocument(bytes, document, error))
            return false;
        const DataServer::EvaluationInput input{document, bytes, *store, "tarvo", group, DataServer::QueryLimits(),
                                                widgets};
        return (with ? *with : evaluator).Evaluate(input, out, error);
    }

    std::filesystem::path folder;
    std::unique_ptr<tarvo::test::PostgresTestDatabase> database;
    std::unique_ptr<DataServer::Store> store;
    std::filesystem::path evaluations = tarvo::test::ScratchDir("evaluations");
    ServerEngine::EngineEvaluator evaluator{evaluations};
};

TEST_P(EngineEvaluatorTest, AWorksheetAreaIsRecalculatedWithItsFormatsAndTheLiveSheetItReads)
{
    EvaluatedDocument evaluated;
    DataServer::DashboardDocument document;
    std::string error;
    ASSERT_TRUE(Evaluate(AreaDocument(), {{"Slider1", "4"}}, evaluated, document, error)) << error;
    EXPECT_TRUE(evaluated.failed.empty());
    ASSERT_TRUE(evaluated.worksheets.count("S"));
    const DataServer::EvaluatedSheet& s = evaluated.worksheets.at("S");
    struct Case {
        const char* a1;
        const char* value;
        const char* shown; // the display text, "" for the value itself
    };
    const Case cases[] = {
        {"A1", "2", ""},       {"A2", "3", ""},  {"A3", "5", "5.00"}, {"A4", "50", ""},
        {"B1", "14", ""},      // 3 + 5 + 4 of the live table, + A1
        {"B2", "8", ""},       // the session's slider at 4, doubled
        {"B3", "Total", ""},   {"B4", "36", "36.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a1);
        const auto [column, row] = At(c.a1);
        const DataServer::EvaluatedCell* cell = s.Find(column, row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->value, c.value);
        EXPECT_EQ(cell->display, c.shown);
    }
    EXPECT_EQ(s.Find(0, 2)->format, "B");
    EXPECT_EQ(s.Find(0, 2)->code, "#,##0.00");

    // The page's model: the shown texts and looks, the sizes of the area.
    const std::string json = DataServer::AreaPaneJson(document, "S", evaluated);
    simdjson::dom::parser parser;
    simdjson::dom::element area;
    ASSERT_EQ(parser.parse(json).get(area), simdjson::SUCCESS) << json;
    EXPECT_EQ(Text(area["show"]), "area") << json;
    EXPECT_EQ(Text(area["why"]), "");
    std::vector<std::vector<std::string>> shown;
    for (simdjson::dom::element row : area["cells"].get_array()) {
        shown.emplace_back();
        for (simdjson::dom::element cell : row.get_array())
            shown.back().push_back(Text(cell["t"]));
    }
    EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{{"2", "14"}, {"3", "8"}, {"5.00", "Total"}, {"50", "36.0"}}));
    simdjson::dom::element a3 = area["cells"].at(2).at(0), b3 = area["cells"].at(2).at(1);
    EXPECT_TRUE(a3["b"].get_bool().value_unsafe());
    EXPECT_EQ(a3["h"].get_double().value_unsafe(), 0.0)
        << "a number that gives no alignment leans left, as the program's spreadsheet view of a dashboard draws it";
    EXPECT_EQ(Text(b3["fg"]), "#ff0000");
    EXPECT_EQ(Text(b3["bg"]), "#ffee00");
    EXPECT_TRUE(b3["i"].get_bool().value_unsafe());
    EXPECT_EQ(b3["h"].get_double().value_unsafe(), 0.0) << "a text leans left";
    std::vector<double> widths;
    for (double w : area["widths"].get_array())
        widths.push_back(w);
    EXPECT_EQ(widths, (std::vector<double>{80.0, 120.0}));
    EXPECT_EQ(area["columnNames"].error(), simdjson::NO_SUCH_FIELD)
        << "the program's spreadsheet view of a dashboard shows no column letters: " << json;
}

// The widget values are one session's: another map gives other values, and
// none leaves WIDGET without a value.
TEST_P(EngineEvaluatorTest, EachSessionsWidgetValuesFeedItsOwnEvaluation)
{
    const std::string bytes = AreaDocument();
    struct Case {
        DataServer::WidgetValues widgets;
        std::string b2, b4;
    };
    const Case cases[] = {
        {{{"Slider1", "4"}}, "8", "36"},
        {{{"Slider1", "2.5"}}, "5", "36"},
        {{{"Slider1", "4"}, {"Other", "9"}}, "8", "36"},
        {{}, "#VALUE!", "36"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widgets.empty() ? "no widget values" : c.widgets.begin()->second);
        EvaluatedDocument evaluated;
        DataServer::DashboardDocument document;
        std::string error;
        ASSERT_TRUE(Evaluate(bytes, c.widgets, evaluated, document, error)) << error;
        const DataServer::EvaluatedSheet& s = evaluated.worksheets.at("S");
        EXPECT_EQ(s.Find(1, 1)->value, c.b2);
        EXPECT_EQ(s.Find(1, 3)->value, c.b4);
    }
}

TEST_P(EngineEvaluatorTest, AChartOverWorksheetCellsTakesTheirEvaluatedValues)
{
    EvaluatedDocument evaluated;
    DataServer::DashboardDocument document;
    std::string error;
    const std::string bytes = AreaDocument();
    ASSERT_TRUE(Evaluate(bytes, {}, evaluated, document, error)) << error;
    DataServer::LiveSheets sheets(*store, document, "tarvo", "main", DataServer::QueryLimits(), &evaluated);
    const std::string json = DataServer::ChartPaneJson(document, "C", sheets);
    simdjson::dom::parser parser;
    simdjson::dom::element chart;
    ASSERT_EQ(parser.parse(json).get(chart), simdjson::SUCCESS) << json;
    ASSERT_EQ(Text(chart["show"]), "chart") << json;
    EXPECT_EQ(FirstSeries(chart), (std::vector<double>{2, 3, 5, 50}));
    EXPECT_EQ(Text(chart["series"].at(0)["name"]), "Total") << "the series is named by its cell";

    // Without the evaluation the same chart has no cells to read, and says so.
    DataServer::LiveSheets plain(*store, document, "tarvo", "main", DataServer::QueryLimits());
    const std::string without = DataServer::ChartPaneJson(document, "C", plain);
    ASSERT_EQ(parser.parse(without).get(chart), simdjson::SUCCESS) << without;
    EXPECT_EQ(Text(chart["show"]), "unavailable") << without;
    EXPECT_NE(Text(chart["reason"]).find("not evaluated"), std::string::npos) << without;
}

// What cannot be read is said, sheet by sheet, and the rest is still shown.
TEST_P(EngineEvaluatorTest, AFormulasDataSheetThatIsNotReadableFailsAloneWithItsReason)
{
    EvaluatedDocument evaluated;
    DataServer::DashboardDocument document;
    std::string error;
    ASSERT_TRUE(Evaluate(AreaDocument("other"), {{"Slider1", "1"}}, evaluated, document, error)) << error;
    ASSERT_TRUE(evaluated.failed.count("Prices"));
    EXPECT_NE(evaluated.failed.at("Prices").find("another database"), std::string::npos) << evaluated.failed.at("Prices");
    const DataServer::EvaluatedSheet& s = evaluated.worksheets.at("S");
    EXPECT_EQ(s.Find(0, 3)->value, "50") << "cells that do not read the sheet are evaluated";
    // The formula over the sheet reads no rows of the other group's table
    // (the engine sums a sheet it does not know as the desktop does), and the
    // pane says why.
    EXPECT_NE(s.Find(1, 0)->value, "14");
    const std::string json = DataServer::AreaPaneJson(document, "S", evaluated);
    EXPECT_NE(json.find("another database"), std::string::npos) << json;

    // A document without the area's graph shows the area's cells empty, and
    // damaged bytes are refused by the reader before any evaluation.
    DataServer::DashboardDocument broken;
    EXPECT_FALSE(DataServer::ReadDashboardDocument("not a document", broken, error));
}

// A card pane whose value line is the formula, shown through the code.
ByteStream CardPane(const std::string& name, const std::string& formula, const std::string& code)
{
    ByteStream pane = Pane(name, "*", "*", "", 0, "Calc", "", "Title\x13" "B");
    pane.AddString("Equation", formula + "\x13" "S20\x13" + code);
    return pane;
}

// A card's formula, the code it is shown through, what the card shows, and
// whether the formula fails (then why says so).
struct CardCase {
    const char* formula;
    const char* code;
    const char* shown;
    const char* why; // a part of why it failed, "" when it did not
};
// Prices holds 3, 5 and 4; Elsewhere is a live sheet of another group.
const CardCase kCards[] = {
    {"=SUM(Prices!B:B)", "#,##0.00", "12.00", ""},
    {"=AVERAGE(Prices!B:B)", "0.0", "4.0", ""},
    {"=COUNT(Prices!B:B)*1000", "#,##0", "3,000", ""},
    {"=ROUND(10/3,2)", "", "3.33", ""},
    {"=MAX(Prices!B:B)/100", "0%", "5%", ""},
    {"=SUM(", "0.00", "=SUM(", "does not evaluate"},
    {"=SUM(Elsewhere!B:B)", "0.00", "=SUM(Elsewhere!B:B)", "another database"},
};

// A dashboard of a card for each case (panes 1..), a plain text card after
// them, Prices a live sheet of the group and Elsewhere one of another group.
std::string CardsDocument()
{
    std::vector<ByteStream> nodes;
    nodes.push_back(GraphNode("Root", -1, 0, "", {}));
    std::string statement;
    for (const std::string& part : SQLDetails::WholeTableParts("Prices"))
        statement += (statement.empty() ? "" : " ") + part;
    AddLiveSheet(nodes, "Prices", "main", statement);
    AddLiveSheet(nodes, "Elsewhere", "other", "SELECT * FROM Prices");
    std::vector<ByteStream> panes = Streams(Pane("Dashboard", "800", "600", "x", -1));
    for (size_t i = 0; i < std::size(kCards); ++i)
        panes.push_back(CardPane("Card_" + std::to_string(i + 1), kCards[i].formula, kCards[i].code));
    panes.push_back(Pane("Note", "*", "*", "", 0, "Text", "", "Plain"));
    return DocumentBytes(std::move(panes), std::move(nodes), {});
}

TEST_P(EngineEvaluatorTest, ACardsFormulaIsShownThroughItsFormatCodeOrAsTypedWithWhyItFailed)
{
    EvaluatedDocument evaluated;
    DataServer::DashboardDocument document;
    std::string error;
    ASSERT_TRUE(Evaluate(CardsDocument(), {}, evaluated, document, error)) << error;
    EXPECT_TRUE(DataServer::NeedsEvaluation(document)) << "cards with formulas alone need the evaluation";
    EXPECT_EQ(evaluated.cards.size(), std::size(kCards)) << "the plain card is no formula";
    simdjson::dom::parser parser;
    for (size_t i = 0; i < std::size(kCards); ++i) {
        const CardCase& c = kCards[i];
        SCOPED_TRACE(c.formula);
        ASSERT_TRUE(evaluated.cards.count(i + 1));
        const DataServer::EvaluatedCard& card = evaluated.cards.at(i + 1);
        EXPECT_EQ(card.shown, c.shown);
        if (*c.why)
            EXPECT_NE(card.why.find(c.why), std::string::npos) << card.why;
        else
            EXPECT_EQ(card.why, "");
        // The shared function gives the same over the sheets a card reads
        // nothing of.
        if (std::string(c.formula).find('!') == std::string::npos) {
            std::string shown, why;
            EXPECT_EQ(DASHEVAL::CardValueText(c.formula, c.code, nullptr, shown, why), !*c.why);
            EXPECT_EQ(shown, c.shown);
        }
        const std::string json = DataServer::CardPaneJson(document, i + 1, evaluated);
        simdjson::dom::element e;
        ASSERT_EQ(parser.parse(json).get(e), simdjson::SUCCESS) << json;
        EXPECT_EQ(Text(e["show"]), "card");
        EXPECT_EQ(Text(e["value"]), c.shown) << json;
        EXPECT_EQ(Text(e["why"]), card.why) << json;
    }
    simdjson::dom::element plain;
    const std::string json = DataServer::CardPaneJson(document, std::size(kCards) + 1, evaluated);
    ASSERT_EQ(parser.parse(json).get(plain), simdjson::SUCCESS) << json;
    EXPECT_EQ(Text(plain["show"]), "unavailable") << json;
}

// Which of the document's sheets a formula names: whole names only, quoted
// or not.
TEST(CardSheets, AFormulaNamesTheDocumentsSheetsItReads)
{
    DataServer::DashboardDocument document;
    for (const char* sheet : {"Sales", "Old Sales", "Sales2", "Costs"})
        document.sources[sheet].type = 3;
    const struct {
        const char* formula;
        std::vector<std::string> sheets;
    } cases[] = {
        {"=SUM(Sales!B:B)", {"Sales"}},
        {"=SUM('Old Sales'!B:B)-Costs!A1", {"Costs", "Old Sales"}},
        {"=Sales2!A1+MySales!A1", {"Sales2"}},
        {"=ROUND(2/3,1)", {}},
        {"=\"Sales\"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataServer::SheetsNamedIn(document, c.formula), c.sheets) << c.formula;
}

const std::string Q = "\"";

// A dashboard of a cross-link sheet Small worked out by its pipeline over the
// live sheet Sales of the group (its columns 0 and 1, amounts under 50,
// sorted by region): a data-frame pane of Small and a bar chart of it.
std::string PipelineDocument(const std::string& salesGroup = "main",
                             const std::vector<std::pair<std::string, std::vector<std::string>>>& moreSteps = {},
                             std::vector<ByteStream> morePanes = {}, const std::string& barValues = "=Small!B:B")
{
    GlobalGraph graph;
    graph.AddNode("Sales", 0, GGNode::Live, "");
    int32_t at = int32_t(graph.Nodes.size()) - 1;
    const int32_t live = at;
    const auto chain = [&](int32_t parent, const std::vector<std::pair<std::string, std::vector<std::string>>>& steps) {
        for (const auto& [op, args] : steps) {
            graph.AddNode(">Op", parent, GGNode::Operation, op);
            parent = int32_t(graph.Nodes.size()) - 1;
            graph.Nodes[size_t(parent)].Args = args;
        }
    };
    chain(live, {{"CONNECT", {"tarvo", salesGroup, "Sales"}}, {"SQL", SQLDetails::WholeTableParts("Sales")}});
    graph.AddNode("Small", live, GGNode::CrossLink, "");
    at = int32_t(graph.Nodes.size()) - 1;
    std::vector<std::pair<std::string, std::vector<std::string>>> steps = {
        {"CROSSLINK", {Q + "Sales" + Q, "0", "1"}}, {"FILTER", {"1", Q + "<50" + Q}}, {"SORT", {"0"}}};
    steps.insert(steps.end(), moreSteps.begin(), moreSteps.end());
    chain(at, steps);

    BarChartData bar;
    bar.Values = barValues;
    bar.Labels = "=Small!A:A";
    ByteStream frame;
    frame.AddDouble("RowHeight", 22.0);
    ByteStream plain, money;
    plain.AddString("Code", "");
    money.AddString("Code", "0.00");
    frame.AddStreamVector("ColFormat", Streams(std::move(plain), std::move(money)));
    std::vector<std::pair<std::string, ByteStream>> sheets;
    sheets.emplace_back("Small", std::move(frame));
    sheets.emplace_back("C", ChartEntry("Bar", ChartBase("Bar", "Small sales"), std::vector<BarChartData>{bar},
                                        BarChartFormat()));
    std::vector<ByteStream> panes = Streams(Pane("Dashboard", "800", "600", "x", -1),
                                            Pane("Pane_1", "*", "*", "", 0, "DataFrame", "Small"),
                                            Pane("Pane_2", "*", "*", "", 0, "Bar", "C"));
    for (ByteStream& pane : morePanes)
        panes.push_back(std::move(pane));
    return DocumentWithGraph(std::move(panes), graph.ToByteStream(), std::move(sheets));
}

// The step that gives each row of Small a column W of twice the slider
// Pane_Slider (TheSlider), an integer slider from 0 to 1000 at 30.
const std::vector<std::pair<std::string, std::vector<std::string>>> kTwiceTheSlider = {
    {"ADDCOLUMN", {"W", "WIDGET(\"Board\",\"Pane_Slider\")*2", "INT"}}};
ByteStream TheSlider() { return WidgetOf("Pane_Slider", "Slider - Integer", "", {{"0"}, {"30"}, {"0"}, {"1000"}}); }

void WriteSales(DataServer::Store& store, const std::string& group)
{
    std::string error;
    const MiniFrad sales = MiniFrad::GenMiniFrad(
        "T", {TypeText, TypeBigInt, TypeBigInt},
        {{"North", "10", "2024"}, {"South", "5", "2024"}, {"North", "7", "2025"}, {"East", "100", "2024"},
         {"South", "8", "2025"}},
        {"Region", "Amount", "Year"});
    ASSERT_TRUE(store.WriteTable(group, "Sales", sales, true, error)) << error;
}

// The rows of Small, the pipeline of PipelineDocument, over WriteSales' table.
const std::vector<std::vector<std::string>> kSmallRows = {{"North", "10"}, {"North", "7"}, {"South", "5"}, {"South", "8"}};

TEST_P(EngineEvaluatorTest, ALiveSheetsPipelineRunsOverTheGroupsTableAndFeedsItsChart)
{
    WriteSales(*store, "main");
    EvaluatedDocument evaluated;
    DataServer::DashboardDocument document;
    std::string error;
    const std::string bytes = PipelineDocument();
    ASSERT_TRUE(Evaluate(bytes, {}, evaluated, document, error)) << error;
    ASSERT_TRUE(evaluated.tables.count("Small")) << (evaluated.failed.count("Small") ? evaluated.failed.at("Small") : "");
    const MiniFrad& small = *evaluated.tables.at("Small");
    EXPECT_EQ(tarvo::test::TableTexts(small), kSmallRows);

    DataServer::LiveSheets sheets(*store, document, "tarvo", "main", DataServer::QueryLimits(), &evaluated);
    const std::string json = DataServer::ChartPaneJson(document, "C", sheets);
    simdjson::dom::parser parser;
    simdjson::dom::element chart;
    ASSERT_EQ(parser.parse(json).get(chart), simdjson::SUCCESS) << json;
    ASSERT_EQ(Text(chart["show"]), "chart") << json;
    std::vector<std::string> labels;
    for (std::string_view v : chart["series"].at(0)["labels"].get_array())
        labels.emplace_back(v);
    EXPECT_EQ(FirstSeries(chart), (std::vector<double>{10, 7, 5, 8}));
    EXPECT_EQ(labels, (std::vector<std::string>{"North", "North", "South", "South"}));

    // The page of rows in the sheet's formats.
    const std::string page = DataServer::RowsPageJson(document, "Small", small, 1, 2);
    EXPECT_NE(page.find("[\"North\",\"7.00\"],[\"South\",\"5.00\"]"), std::string::npos) << page;
    EXPECT_NE(page.find("\"more\":true"), std::string::npos) << page;
}

// WIDGET in a pipeline's step reads the session's values, as the program's
// pipeline reads its widget's, and a card over the pipeline's sheet shows
// what the program's card shows over that table: another session's values
// give another table and another card.
TEST_P(EngineEvaluatorTest, APipelinesWidgetStepAndTheCardOverItTakeTheSessionsValues)
{
    WriteSales(*store, "main");
    const std::string bytes =
        PipelineDocument("main", {{"ADDCOLUMN", {"W", "WIDGET(\"Board\",\"Pane_Slider\")*2", "INT"}}},
                         Streams(CardPane("Card", "=SUM(Small!C:C)", "#,##0")));
    struct Case {
        DataServer::WidgetValues widgets;
        std::string w, card; // each row's W, the card's value line
    };
    const Case cases[] = {
        {{{"Pane_Slider", "30"}}, "60", "240"},
        {{{"Pane_Slider", "800"}}, "1600", "6,400"},
        {{{"Pane_Slider", "800"}, {"Other", "9"}}, "1600", "6,400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widgets.begin()->second);
        EvaluatedDocument evaluated;
        DataServer::DashboardDocument document;
        std::string error;
        ASSERT_TRUE(Evaluate(bytes, c.widgets, evaluated, document, error)) << error;
        ASSERT_TRUE(evaluated.tables.count("Small"))
            << (evaluated.failed.count("Small") ? evaluated.failed.at("Small") : "");
        std::vector<std::vector<std::string>> rows = kSmallRows;
        for (std::vector<std::string>& row : rows)
            row.push_back(c.w);
        EXPECT_EQ(tarvo::test::TableTexts(*evaluated.tables.at("Small")), rows);
        ASSERT_TRUE(evaluated.cards.count(3));
        EXPECT_EQ(evaluated.cards.at(3).shown, c.card) << evaluated.cards.at(3).why;
        std::string shown, why;
        ASSERT_TRUE(DASHEVAL::CardValueText("=" + std::to_string(4 * std::stoll(c.w)), "#,##0", nullptr, shown, why));
        EXPECT_EQ(shown, c.card) << "the program's card over the same sum";
    }
}

// The pipeline's source of another group is never read: the sheet fails with
// why, and its chart says so.
TEST_P(EngineEvaluatorTest, APipelineOverAnotherGroupsTableFailsWithItsReason)
{
    WriteSales(*store, "other");
    EvaluatedDocument evaluated;
    DataServer::DashboardDocument document;
    std::string error;
    ASSERT_TRUE(Evaluate(PipelineDocument("other"), {}, evaluated, document, error)) << error;
    EXPECT_FALSE(evaluated.tables.count("Small"));
    ASSERT_TRUE(evaluated.failed.count("Small"));
    EXPECT_NE(evaluated.failed.at("Small").find("another database"), std::string::npos) << evaluated.failed.at("Small");
    DataServer::LiveSheets sheets(*store, document, "tarvo", "main", DataServer::QueryLimits(), &evaluated);
    const std::string json = DataServer::ChartPaneJson(document, "C", sheets);
    EXPECT_NE(json.find("\"show\":\"unavailable\""), std::string::npos) << json;
    EXPECT_NE(json.find("another database"), std::string::npos) << json;
    EXPECT_EQ(json.find("North"), std::string::npos) << json;
}

// Evaluations of several sessions at once, worksheet areas with a widget
// value of their own beside pipelines over the live table whose step reads
// the widget too, each give what the same evaluation gives alone.
TEST_P(EngineEvaluatorTest, EvaluationsRunAtOnceEachGiveTheirOwnResults)
{
    WriteSales(*store, "main");
    ch_ThreadPool* const processPool = TPOOL;
    const std::string area = AreaDocument(),
                      pipeline = PipelineDocument("main", {{"ADDCOLUMN", {"W", "WIDGET(\"Slider1\",\"\")*2", "INT"}}});
    constexpr int kThreads = 4, kRounds = 3;
    struct Result {
        bool ok = false;
        std::string error, b1, b2;
        std::vector<std::vector<std::string>> small;
    };
    std::vector<std::vector<Result>> results(kThreads, std::vector<Result>(2 * kRounds));
    std::vector<std::thread> threads;
    {
        tarvo::test::StdoutCapture quiet;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int round = 0; round < 2 * kRounds; ++round) {
                    Result& r = results[size_t(t)][size_t(round)];
                    EvaluatedDocument evaluated;
                    DataServer::DashboardDocument document;
                    // Half the threads start with an area, half with a pipeline.
                    const bool areaTurn = (t + round) % 2 == 0;
                    const DataServer::WidgetValues widgets{{"Slider1", std::to_string(10 * t + round)}};
                    r.ok = Evaluate(areaTurn ? area : pipeline, widgets, evaluated, document, r.error);
                    if (!r.ok)
                        continue;
                    if (areaTurn) {
                        const DataServer::EvaluatedSheet& s = evaluated.worksheets["S"];
                        r.b1 = s.Find(1, 0) ? s.Find(1, 0)->value : "absent";
                        r.b2 = s.Find(1, 1) ? s.Find(1, 1)->value : "absent";
                    } else if (evaluated.tables.count("Small")) {
                        r.small = tarvo::test::TableTexts(*evaluated.tables.at("Small"));
                    } else {
                        r.error = evaluated.failed.count("Small") ? evaluated.failed.at("Small") : "no table";
                    }
                }
            });
        for (std::thread& thread : threads)
            thread.join();
    }
    for (int t = 0; t < kThreads; ++t)
        for (int round = 0; round < 2 * kRounds; ++round) {
            SCOPED_TRACE("thread " + std::to_string(t) + ", round " + std::to_string(round));
            const Result& r = results[size_t(t)][size_t(round)];
            ASSERT_TRUE(r.ok) << r.error;
            if ((t + round) % 2 == 0) {
                EXPECT_EQ(r.b1, "14");
                EXPECT_EQ(r.b2, std::to_string(2 * (10 * t + round))) << "the session's own slider, doubled";
            } else {
                std::vector<std::vector<std::string>> rows = kSmallRows;
                for (std::vector<std::string>& row : rows)
                    row.push_back(std::to_string(2 * (10 * t + round)));
                EXPECT_EQ(r.small, rows) << r.error << " (the session's own slider, doubled)";
            }
        }
    EXPECT_EQ(TPOOL, processPool) << "the process's pool is as before";
    EXPECT_EQ(DataGraph(), nullptr);
    EXPECT_TRUE(Blocks::Engine().DataFolder().empty()) << "the no-project host answers outside the evaluations";
}

// What the tests below compare: a pipeline's table and the area's cells.
struct Evaluated {
    bool ok = false;
    std::string error;
    std::vector<std::vector<std::string>> small;
    std::map<std::pair<int64_t, int64_t>, std::string> cells;
    bool operator==(const Evaluated& other) const
    {
        return ok == other.ok && small == other.small && cells == other.cells;
    }
};

// The live tables a pipeline and a worksheet's formulas read are fetched
// once for every session's and every dashboard's evaluation of the same
// statement and group; an upload (a new data version) fetches them anew and
// what follows equals a fresh evaluator's; another group's same statement
// reads that group's rows.
TEST_P(EngineEvaluatorTest, ALiveTableIsFetchedOnceForEverySessionAndDashboardUntilTheDataChanges)
{
    WriteSales(*store, "main");
    std::string error;
    ASSERT_TRUE(store->WriteTable("other", "Sales",
                                  MiniFrad::GenMiniFrad("T", {TypeText, TypeBigInt, TypeBigInt},
                                                        {{"West", "1", "2024"}, {"West", "2", "2025"}},
                                                        {"Region", "Amount", "Year"}),
                                  true, error))
        << error;
    const std::string widened = PipelineDocument("main", {{"ADDCOLUMN", {"W", "WIDGET(\"Slider1\",\"\")*2", "INT"}}});
    const std::string carded = PipelineDocument("main", {}, Streams(CardPane("Card", "=SUM(Small!B:B)", "0")));
    const std::string area = AreaDocument();
    const auto run = [&](const std::string& bytes, const std::string& slider, const std::string& group,
                         ServerEngine::EngineEvaluator* with = nullptr) {
        Evaluated r;
        EvaluatedDocument evaluated;
        DataServer::DashboardDocument document;
        r.ok = Evaluate(bytes, {{"Slider1", slider}}, evaluated, document, r.error, group, with);
        if (evaluated.tables.count("Small"))
            r.small = tarvo::test::TableTexts(*evaluated.tables.at("Small"));
        for (const auto& [at, cell] : evaluated.worksheets["S"].cells)
            r.cells[at] = cell.value;
        return r;
    };
    ServerEngine::LiveTables& tables = evaluator.Tables();
    // Sessions of their own values, and another dashboard over the same table.
    for (const char* slider : {"1", "2", "3"}) {
        const Evaluated r = run(widened, slider, "main");
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.small.size(), kSmallRows.size());
        EXPECT_EQ(r.small[0].back(), std::to_string(2 * std::stoi(slider)));
    }
    ASSERT_TRUE(run(carded, "9", "main").ok);
    EXPECT_EQ(tables.Fetches(), 1u) << "one fetch of Sales for three sessions and two dashboards";
    // The worksheet's formula over Prices, for two sessions.
    ASSERT_EQ(run(area, "1", "main").cells[std::make_pair(1, 0)], "14");
    ASSERT_EQ(run(area, "2", "main").cells[std::make_pair(1, 0)], "14");
    EXPECT_EQ(tables.Fetches(), 2u) << "and one of Prices";
    EXPECT_EQ(tables.Tables(), 2u);

    // Another group's same statement: its own rows, never main's.
    const Evaluated elsewhere = run(PipelineDocument("other"), "1", "other");
    ASSERT_TRUE(elsewhere.ok) << elsewhere.error;
    EXPECT_EQ(elsewhere.small, (std::vector<std::vector<std::string>>{{"West", "1"}, {"West", "2"}}));
    EXPECT_EQ(tables.Fetches(), 3u);

    // An upload to main: its tables are read anew, and equal what an
    // evaluator that never kept anything gives.
    ASSERT_TRUE(store->WriteTable("main", "Sales",
                                  MiniFrad::GenMiniFrad("T", {TypeText, TypeBigInt, TypeBigInt},
                                                        {{"East", "3", "2024"}, {"North", "49", "2025"}},
                                                        {"Region", "Amount", "Year"}),
                                  true, error))
        << error;
    ASSERT_TRUE(store->WriteTable("main", "Prices",
                                  MiniFrad::GenMiniFrad("T", {TypeText, TypeBigInt}, {{"kiwi", "100"}}, {"Item", "Price"}),
                                  true, error))
        << error;
    ServerEngine::EngineEvaluator fresh{tarvo::test::ScratchDir("fresh-evaluations")};
    for (const std::string* bytes : {&widened, &carded, &area}) {
        const Evaluated kept = run(*bytes, "5", "main"), anew = run(*bytes, "5", "main", &fresh);
        ASSERT_TRUE(kept.ok) << kept.error;
        EXPECT_EQ(kept, anew) << "after the upload, the kept tables give what a fresh evaluation gives";
    }
    EXPECT_EQ(run(widened, "5", "main").small,
              (std::vector<std::vector<std::string>>{{"East", "3", "10"}, {"North", "49", "10"}}));
    EXPECT_EQ(run(area, "5", "main").cells[std::make_pair(1, 0)], "102");
    EXPECT_EQ(tables.Fetches(), 5u) << "Sales and Prices once more each";
    EXPECT_EQ(tables.Tables(), 3u) << "main's older tables dropped, other's kept";
}

// A kept table of no rows, or of no texts, is its sheet's table all the same:
// the pipeline over it leaves no rows, and a failure says nothing of it.
TEST_P(EngineEvaluatorTest, AKeptTableWithoutRowsOrTextsFeedsItsPipeline)
{
    struct Case {
        const char* what;
        MiniFrad sales;
        std::vector<std::vector<std::string>> small;
    };
    Case cases[] = {
        {"no rows", MiniFrad::GenMiniFrad("T", {TypeText, TypeBigInt, TypeBigInt}, {}, {"Region", "Amount", "Year"}), {}},
        {"no texts", MiniFrad::GenMiniFrad("T", {TypeBigInt, TypeBigInt, TypeBigInt}, {{"7", "3", "2024"}, {"1", "60", "2024"}},
                                            {"Region", "Amount", "Year"}),
         {{"7", "3"}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        ASSERT_TRUE(store->WriteTable("main", "Sales", c.sales, true, error)) << error;
        for (int round = 0; round < 2; ++round) { // fetched, then kept
            EvaluatedDocument evaluated;
            DataServer::DashboardDocument document;
            ASSERT_TRUE(Evaluate(PipelineDocument(), {}, evaluated, document, error)) << error;
            ASSERT_TRUE(evaluated.tables.count("Small"))
                << (evaluated.failed.count("Small") ? evaluated.failed.at("Small") : "");
            EXPECT_EQ(tarvo::test::TableTexts(*evaluated.tables.at("Small")), c.small);
        }
    }
}

// Evaluations of distinct values started at once over a table nobody has
// fetched yet share one fetch, and each gives what the same evaluation
// gives alone.
TEST_P(EngineEvaluatorTest, EvaluationsAtOnceShareOneFetchAndAgreeWithSerialOnes)
{
    WriteSales(*store, "main");
    const std::string bytes = PipelineDocument("main", {{"ADDCOLUMN", {"W", "WIDGET(\"Slider1\",\"\")*3", "INT"}}},
                                               Streams(CardPane("Card", "=SUM(Small!C:C)", "0")));
    constexpr int kAtOnce = 6;
    const auto run = [&](int value, ServerEngine::EngineEvaluator& with) {
        Evaluated r;
        EvaluatedDocument evaluated;
        DataServer::DashboardDocument document;
        r.ok = Evaluate(bytes, {{"Slider1", std::to_string(value)}}, evaluated, document, r.error, "main", &with);
        if (evaluated.tables.count("Small"))
            r.small = tarvo::test::TableTexts(*evaluated.tables.at("Small"));
        if (evaluated.cards.count(3))
            r.cells[{0, 0}] = evaluated.cards.at(3).shown;
        return r;
    };
    std::vector<Evaluated> serial;
    {
        ServerEngine::EngineEvaluator alone{tarvo::test::ScratchDir("serial-evaluations")};
        for (int i = 0; i < kAtOnce; ++i)
            serial.push_back(run(10 + i, alone));
    }
    std::vector<Evaluated> together(kAtOnce);
    {
        tarvo::test::StdoutCapture quiet;
        std::vector<std::thread> threads;
        for (int i = 0; i < kAtOnce; ++i)
            threads.emplace_back([&, i] { together[size_t(i)] = run(10 + i, evaluator); });
        for (std::thread& t : threads)
            t.join();
    }
    for (int i = 0; i < kAtOnce; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(serial[size_t(i)].ok) << serial[size_t(i)].error;
        EXPECT_EQ(together[size_t(i)], serial[size_t(i)]);
        EXPECT_EQ(serial[size_t(i)].cells[std::make_pair(0, 0)], std::to_string(4 * 3 * (10 + i)));
    }
    EXPECT_EQ(evaluator.Tables().Fetches(), 1u) << "the evaluations waited for one fetch";
}

// Once the server serves, the published dashboards' tables are read ahead
// off the request path, within the bound it gives: the first move finds
// them kept.
TEST_P(EngineEvaluatorTest, ServingReadsThePublishedDashboardsTablesAheadOfTheFirstMove)
{
    WriteSales(*store, "main");
    std::string error;
    const std::string bytes = PipelineDocument();
    ASSERT_TRUE(store->PutDashboard("main", "Board", bytes, {}, error)) << error;
    // A dashboard that needs no evaluation is not read ahead.
    ASSERT_TRUE(store->PutDashboard("main", "Plain",
                                    DocumentBytes(Streams(Pane("Dashboard", "800", "600", "x", -1)), {}, {}), {},
                                    error))
        << error;
    constexpr uint64_t kBound = uint64_t(32) << 20;
    {
        DataServer::ServingSettings settings{*store, "tarvo", DataServer::QueryLimits(), kBound};
        DataServer::InstallDocumentEvaluator(&evaluator);
        DataServer::EvaluatorServing serving(settings);
        for (int i = 0; i < 120000 && !evaluator.ReadAheadDone(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        DataServer::InstallDocumentEvaluator(nullptr);
        ASSERT_TRUE(evaluator.ReadAheadDone());
        EXPECT_EQ(evaluator.Tables().Bound(), kBound) << "the server's bound";
        EXPECT_EQ(evaluator.Tables().Fetches(), 1u);
        EXPECT_EQ(evaluator.Tables().Tables(), 1u);
        EvaluatedDocument evaluated;
        DataServer::DashboardDocument document;
        ASSERT_TRUE(Evaluate(bytes, {}, evaluated, document, error)) << error;
        ASSERT_TRUE(evaluated.tables.count("Small"));
        EXPECT_EQ(tarvo::test::TableTexts(*evaluated.tables.at("Small")), kSmallRows);
        EXPECT_EQ(evaluator.Tables().Fetches(), 1u) << "the first move found the table kept";
    }
}

// A server that starts reads ahead first the tables of the dashboards its
// store says are being viewed (the one viewed last first), whatever their
// names: with room for one, the viewed one's first move finds its table kept.
TEST_P(EngineEvaluatorTest, AServerThatStartsReadsTheTablesOfTheDashboardsBeingViewedFirst)
{
    WriteSales(*store, "main");
    WriteSales(*store, "other");
    std::string error;
    for (const std::string group : {"main", "other"})
        ASSERT_TRUE(store->PutDashboard(group, "Board", PipelineDocument(group), {}, error)) << error;
    const auto serve = [&](ServerEngine::EngineEvaluator& server, uint64_t bound) {
        DataServer::ServingSettings settings{*store, "tarvo", DataServer::QueryLimits(), bound};
        DataServer::InstallDocumentEvaluator(&server);
        DataServer::EvaluatorServing serving(settings);
        for (int i = 0; i < 120000 && !server.ReadAheadDone(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        DataServer::InstallDocumentEvaluator(nullptr);
        return server.ReadAheadDone();
    };
    // With room for all, both are read: one table's size.
    ASSERT_TRUE(serve(evaluator, uint64_t(32) << 20));
    ASSERT_EQ(evaluator.Tables().Tables(), 2u);
    const uint64_t one = evaluator.Tables().Bytes() / 2;
    ASSERT_GT(one, 0u);
    // The other group's viewed after main's (its name sorts last), then main's again.
    ASSERT_TRUE(store->RecordViewed("main", "Board", 1'700'000'000, error)) << error;
    const std::pair<std::string, int64_t> views[] = {{"other", 1'700'000'100}, {"main", 1'700'000'300}};
    for (const auto& [viewed, when] : views) {
        SCOPED_TRACE(viewed + " viewed last");
        const std::string unviewed = viewed == "main" ? "other" : "main";
        ASSERT_TRUE(store->RecordViewed(viewed, "Board", when, error)) << error;
        // Room to read one ahead: half the bound.
        ServerEngine::EngineEvaluator started{tarvo::test::ScratchDir("evaluations")};
        ASSERT_TRUE(serve(started, 2 * one));
        ASSERT_EQ(started.Tables().Tables(), 1u);
        EvaluatedDocument evaluated;
        DataServer::DashboardDocument document;
        ASSERT_TRUE(Evaluate(PipelineDocument(viewed), {}, evaluated, document, error, viewed, &started)) << error;
        ASSERT_TRUE(evaluated.tables.count("Small"));
        EXPECT_EQ(tarvo::test::TableTexts(*evaluated.tables.at("Small")), kSmallRows);
        EXPECT_EQ(started.Tables().Fetches(), 1u) << "the viewed dashboard's table was read ahead";
        ASSERT_TRUE(Evaluate(PipelineDocument(unviewed), {}, evaluated, document, error, unviewed, &started)) << error;
        EXPECT_EQ(started.Tables().Fetches(), 2u) << "the other's was not";
    }
}

// One evaluation thread: requests for the same key join one job (of any
// owner), a full queue refuses at once, so does a full share of one owner's
// waiting jobs, and a made answer is kept.
TEST(EvaluationQueue, RequestsJoinQueueAndAreBounded)
{
    DataServer::EvaluationQueue queue(1);
    ASSERT_EQ(queue.Threads(), 1u);
    std::mutex gate;
    std::unique_lock<std::mutex> hold(gate);
    std::atomic<int> answered{0}, refused{0};
    std::atomic<int> jobs{0};
    std::mutex reasonsLock;
    std::vector<std::string> reasons;
    std::vector<bool> again; // whether each refusal says it is of the moment
    const auto slow = [&] {
        ++jobs;
        std::lock_guard<std::mutex> wait(gate);
        DataServer::EvaluationQueue::Answer a;
        a.ok = true;
        a.panes[1] = "made";
        return a;
    };
    const auto count = [&](const DataServer::EvaluationQueue::Answer& a) {
        if (a.ok && a.panes.count(1) && a.panes.at(1) == "made") {
            ++answered;
            return;
        }
        ++refused;
        std::lock_guard<std::mutex> lock(reasonsLock);
        reasons.push_back(a.text);
        again.push_back(a.again);
    };
    queue.Request("running", "s0", slow, count);
    // Until the first job is running, the queue holds it.
    for (int i = 0; i < 200 && jobs.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(jobs.load(), 1);
    queue.Request("running", "s9", slow, count); // joins the running job of another session
    // One session's waiting jobs are bounded below the queue's.
    const size_t perOwner = DataServer::EvaluationQueue::kMaxQueuedPerOwner;
    for (size_t i = 0; i < perOwner; ++i)
        queue.Request("s1-" + std::to_string(i), "s1", slow, count);
    queue.Request("s1-more", "s1", slow, count); // refused: the session has its fill waiting
    queue.Request("s1-0", "s1", slow, count);    // joins its own queued job
    ASSERT_EQ(refused.load(), 1);
    EXPECT_NE(reasons.at(0).find("This session has too many"), std::string::npos) << reasons.at(0);
    for (size_t i = perOwner; i < DataServer::EvaluationQueue::kMaxQueued; ++i)
        queue.Request("k" + std::to_string(i), "q" + std::to_string(i % 64), slow, count);
    queue.Request("s1-3", "s7", slow, count);       // joins another session's queued job
    queue.Request("one too many", "s8", slow, count); // refused at once: the queue is full
    ASSERT_EQ(refused.load(), 2);
    EXPECT_NE(reasons.at(1).find("busy evaluating other dashboards"), std::string::npos) << reasons.at(1);
    EXPECT_EQ(again, (std::vector<bool>{true, true})) << "both refusals may be asked again in a moment";
    EXPECT_EQ(answered.load(), 0);
    hold.unlock();
    const int expected = int(DataServer::EvaluationQueue::kMaxQueued) + 4;
    for (int i = 0; i < 2000 && answered.load() < expected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(answered.load(), expected);
    EXPECT_EQ(queue.JobsRun(), DataServer::EvaluationQueue::kMaxQueued + 1);
    EXPECT_EQ(queue.MostQueued(), DataServer::EvaluationQueue::kMaxQueued);
    EXPECT_EQ(queue.MostRunning(), 1u);

    // A kept answer is given without a job (the last one run is kept, of
    // more than the queue keeps); a failed one is not kept.
    const std::string last = "k" + std::to_string(DataServer::EvaluationQueue::kMaxQueued - 1);
    DataServer::EvaluationQueue::Answer kept;
    EXPECT_TRUE(queue.Kept(last, kept));
    std::atomic<int> failures{0};
    const auto fail = [&] { return DataServer::EvaluationQueue::Answer{false, "no", {}, nullptr}; };
    std::atomic<bool> failedAgain{true};
    const auto failed = [&](const DataServer::EvaluationQueue::Answer& a) {
        failedAgain = a.again;
        failures += a.ok ? 0 : 1;
    };
    queue.Request(last, "s3", slow, count);
    EXPECT_EQ(answered.load(), expected + 1) << "answered from what is kept";
    queue.Request("fails", "s0", fail, failed);
    for (int i = 0; i < 400 && failures.load() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(queue.Kept("fails", kept));
    EXPECT_FALSE(failedAgain) << "a job's own failure is its answer, not one of the moment";
    EXPECT_EQ(queue.JobsRun(), DataServer::EvaluationQueue::kMaxQueued + 2);
}

// Jobs that each hold their thread until the test lets them go, and the
// order they started in.
class HeldJobs {
public:
    DataServer::EvaluationQueue::Job Job(const std::string& name, const std::string& owner)
    {
        return [this, name, owner] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_started.push_back(name);
            m_most[owner] = std::max(m_most[owner], ++m_running[owner]);
            m_cond.notify_all();
            m_cond.wait(lock, [&] { return m_released.count(name) > 0 || m_all; });
            --m_running[owner];
            DataServer::EvaluationQueue::Answer a;
            a.ok = true;
            a.panes[0] = name;
            return a;
        };
    }
    DataServer::EvaluationQueue::Done Done()
    {
        return [this](const DataServer::EvaluationQueue::Answer& a) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_answered.push_back(a.ok ? a.panes.at(0) : "refused: " + a.text);
            m_cond.notify_all();
        };
    }
    // True once name started (false after ten seconds without).
    bool WaitStarted(const std::string& name)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cond.wait_for(lock, std::chrono::seconds(10), [&] {
            return std::find(m_started.begin(), m_started.end(), name) != m_started.end();
        });
    }
    bool WaitAnswered(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cond.wait_for(lock, std::chrono::seconds(20), [&] { return m_answered.size() >= count; });
    }
    void Release(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released.insert(name);
        m_cond.notify_all();
    }
    void ReleaseAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_all = true;
        m_cond.notify_all();
    }
    std::vector<std::string> Started()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_started;
    }
    std::vector<std::string> Answered()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answered;
    }
    size_t MostRunning(const std::string& owner)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_most[owner];
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<std::string> m_started, m_answered;
    std::set<std::string> m_released;
    std::map<std::string, size_t> m_running, m_most;
    bool m_all = false;
};

// Several threads: jobs of different sessions run at once, each session on
// at most its share of the threads, and a free thread goes to the waiting
// session with the fewest jobs running, however many jobs another session
// has queued before it.
TEST(EvaluationQueue, SessionsShareTheThreadsFairly)
{
    HeldJobs held;
    {
        DataServer::EvaluationQueue queue(4);
        // A failed check still lets every job go before the queue ends.
        struct LetGo {
            HeldJobs& held;
            ~LetGo() { held.ReleaseAll(); }
        } letGo{held};
        ASSERT_EQ(queue.Threads(), 4u);
        ASSERT_EQ(DataServer::EvaluationQueue::ShareOf(4), 2u);
        // A session moving a slider fast: six evaluations asked in a row.
        for (int i = 1; i <= 6; ++i)
            queue.Request("a" + std::to_string(i), "A", held.Job("a" + std::to_string(i), "A"), held.Done());
        ASSERT_TRUE(held.WaitStarted("a1"));
        ASSERT_TRUE(held.WaitStarted("a2"));
        // The two free threads are for others: B's two jobs run at once
        // although A's four waited before them.
        queue.Request("b1", "B", held.Job("b1", "B"), held.Done());
        queue.Request("b2", "B", held.Job("b2", "B"), held.Done());
        ASSERT_TRUE(held.WaitStarted("b1"));
        ASSERT_TRUE(held.WaitStarted("b2"));
        EXPECT_EQ(held.Started().size(), 4u) << "A stays within its share";
        EXPECT_EQ(queue.MostRunning(), 4u) << "four jobs ran at once";
        // B asks again, then C: with one thread free, C (none running) goes
        // before B (one running), and A (two running) waits.
        queue.Request("b3", "B", held.Job("b3", "B"), held.Done());
        queue.Request("c1", "C", held.Job("c1", "C"), held.Done());
        held.Release("b1");
        ASSERT_TRUE(held.WaitStarted("c1"));
        // Two jobs handed to two threads at once start in either order.
        const std::vector<std::string> started = held.Started();
        ASSERT_EQ(started.size(), 5u);
        EXPECT_EQ(std::set<std::string>(started.begin(), started.begin() + 2), (std::set<std::string>{"a1", "a2"}));
        EXPECT_EQ(std::set<std::string>(started.begin() + 2, started.begin() + 4), (std::set<std::string>{"b1", "b2"}));
        EXPECT_EQ(started[4], "c1") << "C, with none running, goes before B's third";
        // A job of A ends: of A and B, one running each, A's job waited longest.
        held.Release("a1");
        ASSERT_TRUE(held.WaitStarted("a3"));
        EXPECT_EQ(held.Started().size(), 6u);
        held.ReleaseAll();
        ASSERT_TRUE(held.WaitAnswered(10));
        EXPECT_EQ(queue.JobsRun(), 10u);
    }
    std::vector<std::string> answered = held.Answered();
    std::sort(answered.begin(), answered.end());
    EXPECT_EQ(answered, (std::vector<std::string>{"a1", "a2", "a3", "a4", "a5", "a6", "b1", "b2", "b3", "c1"}));
    EXPECT_EQ(held.MostRunning("A"), 2u);
    EXPECT_EQ(held.MostRunning("B"), 2u);
}

// Kept answers are bounded by count (the least recently used leaves first)
// and by what they hold.
TEST(EvaluationQueue, KeptAnswersAreBounded)
{
    DataServer::EvaluationQueue queue;
    std::atomic<int> done{0};
    const auto made = [](std::string model) {
        return [model] {
            DataServer::EvaluationQueue::Answer a;
            a.ok = true;
            a.panes[0] = model;
            return a;
        };
    };
    const auto count = [&](const DataServer::EvaluationQueue::Answer&) { ++done; };
    const size_t kept = DataServer::EvaluationQueue::kKeptAnswers;
    const auto run = [&](size_t i, const std::string& model) {
        const int before = done.load();
        queue.Request("k" + std::to_string(i), "s", made(model), count);
        for (int w = 0; w < 1000 && done.load() == before; ++w)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    for (size_t i = 0; i < kept; ++i)
        run(i, "m" + std::to_string(i));
    const size_t jobs = queue.JobsRun();
    run(0, "again"); // answered from what is kept, and k0 is the most recent again
    EXPECT_EQ(queue.JobsRun(), jobs);
    run(kept, "m" + std::to_string(kept)); // one more: the least recently used leaves
    DataServer::EvaluationQueue::Answer a;
    EXPECT_TRUE(queue.Kept("k0", a)) << "used again, so kept";
    EXPECT_EQ(a.panes[0], "m0");
    EXPECT_FALSE(queue.Kept("k1", a)) << "the least recently used left";
    EXPECT_TRUE(queue.Kept("k" + std::to_string(kept), a));

    // The size of an answer counts its models and the evaluation's cells.
    DataServer::EvaluationQueue::Answer small, large;
    small.panes[0] = std::string(10, 'x');
    large.panes[0] = std::string(10, 'x');
    auto evaluated = std::make_shared<EvaluatedDocument>();
    for (int64_t r = 0; r < 1000; ++r)
        evaluated->worksheets["S"].cells[{0, r}] = DataServer::EvaluatedCell{"12345", "", "", ""};
    large.evaluated = evaluated;
    EXPECT_GT(DataServer::EvaluationQueue::AnswerBytes(large), DataServer::EvaluationQueue::AnswerBytes(small) + 1000 * 96);
}

// The web routes through the real listener with the evaluator installed.
class EvaluatedRoutes : public EngineEvaluatorTest {
protected:
    void SetUp() override
    {
        EngineEvaluatorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        LogManager::Global.Init(tarvo::test::ScratchDir("serverlog").string(), "Log.txt", 'w');
        std::string error;
        DataServer::UserRecord user;
        user.name = "viewer";
        user.email = "viewer@example.org";
        // The least cost a stored hash may have: the sign-ins here are the way
        // to the pages, and a full-cost hash is worked through at each of them.
        user.passwordHash = DataServer::HashPassword("viewer-pw", 10, 1, 1);
        user.groups = {"main"};
        ASSERT_TRUE(store->SaveUser(user, error)) << error;
        ASSERT_TRUE(store->PutDashboard("main", "Cells", AreaDocument(), {}, error)) << error;
        DataServer::ServerSettings settings;
        settings.dataFolder = folder;
        core = std::make_unique<DataServer::ServerCore>(*store, settings);
        DataServer::InstallDocumentEvaluator(&evaluator);
        DataServer::ListenerSettings listening;
        listening.port = 0; // any free port
        // The page's own files from the source tree, for the browser tests.
        listening.webFolders = {std::filesystem::path(TARVO_SOURCE_DIR) / "dataserver" / "web", "/usr/share/javascript"};
        listener = std::make_unique<DataServer::Listener>(*core, listening);
        ASSERT_TRUE(listener->Start(error)) << error;
        serving = std::thread([this] { listener->Run(false); });
        const HttpAnswer signin =
            Http(listener->Port(), "POST", "/ds/signin", {}, Form({{"user", "viewer"}, {"password", "viewer-pw"}}));
        ASSERT_EQ(signin.status, 303) << signin.body;
        cookie = SessionCookie(signin);
    }
    void TearDown() override
    {
        if (listener)
            listener->Stop();
        if (serving.joinable())
            serving.join();
        listener.reset();
        DataServer::InstallDocumentEvaluator(nullptr);
        LogManager::Global.Close();
        EngineEvaluatorTest::TearDown();
    }

    std::unique_ptr<DataServer::ServerCore> core;
    std::unique_ptr<DataServer::Listener> listener;
    std::thread serving;
    std::string cookie;
};

TEST_P(EvaluatedRoutes, TheAreaAndTheChartOnItsCellsAreServedFromTheEvaluation)
{
    const uint16_t port = listener->Port();
    simdjson::dom::parser parser;
    simdjson::dom::element e;
    HttpAnswer dash = Http(port, "GET", "/web/api/dash/main/Cells", cookie);
    ASSERT_EQ(dash.status, 200) << dash.body;
    ASSERT_EQ(parser.parse(dash.body).get(e), simdjson::SUCCESS);
    EXPECT_EQ(Text(e["panes"].at(1)["show"]), "area") << dash.body;
    EXPECT_EQ(Text(e["panes"].at(2)["show"]), "chart") << dash.body;

    // Many requests at once: each answered from one evaluation.
    std::vector<std::thread> readers;
    std::vector<HttpAnswer> answers(6);
    for (size_t i = 0; i < answers.size(); ++i)
        readers.emplace_back([&, i] {
            answers[i] = Http(port, "GET", i % 2 ? "/web/api/chart/main/Cells/2" : "/web/api/area/main/Cells/1", cookie);
        });
    for (std::thread& t : readers)
        t.join();
    for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(answers[i].status, 200) << answers[i].body;
        EXPECT_EQ(answers[i].headers["content-type"], "application/json; charset=utf-8");
        EXPECT_EQ(answers[i].body, answers[i % 2].body);
    }
    ASSERT_EQ(parser.parse(answers[0].body).get(e), simdjson::SUCCESS);
    EXPECT_EQ(Text(e["cells"].at(0).at(1)["t"]), "14") << answers[0].body;
    EXPECT_EQ(Text(e["cells"].at(2).at(0)["t"]), "5.00") << answers[0].body;
    EXPECT_EQ(Text(e["cells"].at(1).at(1)["t"]), "#VALUE!") << "no session widget values";
    ASSERT_EQ(parser.parse(answers[1].body).get(e), simdjson::SUCCESS);
    EXPECT_EQ(FirstSeries(e), (std::vector<double>{2, 3, 5, 50})) << answers[1].body;

    // New rows of the table the area reads: the next request evaluates again.
    std::string error;
    const MiniFrad more = MiniFrad::GenMiniFrad("T", {TypeText, TypeBigInt}, {{"kiwi", "10"}}, {"Item", "Price"});
    ASSERT_TRUE(store->WriteTable("main", "Prices", more, false, error)) << error;
    const HttpAnswer again = Http(port, "GET", "/web/api/area/main/Cells/1", cookie);
    ASSERT_EQ(parser.parse(again.body).get(e), simdjson::SUCCESS) << again.body;
    EXPECT_EQ(Text(e["cells"].at(0).at(1)["t"]), "24") << again.body;

    // Panes that are no area or chart, and other groups' dashboards.
    const struct {
        const char* target;
        int status;
    } refusals[] = {{"/web/api/area/main/Cells/2", 404}, {"/web/api/area/main/Cells/9", 404},
                    {"/web/api/area/main/Cells/x", 404}, {"/web/api/area/main/Missing/1", 404},
                    {"/web/api/area/other/Cells/1", 403}};
    for (const auto& r : refusals)
        EXPECT_EQ(Http(port, "GET", r.target, cookie).status, r.status) << r.target;
    EXPECT_EQ(Http(port, "GET", "/web/api/area/main/Cells/1").status, 401) << "signed in only";
}

// A card's formula is served from the session's evaluation, and again after
// an upload to the table it reads.
// A word cloud over the area's cells, asked for the room the page draws
// it in, is placed there after the evaluation, as the program places a
// cloud for its pane: on the room's chart area inside the chart's paddings
// (10 each way); asked without one, on the server's own plot.
TEST_P(EvaluatedRoutes, ACloudOverCellsIsPlacedForItsRoomAfterTheEvaluation)
{
    WordCloudData words;
    words.Words = "={w,x,y,z}";
    words.Freqs = "=S!A1:A4";
    const WordCloudFormat format;
    std::string error;
    ASSERT_TRUE(store->PutDashboard("main", "Cloud",
                                    AreaDocument("main", "Prices",
                                                 ChartEntry("WordCloud", ChartBase("WordCloud", "Words"),
                                                            std::vector<WordCloudData>{words}, format),
                                                 "WordCloud"),
                                    {}, error))
        << error;
    WordCloudGlyphRects rects;
    ASSERT_TRUE(rects.Load(std::string(TARVO_SOURCE_DIR) + "/resources/Data/WordCloud"));
    const struct {
        const char* query;
        float width, height;
    } cases[] = {{"?w=400&h=300", 380, 280}, {"?w=900&h=250", 880, 230}, {"", 1000, 512}, {"?w=400", 1000, 512}};
    simdjson::dom::parser parser;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const HttpAnswer answer = Http(listener->Port(), "GET", std::string("/web/api/chart/main/Cloud/2") + c.query, cookie);
        ASSERT_EQ(answer.status, 200) << answer.body;
        simdjson::dom::element e;
        ASSERT_EQ(parser.parse(answer.body).get(e), simdjson::SUCCESS) << answer.body;
        EXPECT_EQ(FirstSeries(e), (std::vector<double>{2, 3, 5, 50})) << "the evaluated cells: " << answer.body;
        EXPECT_EQ(e["plot"].at(0).get_double().value(), c.width);
        EXPECT_EQ(e["plot"].at(1).get_double().value(), c.height);
        const WordCloudPlacement want = DataServer::PlaceCloudWords({"w", "x", "y", "z"}, format, c.width, c.height, rects);
        std::vector<int64_t> ranks, wanted;
        for (simdjson::dom::element p : e["placed"].get_array())
            ranks.push_back(p["rank"].get_int64().value());
        for (const WordCloudPlacement::WordMap& w : want.PlacedWords)
            wanted.push_back(w.WordIndex);
        EXPECT_EQ(ranks, wanted) << answer.body;
        EXPECT_FALSE(ranks.empty());
    }
}

TEST_P(EvaluatedRoutes, ACardsFormulaIsServedFromTheEvaluationAndFollowsAnUpload)
{
    std::string error;
    ASSERT_TRUE(store->PutDashboard("main", "Cards", CardsDocument(), {}, error)) << error;
    const uint16_t port = listener->Port();
    simdjson::dom::parser parser;
    simdjson::dom::element e;
    const auto value = [&](size_t pane) {
        const HttpAnswer answer = Http(port, "GET", "/web/api/card/main/Cards/" + std::to_string(pane), cookie);
        if (answer.status != 200 || parser.parse(answer.body).get(e) != simdjson::SUCCESS)
            return "status " + std::to_string(answer.status) + ": " + answer.body;
        return Text(e["value"]);
    };
    EXPECT_EQ(value(1), "12.00");
    EXPECT_EQ(value(6), "=SUM(");
    const MiniFrad more = MiniFrad::GenMiniFrad("T", {TypeText, TypeBigInt}, {{"kiwi", "10"}}, {"Item", "Price"});
    ASSERT_TRUE(store->WriteTable("main", "Prices", more, false, error)) << error;
    EXPECT_EQ(value(1), "22.00");
    EXPECT_EQ(value(3), "4,000");
    // The plain card, the root, a pane past the end, and another group's.
    for (const char* target : {"/web/api/card/main/Cards/8", "/web/api/card/main/Cards/0",
                               "/web/api/card/main/Cards/20", "/web/api/card/main/Cards/x"})
        EXPECT_EQ(Http(port, "GET", target, cookie).status, 404) << target;
    EXPECT_EQ(Http(port, "GET", "/web/api/card/other/Cards/1", cookie).status, 403);
}

// The page's model shows a date range's ends as the program shows them: a
// formula evaluated by the engine, one that gives no date left empty.
TEST_P(EvaluatedRoutes, ADateRangesFormulaEndsShowTheirDatesOnThePage)
{
    const std::string bytes = PanesDocument(
        Streams(Pane("Dashboard", "800", "400", "x", -1),
                WidgetOf("Pane_D", "Date Range", "Days", {{"=DATE(2023,2,6)"}, {"=DATE(2023,2,6)+30"}}),
                WidgetOf("Pane_T", "Date & Time Range", "Times", {{"=DATE(2023,2,6)+0.5"}, {"=\"later\""}})));
    std::string error;
    ASSERT_TRUE(store->PutDashboard("main", "Dates", bytes, {}, error)) << error;

    const HttpAnswer dash = Http(listener->Port(), "GET", "/web/api/dash/main/Dates", cookie);
    ASSERT_EQ(dash.status, 200) << dash.body;
    simdjson::dom::parser parser;
    simdjson::dom::element e;
    ASSERT_EQ(parser.parse(dash.body).get(e), simdjson::SUCCESS);
    const auto dates = [&](size_t pane) {
        std::vector<std::string> out;
        for (simdjson::dom::element d : e["panes"].at(pane)["widget"]["dates"].get_array()) {
            std::string_view v;
            out.emplace_back(d.get(v) == simdjson::SUCCESS ? v : std::string_view());
        }
        return out;
    };
    EXPECT_EQ(dates(1), (std::vector<std::string>{"2023-02-06", "2023-03-08"})) << dash.body;
    EXPECT_EQ(dates(2), (std::vector<std::string>{"2023-02-06T12:00", ""})) << dash.body;
}

// A widget value that leaves a pipeline without rows is a result on the
// page, as in the window (a run that ended with warnings is complete): the
// card shows its value over no rows and the table is empty; a step that
// fails says what the run said of it, one line, not the log of the steps,
// and the table's request is answered.
TEST_P(EvaluatedRoutes, AnEmptyResultIsAResultOnThePageAndAFailedStepSaysWhy)
{
    WriteSales(*store, "main");
    std::string error;
    const auto board = [](const std::string& step, const std::vector<std::string>& args) {
        return PipelineDocument("main", {{step, args}},
                                Streams(WidgetOf("Pane_Slider", "Slider", "", {{"0"}, {"500"}, {"0"}, {"1000"}}),
                                        CardPane("Card", "=SUM(Small!B:B)", "#,##0")));
    };
    ASSERT_TRUE(store->PutDashboard("main", "Empty", board("FILTERIF", {"B1<WIDGET(\"Board\",\"Pane_Slider\")"}), {}, error))
        << error;
    ASSERT_TRUE(store->PutDashboard("main", "Broken", board("NOSUCHSTEP", {"1"}), {}, error)) << error;
    const uint16_t port = listener->Port();
    const auto card = [&](const std::string& dashboard, const char* field = "value") {
        const HttpAnswer answer = Http(port, "GET", "/web/api/card/main/" + dashboard + "/4", cookie);
        EXPECT_EQ(answer.status, 200) << answer.body;
        simdjson::dom::parser parser;
        simdjson::dom::element e;
        EXPECT_EQ(parser.parse(answer.body).get(e), simdjson::SUCCESS) << answer.body;
        return std::string(Text(e[field]));
    };
    const auto rows = [&](const std::string& dashboard) {
        return Http(port, "GET", "/web/api/rows/main/" + dashboard + "/1?offset=0&count=10", cookie);
    };
    // At its stored 500 the slider keeps every row below it.
    EXPECT_EQ(card("Empty"), "30");
    EXPECT_NE(rows("Empty").body.find("[\"North\",\"10.00\"]"), std::string::npos);
    // At 0 (and at 1) no row is left: a card of 0 and an empty table.
    for (const char* value : {"0", "1"}) {
        SCOPED_TRACE(value);
        const HttpAnswer moved = Http(port, "POST", "/web/api/widget/main/Empty", cookie,
                                      Form({{"pane", "Pane_Slider"}, {"value", value}}));
        ASSERT_EQ(moved.status, 200) << moved.body;
        EXPECT_NE(moved.body.find("\"redraw\":[1,2,4]"), std::string::npos)
            << "the table, the chart and the card over the pipeline: " << moved.body;
        EXPECT_EQ(card("Empty"), "0");
        const HttpAnswer table = rows("Empty");
        EXPECT_EQ(table.status, 200) << table.body;
        EXPECT_NE(table.body.find("\"rows\":[]"), std::string::npos) << table.body;
        EXPECT_EQ(table.body.find("\"why\""), std::string::npos) << table.body;
    }
    // A step that fails: the card (shown as typed, as the program's card
    // whose formula gives no value) and the table say why in the run's words.
    EXPECT_EQ(card("Empty", "why"), "");
    const std::string said = card("Broken", "why");
    EXPECT_EQ(said.find('\n'), std::string::npos) << said;
    EXPECT_EQ(said.find("[RUNNING]"), std::string::npos) << said;
    EXPECT_NE(said.find("NOSUCHSTEP error - unknown step"), std::string::npos) << said;
    const HttpAnswer broken = rows("Broken");
    EXPECT_EQ(broken.status, 200) << broken.body;
    EXPECT_NE(broken.body.find("NOSUCHSTEP error - unknown step"), std::string::npos) << broken.body;
    EXPECT_EQ(broken.body.find("\\n"), std::string::npos) << broken.body;
}

TEST_P(EvaluatedRoutes, APipelinesTableIsPagedFromTheEvaluation)
{
    WriteSales(*store, "main");
    std::string error;
    ASSERT_TRUE(store->PutDashboard("main", "Pipe", PipelineDocument(), {}, error)) << error;
    const uint16_t port = listener->Port();
    simdjson::dom::parser parser;
    simdjson::dom::element e;
    const HttpAnswer dash = Http(port, "GET", "/web/api/dash/main/Pipe", cookie);
    ASSERT_EQ(parser.parse(dash.body).get(e), simdjson::SUCCESS) << dash.body;
    EXPECT_EQ(Text(e["panes"].at(1)["show"]), "table") << dash.body;
    const struct {
        const char* target;
        int status;
        const char* holds;
    } cases[] = {
        {"/web/api/rows/main/Pipe/1?offset=0&count=3", 200, "[\"North\",\"10.00\"],[\"North\",\"7.00\"],[\"South\",\"5.00\"]],\"more\":true"},
        {"/web/api/rows/main/Pipe/1?offset=3&count=3", 200, "\"rows\":[[\"South\",\"8.00\"]],\"more\":false"},
        {"/web/api/rows/main/Pipe/1?offset=0&count=0", 400, "count 1 to"},
        {"/web/api/chart/main/Pipe/2", 200, "\"y\":[10,7,5,8]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const HttpAnswer answer = Http(port, "GET", c.target, cookie);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        EXPECT_NE(answer.body.find(c.holds), std::string::npos) << answer.body;
    }
}

// In a real headless chromium, each widget moved means what it means in the
// program: the slider's value reaches WIDGET in the pipeline's step, so the
// table, the chart and the card over it show what the server's evaluation of
// the document gives for that value; the check list, the search box and the
// date range give no value, so every pane stays as the evaluation with the
// slider alone gives it.
TEST_P(EvaluatedRoutes, InABrowserEveryPaneShowsTheEvaluationOfTheSessionsWidgetValues)
{
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
    WriteSales(*store, "main");
    const std::string bytes = PipelineDocument(
        "main", kTwiceTheSlider,
        Streams(CardPane("Card", "=SUM(Small!C:C)", "#,##0"), TheSlider(),
                WidgetOf("Pane_Checks", "Checkbox Combo - Auto Filter", "", {}, "Small!A:A"),
                WidgetOf("Pane_Search", "Text - Search Box", "", {}, "Small!A:A"),
                WidgetOf("Pane_Dates", "Date Range", "", {{"1/1/2024"}, {"2/1/2024"}}, "Small!A:A"),
                CardPane("Wide", "=SUM(Small!C:C)*10", "#,##0")),
        "=Small!C:C");
    std::string error;
    ASSERT_TRUE(store->PutDashboard("main", "Board", bytes, {}, error)) << error;
    const std::string report = tarvo::test::HeadlessBrowser(
        {"values", "http://127.0.0.1:" + std::to_string(listener->Port()) + "/dash/main/Board", "viewer", "viewer-pw",
         tarvo::test::ShotPath("web_widget_values.png"), "400", "South", "nor", "2024-01-05"},
        "widgets_browser.py");
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    std::string_view failure;
    ASSERT_NE(page["error"].get(failure), simdjson::SUCCESS) << report;
    std::vector<std::string> sent;
    for (std::string_view s : page["sent"].get_array())
        sent.emplace_back(s);
    EXPECT_EQ(sent, (std::vector<std::string>{"1", "1", "1", "1"})) << report;

    // What a pane shows, as texts: the chart's values, the table's rows, the card's line.
    using Shown = std::map<std::string, std::vector<std::vector<std::string>>>;
    const auto shownOnPage = [&](const char* state) {
        Shown out;
        for (simdjson::dom::element chart : page[state]["charts"].get_array())
            for (simdjson::dom::element row : chart["values"].get_array())
                out[std::string(Text(chart["name"]))].push_back({std::string(Text(row.at(3)))});
        for (simdjson::dom::element table : page[state]["tables"].get_array())
            for (simdjson::dom::element row : table["rows"].get_array()) {
                std::vector<std::string> cells;
                for (std::string_view cell : row.get_array())
                    cells.emplace_back(cell);
                out[std::string(Text(table["name"]))].push_back(cells);
            }
        for (simdjson::dom::element card : page[state]["cards"].get_array())
            out[std::string(Text(card["name"]))].push_back({std::string(Text(card["value"]))});
        return out;
    };
    // The same panes as the server's evaluation of the document makes them
    // for the widget values given.
    const auto evaluatedFor = [&](const DataServer::WidgetValues& widgets) {
        Shown out;
        EvaluatedDocument evaluated;
        DataServer::DashboardDocument document;
        std::string why;
        if (!Evaluate(bytes, widgets, evaluated, document, why) || !evaluated.tables.count("Small")) {
            ADD_FAILURE() << why;
            return out;
        }
        simdjson::dom::parser p1, p2, p3;
        simdjson::dom::element chart, rows, card;
        DataServer::LiveSheets sheets(*store, document, "tarvo", "main", DataServer::QueryLimits(), &evaluated);
        const std::string chartJson = DataServer::ChartPaneJson(document, "C", sheets);
        const std::string rowsJson = DataServer::RowsPageJson(document, "Small", *evaluated.tables.at("Small"), 0, 100);
        const std::string cardJson = DataServer::CardPaneJson(document, 3, evaluated);
        if (p1.parse(chartJson).get(chart) || p2.parse(rowsJson).get(rows) || p3.parse(cardJson).get(card)) {
            ADD_FAILURE() << chartJson << rowsJson << cardJson;
            return out;
        }
        for (double y : FirstSeries(chart)) {
            char text[32];
            std::snprintf(text, sizeof text, "%.17g", y);
            out["Pane_2"].push_back({text});
        }
        for (simdjson::dom::element row : rows["rows"].get_array()) {
            std::vector<std::string> cells;
            for (simdjson::dom::element cell : row.get_array())
                cells.emplace_back(cell.is_string() ? std::string(cell.get_string().value()) : Text(cell["t"]));
            out["Pane_1"].push_back(cells);
        }
        out["Card"].push_back({std::string(Text(card["value"]))});
        const std::string wideJson = DataServer::CardPaneJson(document, 8, evaluated);
        if (p3.parse(wideJson).get(card)) {
            ADD_FAILURE() << wideJson;
            return out;
        }
        out["Wide"].push_back({std::string(Text(card["value"]))});
        return out;
    };
    const Shown at30 = evaluatedFor({{"Pane_Slider", "30"}}), at400 = evaluatedFor({{"Pane_Slider", "400"}});
    ASSERT_EQ(at400.at("Card"), (std::vector<std::vector<std::string>>{{"3,200"}})) << "4 rows of twice 400";
    ASSERT_EQ(at400.at("Pane_1").size(), 4u);
    ASSERT_NE(at30.at("Pane_2"), at400.at("Pane_2"));
    EXPECT_EQ(shownOnPage("before"), at30) << report;
    EXPECT_EQ(shownOnPage("slid"), at400) << report;
    for (const char* state : {"unchecked", "searched", "dated"})
        EXPECT_EQ(shownOnPage(state), at400) << state << ": " << report;
    // A card's lines are the size of their style in points (S20 here), as
    // the program draws them: 4/3 pixels of line height a point in the
    // program's font, and a value that takes most of a narrow pane fits in it.
    EXPECT_EQ(at400.at("Wide"), (std::vector<std::vector<std::string>>{{"32,000"}}));
    const double em = 20 * 4.0 / 3.0 * dstest::web::CardFontEmPerLine();
    for (simdjson::dom::element card : page["slid"]["cards"].get_array()) {
        SCOPED_TRACE(Text(card["name"]));
        EXPECT_NEAR(std::strtod(std::string(Text(card["size"])).c_str(), nullptr), em, 0.1) << report;
        EXPECT_TRUE(card["fits"].get_bool().value()) << report;
    }
}

// In a real headless chromium whose every answer is held back for a while
// of its own, a slider moved again and again shows one state a move: the
// value on its way is marked on the slider and on the card and table over
// its pipeline at once, the card and the table never show two positions
// (or another than the slider's) without their marks, they take their new
// places in the same frame, and the page settles on the last value.
TEST_P(EvaluatedRoutes, InABrowserTheCardAndTableOfAMoveSwapTogetherAndAValueOnItsWayIsMarked)
{
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
    WriteSales(*store, "main");
    // The card is 8 times the slider (4 rows of twice it), the table's W twice it.
    const std::string bytes =
        PipelineDocument("main", kTwiceTheSlider, Streams(CardPane("Card", "=SUM(Small!C:C)", "0"), TheSlider()));
    std::string error;
    ASSERT_TRUE(store->PutDashboard("main", "Board", bytes, {}, error)) << error;
    const std::string values = "40,55,20,85,35,70,5,95,45,15,75,60";
    const std::string report = tarvo::test::HeadlessBrowser(
        {"together", "http://127.0.0.1:" + std::to_string(listener->Port()) + "/dash/main/Board", "viewer", "viewer-pw",
         tarvo::test::ShotPath("web_moves_together.png"), values},
        "page_browser.py");
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    std::string_view failure;
    ASSERT_NE(page["error"].get(failure), simdjson::SUCCESS) << report;
    simdjson::dom::element seen = page["together"];
    EXPECT_TRUE(seen["settled"].get_bool().value()) << report;
    EXPECT_EQ(seen["sent"].get_int64().value(), 12) << report;
    EXPECT_GT(seen["frames"].get_int64().value(), 12) << report;
    for (const char* list : {"unmarked", "mixed", "apart"})
        EXPECT_EQ(seen[list].get_array().size(), 0u) << list << ": " << report;
    // Every third value stays long enough for its state to be shown (the
    // last one is the settled state).
    std::set<double> cards;
    for (simdjson::dom::element at : seen["cards"].get_array())
        cards.insert(at.get_double().value());
    for (double at : {30.0, 20.0, 70.0, 45.0})
        EXPECT_TRUE(cards.count(at)) << "the card never showed " << at << ": " << report;
    EXPECT_EQ(Text(seen["slider"]), "60") << "the last value: " << report;
    EXPECT_EQ(Text(seen["card"]), "480") << report;
    EXPECT_EQ(Text(seen["sliderSent"]), "1") << report;
    std::vector<std::string> row;
    for (std::string_view cell : seen["row"].get_array())
        row.emplace_back(cell);
    EXPECT_EQ(row, (std::vector<std::string>{"North", "10.00", "120"})) << report;
}

// In a real headless chromium, a dashboard whose browser fit is set to the
// window's width and height follows the window as it is resized, and its
// worksheet area, set to fit its pane (the pane's default), is drawn whole,
// scaled into its pane and centred as the program's worksheet pane fits it.
TEST_P(EvaluatedRoutes, InABrowserAFittedDashboardFollowsTheWindowAndItsAreaFitsItsPane)
{
    const std::string missing = tarvo::test::HeadlessBrowserMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "\n*** BROWSER TEST SKIPPED: %s ***\n\n", missing.c_str());
        GTEST_SKIP() << "BROWSER TEST SKIPPED: " << missing;
    }
    // The Layout page's browser fit, both ways, over the document of Cells.
    const std::string cells = AreaDocument();
    ByteStream root(true);
    ASSERT_TRUE(root.LoadStream(cells.data(), cells.size()));
    ByteStream fitted(false);
    for (uint64_t i = 0; i < root.GetRecordCount(); ++i) {
        const std::string key = root.GetRecordKey(i);
        ByteStream sub;
        std::string text;
        if (key == "Data" && root.GetStream(key, sub)) {
            ByteStream data = sub.GetCopy();
            data.AddBool("BrowserFitW", true);
            data.AddBool("BrowserFitH", true);
            fitted.AddStream(key, data);
        } else if (root.GetStream(key, sub)) {
            fitted.AddStream(key, sub);
        } else if (root.GetString(key, text)) {
            fitted.AddString(key, text);
        }
    }
    std::string bytes(fitted.GetStreamSize(), '\0');
    fitted.GetStream(bytes.data());
    std::string error;
    ASSERT_TRUE(store->PutDashboard("main", "Fitted", bytes, {}, error)) << error;
    const std::string report = tarvo::test::HeadlessBrowser(
        {"resized", "http://127.0.0.1:" + std::to_string(listener->Port()) + "/dash/main/Fitted", "viewer", "viewer-pw",
         tarvo::test::ShotPath("web_fitted_resized.png"), "900", "640"});
    simdjson::dom::parser parser;
    simdjson::dom::element page;
    ASSERT_EQ(parser.parse(report).get(page), simdjson::SUCCESS) << report;
    std::string_view failure;
    ASSERT_NE(page["error"].get(failure), simdjson::SUCCESS) << report;
    const auto number = [](simdjson::dom::element e) { return e.get_double().value(); };
    for (const char* state : {"before", "after"}) {
        SCOPED_TRACE(state);
        const double width = number(page[state]["width"]), height = number(page[state]["height"]);
        std::map<std::string, simdjson::dom::element> panes;
        for (simdjson::dom::element pane : page[state]["panes"].get_array())
            panes[std::string(Text(pane["name"]))] = pane;
        ASSERT_TRUE(panes.count("Pane_1") && panes.count("Pane_2")) << report;
        // The two panes share the window's width, each its whole height.
        for (const char* name : {"Pane_1", "Pane_2"}) {
            EXPECT_NEAR(number(panes[name]["box"]["w"]), width / 2, 1.0) << name << ": " << report;
            EXPECT_NEAR(number(panes[name]["box"]["h"]), height, 1.0) << name << ": " << report;
        }
        // The area's table as the program's worksheet pane fits it into its
        // content box (UILib::RescaleToFitBox): scaled by the smaller of the
        // two ratios of the box to the table, about the box's centre.
        const simdjson::dom::element area = panes["Pane_1"]["area"];
        const double bx = number(area["content"]["x"]), by = number(area["content"]["y"]);
        const double bw = number(area["content"]["w"]), bh = number(area["content"]["h"]);
        const double w = number(area["natural"]["w"]), h = number(area["natural"]["h"]);
        const double scale = bw / bh >= w / h ? bh / h : bw / w;
        EXPECT_GT(std::abs(scale - 1.0), 0.05) << "the fit scales the table: " << report;
        EXPECT_NEAR(number(area["drawn"]["x"]), bx + (bw - w * scale) / 2, 1.0) << report;
        EXPECT_NEAR(number(area["drawn"]["y"]), by + (bh - h * scale) / 2, 1.0) << report;
        EXPECT_NEAR(number(area["drawn"]["w"]), w * scale, 1.0) << report;
        EXPECT_NEAR(number(area["drawn"]["h"]), h * scale, 1.0) << report;
        EXPECT_EQ(area["cells"].get_int64().value(), 8) << "every cell of A1:B4: " << report;
    }
    EXPECT_NEAR(number(page["after"]["width"]), 900, 20) << report;
    EXPECT_LT(number(page["after"]["panes"].at(0)["box"]["w"]), number(page["before"]["panes"].at(0)["box"]["w"]))
        << report;
}

// Two instances of the server on one PostgreSQL database: an upload through
// one moves the data version both read, and each evaluates the area again.
TEST_P(EvaluatedRoutes, TwoInstancesOnOneDatabaseShowTheSameValuesAfterAnUpload)
{
    if (GetParam() != tarvo::test::StoreKind::Postgres)
        GTEST_SKIP() << "instances share a PostgreSQL database";
    std::string error;
    DataServer::PostgresStore second;
    ASSERT_TRUE(second.Open(database->Location(), error)) << error;
    DataServer::ServerSettings settings;
    settings.dataFolder = tarvo::test::ScratchDir("second");
    DataServer::ServerCore core2(second, settings);
    DataServer::ListenerSettings listening;
    listening.port = 0;
    DataServer::Listener other(core2, listening);
    ASSERT_TRUE(other.Start(error)) << error;
    std::thread serving2([&] { other.Run(false); });
    const auto cellA1B = [&](uint16_t port) {
        simdjson::dom::parser parser;
        simdjson::dom::element e;
        const HttpAnswer answer = Http(port, "GET", "/web/api/area/main/Cells/1", cookie);
        if (answer.status != 200 || parser.parse(answer.body).get(e) != simdjson::SUCCESS)
            return "status " + std::to_string(answer.status) + ": " + answer.body;
        return Text(e["cells"].at(0).at(1)["t"]);
    };
    // The browser's session is the database's: the second instance knows it.
    EXPECT_EQ(cellA1B(listener->Port()), "14");
    EXPECT_EQ(cellA1B(other.Port()), "14");
    const MiniFrad more = MiniFrad::GenMiniFrad("T", {TypeText, TypeBigInt}, {{"kiwi", "10"}}, {"Item", "Price"});
    ASSERT_TRUE(second.WriteTable("main", "Prices", more, false, error)) << error;
    EXPECT_EQ(cellA1B(other.Port()), "24") << "the instance that took the upload";
    EXPECT_EQ(cellA1B(listener->Port()), "24") << "the other instance";
    other.Stop();
    serving2.join();
}

// An evaluation never holds a request worker: with one worker, requests that
// need none are answered while a long evaluation runs.
TEST_P(EvaluatedRoutes, AnEvaluationLeavesTheRequestWorkersToOtherReaders)
{
    if (GetParam() != tarvo::test::StoreKind::Sqlite)
        GTEST_SKIP() << "the workers are the listener's, whatever the store";
    std::string error;
    std::vector<std::vector<std::string>> rows(200000);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = {"item" + std::to_string(i % 1000), std::to_string(i % 10)};
    ASSERT_TRUE(store->WriteTable("main", "Bulk", MiniFrad::GenMiniFrad("T", {TypeText, TypeBigInt}, rows, {"Item", "Price"}),
                                  true, error))
        << error;
    ASSERT_TRUE(store->PutDashboard("main", "Slow", AreaDocument("main", "Bulk"), {}, error)) << error;
    DataServer::ListenerSettings listening;
    listening.port = 0;
    listening.workers = 1;
    DataServer::Listener single(*core, listening);
    ASSERT_TRUE(single.Start(error)) << error;
    std::thread serving1([&] { single.Run(false); });
    std::mutex lock;
    std::vector<std::string> finished;
    std::thread slow([&] {
        const HttpAnswer answer = Http(single.Port(), "GET", "/web/api/area/main/Slow/1", cookie);
        std::lock_guard<std::mutex> hold(lock);
        finished.push_back("area " + std::to_string(answer.status) +
                           (answer.body.find("\"t\":\"9000") != std::string::npos ? " summed" : " " + answer.body.substr(0, 200)));
    });
    // Until the evaluation runs (its folder is there while it does).
    const auto evaluating = [&] {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(evaluations, ec))
            if (entry.path().filename().string().rfind("evaluation-", 0) == 0)
                return true;
        return false;
    };
    bool running = false;
    for (int i = 0; i < 4000 && !(running = evaluating()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(running) << "the evaluation started";
    for (int i = 0; i < 5; ++i) {
        const HttpAnswer answer = Http(single.Port(), "GET", "/web/api/dash/main/Cells", cookie);
        std::lock_guard<std::mutex> hold(lock);
        finished.push_back("model " + std::to_string(answer.status));
    }
    slow.join();
    single.Stop();
    serving1.join();
    // The five models while the area was evaluated; then the area, with the
    // sum of the Bulk prices (0..9 twenty thousand times each) plus A1.
    EXPECT_EQ(finished, (std::vector<std::string>{"model 200", "model 200", "model 200", "model 200", "model 200",
                                                  "area 200 summed"}));
}

INSTANTIATE_TEST_SUITE_P(Stores, EngineEvaluatorTest,
                         ::testing::Values(tarvo::test::StoreKind::Sqlite, tarvo::test::StoreKind::Postgres),
                         tarvo::test::StoreKindName);
INSTANTIATE_TEST_SUITE_P(Stores, EvaluatedRoutes,
                         ::testing::Values(tarvo::test::StoreKind::Sqlite, tarvo::test::StoreKind::Postgres),
                         tarvo::test::StoreKindName);

} // namespace
