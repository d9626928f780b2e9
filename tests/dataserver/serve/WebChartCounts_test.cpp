// Published charts over a sheet of a million rows count every row as the
// window does: each model is checked by value against a computation of its
// own over the CSV the rows were written from (Venn regions, the value axis
// of a stacked bar, a word cloud's colours by frequency), point charts are
// sent as the window's plot draws them (one marker a plot cell, a line's
// extremes a pixel column, computed here from the CSV again), and the rows
// are read once for a group's data version however many charts and
// readings ask.
#include "StoreKinds.h"
#include "BigSheetCharts.h"
#include "ModelLists.h"
#include "WebTestSupport.h"

#include "data/records/ChartScales.h"
#include "data/looks/MarkerGrid.h"
#include "data/looks/PolylineThinner.h"
#include "data/records/ChartTypeRecords.h"
#include "data/colours/ThemeColours.h"
#include "data/values/ColumnTypes.h"
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/publish/WebCharts.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace dstest::web;
using Element = simdjson::dom::element;

constexpr int64_t kRows = 1000000;
// The rows in the CSV's order: a statement without an order may give them
// in another on PostgreSQL (a scan joins one already under way), where the
// charts' counts are the same but not which point of a cell comes first.
const char* const kInOrder = "SELECT * FROM \"Big\" ORDER BY \"Row\"";
const char* const kRegions[] = {"North", "South", "East", "West", "Centre", "Coast", "Hills"};

// The CSV of the rows: Region, Amount, A, B, C (1 for a row in the set), X,
// Y and the row's number.
// The last row holds the largest amount, the largest X and Y and the
// frequency that moves the cloud's colours, where a chart that read only
// its first rows would miss them.
std::string RowCsv(int64_t i)
{
    uint64_t h = uint64_t(i) * 2654435761u + 12345u;
    const auto next = [&h] {
        h ^= h << 13;
        h ^= h >> 7;
        h ^= h << 17;
        return h;
    };
    const bool last = i == kRows - 1;
    const int amount = last ? 9000000 : int(next() % 100000);
    const int x = last ? 600 : int(next() % 501), y = last ? 600 : int(next() % 501);
    std::ostringstream out;
    out << kRegions[next() % 7] << ',' << amount << ',' << (next() % 3 == 0) << ',' << (next() % 4 == 0) << ','
        << (next() % 5 == 0) << ',' << x << ',' << y << ',' << i;
    return out.str();
}

std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> out(1);
    for (char c : line)
        if (c == ',')
            out.emplace_back();
        else
            out.back() += c;
    return out;
}

// What the tests expect, computed from the CSV alone.
struct Expected {
    std::vector<int32_t> venn = std::vector<int32_t>(7, 0);
    double amountLow = DBL_MAX, amountHigh = -DBL_MAX;
    double xLow = DBL_MAX, xHigh = -DBL_MAX, yLow = DBL_MAX, yHigh = -DBL_MAX;
    std::vector<std::pair<double, double>> points; // x, y in row order
    std::vector<double> amounts;
};

class WebChartCounts : public dstest::BothStores {
protected:
    static std::filesystem::path Csv()
    {
        return std::filesystem::temp_directory_path() / ("tarvo-chart-counts-" + std::to_string(::getpid()) + ".csv");
    }

    void SetUp() override
    {
        dstest::BothStores::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The rows written to the CSV, then read back from it into the
        // store a hundred thousand at a time.
        {
            std::ofstream csv(Csv());
            csv << "Region,Amount,A,B,C,X,Y,Row\n";
            for (int64_t i = 0; i < kRows; ++i)
                csv << RowCsv(i) << '\n';
        }
        std::ifstream csv(Csv());
        std::string line;
        std::getline(csv, line);
        std::vector<std::vector<std::string>> chunk;
        bool first = true;
        const auto write = [&] {
            std::string error;
            ASSERT_TRUE(store->WriteTable("main", "Big",
                                         dstest::MakeTable({"Region", "Amount", "A", "B", "C", "X", "Y", "Row"},
                                                           {TypeText, TypeBigFloat, TypeBigInt, TypeBigInt, TypeBigInt,
                                                            TypeBigFloat, TypeBigFloat, TypeBigInt},
                                                           chunk),
                                         first, error))
                << error;
            first = false;
            chunk.clear();
        };
        while (std::getline(csv, line)) {
            chunk.push_back(Split(line));
            if (chunk.size() == 100000)
                write();
        }
        if (!chunk.empty())
            write();
        ComputeExpected();
    }

