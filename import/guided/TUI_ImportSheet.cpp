// The guided import pane: its entry points, stage machine, the load,
// diagnostic, conversion and upload steps with their completions, its
// messages and the frame skeleton.
#include "import/guided/TUI_ImportSheet.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_FileSystem.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "data/values/IO_Tools.h"
#include "import/guided/GuidedImportSeams.h"
#include "import/csv/ImportNotices.h"
#include "import/csv/UnreadRows.h"
#include "interaction/layer/InteractionLayer.h"
#include "client/ServerConnect.h"
#include "ui/widgets/UICombo.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UIShapes.h"
#include "ui/context/UIStatus.h"

namespace AppCore {

namespace {

namespace fs = std::filesystem;

// Takes a file or folder from opening to a table on the server, by stages: Preview loads and
// diagnoses the text, Review converts it, Upload sends it. SetStage starts the work of a stage;
// slow steps run as jobs, and their completions come back to the main thread, where they record
// the outcome and start what follows. Step states read 0 for idle, 1 for running, 2 for done and 3
// for failed. A generation counter makes completions of a replaced source harmless, so jobs must
// have ended before the reader, record or converter is cleared.
constexpr const char* kGuidedImportName = "GuidedImport";
constexpr int kImportStarting = 0x7FCDBB, kImportDone = 0x29DDAB, kImportFailure = 0xFF0000,
              kImportWarning = 0xF5B041;

std::string ImportElapsed(std::chrono::system_clock::time_point since)
{
    const double seconds = std::chrono::duration<double>(std::chrono::system_clock::now() - since).count();
    return SLib::STR_FromNum(seconds, 3);
}

} // namespace

ImportSheet::ImportSheet(PipelineManager* pipeline)
    : TUI_PaneBase(pipeline), SheetStateBase(pipeline, 3),
      m_headerEditor(UILib::UITextMap::ModeEdit, "", UILib::UITextFormat{}, ImRect(0, 0, 0, 0)),
      m_headerTextMap(UILib::UITextMap::ModeReadOnly, "", UILib::UITextFormat{}, ImRect(0, 0, 0, 0))
{
    // The names are only shown: no click selects in them or takes the keyboard.
    m_headerTextMap.mouseLocked = true;
    m_headerTextMap.noScroll = true;
    m_headerTextMap.autoFocus = false;
    paneKind = 3;
    // Applied once here, so the row height used by the label and scroll sums is already zoomed.
    RowHeight *= ZoomScale;
    m_stageDone.assign(m_stageNames.size(), false);
    m_importData.SheetName = "_import";
    if (ADIO)
        m_importData.Folder = FSFormattedPath(ADIO->ProjectTempFolder);
    m_frad.Folder = m_importData.Folder;
    // The steps' callbacks do not touch the pane themselves: PostToPane queues the completion for
    // the main thread.
    m_diagnostic.Callback = [this] { PostToPane(&ImportSheet::CsvDiagnosed); };
    m_converter.Callback = [this] { PostToPane(&ImportSheet::CsvConverted); };
    m_csv.m_columnLimit = kColumnLimit;
    // Reader, diagnostic and converter watch one stop flag, so WaitForSteps can ask all three to
    // end at once.
    m_csv.m_stop = m_diagnostic.Stop = m_converter.Stop = &m_stopSteps;
    m_typeIds = {TypeDrop, TypeInt, TypeBigInt, TypeFloat, TypeBigFloat, TypeText, TypeDatetime, 7, 8, 9, 11};
    // The names are added in the order of m_typeIds, so a position in one list means the same type
    // in the other; keep them in step.
    for (int id : m_typeIds)
        m_typeNames.emplace_back(column_types_lookup[id].TypeName);
}

ImportSheet::~ImportSheet()
{
    // Jobs still running read the reader, the record and the converter:
    // they end before any of those goes, and what they queued finds no pane.
    WaitForSteps();
    m_alive.reset();
    if (ADIO)
        ResetConverter();
    ClearTip("");
    ClearTypeCombos();
    // The pollers are registered by name with the pipeline manager, not with this pane, so they
    // would stay on after it is gone.
    for (const char* poller : {"IS_OpenCsv", "IS_RunDiagnostic", "IS_MakeDataSheet"})
        SetPoller(poller, false);
}

// Queues a member call that runs only if the pane still lives and its source is unchanged. A job
// queued at generation 4 does nothing once OpenCsv has raised it to 5. The generation is read when
// the job is queued, not when the step began, which is why OpenCsv waits for the steps before
// raising it.
template <class Fn>
void ImportSheet::PostToPane(Fn fn)
{
    std::weak_ptr<std::atomic<uint64_t>> alive = m_alive;
    const uint64_t generation = m_alive ? m_alive->load() : 0;
    auto job = [alive, generation, fn, this] {
        const std::shared_ptr<std::atomic<uint64_t>> live = alive.lock();
        if (live && *live == generation)
            std::invoke(fn, this);
    };
    if (TPOOL)
        TPOOL->PushMainJob(std::move(job));
}

// Blocks the caller until the three jobs have ended. The flag must be lowered again afterwards, or
// the next load, diagnostic or conversion would see the request to stop meant for the old one.
void ImportSheet::WaitForSteps()
{
    m_stopSteps = true;
    if (m_loadJob.valid())
        m_loadJob.wait();
    if (m_diagnostic.Job.valid())
        m_diagnostic.Job.wait();
    if (m_converter.m_runFuture.valid())
        m_converter.m_runFuture.wait();
    m_stopSteps = false;
}

void ImportSheet::SetPoller(const char* name, bool on)
{
    if (PMPTR)
        PMPTR->SetPoll(name, on);
}

// ---- Entry points ----

std::string ImportSheet::MakeContinuation(const std::string& path, ImportType type)
{
    // The text ParseContinuation reads back: a folder "/data/pics" gives
    // "OpenGuidedImport|/data/pics|1".
    return "OpenGuidedImport|" + path + "|" + std::to_string(int(type));
}

// Searching for the last bar lets the path itself contain bars: "OpenGuidedImport|/a|b.csv|0"
// gives "/a|b.csv" and File. The outputs are left alone when false is returned.
bool ImportSheet::ParseContinuation(const std::string& text, std::string& path, ImportType& type)
{
    static const std::string head = "OpenGuidedImport|";
    const size_t last = text.rfind('|');
    // The last bar may be the one that ends the head, hence the minus one: "OpenGuidedImport|1" is
    // accepted as a folder import with an empty path.
    if (text.compare(0, head.size(), head) != 0 || last == std::string::npos || last < head.size() - 1)
        return false;
    const std::string number = text.substr(last + 1);
    if (number != "0" && number != "1")
        return false;
    path = last >= head.size() ? text.substr(head.size(), last - head.size()) : std::string();
    type = number == "1" ? ImportType::Folder : ImportType::File;
    return true;
}

// Null when there is no pipeline manager, no pane under the name, or a pane of another type.
ImportSheet* ImportSheet::Find()
{
    if (!PMPTR)
        return nullptr;
    TUI_PaneBase* pane = PMPTR->layoutManager.GetPaneTrees().GetTUI(kGuidedImportName);
    return pane ? dynamic_cast<ImportSheet*>(pane->GetSelf()) : nullptr;
}

const char* const ImportSheet::kSignInNeeded =
    "Importing needs a signed-in data server: connect and sign in on the Connect page, and the import goes on by "
    "itself";
const char* const ImportSheet::kUploadConnectionLost =
    "Upload Failed: the connection to the data server closed before the table was stored";
const char* const ImportSheet::kUploadSignInAgain =
    "Not connected to a data server: sign in on the Connect page, and the upload goes on by itself";

// Needs a signed-in server before it builds anything. It then creates the pane if the import is
// not open, or reuses the open one, and compares the path with the pane's source to tell a new
// import from the return after a sign-in.
void ImportSheet::OpenGuidedImport(std::string path, ImportType type)
{
    if (Blocks::PPGManager* pages = Blocks::PPGM())
        pages->RemoveExistingPPGs();
    if (ServerConnect::m_status.load() != 3) {
        // Said on the status strip too: a file given on the command line or
        // dropped must never seem to vanish. Before the window has its UI
        // the notice waits for the first frames.
        const auto notice = [] {
            if (UILib::UILibCTX)
                UILib::UISetFormattedTimedStatusMessage(kSignInNeeded, 0, kImportWarning, 0, 12.0, "");
        };
        if (UILib::UILibCTX && OnMainThread())
            notice();
        else if (TPOOL)
            TPOOL->PushMainJob(notice);
        Report::Warning(PrintfText("%s: %s", kSignInNeeded, path.c_str()));
        // The request travels with the Connect page as text, so path and type survive although no
        // pane has been made yet.
        GuidedImportSeams::OpenConnectPage(MakeContinuation(path, type));
        return;
    }
    if (!PMPTR || !ADIO)
        return;
    PaneTreeManager& panes = PMPTR->layoutManager.GetPaneTrees();
    // While the import is already the modal layout its pane is kept, along with its loaded rows
    // and the user's choices.
    if (ADIO->ModalLayout != AppCore::AppDataIO::ModalImport) {
        if (panes.GetTUI(kGuidedImportName)) {
            Report::Error(std::string("Assert: PaneTreeManager map already has object with name ") + kGuidedImportName);
        } else {
            auto pane = std::make_unique<ImportSheet>(PMPTR);
            pane->name = kGuidedImportName;
            panes.AddTUIObject(kGuidedImportName, std::move(pane));
        }
        // The layout refers to the pane by name, so the pane is added to the tree first.
        PMPTR->layoutManager.SetModalLayout(kGuidedImportName, true);
        ADIO->ModalLayout = AppCore::AppDataIO::ModalImport;
    }
    ImportSheet* sheet = Find();
    if (!sheet)
        return;
    sheet->m_importType = type;
    const std::string formatted = FSFormattedPath(fs::path(path));
    if (formatted == sheet->m_sourcePath && sheet->m_uploadAfterSignIn) {
        // The Connect page's continuation after an UPLOAD without a sign-in.
        sheet->m_uploadAfterSignIn = false;
        // Stage 2 is marked done only while a conversion is held. If the rows were changed in the
        // meantime ResetConverter has cleared the mark, and the upload is not resumed.
        if (sheet->m_stage == ImportStage::Review && sheet->m_stageDone[2] && !sheet->m_busy)
            sheet->SetStage(ImportStage::Upload);
        return;
    }
    if (formatted != sheet->m_sourcePath) {
        sheet->m_sourcePath = formatted;
        // Already in Preview, the stage does not change: the new source is
        // opened all the same.
        if (sheet->m_stage == ImportStage::Preview)
            sheet->OpenCsv();
        else
            sheet->SetStage(ImportStage::Preview);
    }
}

void ImportSheet::CloseGuidedImport()
{
    if (PMPTR) {
        PMPTR->layoutManager.UnsetModalLayout();
        PMPTR->layoutManager.GetPaneTrees().RemoveTUI(kGuidedImportName);
    }
    // Without this the next OpenGuidedImport would take the import as still open and find no pane
    // to use.
    if (ADIO)
        ADIO->ModalLayout = AppCore::AppDataIO::ModalNone;
    if (Blocks::PPGManager* pages = Blocks::PPGM())
        pages->RemoveExistingPPGs();
}

// ---- Stage machine ----

void ImportSheet::SetStage(ImportStage stage)
{
    if (stage == ImportStage::Finish) {
        m_stage = ImportStage::Finish;
        // Closing is queued because it removes the pane, and SetStage is still running on that
        // pane at this point.
        if (TPOOL)
            TPOOL->PushMainJob(&ImportSheet::CloseGuidedImport);
        return;
    }
    // Asking for the current stage does nothing, so a step that has to run again in the same stage
    // must be called directly, as OpenGuidedImport does with OpenCsv.
    if (stage == m_stage)
        return;
    m_stage = stage;
    m_busy = false;
    switch (stage) {
    case ImportStage::Preview: OpenCsv(); break;
    case ImportStage::Review:
        // The conversion uses the diagnostic's column types and thread plan, so without a finished
        // diagnostic the pane goes back to Preview.
        if (m_diagnosticState == 2)
            ConvertCsv();
        else
            SetStage(ImportStage::Preview);
        break;
    case ImportStage::Upload:
        m_stageDone[3] = false;
        m_uploadFailure.clear();
        m_uploadProgress.clear();
        if (ServerConnect::m_status.load() != ServerConnect::kStatusSignedIn) {
            // Get Data lies under this pane: the Connect page opens over it
            // and its continuation brings the upload back here once signed in,
            // with the converted rows as they are.
            m_stage = ImportStage::Review;
            m_uploadState = 0;
            m_uploadAfterSignIn = true;
            m_uploadFailure = kUploadSignInAgain;
            Blocks::ImportStatus(m_uploadFailure, kImportFailure, 0);
            GuidedImportSeams::OpenConnectPage(MakeContinuation(m_sourcePath, m_importType));
            break;
        }
        m_uploadAfterSignIn = false;
        // State 1 means a reply is awaited: progress and a lost connection are heeded only in this
        // state, and m_busy holds until a reply or a disconnect ends the upload.
        m_uploadState = 1;
        m_busy = true;
        GuidedImportSeams::OpenUploadPage(&m_dataConfig, m_importData.Folder,
                                          AppMessage{"TUI", "IS_UploadTable", {"", m_dataConfig.Name, ""}});
        break;
    default: break;
    }
}

// Loads in two steps: a quick preview on this thread, so that rows show early, then the whole text
// in a job. Short sources that the preview reads completely skip the job. Every failure ends in
// CsvLoadFailed or in the Ingest stage.
void ImportSheet::OpenCsv()
{
    const std::string source = m_sourcePath;
    // Returning to a source already loaded as the same type only lays the grid out again, which
    // keeps the header row, the dropped rows and the diagnostic.
    if (source == m_importData.FilePath && m_loadState == 2 && m_importType == m_loadedType) {
        SetSpanData();
        InitTiles();
        return;
    }
    // A new source: what still runs on the old one ends first, and what it
    // queued is ignored.
    WaitForSteps();
    // Completions queued by the old source hold the earlier number and will now be ignored.
    ++*m_alive;
    m_fullLoadRunning = false;
    // The old source's diagnostic no longer describes what is shown.
    SetPoller("IS_OpenCsv", false);
    SetPoller("IS_RunDiagnostic", false);
    m_diagnosticState = 0;
    m_timer = std::chrono::system_clock::now();
    m_csv.Clear();
    m_stageDone[1] = false;
    // A value below 0 tells CsvLoaded to choose the header row for the new source.
    m_importData.HeaderRow = -1;
    m_importData.RowFlags.Clear();
    ScrollFracX = ScrollFracY = 0;
    m_failure.clear();
    m_columnsNotice.clear();
    m_breaksNotice.clear();
    std::error_code ec;
    // A missing source, or a folder import of something that is not a folder, returns to Ingest
    // before any load state is set.
    if (source.empty() || !fs::exists(source, ec) ||
        (m_importType == ImportType::Folder && !fs::is_directory(source, ec))) {
        SetStage(ImportStage::Ingest);
        return;
    }
    m_loadState = 1;
    m_loadedType = m_importType;
    m_importData.FilePath = source;
    Blocks::ImportStatus("Loading CSV", kImportStarting, 0);
    SetPoller("IS_OpenCsv", true);
    bool loaded = false;
    if (m_importType == ImportType::Folder) {
        try {
            ScanFiles();
            loaded = m_csv.Load1_Preview(m_folderListing.data(), m_folderListing.size());
        } catch (const std::exception& failure) {
            // A folder that cannot be walked whole is a failed load, not the end of the program.
            m_failure = failure.what();
            Report::Error(PrintfText("Guided import: folder listing failed: %s", failure.what()));
        }
    } else {
        loaded = m_csv.Load1_Preview(source);
    }
    // m_failure was cleared above, so text in it can only come from the folder listing; otherwise
    // the reader's own message is used. A preview still pending counts as a failure here.
    if (!loaded || m_csv.m_previewPending) {
        CsvLoadFailed(m_failure.empty() ? m_csv.Message() : m_failure);
        SetStage(ImportStage::Ingest);
        return;
    }
    if (m_csv.m_fullyLoaded) {
        CsvLoaded();
        return;
    }
    SetSpanData();
    InitTiles();
    // Raised only after InitTiles: LoadTile does not fill from the reader while this flag is set,
    // so the other order would show blank rows until the full load ended.
    m_fullLoadRunning = true;
    std::weak_ptr<std::atomic<uint64_t>> alive = m_alive;
    const uint64_t generation = *m_alive;
    if (!TPOOL) {
        CsvLoadFailed("no worker pool");
        return;
    }
    // Runs on a worker, so it only gathers a failure text; the pane's state is changed in the job
    // it pushes to the main thread. Exceptions are turned into text here so that a failed load
    // still reports its end.
    m_loadJob = TPOOL->PushJob([this, alive, generation] {
        std::string failure;
        try {
            m_csv.Load2_Full();
            // Asked before m_fullyLoaded, so that a shortened file is named as the cause whatever
            // the reader says of its own progress.
            if (m_csv.m_view.Cut())
                failure = ShortenedFileText();
            else if (!m_csv.m_fullyLoaded)
                failure = m_csv.Message();
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown error";
        }
        // A separate check from PostToPane's, with the generation taken when the load was started,
        // so a load overtaken by another source cannot report as the new one.
        TPOOL->PushMainJob([this, alive, generation, failure] {
            const std::shared_ptr<std::atomic<uint64_t>> live = alive.lock();
            if (!live || *live != generation)
                return;
            if (failure.empty())
                CsvLoaded();
            else
                CsvLoadFailed(failure);
        });
    });
}

// Empty up to the limit. With three columns more than the limit, the text says that the other 3
// are left out.
std::string ImportSheet::ColumnsNotice(uint64_t columns)
{
    if (columns <= kColumnLimit)
        return {};
    return "The file has " + std::to_string(columns) + " columns: the import keeps the first " +
           std::to_string(kColumnLimit) + " (A to " + IO_Tools::GetA1ColumnName(long(kColumnLimit)) +
           ") and leaves out the other " + std::to_string(columns - kColumnLimit) + ".";
}

std::string ImportSheet::LoadFailedText() const
{
    return m_failure.empty() ? std::string("Load Failed") : "Load Failed: " + m_failure;
}

std::string ImportSheet::ShortenedFileText() const
{
    return "The file " + m_csv.m_view.Path() +
           " was shortened by another program while it was read";
}

// Called for a failed load, and also by LoadTile when the file is cut short while rows are being
// shown. State 3 lets OpenCsv load the same path again, since its shortcut asks for state 2.
void ImportSheet::CsvLoadFailed(const std::string& reason)
{
    m_fullLoadRunning = false;
    m_loadState = 3;
    m_failure = reason;
    SetPoller("IS_OpenCsv", false);
    Blocks::ImportStatus(LoadFailedText(), kImportFailure, 0);
    if (!reason.empty())
        Report::Error(PrintfText("Guided import: load failed: %s", reason.c_str()));
}

// Runs on the main thread once all rows are known: it sizes the row flags, refreshes the grid,
// gives the reader's notices and starts the diagnostic. The flags must exist before the
// diagnostic, which is handed the record that holds them.
void ImportSheet::CsvLoaded()
{
    m_fullLoadRunning = false;
    m_loadState = 2;
    m_importData.RowFlags.Resize(m_csv.m_nbRows);
    std::fill_n(m_importData.RowFlags.data, m_csv.m_nbRows, 0);
    // The first row is taken as the header until the user says otherwise. A source with no rows
    // keeps -1, as there is no flag to set.
    if (m_importData.HeaderRow < 0 && m_csv.m_nbRows > 0) {
        m_importData.HeaderRow = 0;
        m_importData.RowFlags.data[0] |= Blocks::RowHeader;
    }
    SetSpanData();
    InitTiles();
    // A notice of the reader's (the last quote never closes) stays readable
    // longer, in the warning colour, and goes to the project log.
    const std::string loaded = "CSV Loaded in " + ImportElapsed(m_timer) + " s";
    if (!m_csv.Message().empty()) {
        Blocks::ImportStatus(loaded + ". " + m_csv.Message(), kImportWarning, 10.0);
        Blocks::ImportProjectLog(m_csv.Message());
    } else {
        Blocks::ImportStatus(loaded, kImportDone, 3.0);
    }
    m_columnsNotice = ColumnsNotice(m_csv.m_nbColumns);
    if (!m_columnsNotice.empty()) {
        Blocks::ImportStatus(m_columnsNotice, kImportWarning, 12.0);
        Blocks::ImportProjectLog(m_columnsNotice);
        Report::Warning("Guided import of " + m_importData.FilePath + ": " + m_columnsNotice);
    }
    // Line ends of another kind join the lines they part: said, not mended.
    m_breaksNotice = m_csv.StrayBreaksNotice();
    if (!m_breaksNotice.empty()) {
        Blocks::ImportStatus(m_breaksNotice, kImportWarning, 12.0);
        Blocks::ImportProjectLog(m_breaksNotice);
        Report::Warning("Guided import of " + m_importData.FilePath + ": " + m_breaksNotice);
    }
    m_timer = std::chrono::system_clock::now();
    SetPoller("IS_OpenCsv", false);
    SetPoller("IS_RunDiagnostic", true);
    // A conversion still held belongs to the earlier text; left at state 2 it would be shown by
    // ConvertCsv as the result for this one.
    ResetConverter();
    m_diagnosticState = 1;
    m_stageDone[1] = false;
    m_diagnostic.Clear();
    const uint64_t* starts = m_csv.m_lineStarts.empty() ? nullptr : m_csv.m_lineStarts.data();
    int started = 0;
    // For a folder, FilePath names a directory and the CSV text exists only in memory, so its
    // bytes are passed along. For a file the record's path is enough.
    if (m_importType == ImportType::Folder)
        started = m_diagnostic.RunDiagnostic(m_importData, const_cast<uint64_t*>(starts), m_csv.m_newlineType,
                                             m_csv.m_delimiter, m_csv.m_quote,
                                             const_cast<unsigned char*>(m_csv.m_content), m_csv.m_inSize);
    else
        started = m_diagnostic.RunDiagnostic(m_importData, const_cast<uint64_t*>(starts), m_csv.m_newlineType,
                                             m_csv.m_delimiter, m_csv.m_quote);
    if (started == 0) {
        // A diagnostic that cannot start leaves no poller running: the step failed.
        m_diagnosticState = 3;
        SetPoller("IS_RunDiagnostic", false);
        Blocks::ImportStatus("Diagnostic Failed", kImportFailure, 0);
    }
}

void ImportSheet::CsvDiagnosed()
{
    m_diagnosticState = 2;
    m_stageDone[1] = true;
    SetPoller("IS_RunDiagnostic", false);
    // The type combos can be updated in place only if there is one for each column; otherwise
    // SetSpanData is run and the loop is skipped.
    if (m_importData.NbCols != m_typeCombos.size()) {
        SetSpanData();
        return;
    }
    for (size_t i = 0; i < m_comboNames.size(); ++i) {
        UILib::UIComboBox* box = UILib::UIGetComboBox(m_comboNames[i]);
        // A column without a detected type is looked up as -1. The index is kept even when the
        // combo box does not exist, so the two lists stay equally long.
        const int index = GetComboListIndex(i < m_importData.ColTypes.size() ? m_importData.ColTypes[i] : -1);
        if (box)
            box->selected = index;
        m_comboIndexes[i] = index;
    }
}

// A conversion already at state 2 is used again, which makes going from Preview back to Review
// quick. Changes to the rows drop it through ResetConverter, so a kept one matches the flags.
void ImportSheet::ConvertCsv()
{
    if (m_convertState == 2) {
        CsvConverted();
        return;
    }
    ScrollFracX = ScrollFracY = 0;
    m_convertState = 1;
    m_stageDone[2] = false;
    SetPoller("IS_MakeDataSheet", true);
    m_converter.Clear();
    const uint64_t* starts = m_csv.m_lineStarts.empty() ? nullptr : m_csv.m_lineStarts.data();
    int started = 0;
    // As with the diagnostic, a folder's listing has to be passed as bytes. The thread plan comes
    // from the diagnostic, so it must not be cleared between the two steps.
    if (m_importType == ImportType::Folder)
        started = m_converter.MakeDataSheet(m_importData, starts, m_csv.m_newlineType, &m_diagnostic.ThreadPlan,
                                            m_csv.m_delimiter, m_csv.m_quote, m_csv.m_content, m_csv.m_inSize);
    else
        started = m_converter.MakeDataSheet(m_importData, starts, m_csv.m_newlineType, &m_diagnostic.ThreadPlan,
                                            m_csv.m_delimiter, m_csv.m_quote);
    // A converter that did not start will send no completion, so the failure is recorded here and
    // the poller stopped.
    if (started == 0) {
        m_convertState = 3;
        m_failure = m_converter.LastError;
        SetPoller("IS_MakeDataSheet", false);
    }
}

// Reached from the converter's callback after a run, and directly from ConvertCsv for a kept
// conversion. On success it fills the data configuration, gathers the notices and switches the
// tiles to the converted rows.
void ImportSheet::CsvConverted()
{
    SetPoller("IS_MakeDataSheet", false);
    // Coming back to Review over the kept conversion shows its notices again
    // without writing them to the logs twice.
    const bool shownBefore = m_convertState == 2;
    m_mediaNotice.clear();
    m_unreadNotice.clear();
    if (m_converter.Failed() || !m_converter.Completed()) {
        // A run that failed after it started still reports back.
        m_convertState = 3;
        m_failure = m_converter.LastError;
        Blocks::ImportStatus("Conversion Failed", kImportFailure, 0);
        return;
    }
    m_convertState = 2;
    m_stageDone[2] = true;
    m_dataConfig.Name = m_importData.SheetName;
    m_dataConfig.SourcePath = m_importData.FilePath;
    m_converter.WriteConfig(m_dataConfig);
    // Cells whose picture could not be made stay empty; the banner says how
    // many and why, as do the status strip and the project log.
    m_mediaNotice = m_converter.MediaNotice();
    if (!m_mediaNotice.empty()) {
        Blocks::ImportStatus(m_mediaNotice, kImportWarning, 12.0);
        Blocks::ImportProjectLog(m_mediaNotice);
    }
    // Rows that could not be read whole are uploaded with what could be read
    // of them; before the upload the banner, the status strip and both logs
    // say how many and where.
    const uint64_t* starts = m_csv.m_lineStarts.empty() ? nullptr : m_csv.m_lineStarts.data();
    // The row count is held to the number of line starts: 10 rows with 8 starts check 8. With no
    // starts the pointer is null and the count 0, so nothing is read through it.
    m_unreadNotice = Blocks::FindUnreadRows(m_importData, starts,
                                            std::min<uint64_t>(m_csv.m_nbRows, m_csv.m_lineStarts.size()),
                                            m_csv.m_content, m_csv.m_inSize, m_csv.m_newlineType)
                         .Notice();
    if (!m_unreadNotice.empty()) {
        Blocks::ImportStatus(m_unreadNotice, kImportWarning, 12.0);
        if (!shownBefore) {
            Blocks::ImportProjectLog(m_unreadNotice);
            Report::Warning("Guided import of " + m_importData.FilePath + ": " + m_unreadNotice);
        }
    }
    m_frad.Folder = m_importData.Folder;
    m_frad.Clear();
    // The frame reader is given the address of m_dataConfig, so the configuration is written above
    // before it connects.
    m_frad.Connect(&m_dataConfig);
    // State 2 is already set at this point, so in Review InitTiles fills from the converted frame
    // and no longer from the text.
    SetSpanData();
    InitTiles();
}

// Drops the conversion and its files after a change that makes them out of date. At state 0 it
// returns at once, so callers need not ask whether there is one.
void ImportSheet::ResetConverter()
{
    if (m_convertState == 0)
        return;
    // The running job may still be writing the files that are removed below, so it has to end
    // first.
    if (m_converter.m_runFuture.valid())
        m_converter.m_runFuture.wait();
    m_convertState = 0;
    m_stageDone[2] = false;
    m_mediaNotice.clear();
    m_unreadNotice.clear();
    m_frad.Clear();
    // Without a folder there is no place to clear, and the removal by name prefix must not run on
    // an empty path.
    if (m_importData.Folder.empty())
        return;
    // Removal goes by prefix, so the thumbnail sheets go too: for the sheet name "_import" that
    // includes "_import_0s.png".
    FSRemoveFilesStartingWith(m_importData.Folder, m_importData.SheetName);
    FSRemoveDirectory(fs::path(m_importData.Folder) / "temp");
}

// ---- Messages ----

int ImportSheet::ListenForMessage(std::string message, std::vector<std::string> args)
{
    // Returning 2 claims a message and 0 leaves it unclaimed, which the disconnect below relies
    // on.
    if (message == "IS_RClickRowOptions") {
        if (!args.empty())
            ProcessRClickRowOptions(args[0]);
        return 2;
    }
    // No reply comes for an upload whose connection closed: without this the
    // pane would wait in Upload for good, its banner disabled. Every pane may
    // need the message, so it is never claimed.
    if (message == "ServerDisconnect") {
        // A connection that closes in another stage, or after the table was stored, leaves the
        // import as it is.
        if (m_stage == ImportStage::Upload && m_uploadState == 1) {
            if (Blocks::PPGManager* pages = Blocks::PPGM())
                pages->RemoveExistingPPGs();
            m_uploadProgress.clear();
            m_uploadFailure = kUploadConnectionLost;
            Blocks::ImportStatus(m_uploadFailure, kImportFailure, 0);
            m_uploadState = 0;
            m_stageDone[3] = false;
            // Going back to Review shows the kept conversion again, so the user can retry the
            // upload without converting anew.
            SetStage(ImportStage::Review);
            m_busy = false;
        }
        return 0;
    }
    if (message != "IS_UploadTable")
        return 0;
    if (args.size() >= 3 && args[0] == "PROGRESS") {
        // Progress that arrives after the upload has ended is claimed but not shown.
        if (m_uploadState == 1)
            m_uploadProgress = args[2];
        return 2;
    }
    m_uploadProgress.clear();
    m_stageDone[3] = false;
    if (args.size() < 2)
        return 2;
    if (args[0] == "OK") {
        m_uploadTarget = args.size() >= 3 ? args[2] : std::string();
        // The target reads as connection, database and table: "main/sales/orders" gives three
        // parts, and "main/sales" is refused because no table is named.
        const std::vector<std::string> parts = SLib::STR_SplitByDelimiter(m_uploadTarget, '/');
        if (parts.size() >= 3) {
            m_uploadState = 2;
            m_stageDone[3] = true;
            GuidedImportSeams::RequestLiveData(parts[0], parts[1], parts[2]);
        } else {
            // Without a connection, database and table there is no table to open.
            m_uploadFailure = "Upload Failed: the server named no table (" + m_uploadTarget + ")";
            Blocks::ImportStatus(m_uploadFailure, kImportFailure, 0);
            m_uploadState = 0;
            SetStage(ImportStage::Review);
        }
    } else {
        // "CANCEL" is the user's own choice; anything else failed.
        if (args[0] != "CANCEL")
            m_uploadFailure = args.size() >= 3 && !args[2].empty() ? args[2] : std::string("The upload failed");
        m_uploadState = 0;
        SetStage(ImportStage::Review);
    }
    m_busy = false;
    return 2;
}

// ---- Frame ----

void ImportSheet::DrawPane()
{
    isActive = true;
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    // Set before anything is drawn, because the row labels test this frame's mouse position to
    // find the hovered row.
    MousePos = ImVec2(mouse.x, mouse.y);
    StartPane();
    ImGui::SetNextWindowPos(ImVec2(posX, posY), 0, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(sizeX, sizeY));
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar);
    DrawBanner();
    switch (m_stage) {
    case ImportStage::Ingest: DrawIngest(); break;
    case ImportStage::Preview:
    case ImportStage::Review: DrawSheet(); break;
    case ImportStage::Upload:
        // The converted rows stay in view while the upload runs; the completion view replaces them
        // once the server has named the table.
        if (m_uploadState == 2)
            DrawComplete();
        else
            DrawSheet();
        break;
    default: DrawInvalid(); break;
    }
    // Drawn after the stage's content so that the outline lies on top of it.
    UILib::UIDrawBBOutline(m_outlineRect, 0x6D6D6D, m_outlineThickness);
    ImGui::End();
    FinishPane();
}

} // namespace AppCore
