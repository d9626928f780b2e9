/*
 * Lets the user choose a connection, database and table name for a sheet, then hands the sheet to
 * an installed upload function. OpenUploadTablePPG asks the server for its tables; the reply is
 * flattened into one marked list, from which a main-thread job creates the page. Draw reads
 * selections, typed text and clicks after drawing, and rebuilds the form when another connection
 * or database is chosen. UploadTablePPGData outlives such rebuilds through its rebuilding flag.
 * Outcomes go back as the opener's continuation message with new arguments.
 */
#include "pages/server/UploadTablePage.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ByteStream.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "pages/server/GetServerDataPage.h"
#include "pages/frame/PageFrame.h"
#include "pages/server/ServerRequest.h"
#include "sheets/tiles/DataSConfig.h"
#include "ui/context/UIStatus.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace Blocks {

namespace {

constexpr const char* kUploadPage = "Upload Table";
constexpr const char* kUploadPoll = "OpenUploadTable";
constexpr const char* kUploadRefusal = "You do not have access to upload tables.";
constexpr const char* kUploadNotConnected = "Not connected to a data server: connect from Get Data, then upload again.";

TableUpload& InstalledUpload()
{
    static TableUpload upload;
    return upload;
}

UploadTablePPGData* UploadDataOf(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<UploadTablePPGData*>(page.dataStack.back());
}

bool EmptyMessage(const AppCore::AppMessage& m) { return m.Target.empty() && m.Command.empty() && m.Args.empty(); }

// A message with no target, command or arguments stands for an opener that wants no answer, and
// nothing is posted.
void Answer(const AppCore::AppMessage& answer)
{
    if (!EmptyMessage(answer) && TPOOL)
        TPOOL->AddMsg(answer);
}

std::string SheetOf(const UploadTablePPGData& d) { return d.config ? d.config->Name : std::string(); }

struct UploadRequest {
    AppCore::AppMessage continuation;
    std::string folder;
    DataSConfig* config = nullptr;
};

// Each refusal names what failed, on the dialog and in the answer (the
// guided import shows the answer's text where its pane covers the dialog's
// place).
void Refuse(const AppCore::AppMessage& continuation, const std::string& title, const std::string& text)
{
    ShowRefusal(title, text);
    Answer(UploadRefusalAnswer(continuation, text));
}

void UploadTableSuccessCallbackGTL(ByteStream& reply, std::shared_ptr<void> context)
{
    // This runs on the network thread, so the request is copied into a job and the page is made on
    // the main thread. A reply that names no connection is treated as missing access.
    const UploadRequest request = *std::static_pointer_cast<UploadRequest>(context);
    std::vector<std::string> flat = FlattenUploadTargets(reply);
    if (flat.empty()) {
        Refuse(request.continuation, "Invalid Access", kUploadRefusal);
        return;
    }
    QueueMain([flat = std::move(flat), request]() mutable {
        CreateUploadTablePPG(std::move(flat), request.config, request.folder, request.continuation);
    });
}

void UploadTableFailureCallbackGTL(std::string detail, std::shared_ptr<void> context)
{
    const std::string reason = LiveDataErrorText(detail);
    Refuse(std::static_pointer_cast<UploadRequest>(context)->continuation, "Refused by the Server",
           "The data server refused the list of tables" + (reason.empty() ? std::string(".") : ": " + reason));
}

// Points the record at another sheet and opener without touching the connection, table or name
// already chosen. It also fills the short-lived copies used once the page is closed.
void Retarget(UploadTablePPGData& d, DataSConfig* config, const std::string& folder,
              const AppCore::AppMessage& continuation)
{
    d.config = config;
    d.folder = folder;
    d.continuation = continuation;
}

void ClosePage()
{
    if (PPGManager* manager = PPGM())
        if (const int open = GetPpgIndex(kUploadPage); open >= 0)
            manager->RemovePPG(open);
}

void RowLook(UILib::UIFormTextButton& button, bool picked)
{
    button.format.fillColour = picked ? 0xD2E7FF : 0xFFFFFF;
    button.hoverFormat.fillColour = picked ? 0xC7DCF4 : 0xF4F5F6;
}

// An upload needs a name and a database. Draw relies on the flag set here before it indexes
// aliases and databases, so this must run after each change of saveAs or of the lists; the colours
// only mirror the flag.
void UploadLook(UploadTablePPGData& d)
{
    d.uploadDisabled = d.saveAs.empty() || d.databases.empty();
    if (!d.uploadButton)
        return;
    UILib::UIFormTextButton& b = *d.uploadButton;
    const int32_t fill = d.uploadDisabled ? 0xCDCDCD : 0x228BC5;
    b.format.outlineColour = b.format.fillColour = fill;
    b.hoverFormat.fillColour = d.uploadDisabled ? 0xCDCDCD : 0x59A8D4;
    b.pressedFormat.fillColour = d.uploadDisabled ? 0xCDCDCD : 0x91C5E2;
}

// d may be a copy that carries only config, folder and continuation. An installed function
// receives the continuation and no answer is sent from here; without one, the opener gets "FAIL",
// the sheet name and a text at once.
void StartUpload(UploadTablePPGData& d, const std::string& alias, const std::string& database,
                 const std::string& table)
{
    if (InstalledUpload()) {
        InstalledUpload()(d.config, alias, database, table, d.folder, d.continuation);
        return;
    }
    Report::Warning(PrintfText("Upload table: the table upload is not built; %s is not uploaded", SheetOf(d).c_str()));
    AppCore::AppMessage answer = d.continuation;
    answer.Args = {"FAIL", SheetOf(d), "Upload is not available"};
    Answer(answer);
}

// Only records the upload and greys the button. The work itself waits for RunPendingUpload, so
// that "Uploading..." is drawn first, and the window is asked for the further frames this takes.
void BeginUpload(UploadTablePPGData& d, const std::string& alias, const std::string& database,
                 const std::string& table)
{
    d.pending = UploadTablePPGData::PendingUpload{alias, database, table, 0};
    d.uploadDisabled = true;
    if (UILib::UIFormTextButton* b = d.uploadButton) {
        b->text = "Uploading...";
        b->format.outlineColour = b->format.fillColour = 0xCDCDCD;
        b->hoverFormat.fillColour = b->pressedFormat.fillColour = 0xCDCDCD;
    }
    if (PPGManager* manager = PPGM(); manager && manager->Window())
        manager->Window()->QueueForwardFrames(2);
}

// Once the disabled button has been drawn: the page closes and the upload starts.
bool RunPendingUpload(UploadTablePPGData& d)
{
    if (!d.pending)
        return false;
    // The first draw after BeginUpload finds 0, counts to 1 and waits; the next finds 1 and goes
    // on. As long as this returns true, Draw skips its input handling, so nothing enables the
    // button again.
    if (d.pending->framesShown++ < 1) {
        if (PPGManager* manager = PPGM(); manager && manager->Window())
            manager->Window()->QueueForwardFrames(1);
        return true;
    }
    // Closing the page leads to the exit hook that deletes d, so everything the upload needs is
    // copied out first.
    const UploadTablePPGData::PendingUpload upload = *d.pending;
    UploadTablePPGData copy;
    Retarget(copy, d.config, d.folder, d.continuation);
    ClosePage();
    StartUpload(copy, upload.alias, upload.database, upload.table);
    return true;
}

// With rebuilding set, the exit hook deletes the form but keeps d, so the user's choices survive
// and Init finds its data. Init clears the flag again.
void Rebuild(PropertyPage& page, UploadTablePPGData& d)
{
    d.rebuilding = true;
    ExitUploadTablePPG(page);
    InitUploadTablePPG(page);
}

// Gives the nearest valid index: for int and size 3, 7 becomes 2 and -1 becomes 0. An empty list
// gives 0, which is no valid index there, so callers rule out emptiness themselves.
template <class T> T Clamp(T i, size_t size) { return size == 0 ? 0 : std::clamp<T>(i, 0, T(size) - 1); }

} // namespace

