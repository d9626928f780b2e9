// The user-table pane's model: opening with "GUT", loading the reply, cell
// texts, row ids, the undoable edits, the "MUT" upload and closing.
#include "panes/chrome/DashAdmin.h"
#include "panes/chrome/DashAdminReply.h"
#include "core/basics/Report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/grid/SheetGridDraw.h"
#include "client/ServerConnect.h"
#include "wire/ServerSecrets.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/text/UITextKeys.h"

namespace AppCore {

// Holds the server's user table as loaded, with the pending edits beside it: changed cells, added
// rows and marks on loaded rows to delete. OpenEditTable requests the table, the success callback
// makes the pane on the main thread, and LoadData fills it; reads then look at the pending edits
// before the loaded cells. Adding and dropping rows goes through the undo history, and nothing
// reaches the server until ApplyEditTable packs, enciphers and sends all edits in one message.
// LockEdit is shared by the static callbacks and the pane: it is set while an upload is under way,
// blocks row edits and a second upload, and is released on success, failure, closing or
// disconnection.
bool DashAdmin::LockEdit = false;
const std::string DashAdmin::TStampFormat = ServerSecrets::kStampFormat;

namespace {

// Also the least width, since measuring in LoadData can only widen a column.
constexpr double kDefaultColWidth = 150.0;
// Only the first rows are measured, which bounds the cost of loading; a longer text further down
// does not widen its column.
constexpr int kMeasuredRows = 20;
const char* const kUploadFailedTitle = "Upload Failed";
const char* const kUploadFailedText = "Failed to upload changes to the USER table.";
// One line: the dialog holds two.
const char* const kUploadNotConnected = "Not connected to the data server: connect again, then apply.";

// Runs on the main thread between frames and wakes the frame loop.
template <class Fn> void DashAdminOnMain(Fn&& fn)
{
    // Without a thread pool the job is dropped, and the caller is not told.
    if (!TPOOL)
        return;
    // The job is queued before the wake-up, so the loop finds it when it runs.
    TPOOL->PushMainJob(std::forward<Fn>(fn));
    WakeMainLoop();
}

void DashAdminSetScreenMode(int mode)
{
    if (ADIO)
        ADIO->ModalLayout = mode;
}

int DashAdminScreenMode() { return ADIO ? ADIO->ModalLayout : AppDataIO::ModalNone; }

// Whether the connection may carry secrets; when not, says why (pop-up and log).
bool DashAdminSecretsMayGo(const char* withheld)
{
    // SERVER is dereferenced unchecked: callers must have tested it for null, as OpenEditTable and
    // ApplyEditTable do.
    if (ServerSecrets::ConnectionMayCarrySecrets(*SERVER))
        return true;
    const std::string why = ServerSecrets::PlainConnectionRefusal(SERVER->Host());
    LogManager::Global << "> " + std::string(withheld) + ": " + why + "\n";
    Blocks::SetupGenericErrorDialog("Connection Not Secure", why);
    return false;
}

} // namespace

// The column is rotated left by 17 bits before the xor so that swapped pairs differ. Column 2, row
// 5 gives 262144 ^ 5 = 262149, and column 5, row 2 gives 655360 ^ 2 = 655362, where a plain xor
// would give 7 for both. The modulus is the largest prime below 2^32, so the result also fits a
// 32-bit size_t.
size_t DashAdmin::CellKeyHash::operator()(const CellKey& key) const
{
    const uint64_t c = uint64_t(key.column);
    const uint64_t rotated = (c << 17) | (c >> 47);
    return size_t((uint64_t(key.row) ^ rotated) % 4294967291ull);
}

DashAdmin::DashAdmin(PipelineManager* pipeline)
    : TUI_PaneBase(pipeline), SheetStateBase(pipeline, 3),
      EditText(UILib::UITextMap::ModeSingleLine, "", UILib::UITextFormat{}, ImRect(0, 0, 0, 0))
{
    paneKind = 3;
    name = kPaneName;
    ZoomScale = Blocks::Zoom().SheetZoomRatio;
    LineScale = Blocks::Zoom().SheetLineScale;
    FontIndex = Blocks::Zoom().SheetFontIndex;
    FontScale = Blocks::Zoom().SheetFontScale;
    PaneFocusType = FocusType;
    // -1 stands for no active cell.
    ActiveCell = {-1, -1};
    // The editor is built with a default format in the initialiser list and gets its real one
    // here, because EditFormat reads the FontIndex set above.
    EditText.UpdateFormat(EditFormat());
}

DashAdmin::~DashAdmin() { ProcessCellExit(false); }

UILib::UITextFormat DashAdmin::EditFormat() const
{
    UILib::UITextFormat format;
    format.alignX = 0.0f;
    format.alignY = 0.5f;
    format.fonts = {UILib::UIFontData{FontIndex, 1.0f, 0x000000}};
    return format;
}

// ---- Rights ----

int DashAdmin::TableRights() { return SERVER ? int(SERVER->m_user.m_access[0]) : 0; }

int64_t DashAdmin::UserId() { return SERVER ? SERVER->m_user.m_id : -1; }

// The pane is looked up by name each time, so callbacks that run after it was removed get null and
// not a dangling pointer. Null also comes back when the object under that name is of another
// class.
DashAdmin* DashAdmin::Find()
{
    if (!PMPTR)
        return nullptr;
    TUI_PaneBase* pane = PMPTR->layoutManager.GetPaneTrees().GetTUI(kPaneName);
    return pane ? dynamic_cast<DashAdmin*>(pane->GetSelf()) : nullptr;
}

// ---- Opening and closing ----

void DashAdmin::OpenEditTable()
{
    // An open table editor makes a further request pointless, and the secrets check below needs
    // SERVER to be set.
    if (DashAdminScreenMode() == AppDataIO::ModalTableEditor || !SERVER)
        return;
    constexpr const char* kNotConnected =
        "Not connected to a data server: connect from Get Data, then open the user table again.";
    // The status is loaded once so that both comparisons judge the same value. The range includes
    // a connection still being made.
    if (const int32_t status = ServerConnect::m_status.load();
        status < ServerConnect::kStatusConnecting || status > ServerConnect::kStatusSignedIn) {
        Blocks::SetupGenericErrorDialog("Not Connected", kNotConnected);
        return;
    }
    // The reply carries the password column's key material.
    if (!DashAdminSecretsMayGo("User table not requested"))
        return;
    const std::string msid = ServerConnect::GenerateMSID("GUT");
    // Both callbacks are registered under the message id before the send, so even an immediate
    // reply finds them.
    SERVER->AddSuccessCallback(msid, &DashAdmin::OpenEditTableSuccessFunc, nullptr);
    SERVER->AddFailureCallback(msid, &DashAdmin::OpenEditTableFailureFunc, nullptr);
    ByteStream request = ServerConnect::InitBStream("GUT", msid);
    if (!SERVER->SendMsg(request))
        Blocks::SetupGenericErrorDialog("Not Connected", kNotConnected);
}

void DashAdmin::OpenEditTableSuccessFunc(ByteStream& reply, std::shared_ptr<void>)
{
    // The job runs after this callback has returned, so it needs its own copy of the reply; the
    // shared pointer keeps that copy alive until the job is done with it.
    auto copy = std::make_shared<ByteStream>(reply.GetCopy());
    DashAdminOnMain([copy] {
        // Tested again because the mode is set only here: two requests sent before the first reply
        // both come back, and the second is ignored.
        if (DashAdminScreenMode() == AppDataIO::ModalTableEditor || !PMPTR)
            return;
        LockEdit = false;
        PaneTreeManager& panes = PMPTR->layoutManager.GetPaneTrees();
        // A pane already under this name is reported, then kept and loaded below like a new one.
        if (panes.GetTUI(kPaneName)) {
            Report::Error(std::string("Assert: PaneTreeManager map already has object with name ") + kPaneName);
        } else {
            panes.AddTUIObject(kPaneName, std::make_unique<DashAdmin>(PMPTR));
        }
        PMPTR->layoutManager.SetModalLayout(kPaneName, false);
        DashAdminSetScreenMode(AppDataIO::ModalTableEditor);
        // Loading comes last, once the pane can be found by name. If the reply cannot be read, the
        // pane is open but stays empty.
        if (DashAdmin* pane = Find())
            pane->LoadData(copy.get());
    });
}

// The server's own reason when it gives one; without one the refusal can
// only mean no access.
void DashAdmin::OpenEditTableFailureFunc(std::string detail, std::shared_ptr<void>)
{
    // Trims blanks and tabs: "  no access " has its first other character at 2 and its last at 10,
    // so 9 characters are kept. A text of blanks alone must be caught first, as substr throws when
    // it starts at npos.
    const size_t first = detail.find_first_not_of(" \t");
    const std::string reason =
        first == std::string::npos ? std::string() : detail.substr(first, detail.find_last_not_of(" \t") - first + 1);
    DashAdminOnMain([reason] {
        if (reason.empty())
            Blocks::SetupGenericErrorDialog("Access Denied", "You do not have permission to access this feature.");
        else
            Blocks::SetupGenericErrorDialog("Refused by the Server", "The data server refused the user table: " + reason);
    });
}

// Closes without sending, so edits not yet applied are lost with the pane. The modal layout is
// unset before the pane it shows is removed.
void DashAdmin::CloseEditTable()
{
    if (PMPTR) {
        PMPTR->layoutManager.UnsetModalLayout();
        PMPTR->layoutManager.GetPaneTrees().RemoveTUI(kPaneName);
    }
    LockEdit = false;
    DashAdminSetScreenMode(AppDataIO::ModalNone);
}

// ---- Loading ----

void DashAdmin::LoadData(ByteStream* reply)
{
    if (!reply)
        return;
    // Read into a local first: when the reply is refused, UserTable is untouched and Loaded stays
    // false, which makes the cell reads and edits below do nothing.
    UserTableReply read;
    if (!ReadUserTableReply(*reply, read))
        return;
    UserTable = std::move(read.table);
    Loaded = true;
    // The nonce and key are taken only from a reply that brings them.
    if (read.keyed) {
        PwdNonce = read.nonce;
        PwdKey = read.key;
    }

    // The counts are needed by the measuring loop below; SyncColumns and SyncRows derive them
    // again afterwards.
    ColCount = long(UserTable.NbCols);
    RowCount = long(UserTable.NbRows);
    ColumnNames = UserTable.ColNames;
    ColumnWidths.assign(size_t(ColCount), kDefaultColWidth);
    const int font = Blocks::GridFont(FontIndex);
    for (long c = 0; c < ColCount; ++c) {
        for (long r = 0; r < std::min<long>(RowCount, kMeasuredRows); ++r) {
            // Read through GetCell, so the password column is measured by its mask or "NULL" and
            // not by what is stored.
            if (!GetCell(c, r, CellText))
                continue;
            // The 20 is padding: a text 180 wide makes the column 200, while one 100 wide comes to
            // 120 and leaves it at 150.
            const double width = double(UILib::UIGetTextWidth(CellText, font, FontScale)) + 20.0;
            ColumnWidths[size_t(c)] = std::max(ColumnWidths[size_t(c)], width);
        }
    }
    SyncColumns();
    SyncRows();
}

// ---- Cells ----

bool DashAdmin::PendingText(int64_t c, int64_t r, std::string& text) const
{
    // Gives the pending text as it is held, with no password mask. For a loaded row it returns
    // false unless the cell was changed; for an added row it returns true even when the text is
    // empty.
    if (!Loaded || r < 0 || c < 0)
        return false;
    const int64_t loaded = UserTable.NbRows;
    if (r >= loaded) {
        const size_t i = size_t(r - loaded);
        if (i >= AddedRows.size() || size_t(c) >= AddedRows[i].size())
            return false;
        text = AddedRows[i][size_t(c)];
        return true;
    }
    const auto it = ModifiedCells.find({c, r});
    if (it == ModifiedCells.end())
        return false;
    text = it->second;
    return true;
}

// Gives the text to show, with a pending edit ahead of the loaded value. Rows from NbRows on are
// added ones: with 10 loaded rows, row 12 is AddedRows[2]. False means that there is no such cell.
bool DashAdmin::GetCell(int64_t c, int64_t r, std::string& text)
{
    if (!Loaded || r < 0 || c < 0 || c >= UserTable.NbCols)
        return false;
    const int64_t loaded = UserTable.NbRows;
    if (r >= loaded) {
        const size_t i = size_t(r - loaded);
        if (i >= AddedRows.size() || size_t(c) >= AddedRows[i].size())
            return false;
        // Password text is not handed out here; the caller learns only whether one is set.
        text = c == kPasswordColumn ? (PwdIsNull(r) ? "NULL" : kPasswordMask) : AddedRows[i][size_t(c)];
        return true;
    }
    const auto it = ModifiedCells.find({c, r});
    if (c == kPasswordColumn) {
        // An unchanged password cell must exist in the loaded table; the length is asked for only
        // because the call requires it.
        if (it == ModifiedCells.end()) {
            uint16_t length = 0;
            if (!UserTable.GetCMintPtr(r, c, length))
                return false;
        }
        text = PwdIsNull(r) ? "NULL" : kPasswordMask;
        return true;
    }
    if (it != ModifiedCells.end()) {
        text = it->second;
        return true;
    }
    return UserTable.ToString(c, r, text);
}

// A pending password counts before the stored one, so clearing it reads as null at once. Rows that
// cannot be found also count as null.
bool DashAdmin::PwdIsNull(int64_t r)
{
    if (!Loaded)
        return true;
    const int64_t loaded = UserTable.NbRows;
    if (r >= loaded) {
        const size_t i = size_t(r - loaded);
        if (i >= AddedRows.size() || AddedRows[i].size() <= size_t(kPasswordColumn))
            return true;
        return AddedRows[i][size_t(kPasswordColumn)].empty();
    }
    if (r < 0)
        return true;
    if (const auto it = ModifiedCells.find({kPasswordColumn, r}); it != ModifiedCells.end())
        return it->second.empty();
    uint16_t length = 0;
    const char* text = UserTable.GetCMintPtr(r, kPasswordColumn, length);
    // A stored cell of one zero byte is treated as empty too.
    return !text || length == 0 || (length == 1 && text[0] == '\0');
}

// Added rows have no id yet and give -1, as do rows out of range and an id column that is neither
// of the two integer types.
int64_t DashAdmin::GetID(int64_t r)
{
    if (!Loaded || r < 0 || r >= UserTable.NbRows)
        return -1;
    const char* cell = UserTable.GetCTilePtr(r, 0);
    if (!cell || UserTable.NbCols < 1)
        return -1;
    // The id column's own width: a 32-bit column read as 64 bits would take
    // the next row's id with it, and run past the last row.
    switch (UserTable.BaseType(0)) {
    case BaseInt: return MiniFradCell::Load<int32_t>(cell);
    case BaseBigInt: return MiniFradCell::Load<int64_t>(cell);
    default: return -1;
    }
}

// ---- Grid synchronisation ----

void DashAdmin::SyncColumns()
{
    ColCount = Loaded ? long(UserTable.NbCols) : 0;
    RebuildColumnGeometry();
}

// Rows marked for deletion still count, because they keep their place: 10 loaded and 2 added rows
// make 12, and marking row 3 leaves 12. Call this after each change to AddedRows so that geometry,
// selections and active cell fit the new count.
void DashAdmin::SyncRows()
{
    RowCount = Loaded ? long(UserTable.NbRows + int64_t(AddedRows.size())) : 0;
    RebuildRowGeometry();
    const long last = RowCount - 1;
    // Entries 1 and 3 of a rectangle are its rows. The lower bound of 0 keeps an empty table,
    // where last is -1, from producing negative selections.
    for (SDRect& rect : CellSelections)
        for (int i : {1, 3})
            rect[size_t(i)] = std::min(rect[size_t(i)], std::max(last, 0L));
    for (SDRange& range : RowSelections)
        for (long& end : range)
            end = std::min(end, std::max(last, 0L));
    // An active cell past the end moves to the last row, and the editor must then reload its text
    // from there. In an empty table the row becomes -1, which is no active cell.
    if (ActiveCell[1] > last && ActiveCell[1] >= 0) {
        ActiveCell = {ActiveCell[0], last};
        LoadEditText();
    }
}

// Returns whether undo or redo was asked for, not whether the history had a step to take.
bool DashAdmin::UpdateUndoManager()
{
    const int undo = UILib::GetUndoInput();
    if (undo == 1)
        UndoHistory.Undo();
    else if (undo == 2)
        UndoHistory.Redo();
    return undo == 1 || undo == 2;
}

// ---- Messages ----

int DashAdmin::ListenForMessage(std::string message, std::vector<std::string> args)
{
    // The result is 2 for this name even when the argument is absent or unknown.
    if (message == "DashAdmin") {
        if (!args.empty()) {
            if (args[0] == "AddRow")
                ProcessAddRow();
            else if (args[0] == "DropRow")
                ProcessDropRow();
        }
        return 2;
    }
    // An upload under way may get no answer after a disconnect, so the lock is released here or
    // the table could stay locked.
    if (message == "ServerDisconnect")
        LockEdit = false;
    return 0;
}

// ---- Edits ----

void DashAdmin::ExecCellChange(int64_t c, int64_t r, std::string text)
{
    // Edits to loaded cells are kept apart in ModifiedCells, while an added row is changed in
    // place.
    if (!Loaded || r < 0 || c < 0)
        return;
    const int64_t loaded = UserTable.NbRows;
    if (r < loaded) {
        std::string stored;
        // Setting a cell back to its loaded text removes the entry: changing "Bob" to "Rob" and
        // back leaves nothing to upload. Without this the cell would be sent as modified.
        if (UserTable.ToString(c, r, stored) && stored == text)
            ModifiedCells.erase({c, r});
        else
            ModifiedCells[{c, r}] = std::move(text);
        return;
    }
    const size_t i = size_t(r - loaded);
    if (i < AddedRows.size() && size_t(c) < AddedRows[i].size())
        AddedRows[i][size_t(c)] = std::move(text);
}

// The new row goes at the end with an empty text per column. Its index and texts are captured by
// value, so redo adds it, and undo drops it, at the same place whatever RowCount is by then.
void DashAdmin::ProcessAddRow()
{
    if (LockEdit || !(TableRights() & ServerUser::kAccessAddRows) || !Loaded)
        return;
    const int64_t n = RowCount;
    const std::vector<std::vector<std::string>> texts{std::vector<std::string>(static_cast<size_t>(ColCount))};
    UndoHistory.Exec({[this, n, texts] { ExecAddRows({n}, texts); }, [this, n] { ExecDropRows({n}); }});
}

void DashAdmin::ProcessDropRow()
{
    if (LockEdit || !(TableRights() & ServerUser::kAccessDropRows))
        return;
    std::vector<long> selected = SD_GetSelRows(true);
    std::vector<int64_t> rows(selected.begin(), selected.end());
    // Selected rows outside the grid are discarded before they are used as indices.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int64_t r) { return r < 0 || r >= RowCount; }),
               rows.end());
    // The account whose id is 0 is never deleted.
    for (size_t i = 0; Loaded && i < rows.size(); ++i) {
        if (rows[i] >= UserTable.NbRows || GetID(rows[i]) != 0)
            continue;
        rows.erase(rows.begin() + long(i));
        break;
    }
    // The texts of added rows are saved now because dropping erases them, and undo needs them
    // back. Loaded rows are only marked and keep an empty entry, so that texts stays parallel to
    // rows: with 10 loaded rows, rows {3, 11} save nothing for 3 and AddedRows[1] for 11.
    std::vector<std::vector<std::string>> texts(rows.size());
    const int64_t loaded = LoadedRowCount();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] >= loaded && size_t(rows[i] - loaded) < AddedRows.size())
            texts[i] = AddedRows[size_t(rows[i] - loaded)];
    UndoHistory.Exec({[this, rows] { ExecDropRows(rows); }, [this, rows, texts] { ExecAddRows(rows, texts); }});
}

