// The guided import: a modal, full-screen pane that takes a delimited text
// file (or the listing of a folder's files) through four stages -- choose the
// source, preview and shape it in a grid, review the converted dataframe, and
// upload it to the data server -- after which the server table becomes a live
// data sheet of the project.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "data/frames/IO_Frad.h"
#include "import/csv/IO_Csv.h"
#include "import/csv/ImportRecords.h"
#include "import/convert/SheetConverter.h"
#include "import/csv/SheetDiagnostic.h"
#include "interaction/grid/SheetStateBase.h"
#include "media/MediaCodes.h"
#include "sheets/tiles/DataSConfig.h"
#include "ui/text/UITextMap.h"

namespace UILib {
struct UIComboBox;
}

namespace AppCore {

// The colour of the reason a source could not be read, on the pane's screens.
constexpr int kImportReasonColour = 0xC0392B;

class ImportSheet : public SheetStateBase {
public:
    enum class ImportStage : int8_t { Ingest = 0, Preview = 1, Review = 2, Upload = 3, Finish = 4 };
    enum class ImportType : uint8_t { File = 0, Folder = 1 };
    using Tile = std::vector<std::vector<std::string>>;

    explicit ImportSheet(PipelineManager* pipeline);
    ~ImportSheet() override;
    ImportSheet(const ImportSheet&) = delete;
    ImportSheet& operator=(const ImportSheet&) = delete;

    // ---- Entry points ----
    static void OpenGuidedImport(std::string path, ImportType type);
    // The status strip's notice that importing needs a signed-in data server
    // and where to connect; shown whenever an import is asked for without one.
    static const char* const kSignInNeeded;
    // The most columns an import keeps: a wider source is imported with its
    // first columns, and the pane says so. Each kept column has its type box,
    // its analysis and its column of the dataframe; far past what a screen
    // shows, those would hold the window for minutes and take gigabytes.
    static constexpr uint64_t kColumnLimit = 16384;
    // What the import keeps of a source wider than kColumnLimit ("" none).
    static std::string ColumnsNotice(uint64_t columns);
    // Why an upload ended when the connection closed under it.
    static const char* const kUploadConnectionLost;
    // Why UPLOAD opened the Connect page instead of the upload page.
    static const char* const kUploadSignInAgain;
    // The connect page's continuation "OpenGuidedImport|<path>|<type>": the
    // type is split off at the last '|', so a path holding '|' stays whole.
    static bool ParseContinuation(const std::string& text, std::string& path, ImportType& type);
    static std::string MakeContinuation(const std::string& path, ImportType type);
    static void CloseGuidedImport();
    // The registered pane, or null.
    static ImportSheet* Find();

    // ---- Stage machine and steps ----
    void SetStage(ImportStage stage);
    void OpenCsv();
    void CsvLoaded();
    void CsvLoadFailed(const std::string& reason);
    // "Load Failed" and the reason of the last failed load, as the status
    // strip and the Ingest screen say it.
    std::string LoadFailedText() const;
    // Why a load stops when the file was shortened under its mapping.
    std::string ShortenedFileText() const;
    void CsvDiagnosed();
    void ConvertCsv();
    void CsvConverted();
    void ResetConverter();

    // ---- Pane slots ----
    void DrawPane() override;
    int ListenForMessage(std::string message, std::vector<std::string> args) override;
    void UpdateDimensions(float x, float y, float w, float h) override;
    ImportSheet* GetSelf() override { return this; }
    double GetRowHeights(long) override { return RowHeight; }
    double GetRowLengths(long rows) override { return double(rows) * RowHeight; }

    // A font index the loaded atlas holds (font 0 otherwise).
    static int SafeFont(int font);

    // ---- Banner and screens ----
    void DrawBanner();
    // What the banner says on Review and Upload: the columns left out, the
    // unread rows' notice, then the missing pictures' ("" none of them).
    std::string ReviewNotices() const;
    std::string PreviewNotices() const;
    void DrawIngest();
    void DrawComplete();