// Writes "/" before each alias and "|" before each database, whose tables follow. Connection A
// with db1 {t1, t2} and an empty db2, then connection B, gives "/", "A", "|", "db1", "t1", "t2",
// "|", "db2", "/", "B". IndexConnections and ChangeConnDB depend on exactly this form.
std::vector<std::string> FlattenUploadTargets(const ByteStream& reply)
{
    std::vector<std::string> flat;
    for (const ServerTableConnection& connection : ReadServerTables(reply)) {
        flat.insert(flat.end(), {"/", connection.alias});
        for (const auto& [database, tables] : connection.databases) {
            flat.insert(flat.end(), {"|", database});
            flat.insert(flat.end(), tables.begin(), tables.end());
        }
    }
    return flat;
}

AppCore::AppMessage UploadCancelAnswer(const AppCore::AppMessage& continuation, const std::string& sheet)
{
    AppCore::AppMessage answer = continuation;
    answer.Args = {"CANCEL", sheet, ""};
    return answer;
}

AppCore::AppMessage UploadRefusalAnswer(const AppCore::AppMessage& continuation, const std::string& reason)
{
    // An empty continuation is handed back unchanged so that Answer drops it; with arguments added
    // it would pass for a real message.
    if (EmptyMessage(continuation))
        return continuation;
    AppCore::AppMessage answer = continuation;
    // Keeps the continuation's own second argument, cuts off anything past the third and adds
    // empty ones where there are fewer.
    answer.Args.resize(3);
    answer.Args[0] = "FAIL";
    answer.Args[2] = reason;
    return answer;
}

