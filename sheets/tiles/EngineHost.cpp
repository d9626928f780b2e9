// The engine's view of the process around it, and the answers of a process
// with no project open.
#include "sheets/tiles/EngineHost.h"

#include <atomic>
#include <utility>

#include "data/frames/FradSeams.h"
#include "sheets/tiles/DataSConfig.h"

namespace Blocks {

// Answers the engine's questions through one virtual interface, whose base versions here stand for
// a process with no project. FolderHost overrides the sheet and folder answers from a list it
// owns. Engine() picks the host for each call: the calling thread's scoped one first, then the
// process-wide installed one, which starts as a static base object, so there is a host to return
// before anything is installed. Installing swaps an atomic pointer and scoping swaps a
// thread-local one, and neither takes ownership.
DataSConfig* EngineHost::DataSheet(const std::string&) { return nullptr; }
std::vector<DataSConfig*> EngineHost::DataSheets() { return {}; }
int EngineHost::TabType(const std::string&) { return -1; }
std::filesystem::path EngineHost::DataFolder() { return {}; }
std::filesystem::path EngineHost::WorkFolder() { return {}; }
std::filesystem::path EngineHost::ChartFolder() { return {}; }
std::filesystem::path EngineHost::ProjectTempFolder() { return {}; }
std::string EngineHost::FullPath(const std::string&) { return {}; }
TileCache* EngineHost::Tiles() { return nullptr; }
bool EngineHost::SaveProject() { return false; }
// Goes through the virtual SaveProject, so a host that overrides only that one serves both
// requests. The result is dropped.
void EngineHost::SaveProjectSoon() { SaveProject(); }
void EngineHost::ShowStatus(const std::string&, int) {}
void EngineHost::QueueForwardFrames(int) {}
void EngineHost::RenameSourceSheet(const std::string&, const std::string&) {}
bool EngineHost::MappedFiles() { return true; }
int64_t EngineHost::ServerRowLimit() { return -1; }
int EngineHost::Threads() { return 1; }
int64_t EngineHost::RowThreshold() { return 40000000; }
std::vector<int> EngineHost::TileSize() { return {40, 200}; }
std::string EngineHost::Locale() { return "English - United States"; }
std::filesystem::path EngineHost::ResourceFolder() { return {}; }

FolderHost::FolderHost(std::filesystem::path folder) : m_folder(std::move(folder)) {}
// Without this, Engine() would go on returning a destroyed host. Another host installed meanwhile
// stays in place.
FolderHost::~FolderHost() { UninstallEngineHost(this); }

DataSConfig* FolderHost::DataSheet(const std::string& name)
{
    // Add does not check for duplicates, and the first sheet added under a name is the one found.
    for (const auto& sheet : m_sheets)
        if (sheet->Name == name)
            return sheet.get();
    return nullptr;
}

std::vector<DataSConfig*> FolderHost::DataSheets()
{
    std::vector<DataSConfig*> all;
    for (const auto& sheet : m_sheets)
        all.push_back(sheet.get());
    return all;
}

int FolderHost::TabType(const std::string& name) { return DataSheet(name) ? 1 : -1; }

DataSConfig& FolderHost::Add(const std::string& name, const std::string& source)
{
    // Each sheet has its own allocation, so references and pointers handed out stay valid when the
    // vector grows. "Sales" is stored as "Sheets_Dataframe/Sales.cTile".
    m_sheets.push_back(std::make_unique<DataSConfig>(name, "Sheets_Dataframe/" + name + ".cTile"));
    m_sheets.back()->SourcePath = source;
    return *m_sheets.back();
}

namespace {
EngineHost g_noProject;
std::atomic<EngineHost*> g_installed{&g_noProject};
thread_local EngineHost* t_scoped = nullptr;
} // namespace

EngineHost& Engine()
{
    if (EngineHost* scoped = t_scoped)
        return *scoped;
    // Pairs with the release store in InstallEngineHost, so a thread that sees the new pointer
    // also sees the host as it was built before installation.
    return *g_installed.load(std::memory_order_acquire);
}

FradHubFields HostHubFields()
{
    // Asked once, so the fields all come from one host even if another is installed meanwhile.
    EngineHost& host = Engine();
    FradHubFields fields;
    fields.DataframeFolder = host.DataFolder().string();
    fields.ProjectTempFolder = host.ProjectTempFolder().string();
    fields.MappedFiles = host.MappedFiles();
    return fields;
}

// Saves the outer host before replacing it, so scopes nest if they end in reverse order on the
// same thread.
ScopedEngineHost::ScopedEngineHost(EngineHost* host) : m_previous(t_scoped) { t_scoped = host; }

ScopedEngineHost::~ScopedEngineHost() { t_scoped = m_previous; }

void InstallEngineHost(EngineHost* host) { g_installed.store(host ? host : &g_noProject, std::memory_order_release); }

void UninstallEngineHost(const EngineHost* host)
{
    EngineHost* expected = const_cast<EngineHost*>(host);
    // Compare and swap are one step, so a host installed by another thread in between is not
    // overwritten.
    g_installed.compare_exchange_strong(expected, &g_noProject, std::memory_order_acq_rel);
}

} // namespace Blocks
