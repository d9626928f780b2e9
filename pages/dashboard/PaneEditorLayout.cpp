// The pane editor's "Layout" tab: padding, fill colour and cross filtering
// of every pane, and the display options of spreadsheet, data-frame and map
// panes. Each change goes into the pane at once and is saved.
#include "pages/dashboard/PaneEditorLayout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/user_AppDataIO.h"
#include "charts/base/CLO_Base.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "pages/frame/EditSliderPage.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "ui/context/UIInput.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormSliders.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

// Builds the tab's widgets over a working copy of the selected pane's settings and writes that
// copy back when an edit is found. The init handler creates the copy, pushes it on the page's data
// stack and binds widgets to its fields; plain fields are then watched by comparing them with a
// Seen copy. An events pass asks the groups in a fixed order and stops at the first finding, which
// is either a change for WriteBack or an event such as another page opening. WriteBack checks the
// values, compares them with the pane, then changes and saves it. The exit handler frees the copy,
// so it must come last.
constexpr float kLayoutMinHeight = 305.0f;

// The result can be null, and the events and exit handlers test for that before using it.
DashPanePPGData_Advance* LayoutData(PropertyPage& page) { return TopPageData<DashPanePPGData_Advance>(page); }

UILib::UIFormText* LayoutTitle(UILib::UIForm& form, const std::string& text)
{
    UILib::UIFormText* item = UILib::AddText(form, text);
    item->format.fontIndex = BaseFontB();
    return item;
}

void LayoutDivider(UILib::UIForm& form)
{
    UILib::UIFormDivider* line = UILib::AddDivider(form, 1.0f);
    line->colour = 0xCDCDCD;
    UILib::AddSpacer(form, 9.0f);
}

// Works on any labelled item with these members, so plain and collapser checkboxes share one look.
// It returns the pointer it was given, which lets the callers wrap it straight around the builder
// call.
template <class Box>
Box* BoxFirst(Box* box, const char* gap)
{
    box->placement = UILib::UIFormLabeledItem::LabelRight;
    box->label.align = {0.0f, 0.5f};
    box->inner.marginRightText = gap;
    return box;
}

UILib::UIFormLabeledCheckBox* LayoutCheckBox(UILib::UIForm& form, bool& flag, const std::string& label, const char* gap)
{
    return BoxFirst(UILib::AddLabeledCheckBox(form, flag, 16.0f, label), gap);
}

UILib::UIFormLabeledCollapserCheckBox* LayoutSwitch(UILib::UIForm& form, bool& flag, const std::string& label,
                                                    const char* gap)
{
    return BoxFirst(UILib::AddLabeledCollapserCheckBox(form, flag, form.updateRequested, 16.0f, label), gap);
}

UILib::UIFormLabeledSlider* LayoutSlider(UILib::UIForm& form, float& value, SeenSlider& s, glm::vec2 range)
{
    s.Slider = UILib::AddLabeledSlider(form, value, s.Locked, s.Changed, range);
    // The copy starts equal to the value, so the first events pass doesn't take the initial value
    // for an edit.
    s.Seen = value;
    return s.Slider;
}

// The items added to form since count, put under a collapser.
void PutUnder(UILib::UIForm& form, size_t count, UILib::UIFormCollapser& group)
{
    // The caller takes count before adding its rows. With 12 items before and 15 after, items 12,
    // 13 and 14 go under the group. An index is used because adding to a vector can invalidate
    // iterators.
    for (size_t i = count; i < form.items.size(); ++i)
        group.AddItem(form.items[i]);
}

// A chip "Line Color" and the sliders "Line Size" and "Line Alpha" of a line kind.
void LineRows(UILib::UIForm& form, const std::string& header, LineOptions& line, ChipWithSliders& widgets)
{
    LayoutTitle(form, header);
    UILib::AddSpacer(form, 9.0f);
    // The chip is given the address of the option's colour, so the LineOptions must stay in place
    // for as long as the chip is used.
    widgets.chip.MakeColorChip(form, &line.Color, "Line Color", "40", "22");
    UILib::AddSpacer(form, 9.0f);
    widgets.sliders.MakeSlider(form, "Line Size", line.Size, {0.0f, 10.0f}, "");
    widgets.sliders.MakeSlider(form, "Line Alpha", line.Alpha, {0.0f, 1.0f}, "");
}

