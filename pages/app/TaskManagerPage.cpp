// The Task Manager page.
#include "pages/app/TaskManagerPage.h"

#include <glm/common.hpp>

#include <cstdio>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "core/system/LogManager.h"
#include "data/values/ComputeOps.h"
#include "gpu/compute/c_ComputeManager.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtonRows.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

const char* const kTaskManagerPoll = "TaskManagerPPGPoll";

namespace {

// Serves both as the page's name and as the key by which OpenTaskManagerPPG finds a page that is
// already open.
const char* const kTaskManagerName = "Tarvo Task Manager";

// Null while the stack is empty, which is the case before Init has pushed the data and after Exit
// has popped it.
TaskManagerPPGData* TaskData(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<TaskManagerPPGData*>(page.dataStack.back());
}

// Returns the item so that callers can override the defaults set here: the process header sets a
// fixed x position, and the calibration tab centres its placeholder text.
UILib::UIFormText* AddCellText(UILib::UIForm& row, const std::string& text, int font)
{
    UILib::UIFormText* item = UILib::AddText(row, text);
    item->fillWeight = 1.0f;
    item->format.fontIndex = font;
    item->align = {0.0f, 0.5f};
    return item;
}

void AddRule(UILib::UIForm& form, float thickness)
{
    UILib::UIFormDivider* rule = UILib::AddDivider(form, thickness);
    rule->colour = 0xDDDDDD;
}

// Lays out the header, the table of rows and the button row. The rows keep a pointer to
// d.selectedRow and the buttons are tied to flags in d, so d must outlive the form.
void BuildProcessTab(PropertyPage& page, UILib::UIForm& form, TaskManagerPPGData& d)
{
    UILib::AddSpacer(form, "20");
    UILib::UIForm* header = form.AddForm(1);
    header->heightText = "22";
    header->marginLeftText = header->marginRightText = "15";
    header->minDim.x = 240.0f;
    const int tab = GetGeneralFont("tab");
    // These positions must agree with KernelProcessRow::columnStarts (0, 33 and 70), or the
    // headings no longer stand over their columns.
    const std::pair<const char*, const char*> columns[] = {{"Tab", "0"}, {"Process", "33%"}, {"Status", "70%"}};
    for (const auto& [text, x] : columns)
        AddCellText(*header, text, tab)->posXText = x;
    UILib::UIFormDivider* rule = UILib::AddDivider(form, 1.0f);
    rule->colour = 0xDDDDDD;
    rule->marginLeftText = rule->marginRightText = "15";
    d.rowsForm = form.AddForm(0);
    d.rowsForm->marginLeftText = d.rowsForm->marginRightText = d.rowsForm->marginBottomText = "15";
    d.rowsForm->minDim.x = 240.0f;
    // Forced, so the table is filled before the first draw rather than a second later. It has to
    // follow the assignment of rowsForm, without which the call returns at once.
    d.UpdateTMProcesses(form.updateRequested, true);
    UILib::AddSpacer(form, "");
    UILib::UIForm* buttons = form.AddForm(1);
    buttons->heightText = "25";
    UILib::AddSpacer(*buttons, "");
    // Each button is given its own flag in d, which DrawTaskManagerPPG reads once the form has
    // been drawn.
    for (auto [label, flag] : {std::pair<const char*, bool*>{"Stop", &d.stopClicked}, {"Restart", &d.restartClicked}}) {
        UILib::UIFormTextButton* button = UILib::AddTextButton(*buttons, *flag, label);
        button->widthText = "70";
        button->format.outlineWidth = 0.0f;
        button->format.fillColour = 0xE3E6E8;
        button->format.fillAlpha = 1.0f;
        button->format.fontIndex = BaseFont();
        button->hoverFormat.fillColour = 0xC4C9CC;
        button->pressedFormat.fillColour = 0xB4B9BC;
        button->cornerRadius = 4.0f;
        button->corners = "1111";
        UILib::AddSpacer(*buttons, "15");
    }
    (void)page;
}

// The figures are a snapshot taken while the tab is built; a calibration that finishes later shows
// up when the tab is built again.
void BuildCalibrationTab(UILib::UIForm& form)
{
    UILib::AddSpacer(form, "20");
    UILib::UIForm* table = form.AddForm(0);
    table->marginLeftText = table->marginRightText = table->marginBottomText = "15";
    UILib::UIForm* header = table->AddForm(1);
    header->heightText = "22";
    const int tab = GetGeneralFont("tab");
    AddCellText(*header, "Operation", tab);
    UILib::AddSpacer(*header, "20");
    AddCellText(*header, "CPU/GPU Crossover", tab);
    UILib::AddSpacer(*header, "20");
    AddRule(*table, 0.7f);

    std::vector<uint32_t> crossovers;
    AppCore::ComputeManager* compute = AppCore::COMPUTE();
    // Crossovers are asked for only once there is a compute manager and its flag says calibrated;
    // otherwise the list stays empty and the placeholder row below is used.
    const bool calibrated = compute && compute->m_Calibrated.load();
    // Pushed in the order of the enum, because CalibrationRows pairs values with names by index.
    if (calibrated)
        for (int op = 0; op < AppCore::CalibrationDataOpsCount; ++op)
            crossovers.push_back(compute->Crossover(static_cast<AppCore::CalibrationDataOps>(op)));
    const auto rows = CalibrationRows(calibrated, crossovers);
    for (const auto& [name, count] : rows) {
        UILib::UIForm* row = table->AddForm(1);
        row->heightText = "22";
        AddCellText(*row, name, 0);
        UILib::AddSpacer(*row, "20");
        AddCellText(*row, count, 0);
        UILib::AddSpacer(*row, "20");
        AddRule(*table, 0.7f);
    }
    if (rows.empty()) {
        UILib::UIForm* row = table->AddForm(1);
        row->heightText = "22";
        AddCellText(*row, "No Calibration Data Available", 0)->align = {0.5f, 0.5f};
        UILib::AddSpacer(*row, "20");
        AddRule(*table, 0.7f);
    }
}

} // namespace

