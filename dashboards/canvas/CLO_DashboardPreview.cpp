// The live previews a dashboard's panes show, and what the rest of the program
// asks of a dashboard: a sheet tab dropped on a pane, cells re-evaluated, a
// chart saved, a sheet renamed or deleted, a pane resized.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/c_PipelineManager.h"
#include "charts/views/CLO_DataViewer.h"
#include "charts/views/CLO_SpreadSheet.h"
#include "charts/base/ChartSeams.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/DPaneCard.h"
#include "dashboards/panes/SummaryCard.h"
#include "dashboards/panes/WidgetCard.h"
#include "dashboards/panes/WidgetCombo.h"
#include "formula/parse/Coordinate.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"

namespace {

// The chart types a pane shows live, by category and type.
bool PreviewChartType(const Blocks::ChartSConfig& config)
{
    static const char* const kCharts[] = {"Bar", "Pie"};
    static const char* const kCanvases[] = {"ScatterPlot", "LinePlot", "BubblePlot", "Venn", "WordCloud", "Geo2D"};
    // A generic lambda takes both arrays although their lengths differ. Type is compared as text,
    // with case counting.
    const auto listed = [&](const auto& list) {
        return std::any_of(std::begin(list), std::end(list), [&](const char* type) { return config.Type == type; });
    };
    if (config.Category == "Chart")
        return listed(kCharts);
    if (config.Category == "Canvas")
        return listed(kCanvases);
    return false;
}

// Both category and type must match a row, and the first match wins. Null means no layout and
// drawer classes are registered for the pair.
const ChartClassRow* PreviewClassRow(const Blocks::ChartSConfig& config)
{
    for (const ChartClassRow& row : ChartClassRows())
        if (config.Category == row.category && config.Type == row.type)
            return &row;
    return nullptr;
}

} // namespace

CLO_Dashboard::PreviewData::~PreviewData()
{
    // Without these resets the members would go in reverse order of declaration, which destroys
    // Config and the four cells before the drawer and layout made with them.
    Drawer.reset();
    Layout.reset();
}

DashPaneSync CLO_Dashboard::PaneSync(int pane) const
{
    DashPaneSync sync;
    // An index outside the list leaves Pad at its default, while PaneStretch is filled in either
    // way because it belongs to the whole dashboard.
    if (pane >= 0 && pane < static_cast<int>(PaneNodes.size()))
        sync.Pad = PaneNodes[pane].Pad;
    sync.PaneStretch = DashData.PaneStretch;
    return sync;
}

void CLO_Dashboard::SyncPreviewPane(PreviewData& entry, int pane)
{
    if (!entry.Layout || pane < 0 || pane >= static_cast<int>(PaneNodes.size()))
        return;
    DashPaneSync sync = PaneSync(pane);
    const DPaneNode& node = PaneNodes[pane];
    // The table views read the pane's own options and colours too.
    if (CLO_SpreadSheet* table = dynamic_cast<CLO_SpreadSheet*>(entry.Layout->GetSelf()))
        table->SyncDashPane(sync, false, node.Stream);
    else if (CLO_DataViewer* viewer = dynamic_cast<CLO_DataViewer*>(entry.Layout->GetSelf()))
        viewer->SyncDashPane(sync, false, node.Stream, node.Color, DashData.BkgdColor);
    else
        entry.Layout->SyncDashPane(sync, false);
}