    // ---- Grid layout and drawing ----
    void SyncDimensions();
    void SyncHeaderBB();
    void SetSpanData();
    void DrawSheet();
    void DrawInvalid();
    void UpdateViewDim();
    void DrawEmptySheet();
    void DrawBackground();
    void DrawCornerBox();
    void DrawContent();
    bool GetCellData(long row, long col, std::string& out) const;
    // The cell's text where the tiles hold it; null outside them.
    const std::string* CellData(long row, long col) const;
    void DrawScrollers();
    void ShowTip(const std::string& id, const std::string& text);
    void ClearTip(const std::string& id);
    // The row tint of the preview (0 none) and the row flag strip colour.
    int RowTint(long row) const;
    int RowStripColour(long row) const;

    // ---- Column headers and types ----
    void DrawColumnHeaders();
    // Draws the name laid out in m_headerTextMap in its box: from its start
    // when a low box cannot hold its first line, from the top when it is
    // taller than the box, else centred.
    void DrawHeaderText(const ImRect& box, bool lowBox);
    void ClearTypeCombos();
    int GetComboListIndex(int type) const;
    // The column's header text: its letter, or "A - Price" when it has a name.
    // The header's text: the column's letter and its name, or its first nameBytes.
    std::string HeaderText(long col, size_t nameBytes = std::string::npos) const;
    // The same with as much of the name as box shows in format.
    std::string HeaderText(long col, const ImRect& box, const UILib::UITextFormat& format) const;
    // Queues the re-diagnosis after the user chose another type for a column.
    void ChangeColumnType(long col, int type);
    // The keyboard's focus for the header editor (18 under the pane name),
    // ending the column drag its press began; false when it is refused.
    bool TakeHeaderEditorFocus();
    bool MouseInHeaderEditor() const;
    void OpenHeaderEditor(long col, int mode, const ImRect& box);
    void CloseHeaderEditor(bool commit);
    // Reads an edited size: optional '-', digits, within 32 bits.
    static bool ParseSize(const std::string& text, int32_t& out);

    // ---- Pointer and keyboard input ----
    void GetColumnDim();
    void GetRowDim();
    void UpdateFocus();
    void UpdateEvents();
    void DrawSelection();
    void AddColDragBox(long col, float x);
    void AddRowDragBox(long row, float x, float y);

    // ---- Row labels and row options ----
    void DrawRowLabels();
    std::vector<std::string> RowMenuEntries(long row);
    std::string RowTip(long row) const;
    void ProcessRClickRowOptions(const std::string& item);
    void DropRows(const std::vector<size_t>& rows);
    void KeepRows(const std::vector<size_t>& rows);
    void UpdateHeaderRow(size_t row, bool set);

    // ---- Preview tiles ----
    void LoadTile();
    void InitTiles();
    void UpdateTileCords();
    bool InsideTile(int slot) const;
    bool RowInsideTile(int slot, long row) const;
    void TileForward();
    void TileBack();
    std::string LogTiles() const;

    // ---- Folder listing and media cells ----
    void ScanFiles();
    // The listing of a folder: "index,folder,name,_File,size,last_modified,ext".
    static std::string ListFolder(const std::string& folder);
    void DrawImageCell(const ImRect& cell, const std::string& text, long row, long col);
    void DrawFileCell(const ImRect& cell, const std::string& text, long row, long col);
    int DrawImageThumb(const ImRect& cell, int sheet, float x1, float y1, float x2, float y2, float sheetW,
                       float sheetH, const std::string& path);
    // A page with its extension on a coloured badge; the data sheet draws its file cells with it too.
    static void DrawFileIcon(const ImRect& cell, std::string label);
    static int BadgeColour(std::string label);
    // The icon scale g and badge rectangle and text scale for a cell.
    struct FileIconLayout {
        float scale = 0.5f;
        ImRect badge;
        float textScale = 1.0f;
    };
    static FileIconLayout LayoutFileIcon(const ImRect& cell, const std::string& label);

