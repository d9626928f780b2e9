// Chart text: data labels of a primary text and secondary texts joined by
// separators, and text drawn and measured at the drawer's zoom.
#include "charts/base/CDR_Base.h"

#include "data/records/ChartSeries.h"

#include <algorithm>
#include <cmath>

#include "data/records/CoreChartTypes.h"
#include "ui/context/UIGeometry.h"
#include "ui/draw/UILibText.h"

namespace {

// Gives 6 percent of the font size, or 10 percent for bold, rounded to whole pixels: size 20 gives
// 1 for regular and 2 for bold.
float UnderlineThickness(float pixelSize, bool bold) { return std::round(pixelSize * (bold ? 0.1f : 0.06f)); }

} // namespace

std::string CDR_Base::GetDataLabelSep(int kind) { return ChartSeries::DataLabelSep(kind); }

// Fills label with everything DrawDataLabels needs: the joined texts, their widths and heights,
// and the fonts selected for both parts. It stores pointers to both fonts, so these must live
// until the label has been drawn. Lines, sizes and flags are reset first, which lets a label be
// measured repeatedly.
void CDR_Base::MeasureDataLabels(DataLabelsData& label, const std::string& primary, int primarySepKind,
                                 const FontOptions& primaryFont, const std::vector<std::string>& secondary,
                                 int secondarySepKind, const FontOptions& secondaryFont, bool secondaryFirst,
                                 bool zoomed)
{
    label.Primary = primary;
    label.PrimarySep = GetDataLabelSep(primarySepKind);
    label.PrimarySepNewline = label.PrimarySep == "\n";
    label.PrimaryFont = &primaryFont;
    label.Lines.clear();
    label.LineWidths.clear();
    label.PrimaryHeight = label.PrimaryWidth = 0.0f;
    label.SecondaryHeight = 0.0f;
    label.SecondarySep = GetDataLabelSep(secondarySepKind);
    label.SecondarySepNewline = label.SecondarySep == "\n";
    label.SecondaryWidth = 0.0f;
    label.SecondaryFont = &secondaryFont;
    label.TotalSize = {0.0f, 0.0f};
    label.Zoomed = zoomed;
    label.SecondaryFirst = secondaryFirst;

    // If all secondary texts are empty they count as absent: no separator is added and Lines stays
    // empty.
    const bool anySecondary =
        std::any_of(secondary.begin(), secondary.end(), [](const std::string& s) { return !s.empty(); });
    // An inline separator becomes part of the primary text, on the side facing the secondary
    // texts, so PrimaryWidth already includes it. A newline separator is not added as text; it
    // makes the two parts stack instead.
    if (anySecondary && !primary.empty() && !label.PrimarySepNewline)
        label.Primary = secondaryFirst ? label.PrimarySep + primary : primary + label.PrimarySep;

    if (!primary.empty()) {
        SelectFont(0, primaryFont.Size, primaryFont.Bold, primaryFont.Italic);
        // The font index and scale are saved for each part because the SelectFont for the
        // secondary texts overwrites FontInd and FontScale.
        label.PrimaryFontInd = FontInd;
        label.PrimaryFontScale = FontScale;
        label.PrimaryHeight = UILib::UIGetFontHeight(FontInd, FontScale);
        label.PrimaryWidth = UILib::UIGetTextWidth(label.Primary, FontInd, FontScale);
    }
    if (anySecondary) {
        SelectFont(0, secondaryFont.Size, secondaryFont.Bold, secondaryFont.Italic);
        label.SecondaryFontInd = FontInd;
        label.SecondaryFontScale = FontScale;
        if (label.SecondarySepNewline) {
            // With a newline separator each text becomes its own line. An empty one keeps its line
            // at width 0, so the lines below it do not move up. LineWidths stays parallel to
            // Lines, which DrawDataLabels relies on when indexing.
            for (const std::string& text : secondary) {
                label.Lines.push_back(text);
                label.LineWidths.push_back(text.empty() ? 0.0f : UILib::UIGetTextWidth(text, FontInd, FontScale));
                label.SecondaryWidth = std::max(label.SecondaryWidth, label.LineWidths.back());
            }
        }
        else {
            // Empty texts are held back in pending and written only when a later text follows, so
            // empty ones at the end leave no trace. With the separator ",", the texts "A", "" and
            // "B" become "A, ,B", while "", "" and "B" become " , B".
            std::string line, pending;
            for (const std::string& text : secondary) {
                if (text.empty()) {
                    if (line.empty() && pending.empty())
                        pending += " ";
                    else
                        pending += label.SecondarySep + " ";
                    continue;
                }
                line += line.empty() ? pending + text : pending + label.SecondarySep + text;
                pending.clear();
            }
            label.Lines.push_back(line);
            label.LineWidths.push_back(UILib::UIGetTextWidth(line, FontInd, FontScale));
            label.SecondaryWidth = label.LineWidths.back();
        }
        label.SecondaryHeight = UILib::UIGetFontHeight(FontInd, FontScale);
    }

    // Stacked parts take the larger width and add their heights; parts side by side add widths and
    // take the larger height. A 40 by 12 primary text over two secondary lines of height 10, the
    // wider one 60, gives 60 by 32.
    if (label.PrimarySepNewline) {
        label.TotalSize = {std::max(label.SecondaryWidth, label.PrimaryWidth),
                           float(label.Lines.size()) * label.SecondaryHeight + label.PrimaryHeight};
    }
    else {
        label.TotalSize = {label.PrimaryWidth + label.SecondaryWidth,
                           std::max(label.SecondaryHeight, label.PrimaryHeight)};
    }
    // All the measuring above is done without zoom, so the results, TotalSize included, are scaled
    // here exactly once. The saved font index and scale remain those of the plain size, which is
    // why DrawDataLabels selects fonts anew for zoomed labels.
    if (zoomed) {
        label.PrimaryHeight *= Zoom;
        label.PrimaryWidth *= Zoom;
        label.SecondaryHeight *= Zoom;
        for (float& w : label.LineWidths)
            w *= Zoom;
        label.SecondaryWidth *= Zoom;
        label.TotalSize *= Zoom;
    }
    label.HasText = !label.Primary.empty() || !label.Lines.empty();
}

