// Where a table's and a worksheet area's view stands in its pane on the
// page: the part of the pane the window's view of it takes, inside the
// pane's padding and, when the dashboard's contents do not stretch, in the
// view's own shape.
#include "WebTestSupport.h"

#include "data/looks/CoreChartTypes.h"
#include "data/looks/PaneLayout.h"
#include "dataserver/publish/DashboardDocument.h"

#include <gtest/gtest.h>
#include <simdjson.h>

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

} // namespace