    void ComputeExpected()
    {
        std::ifstream csv(Csv());
        std::string line;
        std::getline(csv, line);
        while (std::getline(csv, line)) {
            const std::vector<std::string> cells = Split(line);
            const double amount = std::stod(cells[1]), x = std::stod(cells[5]), y = std::stod(cells[6]);
            const bool a = cells[2] == "1", b = cells[3] == "1", c = cells[4] == "1";
            // A only, B only, C only, A and B only, B and C only, A and C only, all three.
            const int region = a && b && c ? 6 : a && b ? 3 : b && c ? 4 : a && c ? 5 : a ? 0 : b ? 1 : c ? 2 : -1;
            if (region >= 0)
                ++expected.venn[size_t(region)];
            expected.amountLow = std::min(expected.amountLow, amount);
            expected.amountHigh = std::max(expected.amountHigh, amount);
            expected.xLow = std::min(expected.xLow, x);
            expected.xHigh = std::max(expected.xHigh, x);
            expected.yLow = std::min(expected.yLow, y);
            expected.yHigh = std::max(expected.yHigh, y);
            expected.points.emplace_back(x, y);
            expected.amounts.push_back(amount);
        }
        ASSERT_EQ(int64_t(expected.points.size()), kRows);
    }

    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove(Csv(), ec);
        dstest::BothStores::TearDown();
    }

    Expected expected;
};

double Number(simdjson::simdjson_result<Element> e)
{
    double v = std::nan("");
    return e.get(v) == simdjson::SUCCESS ? v : std::nan("");
}

