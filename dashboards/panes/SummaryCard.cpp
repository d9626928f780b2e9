// Summary card: style texts, the value formula and the centred lines.
#include "dashboards/panes/SummaryCard.h"

#include <algorithm>
#include <cmath>

#include "core/basics/StringLib.h"
#include "data/records/ChartSeries.h"
#include "dashboards/panes/DPaneNode.h"
#include "formula/eval/CardValue.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "ui/draw/UILibText.h"

// Shows up to three styled lines in a pane, the middle one optionally computed from a formula.
// SyncCard splits the pane's texts into lines and styles, notes which cells the formula reads,
// then lets ApplyFormula put the result in the formula's place. DrawCard measures the lines with
// FontMetrics, stacks them through LineBoxes and draws them clipped to the pane. Ready guards
// evaluation and drawing, and stays false while all three texts are empty.
FontMetrics::FontMetrics(const std::string& text, int, float size, bool bold, bool italic, float scale)
{
    const float pixels = size * 1.333333f * scale;
    int font = 0;
    float fontScale = 1.0f;
    Blocks::GetFontIndAndScale(0, pixels, bold, italic, font, fontScale);
    FontIndex = font;
    FontScale = fontScale;
    const glm::vec2 dim = UILib::UIGetTextDim(text, font, fontScale);
    Height = dim.y;
    Width = dim.x;
    Descent = 0.232143f * Height;
    Gap = 0.017857f * Height;
    Ascent = Height - Descent - Gap;
    LineWeight = std::round(pixels * (bold ? 0.1f : 0.06f));
}

SummaryCard::SummaryCard(DPaneNode& pane) { SyncCard(pane); }

void SummaryCard::Clear()
{
    Ready = false;
    Lines.assign(3, std::string());
    Formats.assign(3, TextFormatD());
    Sources.clear();
}

void SummaryCard::SyncCard(DPaneNode& pane)
{
    if (pane.Text.empty() && pane.Equation.empty() && pane.Text2.empty()) {
        Clear();
        return;
    }
    std::string formatCode;
    const std::string* sources[3] = {&pane.Text, &pane.Equation, &pane.Text2};
    for (size_t i = 0; i < 3; ++i) {
        // The parts are the line's text, its style and, for the value line only, the number format
        // code.
        const std::vector<std::string> parts = SLib::STR_SplitByDelimiter(*sources[i], Delimiter);
        if (parts.empty()) {
            Lines[i].clear();
            continue;
        }
        Lines[i] = parts[0];
        Formats[i] = TextFormatD();
        if (parts.size() >= 2)
            Formats[i].ReadStyle(parts[1]);
        if (i == 1 && parts.size() >= 3)
            formatCode = parts[2];
    }
    // Ready must be set before ApplyFormula, which does nothing without it.
    Ready = true;
    // The references are collected before evaluation, because ApplyFormula overwrites the formula
    // in Lines[1] with its result.
    Sources.clear();
    if (!Lines[1].empty() && Lines[1][0] == '=')
        for (const ChartSeries::LinkReference& r : ChartSeries::LinkReferences(Lines[1]))
            Sources.emplace_back(r.sheet, r.col0, r.col1, r.row0, r.row1);
    ApplyFormula(formatCode);
}

bool SummaryCard::Reads(const std::vector<Blocks::Coordinate>& changed) const
{
    // Sources is asked rather than Lines[1], which may hold only the computed text by now.
    return Blocks::AnyOverlaps(Sources, changed);
}

bool SummaryCard::ApplyFormula(const std::string& formatCode)
{
    if (!Ready || Lines[1].empty())
        return false;
    std::string shown, why;
    if (!DASHEVAL::CardValueText(Lines[1], formatCode, nullptr, shown, why))
        return false;
    // The formula is gone from the card after this; computing it again takes a SyncCard, which
    // reads it anew from pane.Equation.
    Lines[1] = shown;
    return true;
}

std::vector<ImRect> SummaryCard::LineBoxes(const ImRect& pane, float s) const
{
    std::vector<ImRect> boxes(3, ImRect(0, 0, 0, 0));
    if (!Ready)
        return boxes;
    // Spacing and alignment come from the first format for all lines, even when the title is
    // empty.
    const float gap = s * Formats[0].Spacing;
    std::vector<FontMetrics> metrics;
    float h = 0.0f;
    int n = 0;
    for (size_t i = 0; i < 3; ++i) {
        const TextFormatD& f = Formats[i];
        // Empty lines are measured too, so that metrics[i] keeps matching Lines[i]; they add
        // neither height nor a gap.
        metrics.emplace_back(Lines[i], 0, f.Size, f.Bold, f.Italic, s);
        if (Lines[i].empty())
            continue;
        h += metrics.back().Ascent;
        ++n;
    }
    if (n > 1)
        h += static_cast<float>(n - 1) * gap;
    // Only ascents and gaps count towards the block's height. In a pane 200 high, two lines of
    // ascent 42 with a gap of 8 make 92, so they start 54 and 104 below the top.
    float y = pane.Min.y + (pane.GetHeight() - h) * 0.5f;
    const float xpad = 5.0f * s;
    const float alignX = Formats[0].AlignX;
    for (size_t i = 0; i < 3; ++i) {
        if (Lines[i].empty())
            continue;
        const FontMetrics& m = metrics[i];
        float x = pane.Min.x + (pane.GetWidth() - m.Width) * 0.5f;
        if (alignX < 0.2f)
            x = pane.Min.x + xpad;
        else if (alignX > 0.8f)
            x = pane.Max.x - m.Width - xpad;
        // The box starts one descent above y: with height 56 and descent 13, a line at y 54 gets a
        // box from 41 to 97.
        boxes[i] = ImRect(x, y - m.Descent, x + m.Width + 5.0f, y - m.Descent + m.Height);
        y += m.Ascent + gap;
    }
    return boxes;
}

void SummaryCard::DrawCard(const ImRect& pane, float s)
{
    if (!Ready)
        return;
    const std::vector<ImRect> boxes = LineBoxes(pane, s);
    // A line wider than the pane is cut at its edges rather than drawn over
    // the panes beside it.
    const bool clip = ImGui::GetCurrentContext() && ImGui::GetCurrentWindowRead();
    if (clip)
        ImGui::PushClipRect(pane.Min, pane.Max, true);
    for (size_t i = 0; i < 3; ++i) {
        if (Lines[i].empty())
            continue;
        const TextFormatD& f = Formats[i];
        // These arguments must stay the same as in LineBoxes, or the text is drawn in another size
        // than its box was measured for.
        const FontMetrics m(Lines[i], 0, f.Size, f.Bold, f.Italic, s);
        UILib::UIAddTextWithFontBB(boxes[i], Lines[i], f.TextColor, m.FontIndex, glm::vec2(0.0f, 0.5f), m.FontScale);
        if (f.Underline)
            UILib::UIAddTextUnderline(boxes[i], Lines[i], f.TextColor, m.FontIndex, glm::vec2(0.0f, 0.5f),
                                      m.LineWeight, m.FontScale);
    }
    if (clip)
        ImGui::PopClipRect();
}