// Draws a label prepared by MeasureDataLabels, with pos as the top left corner of its total box.
// The first value of align shares out spare width and the second places the lower of two parts
// that stand side by side.
void CDR_Base::DrawDataLabels(glm::vec2 pos, const DataLabelsData& label, const std::vector<float>& align,
                              bool mirror)
{
    if (align.size() < 2 || !label.HasText || !label.PrimaryFont || !label.SecondaryFont)
        return;
    // Mirroring swaps left and right: an alignment of 0.25 acts as 0.75.
    const float e = mirror ? 1.0f - align[0] : align[0];
    const float width = label.TotalSize.x;
    const bool hasLines = !label.Lines.empty();
    const float firstWidth = hasLines ? label.LineWidths.front() : 0.0f;

    auto drawPart = [&](const std::string& text, glm::vec2 at, float w, float h, const FontOptions& font, int fontInd,
                        float fontScale, bool primaryPart) {
        // Zoomed labels have global positions and go through DrawTextGlobal, which applies Zoom to
        // the font. The others are mapped by GetGlobalBB and use the font index and scale saved
        // while measuring.
        if (label.Zoomed) {
            DrawTextGlobal(text, at, {0.0f, 0.0f}, 0, font.Size, unsigned(font.Color), font.Bold, font.Italic,
                           font.Underline, 1.0f);
            return;
        }
        const ImRect box = UILib::GetGlobalBB(at.x, at.y, w, h);
        UILib::UIAddTextWithFontBB(box, text, font.Color, fontInd, {0.0f, 0.0f}, fontScale);
        if (!font.Underline)
            return;
        const float thickness = UnderlineThickness(font.Size, font.Bold);
        ImRect lineBox = box;
        std::string lineText = text;
        // The joined separator is not underlined with the primary text.
        if (primaryPart && !label.PrimarySepNewline && hasLines && !label.PrimarySep.empty() &&
            lineText.size() >= label.PrimarySep.size()) {
            const float sepWidth = UILib::UIGetTextWidth(label.PrimarySep, fontInd, fontScale);
            // Only the copy used for the underline is shortened. The separator leads the primary
            // text when the secondary part comes first, so the left edge moves in; otherwise it
            // trails and the right edge does.
            if (label.SecondaryFirst) {
                lineText.erase(0, label.PrimarySep.size());
                lineBox.Min.x += sepWidth;
            }
            else {
                lineText.erase(lineText.size() - label.PrimarySep.size());
                lineBox.Max.x -= sepWidth;
            }
        }
        UILib::UIAddTextUnderline(lineBox, lineText, font.Color, fontInd, {0.0f, 0.0f}, thickness, fontScale);
    };

    const float ph = label.PrimaryHeight, sh = label.SecondaryHeight;
    if (!label.Primary.empty()) {
        glm::vec2 d(0.0f, 0.0f);
        if (label.PrimarySepNewline) {
            // Stacked: the primary text is aligned within the total width, and lies below all the
            // lines when the secondary part comes first. Width 60, text 40 and e 0.5 put it 10 to
            // the right.
            d.x = (width - label.PrimaryWidth) * e;
            d.y = label.SecondaryFirst ? float(label.Lines.size()) * sh : 0.0f;
        }
        else if (hasLines) {
            // Side by side: the primary text and the first line are aligned as one row. With width
            // 100, a primary text of 40, a first line of 30 and e 0.5, the row starts at 15, and a
            // first line that follows the primary text starts at 55.
            d.x = (width - label.PrimaryWidth - firstWidth) * e + (label.SecondaryFirst ? firstWidth : 0.0f);
            d.y = ph < sh ? (sh - ph) * align[1] : 0.0f;
        }
        drawPart(label.Primary, pos + d, label.PrimaryWidth, ph, *label.PrimaryFont, label.PrimaryFontInd,
                 label.PrimaryFontScale, true);
    }
    if (!hasLines)
        return;
    glm::vec2 first(0.0f, 0.0f);
    if (label.PrimarySepNewline) {
        first.x = (width - firstWidth) * e;
        first.y = label.SecondaryFirst ? 0.0f : ph;
    }
    else {
        first.x = (width - label.PrimaryWidth - firstWidth) * e + (label.SecondaryFirst ? 0.0f : label.PrimaryWidth);
        // The lower part is shifted by its share of the height difference: heights of 14 and 10
        // with an alignment of 1 give 4. The primary text does the same when it is the lower one.
        first.y = sh < ph ? (ph - sh) * align[1] : 0.0f;
    }
    drawPart(label.Lines.front(), pos + first, firstWidth, sh, *label.SecondaryFont, label.SecondaryFontInd,
             label.SecondaryFontScale, false);
    // Joined secondary texts form a single line, which has just been drawn.
    if (!label.SecondarySepNewline)
        return;
    for (size_t i = 1; i < label.Lines.size(); ++i) {
        // Later lines are aligned on their own within the total width, each one secondary line
        // height below the one before it.
        const glm::vec2 d((width - label.LineWidths[i]) * e, float(i) * sh + first.y);
        drawPart(label.Lines[i], pos + d, label.LineWidths[i], sh, *label.SecondaryFont, label.SecondaryFontInd,
                 label.SecondaryFontScale, false);
    }
}