// ---- Rows --------------------------------------------------------------------------

KernelProcessRow::KernelProcessRow(int index, int* selection)
    : UILib::UIFormSelButton(ownClicked), rowIndex(index), selectionTarget(selection)
{
    kind = 47;
    heightText = "22";
    format.outlineWidth = 0.0f;
    format.fillAlpha = 0.0f;
    format.textColour = 0x000000;
    format.fontIndex = BaseFont();
    hoverFormat.fillColour = 0xF5F5F5;
    hoverFormat.fillAlpha = 1.0f;
    pressedFormat.fillColour = 0xCCD7DE;
    pressedFormat.fillAlpha = 1.0f;
    selectedFormat.fillColour = 0xE3EFF7;
    selectedFormat.fillAlpha = 1.0f;
}

KernelProcessRow::~KernelProcessRow() = default;

void KernelProcessRow::Draw(float x, float y, bool blocked)
{
    // Set before the base class draws, so that hovering over a selected row darkens it instead of
    // making it look unselected.
    hoverFormat.fillColour = selected ? 0xCCD7DE : 0xF5F5F5;
    UILib::UIFormSelButton::Draw(x, y, blocked);
    // A row without area has no rectangle to divide into columns, so the rule, the click and the
    // texts are all skipped.
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    const ImRect r = GetContentRect(x, y);
    UILib::UIAddLine(r.Min.x, r.Max.y, r.Max.x, r.Max.y, 0xDDDDDD, 1.0f);
    // Read after the base class has drawn. Only the index is stored here; UpdateTMProcesses clears
    // the mark of the formerly selected row on its next call.
    if (*clicked && selectionTarget)
        *selectionTarget = rowIndex;
    const float width = r.Max.x - r.Min.x;
    // Each column runs from its own start to the next one, and the last to the right edge. In a
    // row 300 wide the boxes span 0 to 99, 99 to 210 and 210 to 300. Both sizes are tested because
    // columns is a vector that can be resized, whereas columnStarts has a fixed three.
    for (size_t i = 0; i < columns.size() && i < columnStarts.size(); ++i) {
        if (columns[i].empty())
            continue;
        const float s = columnStarts[i] / 100.0f;
        const float e = i + 1 < columnStarts.size() ? columnStarts[i + 1] / 100.0f : 1.0f;
        const ImRect box(r.Min.x + s * width, r.Min.y, r.Min.x + e * width, r.Max.y);
        UILib::UIAddTextWithFontBB(box, columns[i], format.textColour, format.fontIndex, {0.0f, 0.5f});
    }
}