void SetTableUpload(TableUpload upload) { InstalledUpload() = std::move(upload); }
bool TableUploadIsStandIn() { return !InstalledUpload(); }

void UploadTablePPGData::IndexConnections()
{
    aliases.clear();
    aliasPositions.clear();
    for (size_t i = 0; i + 1 < flatList.size(); ++i)
        if (flatList[i] == "/") {
            aliases.push_back(flatList[i + 1]);
            // The position is that of the alias, not of its mark: 1 and 9 in the example at
            // FlattenUploadTargets. The extra step below skips the alias, so its text is never
            // taken for a mark.
            aliasPositions.push_back(int(i + 1));
            ++i;
        }
    // The last connection is the default unless the preferred alias is present. An empty list
    // gives -1, for which ChangeConnDB finds nothing and the combo selects 0.
    int chosen = int(aliases.size()) - 1;
    const auto tarvo = std::find(aliases.begin(), aliases.end(), "Tarvo");
    if (tarvo != aliases.end())
        chosen = int(tarvo - aliases.begin());
    ChangeConnDB(chosen, 0);
    requestedConnection = chosen;
}

// Refills databases and tables from flatList for one connection and one database, both clamped.
// The selected row belonged to the old list, so it is cleared even when nothing is found. In the
// example at FlattenUploadTargets, connection 0 has db1 and db2 at positions 3 and 7; database 0
// gives t1 and t2, while database 1 meets the next "/" at once and has no tables.
void UploadTablePPGData::ChangeConnDB(int connection, int database)
{
    databases.clear();
    databasePositions.clear();
    tables.clear();
    selectedTable = -1;
    if (aliasPositions.empty())
        return;
    connection = Clamp(connection, aliasPositions.size());
    for (size_t i = size_t(aliasPositions[size_t(connection)]) + 1; i < flatList.size() && flatList[i] != "/"; ++i)
        if (flatList[i] == "|" && i + 1 < flatList.size()) {
            databases.push_back(flatList[i + 1]);
            databasePositions.push_back(int(i + 1));
        }
    if (databasePositions.empty())
        return;
    database = Clamp(database, databasePositions.size());
    for (size_t i = size_t(databasePositions[size_t(database)]) + 1;
         i < flatList.size() && flatList[i] != "|" && flatList[i] != "/"; ++i)
        tables.push_back(flatList[i]);
}

// Tells whether a key may enter the name, and may change it on the way: "my table" becomes
// "my_table", while a dot is refused. Codes above 255 pass untouched.
bool UploadTablePPGData::ValidateInputKey(unsigned int& c)
{
    if (c > 255)
        return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
        return true;
    if (c == ' ') {
        c = '_';
        return true;
    }
    return false;
}

void OpenUploadTablePPG(DataSConfig* config, const std::string& folder, AppCore::AppMessage continuation)
{
    if (!config)
        return;
    // An open page is only aimed at the new sheet and opener; its table lists stay and no request
    // goes out.
    if (const int open = GetPpgIndex(kUploadPage); open >= 0) {
        if (UploadTablePPGData* d = UploadDataOf((*PPGs())[size_t(open)]))
            Retarget(*d, config, folder, continuation);
        return;
    }
    auto context = std::make_shared<UploadRequest>(UploadRequest{continuation, folder, config});
    PageRequest request;
    request.func = "GTL";
    request.poll = kUploadPoll;
    request.addRecords = [](ByteStream& stream) { stream.AddUInt8("Access", 6); };
    request.onReply = &UploadTableSuccessCallbackGTL;
    request.onFailure = &UploadTableFailureCallbackGTL;
    request.context = context;
    // A request that cannot go out is refused at once, so the opener never
    // waits for an answer that will not come.
    if (!SendPageRequest(std::move(request)))
        Refuse(continuation, "Not Connected", kUploadNotConnected);
}