CLO_Dashboard::PreviewData* CLO_Dashboard::AddPreviewSheet(const std::string& sheet, float x, float y, float w,
                                                           float h, int pane)
{
    // Written as a negated "greater than" so that a NaN width or height is refused as well.
    if (!(w > 0.0f) || !(h > 0.0f) || sheet.empty() || pane < 0 || pane >= static_cast<int>(PaneNodes.size()))
        return nullptr;
    for (auto it = Previews.begin(); it != Previews.end(); ++it) {
        if ((*it)->Sheet != sheet)
            continue;
        // An existing preview is refreshed in place: pane settings first, then the layout, then
        // the drawer that reads it. The rectangle passed in is not used on this path.
        if ((*it)->Layout) {
            PreviewData& entry = **it;
            SyncPreviewPane(entry, pane);
            entry.Layout->FullUpdate();
            if (entry.Drawer)
                entry.Drawer->Init();
            return &entry;
        }
        // An entry without a layout cannot be refreshed, so it is removed and built again below.
        // The loop must stop here because erase invalidates the iterator.
        Previews.erase(it);
        break;
    }

    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (!sheets)
        return nullptr;
    // The entry stays local until it is complete. Each early return below thus frees a half-built
    // preview and leaves Previews without it.
    auto entry = std::make_unique<PreviewData>();
    entry->Sheet = sheet;
    *entry->X = x;
    *entry->Y = y;
    *entry->W = w;
    *entry->H = h;
    ChartPairFactory& factory = ChartPairs();
    std::string layoutClass, drawerClass;
    int rendererKind = 0;
    // Chart sheets are tried first, and their configuration is borrowed from the sheet manager.
    // For other sheets the tab type decides, and the entry owns a small configuration made here.
    Blocks::ChartSConfig* config = sheets->GetHSheetP(sheet);
    if (config) {
        const ChartClassRow* row = PreviewChartType(*config) ? PreviewClassRow(*config) : nullptr;
        if (!row)
            return nullptr;
        layoutClass = row->layout;
        drawerClass = row->drawer;
        rendererKind = row->rendererKind;
    } else {
        const int tabType = sheets->GetTabType(sheet);
        auto own = std::make_unique<Blocks::ChartSConfig>();
        own->Name = sheet;
        if (tabType == 0 && sheets->GetWSheetP(sheet)) {
            own->Category = own->Type = "SpreadSheet";
            layoutClass = "CLO_SpreadSheet";
            drawerClass = "CDR_SpreadSheet";
        } else if (tabType == 1 && sheets->GetDSheetP(sheet)) {
            own->Category = "DataViewer";
            own->Type = "DataFrame";
            layoutClass = "CLO_DataViewer";
            drawerClass = "CDR_DataViewer";
        } else {
            return nullptr;
        }
        entry->Config = std::move(own);
        // Moving the unique_ptr hands over ownership but not the object's place in memory, so this
        // pointer stays good for as long as the entry lives.
        config = entry->Config.get();
    }
    entry->Layout = factory.MakeLayout(layoutClass, config, -1);
    // The factory's base pair only says the type is not available: a pane
    // without a real pair shows the sheet's name instead.
    if (!entry->Layout || entry->Layout->ClassName != layoutClass)
        return nullptr;
    entry->Layout->VUIDraw = rendererKind;
    entry->Drawer = factory.MakeDrawer(drawerClass, config, entry->Layout.get(), -1, *entry->X, *entry->Y,
                                       *entry->W, *entry->H);
    // A base drawer is refused just as a base layout is, and the entry is dropped with the layout
    // already made.
    if (!entry->Drawer || entry->Drawer->TypeName == "CDR_Base")
        return nullptr;
    // The pane's settings go in before the first Init, and the layout is initialised before the
    // drawer that reads it.
    SyncPreviewPane(*entry, pane);
    entry->Layout->Init();
    entry->Drawer->Init();
    Previews.push_back(std::move(entry));
    // The entry lives on the heap, so this pointer survives growth of the vector. It ends when the
    // entry is erased, for example by DropUnshownPreviews or after a rename.
    return Previews.back().get();
}

CLO_Dashboard::PreviewData* CLO_Dashboard::GetDashPreview(int pane)
{
    if (pane < 0 || pane >= static_cast<int>(PaneNodes.size()))
        return nullptr;
    const DPaneNode& node = PaneNodes[pane];
    if (node.Sheet.empty())
        return nullptr;
    // A preview found here is returned as it stands, with no refresh; that is the difference from
    // calling AddPreviewSheet directly.
    for (const std::unique_ptr<PreviewData>& entry : Previews)
        if (entry->Sheet == node.Sheet)
            return entry.get();
    // A failure is not remembered: a sheet that has no preview is looked up again on each call.
    return AddPreviewSheet(node.Sheet, static_cast<float>(node.X), static_cast<float>(node.Y),
                           static_cast<float>(node.W), static_cast<float>(node.H), pane);
}

void CLO_Dashboard::DropUnshownPreviews()
{
    // A pane cleared, merged away or given another sheet leaves its preview
    // here, holding its copy of the chart's data, until it is given back.
    std::erase_if(Previews, [&](const std::unique_ptr<PreviewData>& entry) {
        return std::none_of(PaneNodes.begin(), PaneNodes.end(),
                            [&](const DPaneNode& node) { return node.Sheet == entry->Sheet; });
    });
}

void CLO_Dashboard::SyncDashPreview()
{
    // Dropping comes first, so previews no pane shows are released before new ones are built.
    // Panes with no sheet pass through the loop harmlessly, since AddPreviewSheet returns null for
    // an empty name.
    DropUnshownPreviews();
    for (int i = 0; i < static_cast<int>(PaneNodes.size()); ++i) {
        const DPaneNode& node = PaneNodes[i];
        AddPreviewSheet(node.Sheet, static_cast<float>(node.X), static_cast<float>(node.Y),
                        static_cast<float>(node.W), static_cast<float>(node.H), i);
    }
}