// One list for the whole program, created on first use and handed out by reference, so a change
// made through it is seen at the next forced refresh.
std::vector<std::vector<std::string>>& TaskManagerProcesses()
{
    static std::vector<std::vector<std::string>> entries;
    return entries;
}

// Works in two stages: the first, run on each call, moves the selection mark, and the second, run
// only when forced, matches the number of rows to the number of entries.
void TaskManagerPPGData::UpdateTMProcesses(bool& relayout, bool force)
{
    if (!rowsForm)
        return;
    if (selectedRow != previousRow) {
        // The old index is checked against the current rows because the table may have shrunk
        // since it was stored.
        if (previousRow >= 0 && previousRow < static_cast<int>(rows.size()))
            rows[size_t(previousRow)]->selected = false;
        previousRow = selectedRow;
    }
    if (!force)
        return;
    const std::string remembered =
        selectedRow >= 0 && selectedRow < static_cast<int>(rows.size()) ? rows[size_t(selectedRow)]->columns[0] : "";
    selectedRow = -1;
    const std::vector<std::vector<std::string>>& entries = TaskManagerProcesses();
    const size_t n = entries.size();
    const size_t k = rows.size();
    // Rows are only added or removed at the end, so the index stored in each remaining row stays
    // right. With 2 rows and 5 entries, rows 2, 3 and 4 are created.
    if (k < n) {
        for (size_t i = k; i < n; ++i) {
            auto* row = new KernelProcessRow(static_cast<int>(i), &selectedRow);
            rows.push_back(row);
            rowsForm->AddCustomItem(row);
            row->columns = entries[i];
            // Ensures three columns even for a short entry, so that reading columns[0] is valid
            // here and in GetSelectedProcess.
            row->columns.resize(3);
            row->selected = false;
            if (row->columns[0] == remembered) {
                selectedRow = previousRow = static_cast<int>(i);
                row->selected = true;
            }
        }
    } else if (k > n) {
        // The pointers are dropped along with the form's items, from index n up to k, so rows and
        // rowsForm keep the same length and order.
        rows.resize(n);
        rowsForm->RemoveItems(static_cast<int>(n), static_cast<int>(k));
    }
    relayout = k != n;
}

// Gives an empty string on the Calibration tab, with no selection, or when the index lies beyond
// the rows.
std::string TaskManagerPPGData::GetSelectedProcess() const
{
    if (wantedTab != 0 || selectedRow < 0 || selectedRow >= static_cast<int>(rows.size()))
        return {};
    return rows[size_t(selectedRow)]->columns[0];
}

template <> std::string FormatWithCommas<unsigned int>(unsigned int value)
{
    std::ostringstream out;
    try {
        // The empty name selects the locale of the user's environment, and std::locale throws when
        // that cannot be made. With comma grouping 1234567 becomes 1,234,567; after the exception
        // the stream keeps the locale it had.
        out.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
        // An environment naming a locale that cannot be made: plain digits.
    }
    out << std::fixed << value;
    return out.str();
}

std::vector<std::pair<std::string, std::string>> CalibrationRows(bool calibrated,
                                                                 const std::vector<uint32_t>& crossovers)
{
    std::vector<std::pair<std::string, std::string>> rows;
    if (!calibrated)
        return rows;
    for (size_t op = 0; op < AppCore::CalibrationOpNames.size(); ++op) {
        std::string name = AppCore::CalibrationOpNames[op];
        // Cuts trailing spaces only. For a name of three letters and two spaces the last other
        // character is at 2, so erasing starts at 3. For an all-blank name the search gives npos,
        // which wraps to 0 when 1 is added, and the name becomes empty.
        name.erase(name.find_last_not_of(' ') + 1);
        // An operation without a value counts as 0 and so reads "n/a", which lets the list of
        // crossovers be shorter than the list of names.
        const uint32_t count = op < crossovers.size() ? crossovers[op] : 0;
        rows.emplace_back(name, count == 0 ? std::string("n/a") : FormatWithCommas<unsigned int>(count));
    }
    return rows;
}

// ---- The page ----------------------------------------------------------------------

