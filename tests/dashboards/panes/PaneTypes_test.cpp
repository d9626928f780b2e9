// Pane type tables, setting and clearing a pane's type, and the cards the
// card types get (shared between copies of a pane).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dashboards/panes/DPaneCard.h"
#include "dashboards/panes/DPaneNode.h"
#include "dashboards/panes/SummaryCard.h"
#include "dashboards/panes/WidgetCard.h"

// Checks how a pane gains, changes and loses its type. SetType maps an asked name through
// ConfigToType to a stored type, looks up that type's code in NodeTypesLookup, adjusts padding and
// texts, and gives card types a card; SyncIconIndex derives code and card from a type name already
// stored, and ClearType takes the type away. The fixture holds no state: each test builds its own
// panes, mostly with NewPane, and only reads the two static tables.
class PaneTypes : public ::testing::Test {};

namespace {

// The pane has no type and no card, so assigning a new one over an existing pane also releases
// that pane's hold on its card.
DPaneNode NewPane() { return DPaneNode("Pane_1", "*", "*", "", 0); }

} // namespace

TEST_F(PaneTypes, TablesMapAskedNamesToTypesCodesAndSheetKinds)
{
    struct Case {
        const char* asked;
        const char* type;
        int32_t code;
        int32_t sheetKind;
    };
    const Case cases[] = {
        {"LinePlot", "Line", 0, 3},      {"ScatterPlot", "Scatter", 3, 3},   {"BubblePlot", "Bubble", 4, 3},
        {"Geo Analysis", "Geo3D", 6, 0}, {"CandleStick", "Quant", 7, 0},     {"SpreadSheet", "SpreadSheet", 20, 1},
        {"DataFrame", "DataFrame", 19, 2}, {"Calc", "Calc", 13, 0},          {"Text", "Text", 14, 0},
        {"Widget", "Widget", 22, 0},     {"WordCloud", "WordCloud", 23, 3},
    };
    EXPECT_EQ(DPaneNode::ConfigToType.size(), 24u);
    EXPECT_EQ(DPaneNode::NodeTypesLookup.size(), 24u);
    for (const Case& c : cases) {
        // The lookup takes two steps: "Geo Analysis" leads to the type "Geo3D", and that name
        // leads to the row with code 6. Presence is asserted first because at() throws on a
        // missing key.
        ASSERT_TRUE(DPaneNode::ConfigToType.count(c.asked)) << c.asked;
        const std::string& type = DPaneNode::ConfigToType.at(c.asked);
        EXPECT_EQ(type, c.type);
        const DPaneNode::NodeType& row = DPaneNode::NodeTypesLookup.at(type);
        EXPECT_EQ(row.Name, type);
        EXPECT_EQ(row.IconIndex, c.code) << c.asked;
        EXPECT_EQ(row.SheetKind, c.sheetKind) << c.asked;
    }
    // Every type a name leads to has its row, and the codes are 0 to 23 once each.
    std::vector<int> seen(24, 0);
    for (const auto& [asked, type] : DPaneNode::ConfigToType)
        ASSERT_TRUE(DPaneNode::NodeTypesLookup.count(type)) << asked;
    // With 24 rows and 24 slots, a doubled code would leave a 2 in one slot and a 0 in another. A
    // code outside 0 to 23 makes at() throw instead of writing past the vector.
    for (const auto& [type, row] : DPaneNode::NodeTypesLookup)
        ++seen.at(row.IconIndex);
    EXPECT_EQ(seen, std::vector<int>(24, 1));
}

TEST_F(PaneTypes, NamesThatCannotBeAskedForAreRefusedWithoutChange)
{
    // Stored type names are not asked names: "Line" is what "LinePlot" leads to and "Quant" what
    // "CandleStick" leads to, so both are refused. "line" matches nothing, as case counts.
    for (const char* name : {"", "line", "Scatter", "Geo3D", "Line", "Quant"}) {
        DPaneNode pane = NewPane();
        pane.Text = "kept";
        pane.Pad = 0.3f;
        EXPECT_FALSE(pane.SetType(name)) << name;
        EXPECT_EQ(pane.Type, "") << name;
        EXPECT_EQ(pane.IconIndex, -1) << name;
        EXPECT_EQ(pane.Text, "kept") << name;
        EXPECT_FLOAT_EQ(pane.Pad, 0.3f) << name;
    }
}

TEST_F(PaneTypes, NewPaneDefaults)
{
    DPaneNode pane = NewPane();
    EXPECT_EQ(pane.Color, -1);
    EXPECT_EQ(pane.FontColor, -1);
    EXPECT_EQ(pane.OutlineColor, -1);
    EXPECT_EQ(pane.CrossLinking, 1);
    EXPECT_EQ(pane.Perc, -1.0);
    EXPECT_EQ(pane.IconIndex, -1);
    EXPECT_TRUE(pane.Expanded);
    EXPECT_TRUE(pane.ContentChanged);
    EXPECT_FALSE(pane.Card);
    EXPECT_EQ(DPaneBase().Parent, -1);
}

