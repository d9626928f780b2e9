// The application data hub: the one process-wide record of folders, start-up
// options, user settings, server preferences, dialog state and display
// values, reached through AppCore::ADIO.
#pragma once

#include "app/HubSeams.h"
#include "app/HubStandIns.h"
#include "app/UserSettingsData.h"
#include "core/basics/AppMessage.h"
#include "ui/context/UIFormatScroller.h"

#include <array>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace AppCore {

class AppDataIO;
class PipelineManager;

extern AppDataIO* ADIO;
extern PipelineManager* PMPTR;
void SetADIO(AppDataIO* hub);
void SetPMPTR(PipelineManager* manager);
// The six colours that references and layers take in turn: the hub's, or the
// defaults before a hub exists.
const std::vector<int>& ReferenceColours();
const std::vector<int>& DefaultReferenceColours();

// "3.5 (20250909)": major, minor and build number.
std::string VersionText();
// "V3_5": the version folder's name.
std::string VersionFolderName();
// The folder of the program's resources ("Data", "Shaders", "ServerRecipes")
// for an executable in executableFolder: that folder itself in a build
// folder, share/tarvo beside it once installed (bin/../share/tarvo), so an
// unpacked package runs wherever it lies; the executable's folder when
// neither holds "Data".
std::filesystem::path ResourceFolder(const std::filesystem::path& executableFolder);
// The key of "Default.theme": TARVO_PREFERENCES_KEY when set (its first 255
// characters), else empty: the key is then the random one of the user
// folder's "Preferences.key", readable by its owner only.
std::string PreferencesKeySetting();
// TARVO_SERVER_AUTHORITY_FILE when set, else "/etc/ssl/certs/ca-certificates.crt".
std::string ServerAuthorityFileSetting();
// TARVO_SERVER_LOGIN_PATH when set, else "/?login=plindo".
std::string ServerLoginPathSetting();
// "HOST:PORT" (an IPv6 host in brackets) into its parts; false, both
// untouched, for any other text or a port outside 1 to 65535.
bool ParseServerAddress(const std::string& text, std::string& host, int32_t& port);
// The same, with a scheme allowed in front ("https://", "wss://", "http://",
// "ws://", the port then optional: 443 or 80) and whether the connection is
// TLS: as the scheme says, else for port 443 alone.
bool ParseServerAddress(const std::string& text, std::string& host, int32_t& port, bool& secure);
// TARVO_SERVER_ADDRESS: the data server started for this run, or a team's
// balancer (https://HOST, HOST:443) (scripts/run.sh
// starts one on a free port when 9002 is another's), which the Connect page
// offers over the saved one; empty when unset.
std::string ServerAddressSetting();

class AppDataIO {
public:
    // The project's "Settings" object in the project settings file.
    struct SavedSettingsData {
        std::string Version;
        std::vector<std::string> TabNames;
        std::vector<int> TabTypes;
        std::vector<std::string> Aliases;
        int SelectedSheet = 0;
        bool SplitScreen = false;
        int SplitType = 0;
        int TabSplitIndex = -1;
        float XSplit = 0.5f;
        float YSplit = 0.5f;
        int TIndex = -1;
        int TIndexA = -1;
        int TIndexB = -1;
        std::vector<int> RowPPGState{1, 1, 1};
        int UniqueIndex = 0;
        std::string Locale = "English - United States";

        // Sets Version to the version text, "3.5 (20250909)".
        void SyncVersionNumber() { Version = VersionText(); }

        template <class Archive>
        void serialize(Archive& a)
        {
            a.make_pair("Version", Version);
            a.make_pair("TabNames", TabNames);
            a.make_pair("TabTypes", TabTypes);
            a.make_pair("Aliases", Aliases);
            a.make_pair("SelectedSheet", SelectedSheet);
            a.make_pair("SplitScreen", SplitScreen);
            a.make_pair("SplitType", SplitType);
            a.make_pair("TabSplitIndex", TabSplitIndex);
            a.make_pair("XSplit", XSplit);
            a.make_pair("YSplit", YSplit);
            a.make_pair("TIndex", TIndex);
            a.make_pair("TIndexA", TIndexA);
            a.make_pair("TIndexB", TIndexB);
            a.make_pair("RowPPGState", RowPPGState);
            a.make_pair("UniqueIndex", UniqueIndex);
            a.make_pair("Locale", Locale);
        }
    };

    // Builds the hub and the user folders under "HOME"/"Documents"/"Tarvo",
    // opens the global log and counts the start in the user settings.
    // Throws std::runtime_error when HOME is not set and a filesystem error
    // when a folder cannot be made.
    explicit AppDataIO(const char* executablePath);
    ~AppDataIO();
    AppDataIO(const AppDataIO&) = delete;
    AppDataIO& operator=(const AppDataIO&) = delete;

