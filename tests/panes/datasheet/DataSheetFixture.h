// What the data sheet tests share: the column store's hub fields pointing at
// one scratch folder, a sheet's configuration for a table stored there, and
// the frame loop's main-thread side run until a condition holds.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "core/system/ch_ThreadPool.h"
#include "data/frames/FradSeams.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/Patience.h"
#include "support/StoredSheetConfig.h"
#include "support/TestEnv.h"

namespace panes_test {

// The hub reader is a plain function, so the folder it answers with lives here.
inline std::string& DataSheetTestFolder()
{
    static std::string folder;
    return folder;
}

// Mapped files, with the project's temp folder inside the dataframe folder.
inline FradHubFields DataSheetMappedHub()
{
    FradHubFields f;
    f.DataframeFolder = DataSheetTestFolder();
    f.MappedFiles = true;
    f.ProjectTempFolder = DataSheetTestFolder() + "/temp";
    return f;
}

// Points the column store at a fresh scratch folder and returns its path;
// the test's tear-down sets the hub reader back to nullptr.
inline std::string UseDataSheetFolder(const std::string& topic)
{
    DataSheetTestFolder() = tarvo::test::ScratchDir(topic).string();
    FradSeams::SetHubReader(&DataSheetMappedHub);
    return DataSheetTestFolder();
}

// A sheet's configuration for a table stored as `sheet`, as the import leaves it.
inline Blocks::DataSConfig DataSheetConfigFor(const FradSource& s, const std::string& sheet)
{
    Blocks::DataSConfig config(sheet, "");
    tarvo::test::DescribeStoredTable(config, s);
    return config;
}

// The frame loop's main-thread side: the main-thread jobs, then the messages
// (those for the sheets handed to the pane, every one shown to `seen`), until
// done holds. A job queued on the pool may start late on a loaded machine,
// so this waits on the condition, not on a number of turns; false only when
// the wait reached the bound that a hang reaches.
inline bool PumpDataSheet(ch_ThreadPool& pool, AppCore::DataSheet& pane, const std::function<bool()>& done,
                          const std::function<void(const AppCore::AppMessage&)>& seen = nullptr)
{
    const auto end = std::chrono::steady_clock::now() + tarvo::test::kHangBound;
    while (std::chrono::steady_clock::now() < end) {
        pool.ExecMainQueue();
        while (pool.GetMsgCount() > 0) {
            AppCore::AppMessage m = pool.GetNextMsg();
            if (seen)
                seen(m);
            if (m.Target == "TUI")
                pane.ListenForMessage(m.Command, m.Args);
        }
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace panes_test
