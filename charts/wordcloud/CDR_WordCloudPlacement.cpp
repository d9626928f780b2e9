// The drawer's side of the word placement: the plot size and the layout's
// words handed to the shared placement, and the placed words coloured.
#include "charts/wordcloud/CDR_WordCloud.h"

#include <cmath>

bool CDR_WordCloud::RecomputeDraw()
{
    PlotWidth = ChartArea.GetWidth();
    PlotHeight = ChartArea.GetHeight();
    if (!CloudLayout)
        return false;
    if (std::fabs(PlotWidth - LastPlotWidth) > 0.001f || std::fabs(PlotHeight - LastPlotHeight) > 0.001f ||
        CloudLayout->NeedsLayout) {
        ResetSlots();
        LastPlotWidth = PlotWidth;
        LastPlotHeight = PlotHeight;
        CloudLayout->NeedsLayout = false;
        CloudLayout->NeedsRecolor = false;
        return true;
    }
    if (CloudLayout->NeedsRecolor)
        for (WordMap& word : PlacedWords)
            word.WordColor = CloudLayout->WordColor(static_cast<size_t>(std::max(word.WordIndex, 0)));
    CloudLayout->NeedsRecolor = false;
    return false;
}

void CDR_WordCloud::PlaceWords()
{
    if (!CloudLayout) {
        ResetWordMap();
        return;
    }
    const CLO_WordCloud& l = *CloudLayout;
    WordCloudInput input;
    input.words = l.WordList;
    input.maxSize = l.Format.MaxSize;
    input.wordDensity = l.Format.WordDensity;
    input.preferHorizontal = l.Format.PreferHorizontal;
    input.dampen = l.DampenPerc;
    Rects.LowRes = FontData.LowRes;
    Rects.MedRes = FontData.MedRes;
    Rects.HighRes = FontData.HighRes;
    Rects.Glyphs = GlyphCount();
    WordCloudPlacement::PlaceWords(input);
    for (WordMap& word : PlacedWords)
        word.WordColor = l.WordColor(static_cast<size_t>(std::max(word.WordIndex, 0)));
    // A selection or hover from an earlier placement may point past this one.
    if (SelectedWord >= static_cast<int32_t>(PlacedWords.size()))
        SelectedWord = -1;
    if (HoveredWord >= static_cast<int32_t>(PlacedWords.size()))
        HoveredWord = -1;
}
