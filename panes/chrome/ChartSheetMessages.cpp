// The chart sheet pane's messages, recalculation notices, colour themes,
// dashboard hooks, time-series position, renamed and deleted sheets, the
// editor page and the per-frame focus.
#include "panes/chrome/ChartSheet.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "charts/base/CLO_Base.h"
#include "charts/base/ChartSeams.h"
#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "dashboards/files/IO_Dashboard.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIInput.h"

namespace AppCore {

// Keeps chart panes in step with what changes around them: messages, recalculated cells, themes,
// and renamed, deleted or shifted sheets. A recalculation takes two stages: BroadcastEvalUpdate
// only marks the panes, and SyncEvalUpdate refreshes a marked one in its next drawn frame.
// Renames, deletions and moved lines ask for panes with create set, so charts without a pane yet
// are reached too. Moved lines are handled in the chart file's text: save, rewrite the links, read
// again. Dashboard work goes through Dashboard(), which gives null for a layout of another kind.
DashboardLayoutLink* ChartSheet::Dashboard() const
{
    return Layout ? dynamic_cast<DashboardLayoutLink*>(Layout->GetSelf()) : nullptr;
}

bool ChartSheet::IsDashboardCanvas() const { return Config && Config->Category == "Canvas" && Config->Type == "Dashboard"; }

// The result is 2 where this pane did what was asked of it in particular, 1 for a broadcast it
// heard, and 0 when it is unlinked or does not take the message. Broadcasts are tested first,
// because the later messages count only for the selected pane.
int ChartSheet::ListenForMessage(std::string message, std::vector<std::string> args)
{
    if (!Linked || !Config)
        return 0;
    // Messages for every chart pane, whichever slot it is in.
    if (message == "UpdateChart" || message == "UpdateGeo") {
        // The sheet is named in args[1]; args[0] is not looked at here.
        if (args.size() >= 2 && args[1] == Config->Name) {
            ProcessChartUpdate(args);
            return 2;
        }
        return 1;
    }
    if (message == "DashUpdate") {
        // Sent on without a test of the sheet: ProcessDashUpdate itself turns away whatever is not
        // an initialised dashboard.
        if (!args.empty())
            ProcessDashUpdate(args[0]);
        return 1;
    }
    if (message == "UpdateTitle") {
        if (args.size() >= 3 && args[1] == Config->Name && Layout)
            Layout->UpdateTitle(args[2]);
    } else if (message == "RenameSheet") {
        // Only canvases react here, and the result is 2 when LinkedUpdate returns true. The links
        // of charts in general are renamed through SyncRenameSheetRefs.
        if (Config->Category == "Canvas" && Layout && args.size() >= 2)
            return 1 + (Layout->LinkedUpdate({"RenameSheet", args[1]}) ? 1 : 0);
        return 1;
    } else if (message == "DF_Reconnect") {
        if (Layout)
            Layout->Relink();
        return 1;
    } else if (message == "DashLiveDFWarning") {
        if (!args.empty() && args[0] == Config->Name) {
            ProcessDashWarning(args);
            return 2;
        }
        return 1;
    } else if (message == "UpdateLinkedCanvas") {
        if (Config->Category == "Canvas" && Layout)
            return 1 + (Layout->LinkedUpdate(args) ? 1 : 0);
        return 1;
    }

    // Messages for the pane the user is working in.
    isActive = IsSelectedPane();
    if (!isActive)
        return 0;
    if (message == "OpenEditChart") {
        OpenEditChartPPG(Config->Name);
        return 2;
    }
    if (message == "UpdateColorTheme") {
        ProcessUpdateColorTheme(args);
        return 2;
    }
    if (message == "ShowOverlayText") {
        // Anything but exactly "true", a missing argument included, turns the overlay off.
        if (Layout)
            Layout->OverlayText = !args.empty() && args[0] == "true";
        return 2;
    }
    return 0;
}

void ChartSheet::ProcessChartUpdate(const std::vector<std::string>& args)
{
    // Only the number of arguments matters, not their content; that is why callers within this
    // class can pass placeholders such as {"", ""}.
    if (args.size() < 2 || !Layout)
        return;
    Layout->FullUpdate();
    // The property pages are told after the layout has its new data, so that they do not pick up
    // the old.
    if (PMPTR)
        PMPTR->SendAppMessage("PPG", "DataChange", {name, Config ? Config->Name : std::string()});
    Layout->SaveChart(true);
}

void ChartSheet::BroadcastEvalUpdate(const std::vector<Blocks::Coordinate>& changed)
{
    if (!OnMainThread()) {
        // The job runs after this call may have returned, so it takes its own copy of the list; a
        // captured reference could dangle. Without a thread pool the notice is dropped.
        if (TPOOL)
            TPOOL->PushMainJob([copy = changed] { BroadcastEvalUpdate(copy); });
        return;
    }
    for (ChartSheet* pane : GetLoadedChartSheets()) {
        if (!pane->Layout)
            continue;
        if (pane->Layout->HasCoordOverlap(changed)) {
            // Both flags are needed: EvalUpdate says the data is stale, and EvalSynced = false
            // makes the next SyncEvalUpdate look at it. Ten broadcasts before that frame still
            // cost one refresh.
            pane->Layout->EvalUpdate = true;
            pane->EvalSynced = false;
        }
        // A dashboard is also asked through its own hook, since changed cells may concern what it
        // shows without overlapping the layout's own coordinates.
        if (pane->Config && pane->Config->Type == "Dashboard")
            if (DashboardLayoutLink* dashboard = pane->Dashboard())
                if (dashboard->BroadcastEvalUpdate(changed))
                    pane->EvalSynced = false;
    }
}

void ChartSheet::SyncEvalUpdate()
{
    // The usual case: an unchanged chart costs one test per frame.
    if (EvalSynced)
        return;
    if (Layout && Layout->EvalUpdate) {
        DashboardLayoutLink* dashboard = Config && Config->Type == "Dashboard" ? Dashboard() : nullptr;
        // A recalculation changes what a read dashboard's previews, cards
        // and lists show, never its panes: it reads and writes no file
        // again (its cards and lists were brought up to date as the cells
        // were told), so an installed run costs its frame no file.
        if (dashboard && Layout->Initialized) {
            if (PMPTR)
                PMPTR->SendAppMessage("PPG", "DataChange", {name, Config->Name});
        } else {
            ProcessChartUpdate({"SyncEvalUpdate", Config ? Config->Name : std::string()});
        }
        if (dashboard)
            dashboard->UpdateDashPreview();
    }
    // Set even when nothing was stale, so the following frames leave at the first test until a
    // broadcast clears it.
    EvalSynced = true;
}

void ChartSheet::UpdateFocus()
{
    Blocks::FocusManager* focus = Blocks::FM();
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    // The right and lower edges are excluded: with posX 100 and sizeX 50, x = 149 is inside and
    // 150 belongs to the neighbour, so two adjoining panes never both claim the pointer.
    const bool inside = mouse.x >= posX && mouse.x < posX + sizeX && mouse.y >= posY && mouse.y < posY + sizeY;
    if (!inside || !focus || !focus->ClickOK(10)) {
        // Blocking must not outlast the pointer's stay on the close button, so it is lifted
        // whenever the pane is not the one being pointed at.
        if (Drawer)
            Drawer->EventsBlocked = false;
        return;
    }
    // A click on the split-screen close button does not reach the chart.
    const bool split = ADIO && ADIO->SavedSettings.SplitScreen;
    if (Drawer)
        Drawer->EventsBlocked = split && OverSPaneX({0.0f, 0.0f});
    // A chart label being edited (kind 14) keeps its focus.
    if (UILib::DragStart() && !focus->HasFocus(14, name))
        focus->SetFocus(4, name);
    // Runs in each frame the pointer passes the tests above, whereas SetFocus waits for the start
    // of a drag.
    focus->SetMFocus(4, name);
}

const std::vector<std::string>& ChartSheet::EditableChartTypes()
{
    static const std::vector<std::string> types = {"Bar",       "Pie",        "Venn",        "Geo2D",        "LinePlot",
                                                   "WordCloud", "BubblePlot", "ScatterPlot", "ScatterPlot3D"};
    return types;
}

void ChartSheet::OpenEditChartPPG(std::string sheetName)
{
    Blocks::SheetManager* sheets = Blocks::SMGR();
    const Blocks::ChartSConfig* config = sheets ? sheets->GetHSheetP(sheetName) : nullptr;
    if (!config)
        return;
    // By type alone.
    const std::vector<std::string>& types = EditableChartTypes();
    // A type outside the list, such as "Dashboard", opens nothing.
    const bool editable = std::find(types.begin(), types.end(), config->Type) != types.end();
    if (editable && links.openEditor)
        links.openEditor(config->Type, sheetName);
}

void ChartSheet::ProcessUpdateColorTheme(std::vector<std::string> args)
{
    if (!Layout || !Layout->Initialized || !ADIO)
        return;
    ChartBase& chart = Layout->Details;
    chart.ColorTheme = ADIO->ThemeColors;
    chart.ColorSmooth = ADIO->ThemeBlend;
    // The highlight colours are replaced only when the colour page asks for it with "1"; otherwise
    // just the theme colours and the blend change.
    if (args.size() >= 2 && args[0] == "ColorThemePPG" && args[1] == "1") {
        const std::vector<int> highlights = links.themeHighlights ? links.themeHighlights() : std::vector<int>{};
        // The three lists can differ in length, so the shortest sets the limit: sizes 5, 5 and 3
        // touch entries 0 to 2. Without the hook the list is empty and no highlight changes.
        const size_t n = std::min({chart.UseHighlights.size(), chart.ColorHighlights.size(), highlights.size()});
        for (size_t i = 0; i < n; ++i)
            if (chart.UseHighlights[i] == 1)
                chart.ColorHighlights[i] = highlights[i];
    }
    Layout->UpdateLegend(false, true);
    Layout->SaveChart(true);
}

void ChartSheet::SyncCurrentColorTheme(const std::string& themeName)
{
    if (!Linked || !Layout || !links.setCurrentTheme)
        return;
    const ChartBase& chart = Layout->Details;
    // The opposite direction of ProcessUpdateColorTheme: the chart's colours become the
    // application's, and the chart stays as it is.
    links.setCurrentTheme(chart.ColorTheme, chart.ColorHighlights, chart.ColorSmooth, themeName);
}

void ChartSheet::ProcessDashUpdate(const std::string& chartName)
{
    if (!Layout || !Layout->Initialized || !IsDashboardCanvas())
        return;
    if (DashboardLayoutLink* dashboard = Dashboard())
        dashboard->UpdateDashPreview(chartName);
}

void ChartSheet::ProcessDashWarning(const std::vector<std::string>& args)
{
    // ListenForMessage has matched only args[0] to the sheet; the reads up to args[3] below rest
    // on the size test here.
    if (!Layout || !Layout->Initialized || !IsDashboardCanvas() || args.size() < 4)
        return;
    // The dashboard editor always writes a decimal pane index; anything else
    // places nothing.
    int paneIndex = 0;
    const std::string& text = args[2];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), paneIndex);
    // from_chars stops at the first character that is no digit and still reports success, so the
    // end is tested too: "12" gives 12, while "12a" and an empty text are turned away.
    if (error != std::errc() || end != text.data() + text.size())
        return;
    if (DashboardLayoutLink* dashboard = Dashboard())
        dashboard->ProcessTabDrop(args[1], paneIndex, args[3]);
}