bool Finite(float v) { return std::isfinite(v); }

// Values no slider or typed number may leave in the pane: each goes back to
// what the pane holds.
// True when a value was put back.
bool KeepSaneLine(LineOptions& line, const LineOptions& stored)
{
    bool kept = false;
    // Only the lower end is held: a typed size of 12 passes although the slider stops at 10, while
    // -1 goes back to the stored size.
    if (!Finite(line.Size) || line.Size < 0.0f) {
        line.Size = stored.Size;
        kept = true;
    }
    // Alpha is held at both ends, so a typed 1.5 goes back to the stored alpha. Size and alpha are
    // tested separately, and one bad value doesn't undo the other.
    if (!Finite(line.Alpha) || line.Alpha < 0.0f || line.Alpha > 1.0f) {
        line.Alpha = stored.Alpha;
        kept = true;
    }
    return kept;
}

// Looser than the sliders' range of 0.3 to 5: a typed zoom of 8 passes, while 0, a negative
// number, infinity or NaN doesn't.
bool SaneZoom(float zoom) { return Finite(zoom) && zoom > 0.0f; }

// Grows the page to its form, never shrinking it.
void RefitPage(PropertyPage& page)
{
    if (!page.form)
        return;
    const float natural = page.form->GetAutoDim().y + 20.0f;
    // A form 400 high gives 420 and grows a page of 305 to 420. If its rows then fold to 300,
    // natural is 320 and the page stays at 420.
    if (natural > page.size.y)
        page.size.y = std::max(natural, kLayoutMinHeight);
    // Asked for even when the page keeps its height, since the rows inside may have been folded or
    // opened.
    page.form->RequestUpdate();
}

// A slider whose range button was pressed opens the Edit Slider page.
bool OpenedSliderEdit(PropertyPage& page, const SeenSlider& s, const std::string& name)
{
    // Slider is null until LayoutSlider has run, so a slider that was never built reports no
    // click.
    if (!s.Slider || !s.Slider->labelClicked)
        return false;
    const glm::vec2 window = PageWindowSize();
    // The new page gets the slider itself. A number typed there changes the bound value, and a
    // later events pass finds it through the Seen copy.
    OpenEditSliderPPG(page, ": " + name, 0, window.x, window.y, s.Slider);
    return true;
}

// The bound value moved from its copy: the copy follows.
template <class T>
bool Moved(T value, T& seen)
{
    // NaN is unequal even to itself, so it would count as moved on every pass. WriteBack ends that
    // by putting the pane's value into both the field and its copy.
    if (value == seen)
        return false;
    seen = value;
    return true;
}

// Compares all three line values at once and copies the whole line on a difference, so a new
// colour and size together count as one move.
bool LineMoved(const LineOptions& line, LineOptions& seen)
{
    if (line.Color == seen.Color && line.Size == seen.Size && line.Alpha == seen.Alpha)
        return false;
    seen = line;
    return true;
}


// 0 nothing happened, 1 a change to write, 2 an event that ends the pass.
enum Found { kNothing = 0, kWrite = 1, kEnd = 2 };

// Looks for one finding per pass, in order of fit, zoom, line switch and line details. A value
// that moved but was not reached keeps its old Seen copy and is found on a later pass.
Found SpreadsheetEvents(PropertyPage& page, SpreadsheetAO& ss)
{
    DAdvanceOptions_SS& o = ss.Options;
    if (ss.FitCombo && ss.FitCombo->box.selected != ss.FitSeen) {
        // SyncFit has to run before the write, because it is what carries the combo's choice into
        // Options.Fit.
        ss.SyncFit();
        return kWrite;
    }
    if (Moved(o.Zoom, ss.Zoom.Seen))
        return kWrite;
    if (OpenedSliderEdit(page, ss.Zoom, "Zoom"))
        return kEnd;
    // The locks follow the switch here as well as at build time, so the line sliders are locked
    // while lines are off.
    if (Moved(o.ShowLines, ss.ShowLinesSeen)) {
        *ss.OuterBorder.sliders.lock = !o.ShowLines;
        *ss.InnerLines.sliders.lock = !o.ShowLines;
        return kWrite;
    }
    bool changed = false;
    if ((ss.OuterBorder.CheckAllEvents(page, changed, "Outer Border") ||
         ss.InnerLines.CheckAllEvents(page, changed, "Inner Lines")) &&
        !changed)
        return kEnd; // a chip click or a slider's range button opened a page
    // Both calls are made before the results are combined. Inside one || expression a moved outer
    // line would skip the inner call and leave its copy behind.
    const bool outer = LineMoved(o.OuterLines, ss.OuterSeen);
    const bool inner = LineMoved(o.InnerLines, ss.InnerSeen);
    return changed || outer || inner ? kWrite : kNothing;
}

