// The "Tarvo Task Manager" page: a Process tab listing running processes by
// sheet, with Stop and Restart, and a Calibration tab with the row counts
// from which the column operations run on the GPU.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "interaction/layer/PropertyPage.h"
#include "ui/forms/UIFormButtons.h"

namespace UILib {
class UIForm;
}

namespace Blocks {

// One row of the Process table: tab, process and status in fixed shares of
// the row's width.
class KernelProcessRow : public UILib::UIFormSelButton {
public:
    int rowIndex = 0;
    int* selectionTarget = nullptr;
    std::vector<std::string> columns{"", "", ""};
    std::array<float, 3> columnStarts{0.0f, 33.0f, 70.0f};

    KernelProcessRow(int index, int* selection);
    ~KernelProcessRow() override;
    void Draw(float x, float y, bool blocked) override;

private:
    bool ownClicked = false;
};

struct TaskManagerPPGData {
    int wantedTab = 0;
    int shownTab = 0;
    std::chrono::system_clock::time_point lastRefresh = std::chrono::system_clock::now();
    UILib::UIForm* rowsForm = nullptr;
    std::vector<KernelProcessRow*> rows;
    int selectedRow = -1;
    int previousRow = -1;
    bool stopClicked = false;
    bool restartClicked = false;

    // Brings the rows in line with the process entries; the entries are
    // compared only when forced. relayout: the row count changed.
    void UpdateTMProcesses(bool& relayout, bool force);
    // The tab name of the selected process, empty when none.
    std::string GetSelectedProcess() const;
};

// The running processes as {tab, process, status}; nothing produces entries
// yet, so the list is empty.
std::vector<std::vector<std::string>>& TaskManagerProcesses();

extern const char* const kTaskManagerPoll;

void OpenTaskManagerPPG();
void InitTaskManagerPPG(PropertyPage& page);
void DrawTaskManagerPPG(PropertyPage& page, float width, float height);
int UpdateTaskManagerPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitTaskManagerPPG(PropertyPage& page);

// A count with the thousands grouping of the user's locale.
template <class T> std::string FormatWithCommas(T value);
template <> std::string FormatWithCommas<unsigned int>(unsigned int value);

// The Calibration tab's rows, {operation, crossover}: one per operation when
// calibrated ("n/a" for 0), none otherwise.
std::vector<std::pair<std::string, std::string>> CalibrationRows(bool calibrated,
                                                                 const std::vector<uint32_t>& crossovers);

} // namespace Blocks