// A loaded row is only put in DeletedRows and stays in the grid; an added row is really erased,
// together with its height.
void DashAdmin::ExecDropRows(std::vector<int64_t> rows)
{
    if (!Loaded)
        return;
    const int64_t loaded = UserTable.NbRows;
    // Goes from the back, which with ascending rows means highest first. Erasing row 11 before row
    // 12 would move row 12 down to 11, and the wrong row would go next.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int64_t r = *it;
        if (r < 0)
            continue;
        if (r < loaded) {
            DeletedRows.insert(r);
            continue;
        }
        const size_t i = size_t(r - loaded);
        if (i >= AddedRows.size())
            continue;
        if (size_t(r) < RowHeights.size())
            RowHeights.erase(RowHeights.begin() + long(r));
        AddedRows.erase(AddedRows.begin() + long(i));
        --RowCount;
    }
    // Ranges wholly past the end are removed before the clamping below, which would otherwise pull
    // them onto the last row and select it. RowCount has already been lowered by the loop.
    RowSelections.erase(std::remove_if(RowSelections.begin(), RowSelections.end(),
                                       [this](const SDRange& range) { return std::min(range[0], range[1]) >= RowCount; }),
                        RowSelections.end());
    for (SDRange& range : RowSelections)
        for (long& end : range)
            end = std::min(end, RowCount - 1);
    SyncRows();
}