bool CLO_Dashboard::BroadcastEvalUpdate(const std::vector<Blocks::Coordinate>& changed)
{
    // A card evaluates its formula when synchronised: one over a sheet that
    // was written (a data node that ran) shows the new value at once, not
    // the formula or the old value until the project is opened again.
    for (DPaneNode& pane : PaneNodes)
        if (const auto* card = dynamic_cast<const SummaryCard*>(pane.Card.get()); card && card->Reads(changed))
            pane.SyncCard();
    // A list of a live column's values reads them again (on a worker) when
    // the column's sheet was written, the pick and the marks kept.
    for (DPaneNode& pane : PaneNodes) {
        // A pane without a card, or with another kind of card, gives null here and is skipped.
        auto* card = dynamic_cast<WidgetCard*>(pane.Card.get());
        auto* combo = card ? dynamic_cast<WidgetCombo*>(card->Widget.get()) : nullptr;
        if (!combo || !combo->AutoList)
            continue;
        Blocks::Coordinate bound;
        bound.Set(card->Data.Column);
        // The list is read again only if its source is a whole column and that column overlaps a
        // changed range.
        if (bound.IsColumn() && Blocks::AnyOverlaps({bound}, changed))
            card->Refresh(pane);
    }
    for (const std::unique_ptr<PreviewData>& entry : Previews) {
        // Previews are just flagged here and rebuilt later by UpdateDashPreview, so several
        // changes in between cost one rebuild.
        if (entry->Layout && entry->Layout->HasCoordOverlap(changed)) {
            entry->Layout->EvalUpdate = true;
            EvalUpdate = true;
        }
    }
    // The flag may still be set from an earlier change, so true does not mean that this change
    // touched a preview.
    return EvalUpdate;
}

void CLO_Dashboard::UpdateDashPreview()
{
    if (!EvalUpdate)
        return;
    for (const std::unique_ptr<PreviewData>& entry : Previews) {
        if (!entry->Layout || !entry->Layout->EvalUpdate)
            continue;
        entry->Layout->FullUpdate();
        if (entry->Drawer)
            entry->Drawer->Init();
    }
    // Cleared after the loop, once each flagged preview has been refreshed, so the next call
    // returns at once until a new change arrives.
    EvalUpdate = false;
}

// Refreshes by name whether or not the preview is flagged. It stops at the first match, as there
// is one entry per sheet, and does nothing if the chart has no preview.
void CLO_Dashboard::UpdateDashPreview(const std::string& chartName)
{
    for (const std::unique_ptr<PreviewData>& entry : Previews) {
        if (entry->Sheet != chartName)
            continue;
        if (entry->Layout) {
            entry->Layout->FullUpdate();
            if (entry->Drawer)
                entry->Drawer->Init();
        }
        return;
    }
}

void CLO_Dashboard::ProcessTabDrop(const std::string& sheet, int pane, const std::string& type)
{
    if (pane < 0 || pane >= static_cast<int>(PaneNodes.size()))
        return;
    // The copy is taken before SetType, so undo can bring back the old type as well as the old
    // sheet.
    std::vector<DPaneNode> before = PaneNodes;
    // A refused type ends the drop before the sheet, the selection or the saved file is touched.
    if (!type.empty() && !PaneNodes[pane].SetType(type))
        return;
    PaneNodes[pane].Sheet = sheet;
    SelectedPane = pane;
    if (AppCore::PMPTR)
        AppCore::PMPTR->SendAppMessage("PPG", "UpdateDashPane", {SheetName});
    // A sheet is shown by one pane only.
    for (int i = 0; i < static_cast<int>(PaneNodes.size()); ++i) {
        // The target pane must be skipped, or the drop would clear the pane it has just filled.
        // With the sheet on pane 2 and a drop on pane 5, pane 2 is cleared and pane 5 keeps it.
        if (i != pane && PaneNodes[i].Sheet == sheet) {
            PaneNodes[i].ClearType();
            break;
        }
    }
    // Must come before the save, because a dashboard file that could not be read is not written
    // until the dashboard is marked as edited.
    MarkEdited();
    SyncChartDim(pane);
    // Recorded after both panes have changed, so one undo step covers the filled pane and the
    // cleared one.
    CDR_Dashboard::RecordPanesEdit(SheetName, std::move(before), PaneNodes);
    SaveChart(false);
}

void CLO_Dashboard::SyncChartDim(int pane)
{
    if (pane < 0 || pane >= static_cast<int>(PaneNodes.size()))
        return;
    const DPaneNode& node = PaneNodes[pane];
    // A type missing from the lookup, or one with another sheet kind, has no chart sheet to
    // resize.
    const auto type = DPaneNode::NodeTypesLookup.find(node.Type);
    if (type == DPaneNode::NodeTypesLookup.end() || type->second.SheetKind != 3)
        return;
    Blocks::SheetManager* sheets = Blocks::SMGR();
    Blocks::ChartSConfig* config = sheets ? sheets->GetHSheetP(node.Sheet) : nullptr;
    CLO_Base* layout = config ? ChartSheetLayout(config) : nullptr;
    // A dashboard shown in its own pane is left out; the pane's size would otherwise replace the
    // canvas size that UpdateDim lays the whole tree out from.
    if (!layout || layout == this)
        return;
    // The pane's lengths become the chart's own canvas size and are saved with the chart, so the
    // pane must have been laid out before this runs.
    layout->Details.Layout.Width = static_cast<float>(node.W);
    layout->Details.Layout.Height = static_cast<float>(node.H);
    layout->LayoutChanged = true;
    layout->SaveChart(false);
}

