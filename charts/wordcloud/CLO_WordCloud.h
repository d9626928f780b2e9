// The layout of a word-cloud chart sheet: resolves the chart's three links
// into words (largest first, in link order), a frequency per word and,
// when given, a sentiment per word; prepares the colour blenders and tells
// the drawer when to place or recolour the words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "charts/base/CLO_Base.h"
#include "data/records/ChartTypeRecords.h"
#include "data/looks/WordCloudPlacement.h"
#include "ui/context/ColorThemes.h"

class CLO_WordCloud : public virtual CLO_Base {
public:
    // The word-slot maps the placement tries first (data/looks/WordCloudPlacement).
    using SlotField = WordCloudPlacement::SlotField;
    using SlotTable = WordCloudPlacement::SlotTable;
    static constexpr SlotField SlotX = WordCloudPlacement::SlotX, SlotY = WordCloudPlacement::SlotY,
                               SlotWidth = WordCloudPlacement::SlotWidth, SlotHeight = WordCloudPlacement::SlotHeight,
                               SlotVertical = WordCloudPlacement::SlotVertical,
                               SlotFontSize = WordCloudPlacement::SlotFontSize;
    static inline const SlotTable& PackMap = WordCloudPlacement::PackMap;
    static inline const SlotTable& CornerMap = WordCloudPlacement::CornerMap;

    CLO_WordCloud(Blocks::ChartSConfig* config, int paneId);
    ~CLO_WordCloud() override;

    void Init() override;
    void FullUpdate() override { Init(); }
    // Rebuilds the colour blenders when colors is set.
    void UpdateLegend(bool names, bool colors) override;
    void Reset() override;
    CLO_WordCloud* GetSelf() override { return this; }
    void RenameSheetRefs(const std::string& oldName, const std::string& newName) override;
    void DeleteSheetRefs(const std::string& name) override;
    bool WriteToChartFile() override;

    // The colour of the word at index (0xRRGGBB): by sentiment when the chart
    // has them, else by frequency over the middle of the frequency range.
    int WordColor(size_t index) const;

    WordCloudData Series;
    WordCloudFormat Format;
    std::vector<std::string> WordList;
    std::vector<double> FreqList;
    std::vector<double> SentList;
    bool HasSentiment = false;
    // Weight of the steeper of the two font-size curves.
    float DampenPerc = 0.1f;
    Blocks::ColorThemeBlender PosBlender{{}, 0.0f};
    Blocks::ColorThemeBlender NegBlender{{}, 0.0f};
    // The drawer places the words again, or recolours them, and clears these.
    bool NeedsLayout = true;
    bool NeedsRecolor = true;
};
