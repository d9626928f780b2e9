// The word-cloud drawer: font data, the frame, hover and selection, and the
// drawing of placed words in the polygon or the bitmap font.
#include "charts/wordcloud/CDR_WordCloud.h"

#include <algorithm>
#include <filesystem>

#include "app/user_AppDataIO.h"
#include "charts/base/CLO_Base.h"
#include "core/basics/StringLib.h"
#include "data/values/ByteStream.h"
#include "interaction/layer/TipManager.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"

namespace {

// Words drawn larger than this (screen pixels) use the polygon font.
constexpr float kPolygonFontAbove = 70.0f;
constexpr int kHighlightColour = 0xF0F4F9;

} // namespace

CDR_WordCloud::CDR_WordCloud(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y,
                             float& width, float& height)
    : CDR_Base(config, layout, paneId, x, y, width, height)
{
    TypeName = "CDR_WordCloud";
    // A layout of another type gives null here, just as a missing one does, and DrawWordCloud then
    // draws nothing.
    CloudLayout = layout ? dynamic_cast<CLO_WordCloud*>(layout->GetSelf()) : nullptr;
}

CDR_WordCloud::~CDR_WordCloud() = default;

void CDR_WordCloud::Init()
{
    CDR_Base::Init();
    if (AppCore::ADIO)
        LoadFontData((AppCore::ADIO->AppFolder / "Data" / "WordCloud").string());
}

void CDR_WordCloud::LoadFontData(const std::string& folder)
{
    const std::filesystem::path dir(folder);
    {
        ByteStream stream(true);
        // If the file cannot be read, the four outline lists keep what they had. After a failed
        // first load they are empty and GlyphCount is 0.
        if (stream.Read((dir / "PolyFont_Regular.bstr").string())) {
            stream.GetUInt16Vector2D("IndexList", FontData.IndexList);
            stream.GetFloatVector2D("PointList", FontData.PointList);
            stream.GetUInt16Vector2D("NIndList", FontData.NIndList);
            stream.GetFloatVector2D("NormalList", FontData.NormalList);
        }
    }
    WordCloudGlyphRects rects;
    rects.Load(dir.string());
    // The three rectangle lists are replaced whatever Load achieved, unlike the outline lists
    // above.
    FontData.LowRes = std::move(rects.LowRes);
    FontData.MedRes = std::move(rects.MedRes);
    FontData.HighRes = std::move(rects.HighRes);
}

int CDR_WordCloud::GlyphCount() const
{
    // Lists of different lengths are used only as far as every one goes.
    const UILib::UIPolyFontData& f = FontData;
    return static_cast<int>(std::min({f.IndexList.size(), f.PointList.size(), f.NIndList.size(),
                                      f.NormalList.size(), f.LowRes.size(), f.MedRes.size(), f.HighRes.size()}));
}

void CDR_WordCloud::DrawPane()
{
    DrawContentBB();
    DrawWordCloud();
    DrawTitle();
    DrawLegend();
}

void CDR_WordCloud::DrawWordCloud()
{
    // RenderText dereferences CloudLayout without a test of its own and depends on this check.
    if (!CloudLayout || CloudLayout->WordList.empty())
        return;
    const LayoutOptions& options = CloudLayout->Details.Layout;
    if (options.HasChartFill && options.ChartFill.Alpha > 0)
        UILib::UIDrawAlphaBB(ContentToGlobalSpace(ChartArea), options.ChartFill.Color, options.ChartFill.Alpha);
    // Words are placed again only when RecomputeDraw asks for it, while hover, selection and
    // drawing are handled on every call.
    if (RecomputeDraw())
        PlaceWords();
    RenderText();
}

std::string CDR_WordCloud::TipId(int32_t word) const
{
    // Setting and clearing a tip must use the same id, so both go through this method. Word 3 of
    // sheet Sales gives Sales3, and without a config the id is just the number.
    return (Config ? SheetName : std::string()) + std::to_string(word);
}