// The title text and colour are edited in separate fields, TitleText and TitleColor, and reach
// Options only when their widget reports a change. Zoom and the switches are bound to Options
// directly.
Found DataframeEvents(PropertyPage& page, DataframeAO& df)
{
    DAdvanceOptions_DF& o = df.Options;
    if (Moved(o.Zoom, df.Zoom.Seen))
        return kWrite;
    if (OpenedSliderEdit(page, df.Zoom, "Zoom"))
        return kEnd;
    if (Moved(o.ShowTitle, df.ShowTitleSeen))
        return kWrite;
    bool changed = false;
    if (df.TitleInput.CheckEvents(page, changed)) {
        if (!changed)
            return kEnd;
        o.Title = df.TitleText;
        return kWrite;
    }
    if (df.TitleChip.CheckEvents(page, changed, "Display Title", 0)) {
        if (!changed)
            return kEnd;
        o.TitleFont.Color = df.TitleColor;
        return kWrite;
    }
    if (df.StyleButtons.CheckEvents(page, changed)) {
        if (!changed)
            return kEnd;
        const auto& b = df.StyleButtons.buttons;
        // Buttons are read by position, so this order must match the one they are added in: bold,
        // italic, underline. The size tests keep a shorter set from being read past its end.
        o.TitleFont.Bold = b.size() > 0 && b[0]->selected;
        o.TitleFont.Italic = b.size() > 1 && b[1]->selected;
        o.TitleFont.Underline = b.size() > 2 && b[2]->selected;
        return kWrite;
    }
    const std::vector<float>& sizes = PaneFontSizeValues();
    if (df.SizeCombo && df.SizeCombo->box.selected != df.SizeSeen) {
        const int chosen = df.SizeCombo->box.selected;
        // The copy follows before the range test, so a choice outside the list is dropped once and
        // not met again on every pass.
        df.SizeSeen = chosen;
        if (chosen < 0 || chosen >= static_cast<int>(sizes.size()))
            return kEnd;
        o.TitleFont.Size = sizes[size_t(chosen)];
        return kWrite;
    }
    if (df.AlignButtons.CheckEvents(page, changed)) {
        const float aligns[3] = {0.0f, 0.5f, 1.0f};
        // Inverse of PaneTitleAlignIndex: button 2 stores 1.0, which later shows as button 2
        // again. The clamp turns a selection of -1 into 0, so the array is never read out of
        // range.
        o.TitleAlignX = aligns[std::clamp(df.AlignButtons.selected, 0, 2)];
        return changed ? kWrite : kEnd;
    }
    // If both flags moved, the || stops at the first and the second copy stays behind until the
    // next pass. Nothing is lost, as WriteBack stores the whole option set each time.
    if (Moved(o.ShowRowLabel, df.RowLabelSeen) || Moved(o.AllowCSVDownload, df.CSVSeen))
        return kWrite;
    // This switch folds the event sections, so the page is fitted again before the write.
    if (Moved(o.Events, df.EventsSeen)) {
        RefitPage(page);
        return kWrite;
    }
    if (df.CheckJSEvents())
        return kWrite;
    if (df.EventSections.CheckEvents(page, changed) && changed) {
        // The sections are the working data and the stored events are rebuilt from them. This must
        // come before kWrite is returned, or WriteBack would store the old list.
        df.UpdateJSEvents();
        RefitPage(page);
        return kWrite;
    }
    return kNothing;
}

