#include "charts/records/ChartEditHistory.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <utility>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "app/c_UndoManager.h"
#include "core/system/ch_FileSystem.h"
#include "core/system/LogManager.h"

namespace Blocks {

namespace {

// Larger chart files are still saved, but not kept for undo.
constexpr std::uintmax_t kMaxRecordedBytes = std::uintmax_t(64) << 20;

thread_local int t_userEditDepth = 0;
thread_local uint64_t t_userEditScope = 0;
// Set while a step is undone or redone: what that reloads is no new edit.
thread_local bool t_replaying = false;
uint64_t g_nextScope = 0;

struct ChartFileStep {
    std::string path;
    std::string sheet;
    std::string before;
    std::string after;
};

// The step the last commit recorded, which later saves of the same edit join.
struct LastStep {
    std::weak_ptr<ChartFileStep> step;
    AppCore::UndoManager* history = nullptr;
    uint64_t scope = 0;
    size_t size = 0;
};

LastStep& Last()
{
    static LastStep last;
    return last;
}

bool ReadChartBytes(const std::string& path, std::string& bytes)
{
    std::error_code status;
    const std::uintmax_t size = std::filesystem::file_size(path, status);
    if (status || size > kMaxRecordedBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteChartBytes(const std::string& path, const std::string& sheet, const std::string& bytes)
{
    FSAtomicFileWriter file;
    if (file.Open(path) && file.Write(bytes) && file.Commit())
        return true;
    LogManager::Global <<= "Could not restore chart " + sheet + " to " + path + ": " + file.Error();
    return false;
}

void RestoreChartBytes(const std::string& path, const std::string& sheet, const std::string& bytes)
{
    if (!WriteChartBytes(path, sheet, bytes) || !AppCore::PMPTR)
        return;
    const bool replaying = std::exchange(t_replaying, true);
    // The panes showing the chart lay it out again from the file, the pages
    // editing it read it again, and the dashboards showing it redraw.
    AppCore::PMPTR->SendAppMessage("TUI", "UpdateChart", {kChartUndoSender, sheet});
    AppCore::PMPTR->SendAppMessage("PPG", "UpdateChart", {kChartUndoSender, sheet});
    AppCore::PMPTR->SendAppMessage("TUI", "DashUpdate", {sheet});
    t_replaying = replaying;
    // A pane laying the chart out again saves it, and that save may differ
    // from the step's bytes in what the layout works out anew (a zero origin
    // written as -0 before and 0 now): the file holds the step's bytes.
    std::string now;
    if (!ReadChartBytes(path, now) || now != bytes)
        WriteChartBytes(path, sheet, bytes);
}

} // namespace

ChartUserEdit::ChartUserEdit()
{
    if (t_userEditDepth++ == 0)
        t_userEditScope = ++g_nextScope;
}

ChartUserEdit::~ChartUserEdit()
{
    if (--t_userEditDepth == 0)
        t_userEditScope = 0;
}

bool InChartUserEdit() { return t_userEditDepth > 0 && !t_replaying; }

ChartFileEdit::ChartFileEdit(std::string path, std::string sheet, bool userEdit, AppCore::UndoManager* history)
    : m_path(std::move(path)), m_sheet(std::move(sheet)), m_history(history)
{
    if (!m_history && AppCore::PMPTR)
        m_history = &AppCore::PMPTR->undoManager;
    m_recording = userEdit && !t_replaying && m_history && !m_path.empty() && ReadChartBytes(m_path, m_before);
}

void ChartFileEdit::Commit()
{
    if (!m_recording)
        return;
    m_recording = false;
    std::string after;
    if (!ReadChartBytes(m_path, after) || after == m_before)
        return;

    // A later save of the same edit (the pane laying the chart out again
    // from what the page wrote) joins the step while it is the last one.
    LastStep& last = Last();
    const uint64_t scope = t_userEditDepth > 0 ? t_userEditScope : 0;
    if (const std::shared_ptr<ChartFileStep> open = last.step.lock()) {
        if (scope != 0 && last.scope == scope && last.history == m_history && open->path == m_path &&
            m_history->Size() == last.size && m_history->Cursor() == last.size) {
            open->after = std::move(after);
            return;
        }
    }

    auto step = std::make_shared<ChartFileStep>(ChartFileStep{m_path, m_sheet, std::move(m_before), std::move(after)});
    m_history->Fill({[step] { RestoreChartBytes(step->path, step->sheet, step->after); },
                     [step] { RestoreChartBytes(step->path, step->sheet, step->before); }});
    last = LastStep{step, m_history, scope, m_history->Size()};
}

} // namespace Blocks