ImRect CDR_WordCloud::PlacedBox(size_t i) const
{
    const WordMap& w = PlacedWords[i];
    const float x = PlacedX[i] + ChartArea.Min.x, y = PlacedY[i] + ChartArea.Min.y;
    // Placed positions are relative to the chart area, and a vertical word swaps its ink sizes: 80
    // wide and 20 high becomes a box 20 wide and 80 high.
    const float bw = w.Vertical ? w.InkHeight : w.InkWidth, bh = w.Vertical ? w.InkWidth : w.InkHeight;
    return ContentToGlobalSpace(ImRect(x, y, x + bw, y + bh));
}

void CDR_WordCloud::RenderText()
{
    const glm::vec2 min(ChartArea.Min.x, ChartArea.Min.y);
    const bool ctrl = UILib::UILibIS && UILib::UILibIS->ctrlDown;
    // Words react to the pointer only while Ctrl is held. A press then selects whatever the hit
    // test returned for that position.
    if (ctrl && MouseValid) {
        HoveredWord = TestWordHit(GlobalToContentSpace(UILib::GetGlobalMousePos()) - min);
        if (UILib::DragStart())
            SelectedWord = HoveredWord;
    } else {
        // The tip has to be cleared before HoveredWord is reset, because its id is built from that
        // index.
        if (HoveredWord != -1)
            if (Blocks::TipManager* tips = Blocks::TIPS())
                tips->ClearTip(TipId(HoveredWord));
        HoveredWord = -1;
        // Without Ctrl, a press outside the content box drops the selection, while a press inside
        // keeps it.
        if (MouseValid && UILib::DragStart() &&
            !UILib::VecInBB(UILib::GetGlobalMousePos(), ContentToGlobalSpace(ContentBB)))
            SelectedWord = -1;
    }
    const size_t placed = PlacedWords.size();
    if (HoveredWord >= 0 && static_cast<size_t>(HoveredWord) < placed) {
        const ImRect box = PlacedBox(static_cast<size_t>(HoveredWord));
        // The fill is drawn before the words so that it lies behind the letters.
        UILib::UIDrawAlphaBB(box, kHighlightColour, 0.4f);
        // The frequency and sentiment lists are indexed by WordIndex, not by the position among
        // the placed words. An index beyond a list shows 0.
        const size_t index = static_cast<size_t>(std::max(PlacedWords[static_cast<size_t>(HoveredWord)].WordIndex, 0));
        const CLO_WordCloud& l = *CloudLayout;
        std::string text = PlacedWords[static_cast<size_t>(HoveredWord)].Word + "\nFrequency: " +
                           SLib::STR_FromNum(index < l.FreqList.size() ? l.FreqList[index] : 0.0);
        if (l.HasSentiment)
            text += "\nSentiment: " + SLib::STR_FromNum(index < l.SentList.size() ? l.SentList[index] : 0.0);
        if (Blocks::TipManager* tips = Blocks::TIPS())
            tips->SetToolTip(TipId(HoveredWord), text, {box.Min.x, box.Max.y + 1.0f}, box);
    }
    // The selection outlives a new placement, which may hold fewer words. An index past the end is
    // simply not drawn.
    const bool selected = SelectedWord >= 0 && static_cast<size_t>(SelectedWord) < placed;
    if (selected)
        UILib::UIDrawAlphaBB(PlacedBox(static_cast<size_t>(SelectedWord)), kHighlightColour, 0.4f);
    for (size_t i = 0; i < placed; ++i)
        DrawDynamicWordMap(PlacedWords[i], glm::vec2(PlacedX[i], PlacedY[i]) + min);
    // The outline comes after the words, so no letter covers it.
    if (selected)
        UILib::UIDrawAlphaBBOutline(PlacedBox(static_cast<size_t>(SelectedWord)), 0xFFFFFF, 1.5f, 1.0f);
}

