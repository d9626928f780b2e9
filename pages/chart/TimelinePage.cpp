/*
 * Drives the strip along which a chart's animation is stepped, scrubbed and played. A data object
 * binds the page to one sheet's chart layout and its stored animation options, and the form's
 * inputs and flags write into that object. A draw handles at most one input, and most cursor
 * changes go through one helper that brings the text, the stored frame and the chart into step.
 * When the sheet's chart is replaced or another chart is selected, the data and form are torn down
 * and built again, because they hold raw pointers into the old ones.
 */
#include "pages/chart/TimelinePage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "app/user_AppDataIO.h"
#include "charts/base/CLO_Base.h"
#include "core/basics/AppMessage.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormSliders.h"
#include "ui/text/UITextKeys.h"

namespace Blocks {

namespace {

const char* const kTimelinePage = "Timeline";
const char* const kTimelineFocus = "AnimationPPG";
const char* const kTimelinePoll = "AnimationPPG_Play";
// Absorbs floating-point error where a computed position should lie exactly on a tick or on a
// period boundary.
constexpr double kTimelineStepTolerance = 1e-5;
// A frame number must fit an unsigned 64-bit count.
constexpr double kTimelineFrameLimit = 18446744073709551616.0;

// The cast is unchecked, so the item must come from AddLabeledTextInput, as both stored inputs do.
UILib::UIFormLabeledTextInput* TimelineInput(UILib::UIFormItem* item)
{
    return static_cast<UILib::UIFormLabeledTextInput*>(item);
}

// Optional sign, digits and at most one point, with at least one digit; a
// number past a double or past a frame count is no number here.
bool ReadTimelineNumber(const std::string& text, double& value)
{
    // Skips one leading sign. An empty text, a lone sign or a lone point ends with no digit seen
    // and is refused.
    size_t i = text.empty() ? 0 : (text[0] == '-' || text[0] == '+') ? 1 : 0;
    bool digit = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    if (!digit)
        return false;
    // The scan above has already ruled out exponents, hex, "inf" and "nan", which strtod would
    // otherwise accept.
    const double v = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(v) || std::fabs(v) >= kTimelineFrameLimit)
        return false;
    // Written only on success, so a refused text leaves the caller's number untouched.
    value = v;
    return true;
}

// Pads but never cuts: 7 gives "07", while 120 stays "120", so hours may run past two digits.
std::string PadTwo(uint64_t n)
{
    std::string s = std::to_string(n);
    return s.size() < 2 ? std::string(2 - s.size(), '0') + s : s;
}

// One flag in the shared pop-up data, handed out by reference. Each draw of the page clears it,
// and dragging or playing sets it again.
bool& TimelineActive() { return PopUpData().animationRunning; }

void SaveTimelineChart(AnimationPPGData& d)
{
    if (d.Layout)
        d.Layout->SaveChart(false);
}

// The cursor moved to position: the input, the stored frame and the chart follow.
void MoveTimelineTo(AnimationPPGData& d, double position)
{
    // The timeline must hold the new value before UpdateTSIndex runs, since that reads the
    // position back from it. Timeline and Options must both be set here.
    d.Timeline->timeline.value = position;
    d.CurrentText = d.Label(position);
    // Converting a negative double to an unsigned integer is undefined, hence the floor at 0. A
    // fraction is dropped in the stored frame only: at 12.7 the cursor stays there and 12 is
    // stored.
    d.Options->CurrentFrame = uint64_t(std::max(0.0, position));
    d.UpdateTSIndex(false);
}

// Moves to the neighbouring major tick. With a step of 10 and the cursor at 23, forward gives
// floor(2.3) + 1 = 3, so 30, and back gives ceil(2.3) - 1 = 2, so 20. A step of 0, as set for a
// chart without periods, leaves the cursor in place.
void StepToTick(AnimationPPGData& d, bool forward)
{
    const double p = d.Position();
    const double m = d.Timeline->timeline.majorStep;
    double next = p;
    if (m > 0.0) {
        const double q = forward ? std::floor(p / m) : std::ceil(p / m);
        next = (forward ? q + 1 : q - 1) * m;
        // A cursor a hair off a tick would seem not to move. From 29.999999 with a step of 10 the
        // first result is 30, too close to count, so the step goes on to 40.
        if (std::fabs(next - p) < kTimelineStepTolerance)
            next = (forward ? q + 2 : q - 2) * m;
    }
    next = std::clamp(next, d.Start(), d.End());
    MoveTimelineTo(d, next);
    SaveTimelineChart(d);
}

// True when an arrow key may move the cursor: the page is on top, its sheet is the selected one
// and no input has the focus. Direction -1 is refused here because the caller takes 0 as forward
// and anything else as back.
bool ArrowKeysFor(PropertyPage& page)
{
    PPGManager* manager = PPGM();
    FocusManager* focus = FM();
    SheetManager* sheets = SMGR();
    if (!manager || !focus || !sheets || !manager->IsTop(page.index) || page.stringValues.empty())
        return false;
    if (sheets->GetSelectedPane()[0] != page.stringValues[0] || focus->HasInputFocus() ||
        !focus->PPGClickOK(page.index, 10))
        return false;
    const int key = UILib::GetKeyDown();
    return (key == 262 || key == 263) && UILib::UIGetKeyDirection() != -1;
}

void StyleTimelineLabel(UILib::UIFormLabeledItem& row)
{
    row.label.marginRightText = "5";
    row.label.align = {0.0f, 0.45f};
    row.item->marginTopText = row.item->marginBottomText = "2";
}

} // namespace

