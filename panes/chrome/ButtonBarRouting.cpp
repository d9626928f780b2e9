// What each command word of the button bar does, by mode and top tab, and the
// colour pages of the spreadsheet tab.
#include "panes/chrome/ButtonBar.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/chrome/ChromeSeams.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIStatus.h"

#include <map>

namespace AppCore {

namespace {

// Turns the command word of a clicked toolbar button into an action. RouteClickStr picks one
// handler by ADIO->ButtonBarMode, unless the table editor is open, which takes the whole bar over.
// A handler then calls the sheet manager, opens a page through the Chrome() hooks, raises a
// pop-up, or sends the panes a "TUI" message. A word the chosen handler does not know has no
// effect. The same word can mean different things by mode: "Layout" opens the "Layout" page in
// chart mode and "DashLayout" in dashboard mode.
void ButtonBarOpenPage(const std::string& page, const std::string& argument = {})
{
    // The page opener is a hook that may be unset; the click then does nothing instead of calling
    // an empty function.
    if (Chrome().openPage)
        Chrome().openPage(page, argument);
}

// Raises a modal pop-up of the toolbar just under the bar, at the label box's right edge.
void ButtonBarRaisePopUp(int focus, const std::string& name, float labelBoxWidth)
{
    if (Blocks::FocusManager* fm = Blocks::FM())
        fm->SetFocus(focus, name);
    // ADIO is used unchecked: the callers are reached through RouteClickStr, which has already
    // returned when it is null. A label box 140 wide puts the anchor at (140, 61).
    ADIO->PopUpAnchor = {labelBoxWidth, 61};
}

} // namespace

void TButtonBar::SendToPanes(const std::string& message, std::vector<std::string> args)
{
    // The pane's own manager comes first and the global one is the fallback; with neither, the
    // message is dropped.
    PipelineManager* pm = pipelineManager ? pipelineManager : PMPTR;
    if (pm)
        pm->SendAppMessage("TUI", message, std::move(args));
}

void TButtonBar::RouteClickStr(const std::string& word)
{
    // The mode handlers use ADIO without testing it again, so this check has to stay ahead of
    // them.
    if (!ADIO)
        return;
    if (ADIO->ModalLayout == AppDataIO::ModalTableEditor) {
        if (word == "DA Add Row")
            SendToPanes("DashAdmin", {"AddRow"});
        else if (word == "DA Drop Row")
            SendToPanes("DashAdmin", {"DropRow"});
        // This return stands outside the word tests: while the table editor is open every other
        // word is swallowed, even one the current mode has a handler for.
        return;
    }
    switch (ADIO->ButtonBarMode) {
    case AppDataIO::ButtonBarFile:
        RouteFileWord(word);
        break;
    case AppDataIO::ButtonBarData:
        RouteDataWord(word);
        break;
    case AppDataIO::ButtonBarChart:
        RouteChartWord(word);
        break;
    case AppDataIO::ButtonBarSpreadsheet:
        RouteSpreadsheetWord(word);
        break;
    case AppDataIO::ButtonBarDashboard:
        RouteDashboardWord(word);
        break;
    default:
        break;
    }
}

void TButtonBar::RouteFileWord(const std::string& word)
{
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (!sheets)
        return;
    if (word == "New") {
        sheets->OpenNewInstance("");
    } else if (word == "Open") {
        sheets->UnpackProjectUI();
    } else if (word == "Save") {
        sheets->PackProjectUI();
    } else if (word == "Save Project As" || (word == "Save Project" && sheets->IsTempProject())) {
        // A temporary project's "Save Project" is caught here, so the plain save further down runs
        // only for a project that is not temporary. Swapping the two branches would lose that.
        sheets->SaveProjectUI();
    } else if (word == "Save Project") {
        // Only a whole save may say so; a failed one leaves the previous files and says that.
        if (sheets->SaveProjectToDisk())
            UILib::UISetFormattedTimedStatusMessage("Saved Project: " + sheets->ProjectName(), 0x000000, 0x29DDAB, 0,
                                                    3, "");
        else
            UILib::UISetFormattedTimedStatusMessage("Could not save project: " + sheets->ProjectName(), 0xFFFFFF,
                                                    0xE5534B, 0, 3, "");
    } else if (word == "Open Project") {
        sheets->OpenProjectUI();
    }
}

void TButtonBar::RouteDataWord(const std::string& word)
{
    if (word == "Get Data") {
        ButtonBarRaisePopUp(24, "Popup_Get_Dashboard_Data", LabelBoxWidth);
    } else if (word == "New Data Node") {
        ButtonBarOpenPage("CrossLink");
    } else if (word == "Recipes") {
        ButtonBarOpenPage("ServerRecipe", "1");
    } else if (word == "Run LiveDF") {
        // Nothing is executed here; the script kind travels as the message's argument, and the
        // panes that listen do the work.
        SendToPanes("DF_ExecuteScript", {"Server"});
    } else if (word == "Run CrossDF") {
        SendToPanes("DF_ExecuteScript", {"Crosslink"});
    } else if (word == "Export CSV") {
        Blocks::SheetManager* sheets = Blocks::SMGR();
        // Needs both the sheet manager, for the selection, and the export hook; without either the
        // click is dropped.
        if (sheets && Chrome().exportCsv)
            Chrome().exportCsv(sheets->GetSelectedPane()[0]);
    } else if (word == "Global Graph") {
        ButtonBarOpenPage("InspectGraph");
    }
}

// "Edit Data" names no sheet in its message, because a chart pane acts on "OpenEditChart" only
// while it is the selected one.
void TButtonBar::RouteChartWord(const std::string& word)
{
    if (word == "New Chart")
        ButtonBarRaisePopUp(23, "Popup_NewChart", LabelBoxWidth);
    else if (word == "Edit Data")
        SendToPanes("OpenEditChart", {""});
    else if (word == "Chart Color")
        ButtonBarOpenPage("ColorTheme");
    else if (word == "Chart Settings")
        ButtonBarOpenPage("ChartSettings");
    else if (word == "Layout")
        ButtonBarOpenPage("Layout");
    else if (word == "Animate")
        ButtonBarOpenPage("Animation");
}

void TButtonBar::RouteSpreadsheetWord(const std::string& word)
{
    // These words share one message, "Format", and differ only in the code sent with it: "Wrap
    // Text" goes out as Format {"F8"}. The map is built once, on the first call. A new plain
    // format button needs only an entry here.
    static const std::map<std::string, std::string> kFormatCodes{
        {"Bold", "F0"},        {"Italic", "F1"},       {"Underline", "F2"},    {"TextY Up", "F5"},
        {"TextY Mid", "F6"},   {"TextY Down", "F7"},   {"Wrap Text", "F8"},    {"TextX Left", "F9"},
        {"TextX Mid", "F10"},  {"TextX Right", "F11"}, {"Text Dollar", "F12"}, {"Text Perc", "F13"},
        {"Text Comma", "F14"}, {"More Dec", "F15"},    {"Less Dec", "F16"}};
    // The table is searched before the named words, so a word added to it would hide a branch of
    // the same name below.
    if (const auto code = kFormatCodes.find(word); code != kFormatCodes.end()) {
        SendToPanes("Format", {code->second});
    } else if (word == "New Spreadsheet") {
        if (Blocks::SheetManager* sheets = Blocks::SMGR()) {
            const std::string name = sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {""}, "", -1);
            // Selects by the name NewSheet returned, since no name was chosen here.
            sheets->SelectTabName(name, -1);
        }
    } else if (word == "Cell Color" || word == "Text Color") {
        OpenColorPPG(word);
    } else if (word == "Format Cells") {
        ButtonBarOpenPage("NumberFormat");
    } else if (word == "Merge") {
        SendToPanes("SS_Merge", {});
    } else if (word == "Unmerge") {
        SendToPanes("SS_Unmerge", {});
    } else if (word == "Set Area") {
        ButtonBarOpenPage("SetArea");
    }
}