    // ---- Fields (declaration order follows the stage model) ----
    std::vector<std::string> m_stageNames{"Ingest", "Preview", "Review", "Upload"};
    std::vector<bool> m_stageDone;
    ImportStage m_stage = ImportStage::Ingest;
    float m_bannerHeight = 36;
    ImRect m_bannerRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    float m_outlineThickness = 3;
    ImRect m_outlineRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    ImRect m_headerRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool m_previewView = false;
    bool m_busy = false;
    ImportType m_importType = ImportType::File;
    uint8_t m_loadState = 0, m_diagnosticState = 0, m_convertState = 0, m_uploadState = 0;
    std::string m_uploadTarget;
    // UPLOAD found no signed-in server: the Connect page's continuation
    // starts the upload again.
    bool m_uploadAfterSignIn = false;
    // Why the last upload failed, in the banner beside UPLOAD: the status
    // strip lies under this full-window pane.
    std::string m_uploadFailure;
    // The upload's last progress text ("Uploading T: piece 1 of 2").
    std::string m_uploadProgress;
    // Which media files of the conversion gave no thumbnail, in the banner
    // on Review while no upload failure stands there.
    std::string m_mediaNotice;
    // How many rows of the source cannot be read whole and where the first
    // ones are, on Review and Upload: they go up with empty or cut cells.
    std::string m_unreadNotice;
    // Which columns of a source wider than the import keeps are left out,
    // from the load on; in the banner on every stage of the grid.
    std::string m_columnsNotice;
    // That the file holds line ends of another kind than its own, which end no row.
    std::string m_breaksNotice;
    ImRect m_uploadFailureRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    // Where the unavailable card gives its reason, as last drawn.
    ImRect m_reasonRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    ImRect m_typeComboRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::vector<std::string> m_typeNames;
    std::vector<int> m_typeIds;
    std::vector<UILib::UIComboBox*> m_typeCombos;
    std::vector<std::string> m_comboNames;
    std::vector<int> m_comboIndexes;
    std::string m_tipName;
    ImRect m_tipRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::string m_folderListing;
    double m_previewRowHeight = 0, m_frameRowHeight = 0;
    UILib::UITextFormat m_headerFormat;
    UILib::UITextMap m_headerEditor;
    // The header names: wrapped onto several lines when the header is tall.
    UILib::UITextFormat m_headerTextFormat;
    UILib::UITextMap m_headerTextMap;
    int m_editColumn = -1, m_editMode = 0, m_clickedColumn = -1;
    Blocks::ImageCodeData m_imageCode;
    Blocks::FileCodeData m_fileCode;
    std::vector<ImRect> m_colDragBoxes;
    std::vector<size_t> m_colDragIndexes;
    std::vector<ImRect> m_rowDragBoxes;
    std::vector<size_t> m_rowDragIndexes;
    int m_tileRows = 60;
    long m_tileIndex = 0;
    std::array<Tile, 3> m_tiles;
    std::array<std::array<long, 2>, 3> m_tileRanges{{{-1, -1}, {-1, -1}, {-1, -1}}};
    std::array<int, 3> m_tileCoords{-1, -1, -1};
    Blocks::SheetImportData m_importData{"Guided Import"};
    // Set while WaitForSteps waits: the load, the diagnostic and the
    // conversion end at their next check.
    std::atomic<bool> m_stopSteps{false};
    IO_Csv m_csv;
    Blocks::SheetDiagnostic m_diagnostic;
    Blocks::SheetConverter m_converter;
    Blocks::DataSConfig m_dataConfig;
    IO_Frad m_frad;
    std::chrono::system_clock::time_point m_timer = std::chrono::system_clock::now();
    // Where the banner drew its forward button this frame (empty when none).
    ImRect m_forwardRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    // The row whose label was right-clicked last; the row menu acts on it.
    long m_rclickRow = -1;
    // The file or folder being imported.
    std::string m_sourcePath;
    // The last failure shown on the unavailable card ("" none).
    std::string m_failure;

private:
    // Runs fn on the main thread later unless the pane is gone or a newer
    // load has started since (late completions find no pane).
    template <class Fn>
    void PostToPane(Fn fn);
    // Asks the background work of the current source to end (its result is
    // not wanted: the pane closes or takes another source) and blocks until
    // it has, so nothing it reads is cleared or freed under it.
    void WaitForSteps();
    void SetPoller(const char* name, bool on);
    std::string PaneId() const { return std::to_string(visibleSlot); }
    void DrawCellText(const ImRect& cell, const std::string& text, int colour);

    // The pane's life and the current source's generation, shared with the
    // completions its jobs queue.
    std::shared_ptr<std::atomic<uint64_t>> m_alive = std::make_shared<std::atomic<uint64_t>>(0);
    std::future<void> m_loadJob;
    // What the loaded text was read as: a file, or a folder's listing.
    ImportType m_loadedType = ImportType::File;
    // The full load merges into the reader: no row is read from it meanwhile.
    bool m_fullLoadRunning = false;
};

} // namespace AppCore