// The reverse of ExecDropRows, and also the first step of adding a row. A loaded row loses its
// deletion mark; an added row is inserted at its old index. Going forward through ascending rows
// puts each one back where it was, since the rows before it are already in place.
void DashAdmin::ExecAddRows(std::vector<int64_t> rows, std::vector<std::vector<std::string>> texts)
{
    if (!Loaded)
        return;
    const int64_t loaded = UserTable.NbRows;
    for (size_t k = 0; k < rows.size(); ++k) {
        const int64_t r = rows[k];
        if (r < 0)
            continue;
        if (r < loaded) {
            DeletedRows.erase(r);
            continue;
        }
        // An index past the end of AddedRows is cut to its size, so the row is appended.
        const size_t i = std::min(size_t(r - loaded), AddedRows.size());
        AddedRows.insert(AddedRows.begin() + long(i), k < texts.size() ? texts[k] : std::vector<std::string>());
        // A row that comes back gets the default height at the current zoom, not the one it had
        // when dropped.
        if (size_t(r) <= RowHeights.size())
            RowHeights.insert(RowHeights.begin() + long(r), 20.0 * ZoomScale);
        ++RowCount;
    }
    SyncRows();
}

// ---- Upload ----

ByteStream DashAdmin::BuildUploadBody()
{
    ByteStream body;
    // Works on a copy, so that giving each row exactly ColCount texts does not alter the pending
    // rows.
    std::vector<std::vector<std::string>> add = AddedRows;
    for (std::vector<std::string>& row : add)
        row.resize(size_t(ColCount));
    body.AddStringVector2D("Add", add);
    // Grid indices mean nothing to the server, so marked rows are sent by id.
    std::vector<int64_t> del;
    for (int64_t r : DeletedRows)
        del.push_back(GetID(r));
    body.AddInt64Vector("Del", del);
    // Three parallel lists, one entry per changed cell: setting column 2 of the row with id 7 to
    // "x" adds 2 to ModC, 7 to ModR and "x" to ModV. They must be filled in the same pass to stay
    // aligned.
    std::vector<int64_t> modC, modR;
    std::vector<std::string> modV;
    for (const auto& [key, text] : ModifiedCells) {
        modC.push_back(key.column);
        modR.push_back(GetID(key.row));
        modV.push_back(text);
    }
    body.AddInt64Vector("ModC", modC);
    body.AddInt64Vector("ModR", modR);
    body.AddStringVector("ModV", modV);
    return body;
}

