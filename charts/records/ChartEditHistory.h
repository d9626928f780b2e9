// A user's edit of a chart as one undo step: the chart file as it was before
// the save and as the save left it. Undo writes the old bytes back, redo the
// new ones, and both have the panes, previews and pages showing the chart read
// it again.
//
// Only saves made while a ChartUserEdit lives (the property pages and the
// chart panes while they handle the user's input), or deferred from such a
// time, are steps; the saves that follow recalculated data are not. The saves
// one user edit makes join one step. Dashboards keep their own pane steps.
#pragma once

#include <cstdint>
#include <string>

namespace AppCore {
class UndoManager;
}

namespace Blocks {

// The sender of the "UpdateChart" that undo and redo send the panes and
// pages showing a chart whose file they gave back.
inline constexpr const char* kChartUndoSender = "ChartUndo";

// While one lives, a chart save is the user's edit. Nested ones join the
// outermost; the saves of one outermost scope make at most one step per file.
class ChartUserEdit {
public:
    ChartUserEdit();
    ~ChartUserEdit();
    ChartUserEdit(const ChartUserEdit&) = delete;
    ChartUserEdit& operator=(const ChartUserEdit&) = delete;
};

bool InChartUserEdit();

// Wraps one write of a chart file: made before the write, it keeps the bytes
// there; Commit after a successful write records the change as a step. A
// file that did not exist yet (a new chart) or did not change records nothing.
class ChartFileEdit {
public:
    // history null: the program's undo history.
    ChartFileEdit(std::string path, std::string sheet, bool userEdit, AppCore::UndoManager* history = nullptr);
    void Commit();

private:
    std::string m_path;
    std::string m_sheet;
    AppCore::UndoManager* m_history = nullptr;
    bool m_recording = false;
    std::string m_before;
};

} // namespace Blocks
