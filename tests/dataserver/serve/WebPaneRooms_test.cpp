// Where a table's and a worksheet area's view stands in its pane on the
// page: the part of the pane the window's view of it takes, inside the
// pane's padding and, when the dashboard's contents do not stretch, in the
// view's own shape.
#include "WebTestSupport.h"

#include "data/records/CoreChartTypes.h"
#include "data/looks/FontMeasure.h"
#include "data/looks/PaneLayout.h"
#include "data/looks/WidgetRow.h"
#include "dataserver/publish/DashboardDocument.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace dstest::web;

TEST(WebPaneRooms, ATablesAndAnAreasViewTakeThePanesPaddingAndTheirOwnShape)
{
    struct Case {
        const char* name;
        float pad;
        bool stretch;
        bool border;
    };
    const Case cases[] = {
        {"no padding, stretched", 0.0f, true, false},
        {"padding, stretched", 0.1f, true, false},
        {"padding, in its own shape", 0.1f, false, false},
        {"no padding, in its own shape", 0.0f, false, false},
        {"inside the panes' borders", 0.05f, false, true},
    };
    // A wide pane for the table and a tall one for the area.
    const double w = 1200, h = 500, tableW = 0.7 * w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ByteStream> panes = Streams(Pane("Dashboard", "1200", "500", "x", -1),
                                                Pane("Pane_Table", "70%", "*", "", 0, "DataFrame", "Sales"),
                                                Pane("Pane_Area", "*", "*", "", 0, "SpreadSheet", "Prices"));
        panes[1].AddFloat("Pad", c.pad);
        panes[2].AddFloat("Pad", c.pad);
        std::vector<ByteStream> nodes = Streams(GraphNode("Root", -1, 0, "", {}));
        AddLiveSheet(nodes, "Sales", "main", "SELECT * FROM sales");
        std::vector<std::pair<std::string, ByteStream>> sheets;
        sheets.emplace_back("Sales", FrameEntry());
        sheets.emplace_back("Prices", AreaEntry());
        const std::string bytes = DocumentBytes(std::move(panes), std::move(nodes), std::move(sheets), c.stretch);
        DataServer::DashboardDocument document;
        std::string error;
        ASSERT_TRUE(DataServer::ReadDashboardDocument(bytes, document, error)) << error;
        document.hasBorder = c.border;
        document.borderSize = 2.0f;
        const std::string json = DataServer::DashboardJson(document, "main", "Board", "tarvo", {});
        simdjson::dom::parser parser;
        simdjson::dom::element model;
        ASSERT_EQ(parser.parse(json).get(model), simdjson::SUCCESS) << json;
        const double edge = c.border ? 4.0 : 0.0;
        const struct {
            const char* show;
            double w, h;
        } views[] = {{"table", tableW - edge, h - edge}, {"area", w - tableW - edge, h - edge}};
        size_t seen = 0;
        for (simdjson::dom::element pane : model["panes"].get_array()) {
            const std::string show(pane["show"].get_string().value());
            for (const auto& v : views) {
                if (show != v.show)
                    continue;
                SCOPED_TRACE(show);
                ++seen;
                const LayoutOptions view;
                const PaneLayout::Box want = PaneLayout::InnerRoom({0, 0, float(v.w), float(v.h)}, c.pad, c.stretch,
                                                                   view.Width, view.Height);
                std::vector<double> content;
                for (simdjson::dom::element n : pane["content"].get_array())
                    content.push_back(n.get_double().value());
                ASSERT_EQ(content.size(), 4u) << json;
                EXPECT_NEAR(content[0], want.x, 0.01);
                EXPECT_NEAR(content[1], want.y, 0.01);
                EXPECT_NEAR(content[2], want.w, 0.01);
                EXPECT_NEAR(content[3], want.h, 0.01);
                // The room is inside the pane and, without stretch, in the
                // view's shape.
                EXPECT_GE(content[0], 0.0);
                EXPECT_LE(content[0] + content[2], v.w + 0.01);
                EXPECT_LE(content[1] + content[3], v.h + 0.01);
                if (c.pad > 0)
                    EXPECT_LT(content[2], v.w) << "the padding is taken";
                if (!c.stretch)
                    EXPECT_NEAR(content[2] / content[3], view.Width / view.Height, 0.01);
            }
        }
        EXPECT_EQ(seen, 2u) << json;
    }
}