Found GeoEvents(PropertyPage& page, Geo2DAO& geo)
{
    std::array<bool*, 4> flags = geo.Flags();
    // Entry 3, EventDF, is taken apart from the others because it is the switch over the drill-in
    // sections and changes the form's height. Entries 0 to 2 are plain checkboxes.
    if (Moved(*flags[3], geo.Seen[3])) {
        RefitPage(page);
        return kWrite;
    }
    for (size_t i = 0; i < 3; ++i)
        if (Moved(*flags[i], geo.Seen[i]))
            return kWrite;
    if (geo.CheckJSEvents())
        return kWrite;
    bool changed = false;
    if (geo.EventSections.CheckEvents(page, changed) && changed) {
        geo.UpdateJSEvents();
        RefitPage(page);
        return kWrite;
    }
    return kNothing;
}

} // namespace

// ---- Rules on plain values ----

int PaneTitleSizeIndex(float size)
{
    // Without the first test an oversized title would depend on what PaneFontSizeIndex does past
    // the last entry. The list must not be empty, since back() needs an element.
    return size > PaneFontSizeValues().back() ? 0 : PaneFontSizeIndex(size);
}

int PaneTitleAlignIndex(float alignX)
{
    // Values between the buttons count as centre: 0.05 gives 0, 0.3 gives 1 and 0.95 gives 2.
    // Exactly 0.1 also gives 1.
    if (alignX < 0.1f)
        return 0;
    return alignX > 0.9f ? 2 : 1;
}

// ---- The tab's data ----

void SpreadsheetAO::SyncFit()
{
    // Both pointers are set while the tab is built, and a call before that changes nothing.
    if (!FitCombo || !Form)
        return;
    const int chosen = FitCombo->box.selected;
    if (chosen < 0 || chosen >= static_cast<int>(FitItems.size()))
        return;
    // Only the list for fit 0 gets rows, the zoom ones. Choosing 1 therefore folds the zoom rows
    // and opens nothing, and choosing 0 brings them back.
    for (size_t f = 0; f < FitItems.size(); ++f)
        if (static_cast<int>(f) != chosen)
            for (UILib::UIFormItem* item : FitItems[f])
                item->SetCollapse(true);
    for (UILib::UIFormItem* item : FitItems[size_t(chosen)])
        item->SetCollapse(false);
    Form->RequestUpdate();
    Options.Fit = static_cast<uint8_t>(chosen);
    // Marks the choice as handled; otherwise the next events pass would see the combo differ from
    // FitSeen again.
    FitSeen = chosen;
}

// Fills the copy from the pane without changing it. With no dashboard or no selected pane the
// defaults stay and PaneType is empty. A type outside the three named ones gets no option object,
// and WriteBack then leaves its stream alone.
DashPanePPGData_Advance::DashPanePPGData_Advance(CLO_Dashboard* dash) : Dashboard(dash)
{
    DPaneNode* pane = dash ? dash->GetDashPane() : nullptr;
    if (!pane)
        return;
    PaneType = pane->Type;
    Pad = pane->Pad;
    // Only 1 counts as on. A stored 2 shows as off, and the next accepted write turns it into 0.
    Cross = CrossSeen = pane->CrossLinking == 1;
    BkgdOn = BkgdSeen = pane->Color >= 0;
    // A negative colour means no fill. The chip then starts at white, so switching the fill on
    // without picking a colour writes 0xFFFFFF.
    FillColor = pane->Color >= 0 ? pane->Color : 0xFFFFFF;
    if (PaneType == "SpreadSheet") {
        Spreadsheet = std::make_unique<SpreadsheetAO>();
        Spreadsheet->Options.FromByteStream(pane->Stream);
    } else if (PaneType == "DataFrame") {
        Dataframe = std::make_unique<DataframeAO>();
        Dataframe->Options.FromByteStream(pane->Stream);
        Dataframe->ColumnNames = DataSheetColumnLabels(pane->Sheet);
    } else if (PaneType == "Geo2D") {
        Geo = std::make_unique<Geo2DAO>();
        Geo->SheetName = pane->Sheet;
        Geo->Options.FromByteStream(pane->Stream);
        Geo->SourceNames = MapEventSources(pane->Sheet);
    }
}