// ---- The data object ----

AnimationPPGData::AnimationPPGData(const std::string& sheetName)
{
    // A missing pane makes Layout null, and that makes Options null, so later code can test
    // Options alone. Options points inside the layout and is valid no longer than the layout is.
    ChartPane = AppCore::ChartSheet::GetChartSheetPtr(sheetName, false);
    Layout = ChartPane ? ChartPane->Layout.get() : nullptr;
    Options = Layout ? &Layout->Details.Animation : nullptr;
    SavedSmooth = Options && Options->Smooth;
    SavedMode = Options ? Options->Mode : 0;
}

int AnimationPPGData::Mode() const { return Options ? Options->Mode : 0; }
long AnimationPPGData::Periods() const { return Layout ? long(Layout->TSCount) : 0; }
double AnimationPPGData::Start() const { return Timeline ? Timeline->timeline.rangeStart : 0.0; }
double AnimationPPGData::End() const { return Timeline ? Timeline->timeline.rangeEnd : 0.0; }
double AnimationPPGData::Position() const { return Timeline ? Timeline->timeline.value : 0.0; }

// With a timeline the text comes from the function that SyncTSMode installed for the current mode,
// so the same position reads as a frame, a time or a period.
std::string AnimationPPGData::Label(double position) const
{
    if (Timeline)
        return Timeline->timeline.LabelFunc(position);
    return FrameLabelFunc(position);
}

std::string AnimationPPGData::FrameLabelFunc(double position) const { return SLib::STR_FromNum(position, 0); }

std::string AnimationPPGData::TimeLabelFunc(double position) const
{
    // Whole seconds only, and hours appear only from 3600 on. At 24 frames a second, position
    // 90000 is 3750 s: "01:" is split off, 150 s remain, and the label is "01:02:30".
    const uint64_t fps = Options ? Options->FPS : 0;
    // Without a frame rate no time passes.
    uint64_t s = fps == 0 || !(position > 0.0) ? 0 : uint64_t(std::min(position, kTimelineFrameLimit - 1)) / fps;
    std::string out;
    if (s >= 3600) {
        out = PadTwo(s / 3600) + ":";
        s %= 3600;
    }
    return out + PadTwo(s / 60) + ":" + PadTwo(s % 60);
}

