// The pane editor's "General" tab: the pane's name and what it shows or how
// it divides, and its size in its parent: expand, pixels or a percentage.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "pages/frame/PageData.h"
#include "pages/dashboard/PaneEditorPage.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtonRows.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

// Builds the tab's rows and turns edits of the pane's size into dashboard writes.
// h_InitDashPanePPG_General takes the dashboard from the frame's data on the page stack, pushes
// its own data above it and fills the form. h_EventsDashPanePPG_General compares the selected mode
// and the input's focus with what it saw last, and writes when the mode changes or editing ends.
// Text parsing and formatting sit in plain functions that hold no page state. The exit function
// must find this tab's data on top of the stack.
constexpr int32_t kGeneralDividerColour = 0xDDDDDD;

const char* ModeLabelText(int mode)
{
    // The mode numbers are shared: they match the order of the size buttons and the first argument
    // of SetDashPaneSpan.
    switch (mode) {
    case 0: return "Expand";
    case 1: return "Fixed Size (Pixels)";
    case 2: return "Fill Perc";
    default: return "";
    }
}

std::string FixedText(double value)
{
    char buffer[64];
    // Gives six decimals, as in "50.000000". snprintf cuts text that would not fit the buffer.
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

void GeneralDivider(UILib::UIForm& form)
{
    UILib::UIFormDivider* line = UILib::AddDivider(form, 0.7f);
    line->colour = kGeneralDividerColour;
}

UILib::UIFormText* RowText(UILib::UIForm& row, const std::string& text)
{
    UILib::UIFormText* item = UILib::AddText(row, text);
    item->fillWeight = 1.0f;
    item->align = {0.0f, 0.5f};
    return item;
}

// A fact row: the label, a gap and the value, sharing the row equally.
void FactRow(UILib::UIForm& body, const std::string& label, const std::string& value)
{
    UILib::UIForm* row = body.AddForm(1);
    row->heightText = "22";
    RowText(*row, label);
    UILib::AddSpacer(*row, "20");
    RowText(*row, value);
    GeneralDivider(body);
}

void RefreshPercentNote(DashPanePPGData_General& d)
{
    // Does nothing until Init has made both the row and the note. The text is refreshed even when
    // the row ends up hidden.
    if (!d.Dashboard || !d.PercentNote || !d.PercentRow)
        return;
    const double sum = d.Dashboard->GetPercSum();
    d.PercentNote->text = PanePercentNote(sum);
    d.PercentRow->visible = PanePercentNoteShown(sum, d.Dashboard->GetNbExpand());
}

DashPanePPGData_General* GeneralData(PropertyPage& page) { return TopPageData<DashPanePPGData_General>(page); }

// One size write through the dashboard, as one undo step.
template <class Write>
void SizeEdit(CLO_Dashboard* dash, Write write)
{
    // The write runs before End and is not kept, so callers can capture locals by reference. The
    // callers test dash for null.
    PaneEditStep step;
    step.Begin(dash);
    write();
    step.End();
}

} // namespace

// ---- Rules on plain values ----

std::string PaneRoundedText(double value)
{
    // Rounded to three places and then trimmed, so 33.333333 reads "33.333".
    std::string text = FixedText(value);
    SLib::STR_DecimalRound(text, 3);
    SLib::STR_NumTrimZeros(text, false);
    return text;
}

bool PanePixelsFromText(const std::string& text, int maxPixels, int& pixels)
{
    // Only digits are kept, so "40 px" reads as 40.
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    DebugTrace("FIXED INPUT: " + digits);
    // On failure pixels is left untouched.
    if (digits.empty())
        return false;
    // Too many digits for an int is simply more than the maximum.
    const double value = std::strtod(digits.c_str(), nullptr);
    // The minimum is applied last, so the result is at least 1 even if maxPixels is 0. With a
    // maximum of 1200, "5000" gives 1200 and "0" gives 1. Clamping before the cast also keeps the
    // value within int.
    const double clamped = std::max(1.0, std::min(value, static_cast<double>(maxPixels)));
    pixels = static_cast<int>(clamped);
    return true;
}

bool PanePercentFromText(const std::string& text, double& percent)
{
    std::string kept;
    for (char c : text)
        if ((c >= '0' && c <= '9') || c == '.')
            kept.push_back(c);
    // "45.5%" passes as 45.5. Text with no digit or dot, or with a lone dot, fails and leaves
    // percent untouched.
    if (kept.empty() || !SLib::STR_IsNum(kept) || kept == ".")
        return false;
    const double value = std::strtod(kept.c_str(), nullptr);
    // Held between 1 and 100: "0.2" gives 1 and "250" gives 100.
    percent = std::max(1.0, std::min(value, 100.0));
    return true;
}