void ChartSheet::UpdateTimeSeriesIndex(long index, float position, bool force)
{
    if (!Layout || !Layout->Details.Animation.HasTimeSeries)
        return;
    const int64_t count = Layout->TSCount;
    if (count <= 0)
        return;
    // The position is a fraction within one time step, so it is held to 0 to 1 before it is
    // compared or stored.
    position = std::clamp(position, 0.0f, 1.0f);
    if (index < 0) {
        index = 0;
    } else if (index >= count) {
        // Past the end means the end of the last step: with 10 steps, index 12 becomes 9 and the
        // position 1. A negative index becomes 0 but keeps its position.
        index = static_cast<long>(count - 1);
        position = 1.0f;
    }
    // Skips the update when nothing moved; force is for callers that need it repeated at the same
    // place.
    if (!force && index == Layout->TSIndex && position == Layout->TSBlend)
        return;
    Layout->UpdateTimeSeriesIndex(index, position);
}

void ChartSheet::SyncRenameSheetRefs(Blocks::ChartSConfig* chart, const std::string& oldName,
                                     const std::string& newName)
{
    // Every chart hears of every rename (and of the names copies take); only
    // the dashboard that now bears the new name was itself renamed.
    if (chart && chart->Name == newName && chart->IsDashboard())
        FollowPublishRename(oldName, newName);
    // With create set, a chart that has no pane yet gets one here, so its references are renamed
    // as well. A null chart gives a null pane.
    ChartSheet* pane = GetChartSheetPtr(chart, true);
    if (!pane || !pane->Layout)
        return;
    pane->Layout->RenameBase(oldName, newName);
    pane->Layout->RenameSheetRefs(oldName, newName);
}