    // Frame hooks around the drawing of every frame.
    void PreRenderSetup();
    void PostRenderSetup();

    // Empties the six active texts; ActiveIndex becomes -1.
    void ClearActiveData();
    // Empties the clipboard text and deletes the copied block.
    void ClearClipData();
    // Removes the published hub's ProjectTempFolder; true also when there
    // was none.
    bool CleanupTempFolders();
    // Empties the error dialog's texts, message and callback.
    void ClearErrorMessage();

    // Run status "TVO.stat" in the user folder.
    void WriteStatFile(int32_t status);
    // A quit that leaves work the user has not saved in project's folder
    // (however the last save went): the next start offers to recover it,
    // as a project never saved (unsaved) or as the folder it is (a folder
    // unpacked from an archive and edited since).
    void WriteStatOfProjectLeft(const std::string& project, bool unsaved = true);
    // A start that ended before the window ran: the run status is put back so
    // the next start does not take it for a crash.
    void WriteStatOfFailedStart();
    void ReadStatFile(std::string& project, int32_t& status, bool& unsaved);
    void CheckStat();

    // GPU calibration "TVO.GPUcalibration" in the version folder.
    void WriteCalibrationFile(const std::vector<std::string>& names, const std::vector<uint32_t>& values,
                              const std::string& deviceName, uint32_t driverVersion, int32_t deviceLost);
    bool ReadCalibrationFile(const std::vector<std::string>& names, std::vector<uint32_t>& values,
                             std::string& deviceName, uint32_t& driverVersion, int32_t& deviceLost);

    // Server preferences "Default.theme" in the user folder: written at each
    // change of connection or sign-in, read once at start; InitServerConfig
    // then supplies the default server or reconnects to the saved one.
    void UpdatePStat();
    void CheckPStat();
    void InitServerConfig();

    // Folders.
    std::filesystem::path ExePath;
    std::filesystem::path AppFolder;
    std::filesystem::path ProjectTempFolder;
    std::filesystem::path UserFolder;
    std::filesystem::path VersionFolder;
    std::filesystem::path TempFolder;
    // Where a data sheet's export asks for its file: empty for the documents
    // folder, then the folder of the last exported file.
    std::string ExportFolder;

    // Start-up options from the command line.
    bool NewProject = false;
    std::string StartupPath;

    // Seams to the subsystems above the shell; stand-ins until they install
    // themselves (app/HubStandIns.h). The server connection is installed by
    // the program's start-up; until then there is none (null), and the
    // server preferences carry no user.
    ProjectLink* Project = &m_standInProject;
    ServerLink* Server = nullptr;
    FrameHooks* SheetHooks = &m_standInHooks;
    FrameHooks* CellHooks = &m_standInHooks;
    std::function<void()> SyncRecentTheme = [] {};
    // The sheet registry, once installed; it then serves Project and
    // SheetHooks. Blocks::SMGR() reaches it.
    std::unique_ptr<SheetRegistry> Sheets;
    void InstallSheets(std::unique_ptr<SheetRegistry> registry);
    // The focus manager and the property pages, once installed (their frame
    // hooks run before the sheet registry's). Blocks::FM() and
    // Blocks::PPGM() reach them.
    std::unique_ptr<PageLayer> Pages;
    void InstallPages(std::unique_ptr<PageLayer> layer);

    std::string PublishLog;
    int SplashState = 0;
    bool CrashRecovery = false;
    std::string CrashProject;
    bool CrashUnsaved = false;
    int FrameCount = 3;
    bool UseMemoryMap = true;
    bool LargeFileSaveMode = false;
    int IconTexture = -1;
    std::array<float, 2> IconAtlasSize{2000.f, 1200.f};
    // Scroll-bar looks: [0] layout styles and tab sets, [1] table panes and
    // the data viewer.
    std::array<UILib::UIFormatScroller, 2> Scrollers{};

    // Packing and unpacking of projects: a worker job writes these while its
    // pop-up reads them every frame. The two texts are guarded by PackLock;
    // PackDone is set only after everything else the pop-up needs.
    std::atomic<uint32_t> PackTotal{0};
    std::atomic<uint32_t> PackCount{0};
    std::atomic<float> PackProgress{0.f};
    std::atomic<bool> PackDone{false};
    std::string PackStatusText;
    std::string UnpackFolder;
    std::mutex PackLock;