void TButtonBar::RouteDashboardWord(const std::string& word)
{
    // May be null: "New Dashboard" then gives up and "Publish" passes an empty string, while the
    // words that only open a page work as usual.
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (word == "New Dashboard") {
        if (!sheets)
            return;
        // The project's own counter, so a new dashboard never takes the name of
        // one the project already holds (the blank project starts with "Dash1").
        std::string name;
        // The counter is raised before each try and keeps its value. With UniqueIndex at 1 the
        // first try is "Dash2"; if that is refused, "Dash3" is tried and UniqueIndex stays at 3.
        do
            name = "Dash" + std::to_string(++ADIO->SavedSettings.UniqueIndex);
        while (!sheets->SheetNameIsValid(name));
        // The new dashboard opens in the slot the user is working in; a SelectedSheet other than 1
        // counts as slot 0.
        const int slot = ADIO->SavedSettings.SelectedSheet == 1 ? 1 : 0;
        const std::string made =
            sheets->NewSheet(Blocks::SheetManager::ChartSheet, slot, {"", "Canvas", "Dashboard"}, name, -1);
        sheets->SelectTabName(made, -1);
    } else if (word == "Browse") {
        ButtonBarOpenPage("DashBrowser");
    } else if (word == "Explore") {
        ButtonBarOpenPage("DashExplore");
    } else if (word == "Publish") {
        ButtonBarOpenPage("DashPublish", sheets ? sheets->GetSelectedPane()[0] : std::string());
    } else if (word == "Dash Settings") {
        ButtonBarOpenPage("ChartSettings");
    } else if (word == "Global Graph") {
        ButtonBarOpenPage("InspectGraph");
    } else if (word == "Layout") {
        ButtonBarOpenPage("DashLayout");
    }
}

void TButtonBar::OpenColorPPG(std::string name)
{
    if (!ADIO || (name != "Cell Color" && name != "Text Color") || !Chrome().openColorPage)
        return;
    // Points into ADIO itself, so the page and the callback below work on the same stored colour.
    int* colour = name == "Cell Color" ? &ADIO->CellColor : &ADIO->TextColor;
    // The name is captured by copy, so the callback does not depend on this call's parameter. It
    // reads the colour when it runs, not when the page opens: a stored 255 with kind 2 sends
    // Format {"Cell Color", "255", "2"}.
    const auto change = [name, colour](int kind) {
        ADIO->ColorPickActive = 1;
        if (PMPTR)
            PMPTR->SendAppMessage("TUI", "Format", {name, std::to_string(*colour), std::to_string(kind)});
    };
    // Clears the flag that the change callback sets.
    const auto noChange = [] { ADIO->ColorPickActive = 0; };
    Chrome().openColorPage(colour, ": " + name, change, noChange);
}

} // namespace AppCore