// Maps the position's share of the duration to a period counted from 0. With 12 periods over 240
// frames, position 50 gives 2.5 and so period 2.
std::string AnimationPPGData::DataLabelFunc(double position) const
{
    const long n = Periods();
    const double end = End();
    const double t = end > 0.0 && n > 0 ? std::max(0.0, position) / end * double(n) : 0.0;
    const double r = std::round(t);
    // Truncates, except just below a whole number: 4.999999 counts as period 5, not 4, while 4.6
    // stays 4. This undoes the rounding error of a position that was itself computed from a
    // period.
    long i = r > t && r - t < kTimelineStepTolerance ? long(r) : long(t);
    // At the very end t equals n, one past the last period, so it is pulled back to n - 1. Without
    // periods the index is 0.
    i = std::clamp(i, 0L, std::max(0L, n - 1));
    std::string text = Layout ? Layout->GetTSValueString(i, true) : std::string();
    return text.empty() ? std::to_string(i) : text;
}

// Picks major and minor tick steps for about one major tick per 50 units of width. Width 1000 and
// range 500 give k = 20 and d = 25; the first row not below 25 is 30, with minor steps of 6.
std::pair<double, double> AnimationPPGData::GetDivs(float width, double range)
{
    const long k = std::max(1L, long(width / 50.0f));
    const double d = std::round(range / double(k));
    static const double rows[][3] = {{1, 1, 0.2},     {2, 2, 0.5},     {5, 5, 1},       {10, 10, 2},
                                     {20, 20, 4},     {30, 30, 6},     {40, 40, 8},     {50, 50, 10},
                                     {60, 60, 12},    {100, 100, 20},  {1000, 1000, 200}};
    for (const auto& row : rows)
        if (d <= row[0])
            return {row[1], row[2]};
    // Past the table the step is the power of ten at or below d: 2500 gives 1000 and 200. d is
    // above 1000 here, so the logarithm is never taken of 0.
    const double p = std::pow(10.0, std::floor(std::log10(d)));
    return {p, p / 5.0};
}

// Shows the frame due now, worked out from the clock rather than added up tick by tick, so a slow
// draw skips frames instead of slowing playback. At 30 frames a second, 2.5 s after starting at
// 100, it is frame 175.
void AnimationPPGData::PlaybackTick()
{
    using namespace std::chrono;
    const double elapsed =
        double(duration_cast<nanoseconds>(system_clock::now() - PlayStartTime).count()) / 1e9;
    // Truncated to a whole frame before it is compared with the end, so the
    // last frame is shown before playback stops.
    const double reached = std::floor(double(Options->FPS) * elapsed + PlayStartPos);
    if (reached > End()) {
        // Where playback began, unless the duration was cut below it meanwhile.
        MoveTimelineTo(*this, std::clamp(PlayStartPos, Start(), std::max(Start(), End())));
        Playing = false;
        // Must follow MoveTimelineTo, which sets AnimProgress to the cursor's share when the chart
        // has no time series and would overwrite this.
        Layout->AnimProgress = 1.0f;
        if (TPOOL)
            TPOOL->AddMsg({"PM", "SetPoll", {kTimelinePoll, "false"}});
        return;
    }
    const uint64_t frame = uint64_t(std::max(0.0, reached));
    // Several draws can fall within one frame; the chart is updated only when the frame changes.
    // Ticks do not save the chart.
    if (frame == PlayFrame)
        return;
    PlayFrame = frame;
    MoveTimelineTo(*this, double(frame));
    TimelineActive() = true;
}

void AnimationPPGData::CommitDuration(float width)
{
    UILib::UIDataTimeline& t = Timeline->timeline;
    // Writes rangeEnd itself through the reference, or leaves it and restores the text. It has to
    // come first: the tick steps, the stored frame count and the cursor's limit below are all
    // taken from the result.
    ValidateInput(DurationText, t.rangeEnd);
    SyncTSDiv(width);
    Options->Frames = uint64_t(t.rangeEnd);
    // A cursor past a shortened end moves onto it, and the chart shows the
    // cursor's share of the new duration.
    MoveTimelineTo(*this, std::min(t.value, t.rangeEnd));
    SaveTimelineChart(*this);
}