void DashPanePPGData_Advance::AddPadOption(UILib::UIForm* form)
{
    if (!form)
        return;
    PadShown = true;
    LayoutTitle(*form, "Padding");
    UILib::AddSpacer(*form, "5");
    LayoutSlider(*form, Pad, PadSlider, {0.0f, 1.0f});
    UILib::AddSpacer(*form, "10");
}

void DashPanePPGData_Advance::AddBkgdOption(UILib::UIForm* form)
{
    if (!form)
        return;
    BkgdShown = true;
    // The switch and its rows are built with the flag on, whatever the pane holds. The real state
    // returns from BkgdSeen at the end, which also keeps this temporary value from looking like an
    // edit.
    BkgdOn = true;
    UILib::UIFormLabeledCollapserCheckBox* box = LayoutSwitch(*form, BkgdOn, "Background Color", "6");
    UILib::AddSpacer(*form, "10");
    const size_t under = form->items.size();
    FillChip.MakeColorChip(*form, &FillColor, "Color", "40", "22");
    UILib::AddSpacer(*form, "10");
    PutUnder(*form, under, box->inner);
    BkgdOn = BkgdSeen;
}

// Returns true both after a write and when the pane already matches. One bad value holds back the
// whole write, but the remaining checks still run, so several bad values are put back in one call.
bool DashPanePPGData_Advance::WriteBack()
{
    DPaneNode* pane = Dashboard ? Dashboard->GetDashPane() : nullptr;
    if (!pane)
        return false;
    // A value no pane can hold (typed in the Edit Slider page) is refused:
    // the control goes back to what the pane holds and nothing is written.
    bool refused = false;
    if (!Finite(Pad) || Pad < 0.0f) {
        // Field and copy are set together, so the restored value isn't found as a new edit. There
        // is no upper limit: a typed 3 is kept although the slider ends at 1.
        Pad = PadSlider.Seen = pane->Pad;
        refused = true;
    }
    ByteStream stream;
    bool hasStream = true;
    if (Spreadsheet) {
        // The pane's own stream supplies the fallback values, which are those of the last accepted
        // write.
        DAdvanceOptions_SS stored;
        stored.FromByteStream(pane->Stream);
        SpreadsheetAO& ss = *Spreadsheet;
        DAdvanceOptions_SS& o = ss.Options;
        if (!SaneZoom(o.Zoom)) {
            o.Zoom = ss.Zoom.Seen = stored.Zoom;
            refused = true;
        }
        // The call stands left of || so that it always runs. With refused first, an earlier
        // refusal would skip the check and leave a bad line in the options.
        refused = KeepSaneLine(o.OuterLines, stored.OuterLines) || refused;
        refused = KeepSaneLine(o.InnerLines, stored.InnerLines) || refused;
        // Copied after the checks, so the copies hold the restored values and the next pass sees
        // no move.
        ss.OuterSeen = o.OuterLines;
        ss.InnerSeen = o.InnerLines;
        stream = o.ToByteStream();
    } else if (Dataframe) {
        DAdvanceOptions_DF stored;
        stored.FromByteStream(pane->Stream);
        DAdvanceOptions_DF& o = Dataframe->Options;
        if (!SaneZoom(o.Zoom)) {
            o.Zoom = Dataframe->Zoom.Seen = stored.Zoom;
            refused = true;
        }
        stream = o.ToByteStream();
    } else if (Geo) {
        stream = Geo->Options.ToByteStream();
    } else {
        hasStream = false;
    }
    if (refused)
        return false;
    const int32_t cross = Cross ? 1 : 0;
    // The chosen colour stays in FillColor while the fill is off, so switching it on again in the
    // same session brings it back. The pane itself keeps only -1.
    const int32_t color = BkgdOn ? FillColor : -1;
    // Ends early when nothing differs, so a pass that reports a change without a new value causes
    // no undo step and no save. The stream is compared by its bytes.
    if (pane->CrossLinking == cross && pane->Pad == Pad && pane->Color == color &&
        (!hasStream || SameStreamBytes(pane->Stream, stream)))
        return true;

    // Begins before the first assignment, while the pane still holds its old values. End is left
    // to the events and exit handlers, so several writes can fall into one step.
    Step.Begin(Dashboard);
    pane->CrossLinking = cross;
    pane->Pad = Pad;
    pane->Color = color;
    pane->ContentChanged = true;
    if (hasStream)
        Dashboard->SetPaneStream(std::move(stream));
    Dashboard->MarkEdited();
    Dashboard->SaveChart(false);
    return true;
}