void ChartSheet::SyncDeleteSheetRefs(Blocks::ChartSConfig* chart, const std::string& deletedName)
{
    ChartSheet* pane = GetChartSheetPtr(chart, true);
    if (!pane || !pane->Layout)
        return;
    pane->Layout->DeleteBase(deletedName);
    pane->Layout->DeleteSheetRefs(deletedName);
    pane->Layout->EvalUpdate = true;
    // A chart shown before and hidden now reads again in the first frame that
    // shows it, instead of drawing the deleted sheet's numbers until a later
    // change concerns it.
    pane->EvalSynced = false;
    // A chart in a slot is refreshed at once; the empty strings only satisfy the argument count.
    if (pane->visibleSlot >= 0)
        pane->ProcessChartUpdate({"", ""});
}

namespace {

// Every string of a chart file that is a sheet link goes through rewrite; the
// rest of the text stays byte for byte. A string with an escape is never a
// link the editors write, and a rewritten link that would need one is kept.
std::string RewriteChartFileLinks(const std::string& json, const std::function<bool(std::string&)>& rewrite)
{
    std::string out;
    // A starting size only; the text may grow when links get longer.
    out.reserve(json.size());
    size_t i = 0;
    while (i < json.size()) {
        if (json[i] != '"') {
            out += json[i++];
            continue;
        }
        size_t j = i + 1;
        bool escaped = false;
        while (j < json.size() && json[j] != '"') {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (json[j] == '\\') {
                escaped = true;
                ++j;
            }
            ++j;
        }
        // No closing quote: the rest is copied unchanged. The test is >= because a backslash as
        // the very last byte carries j one past the size.
        if (j >= json.size()) {
            out.append(json, i, std::string::npos);
            break;
        }
        std::string text = json.substr(i + 1, j - i - 1);
        // The cast matters where char is signed: bytes of UTF-8 text above 0x7F would be negative
        // there and pass for control characters.
        const auto plain = [](const std::string& t) {
            return std::none_of(t.begin(), t.end(), [](char c) { return c == '"' || c == '\\' || (unsigned char)c < 0x20; });
        };
        // The order counts: rewrite changes text in place, so it is called only for an unescaped
        // string starting with "=". If it declines, or its result is not plain, the original bytes
        // are copied, quotes included: for "=X" opening at 5 and closing at 8, text is 2
        // characters and the copy 4.
        if (!escaped && !text.empty() && text[0] == '=' && rewrite(text) && plain(text))
            out += '"' + text + '"';
        else
            out.append(json, i, j - i + 1);
        i = j + 1;
    }
    return out;
}

std::string ReadWholeFile(const std::string& path)
{
    // Binary mode leaves line endings alone, which the byte-for-byte promise needs. An unreadable
    // file gives an empty text, which FollowMovedLines then finds unchanged and skips.
    std::ifstream in(path, std::ios::binary);
    return in ? std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) : std::string();
}