void OpenTaskManagerPPG()
{
    PPGManager* manager = PPGM();
    if (!manager || GetPpgIndex(kTaskManagerName) >= 0)
        return;
    const glm::vec2 size{400.0f, 350.0f};
    // Centres the page but keeps it at least 50 from the left and top. A 1280 by 720 window gives
    // (440, 185); one of 440 by 300 gives (20, -25), raised to (50, 50).
    const glm::vec2 pos = glm::max(glm::vec2{50.0f, 50.0f}, (PageWindowSize() - size) * 0.5f);
    PropertyPage& page = manager->AddPPG(kTaskManagerName, true, pos, size);
    page.InitFunction = &InitTaskManagerPPG;
    page.DrawFunction = &DrawTaskManagerPPG;
    page.UpdateFunction = &UpdateTaskManagerPPG;
    page.ExitFunction = &ExitTaskManagerPPG;
    // Selects the Process tab, since InitTaskManagerPPG takes its tab from subjectIndex.
    page.subjectIndex = 0;
}

void InitTaskManagerPPG(PropertyPage& page)
{
    SetPagePoll(kTaskManagerPoll, true);
    auto* d = new TaskManagerPPGData();
    // Both start equal, so the first draw does not take the opening tab for a switch and rebuild
    // the page.
    d->wantedTab = d->shownTab = page.subjectIndex;
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingTopText = "0";
    form->paddingBottomText = "10";

    UILib::UIForm* strip = form->AddForm(1);
    strip->bgColour = 0xB7B7B7;
    // The row of tabs works on wantedTab while shownTab keeps what was built; the difference
    // between them is how DrawTaskManagerPPG notices a switch.
    UILib::UIFormSelButtonRow* tabs = UILib::AddSelButtonRow(*strip, d->wantedTab);
    tabs->widthText = "200";
    tabs->heightText = "20";
    tabs->marginTopText = "4";
    tabs->marginBottomText = "0";
    for (const char* label : {"Process", "Calibration"}) {
        StyleTabButton(*tabs->AddSelTextButton(label), "100");
    }
    UILib::AddSpacer(*strip, "");

    if (d->shownTab == 0)
        BuildProcessTab(page, *form, *d);
    else
        BuildCalibrationTab(*form);
}

// Runs in a fixed order: refresh the rows, draw the form, handle its buttons, then rebuild for a
// new tab.
void DrawTaskManagerPPG(PropertyPage& page, float, float)
{
    TaskManagerPPGData* d = TaskData(page);
    if (!d || !page.form)
        return;
    if (d->wantedTab == 0) {
        const auto now = std::chrono::system_clock::now();
        // The list is compared at most about once a second; in between, the unforced call still
        // moves the selection mark. The clock starts when the data is created, as building the tab
        // has already filled the rows.
        if (std::chrono::duration<double, std::milli>(now - d->lastRefresh).count() > 1000.0) {
            d->UpdateTMProcesses(page.form->updateRequested, true);
            d->lastRefresh = now;
        } else {
            d->UpdateTMProcesses(page.form->updateRequested, false);
        }
    }
    DrawPageForm(page, "TaskManagerPPG");
    if (d->wantedTab == 0) {
        if (d->stopClicked || d->restartClicked) {
            const std::string sheet = d->GetSelectedProcess();
            DebugTrace(std::string("Clicked process ") + (d->stopClicked ? "STOP" : "RESTART") + " on sheet " +
                       (sheet.empty() ? std::string("NONE selected") : sheet));
        }
    }
    // Done last, because the rebuild deletes the form that was just drawn and the data behind d,
    // which must not be touched afterwards. The wanted tab survives in subjectIndex, from which
    // Init reads it back.
    if (d->wantedTab != d->shownTab) {
        page.subjectIndex = d->wantedTab;
        ExitTaskManagerPPG(page);
        InitTaskManagerPPG(page);
    }
}

int UpdateTaskManagerPPG(PropertyPage&, std::string, std::vector<std::string>) { return 0; }

void ExitTaskManagerPPG(PropertyPage& page)
{
    // The form goes first because its rows and buttons refer to the data deleted next. During a
    // tab switch the poll is turned off here and on again by the Init that follows.
    page.DeletePPGForm();
    if (TaskManagerPPGData* d = TaskData(page)) {
        delete d;
        page.dataStack.pop_back();
    }
    SetPagePoll(kTaskManagerPoll, false);
}

} // namespace Blocks