// ---- The tab ----

void h_InitDashPanePPG_Advance(PropertyPage& page)
{
    // Must be read before the push below, because the entry on top is still the one of the
    // surrounding editor page, which knows the dashboard.
    auto* frame = page.dataStack.empty() ? nullptr : static_cast<DashPanePPGData*>(page.dataStack.back());
    auto* d = new DashPanePPGData_Advance(frame ? frame->Dashboard : nullptr);
    // Pushed before the form test, so the exit handler finds its own entry to free even when the
    // page has no form.
    page.dataStack.push_back(d);
    if (!page.form)
        return;
    page.form->paddingBottomText = "10";
    UILib::UIForm& col = *page.form->AddForm(0);
    col.paddingLeftText = col.paddingRightText = "15";
    UILib::AddSpacer(col, 9.0f);

    const std::string& type = d->PaneType;
    // For these three types CrossShown stays false and the events pass skips the value. WriteBack
    // still carries it, as read from the pane.
    if (type != "Calc" && type != "Text" && type != "Widget") {
        d->CrossShown = true;
        LayoutCheckBox(col, d->Cross, "Enable Cross Filtering", "6");
        d->CrossSeen = d->Cross;
        UILib::AddSpacer(col, "10");
    }
    d->AddPadOption(&col);
    d->AddBkgdOption(&col);

    if (SpreadsheetAO* ss = d->Spreadsheet.get()) {
        DAdvanceOptions_SS& o = ss->Options;
        // A stored fit that is none of the three shows, and is kept as, "None".
        if (o.Fit > 2)
            o.Fit = 0;
        ss->Form = page.form;
        UILib::UIFormLabeledComboBox* fit = UILib::AddLabeledComboBox(col, "DashAdvanceOpt_Fit", ss->FitNames, "Fit Type");
        fit->heightText = "24";
        fit->label.format.fontIndex = BaseFontB();
        fit->label.marginRightText = "10";
        fit->inner.fillWeight = 1.0f;
        fit->inner.box.selected = o.Fit;
        ss->FitCombo = &fit->inner;
        UILib::AddSpacer(col, 9.0f);
        // Remembers where the zoom rows start. They are collected below, before any further row is
        // added, so the list holds just these rows.
        const size_t zoomRows = col.items.size();
        LayoutTitle(col, "Zoom Magnification");
        UILib::AddSpacer(col, "5");
        LayoutSlider(col, o.Zoom, ss->Zoom, {0.3f, 5.0f});
        UILib::AddSpacer(col, 9.0f);
        ss->FitItems[0].assign(col.items.begin() + static_cast<std::ptrdiff_t>(zoomRows), col.items.end());
        // Needs Form, FitCombo, its selection and FitItems[0], all set above. It brings the rows
        // in line with the stored fit and sets FitSeen.
        ss->SyncFit();
        LayoutDivider(col);
        UILib::UIFormLabeledCollapserCheckBox* lines = LayoutSwitch(col, o.ShowLines, "Show Lines", "10");
        ss->ShowLinesSeen = o.ShowLines;
        UILib::AddSpacer(col, 9.0f);
        const size_t under = col.items.size();
        LineRows(col, "Outer Border", o.OuterLines, ss->OuterBorder);
        LineRows(col, "Inner Lines", o.InnerLines, ss->InnerLines);
        PutUnder(col, under, lines->inner);
        // The copies start equal to the options, so opening the tab writes nothing. The locks
        // below need the sliders that LineRows has just made.
        ss->OuterSeen = o.OuterLines;
        ss->InnerSeen = o.InnerLines;
        *ss->OuterBorder.sliders.lock = !o.ShowLines;
        *ss->InnerLines.sliders.lock = !o.ShowLines;
    }

    if (DataframeAO* df = d->Dataframe.get()) {
        DAdvanceOptions_DF& o = df->Options;
        LayoutDivider(col);
        LayoutTitle(col, "Zoom Magnification");
        UILib::AddSpacer(col, "5");
        LayoutSlider(col, o.Zoom, df->Zoom, {0.3f, 5.0f});
        UILib::AddSpacer(col, 9.0f);
        LayoutTitle(col, "Display Options");
        UILib::AddSpacer(col, "7");
        UILib::UIFormLabeledCollapserCheckBox* title = LayoutSwitch(col, o.ShowTitle, "Show Title", "10");
        df->ShowTitleSeen = o.ShowTitle;
        UILib::AddSpacer(col, "7");
        const size_t under = col.items.size();
        df->TitleText = o.Title;
        auto* input =
            static_cast<UILib::UIFormLabeledTextInput*>(df->TitleInput.MakeInput(col, df->TitleText, "DisplayTitle", ""));
        input->placement = UILib::UIFormLabeledItem::LabelAbove;
        input->label.format.fontIndex = BaseFontB();
        input->label.marginRightText = "0";
        input->label.marginBottomText = "5";
        StylePaneInput(input->inner);
        input->inner.itemName = "DisplayTitle";
        UILib::AddSpacer(col, "5");

        UILib::UIForm* row = col.AddForm(1);
        row->heightText = "25";
        df->TitleColor = o.TitleFont.Color;
        df->TitleChip.MakeColorChip(*row, &df->TitleColor, "25", "25");
        UILib::AddSpacer(*row, "5");
        AppCore::AppDataIO* hub = AppCore::ADIO;
        // Without the hub the buttons get texture -1 and a stand-by atlas size, so the row is
        // still built with working buttons.
        const int sprite = hub ? hub->IconTexture : -1;
        const glm::vec2 atlas = hub ? glm::vec2{hub->IconAtlasSize[0], hub->IconAtlasSize[1]} : glm::vec2{2000, 1200};
        const float styleX[3] = {1601, 1669, 1737};
        const bool styles[3] = {o.TitleFont.Bold, o.TitleFont.Italic, o.TitleFont.Underline};
        for (size_t i = 0; i < 3; ++i) {
            UILib::UIFormSelImageButton* b = df->StyleButtons.AddButton(*row, sprite, atlas, {styleX[i], 982, 56, 56});
            b->widthText = b->heightText = "25";
            b->selected = styles[i];
            UILib::AddSpacer(*row, "5");
        }
        const float alignX[3] = {1807, 1875, 1944};
        for (float x : alignX) {
            UILib::UIFormSelImageButton* b = df->AlignButtons.AddButton(*row, sprite, atlas, {x, 982, 56, 56});
            b->widthText = b->heightText = "25";
            UILib::AddSpacer(*row, "5");
        }
        // -1 matches none of the indexes 0 to 2 that can follow, so the call below is a change of
        // selection even for button 0.
        df->AlignButtons.selected = -1;
        df->AlignButtons.ChangeSelectedIndex(PaneTitleAlignIndex(o.TitleAlignX));
        df->SizeCombo = UILib::AddComboBox(*row, "DashAdvanceCombo_Title", d->SizeNames);
        df->SizeCombo->heightText = "25";
        df->SizeCombo->fillWeight = 1.0f;
        // Combo and copy get the same index. A stored size missing from the list is shown by a
        // listed one, but the stored number stays until the user picks another entry.
        df->SizeCombo->box.selected = df->SizeSeen = PaneTitleSizeIndex(o.TitleFont.Size);
        PutUnder(col, under, title->inner);

        UILib::AddSpacer(col, "7");
        LayoutCheckBox(col, o.ShowRowLabel, "Show Row Labels", "10");
        df->RowLabelSeen = o.ShowRowLabel;
        UILib::AddSpacer(col, "7");
        LayoutCheckBox(col, o.AllowCSVDownload, "Enable CSV Download", "10");
        df->CSVSeen = o.AllowCSVDownload;
        UILib::AddSpacer(col, 9.0f);
        LayoutDivider(col);
        LayoutTitle(col, "Javascript Events");
        UILib::AddSpacer(col, "7");
        UILib::UIFormLabeledCollapserCheckBox* events = LayoutSwitch(col, o.Events, "Enable Javascript Events", "10");
        df->EventsSeen = o.Events;
        UILib::AddSpacer(col, 9.0f);
        const size_t sections = col.items.size();
        // The sections live in a form of their own, and it is that form which goes under the
        // switch. Sections added later are inside it and need no further PutUnder.
        df->AddEventSections(*col.AddForm(0));
        PutUnder(col, sections, events->inner);
    }

    if (Geo2DAO* geo = d->Geo.get()) {
        LayoutDivider(col);
        LayoutTitle(col, "Javascript Events");
        UILib::AddSpacer(col, "7");
        const char* labels[3] = {"Coord Click", "Coord Double Click", "Coord Selection"};
        // The pointers lead into geo's Options, so the checkboxes change the options directly. The
        // order of labels has to match the first three flags.
        std::array<bool*, 4> flags = geo->Flags();
        for (size_t i = 0; i < 3; ++i) {
            LayoutCheckBox(col, *flags[i], labels[i], "10");
            geo->Seen[i] = *flags[i];
            UILib::AddSpacer(col, "7");
        }
        UILib::UIFormLabeledCollapserCheckBox* drill = LayoutSwitch(col, *flags[3], "Dataframe Drill In Events", "10");
        geo->Seen[3] = *flags[3];
        UILib::AddSpacer(col, 9.0f);
        const size_t sections = col.items.size();
        geo->AddEventSections(*col.AddForm(0));
        PutUnder(col, sections, drill->inner);
    }

    // Sets the height outright, so the page may also shrink here, unlike in RefitPage. A form 200
    // high gives 220 and the page gets the minimum of 305.
    page.size.y = std::max(page.form->GetAutoDim().y + 20.0f, kLayoutMinHeight);
}

