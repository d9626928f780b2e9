// The drawer of a word cloud: places the layout's words as every drawer of a
// cloud does (data/looks/WordCloudPlacement), and draws large words with the
// polygon font and small ones with the bitmap font, vertical words turned a
// quarter turn. Holding Ctrl over a word highlights it and shows its
// frequency and sentiment; Ctrl-click selects it.
//
// Plot space: content units from the top-left corner of the chart area.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "charts/base/CDR_Base.h"
#include "charts/wordcloud/CLO_WordCloud.h"
#include "data/looks/WordCloudPlacement.h"
#include "ui/text/UIPolyFontData.h"

class CDR_WordCloud : public virtual CDR_Base, public WordCloudPlacement {
public:
    CDR_WordCloud(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                  float& height);
    ~CDR_WordCloud() override;

    // The base's Init, then the polygon font and its glyph rectangles.
    void Init() override;
    void DrawPane() override;
    void DrawWordCloud();
    void RenderText();
    void DrawDynamicWordMap(const WordMap& word, glm::vec2 pos);
    // Reads the two font files of a folder; a missing file leaves its lists empty.
    void LoadFontData(const std::string& folder);

    // Takes the plot size; true when a pass is due (slot states made ready).
    // Otherwise recolours the placed words when the layout asks.
    bool RecomputeDraw();
    // Every word of the layout, in rank order, placed afresh and coloured.
    void PlaceWords();
    using WordCloudPlacement::TestWordHit;
    int32_t TestWordHit(glm::vec2 p) { return TestWordHit(p.x, p.y); }
    // Glyph rows every font list holds.
    int GlyphCount() const;

    CLO_WordCloud* CloudLayout = nullptr;
    int32_t SelectedWord = -1;
    int32_t HoveredWord = -1;
    float LastPlotWidth = 1.0f;
    float LastPlotHeight = 1.0f;
    UILib::UIPolyFontData FontData;

private:
    std::string TipId(int32_t word) const;
    // The global box of a placed word.
    ImRect PlacedBox(size_t i) const;
};