std::string PanePercentNote(double sum)
{
    return "Percentages add up to " + PaneRoundedText(sum) + "%, will act as weights.";
}

bool PanePercentNoteShown(double sum, int expanding)
{
    // With an expanding pane among them the note is not shown, whatever the sum.
    if (expanding > 0)
        return false;
    // The sum is in percent. Three panes of 33.33 add up to 99.99, near enough to 100 to hide the
    // note; 120 shows it, and so does exactly 99.
    return !(sum < 0.1 || (sum > 99.0 && sum < 101.0));
}

// ---- The tab ----

void h_InitDashPanePPG_General(PropertyPage& page)
{
    // The frame's data is on top of the stack only until this tab pushes its own, so it is read
    // first.
    DashPanePPGData* frame = page.dataStack.empty() ? nullptr : static_cast<DashPanePPGData*>(page.dataStack.back());
    auto* d = new DashPanePPGData_General;
    d->Dashboard = frame ? frame->Dashboard : nullptr;
    page.dataStack.push_back(d);
    // The data is pushed even without a form, so the exit function has its entry to remove.
    if (!page.form)
        return;
    UILib::UIForm& form = *page.form;
    UILib::AddSpacer(form, "4");
    UILib::UIForm* body = form.AddForm(0);
    body->marginLeftText = body->marginRightText = "15";

    DPaneNode* pane = d->Dashboard ? d->Dashboard->GetDashPane() : nullptr;
    if (pane) {
        FactRow(*body, "Name", pane->Name);
        // A divided pane shows its axis; an undivided one shows its sheet and type.
        if (!pane->Split.empty()) {
            FactRow(*body, "Division Axis", pane->Split);
        } else {
            FactRow(*body, "Sheet", pane->Sheet);
            FactRow(*body, "Type", pane->Type);
        }
    }
    if (d->Dashboard) {
        const auto [kind, value] = d->Dashboard->GetDashSpanData();
        d->SizeMode = kind;
        d->SizeValue = value;
    }

    UILib::AddSpacer(*body, "12");
    // The row works on SizeMode itself, and the events function notices a click by comparing it
    // with ShownMode.
    UILib::UIFormSelButtonRow* modes = UILib::AddSelButtonRow(*body, d->SizeMode);
    modes->marginLeftText = modes->marginRightText = "20";
    AppCore::AppDataIO* hub = AppCore::ADIO;
    const std::string picture = hub ? (hub->AppFolder / "Data" / "DashboardPPG.png").string() : "DashboardPPG.png";
    for (int i = 0; i < 3; ++i) {
        // Cuts three neighbouring tiles out of one picture: they start at x 13, 152 and 291, and
        // the last ends at 430 of 455.
        UILib::UIFormSelImageButton* button = modes->AddSelImageButton(
            picture, {455.0f, 185.0f}, {13.0f + 139.0f * static_cast<float>(i), 14.0f, 139.0f, 144.0f});
        // Half the picture's size inside the margins: drawn at its own size,
        // the picture would reach over the rows above and below.
        button->image.scale = 0.5f;
        // At half scale a 139 by 144 tile is 69.5 by 72. The paddings add 3 + 3 across and 8 + 3
        // down, giving 75.5 by 83, so scale, paddings and size must change together.
        button->widthText = "75.5";
        button->heightText = "83";
        button->paddingTopText = "8";
        button->paddingLeftText = button->paddingRightText = button->paddingBottomText = "3";
        button->format.outlineWidth = 0.0f;
        button->format.fillAlpha = 0.0f;
        button->hoverFormat.fillColour = 0x000000;
        button->hoverFormat.fillAlpha = 0.07f;
        button->pressedFormat.fillColour = 0xEBF4FA;
        button->pressedFormat.fillAlpha = 1.0f;
        button->selectedFormat.fillColour = 0xEBF4FA;
        button->selectedFormat.fillAlpha = 1.0f;
        button->selectedFormat.outlineWidth = 2.0f;
        button->selectedFormat.outlineColour = 0x9BCAE5;
    }
    UILib::AddSpacer(*body, "12");
    GeneralDivider(*body);

    if (d->Dashboard) {
        if (d->SizeMode == 0)
            d->SizeValue = "Fill Available Space";
        else if (d->SizeMode == 1)
            d->SizeValue = std::to_string(d->Dashboard->GetFixed());
        else if (d->SizeMode == 2)
            d->SizeValue = PaneRoundedText(static_cast<double>(d->Dashboard->GetPerc()) * 100.0);
    }
    UILib::UIForm* valueRow = body->AddForm(1);
    valueRow->heightText = "22";
    valueRow->paddingTopText = valueRow->paddingBottomText = "2";
    d->ModeLabel = RowText(*valueRow, ModeLabelText(d->SizeMode));
    UILib::AddSpacer(*valueRow, "11");
    d->ValueInput = UILib::AddTextInput(*valueRow, d->SizeValue);
    d->ValueInput->fillWeight = 1.0f;
    d->ValueInput->format.outlineWidth = 0.0f;
    d->ValueInput->focusFormat.outlineWidth = 0.0f;
    d->ValueInput->textFormat.alignX = 0.0f;
    d->ValueInput->textFormat.alignY = 0.5f;
    // Expand has no number to type, so the input is locked.
    d->ValueInput->locked = d->SizeMode == 0;
    d->ValueInput->itemName = "DashPaneSize";
    UILib::AddSpacer(*valueRow, "20");
    // Starts from the input's present state, so the first events call does not mistake it for an
    // edit that has ended.
    d->WasEditing = d->ValueInput->focus;
    GeneralDivider(*body);

    d->PercentRow = body->AddForm(1);
    d->PercentRow->heightText = "22";
    d->PercentNote = UILib::AddText(*d->PercentRow, "");
    d->PercentNote->paddingTopText = "2";
    d->PercentNote->fillWeight = 1.0f;
    UILib::AddSpacer(*d->PercentRow, "20");
    UILib::AddSpacer(*body, "8");
    // Comes after the row and the note exist, since it returns early without them.
    RefreshPercentNote(*d);
    page.size.y = kDashPanePageHeight;
}

