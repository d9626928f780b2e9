// The sheet registry as the engine's host: the open project's data sheets,
// folders and tile store, and the hub's settings, for the pipelines, the data
// graph, the formula evaluator and the tile store.
#include "sheets/project/SheetManager.h"

#include "app/user_AppDataIO.h"
#include "sheets/tiles/EngineHost.h"

#include <algorithm>

namespace Blocks {

namespace {

// Answers the engine's questions by forwarding each call to the sheet registry or the hub, both
// held by reference, so the two must outlive the host. Values are read at the time of the call and
// not cached here, so a project switch or a changed setting shows in the next answer. ServeEngine
// creates and installs the one host the registry owns, and StopServingEngine withdraws and
// destroys it.
class RegistryEngineHost : public EngineHost {
public:
    RegistryEngineHost(SheetManager& sheets, AppCore::AppDataIO& hub) : m_sheets(sheets), m_hub(hub) {}

    // While LoadOpenedSheets runs, its thread gets the sheets of the project being opened, and
    // other threads still get the registry's, because the switch is thread-local.
    DataSConfig* DataSheet(const std::string& name) override { return m_sheets.EngineDataSheet(name); }
    std::vector<DataSConfig*> DataSheets() override { return m_sheets.EngineDataSheets(); }
    int TabType(const std::string& name) override { return m_sheets.EngineTabType(name); }
    std::filesystem::path DataFolder() override { return m_sheets.EngineDataFolder(); }
    std::filesystem::path WorkFolder() override { return m_sheets.WorkFolder(); }
    std::filesystem::path ChartFolder() override { return m_sheets.ChartFolder(); }
    std::filesystem::path ProjectTempFolder() override { return m_hub.ProjectTempFolder; }
    std::string FullPath(const std::string& relative) override { return m_sheets.GetFullPath(relative); }
    TileCache* Tiles() override { return &m_sheets.Tiles(); }
    bool SaveProject() override { return m_sheets.SaveProject(); }
    void SaveProjectSoon() override { m_sheets.SaveProjectSoon(); }
    void ShowStatus(const std::string& text, int colour) override { m_sheets.ShowStatus(text, colour); }
    void QueueForwardFrames(int count) override { m_sheets.Services().QueueForwardFrames(count); }
    void RenameSourceSheet(const std::string& oldName, const std::string& newName) override
    {
        m_sheets.Services().RenameSourceSheet(oldName, newName);
    }
    bool MappedFiles() override { return m_hub.UseMemoryMap; }
    int64_t ServerRowLimit() override { return m_hub.UserSettings.ServerDefaultLimit; }
    // At least one thread is reported: a setting of 0 or -2 gives 1, 8 stays 8.
    int Threads() override { return std::max(1, m_hub.NbThreads); }
    // Raised to 100 when lower: 25 gives 100, 5000 stays.
    int64_t RowThreshold() override { return std::max<int64_t>(100, m_hub.RowThreshold); }
    std::vector<int> TileSize() override { return m_hub.TileDim; }
    std::string Locale() override { return m_hub.SavedSettings.Locale; }
    std::filesystem::path ResourceFolder() override { return m_hub.AppFolder / "Data"; }

private:
    SheetManager& m_sheets;
    AppCore::AppDataIO& m_hub;
};

} // namespace

void SheetManager::ServeEngine(AppCore::AppDataIO& hub)
{
    // The old host is withdrawn first, since the assignment below destroys it; on a first call the
    // pointer is null.
    UninstallEngineHost(m_engine.get());
    m_engine = std::make_unique<RegistryEngineHost>(*this, hub);
    InstallEngineHost(m_engine.get());
}

void SheetManager::StopServingEngine()
{
    // Withdrawn before the reset, so the engine is not left with a pointer to a destroyed host.
    UninstallEngineHost(m_engine.get());
    m_engine.reset();
}

} // namespace Blocks