void CreateUploadTablePPG(std::vector<std::string> flatList, DataSConfig* config, const std::string& folder,
                          AppCore::AppMessage continuation)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    // Tested again because the page may have been opened between the request and this job.
    if (const int open = GetPpgIndex(kUploadPage); open >= 0) {
        if (UploadTablePPGData* d = UploadDataOf((*PPGs())[size_t(open)]))
            Retarget(*d, config, folder, continuation);
        return;
    }
    const glm::vec2 size{600.0f, 400.0f};
    const glm::vec2 window = PageWindowSize();
    PropertyPage& page = manager->AddPPG(
        kUploadPage, true, {std::max(50.0f, (window.x - size.x) / 2), std::max(50.0f, (window.y - size.y) / 2)}, size);
    page.minSize.x = 475.0f;
    page.InitFunction = &InitUploadTablePPG;
    page.ExitFunction = &ExitUploadTablePPG;
    page.DrawFunction = &DrawUploadTablePPG;
    page.UpdateFunction = &UpdateUploadTablePPG;
    auto* d = new UploadTablePPGData;
    page.dataStack.push_back(d);
    Retarget(*d, config, folder, continuation);
    // The list must be in place before IndexConnections reads it, and both must come before the
    // init hook, which builds the combos from the results.
    d->flatList = std::move(flatList);
    d->IndexConnections();
}

void InitUploadTablePPG(PropertyPage& page)
{
    UploadTablePPGData* d = UploadDataOf(page);
    if (!d)
        return;
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = "20";
    form->paddingTopText = form->paddingBottomText = "15";
    UILib::UIForm* column = UILib::InsertForm(*form, -1, 0);
    column->widthText = "450";
    column->scrollable = false;
    UILib::AddHeader(*column, "Upload Table")->format.fontIndex = BaseFontB();
    UILib::AddSpacer(*column, "12");
    UILib::UIForm* selectors = UILib::InsertForm(*column, -1, 1);
    selectors->heightText = "25";
    selectors->scrollable = false;
    const auto combo = [&](const char* id, std::vector<std::string>& options, const char* label, int requested) {
        UILib::UIFormLabeledComboBox* item = UILib::AddLabeledComboBox(*selectors, id, options, label);
        item->heightText = "25";
        item->fillWeight = 1.0f;
        item->label.marginRightText = "5";
        item->label.format.fontIndex = BaseFontB();
        item->label.align = {0.0f, 0.5f};
        auto* box = static_cast<UILib::UIFormComboBox*>(item->item);
        box->fillWeight = 1.0f;
        // A request of -1 shows the first entry. The selection is then stored as the shown value,
        // and Draw takes any later difference for the user's choice.
        box->box.selected = requested < 0 ? 0 : requested;
        return box;
    };
    d->connectionCombo = combo("UploadTablePPG_conn", d->aliases, "Connection:", d->requestedConnection);
    d->shownConnection = d->connectionCombo->box.selected;
    UILib::AddSpacer(*selectors, "12");
    d->databaseCombo = combo("UploadTablePPG_db", d->databases, "Database:", d->requestedDatabase);
    d->shownDatabase = d->databaseCombo->box.selected;
    UILib::AddSpacer(*form, "12");
    UILib::UIForm* list = UILib::InsertForm(*form, -1, 0);
    list->fillWeight = 1.0f;
    list->borderWidth = 1.0f;
    list->borderColour = 0xABABAB;
    list->paddingTopText = list->paddingBottomText = "1";
    d->tableButtons.clear();
    // A plain array gives each button a bool of its own at a fixed address, which
    // std::vector<bool> cannot. The flags start out false, and there is one even without tables.
    d->tableClicks = std::make_unique<bool[]>(std::max<size_t>(d->tables.size(), 1));
    for (size_t i = 0; i < d->tables.size(); ++i) {
        UILib::UIFormTextButton* b = UILib::AddTextButton(*list, d->tableClicks[i], d->tables[i]);
        b->heightText = "22";
        b->paddingLeftText = "10";
        b->align = {0.0f, 0.5f};
        b->format.fontIndex = BaseFont();
        b->format.outlineWidth = -1.0f;
        b->pressedFormat.fillColour = 0xDBDDDE;
        RowLook(*b, int(i) == d->selectedTable);
        d->tableButtons.push_back(b);
    }
    UILib::AddSpacer(*form, "12");
    UILib::UIFormLabeledTextInput* saveAs = UILib::AddLabeledTextInput(*form, d->saveAs, "Save As:");
    saveAs->heightText = "25";
    saveAs->label.format.fontIndex = BaseFontB();
    saveAs->label.align = {0.0f, 0.5f};
    saveAs->label.marginRightText = "5";
    d->saveAsInput = &saveAs->inner;
    saveAs->inner.fillWeight = 1.0f; // without it the input has no width to click into
    saveAs->inner.format.outlineWidth = 1.0f;
    saveAs->inner.format.outlineColour = 0xABABAB;
    saveAs->inner.EnterFocus = [d] { return d->saveAsFocused = true; };
    saveAs->inner.ExitFocus = [d](bool) {
        d->saveAsFocused = false;
        return true;
    };
    saveAs->inner.ValidateKey = &UploadTablePPGData::ValidateInputKey;
    UILib::AddSpacer(*form, "12");
    UILib::UIForm* buttons = UILib::InsertForm(*form, -1, 3);
    buttons->scrollable = false;
    buttons->heightText = "27";
    const auto button = [&](bool& clicked, const char* text) {
        UILib::UIFormTextButton* b = UILib::AddTextButton(*buttons, clicked, text);
        b->widthText = "70.000000";
        b->heightText = "25.000000";
        b->cornerRadius = 3.0f;
        b->marginBottomText = "1";
        b->format.fontIndex = BaseFont();
        b->format.outlineWidth = 2.0f;
        return b;
    };
    d->uploadButton = button(d->uploadClicked, "UPLOAD");
    d->uploadButton->marginRightText = "1";
    d->uploadButton->format.textColour = 0xFFFFFF;
    UILib::AddSpacer(*buttons, "12");
    UILib::UIFormTextButton* cancel = button(d->cancelClicked, "Cancel");
    cancel->format.textColour = 0x228BC5;
    cancel->format.outlineColour = 0x228BC5;
    cancel->format.fillColour = 0xFFFFFF;
    cancel->hoverFormat.fillColour = 0xE9F4FA;
    cancel->pressedFormat.fillColour = 0xB2D7EB;
    UILib::AddSpacer(*buttons, "12");
    UploadLook(*d);
    d->requestedConnection = d->requestedDatabase = -1;
    d->rebuilding = false;
    form->RequestUpdate();
}