TEST_F(PaneTypes, SetTypeGivesPaddingAndClearsCardTextsByType)
{
    struct Case {
        const char* asked;
        const char* type;
        int32_t code;
        float pad;
        bool card;
    };
    // Padding starts at 0.3, so the table tells types that keep it from those that set their own,
    // such as 0.15 for a spreadsheet. None of these types keeps the three card texts, while the
    // sheet name is dropped only by the one that gets a card.
    const Case cases[] = {
        {"LinePlot", "Line", 0, 0.3f, false},      {"ScatterPlot", "Scatter", 3, 0.3f, false},
        {"Geo Analysis", "Geo3D", 6, 0.3f, false}, {"SpreadSheet", "SpreadSheet", 20, 0.15f, false},
        {"DataFrame", "DataFrame", 19, 0.0f, false}, {"Geo2D", "Geo2D", 5, 0.0f, false},
        {"Widget", "Widget", 22, 0.0f, true},
    };
    for (const Case& c : cases) {
        DPaneNode pane = NewPane();
        pane.Pad = 0.3f;
        pane.Sheet = "S";
        pane.Text = "t";
        pane.Equation = "=1";
        pane.Text2 = "u";
        ASSERT_TRUE(pane.SetType(c.asked)) << c.asked;
        EXPECT_EQ(pane.Type, c.type);
        EXPECT_EQ(pane.IconIndex, c.code);
        EXPECT_FLOAT_EQ(pane.Pad, c.pad) << c.asked;
        EXPECT_EQ(static_cast<bool>(pane.Card), c.card) << c.asked;
        EXPECT_EQ(pane.Sheet, c.card ? "" : "S") << c.asked;
        // The joined string is empty only if all three texts are.
        EXPECT_EQ(pane.Text + pane.Equation + pane.Text2, "") << c.asked;
    }
}

TEST_F(PaneTypes, SummaryCardKeepsItsTextsAndIsOnlyResynchronisedWhenAskedAgain)
{
    DPaneNode pane = NewPane();
    pane.Equation = "Total";
    pane.Pad = 0.2f;
    ASSERT_TRUE(pane.SetType("Calc"));
    EXPECT_EQ(pane.IconIndex, 13);
    EXPECT_EQ(pane.Equation, "Total");
    EXPECT_FLOAT_EQ(pane.Pad, 0.0f);
    EXPECT_FALSE(pane.ContentChanged);
    ASSERT_TRUE(pane.Card);
    // This pointer keeps the first card alive after the pane lets go of it. The raw summary
    // pointer stays valid, and a later card cannot be given the same address, which would spoil
    // the comparison below.
    std::shared_ptr<DPaneCard> first = pane.Card;
    auto* summary = dynamic_cast<SummaryCard*>(first.get());
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->Lines[1], "Total");

    pane.Equation = "Sum";
    pane.ContentChanged = true;
    EXPECT_EQ(summary->Lines[1], "Total") << "the card takes texts over only when asked";
    // Asking for the type the pane already has keeps the card object and makes it read the texts
    // again, which also clears ContentChanged.
    ASSERT_TRUE(pane.SetType("Calc"));
    EXPECT_EQ(pane.Card, first);
    EXPECT_EQ(summary->Lines[1], "Sum");
    EXPECT_FALSE(pane.ContentChanged);

    // Another type gets a new card even though both types use SummaryCard.
    ASSERT_TRUE(pane.SetType("Text"));
    EXPECT_EQ(pane.IconIndex, 14);
    EXPECT_NE(pane.Card, first);
    EXPECT_NE(dynamic_cast<SummaryCard*>(pane.Card.get()), nullptr);
    EXPECT_FLOAT_EQ(pane.Pad, 0.0f);
}

TEST_F(PaneTypes, WidgetToBarClearsTheWidgetSettings)
{
    DPaneNode pane = NewPane();
    ASSERT_TRUE(pane.SetType("Widget"));
    pane.Stream.AddString("Kind", "Slider");
    pane.CrossLinking = 0;
    ASSERT_TRUE(pane.Card);

    // Leaving the widget type must not leave settings behind for the chart: the stream is emptied,
    // CrossLinking goes back to 1, and the widget's padding of 0 becomes 0.05.
    ASSERT_TRUE(pane.SetType("Bar"));
    EXPECT_EQ(pane.Type, "Bar");
    EXPECT_EQ(pane.IconIndex, 1);
    EXPECT_FALSE(pane.Card);
    EXPECT_EQ(pane.Stream.GetRecordCount(), 0u);
    EXPECT_FLOAT_EQ(pane.Pad, 0.05f);
    EXPECT_EQ(pane.CrossLinking, 1);
}