// Beside the old file, then renamed into place: a failed write keeps the chart.
bool WriteWholeFile(const std::string& path, const std::string& text)
{
    // In the same folder, so the rename stays within one file system.
    const std::string temporary = path + ".moving";
    {
        // The inner block closes the stream before the rename; buffered text would otherwise not
        // be in the file yet, and Windows can refuse to rename an open file.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(text.data(), std::streamsize(text.size())))
            return false;
    }
    std::error_code error;
    // Replaces an existing target. The error_code form reports failure without throwing.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        LogManager::Global <<= "[ERROR] Could not rewrite the chart file " + path;
        return false;
    }
    return true;
}

void RereadChart(ChartSheet& pane)
{
    if (!pane.Layout)
        return;
    // Unlike ProcessChartUpdate this does not save, since the callers have just written the file
    // that is read here.
    pane.Layout->FullUpdate();
    pane.Layout->EvalUpdate = true;
    pane.EvalSynced = false;
    if (PMPTR)
        PMPTR->SendAppMessage("PPG", "DataChange", {pane.name, pane.Config ? pane.Config->Name : std::string()});
}

} // namespace

std::vector<ChartSheet::ChartFileChange> ChartSheet::FollowMovedLines(
    const std::string& sheet, int axis, const std::vector<int64_t>& oldToNew,
    const std::vector<std::pair<int64_t, int64_t>>& deleted)
{
    std::vector<ChartFileChange> changes;
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (!sheets)
        return changes;
    for (Blocks::ChartSConfig* config : sheets->ChartSheets) {
        // Charts without a pane are given one, because their files hold links to the sheet too.
        ChartSheet* pane = config ? GetChartSheetPtr(config, true) : nullptr;
        if (!pane || !pane->Layout || pane->Layout->ChartFile.empty())
            continue;
        // What the layout holds is in its file before the file is rewritten.
        pane->Layout->SaveChart(true);
        const std::string path = pane->Layout->ChartFile;
        const std::string before = ReadWholeFile(path);
        // ApplyLinesMovedRef edits each link in place and returns whether the rewritten text is to
        // be used.
        const std::string after = RewriteChartFileLinks(
            before, [&](std::string& link) { return CLO_Base::ApplyLinesMovedRef(link, sheet, axis, oldToNew, deleted); });
        // A file with no affected link, or one that could not be written, is left out of the
        // result, so the undo history holds only files that really changed.
        if (after == before || !WriteWholeFile(path, after))
            continue;
        RereadChart(*pane);
        // Both whole texts are kept, so undo and redo put one back without working out the line
        // shift in reverse.
        changes.push_back({config->Name, before, after});
    }
    return changes;
}

void ChartSheet::PutChartFiles(const std::vector<ChartFileChange>& changes, bool after)
{
    for (const ChartFileChange& change : changes) {
        // Found by the sheet's recorded name; a change whose sheet no longer gives a pane is
        // skipped and the others still go through.
        ChartSheet* pane = GetChartSheetPtr(change.sheet, true);
        if (!pane || !pane->Layout || pane->Layout->ChartFile.empty())
            continue;
        // The path is the layout's present one, not one stored with the change. The chart is read
        // again only if the write succeeded.
        if (WriteWholeFile(pane->Layout->ChartFile, after ? change.after : change.before))
            RereadChart(*pane);
    }
}

} // namespace AppCore