// Takes pos as the top left corner and builds a box of exactly the text's size, so align has no
// spare room to distribute. The size is given without zoom here and in the functions below;
// passing a zoomed one would scale it twice.
void CDR_Base::DrawTextGlobal(const std::string& text, glm::vec2 pos, glm::vec2 align, int face, float size,
                              unsigned color, bool bold, bool italic, bool underline, float alpha)
{
    SelectFont(face, size * Zoom, bold, italic);
    const glm::vec2 dim = UILib::UIGetTextDim(text, FontInd, FontScale);
    DrawTextGlobal(text, ImRect(pos.x, pos.y, pos.x + dim.x, pos.y + dim.y), align, face, size, color, bold, italic,
                   underline, alpha);
}

void CDR_Base::DrawTextGlobal(const std::string& text, const ImRect& box, glm::vec2 align, int face, float size,
                              unsigned color, bool bold, bool italic, bool underline, float alpha)
{
    // The font is selected again although the overload above has just done so, because this
    // function is also called directly with a box.
    SelectFont(face, size * Zoom, bold, italic);
    UILib::UIAddAlphaTextWithFontBB(box, text, int(color), alpha, FontInd, align, FontScale);
    if (underline)
        UILib::UIAddAlphaTextUnderline(box, text, int(color), alpha, FontInd, align,
                                       UnderlineThickness(size * Zoom, bold), FontScale);
}