void CLO_Dashboard::SyncChartDim()
{
    for (int i = 0; i < static_cast<int>(PaneNodes.size()); ++i)
        SyncChartDim(i);
}

void CLO_Dashboard::EndSheetRefs(const std::string& oldName, bool changed)
{
    // Rebuilt under the new name when next asked for.
    const auto stale = std::find_if(Previews.begin(), Previews.end(),
                                    [&](const std::unique_ptr<PreviewData>& entry) { return entry->Sheet == oldName; });
    // The preview goes even when no reference changed, since its sheet no longer exists under the
    // old name.
    if (stale != Previews.end())
        Previews.erase(stale);
    if (changed) {
        MarkEdited();
        SaveChart(true);
    }
}

namespace {

// A card's value line is its formula, then its style and number format
// after the card's field separator: only the formula is rewritten, and the
// card shows the new line at once.
template <class Rewrite> bool RewriteCardFormula(DPaneNode& pane, Rewrite&& rewrite)
{
    // With no separator, find gives npos and substr returns the whole line as the formula. For a
    // line "A", 0x13, "B", only "A" is passed to the rewrite.
    const size_t cut = pane.Equation.find('\x13');
    std::string formula = pane.Equation.substr(0, cut);
    if (!rewrite(formula))
        return false;
    // The right side is built in full before the assignment, so cut still points into the old line
    // even when the new formula has another length.
    pane.Equation = formula + (cut == std::string::npos ? std::string() : pane.Equation.substr(cut));
    pane.SyncCard();
    return true;
}

} // namespace

void CLO_Dashboard::RenameSheetRefs(const std::string& oldName, const std::string& newName)
{
    bool changed = false;
    if (!DashData.DTFColumn.empty())
        changed |= ApplyRenameSheetRef(DashData.DTFColumn, oldName, newName);
    // Each pane takes one branch: a pane showing the sheet gets the new name, otherwise its
    // formula is rewritten, and only a pane with no formula passes the rename to its card.
    for (DPaneNode& pane : PaneNodes) {
        if (pane.Sheet == oldName) {
            pane.Sheet = newName;
            changed = true;
        } else if (!pane.Equation.empty()) {
            // The |= operator evaluates its right side every time. A short-circuiting || would
            // stop rewriting formulas after the first change.
            changed |= RewriteCardFormula(
                pane, [&](std::string& formula) { return ApplyRenameSheetRef(formula, oldName, newName); });
        } else if (pane.Card) {
            changed |= pane.Card->RenameSheetRefs(pane, oldName, newName);
        }
    }
    EndSheetRefs(oldName, changed);
}

void CLO_Dashboard::DeleteSheetRefs(const std::string& name)
{
    bool changed = false;
    if (!DashData.DTFColumn.empty())
        changed |= ApplyDeleteSheetRef(DashData.DTFColumn, name);
    for (DPaneNode& pane : PaneNodes) {
        if (pane.Sheet == name) {
            pane.ClearType();
            // The name is emptied explicitly, so no preview of the deleted sheet is requested for
            // this pane again.
            pane.Sheet.clear();
            changed = true;
        } else if (!pane.Equation.empty()) {
            changed |= RewriteCardFormula(pane, [&](std::string& formula) { return ApplyDeleteSheetRef(formula, name); });
        } else if (pane.Card) {
            changed |= pane.Card->DeleteSheetRefs(pane, name);
        }
    }
    // Called even when nothing changed, because the deleted sheet's preview has to go either way;
    // the save depends on the flag.
    EndSheetRefs(name, changed);
}

std::vector<CLO_Dashboard*> CLO_Dashboard::GetAll()
{
    std::vector<CLO_Dashboard*> all;
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (!sheets)
        return all;
    for (const Blocks::ChartSConfig* config : sheets->ChartSheets) {
        // An empty pane name means the dashboard is not shown in any chart pane, so it is left out
        // along with null entries and other chart types.
        if (!config || config->Type != "Dashboard" || sheets->GetPaneName(config->Name).empty())
            continue;
        // A dashboard without an open layout gives null and is skipped, so callers get no null
        // pointers. The layouts are borrowed, not owned by the list.
        if (CLO_Dashboard* dash = GetPtr(config->Name))
            all.push_back(dash);
    }
    return all;
}
