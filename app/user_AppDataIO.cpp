// Construction of the application data hub: user folders, global log, user
// settings; its frame hooks and small clean-up operations.
#include "app/user_AppDataIO.h"

#include "core/basics/Version.h"
#include "core/system/LogManager.h"
#include "core/system/ch_FileSystem.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <system_error>

namespace AppCore {

AppDataIO* ADIO = nullptr;
PipelineManager* PMPTR = nullptr;

void SetADIO(AppDataIO* hub) { ADIO = hub; }
void SetPMPTR(PipelineManager* manager) { PMPTR = manager; }

const std::vector<int>& DefaultReferenceColours()
{
    static const std::vector<int> colours{0x70B945, 0xB32D3F, 0x348FCB, 0xBD5EA4, 0xF29820, 0x1FBDC2};
    return colours;
}

const std::vector<int>& ReferenceColours()
{
    // A hub whose colour list is empty also gets the defaults, so the result is never empty. The
    // reference may point into the hub, so it should not be kept beyond the hub's life or a change
    // of its list.
    return ADIO && !ADIO->SyntaxColors.empty() ? ADIO->SyntaxColors : DefaultReferenceColours();
}

std::string VersionText() { return TarvoVersionText(); }

std::filesystem::path ResourceFolder(const std::filesystem::path& executableFolder)
{
    std::error_code ec;
    // The executable's own folder is tried first and wins when both places hold "Data". With the
    // error code, a folder that cannot be examined counts as absent instead of throwing.
    if (std::filesystem::is_directory(executableFolder / "Data", ec))
        return executableFolder;
    const std::filesystem::path installed = executableFolder.parent_path() / "share" / "tarvo";
    if (std::filesystem::is_directory(installed / "Data", ec))
        return installed;
    return executableFolder;
}

std::string VersionFolderName()
{
    return "V" + std::to_string(TARVO_VERSION_MAJOR) + "_" + std::to_string(TARVO_VERSION_MINOR);
}

namespace {

// Creates one folder level when nothing is there; a failure leaves as a
// filesystem error.
void MakeFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
    // Anything already there, even a plain file, is left alone. If the status cannot be read,
    // creation is still attempted, so a real obstacle surfaces as its exception. Only one level is
    // made, so parents must be created first.
    if (std::filesystem::status(folder, ec).type() != std::filesystem::file_type::not_found && !ec)
        return;
    std::filesystem::create_directory(folder);
}

std::string LocalDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form fills a local struct instead of the shared buffer of localtime, which
    // other threads could overwrite.
    localtime_r(&now, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

} // namespace

AppDataIO::AppDataIO(const char* executablePath)
{
    ExePath = std::filesystem::absolute(executablePath ? executablePath : "");
    AppFolder = ResourceFolder(ExePath.parent_path());
    SetADIO(this);
    SavedSettings.SyncVersionNumber();

    const char* home = std::getenv("HOME");
    // An empty HOME is refused like a missing one, since it would make "Documents" relative to the
    // working directory.
    if (!home || !*home)
        throw std::runtime_error("HOME is not set: the user folder Documents/Tarvo cannot be found");
    // A home without "Documents" is given one rather than refusing to start.
    const std::filesystem::path documents = std::filesystem::path(home) / "Documents";
    MakeFolder(documents);
    UserFolder = documents / "Tarvo";
    MakeFolder(UserFolder);
    VersionFolder = UserFolder / VersionFolderName();
    MakeFolder(VersionFolder);
    TempFolder = VersionFolder / "temp";
    MakeFolder(TempFolder);
    const std::filesystem::path logs = VersionFolder / "logs";
    MakeFolder(logs);

    LogManager::Global.Init(logs.string(), "Log_" + LocalDate(), 'a');
    LogManager::Global.timeFormat = "%F %T";
    LogManager::Global.fractionDigits = 3;
    LogManager::Global.continuationIndent = 26;

    Scrollers[0] = {0xF1F0F0, 1.0f, 0xC4C4C4, 1.0f, 0x65ABD6, 1.0f, 0x499DCF, -1.0f, 0x258BC5, -1.0f, 2.0f};
    Scrollers[1] = {0xF1F0F0, 0.5f, 0xC4C4C4, 0.0f, 0x65ABD6, 0.6f, 0x499DCF, -1.0f, 0x258BC5, -1.0f, 2.0f};

    UserSettings.Analytics = 0;
    UserSettings.ReadFromDisk(VersionFolder);
    // Counts this start, so 7 becomes 8. At INT_MAX the count restarts at 3, because adding one
    // would overflow a signed int, which is undefined. Saving straight away keeps the count even
    // if the run ends early.
    UserSettings.Count = UserSettings.Count == INT_MAX ? 3 : UserSettings.Count + 1;
    UserSettings.WriteToDisk(VersionFolder);

    LogManager::Global << "Opened Tarvo Plindo, Version " + SavedSettings.Version;

    std::error_code ec;
    // The error code is ignored on purpose: a missing or undeletable file must not stop the start.
    std::filesystem::remove(UserFolder / "TVOpref.stat", ec);
}

AppDataIO::~AppDataIO()
{
    Sheets.reset();
    Pages.reset();
    // Only the published hub clears the pointer; destroying any other leaves the active one
    // reachable.
    if (ADIO == this)
        SetADIO(nullptr);
}

void AppDataIO::InstallSheets(std::unique_ptr<SheetRegistry> registry)
{
    Sheets = std::move(registry);
    Project = Sheets ? static_cast<ProjectLink*>(Sheets.get()) : &m_standInProject;
    SheetHooks = Sheets ? static_cast<FrameHooks*>(Sheets.get()) : &m_standInHooks;
}

void AppDataIO::InstallPages(std::unique_ptr<PageLayer> layer) { Pages = std::move(layer); }

void AppDataIO::PreRenderSetup()
{
    if (Pages)
        Pages->PreRenderSetup();
    SheetHooks->PreRenderSetup();
    CellHooks->PreRenderSetup();

    const auto now = std::chrono::system_clock::now();
    if (!m_frameTimerStarted) {
        m_frameTimer = now;
        m_frameTimerStarted = true;
    }
    // At least one nanosecond, so a first frame or a clock step never gives
    // an infinite or negative rate.
    const double nanoseconds =
        std::max<double>(1.0, static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_frameTimer).count()));
    // Nanoseconds become milliseconds, then frames per second: 16,000,000 ns is 16 ms, giving
    // 62.5. The first frame has no earlier time, so the one-nanosecond floor applies and it reads
    // as 1,000,000,000.
    FramesPerSecond = 1.0 / (nanoseconds / 1000000.0) * 1000.0;
    m_frameTimer = now;

    SyncRecentTheme();
}

void AppDataIO::PostRenderSetup()
{
    if (Pages)
        Pages->PostRenderSetup();
    SheetHooks->PostRenderSetup();
}

void AppDataIO::ClearActiveData()
{
    for (std::string& text : ActiveText)
        text.clear();
    ActiveIndex = -1;
}

void AppDataIO::ClearClipData()
{
    ClipboardText.clear();
    ClipboardCut = false;
    Clipboard.reset();
}

bool AppDataIO::CleanupTempFolders()
{
    // Returning here also ensures that an empty path is never handed to the directory removal.
    if (!ADIO || ADIO->ProjectTempFolder.empty())
        return true;
    return FSRemoveDirectory(ADIO->ProjectTempFolder);
}

void AppDataIO::ClearErrorMessage()
{
    ErrorTitle.clear();
    ErrorText.clear();
    ErrorMessage = AppMessage{};
    // A callback that does nothing replaces the old one, because calling an empty std::function
    // would throw std::bad_function_call.
    ErrorMessageCallback = [](bool) {};
}

} // namespace AppCore