// A table pane's sizes come in the dashboard's pixels at the pane's zoom,
// as the window's preview lays the table out: the stored widths, row and
// header heights times the zoom's scale, the cell font's em at twelve
// points times the zoom, and the title's band of its font's height and ten
// pixels; a stored zoom of no sense draws at 1.
TEST(WebPaneRooms, ATablesSizesAreTheWindowsAtThePanesZoom)
{
    const struct {
        const char* name;
        bool options; // the pane has its options' stream
        float zoom, drawn;
        bool rowLabels, title;
    } cases[] = {{"no options", false, 1.0f, 1.0f, true, true},
                 {"zoom 1", true, 1.0f, 1.0f, true, true},
                 {"zoom a half, no title", true, 0.5f, 0.5f, true, false},
                 {"zoom 2 without row numbers", true, 2.0f, 2.0f, false, true},
                 {"a negative zoom", true, -2.0f, 1.0f, true, true},
                 {"no number", true, std::numeric_limits<float>::quiet_NaN(), 1.0f, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ByteStream> panes =
            Streams(Pane("Dashboard", "1200", "500", "x", -1), Pane("Pane_Table", "*", "*", "", 0, "DataFrame", "Sales"));
        if (c.options) {
            ByteStream options, font;
            options.AddFloat("Zoom", c.zoom);
            options.AddBool("ShowTitle", c.title);
            options.AddString("Title", "Orders");
            font.AddFloat("Size", 20.0f);
            font.AddBool("Bold", false);
            font.AddBool("Italic", true);
            options.AddStream("TitleFont", font);
            options.AddFloat("TitleAlignX", 0.5f);
            options.AddBool("ShowRowLabel", c.rowLabels);
            panes[1].AddStream("Stream", options);
        }
        std::vector<ByteStream> nodes = Streams(GraphNode("Root", -1, 0, "", {}));
        AddLiveSheet(nodes, "Sales", "main", "SELECT * FROM sales");
        std::vector<std::pair<std::string, ByteStream>> sheets;
        ByteStream entry = FrameEntry();
        ByteStream format;
        format.AddFloat("HeaderHeight", 30.0f);
        entry.AddStream("TF", format);
        sheets.emplace_back("Sales", std::move(entry));
        const std::string bytes = DocumentBytes(std::move(panes), std::move(nodes), std::move(sheets));
        DataServer::DashboardDocument document;
        std::string error;
        ASSERT_TRUE(DataServer::ReadDashboardDocument(bytes, document, error)) << error;
        const std::string json = DataServer::DashboardJson(document, "main", "Board", "tarvo", {});
        simdjson::dom::parser parser;
        simdjson::dom::element model;
        ASSERT_EQ(parser.parse(json).get(model), simdjson::SUCCESS) << json;
        simdjson::dom::element frame;
        for (simdjson::dom::element pane : model["panes"].get_array())
            if (pane["show"].get_string().value() == "table")
                frame = pane["frame"];
        ASSERT_TRUE(frame.is_object()) << json;
        const double scale = 12.0 * 1.333333 / 17.0 * c.drawn;
        EXPECT_NEAR(frame["scale"].get_double().value(), scale, 1e-6);
        EXPECT_NEAR(frame["rowHeight"].get_double().value(), 24.0 * scale, 1e-5);
        EXPECT_NEAR(frame["headerHeight"].get_double().value(), 30.0 * scale, 1e-5);
        std::vector<double> widths;
        for (simdjson::dom::element width : frame["widths"].get_array())
            widths.push_back(width.get_double().value());
        ASSERT_EQ(widths.size(), 2u) << json;
        EXPECT_NEAR(widths[0], 90.0 * scale, 1e-5);
        EXPECT_NEAR(widths[1], 120.0 * scale, 1e-5);
        const FontMeasure& measure = FontMeasure::Default();
        EXPECT_NEAR(frame["fontSize"].get_double().value(), measure.EmSize(float(12.0 * 1.333333 * c.drawn)), 1e-4)
            << "the em of twelve points at the zoom";
        EXPECT_EQ(frame["rowLabels"].get_bool().value(), c.rowLabels);
        const bool titled = !c.options || c.title;
        ASSERT_EQ(frame["title"].is_object(), titled) << json;
        if (!titled)
            continue;
        const simdjson::dom::element title = frame["title"];
        const double points = c.options ? 20.0 : 16.0;
        EXPECT_EQ(title["text"].get_string().value(), c.options ? "Orders" : "Sales") << "its own text, else the sheet's name";
        EXPECT_NEAR(title["height"].get_double().value(), points * 1.333333 * c.drawn + 10.0, 1e-4);
        EXPECT_NEAR(title["fontSize"].get_double().value(), measure.EmSize(float(points * 1.333333 * c.drawn)), 1e-4);
        EXPECT_EQ(title["bold"].get_bool().value(), !c.options);
        EXPECT_EQ(title["italic"].get_bool().value(), c.options);
        EXPECT_NEAR(title["align"].get_double().value(), c.options ? 0.5 : 0.0, 1e-9);
    }
}

// A dashboard fitted to the browser's window is laid out in its own units
// over the window and drawn at the fit's scale, as the window zooms its
// dashboard to fit its pane: the sides that fit give their shares of the
// dashboard's own size, both the smaller; each box is the layout of the
// window's size in those units times the scale, so a pane of a fixed size
// grows with the rest; a widget's row and a table's room are laid out in
// those units. A dashboard that does not fit draws at 1.
TEST(WebPaneRooms, AFittedDashboardIsLaidOutInItsOwnUnitsAndDrawnAtTheFitsScale)
{
    struct Case {
        const char* name;
        bool fitW, fitH;
        double windowW, windowH, scale;
    };
    const Case cases[] = {
        {"both sides fit, the height holds it", true, true, 2000, 1500, 2.0},
        {"both sides fit, the width holds it", true, true, 500, 1500, 0.5},
        {"the width fits", true, false, 1500, 200, 1.5},
        {"the height fits", false, true, 4000, 250, 0.5},
        {"no fit", false, false, 2000, 1500, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 1000 by 500: a row of 100 over a table and a slider.
        std::vector<ByteStream> panes = Streams(Pane("Dashboard", "1000", "500", "y", -1), Pane("Top", "*", "100", "", 0),
                                                Pane("Below", "*", "*", "x", 0),
                                                Pane("Pane_Table", "*", "*", "", 2, "DataFrame", "Sales"),
                                                WidgetOf("Pane_Slider", "Slider - Integer", "Level",
                                                         {{"0"}, {"30"}, {"0"}, {"100"}}));
        std::vector<ByteStream> nodes = Streams(GraphNode("Root", -1, 0, "", {}));
        AddLiveSheet(nodes, "Sales", "main", "SELECT * FROM sales");
        std::vector<std::pair<std::string, ByteStream>> sheets;
        sheets.emplace_back("Sales", FrameEntry());
        DataServer::DashboardDocument document;
        std::string error;
        ASSERT_TRUE(DataServer::ReadDashboardDocument(DocumentBytes(std::move(panes), std::move(nodes), std::move(sheets), true),
                                                      document, error))
            << error;
        document.browserFitW = c.fitW;
        document.browserFitH = c.fitH;
        document.hasBorder = false;
        const std::string json = DataServer::DashboardJson(document, "main", "Board", "tarvo", {}, {}, c.windowW, c.windowH);
        simdjson::dom::parser parser;
        simdjson::dom::element model;
        ASSERT_EQ(parser.parse(json).get(model), simdjson::SUCCESS) << json;
        EXPECT_NEAR(model["scale"].get_double().value(), c.scale, 1e-9) << json;
        // The layout in the dashboard's units: its own size where a side does not fit.
        const double ownW = c.fitW ? c.windowW / c.scale : 1000, ownH = c.fitH ? c.windowH / c.scale : 500;
        std::vector<PaneLayout::Pane> laid;
        laid.push_back({"1000", "500", "y", -1, {}, 0, 0, ownW, ownH, -1, 0});
        laid.push_back({"*", "100", "", 0, {}, 0, 0, 0, 0, -1, 0});
        laid.push_back({"*", "*", "x", 0, {}, 0, 0, 0, 0, -1, 0});
        laid.push_back({"*", "*", "", 2, {}, 0, 0, 0, 0, -1, 0});
        laid.push_back({"*", "*", "", 0, {}, 0, 0, 0, 0, -1, 0});
        PaneLayout::LinkChildren(laid);
        std::vector<PaneLayout::Segment> borders;
        PaneLayout::LayOut(laid, 0, 1, borders);
        size_t i = 0;
        for (simdjson::dom::element pane : model["panes"].get_array()) {
            const std::string name(pane["name"].get_string().value());
            SCOPED_TRACE(name);
            const PaneLayout::Pane& want = laid.at(i++);
            std::vector<double> box;
            for (simdjson::dom::element n : pane["box"].get_array())
                box.push_back(n.get_double().value());
            ASSERT_EQ(box.size(), 4u);
            EXPECT_NEAR(box[0], want.x * c.scale, 1e-6);
            EXPECT_NEAR(box[1], want.y * c.scale, 1e-6);
            EXPECT_NEAR(box[2], want.w * c.scale, 1e-6);
            EXPECT_NEAR(box[3], want.h * c.scale, 1e-6);
            if (name == "Top")
                EXPECT_NEAR(box[3], 100 * c.scale, 1e-6) << "the fixed row at the scale";
            if (name == "Pane_Table") {
                const PaneLayout::Box room = PaneLayout::InnerRoom({0, 0, float(want.w), float(want.h)}, 0.0f, true,
                                                                   LayoutOptions().Width, LayoutOptions().Height);
                EXPECT_NEAR(pane["content"].at(2).get_double().value(), room.w, 0.01) << "in the dashboard's units";
            }
            if (name == "Pane_Slider") {
                const WidgetRow row = WidgetRowIn(float(want.w), float(want.h), 0.23f, 1.0f);
                EXPECT_NEAR(pane["widget"]["row"]["rowTop"].get_double().value(), row.top, 0.01) << json;
                // Its bounds as the server holds a sent value to them.
                EXPECT_EQ(pane["widget"]["least"].get_double().value(), 0.0);
                EXPECT_EQ(pane["widget"]["greatest"].get_double().value(), 100.0);
            }
        }
        EXPECT_EQ(i, laid.size()) << json;
    }
}

// A slider's bounds are read as the program's slider reads them, each bound
// alone: a plain decimal number or its default (0, 100), swapped when the
// least is not below the greatest; its model always carries them.
TEST(WebPaneRooms, ASlidersBoundsAreReadAsTheProgramReadsThem)
{
    const struct {
        std::vector<std::vector<std::string>> grid;
        double least, greatest;
    } cases[] = {
        {{{"0"}, {"5"}, {"-2.5"}, {"10"}}, -2.5, 10},
        {{{"0"}, {"5"}, {"3"}, {"3"}}, 3, 3},
        {{{"0"}, {"5"}, {"10"}, {"2"}}, 2, 10},
        {{{"0"}, {"5"}, {"low"}, {"10"}}, 0, 10},
        {{{"0"}, {"5"}, {"0\t"}, {"40"}}, 0, 40},
        {{{"0"}, {"5"}, {"1e3"}, {"2e3"}}, 0, 100},
        {{{"0"}, {"5"}, {"150"}, {"x"}}, 100, 150},
        {{{"0"}, {"5"}, {"+.5"}, {"7."}}, 0.5, 7},
        {{{"0"}, {"5"}}, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grid.size() > 2 ? c.grid[2][0] + " to " + c.grid[3][0] : std::string("no bounds"));
        DataServer::DashboardDocument document;
        std::string error;
        ASSERT_TRUE(DataServer::ReadDashboardDocument(
            PanesDocument(Streams(Pane("Dashboard", "400", "100", "x", -1), WidgetOf("Pane_S", "Slider", "S", c.grid))),
            document, error))
            << error;
        const SliderSettings slider = DataServer::SliderOf(document.panes[1]);
        EXPECT_EQ(slider.least, float(c.least));
        EXPECT_EQ(slider.greatest, float(c.greatest));
        const std::string json = DataServer::DashboardJson(document, "main", "Board", "tarvo", {});
        simdjson::dom::parser parser;
        simdjson::dom::element model;
        ASSERT_EQ(parser.parse(json).get(model), simdjson::SUCCESS) << json;
        const simdjson::dom::element widget = model["panes"].at(1)["widget"];
        EXPECT_EQ(widget["least"].get_double().value(), c.least) << json;
        EXPECT_EQ(widget["greatest"].get_double().value(), c.greatest) << json;
    }
}

} // namespace
