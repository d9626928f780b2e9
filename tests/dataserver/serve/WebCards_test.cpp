// A card pane's lines in the page's model: each line's look read from its
// style by the program's own reader, so that the page only applies it.
#include "WebTestSupport.h"

#include "dataserver/publish/DashboardDocument.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace dstest::web;

struct Line {
    int64_t line;
    std::string text;
    double points;
    bool bold, italic, underline;
    std::string color;
    std::optional<std::string> background;
    double gap;
};

TEST(WebCards, ACardsLinesComeInTheLooksTheProgramReadsFromTheirStyles)
{
    const double emPerLine = CardFontEmPerLine();
    ASSERT_GT(emPerLine, 0.5) << "Open Sans is read";
    struct Case {
        const char* name;
        std::string text, equation, text2;
        int32_t fontColor;
        std::string align;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        // Every line where the first one's alignment puts it, the first
        // one's gap apart; each in its own font and colours.
        {"Pane_Right", "Title\x13H3S20E30", "42\x13" "BS28E4", "Sub\x13IUS14E2O112233C445566", -1, "right",
         {{0, "Title", 20, false, false, false, "#000000", std::nullopt, 0},
          {1, "42", 28, true, false, false, "#000000", std::nullopt, 30},
          {2, "Sub", 14, false, true, true, "#112233", "#445566", 30}}},
        // A first line without text still aligns and spaces the others,
        // and is not drawn.
        {"Pane_NoTitle", "\x13H2E10", "7\x13S28H3", "", -1, "center", {{1, "7", 28, false, false, false, "#000000", std::nullopt, 0}}},
        // Colours the program's reader refuses (a signed one, one of an
        // "0x" the hexadecimal digits stop at) are black: the text then in
        // the pane's font colour, the fill black.
        {"Pane_Odd", "Odd\x13O-00010C 0x123", "", "", 0x336699, "left",
         {{0, "Odd", 12, false, false, false, "#336699", "#000000", 0}}},
    };
    std::vector<ByteStream> panes = Streams(Pane("Dashboard", "900", "300", "x", -1));
    for (const Case& c : cases) {
        ByteStream pane = Pane(c.name, "*", "*", "", 0, "Text", "", c.text);
        pane.AddString("Equation", c.equation);
        pane.AddString("Text2", c.text2);
        pane.AddInt32("FontColor", c.fontColor);
        panes.push_back(std::move(pane));
    }
    DataServer::DashboardDocument document;
    std::string error;
    ASSERT_TRUE(DataServer::ReadDashboardDocument(PanesDocument(std::move(panes)), document, error)) << error;
    const std::string json = DataServer::DashboardJson(document, "main", "Cards", "tarvo", {});
    simdjson::dom::parser parser;
    simdjson::dom::element model;
    ASSERT_EQ(parser.parse(json).get(model), simdjson::SUCCESS) << json;
    size_t cards = 0;
    for (simdjson::dom::element pane : model["panes"].get_array()) {
        const std::string name(pane["name"].get_string().value());
        const Case* c = nullptr;
        for (const Case& k : cases)
            if (name == k.name)
                c = &k;
        if (!c)
            continue;
        SCOPED_TRACE(name);
        ++cards;
        simdjson::dom::element card;
        ASSERT_EQ(pane["card"].get(card), simdjson::SUCCESS) << json;
        EXPECT_EQ(std::string(card["align"].get_string().value()), c->align);
        size_t i = 0;
        for (simdjson::dom::element l : card["lines"].get_array()) {
            ASSERT_LT(i, c->lines.size()) << json;
            const Line& want = c->lines[i++];
            SCOPED_TRACE(want.text);
            EXPECT_EQ(l["line"].get_int64().value(), want.line);
            EXPECT_EQ(std::string(l["text"].get_string().value()), want.text);
            EXPECT_NEAR(l["fontSize"].get_double().value(), want.points * 4.0 / 3.0 * emPerLine, 0.01);
            EXPECT_NEAR(l["lineHeight"].get_double().value(), want.points, 1e-6);
            EXPECT_EQ(l["bold"].get_bool().value(), want.bold);
            EXPECT_EQ(l["italic"].get_bool().value(), want.italic);
            EXPECT_EQ(l["underline"].get_bool().value(), want.underline);
            EXPECT_EQ(std::string(l["color"].get_string().value()), want.color);
            if (want.background)
                EXPECT_EQ(std::string(l["background"].get_string().value()), *want.background);
            else
                EXPECT_TRUE(l["background"].is_null());
            EXPECT_NEAR(l["gap"].get_double().value(), want.gap, 1e-6);
        }
        EXPECT_EQ(i, c->lines.size()) << json;
    }
    EXPECT_EQ(cards, std::size(cases));
}

} // namespace