TEST_F(PaneTypes, ClearTypeKeepsTextsColoursAndLayout)
{
    DPaneNode pane("P_2", "30%", "*", "x", 0);
    pane.Color = 0xABCDEF;
    ASSERT_TRUE(pane.SetType("Text"));
    pane.Text = "Heading";
    // Set after SetType, so it is ClearType that empties it. Unlike a change to a chart type,
    // clearing keeps the pane's Text.
    pane.Sheet = "S";
    pane.ClearType();
    EXPECT_EQ(pane.Type, "");
    EXPECT_EQ(pane.IconIndex, -1);
    EXPECT_FALSE(pane.Card);
    EXPECT_EQ(pane.Sheet, "");
    EXPECT_FLOAT_EQ(pane.Pad, 0.05f);
    EXPECT_EQ(pane.Text, "Heading");
    EXPECT_EQ(pane.Color, 0xABCDEF);
    EXPECT_EQ(pane.WidthExp, "30%");
    EXPECT_EQ(pane.Split, "x");
}

TEST_F(PaneTypes, SyncIconIndexDerivesCodeAndCardFromTheStoredName)
{
    // A plain record carries the type name but no code or card, so a node made from it needs
    // SyncIconIndex before either can be used.
    DPaneBase record("W_1", "*", "*", "", 0);
    record.Type = "Widget";
    record.Sheet = "leftover";
    DPaneNode widget(record);
    widget.SyncIconIndex();
    EXPECT_EQ(widget.IconIndex, 22);
    EXPECT_TRUE(widget.Card);
    EXPECT_EQ(widget.Sheet, "");
    EXPECT_FALSE(widget.ContentChanged);
    EXPECT_NE(dynamic_cast<WidgetCard*>(widget.Card.get()), nullptr);

    // An unknown name is no error: the code stays -1, no card is made, and the sheet name is left
    // alone because only a card type drops it.
    record.Type = "Sparkline";
    DPaneNode unknown(record);
    unknown.SyncIconIndex();
    EXPECT_EQ(unknown.IconIndex, -1);
    EXPECT_FALSE(unknown.Card);
    EXPECT_EQ(unknown.Sheet, "leftover");
}

TEST_F(PaneTypes, CopiesShareTheCardAndOwnTheirStream)
{
    // A weak pointer watches the card without counting as an owner, so it expires when the last
    // pane holding the card goes.
    std::weak_ptr<DPaneCard> card;
    {
        DPaneNode pane = NewPane();
        ASSERT_TRUE(pane.SetType("Widget"));
        pane.Stream.AddInt32("Value", 1);
        card = pane.Card;
        DPaneNode copy = pane;
        EXPECT_EQ(copy.Card, pane.Card);
        copy.Stream.AddInt32("Value", 2);
        int32_t value = 0;
        pane.Stream.GetInt32("Value", value);
        EXPECT_EQ(value, 1);
        {
            // Once copy and pane are overwritten, survivor is the sole owner; the card goes with
            // it at the end of this inner block.
            DPaneNode survivor = copy;
            copy = NewPane();
            pane = NewPane();
            EXPECT_FALSE(card.expired()) << "the last copy keeps the card";
        }
    }
    EXPECT_TRUE(card.expired());
}

TEST_F(PaneTypes, CardsWithoutContentDrawNothingAndHaveNoValue)
{
    for (const char* type : {"Calc", "Widget"}) {
        DPaneNode pane = NewPane();
        ASSERT_TRUE(pane.SetType(type));
        ASSERT_TRUE(pane.Card);
        // The three outputs start with values of their own, so a return of 0 can be seen to leave
        // them alone.
        long whole = 5;
        double real = 2.5;
        std::string text = "x";
        EXPECT_EQ(pane.Card->GetValue(whole, real, text), 0) << type;
        EXPECT_EQ(whole, 5);
        EXPECT_EQ(text, "x");
        std::vector<std::string> files;
        pane.Card->GetAssets(files);
        EXPECT_TRUE(files.empty());
        EXPECT_FALSE(pane.Card->IsOverBB({1.0f, 1.0f}));
        // Overlay rectangles extend the area in which a card counts as hit. The maximum edge lies
        // outside: x = 1 is within 0 to 10, x = 10 is not.
        pane.Card->OverlayRects.push_back(ImRect(0, 0, 10, 10));
        EXPECT_TRUE(pane.Card->IsOverBB({1.0f, 1.0f}));
        EXPECT_FALSE(pane.Card->IsOverBB({10.0f, 1.0f}));
    }
}