// Chooses tick steps, in frames, for the mode and width. An unknown mode keeps the steps it had.
void AnimationPPGData::SyncTSDiv(float width)
{
    if (!Timeline || !Options)
        return;
    UILib::UIDataTimeline& t = Timeline->timeline;
    std::pair<double, double> steps;
    switch (Mode()) {
    case 0:
        steps = GetDivs(width, t.rangeEnd - t.rangeStart);
        break;
    case 1:
        if (Options->FPS == 0) {
            steps = GetDivs(width, 0.0); // every label reads 00:00: a fixed ruler
        } else {
            // Steps are picked in seconds, then turned into frames so ticks fall on round times.
            // At 24 frames a second, 2400 frames on width 1000 are 100 s: steps of 5 s and 1 s, or
            // 120 and 24 frames.
            steps = GetDivs(width, (t.rangeEnd - t.rangeStart) / double(Options->FPS));
            steps.first *= double(Options->FPS);
            steps.second *= double(Options->FPS);
        }
        break;
    case 2:
        // Zero steps mean no ticks to aim at, and StepToTick then stays where it is.
        steps = Periods() > 0 ? GetDivs(width, t.rangeEnd) : std::pair<double, double>{0.0, 0.0};
        break;
    default:
        return;
    }
    t.majorStep = steps.first;
    t.minorStep = steps.second;
}

void AnimationPPGData::SyncTSMode()
{
    if (!CurrentInput || !DurationInput || !Timeline)
        return;
    UILib::UIFormLabeledTextInput* duration = TimelineInput(DurationInput);
    UILib::UIFormLabeledTextInput* current = TimelineInput(CurrentInput);
    const int mode = Mode();
    static const char* const durationLabels[] = {"Duration:", "Duration:", "Nb Periods:"};
    static const char* const currentLabels[] = {"Frame:", "Time:", "Current:"};
    // The mode indexes the tables, so a value outside them must not get in here.
    if (mode >= 0 && mode <= 2) {
        duration->label.text = durationLabels[mode];
        current->label.text = currentLabels[mode];
        duration->inner.widthText = current->inner.widthText = "60";
        // The number of periods belongs to the chart's data and cannot be typed.
        duration->inner.locked = mode == 2;
        using Func = std::string (AnimationPPGData::*)(double) const;
        static const Func funcs[] = {&AnimationPPGData::FrameLabelFunc, &AnimationPPGData::TimeLabelFunc,
                                     &AnimationPPGData::DataLabelFunc};
        const Func func = funcs[mode];
        // The function captures this and is stored in the form's timeline, so the form must not
        // outlive the data object. ExitAnimationPPG deletes the form first.
        Timeline->timeline.LabelFunc = [this, func](double position) { return (this->*func)(position); };
    }
    // Both texts are rebuilt after the new label function is in place; earlier they would still
    // read in the old mode's units.
    CurrentText = Label(Position());
    DurationText = Label(End());
}

// Passes the cursor's share of the duration to the chart. Without a time series it becomes
// AnimProgress; with one it is split into a period and the way to the next: 12 periods, 240 frames
// and position 50 give index 2 and fraction 0.5. A zero duration counts as share 0.
void AnimationPPGData::UpdateTSIndex(bool force)
{
    if (!Layout || !Options)
        return;
    const double end = End();
    const double f = end > 0.0 ? Position() / end : 0.0;
    if (!Options->HasTimeSeries) {
        Layout->AnimProgress = float(f);
        return;
    }
    const double t = double(Periods()) * f;
    if (ChartPane)
        ChartPane->UpdateTimeSeriesIndex(long(t), float(t - std::floor(t)), force);
}