// Sends all pending edits in one message. The pane and its edits are left as they are until the
// server accepts, so a failed upload can be tried again.
void DashAdmin::ApplyEditTable()
{
    if (LockEdit || !SERVER)
        return;
    DashAdmin* pane = Find();
    if (!pane)
        return;
    // New passwords travel in the body.
    if (!DashAdminSecretsMayGo("User table changes not sent"))
        return;
    // Locked before the message goes out, because the reply's handler is what releases it; set
    // after the send, the lock could outlast the reply.
    LockEdit = true;
    // Ends a cell edit still open before the body is built, so whatever this writes to the pending
    // edits is included.
    pane->ProcessCellExit(true);
    const std::string msid = ServerConnect::GenerateMSID("MUT");
    SERVER->AddSuccessCallback(msid, &DashAdmin::ApplyEditTableSuccessFunc, nullptr);
    SERVER->AddFailureCallback(msid, &DashAdmin::ApplyEditTableFailureFunc, nullptr);
    ByteStream message = ServerConnect::InitBStream("MUT", msid);

    ByteStream body = pane->BuildUploadBody();
    std::vector<char> plain(body.GetStreamSize());
    body.GetStream(plain.data());
    // The cipher text takes exactly as many bytes as the plain body, so the buffer is sized from
    // it and filled by Crypt below.
    char* c = message.AddBuffer("C", plain.size());
    // Status and stamp are inputs to Crypt and also travel as "S" and "T"; the values sent must be
    // the ones used for enciphering.
    const int32_t status = ServerSecrets::DrawStatus();
    message.AddInt32("S", status);
    IO_Datetimes::DateTime now;
    now.Now_ns();
    int64_t nanoseconds = 0;
    now.ToDatetime64_ns(nanoseconds);
    const std::string stamp = ServerSecrets::StampText(nanoseconds);
    message.AddString("T", stamp);
    const bool enciphered = c && ServerSecrets::Crypt(status, stamp, plain.data(), c, plain.size());
    std::fill(plain.begin(), plain.end(), '\0');
    // The order of the test matters: when enciphering failed, SendMsg is not called and nothing
    // leaves.
    if (!enciphered || !SERVER->SendMsg(message)) {
        // With nothing sent no reply can come, so the callbacks registered above are withdrawn.
        if (enciphered == false)
            SERVER->RemoveCallback(msid);
        LockEdit = false;
        // A connection that dropped while the table was open is said nowhere
        // else: the bottom bar shows the table's buttons.
        const bool connected = ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn;
        Blocks::SetupGenericErrorDialog(kUploadFailedTitle, connected ? std::string(kUploadFailedText)
                                                                      : std::string(kUploadFailedText) + "\n" +
                                                                            kUploadNotConnected);
    }
}