void DrawUploadTablePPG(PropertyPage& page, float, float)
{
    UploadTablePPGData* d = UploadDataOf(page);
    if (!d || !page.form || page.closing)
        return;
    page.form->UpdateDim(page.size.x, page.size.y - 20.0f);
    page.form->Draw(page.pos.x, page.pos.y + 20.0f, page.clickBlocked);
    if (FocusManager* focus = FM()) {
        if (page.form->GetFocus())
            focus->SetFocus(7, "UploadTablePPG");
        else
            focus->ClearFocus(7, "UploadTablePPG");
    }
    // Stands before the input handling because a pending upload may just have closed the page; d
    // is not used after it.
    if (RunPendingUpload(*d))
        return;
    if (d->connectionCombo->box.selected != d->shownConnection) {
        const int chosen = d->connectionCombo->box.selected;
        // A new connection starts at its first database. The lists are refilled before the form is
        // rebuilt from them, and the choice travels through the requested fields, because the new
        // combos know nothing of the old ones.
        d->ChangeConnDB(chosen, 0);
        d->requestedConnection = chosen;
        d->requestedDatabase = 0;
        return Rebuild(page, *d);
    }
    if (d->databaseCombo->box.selected != d->shownDatabase) {
        const int connection = d->connectionCombo->box.selected, database = d->databaseCombo->box.selected;
        d->ChangeConnDB(connection, database);
        d->requestedConnection = connection;
        d->requestedDatabase = database;
        return Rebuild(page, *d);
    }
    const auto unselect = [d] {
        if (d->selectedTable >= 0 && d->selectedTable < int(d->tableButtons.size()))
            RowLook(*d->tableButtons[size_t(d->selectedTable)], false);
        d->selectedTable = -1;
    };
    // While the input has focus its text is copied on each draw, and an unchanged text ends the
    // draw here, so buttons and rows are looked at only once focus has left.
    if (d->saveAsFocused) {
        d->saveAs = d->saveAsInput->map.GetText();
        if (d->saveAs == d->lastSaveAs)
            return;
        unselect();
        d->lastSaveAs = d->saveAs;
        UploadLook(*d);
    } else if (d->cancelClicked) {
        const AppCore::AppMessage answer = UploadCancelAnswer(d->continuation, SheetOf(*d));
        ClosePage();
        Answer(answer);
        return;
    } else if (d->uploadClicked && !d->uploadDisabled) {
        // uploadDisabled is false only with a database in the list, and that implies an alias, so
        // neither index falls on an empty list.
        const std::string alias = d->aliases[Clamp<size_t>(d->connectionCombo->box.selected, d->aliases.size())];
        const std::string database =
            d->databases[Clamp<size_t>(d->databaseCombo->box.selected, d->databases.size())];
        // No selected row means the name is new in this database. Otherwise the upload waits for
        // the dialog, whose message reaches UpdateUploadTablePPG with sheet, table, alias and
        // database in that order.
        if (d->selectedTable < 0) {
            BeginUpload(*d, alias, database, d->saveAs);
            return;
        }
        if (AppCore::AppDataIO* hub = AppCore::ADIO) {
            hub->ErrorTitle = "Warning";
            hub->ErrorText = "Table already exists. Would you like to overwrite?";
            hub->ErrorMessage = AppCore::AppMessage{"PPG", "UploadTableOverwrite", {SheetOf(*d), d->saveAs, alias, database}};
        }
        if (FocusManager* focus = FM())
            focus->SetFocus(30, "UploadTableOverwrite");
        return;
    } else if (d->saveAs != d->lastSaveAs) {
        // The input wrote its text when it lost focus.
        unselect();
        d->lastSaveAs = d->saveAs;
        UploadLook(*d);
    }
    int taken = -1;
    for (size_t i = 0; i < d->tableButtons.size() && taken < 0; ++i)
        if (d->tableClicks[i])
            taken = int(i);
    // The server's table names compare without case: a name typed in
    // another case is that table, and an upload under it replaces it.
    if (taken < 0) {
        std::string typed = d->saveAs;
        SLib::STR_ToLower(typed);
        // With "Orders" in the list, typing "orders" selects that row and the name becomes
        // "Orders". If several names match, the last one counts.
        for (size_t i = 0; i < d->tables.size(); ++i) {
            std::string listed = d->tables[i];
            SLib::STR_ToLower(listed);
            if (listed == typed)
                taken = int(i);
        }
    }
    if (taken < 0 || taken == d->selectedTable)
        return;
    unselect();
    RowLook(*d->tableButtons[size_t(taken)], true);
    d->selectedTable = taken;
    // Both are set together; otherwise the next draw would see a changed name and drop the
    // selection.
    d->lastSaveAs = d->saveAs = d->tables[size_t(taken)];
    UploadLook(*d);
}

int UpdateUploadTablePPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    UploadTablePPGData* d = UploadDataOf(page);
    if (!d)
        return 0;
    if (message == "Close") {
        Answer(UploadCancelAnswer(d->continuation, SheetOf(*d)));
        return 1;
    }
    if (message == "UploadTableOverwrite") {
        // The page may have been aimed at another sheet while the question was open, so the sheet
        // named in the message has to match the present one before anything is uploaded.
        const bool fits = arguments.size() >= 4 && arguments[0] == SheetOf(*d);
        if (fits) {
            BeginUpload(*d, arguments[2], arguments[3], arguments[1]);
        } else {
            UploadTablePPGData copy;
            Retarget(copy, d->config, d->folder, d->continuation);
            ClosePage();
            UILib::UISetFormattedTimedStatusMessage(
                "Unable to upload " + (arguments.empty() ? std::string() : arguments[0] + " ") + "to server", 0,
                0x29DDAB, 0, 3.0, "");
            Answer(UploadCancelAnswer(copy.continuation, SheetOf(copy)));
        }
        return 2;
    }
    if (message == "DeleteSheet" && !arguments.empty() && arguments[0] == page.subject) {
        ClosePage();
        return 1;
    }
    if (message == "RenameSheet" && arguments.size() >= 2 && arguments[0] == page.subject) {
        page.subject = arguments[1];
        page.nameSuffix = ": " + arguments[1];
        return 1;
    }
    return 0;
}

void ExitUploadTablePPG(PropertyPage& page)
{
    // The form goes first, as its widgets use flags and text held in d. During a rebuild the
    // function stops after that and leaves the record for Init.
    page.DeletePPGForm();
    UploadTablePPGData* d = UploadDataOf(page);
    if (!d || d->rebuilding)
        return;
    delete d;
    page.dataStack.pop_back();
}

} // namespace Blocks