TEST_P(WebChartCounts, EveryChartCountsEveryRowAndDrawsItsPointsAsTheWindowDoes)
{
    const DataServer::DashboardDocument document = BigSheetDocument(BigSheetCharts(), kInOrder);
    DataServer::ChartRowsCache cache;
    DataServer::LiveSheets sheets(*store, document, "tarvo", "main", DataServer::QueryLimits(), nullptr, &cache);
    const DataServer::ChartRoom room{800.0f, 600.0f};

    // The Venn regions of every row.
    simdjson::dom::parser vennParser;
    Element venn;
    const std::string vennModel = DataServer::ChartPaneJson(document, "Venn", sheets);
    ASSERT_EQ(vennParser.parse(vennModel).get(venn), simdjson::SUCCESS);
    ASSERT_EQ(vennModel.find("\"show\":\"unavailable\""), std::string::npos) << vennModel;
    const std::vector<double> regions = NumbersOf(venn["series"].at(0)["y"]);
    ASSERT_EQ(regions.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(regions[i], double(expected.venn[i])) << "region " << i;

    // A stacked bar's value axis over every row's amount, and its bars
    // every row's: past those drawn one by one, a bar a pixel column of the
    // plot, from the column's lowest bar to its tallest, worked out here
    // from the CSV on the model's own plot. The tallest bar, the last
    // row's, is among them, and the page says nothing of a cut.
    simdjson::dom::parser barParser;
    Element bar;
    ASSERT_EQ(barParser.parse(DataServer::ChartPaneJson(document, "Bar", sheets, room)).get(bar), simdjson::SUCCESS);
    const ValueAxisSpan amounts = ValueAxisRange(expected.amountLow, expected.amountHigh, BarChartFormat().GridlineY);
    EXPECT_DOUBLE_EQ(Number(bar["y"]["hi"]), amounts.hi);
    EXPECT_DOUBLE_EQ(Number(bar["y"]["lo"]), amounts.lo);
    std::string_view note;
    ASSERT_EQ(bar["cutNote"].get(note), simdjson::SUCCESS);
    EXPECT_EQ(note, "");
    EXPECT_TRUE(std::isnan(Number(bar["noteBand"]))) << "no note, no band";
    const double length = Number(bar["folded"]["pixels"]);
    EXPECT_NEAR(length, Number(bar["plot"]["right"]) - Number(bar["plot"]["left"]), 1e-3);
    const std::vector<double> envelope = NumbersOf(bar["series"].at(0)["envelope"]);
    const std::vector<double> kept = NumbersOf(bar["series"].at(0)["y"]);
    ASSERT_EQ(envelope.size() % 5, 0u);
    ASSERT_GT(envelope.size(), 0u);
    {
        float barSize = BarChartFormat().BarSize;
        std::vector<float> gaps;
        BarAutoFit(1, int(expected.amounts.size()), barSize, gaps);
        const BarSpacing slots = BarSlots(length, 1, int(expected.amounts.size()), true, 0, barSize, gaps);
        std::map<int, std::pair<double, double>> columns;
        for (size_t k = 0; k < expected.amounts.size(); ++k) {
            const double middle = slots.start + slots.width / 2 + double(k) * (slots.width + slots.between);
            const int column = int(std::clamp(std::floor(middle), 0.0, std::ceil(length) - 1));
            const double v = expected.amounts[k];
            auto [at, fresh] = columns.emplace(column, std::pair{std::min(v, 0.0), std::max(v, 0.0)});
            if (!fresh)
                at->second = {std::min(at->second.first, std::min(v, 0.0)), std::max(at->second.second, v)};
        }
        ASSERT_EQ(envelope.size() / 5, columns.size());
        size_t j = 0;
        double tallest = -DBL_MAX;
        for (const auto& [column, ends] : columns) {
            EXPECT_EQ(envelope[5 * j], double(column));
            EXPECT_DOUBLE_EQ(envelope[5 * j + 1], ends.first) << "column " << column;
            EXPECT_DOUBLE_EQ(envelope[5 * j + 2], ends.second) << "column " << column;
            const size_t high = size_t(envelope[5 * j + 4]);
            ASSERT_LT(high, kept.size());
            EXPECT_DOUBLE_EQ(kept[high], ends.second) << "the bar that reaches the column's top";
            tallest = std::max(tallest, ends.second);
            ++j;
        }
        EXPECT_DOUBLE_EQ(tallest, expected.amountHigh);
        EXPECT_LE(kept.size(), 2 * columns.size());
    }

    // The scatter: its axes over every row, and its markers those the
    // window's plot draws, one a cell as wide as the marker's radius, worked
    // out here from the CSV on the model's own plot.
    simdjson::dom::parser scatterParser;
    Element scatter;
    ASSERT_EQ(scatterParser.parse(DataServer::ChartPaneJson(document, "Scatter", sheets, room)).get(scatter),
              simdjson::SUCCESS);
    const ValueAxisSpan xs = ValueAxisRange(expected.xLow, expected.xHigh, ScatterPlotFormat().GridlineX);
    const ValueAxisSpan ys = ValueAxisRange(expected.yLow, expected.yHigh, ScatterPlotFormat().GridlineY);
    ASSERT_DOUBLE_EQ(Number(scatter["x"]["hi"]), xs.hi);
    ASSERT_DOUBLE_EQ(Number(scatter["y"]["hi"]), ys.hi);
    EXPECT_DOUBLE_EQ(Number(scatter["x"]["lo"]), xs.lo);
    const float left = float(Number(scatter["plot"]["left"])), right = float(Number(scatter["plot"]["right"]));
    const float top = float(Number(scatter["plot"]["top"])), bottom = float(Number(scatter["plot"]["bottom"]));
    ASSERT_LT(left, right);
    ASSERT_LT(top, bottom);
    const float side = 3.0f, reach = 5.0f; // half the marker's 6, and its reach past the plot
    const size_t columns = size_t((right - left + 2 * reach) / side) + 1;
    std::set<size_t> taken;
    std::vector<std::pair<double, double>> drawn;
    for (const auto& [x, y] : expected.points) {
        const float px = float(left + (x - xs.lo) / (xs.hi - xs.lo) * (right - left));
        const float py = float(bottom + (y - ys.lo) / (ys.hi - ys.lo) * (top - bottom));
        const size_t cell = size_t((py - (top - reach)) / side) * columns + size_t((px - (left - reach)) / side);
        if (taken.insert(cell).second)
            drawn.emplace_back(x, y);
    }
    const std::vector<double> sx = NumbersOf(scatter["series"].at(0)["x"]), sy = NumbersOf(scatter["series"].at(0)["y"]);
    ASSERT_EQ(sx.size(), drawn.size());
    ASSERT_EQ(sy.size(), drawn.size());
    for (size_t k = 0; k < drawn.size(); ++k)
        ASSERT_EQ(std::make_pair(sx[k], sy[k]), drawn[k]) << "marker " << k;
    EXPECT_LT(drawn.size(), size_t(kRows) / 10);
    bool cut = true;
    ASSERT_EQ(scatter["cut"].get(cut), simdjson::SUCCESS);
    EXPECT_FALSE(cut);
    EXPECT_TRUE(std::isnan(Number(scatter["noteBand"]))) << "a chart with nothing to say leaves no band";

    // The bubbles: one a cell of the grid of its size class, the classes
    // of bubbles within twice each other's diameter, the largest as the
    // page holds it.
    simdjson::dom::parser bubbleParser;
    Element bubble;
    ASSERT_EQ(bubbleParser.parse(DataServer::ChartPaneJson(document, "Bubbles", sheets, room)).get(bubble),
              simdjson::SUCCESS);
    {
        const float bl = float(Number(bubble["plot"]["left"])), br = float(Number(bubble["plot"]["right"]));
        const float bt = float(Number(bubble["plot"]["top"])), bb = float(Number(bubble["plot"]["bottom"]));
        const double bxLo = Number(bubble["x"]["lo"]), bxHi = Number(bubble["x"]["hi"]);
        const double byLo = Number(bubble["y"]["lo"]), byHi = Number(bubble["y"]["hi"]);
        ASSERT_EQ(bxHi, ValueAxisRange(expected.xLow, expected.xHigh, BubblePlotFormat().GridlineX).hi);
        ASSERT_EQ(byHi, ValueAxisRange(expected.yLow, expected.yHigh, BubblePlotFormat().GridlineY).hi);
        ASSERT_EQ(Number(bubble["zMax"]), expected.amountHigh);
        const float most = std::min(float(Number(bubble["maxDiameter"])), std::max(8.0f, std::min(800.0f, 600.0f) / 4.0f));
        const float least = float(Number(bubble["minShare"])) * most, smallest = std::max(1.0f, least);
        const float edge = most / 2.0f + 2.0f;
        std::vector<std::set<size_t>> taken(8);
        std::vector<std::pair<double, double>> kept;
        for (size_t k = 0; k < expected.points.size(); ++k) {
            const auto [x, y] = expected.points[k];
            const float px = float(bl + (x - bxLo) / (bxHi - bxLo) * (br - bl));
            const float py = float(bb + (y - byLo) / (byHi - byLo) * (bt - bb));
            const float diameter = least + float(expected.amounts[k] / expected.amountHigh) * (most - least);
            const int size = BubbleSizeClass(diameter, smallest);
            const float side = std::max(1.0f, smallest * float(1 << size) / 2.0f);
            const size_t columns = size_t((br - bl + 2 * edge) / side) + 1;
            const size_t cell = size_t((py - (bt - edge)) / side) * columns + size_t((px - (bl - edge)) / side);
            if (taken[size_t(size)].insert(cell).second)
                kept.emplace_back(x, y);
        }
        const std::vector<double> bx = NumbersOf(bubble["series"].at(0)["x"]), by = NumbersOf(bubble["series"].at(0)["y"]);
        ASSERT_EQ(bx.size(), kept.size());
        for (size_t k = 0; k < kept.size(); ++k)
            ASSERT_EQ(std::make_pair(bx[k], by[k]), kept[k]) << "bubble " << k;
        EXPECT_EQ(NumbersOf(bubble["series"].at(0)["z"]).size(), kept.size());
        EXPECT_EQ(TextsOf(bubble["series"].at(0)["colors"]).size(), kept.size());
    }

    // The 3-D scatter: its box over every row, its points one a cell of
    // the box, a 256th of each side.
    simdjson::dom::parser solidParser;
    Element solid;
    ASSERT_EQ(solidParser.parse(DataServer::ChartPaneJson(document, "Solid", sheets)).get(solid), simdjson::SUCCESS);
    {
        const std::vector<double> box = NumbersOf(solid["box"]);
        ASSERT_EQ(box, (std::vector<double>{expected.xLow, expected.xHigh, expected.yLow, expected.yHigh,
                                            expected.amountLow, expected.amountHigh}));
        const auto cell = [&](double v, size_t axis) {
            const double share = (v - box[2 * axis]) / (box[2 * axis + 1] - box[2 * axis]);
            return std::min<size_t>(255, size_t(share * 256.0));
        };
        std::set<size_t> taken;
        std::vector<double> keptX;
        for (size_t k = 0; k < expected.points.size(); ++k) {
            const size_t at = (cell(expected.points[k].first, 0) * 256 + cell(expected.points[k].second, 1)) * 256 +
                              cell(expected.amounts[k], 2);
            if (taken.insert(at).second)
                keptX.push_back(expected.points[k].first);
        }
        EXPECT_EQ(NumbersOf(solid["series"].at(0)["x"]), keptX);
        EXPECT_EQ(NumbersOf(solid["series"].at(0)["z"]).size(), keptX.size());
    }

    // The line: each pixel column's first, lowest, highest and last point,
    // so its lowest and highest amounts stand as every row's, its y axis over
    // every row.
    simdjson::dom::parser lineParser;
    Element line;
    ASSERT_EQ(lineParser.parse(DataServer::ChartPaneJson(document, "Line", sheets, room)).get(line), simdjson::SUCCESS);
    const std::vector<double> ly = NumbersOf(line["series"].at(0)["y"]), lx = NumbersOf(line["x"]["values"]);
    ASSERT_EQ(lx.size(), ly.size());
    ASSERT_FALSE(ly.empty());
    EXPECT_LE(ly.size(), 4 * size_t(std::ceil(Number(line["plot"]["right"]) - Number(line["plot"]["left"])) + 8));
    EXPECT_EQ(*std::max_element(ly.begin(), ly.end()), expected.amountHigh);
    EXPECT_EQ(*std::min_element(ly.begin(), ly.end()), expected.amountLow);
    for (size_t k = 0; k < lx.size(); ++k) {
        ASSERT_EQ(ly[k], expected.amounts[size_t(lx[k])]) << "point " << k << " stands for its row";
        if (k > 0)
            ASSERT_LT(lx[k - 1], lx[k]);
    }
    EXPECT_EQ(lx.front(), 0.0);
    EXPECT_EQ(lx.back(), double(kRows - 1));
    EXPECT_DOUBLE_EQ(Number(line["y"]["hi"]),
                     ValueAxisRange(expected.amountLow, expected.amountHigh, LinePlotFormat().GridlineY).hi);

    // The cloud's words each coloured by its frequency against the middle
    // of every row's, as the window colours them.
    simdjson::dom::parser cloudParser;
    Element cloud;
    ASSERT_EQ(cloudParser.parse(DataServer::ChartPaneJson(document, "Cloud", sheets)).get(cloud), simdjson::SUCCESS);
    const std::vector<std::string> colours = TextsOf(cloud["series"].at(0)["colors"]);
    ASSERT_FALSE(colours.empty());
    ASSERT_LE(colours.size(), size_t(WordCloudFormat().MaxSize));
    const Blocks::ThemeScale scale = Blocks::PrepareThemeScale(ChartBase("WordCloud", "Words").ColorTheme);
    const double middle = (expected.amountLow + expected.amountHigh) / 2;
    for (size_t i = 0; i < colours.size(); ++i) {
        const float weight = std::clamp(float(expected.amounts[i] / middle), 0.0f, 1.0f);
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%06x", unsigned(Blocks::ThemeScaleColour(scale, 0.1f, weight)) & 0xFFFFFFu);
        ASSERT_EQ(colours[i], colour) << "word " << i;
    }

    // All seven read the sheet once: its linked columns in one statement.
    EXPECT_EQ(cache.Reads(), 1u);
}

TEST_P(WebChartCounts, TheRowsAreReadOncePerDataVersionAcrossReadings)
{
    std::vector<std::pair<std::string, ByteStream>> charts = BigSheetCharts();
    charts.resize(1); // the Venn diagram alone, of three columns
    const DataServer::DashboardDocument document = BigSheetDocument(std::move(charts), kInOrder);
    DataServer::ChartRowsCache cache;
    std::string first;
    for (int reading = 0; reading < 3; ++reading) {
        DataServer::LiveSheets sheets(*store, document, "tarvo", "main", DataServer::QueryLimits(), nullptr, &cache);
        const std::string model = DataServer::ChartPaneJson(document, "Venn", sheets);
        ASSERT_EQ(model.find("\"show\":\"unavailable\""), std::string::npos) << model;
        if (reading == 0)
            first = model;
        EXPECT_EQ(model, first) << "reading " << reading;
    }
    EXPECT_EQ(cache.Reads(), 1u);
    // Only the three columns the chart links to are kept, not the sheet's others.
    EXPECT_GT(cache.Bytes(), 0u);
    EXPECT_LE(cache.Bytes(), uint64_t(kRows + 1) * 3 * 8);

    // A table written to the group moves its version: the next reading
    // reads the rows again, and sees the row added.
    std::string error;
    ASSERT_TRUE(store->WriteTable("main", "Big",
                                 dstest::MakeTable({"Region", "Amount", "A", "B", "C", "X", "Y", "Row"},
                                                   {TypeText, TypeBigFloat, TypeBigInt, TypeBigInt, TypeBigInt,
                                                    TypeBigFloat, TypeBigFloat, TypeBigInt},
                                                   {{"North", "1", "1", "1", "1", "0", "0", std::to_string(kRows)}}),
                                 false, error))
        << error;
    DataServer::LiveSheets sheets(*store, document, "tarvo", "main", DataServer::QueryLimits(), nullptr, &cache);
    simdjson::dom::parser parser;
    Element venn;
    ASSERT_EQ(parser.parse(DataServer::ChartPaneJson(document, "Venn", sheets)).get(venn), simdjson::SUCCESS);
    EXPECT_EQ(cache.Reads(), 2u);
    EXPECT_EQ(NumbersOf(venn["series"].at(0)["y"]).at(6), double(expected.venn[6] + 1));
}

// A line over X, whose rows come in no order of it, doubles back across
// its plot at nearly every row: it is sent as the window draws it, thinned
// a pixel column at a time and then, past the budget of segments its width
// allows, every stride-th segment alone, worked out here from the CSV on
// the model's own plot; no point is left to join them otherwise.
TEST_P(WebChartCounts, ALineThatDoublesBackAcrossItsPlotIsSentAsTheWindowDrawsIt)
{
    LinePlotData zig;
    zig.Values = "=Big!B:B";
    zig.Labels = "=Big!F:F";
    zig.HasLine = true;
    zig.Marker.Shape = 0;
    std::vector<std::pair<std::string, ByteStream>> charts;
    charts.emplace_back("Zig", ChartEntry("LinePlot", ChartBase("LinePlot", "Zig"), std::vector<LinePlotData>{zig},
                                          LinePlotFormat()));
    const DataServer::DashboardDocument document = BigSheetDocument(std::move(charts), kInOrder);
    DataServer::LiveSheets sheets(*store, document, "tarvo", "main", DataServer::QueryLimits(), nullptr, nullptr);
    simdjson::dom::parser parser;
    Element line;
    const std::string model = DataServer::ChartPaneJson(document, "Zig", sheets, DataServer::ChartRoom{800.0f, 600.0f});
    ASSERT_EQ(parser.parse(model).get(line), simdjson::SUCCESS);
    const double xLo = Number(line["x"]["lo"]), xHi = Number(line["x"]["hi"]);
    const double yLo = Number(line["y"]["lo"]), yHi = Number(line["y"]["hi"]);
    const float left = float(Number(line["plot"]["left"])), right = float(Number(line["plot"]["right"]));
    const float top = float(Number(line["plot"]["top"])), bottom = float(Number(line["plot"]["bottom"]));
    ASSERT_LT(xLo, xHi) << model.substr(0, 2000);
    ASSERT_LT(left, right);

    struct At {
        float x = 0.0f, y = 0.0f;
        size_t row = 0;
    };
    std::vector<At> thinned;
    PolylineThinner<At> thinner(thinned);
    for (size_t k = 0; k < expected.points.size(); ++k) {
        const float px = std::clamp(float(left + (expected.points[k].first - xLo) / (xHi - xLo) * (right - left)),
                                    left - 1.0f, right + 1.0f);
        const float py = float(bottom + (expected.amounts[k] - yLo) / (yHi - yLo) * (top - bottom));
        thinner.Add({px, py, k});
    }
    thinner.Flush();
    // Eight segments a pixel column of the plot.
    const size_t budget = 8 * size_t(std::ceil(right - left)), segments = thinned.size() - 1;
    ASSERT_GT(segments, 10 * budget) << "the rows double back";
    const size_t stride = (segments + budget - 1) / budget;
    // Every stride-th segment, and the last, which reaches the last row.
    std::vector<double> want;
    for (size_t k = 1; k < thinned.size(); ++k) {
        if ((k - 1) % stride != 0 && k != segments)
            continue;
        for (const size_t row : {thinned[k - 1].row, thinned[k].row}) {
            want.push_back(expected.points[row].first);
            want.push_back(expected.amounts[row]);
        }
    }
    const std::vector<double> got = NumbersOf(line["series"].at(0)["segments"]);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_LE(got.size(), 4 * budget + 4);
    EXPECT_TRUE(got == want) << "the segments drawn are the window's";
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got.back(), expected.amounts.back()) << "the line reaches the last row's value";
    EXPECT_TRUE(NumbersOf(line["series"].at(0)["y"]).empty());
    EXPECT_LT(model.size(), size_t(1) << 20) << "the model stays what its plot shows";
}

INSTANTIATE_TEST_SUITE_P(Stores, WebChartCounts,
                         ::testing::Values(dstest::StoreKind::Sqlite, dstest::StoreKind::Postgres),
                         dstest::StoreKindName);

} // namespace