void h_EventsDashPanePPG_General(PropertyPage& page)
{
    DashPanePPGData_General* d = GeneralData(page);
    // The input is missing when Init had no form.
    if (!d || !d->ValueInput)
        return;
    CLO_Dashboard* dash = d->Dashboard;
    const int mode = d->SizeMode;
    const bool editing = d->ValueInput->focus;
    // Nothing has changed since the last call, so the dashboard and the note are left alone.
    if (mode == d->ShownMode && editing == d->WasEditing) {
        d->JustBuilt = false;
        return;
    }
    if (mode != d->ShownMode) {
        d->ModeLabel->text = ModeLabelText(mode);
        // Unlocked for the numeric modes; mode 0 locks it again below.
        d->ValueInput->locked = false;
        if (mode == 0) {
            d->SizeValue = "Fill Available Space";
            d->ValueInput->locked = true;
            if (dash)
                SizeEdit(dash, [&] { dash->SetDashPaneSpan(0, 0.0, true); });
        } else if (mode == 1 && !d->JustBuilt && dash) {
            // On the first pass after building, a mode that came from the dashboard is shown
            // without being written back. SetAdaptedFixed runs inside the step, so anything it
            // changes belongs to the same undo step.
            SizeEdit(dash, [&] {
                const int pixels = dash->SetAdaptedFixed();
                d->SizeValue = std::to_string(pixels);
                dash->SetDashPaneSpan(1, pixels, true);
            });
        } else if (mode == 2 && !d->JustBuilt && dash) {
            const float fraction = dash->GetPerc();
            // -1 stands for no percentage, and then neither the text nor the dashboard is changed.
            // Otherwise the fraction is written in percent, 0.25 as 25.
            if (fraction != -1.0f) {
                const double percent = static_cast<double>(fraction) * 100.0;
                d->SizeValue = PaneRoundedText(percent);
                SizeEdit(dash, [&] { dash->SetDashPaneSpan(2, percent, true); });
            }
        }
        d->ShownMode = mode;
    }
    if (editing != d->WasEditing) {
        // Typed text is applied when focus leaves the input, not while typing. Text that cannot be
        // read writes nothing.
        if (!editing && dash) {
            if (mode == 1) {
                int pixels = 0;
                if (PanePixelsFromText(d->SizeValue, dash->GetMaxSize(1), pixels)) {
                    // Shows the clamped number that is stored, not the text as typed.
                    d->SizeValue = std::to_string(pixels);
                    SizeEdit(dash, [&] { dash->SetDashPaneSpan(1, pixels, false); });
                }
            } else if (mode == 2) {
                double percent = 0.0;
                if (PanePercentFromText(d->SizeValue, percent)) {
                    SizeEdit(dash, [&] { dash->SetDashPaneSpan(2, percent, false); });
                    d->SizeValue = PaneRoundedText(percent);
                }
            }
        }
        d->WasEditing = editing;
    }
    RefreshPercentNote(*d);
    d->JustBuilt = false;
}

void h_ExitDashPanePPG_General(PropertyPage& page)
{
    if (DashPanePPGData_General* d = GeneralData(page)) {
        // Deleted through its own type before the pointer is popped. The form is left alone,
        // because this tab only added rows to it.
        delete d;
        page.dataStack.pop_back();
    }
}

int h_UpdateDashPanePPG_General(PropertyPage&, const std::string&, const std::vector<std::string>&) { return 0; }

} // namespace Blocks