// The box is given unrotated, and the text is turned about pivot as it is drawn. The underline
// gets the same pivot and angle, which keeps it attached to the text.
void CDR_Base::DrawTextGlobalAngled(const std::string& text, const ImRect& box, glm::vec2 align, int face,
                                    float size, unsigned color, bool bold, bool italic, bool underline,
                                    glm::vec2 pivot, float angle)
{
    SelectFont(face, size * Zoom, bold, italic);
    UILib::UIAddTextWithFontBBAngle(box, text, int(color), FontInd, align, FontScale, pivot, angle);
    if (underline)
        UILib::UIAddTextUnderlineAngled(box, text, int(color), FontInd, align, UnderlineThickness(size * Zoom, bold),
                                        FontScale, pivot, angle);
}

// Turns the text about the centre of its box, so the middle stays in place at any angle.
void CDR_Base::DrawTextGlobalAngled(const std::string& text, const ImRect& box, glm::vec2 align, int face,
                                    float size, unsigned color, bool bold, bool italic, bool underline, float angle)
{
    const glm::vec2 pivot(box.GetCenter().x, box.GetCenter().y);
    DrawTextGlobalAngled(text, box, align, face, size, color, bold, italic, underline, pivot, angle);
}

// The box is measured from the unrotated text at the current zoom, with pos as its top left corner
// before the turn.
void CDR_Base::DrawTextGlobalAngled(const std::string& text, glm::vec2 pos, glm::vec2 align, int face, float size,
                                    unsigned color, bool bold, bool italic, bool underline, glm::vec2 pivot,
                                    float angle)
{
    const glm::vec2 dim = GetTextDimGlobal(text, face, size, bold, italic);
    DrawTextGlobalAngled(text, ImRect(pos.x, pos.y, pos.x + dim.x, pos.y + dim.y), align, face, size, color, bold,
                         italic, underline, pivot, angle);
}

// The turn is about the centre of the measured text, not about pos, so the corner at pos moves
// with the angle.
void CDR_Base::DrawTextGlobalAngled(const std::string& text, glm::vec2 pos, glm::vec2 align, int face, float size,
                                    unsigned color, bool bold, bool italic, bool underline, float angle)
{
    const glm::vec2 dim = GetTextDimGlobal(text, face, size, bold, italic);
    DrawTextGlobalAngled(text, ImRect(pos.x, pos.y, pos.x + dim.x, pos.y + dim.y), align, face, size, color, bold,
                         italic, underline, angle);
}

float CDR_Base::GetTextWidthGlobal(const std::string& text, int face, float size, bool bold, bool italic)
{
    return GetTextDimGlobal(text, face, size, bold, italic).x;
}

float CDR_Base::GetTextHeightGlobal(const std::string& text, int face, float size, bool bold, bool italic)
{
    return GetTextDimGlobal(text, face, size, bold, italic).y;
}

// Measures at the current zoom, so the result changes with Zoom and should not be cached across
// zoom changes. It also leaves FontInd and FontScale set to this font; code that still needs
// another font must select it again afterwards.
glm::vec2 CDR_Base::GetTextDimGlobal(const std::string& text, int face, float size, bool bold, bool italic)
{
    SelectFont(face, size * Zoom, bold, italic);
    return UILib::UIGetTextDim(text, FontInd, FontScale);
}

// Depends on the font alone, not on a text, and is scaled by Zoom like the measurements above.
float CDR_Base::GetFontHeightGlobal(int face, float size, bool bold, bool italic)
{
    SelectFont(face, size * Zoom, bold, italic);
    return UILib::UIGetFontHeight(FontInd, FontScale);
}
