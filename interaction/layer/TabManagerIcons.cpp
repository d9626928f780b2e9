// The icon at the left end of a sheet tab: a data sheet's link kind in the
// colour of its evaluation state, a chart sheet's chart type from the icon
// atlas, and a funnel for import panes and notebooks.
#include "interaction/layer/TabManager.h"

#include <map>

#include "app/user_AppDataIO.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIPrimitives.h"
#include "ui/draw/UIShapes.h"

namespace Blocks {

namespace {

// The y of the chart type frames in the atlas; the map below supplies only their x.
constexpr float kChartIconRow = 521.163f;

// Atlas frames (x, y, w, h) by chart type; names match exactly.
const std::map<std::string, float>& ChartIconColumns()
{
    static const std::map<std::string, float> columns{
        {"Bar", 766.263f},         {"LinePlot", 702.184f}, {"ScatterPlot", 830.637f},
        {"BubblePlot", 895.745f},  {"Venn", 966.813f},     {"WordCloud", 1037.681f},
        {"Geo2D", 1100.965f},      {"Geo Analysis", 1165.083f}, {"Pie", 1233.734f},
    };
    return columns;
}

// The funnel's upper opening, in the same design units as the body. The last point repeats the
// first, which closes the outline.
const std::vector<glm::vec2>& FunnelRim()
{
    static const std::vector<glm::vec2> rim{
        {99.89f, 16.58f}, {96.08f, 21.59f}, {85.68f, 25.68f}, {70.27f, 28.43f}, {51.4f, 29.44f}, {32.53f, 28.43f},
        {17.11f, 25.68f}, {6.72f, 21.59f},  {2.91f, 16.58f},  {6.72f, 11.58f},  {17.11f, 7.49f}, {32.53f, 4.73f},
        {51.4f, 3.72f},   {70.27f, 4.73f},  {85.68f, 7.49f},  {96.08f, 11.58f}, {99.89f, 16.58f}};
    return rim;
}

const std::vector<glm::vec2>& FunnelBody()
{
    static const std::vector<glm::vec2> body{
        {38.52f, 64.29f},  {0.4f, 26.1f},     {0.33f, 18.9f},    {16.32f, 25.85f},  {51.31f, 29.29f},
        {86.22f, 25.59f},  {102.38f, 18.97f}, {102.36f, 26.1f},  {102.36f, 26.1f},  {64.22f, 64.25f},
        {64.16f, 96.81f},  {62.27f, 99.68f},  {59.25f, 101.59f}, {55.98f, 102.32f}, {51.49f, 102.43f},
        {46.93f, 102.32f}, {43.66f, 101.59f}, {40.64f, 99.68f},  {38.75f, 96.81f}};
    return body;
}

// Scales design points by 0.14 and insets them 5 pixels from the tab's corner. For a tab at (200,
// 10), the point (99.89, 16.58) lands at about (218.98, 17.32).
std::vector<glm::vec2> FunnelAt(const std::vector<glm::vec2>& design, float x, float y)
{
    std::vector<glm::vec2> out;
    out.reserve(design.size());
    for (const glm::vec2& point : design)
        out.push_back({x + 5 + 0.14f * point.x, y + 5 + 0.14f * point.y});
    return out;
}

} // namespace

// Data and chart sheets each return from their own branch, so the funnel at the end serves the
// remaining types. The caller leaves out type 0, which has no icon.
void TabManager::DrawTabIcon(float x, float y, int type, const std::string& name)
{
    SheetManager* sheets = SMGR();
    if (!sheets || !AppCore::ADIO)
        return;
    if (type == SheetManager::DataSheet) {
        // A sheet without a configuration is possible here: its source stays empty and it gets the
        // two grey bars.
        const DataSConfig* config = sheets->GetDSheetP(name);
        const std::string source = config ? config->SourcePath : std::string();
        int colour = 0x3C89D0;
        // An empty link must not be called, so it is tested first; without it, or without a node
        // for the sheet, the blue stays. A dirty node is red whatever its result, as is result 2,
        // while result 1 is amber.
        if (config && links.EvalState)
            if (const std::optional<TabEvalState> state = links.EvalState(name))
                colour = state->Dirty || state->Result == 2 ? 0xFF0000 : state->Result == 1 ? 0xEFB81B : 0x3C89D0;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: "|Server" followed by more text passes, but the same word later in the path does
        // not.
        if (source.rfind("|Server", 0) == 0) {
            UILib::UIAddRect(x + 9, y + 5, 10, 13, colour, true, 0.0f);
        } else if (source.rfind("|Crosslink", 0) == 0) {
            // A triangle pointing right, 10 pixels wide and 13 high, as large as the server
            // rectangle.
            UILib::UIAddFilledPolyline({{x + 9, y + 5}, {x + 19, y + 11.5f}, {x + 9, y + 18}}, colour);
        } else {
            // A file or a join: the idle sign.
            UILib::UIAddRect(x + 8, y + 5, 3, 13, 0xA3A3A3, true, 0.0f);
            // The bars keep their grey even when an evaluation state was found; only server and
            // crosslink sources show it.
            UILib::UIAddRect(x + 15, y + 5, 3, 13, 0xA3A3A3, true, 0.0f);
        }
        return;
    }
    if (type == SheetManager::ChartSheet) {
        const glm::vec2 atlas{AppCore::ADIO->IconAtlasSize[0], AppCore::ADIO->IconAtlasSize[1]};
        const ChartSConfig* config = sheets->GetHSheetP(name);
        // With no configuration there is no chart type to look up, so a fixed frame from another
        // atlas row is drawn.
        if (!config) {
            UILib::UISprite(AppCore::ADIO->IconTexture, UILib::VecToGlobal({x + 4, y + 3.5f}),
                            {634.13f, 461.663f, 60, 60}, atlas, 0.28f);
            return;
        }
        const auto& columns = ChartIconColumns();
        // The lookup is case-sensitive: "Venn" finds its column, while "venn" or a type not in the
        // map falls back to the column at 634.13 in the same row.
        const auto it = columns.find(config->Type);
        const float column = it == columns.end() ? 634.13f : it->second;
        UILib::UISprite(AppCore::ADIO->IconTexture, UILib::VecToGlobal({x + 3, y + 1.5f}),
                        {column, kChartIconRow, 60, 60}, atlas, 0.33f);
        return;
    }
    // The body is filled first and the rim then traced over its top edge in the same colour, so
    // that the two read as one shape.
    UILib::UIAddFilledPolyline(FunnelAt(FunnelBody(), x, y), 0x63A7DA);
    UILib::UIAddPolyline(FunnelAt(FunnelRim(), x, y), 0x63A7DA, 2.0f, true);
}

} // namespace Blocks