    // Which row of buttons the button bar shows: the file buttons, or those of
    // the data sheet, chart, spreadsheet or dashboard shown.
    enum ButtonBarModes : int {
        ButtonBarFile = 0,
        ButtonBarData = 1,
        ButtonBarChart = 2,
        ButtonBarSpreadsheet = 3,
        ButtonBarDashboard = 4,
    };
    int ButtonBarMode = ButtonBarFile;
    // The window chrome's values: the width the bottom bar keeps for its "+"
    // (0 until the bar first draws it), where the button bar's pop-ups open,
    // and the two colours the toolbar's colour pages edit (0xRRGGBB).
    float AddSlotWidth = 0;
    // The row-label width of the sheet in each visible slot, written by the
    // sheet panes every frame they draw, so that what lines up with a sheet
    // can follow its zoom and its row count.
    std::array<float, 2> RowLabelWidths{35.f, 35.f};
    std::array<float, 2> PopUpAnchor{0.f, 0.f};
    // The data sheet's column pop-ups: where the filter pop-up opens (visible
    // slot, data column, x, y), the data column whose header menu or filter
    // pop-up is open, and the filter value list's scroll position.
    std::array<float, 4> DataSheetPopUpAnchor{0.f, 0.f, 0.f, 0.f};
    std::atomic<int> HeaderColumn{0};
    float FilterListScroll = 0.f;
    int CellColor = 0xFFFFFF;
    int TextColor = 0x000000;
    UserSettingsData UserSettings;

    // Server preferences ("Default.theme").
    bool ServerWSS = false;
    std::string ServerHost;
    int32_t ServerPort = 0;
    int32_t ServerState = 0;
    std::string PreferencesKey = PreferencesKeySetting();
    // The certificate authorities a TLS server must be signed by, and the
    // path of the connection URI.
    std::string ServerAuthorityFile = ServerAuthorityFileSetting();
    std::string ServerLoginPath = ServerLoginPathSetting();

    // What holds the window in place of the usual layout: nothing, the user
    // table's editor (the button bar then shows its row buttons only), or an
    // import sheet.
    enum ModalLayouts : int {
        ModalNone = 0,
        ModalTableEditor = 1,
        ModalImport = 2,
    };
    int ModalLayout = ModalNone;
    int RecipePageState = 0;
    int32_t DebugMode = 0;
    SavedSettingsData SavedSettings;
    std::array<float, 2> WindowSize{0.f, 0.f};
    float UIScale = 1.0f;

    // The open context menu's rectangle (min x, min y, max x, max y), written
    // by the menu each frame; a press outside it closes the menu.
    std::array<float, 4> ContextMenuRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::string TabRenameText;
    std::string ErrorTitle;
    std::string ErrorText;
    AppMessage ErrorMessage;
    std::function<void(bool)> ErrorMessageCallback = [](bool) {};

    std::vector<int> TileDim{40, 200};
    std::array<int, 2> ColorChoice{0xFFFFFF, 0};
    int ActiveIndex = -1;
    std::array<std::string, 6> ActiveText;
    std::vector<int> ThemeColors{0x061B42, 0x225EA8, 0x7FCDBB, 0xFFFFD9};
    std::vector<int> ThemeSlots{-1, -1};
    float ThemeBlend = 0.1f;
    int FilterUIMaxChars = 20;
    int NbThreads = 1;
    int RowThreshold = 40000000;
    std::vector<int> SyntaxColors = DefaultReferenceColours();
    int ColorPickActive = 0;

    int32_t GpuIndex = -1;
    bool NoGpuCompute = false;
    std::string GpuName;
    double GpuMemoryGB = 0;
    double FramesPerSecond = 0;

    std::vector<int> SpriteSheetSize{500, 500};
    int SpritesPerSheet = 24;
    std::vector<int> ThumbSize{150, 60};

    std::string ClipboardText;
    std::unique_ptr<ClipboardBlock> Clipboard;
    bool ClipboardCut = false;
    std::array<int, 2> CopyLimits{10000, 10000};

private:
    void WriteStatLine(const std::string& project, int32_t status, bool unsaved);

    StandInProject m_standInProject;
    StandInFrameHooks m_standInHooks;
    bool m_frameTimerStarted = false;
    bool m_statWritten = false; // by this run
    std::chrono::system_clock::time_point m_frameTimer;
};

// Records the row-label width of the sheet drawn in a visible slot (0 or 1);
// panes drawn outside a slot publish nothing.
inline void PublishRowLabelWidth(int slot, float width)
{
    if (ADIO && slot >= 0 && slot < static_cast<int>(ADIO->RowLabelWidths.size()))
        ADIO->RowLabelWidths[static_cast<size_t>(slot)] = width;
}

} // namespace AppCore