void CDR_WordCloud::DrawDynamicWordMap(const WordMap& word, glm::vec2 pos)
{
    // The choice of font depends on the size on screen, so the same word can switch fonts when the
    // pane is scaled.
    const float sz = ContentToGlobalSpace(word.FontSize);
    // The polygon font steps by stored advances, so letters without one are left out.
    const size_t n = std::min(word.Word.size(), word.Advances.size());
    if (!word.Vertical) {
        const glm::vec2 origin = pos + glm::vec2(word.OffsetX, word.OffsetY);
        if (sz > kPolygonFontAbove) {
            glm::vec2 pen = ContentToGlobalSpace(origin);
            for (size_t i = 0; i < n; ++i) {
                FontData.Draw(word.Word[i], pen, sz, word.WordColor, 1.0f);
                pen.x += ContentToGlobalSpace(word.Advances[i]);
            }
            return;
        }
        SelectFont(0, sz, false, false);
        const ImRect box = ContentToGlobalSpace(ImRect(origin.x, origin.y, origin.x + word.Advance, origin.y + word.FontSize));
        UILib::UIAddTextWithFontBB(box, word.Word, word.WordColor, FontInd, {0.0f, 0.0f}, FontScale);
        return;
    }
    // Vertical words read from bottom to top, so the pen starts at the lower end and moves up.
    // With pos (100, 50), InkWidth 80, OffsetX -2 and OffsetY -5, the origin is (95, 132).
    const glm::vec2 origin(pos.x + word.OffsetY, pos.y + word.InkWidth - word.OffsetX);
    glm::vec2 pen = ContentToGlobalSpace(origin);
    if (sz > kPolygonFontAbove) {
        for (size_t i = 0; i < n; ++i) {
            FontData.DrawRotated(word.Word[i], pen, sz, word.WordColor, 1.0f);
            pen.y -= ContentToGlobalSpace(word.Advances[i]);
        }
        return;
    }
    SelectFont(0, sz, false, false);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // Without an atlas or an entry at FontInd the word is skipped, since the glyphs are taken
    // straight from that font.
    if (!atlas || FontInd >= atlas->Fonts.Size)
        return;
    const ImFont* font = atlas->Fonts[FontInd];
    const ImU32 colour = UILib::ClWithAlpha(static_cast<unsigned>(word.WordColor), 1.0f);
    ImDrawList* list = ImGui::GetWindowDrawList();
    for (const char ch : word.Word) {
        // Each byte is one character code. Going through unsigned char keeps bytes above 127 from
        // turning negative.
        const unsigned code = static_cast<unsigned char>(ch);
        const float adv =
            (static_cast<int>(code) < font->IndexAdvanceX.Size ? font->IndexAdvanceX[static_cast<int>(code)]
                                                                : font->FallbackAdvanceX) *
            FontScale;
        // The pen moves before the glyph is looked up, so a character without a glyph still leaves
        // its gap.
        pen.y -= adv;
        const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(code));
        if (!glyph)
            continue;
        // This is a quarter turn to the left: the glyph's y runs along screen x and its x runs
        // upwards. With scale 1, pen.x 50, pen.y 200 before an advance of 10, X0 1, X1 8, Y0 3 and
        // Y1 14, the quad spans 53 to 64 across and 192 to 199 down.
        const float left = pen.x + glyph->Y0 * FontScale, right = pen.x + glyph->Y1 * FontScale;
        const float top = pen.y + adv - glyph->X1 * FontScale, bottom = pen.y + adv - glyph->X0 * FontScale;
        // One quad takes six indices and four vertices, and the reservation must match exactly
        // what PrimQuadUV writes.
        list->PrimReserve(6, 4);
        // The texture corners turn with the quad: the upper left corner on screen shows the
        // glyph's upper right one, U1 and V0.
        list->PrimQuadUV(ImVec2(left, top), ImVec2(right, top), ImVec2(right, bottom), ImVec2(left, bottom),
                         ImVec2(glyph->U1, glyph->V0), ImVec2(glyph->U1, glyph->V1), ImVec2(glyph->U0, glyph->V1),
                         ImVec2(glyph->U0, glyph->V0), colour);
    }
}
