// Pane type tables and the operations that give a pane its type and card.
#include "dashboards/panes/DPaneNode.h"

#include <utility>

#include "dashboards/panes/DPaneCard.h"
#include "dashboards/panes/SummaryCard.h"
#include "dashboards/panes/WidgetCard.h"

namespace {

// Turns the name a pane type is offered under into a type, a numeric code and, for three of the
// codes, a card. SetType goes through both tables, resets a pane whose type changes and has
// MakeCard build the card; SyncIconIndex reaches MakeCard from a type name already stored. A card
// reads the pane's content as it is built, so ContentChanged drops to false with it, while panes
// without a card keep the flag.
bool IsSummaryCode(int32_t code) { return code == DPaneNode::CalcCode || code == DPaneNode::TextCode; }

} // namespace

// Each value has to be a key of NodeTypesLookup, or SetType refuses the name. "ScatterPlot" gives
// "Scatter", which gives code 3 and sheet kind 3.
const std::map<std::string, std::string> DPaneNode::ConfigToType = {
    {"LinePlot", "Line"},
    {"Bar", "Bar"},
    {"Pie", "Pie"},
    {"ScatterPlot", "Scatter"},
    {"BubblePlot", "Bubble"},
    {"Geo2D", "Geo2D"},
    {"Geo Analysis", "Geo3D"},
    {"CandleStick", "Quant"},
    {"Venn", "Venn"},
    {"Cohort", "Cohort"},
    {"Graph", "Graph"},
    {"Radar", "Radar"},
    {"Histogram", "Histogram"},
    {"Calc", "Calc"},
    {"Text", "Text"},
    {"Terminal", "Terminal"},
    {"TextSearch", "TextSearch"},
    {"DateSearch", "DateSearch"},
    {"Search", "Search"},
    {"DataFrame", "DataFrame"},
    {"SpreadSheet", "SpreadSheet"},
    {"NoteBook", "NoteBook"},
    {"Widget", "Widget"},
    {"WordCloud", "WordCloud"},
};

// Codes 13, 14 and 22 must agree with CalcCode, TextCode and WidgetCode; SetType also tests 5, 19
// and 20 as bare numbers.
const std::map<std::string, DPaneNode::NodeType> DPaneNode::NodeTypesLookup = {
    {"Line", {"Line", 0, 3}},
    {"Bar", {"Bar", 1, 3}},
    {"Pie", {"Pie", 2, 3}},
    {"Scatter", {"Scatter", 3, 3}},
    {"Bubble", {"Bubble", 4, 3}},
    {"Geo2D", {"Geo2D", 5, 3}},
    {"Geo3D", {"Geo3D", 6, 0}},
    {"Quant", {"Quant", 7, 0}},
    {"Venn", {"Venn", 8, 3}},
    {"Cohort", {"Cohort", 9, 0}},
    {"Graph", {"Graph", 10, 0}},
    {"Radar", {"Radar", 11, 0}},
    {"Histogram", {"Histogram", 12, 0}},
    {"Calc", {"Calc", 13, 0}},
    {"Text", {"Text", 14, 0}},
    {"Terminal", {"Terminal", 15, 0}},
    {"TextSearch", {"TextSearch", 16, 0}},
    {"DateSearch", {"DateSearch", 17, 0}},
    {"Search", {"Search", 18, 0}},
    {"DataFrame", {"DataFrame", 19, 2}},
    {"SpreadSheet", {"SpreadSheet", 20, 1}},
    {"NoteBook", {"NoteBook", 21, 0}},
    {"Widget", {"Widget", 22, 0}},
    {"WordCloud", {"WordCloud", 23, 3}},
};

DPaneNode::DPaneNode(std::string name, std::string widthExp, std::string heightExp, std::string split,
                     int32_t parent)
    : DPaneBase(std::move(name), std::move(widthExp), std::move(heightExp), std::move(split), parent)
{
}

// Type may come filled from the record while IconIndex is still -1 and Card null; SyncIconIndex
// brings them in line.
DPaneNode::DPaneNode(const DPaneBase& record) : DPaneBase(record) {}

DPaneNode::~DPaneNode() = default;

bool DPaneNode::SetType(const std::string& askedName)
{
    if (askedName.empty())
        return false;
    auto asked = ConfigToType.find(askedName);
    if (asked == ConfigToType.end())
        return false;
    const std::string& typeName = asked->second;
    auto found = NodeTypesLookup.find(typeName);
    if (found == NodeTypesLookup.end())
        return false;
    // ClearType sets the code to -1, so a change of type cannot match oldCode below and goes on to
    // MakeCard.
    if (!Type.empty() && Type != typeName)
        ClearType();
    int32_t oldCode = IconIndex;
    Type = found->second.Name;
    IconIndex = found->second.IconIndex;
    // Asking again for the type the pane has only syncs the card; sheet, padding and texts stay.
    if (IconIndex == oldCode) {
        SyncCard();
        return true;
    }
    MakeCard();
    // The three texts are a summary card's content, so they survive here. ClearType leaves them
    // too, which carries them over from Calc to Text.
    if (IsSummaryCode(IconIndex)) {
        Pad = 0.0f;
        return true;
    }
    if (IconIndex == 5 || IconIndex == 19 || IconIndex == WidgetCode)
        Pad = 0.0f;
    else if (IconIndex == 20)
        Pad = 0.15f;
    Text.clear();
    Equation.clear();
    Text2.clear();
    return true;
}

void DPaneNode::ClearType()
{
    Type.clear();
    IconIndex = -1;
    Card.reset();
    Sheet.clear();
    Stream.ClearAll();
    Pad = 0.05f;
    CrossLinking = 1;
}

void DPaneNode::MakeCard()
{
    if (IsSummaryCode(IconIndex) || IconIndex == WidgetCode) {
        Sheet.clear();
        if (IconIndex == WidgetCode)
            Card = std::make_shared<WidgetCard>(*this);
        else
            Card = std::make_shared<SummaryCard>(*this);
        // Both card constructors have just synced from this pane.
        ContentChanged = false;
        return;
    }
    Card.reset();
}

void DPaneNode::SyncIconIndex()
{
    // Type already holds a key of this table, so ConfigToType is not consulted.
    auto found = NodeTypesLookup.find(Type);
    if (found == NodeTypesLookup.end())
        return;
    IconIndex = found->second.IconIndex;
    MakeCard();
}

void DPaneNode::SyncCard()
{
    if (!Card)
        return;
    Card->SyncCard(*this);
    ContentChanged = false;
}