// Each group is asked only while nothing has been found. A pass therefore handles one finding, and
// a page opened by a click isn't followed by checks of later groups.
void h_EventsDashPanePPG_Advance(PropertyPage& page)
{
    DashPanePPGData_Advance* d = LayoutData(page);
    if (!d)
        return;
    Found found = kNothing;
    if (d->CrossShown && Moved(d->Cross, d->CrossSeen))
        found = kWrite;
    if (!found && d->PadShown) {
        // The value is compared before the range button is looked at, so a moved padding is
        // written first.
        if (Moved(d->Pad, d->PadSlider.Seen))
            found = kWrite;
        else if (OpenedSliderEdit(page, d->PadSlider, "Padding"))
            found = kEnd;
    }
    if (!found && d->BkgdShown) {
        if (Moved(d->BkgdOn, d->BkgdSeen))
            found = kWrite;
        else if (d->FillChip.CheckEvents(page, "Fill Color", 0))
            found = kEnd;
        else if (d->FillChip.SyncColor())
            found = kWrite;
    }
    if (!found && d->Spreadsheet)
        found = SpreadsheetEvents(page, *d->Spreadsheet);
    if (!found && d->Dataframe)
        found = DataframeEvents(page, *d->Dataframe);
    if (!found && d->Geo)
        found = GeoEvents(page, *d->Geo);
    if (found == kWrite)
        d->WriteBack();
    // A drag stays one step until the button is let go.
    if (!UILib::AnyMouseDown())
        d->Step.End();
}

void h_ExitDashPanePPG_Advance(PropertyPage& page)
{
    DashPanePPGData_Advance* d = LayoutData(page);
    if (!d)
        return;
    // Closes a step that a drag may have left open. It has to come before the delete, because Step
    // is part of the data being freed.
    d->Step.End();
    delete d;
    page.dataStack.pop_back();
}

// The tab takes no messages: page and arguments are ignored and the answer is always 0.
int h_UpdateDashPanePPG_Advance(PropertyPage&, const std::string&, const std::vector<std::string>&) { return 0; }

} // namespace Blocks