// Reads text in the current mode's units into value, which is always a position in frames. Text
// that cannot be read is replaced by the label of the unchanged value; a number out of range is
// mostly moved to the nearest limit.
void AnimationPPGData::ValidateInput(std::string& text, double& value)
{
    const auto revert = [&] { text = Label(value); };
    const auto clampTo = [&](double x) {
        value = x;
        text = Label(x);
    };
    if (text.empty() || !Options || !Timeline)
        return revert();
    // The address tells the duration from the cursor, so callers must pass the timeline's own
    // rangeEnd and not a copy. A duration may grow past the present end; a cursor may not.
    const bool isEnd = &value == &Timeline->timeline.rangeEnd;
    const double start = Start();
    const double fps = double(Options->FPS);
    double v = 0.0;
    switch (Mode()) {
    case 0: {
        if (!ReadTimelineNumber(text, v))
            return revert();
        value = v;
        if (v < start)
            return clampTo(start);
        if (!isEnd && v > End())
            return clampTo(End());
        if (v > fps * MaxSeconds)
            return clampTo(fps * MaxSeconds);
        return;
    }
    case 1: {
        // Accepts minutes and seconds, or hours, minutes and seconds. "01:02:30" is 3600 + 120 +
        // 30 = 3750 s, which at 24 frames a second is 90000, the reverse of TimeLabelFunc.
        const std::vector<std::string> pieces = SLib::STR_SplitByDelimiter(text, ':');
        if (pieces.size() != 2 && pieces.size() != 3)
            return revert();
        static const double weights2[] = {60, 1};
        static const double weights3[] = {3600, 60, 1};
        const double* weights = pieces.size() == 2 ? weights2 : weights3;
        double seconds = 0.0;
        for (size_t k = 0; k < pieces.size(); ++k) {
            const std::string& piece = pieces[k];
            if (piece.empty() || piece.size() > 2 ||
                !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return revert();
            seconds += double(std::atoi(piece.c_str())) * weights[k];
        }
        value = std::min(seconds, MaxSeconds) * fps;
        if (value < start)
            return clampTo(start);
        if (!isEnd && value > End())
            return clampTo(End());
        // Rewrites the text in normal form, since pieces up to 99 are accepted: "1:90" is 150 s
        // and comes back as "02:30".
        text = Label(value);
        return;
    }
    case 2: {
        const long n = Periods();
        if (!ReadTimelineNumber(text, v) || n <= 0)
            return revert();
        if (v < 0.0)
            return clampTo(start); // no period lies before the first
        if (long(v) >= n)
            return revert();
        // Turns a period into frames: 3 of 12 periods over 240 frames is position 60. The n <= 0
        // test above keeps this from dividing by zero.
        value = v / double(n) * End();
        return;
    }
    default:
        return revert();
    }
}

// ---- The page ----

void BuildAnimationPPGForm(PropertyPage& page, AnimationPPGData& d)
{
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = "3";
    form->bgColour = 0xF4F5F5;
    form->scrollable = false;
    // Timeline and the input pointers stay null on this path, which is why drawing tests for them
    // before it reads any input.
    if (!d.Options) {
        UILib::AddText(*form, "The selected sheet shows no chart to animate.");
        return;
    }
    AnimateOptions& options = *d.Options;
    d.Timeline = UILib::AddAnimationTimeline(*form, 0.0, double(options.Frames), double(options.CurrentFrame));
    d.Timeline->heightText = "24";
    d.Timeline->timeline.majorTickLength = 20.0f;
    d.Timeline->timeline.minorTickLength = 6.0f;
    UILib::AddSpacer(*form, "3");
    UILib::AddSpacer(*form, std::string())->fillWeight = 1.0f;

    UILib::UIForm* row = form->AddForm(1);
    row->scrollable = false;
    row->paddingLeftText = row->paddingRightText = row->paddingBottomText = "3";
    UILib::UIForm* left = row->AddForm(1);
    left->scrollable = false;
    left->widthText = "400";
    UILib::UIFormLabeledCheckBox* smooth = UILib::AddLabeledCheckBox(*left, options.Smooth, 16.0f, "Smooth");
    smooth->inner.marginRightText = smooth->inner.marginTopText = "5";
    smooth->placement = UILib::UIFormLabeledItem::LabelRight;
    smooth->label.align = {0.0f, 0.45f};
    // The saved smooth flag and mode are what drawing compares against to notice a change, so they
    // start equal to the options.
    d.SavedSmooth = options.Smooth;
    // This spacer and the one after the buttons share the spare width equally, which keeps the
    // buttons centred between two columns of the same width.
    UILib::AddSpacer(*row, std::string())->fillWeight = 1.0f;

    const AppCore::AppDataIO* hub = AppCore::ADIO;
    const int texture = hub ? hub->IconTexture : -1;
    const glm::vec2 atlas = hub ? glm::vec2(hub->IconAtlasSize[0], hub->IconAtlasSize[1]) : glm::vec2(2000, 1200);
    const std::pair<bool*, glm::vec4> buttons[] = {{&d.StepBack, {197, 746, 55, 47}},
                                                   {&d.Play, {262, 746, 121, 47}},
                                                   {&d.Stop, {389, 746, 132, 47}},
                                                   {&d.StepForward, {524, 746, 55, 47}}};
    // The flags live in the data object, and drawing reads them to see which button was pressed.
    for (const auto& [flag, region] : buttons) {
        UILib::UIFormImageButton* button = UILib::AddImageButton(*row, *flag, texture, atlas, region);
        button->marginRightText = "1";
        button->format.outlineWidth = 0.0f;
        button->hoverFormat.outlineWidth = 2.0f;
        button->hoverFormat.outlineColour = 0xCCCCCC;
        button->pressedFormat.outlineWidth = 2.0f;
        button->pressedFormat.outlineColour = 0xACACAC;
    }
    UILib::AddSpacer(*row, std::string())->fillWeight = 1.0f;

    UILib::UIForm* right = row->AddForm(3);
    right->scrollable = false;
    right->widthText = "400";
    UILib::UIFormLabeledTextInput* duration = UILib::AddLabeledTextInput(*right, d.DurationText, "Duration:");
    StyleTimelineLabel(*duration);
    UILib::AddSpacer(*right, "5");
    UILib::UIFormLabeledTextInput* current = UILib::AddLabeledTextInput(*right, d.CurrentText, "Frame:");
    StyleTimelineLabel(*current);
    UILib::AddSpacer(*right, "5");
    UILib::UIFormLabeledComboBox* mode = UILib::AddLabeledComboBox(*right, "AnimationPPG_Mode", d.ModeNames, "Mode:");
    mode->placement = UILib::UIFormLabeledItem::LabelLeft;
    mode->inner.widthText = "100";
    mode->inner.box.selected = options.Mode;
    StyleTimelineLabel(*mode);
    // These point into the form and become invalid when it is deleted.
    d.DurationInput = duration;
    d.CurrentInput = current;
    d.ModeSelection = &mode->inner.box.selected;
    d.DurationEditing = duration->inner.GetFocus();
    d.CurrentEditing = current->inner.GetFocus();
    d.SavedMode = options.Mode;
    UILib::AddSpacer(*form, 9.0f);
    // Needs the timeline and both input pointers set above. It fills the two texts, which have
    // been empty until now.
    d.SyncTSMode();
    d.SyncTSDiv(page.size.x - 6.0f);
    d.LastWidth = page.size.x;
    // The strip keeps its bottom edge as it takes its height: opened on the
    // window's bottom edge, it stays there rather than reach below it.
    const float bottom = page.pos.y + page.size.y;
    page.size.y = form->GetAutoDim().y + 20.0f;
    page.pos.y = std::max(0.0f, bottom - page.size.y);
}


void OpenAnimationPPG()
{
    PPGManager* manager = PPGM();
    if (!manager || GetPpgIndex(kTimelinePage) >= 0)
        return;
    const glm::vec2 window = PageWindowSize();
    PropertyPage& page = manager->AddPPG(kTimelinePage, true, {0.0f, window.y - 75.0f}, {window.x, 75.0f});
    page.InitFunction = &InitAnimationPPG;
    page.DrawFunction = &DrawAnimationPPG;
    page.UpdateFunction = &UpdateAnimationPPG;
    page.ExitFunction = &ExitAnimationPPG;
    SheetManager* sheets = SMGR();
    // The first entry is the sheet name that InitAnimationPPG looks the chart up by.
    page.stringValues = sheets ? sheets->GetSelectedPane() : std::vector<std::string>{std::string(), std::string()};
}

void InitAnimationPPG(PropertyPage& page)
{
    // Owned by the page through its dataStack; ExitAnimationPPG deletes it.
    auto* d = new AnimationPPGData(page.stringValues.empty() ? std::string() : page.stringValues[0]);
    if (d->Options) {
        // The last mode counts periods, which a chart without a time series lacks. If two names
        // remain, a stored mode 2 becomes 1. This has to precede building the form, which reads
        // both the names and the mode.
        if (!d->Options->HasTimeSeries)
            d->ModeNames.pop_back();
        d->Options->Mode = std::clamp(d->Options->Mode, 0, int(d->ModeNames.size()) - 1);
    }
    page.dataStack.push_back(d);
    BuildAnimationPPGForm(page, *d);
}

void DrawAnimationPPG(PropertyPage& page, float, float)
{
    auto* d = TopPageData<AnimationPPGData>(page);
    if (!d)
        return;
    // The chart was reloaded or its pane went: the page follows the sheet's chart again.
    const std::string sheet = page.stringValues.empty() ? std::string() : page.stringValues[0];
    AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr(sheet, false);
    if (pane != d->ChartPane || (pane && pane->Layout.get() != d->Layout)) {
        // Playback goes on over a chart read again (its data changed), from
        // where and when it began.
        const bool playing = d->Playing;
        const double playFrom = d->PlayStartPos;
        const auto playSince = d->PlayStartTime;
        // The old layout may already be gone, and ExitAnimationPPG would write AnimProgress
        // through this pointer if it were still set.
        d->Layout = nullptr;
        ExitAnimationPPG(page);
        InitAnimationPPG(page);
        // ExitAnimationPPG deleted the old object, so d must be fetched again; the playback values
        // were copied out beforehand for the same reason.
        d = TopPageData<AnimationPPGData>(page);
        if (!d)
            return;
        if (playing && d->Options && d->Timeline) {
            d->Playing = true;
            d->PlayStartPos = playFrom;
            d->PlayStartTime = playSince;
            SetPagePoll(kTimelinePoll, true);
        }
    }
    if (page.size.x != d->LastWidth)
        d->SyncTSDiv(page.size.x - 6.0f);
    DrawPageForm(page, kTimelineFocus);
    TimelineActive() = false;
    if (!d->Options || !d->Timeline) {
        d->LastWidth = page.size.x;
        return;
    }
    AnimateOptions& options = *d->Options;
    UILib::UIDataTimeline& t = d->Timeline->timeline;
    auto* duration = TimelineInput(d->DurationInput);
    auto* current = TimelineInput(d->CurrentInput);
    const float width = page.size.x - 6.0f;

    // From here one branch at most runs per draw, and earlier ones win. While the cursor is held,
    // playback does not tick; as its frame comes from the clock, no time is lost.
    if (t.state > UILib::UITimelineHovered) {
        MoveTimelineTo(*d, t.value);
        TimelineActive() = true;
        // An edit is taken when the input loses the focus, so half-typed text is never validated.
        SaveTimelineChart(*d);
    } else if (duration->inner.GetFocus() != d->DurationEditing) {
        d->DurationEditing = duration->inner.GetFocus();
        if (!d->DurationEditing)
            d->CommitDuration(width);
    } else if (current->inner.GetFocus() != d->CurrentEditing) {
        d->CurrentEditing = current->inner.GetFocus();
        if (!d->CurrentEditing) {
            d->ValidateInput(d->CurrentText, t.value);
            options.CurrentFrame = uint64_t(std::max(0.0, t.value));
            d->UpdateTSIndex(false);
            SaveTimelineChart(*d);
        }
    } else if (d->ModeSelection && *d->ModeSelection != d->SavedMode) {
        // The option must be stored first, because SyncTSDiv and SyncTSMode both read the mode
        // from it.
        d->SavedMode = options.Mode = *d->ModeSelection;
        d->SyncTSDiv(width);
        d->SyncTSMode();
        page.form->RequestUpdate();
        SaveTimelineChart(*d);
    } else if (d->StepBack) {
        StepToTick(*d, false);
    } else if (d->Play && !d->Playing) {
        // Pressing Play again during playback is ignored, so the start time and position are not
        // reset.
        d->Playing = true;
        d->PlayStartPos = t.value;
        d->PlayStartTime = std::chrono::system_clock::now();
        TimelineActive() = true;
        SetPagePoll(kTimelinePoll, true);
    } else if (d->Stop) {
        // Stop leaves the cursor where it is and saves, whereas running past the end returns it to
        // where playback began.
        d->Playing = false;
        SetPagePoll(kTimelinePoll, false);
        SaveTimelineChart(*d);
    } else if (d->StepForward) {
        StepToTick(*d, true);
    } else if (d->Playing) {
        d->PlaybackTick();
    } else if (options.Smooth != d->SavedSmooth) {
        d->SavedSmooth = options.Smooth;
        const double f = t.rangeEnd > 0.0 ? t.value / t.rangeEnd : 0.0;
        if (options.HasTimeSeries) {
            const double ts = double(d->Periods()) * f;
            // The index has not changed, so the update is forced, unlike the one in UpdateTSIndex
            // calls from cursor moves.
            if (d->ChartPane)
                d->ChartPane->UpdateTimeSeriesIndex(long(ts), float(ts - std::floor(ts)), true);
        } else {
            // At the start the progress is set to 1, the value also left when playback ends or the
            // page closes, rather than 0.
            d->Layout->AnimProgress = t.value == t.rangeStart ? 1.0f : float(f);
        }
        SaveTimelineChart(*d);
    } else if (ArrowKeysFor(page)) {
        const double step = UILib::UILibIS && UILib::UILibIS->shiftDown ? 5.0 : 1.0;
        const double moved = t.value + (UILib::UIGetKeyDirection() == 0 ? step : -step);
        MoveTimelineTo(*d, std::clamp(moved, t.rangeStart, t.rangeEnd));
        SaveTimelineChart(*d);
    }
    d->LastWidth = page.size.x;
}

// Returns 1 for the three sheet messages, even when they concern another sheet, and 0 for anything
// else or when a needed name is absent.
int UpdateAnimationPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    if (arguments.empty() || page.stringValues.empty())
        return 0;
    std::string& sheet = page.stringValues[0];
    if (message == "DeleteSheet") {
        if (arguments[0] == sheet) {
            CloseSubPages(page);
            if (PPGManager* manager = PPGM())
                manager->RemovePPG(page.index);
        }
        return 1;
    }
    if (message == "RenameSheet") {
        // Drawing looks the pane up by this name, so it has to follow the rename.
        if (arguments[0] == sheet && arguments.size() > 1)
            sheet = arguments[1];
        return 1;
    }
    if (message == "DispatchSheetSelection") {
        if (arguments[0] == sheet)
            return 1;
        if (arguments.size() < 2 || arguments[1] != "Chart") {
            CloseSubPages(page);
            if (PPGManager* manager = PPGM())
                manager->RemovePPG(page.index);
            return 1;
        }
        // The old chart gets its full progress back and its poll is stopped before the page is
        // bound to the new sheet. Playback is not carried over, unlike when the same sheet's chart
        // is reloaded.
        ExitAnimationPPG(page);
        page.stringValues = arguments;
        InitAnimationPPG(page);
        CloseSubPages(page);
        return 1;
    }
    return 0;
}

void ExitAnimationPPG(PropertyPage& page)
{
    // The form goes before the data object, since its label function and button flags refer into
    // that object.
    page.DeletePPGForm();
    if (auto* d = TopPageData<AnimationPPGData>(page)) {
        if (d->Layout)
            d->Layout->AnimProgress = 1.0f;
        if (d->Playing)
            SetPagePoll(kTimelinePoll, false);
        delete d;
        page.dataStack.pop_back();
    }
    TimelineActive() = false;
}

} // namespace Blocks