// The reply's content is not used. The pane is removed along with its edits, and opening the table
// again requests it afresh from the server.
void DashAdmin::ApplyEditTableSuccessFunc(ByteStream&, std::shared_ptr<void>)
{
    DashAdminOnMain([] {
        if (PMPTR) {
            PMPTR->layoutManager.UnsetModalLayout();
            PMPTR->layoutManager.GetPaneTrees().RemoveTUI(kPaneName);
        }
        LockEdit = false;
        DashAdminSetScreenMode(AppDataIO::ModalNone);
        Blocks::SetupGenericErrorDialog("Upload Complete", "Changes uploaded to the USER table.");
    });
}

// Only the lock is released: the pane stays open with its edits, so the row can be corrected and
// applied again. The reason is trimmed first, so a blank one adds no empty second line to the
// dialog.
void DashAdmin::ApplyEditTableFailureFunc(std::string detail, std::shared_ptr<void>)
{
    // The server's reason (a refused access word, a name already taken) is
    // what the administrator needs to mend the row, so it follows the text.
    DashAdminOnMain([detail = SLib::STR_TrimSpaces(detail)] {
        LockEdit = false;
        Blocks::SetupGenericErrorDialog(kUploadFailedTitle,
                                        detail.empty() ? std::string(kUploadFailedText)
                                                       : std::string(kUploadFailedText) + "\n" + detail);
    });
}

} // namespace AppCore
