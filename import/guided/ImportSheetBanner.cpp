// The guided import's banner (title, stage chevrons, forward and cancel
// buttons) and its two full screens: choosing the source and the completed
// upload.
#include "import/guided/TUI_ImportSheet.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "core/system/ch_FileSystem.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/Block_NFD.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/project/SheetManager.h"
#include "ui/widgets/UIButtons.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"
#include "ui/text/UITextMap.h"

namespace AppCore {

namespace {

namespace fs = std::filesystem;

// Draws the banner and the two full screens anew on each call and turns clicks there into stage
// changes. DrawBanner lays its parts out from left to right, with x carrying the right edge of the
// last chevron, and reads the load, diagnostic, conversion and upload states to decide what shows
// and what reacts. Stage changes go through SetStage, and closing the import is queued as a main
// job. DrawIngest stores m_sourcePath before it asks for the Preview stage.
constexpr int kBannerBlue = 0x118BF4, kBannerBlueHover = 0x70B9F8, kBannerGrey = 0xACACAC,
              kBannerGreyHover = 0xCDCDCD, kBannerTitle = 0x6D6D6D, kScreenText = 0xABABAB;

// The bold family-0 font at a pixel size: its index and scale.
std::pair<int, float> BannerFont(float pixels)
{
    int font = 0;
    float scale = 1.0f;
    Blocks::GetFontIndAndScale(0, pixels, true, false, font, scale);
    return {ImportSheet::SafeFont(font), scale};
}

// The scale at which a note wrapped into width lines fits the banner's
// height: the banner's own scale when it already does, else smaller by steps
// (to 40% of it at most). Word wrapping leaves the ends of lines empty, which
// the slack allows for.
float NoteScale(const std::string& note, int font, float scale, float width, float height)
{
    constexpr float kWrapSlack = 0.8f, kSmallest = 0.4f;
    const float lineHeight = UILib::UIGetFontHeight(font, scale);
    // Both values are divisors below, so a pane with no room for the note keeps the banner's own
    // scale.
    if (width <= 0 || lineHeight <= 0)
        return scale;
    // Past the width whose lines overflow the banner at the smallest scale,
    // every note takes the smallest: a longer one (a reason of megabytes from
    // the server) is measured no further.
    const float widest = height * kWrapSlack * width / (kSmallest * kSmallest * lineHeight) + width;
    const float noteWidth = UILib::UIGetTextWidthUpTo(note, font, scale, widest);
    if (noteWidth <= 0)
        return scale;
    float fit = 1.0f;
    // A smaller scale shortens the text and lowers its lines at once, so both factors carry fit.
    // Take a note 1000 wide, width 500, line height 14 and height 30: at 1.0 it needs 3 lines, 42
    // high; at 0.81 still 3 lines, 34 high; at 0.729 it needs 2 lines, about 20 high, and the loop
    // ends.
    while (fit > kSmallest && std::ceil(fit * noteWidth / (kWrapSlack * width)) * fit * lineHeight > height)
        fit *= 0.9f;
    return scale * fit;
}

bool BannerClickOK(int weight)
{
    // Without a focus manager the answer is no, so the banner is drawn but its chevrons and
    // buttons do not react.
    const Blocks::FocusManager* focus = Blocks::FM();
    return focus && focus->ClickOK(weight);
}

// A centred rounded button of the Ingest and completion screens; true when
// the left button went down on it this frame.
bool ScreenButton(const ImRect& box, const std::string& label, int font, float scale)
{
    const bool hovered = UILib::VecInBB(UILib::GetGlobalMousePos(), box);
    UILib::UIDrawAlphaRoundBB(box, kBannerBlue, hovered ? 0.8f : 1.0f, 4);
    UILib::UIAddTextWithFontBB(box, label, 0xFFFFFF, font, {0.5f, 0.5f}, scale);
    return hovered && UILib::DragStart();
}

} // namespace

int ImportSheet::SafeFont(int font)
{
    // An index outside the loaded fonts becomes 0, so a missing font changes the look of a text
    // and does not index past the font list.
    return font >= 0 && font < ImGui::GetIO().Fonts->Fonts.Size ? font : 0;
}

namespace {

// The notices that are set, one after the other.
std::string JoinNotices(std::initializer_list<const std::string*> notices)
{
    std::string text;
    // The notices come as pointers because an initializer_list of strings would copy them on each
    // call. An unset notice adds neither text nor a space.
    for (const std::string* notice : notices)
        if (!notice->empty())
            text += (text.empty() ? "" : " ") + *notice;
    return text;
}

} // namespace

std::string ImportSheet::PreviewNotices() const { return JoinNotices({&m_columnsNotice, &m_breaksNotice}); }

std::string ImportSheet::ReviewNotices() const
{
    return JoinNotices({&m_columnsNotice, &m_breaksNotice, &m_unreadNotice, &m_mediaNotice});
}

void ImportSheet::DrawBanner()
{
    const auto [titleFont, titleScale] = BannerFont(m_bannerHeight);
    const float titleW = UILib::UIGetTextWidth("GUIDED IMPORT", titleFont, titleScale) + 20;
    const ImRect title = UILib::GetBB(m_bannerRect.Min.x, m_bannerRect.Min.y, titleW, m_bannerHeight);
    UILib::UIDrawBB(title, kBannerTitle);
    UILib::UIAddTextWithFontBB(title, "GUIDED IMPORT", 0xFFFFFF, titleFont, {0.5f, 0.45f}, titleScale);

    const auto [font, scale] = BannerFont(0.8f * m_bannerHeight);
    const float half = 0.5f * m_bannerHeight;
    bool chevronsOff = m_busy || !BannerClickOK(10);
    // Once the upload is complete there is no way back to an earlier stage.
    if (m_stage == ImportStage::Upload && m_uploadState == 2)
        chevronsOff = true;
    float x = title.Max.x, y = title.Min.y;
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    // Only the stages up to the current one get a chevron. The second bound keeps a stage without
    // a name from being looked up.
    for (int i = 0; i <= int(m_stage) && i < int(m_stageNames.size()); ++i) {
        const float w = UILib::UIGetTextWidth(m_stageNames[size_t(i)], font, scale) + 2 * half;
        const ImRect box = UILib::GetBB(x + 2, y, w, m_bannerHeight);
        const float notch = i == 0 ? 0.0f : -half;
        float alpha = 1.0f;
        bool goBack = false;
        // The same notch and half go into the hit test and the drawing, so the area that reacts is
        // the shape on screen. The current stage's own chevron does not react.
        if (i != int(m_stage) && !chevronsOff && UILib::VecInChevron(mouse, box, notch, half)) {
            alpha = 0.6f;
            goBack = UILib::DragStart();
        }
        UILib::UIAddChevron(box, i == int(m_stage) ? kBannerBlue : kBannerGrey, alpha, notch, half);
        ImRect text = box;
        // Chevrons after the first have a notch on the left, so their label is centred in what
        // remains.
        if (i > 0)
            text.Min.x += half;
        UILib::UIAddTextWithFontBB(text, m_stageNames[size_t(i)], 0xFFFFFF, font, {0.5f, 0.4f}, scale);
        x = box.Max.x;
        y = box.Min.y;
        // SetStage changes m_stage, which the loop's condition and the highlight read, so the loop
        // stops here. The code below then works with the new stage.
        if (goBack) {
            SetStage(ImportStage(i));
            break;
        }
    }

    const bool buttonsOff = m_busy || !BannerClickOK(10);
    // An inverted rectangle contains no point. It replaces the one of an earlier frame, so nothing
    // can hit a forward button that is not drawn now.
    m_forwardRect = ImRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    const size_t current = size_t(m_stage);
    // The button needs the current stage to be done and no load, diagnostic or conversion to be
    // running, as state 1 means for each of them.
    if (current < m_stageDone.size() && m_stageDone[current] && m_loadState != 1 && m_diagnosticState != 1 &&
        m_convertState != 1) {
        const char* label = m_stage == ImportStage::Review   ? "UPLOAD"
                            : m_stage == ImportStage::Upload ? "FINISH"
                                                             : "NEXT";
        const ImRect forward = UILib::GetBB(x + 30, y + (m_bannerHeight - 20) / 2, 70, 20);
        m_forwardRect = forward;
        if (UILib::UIAddButtonRoundRect(forward, label,
                                        {0xFFFFFF, kBannerBlue, kBannerBlue, kBannerBlueHover, kBannerBlueHover}, 3, 0,
                                        buttonsOff))
            SetStage(ImportStage(int(m_stage) + 1));
    }
    // Beside the forward button: why the last upload failed, how far the
    // one under way has come, or which columns of a too wide source are left
    // out, which rows could not be read whole and which pictures of the
    // conversion are missing.
    const bool failed = m_stage == ImportStage::Review && !m_uploadFailure.empty();
    const bool uploading = m_stage == ImportStage::Upload && m_uploadState == 1 && !m_uploadProgress.empty();
    // A failure text takes the place of the notices in Review, and progress text does so in
    // Upload. After a completed upload no notices show.
    const bool reviewing = (m_stage == ImportStage::Review && !failed) ||
                           (m_stage == ImportStage::Upload && m_uploadState != 2 && !uploading);
    const std::string notices = reviewing                          ? ReviewNotices()
                                : m_stage == ImportStage::Preview ? PreviewNotices()
                                                                  : std::string();
    if (failed || uploading || !notices.empty()) {
        const auto [noteFont, bannerScale] = BannerFont(0.45f * m_bannerHeight);
        // The 115 covers the forward button's gap of 30, its width of 70 and 15 more, and is kept
        // free even when the button is absent. The 100 on the right clears the cancel button,
        // which starts 90 from the edge. A narrow banner gives width 0, not a negative one.
        const float left = x + 115, right = m_bannerRect.Max.x - 100, width = std::max(0.0f, right - left);
        m_uploadFailureRect = UILib::GetBB(left, y, width, m_bannerHeight);
        const std::string& note = failed ? m_uploadFailure : uploading ? m_uploadProgress : notices;
        const float noteScale = NoteScale(note, noteFont, bannerScale, width, m_bannerHeight);
        UILib::UITextAlignedG(left, y, width, m_bannerHeight, note, uploading ? kBannerTitle : kImportReasonColour,
                              noteFont, {0.0f, 0.5f}, UILib::UITextWrapWord, false, noteScale);
    }
    // After a completed upload there is nothing to cancel; the Finish button of DrawComplete
    // closes the import.
    if (m_stage == ImportStage::Upload && m_uploadState == 2)
        return;
    const ImRect cancel =
        UILib::GetBB(m_bannerRect.Max.x - 90, m_bannerRect.Min.y + (m_bannerHeight - 20) / 2, 70, 20);
    // The button call stands before the TPOOL test so that the button is drawn even without a
    // pool. The close is queued as a main job because this code is still in the middle of drawing
    // the pane that would be closed.
    if (UILib::UIAddButtonRoundRect(cancel, "CANCEL",
                                    {0xFFFFFF, kBannerGrey, kBannerGrey, kBannerGreyHover, kBannerGreyHover}, 3, 0,
                                    buttonsOff) &&
        TPOOL)
        TPOOL->PushMainJob(&ImportSheet::CloseGuidedImport);
}

void ImportSheet::DrawIngest()
{
    // Static, so the last path chosen in a dialog is where the next one starts, even for another
    // pane. A dropped path does not change it.
    static std::string defaultPath;
    const bool folder = m_importType == ImportType::Folder;
    const auto [fontA, scaleA] = BannerFont(30);
    const auto [fontB, scaleB] = BannerFont(26);
    const std::string line1 = folder ? "Drag and Drop a Folder Here" : "Drag and Drop File Here";
    const std::string label = folder ? "Select Folder" : "Browse File";
    const float w1 = UILib::UIGetTextWidth(line1, fontA, scaleA) + 10;
    const float w2 = UILib::UIGetTextWidth(label, fontB, scaleB) + 25;
    const float h2 = UILib::UIGetFontHeight(fontB, scaleB) + 15;
    // The 165 is three rows of 55: the prompt, the word "or" and the button. The block is centred
    // as a whole, and the button's centre lies 110 + 27.5 below its top.
    const ImRect row1 = UILib::GetBB(posX + (SheetRect.GetWidth() - w1) / 2, posY + (SheetRect.GetHeight() - 165) / 2,
                                     w1, 55);
    UILib::UIAddTextWithFontBB(row1, line1, kScreenText, fontA, {0.5f, 0.5f}, scaleA);
    UILib::UIAddTextWithFontBB(UILib::GetBB(row1.Min.x, row1.Min.y + 55, w1, 55), "or", kScreenText, fontA,
                               {0.5f, 0.5f}, scaleA);
    const float cx = row1.GetCenter().x, cy = row1.Min.y + 110 + 27.5f;
    const ImRect button = UILib::GetBB(cx - w2 / 2, cy - h2 / 2, w2, h2);
    if (ScreenButton(button, label, fontB, scaleB)) {
        if (defaultPath.empty()) {
            const Blocks::SheetManager* sheets = Blocks::SMGR();
            defaultPath = sheets ? FSFormattedPath(sheets->WorkFolder()) : std::string();
        }
        const std::string chosen =
            folder ? Blocks::DrawPickFolderDialog(defaultPath) : Blocks::DrawOpenFileDialog("csv,tsv,txt", defaultPath);
        // An empty path means nothing was chosen; the stage and the remembered path then stay as
        // they are.
        if (!chosen.empty()) {
            m_sourcePath = chosen;
            defaultPath = chosen;
            SetStage(ImportStage::Preview);
        }
        // SetStage may already have left this stage, so the rest of the screen is not drawn in
        // this frame.
        return;
    }
    // A source that could not be read leaves the user here: say so and why,
    // as the status strip under this pane does.
    if (m_loadState == 3) {
        const auto [fontC, scaleC] = BannerFont(18);
        UILib::UITextAlignedG(posX + 20, button.Max.y + 25, SheetRect.GetWidth() - 40, 60, LoadFailedText(),
                              kImportReasonColour, fontC, {0.5f, 0.0f}, UILib::UITextWrapWord, false, scaleC);
    }
    if (!UILib::UILibIS || UILib::UILibIS->droppedPath.empty())
        return;
    const std::string dropped = UILib::UILibIS->droppedPath;
    // Cleared before the path is tested, so a drop of the wrong kind is refused once and not
    // looked at again in the next frame.
    UILib::UILibIS->droppedPath.clear();
    std::error_code ec;
    // The overloads with an error code do not throw; a path that is gone or cannot be read simply
    // gives false.
    const bool accepted = folder ? fs::is_directory(dropped, ec) : fs::is_regular_file(dropped, ec);
    if (accepted) {
        m_sourcePath = FSFormattedPath(fs::path(dropped));
        SetStage(ImportStage::Preview);
    }
}

void ImportSheet::DrawComplete()
{
    const auto [fontA, scaleA] = BannerFont(30);
    const auto [fontB, scaleB] = BannerFont(26);
    const float w1 = UILib::UIGetTextWidth("Upload Complete", fontA, scaleA) + 10;
    const float w2 = UILib::UIGetTextWidth("Finish", fontB, scaleB) + 25;
    const float h2 = UILib::UIGetFontHeight(fontB, scaleB) + 15;
    // Here the centred block is two rows of 55, hence 110.
    const ImRect row1 = UILib::GetBB(posX + (SheetRect.GetWidth() - w1) / 2, posY + (SheetRect.GetHeight() - 110) / 2,
                                     w1, 55);
    UILib::UIAddTextWithFontBB(row1, "Upload Complete", kScreenText, fontA, {0.5f, 0.5f}, scaleA);
    const float cx = row1.GetCenter().x, cy = row1.Min.y + 55 + 27.5f;
    if (ScreenButton(UILib::GetBB(cx - w2 / 2, cy - h2 / 2, w2, h2), "Finish", fontB, scaleB) && TPOOL)
        TPOOL->PushMainJob(&ImportSheet::CloseGuidedImport);
}

} // namespace AppCore
