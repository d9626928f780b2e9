// Copying a data sheet into a server table as "UDF" requests of about
// TransferMaxSize bytes each, one in flight at a time.
#include "dashboards/files/IO_Dashboard.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "client/ServerConnect.h"
#include "sheets/project/SheetManager.h"

namespace {

uint64_t RangeBytes(const MiniFrad& frad, int64_t start, int64_t end)
{
    if (end <= start)
        return 0;
    const auto [cells, texts] = frad.GetSize(start, end - 1);
    return cells + texts;
}

// Registers both handlers under a new id and sends rows StartRow..EndRow-1.
// A piece that cannot be sent ends the upload like a refused one, with the
// same failure status: an upload that stopped half way must not look finished.
void SendPiece(const std::shared_ptr<IO_Dashboard::DataUDF>& state, bool overwrite)
{
    const std::string msid = ServerConnect::GenerateMSID("UDF");
    if (!SERVER) {
        IO_Dashboard::FailureCallbackUDF("No server connection", state);
        return;
    }
    SERVER->AddSuccessCallback(msid, &IO_Dashboard::SuccessCallbackUDF, state);
    SERVER->AddFailureCallback(msid, &IO_Dashboard::FailureCallbackUDF, state);
    // A connection that ends before the answer ends the upload as a refusal
    // does, naming the ending: no answer comes for it.
    SERVER->AddEndCallback(msid, &IO_Dashboard::FailureCallbackUDF, state);
    ByteStream request = state->Frad.GetViewByteStream(state->StartRow, state->EndRow, "");
    request.AddString("Func", "UDF");
    request.AddString("MSID", msid);
    request.AddString("DBAlias", state->DBAlias);
    request.AddString("DBName", state->DBName);
    request.AddString("TableName", state->TableName);
    request.AddBool("Overwrite", overwrite);
    if (!SERVER->SendMsg(request))
        IO_Dashboard::FailureCallbackUDF("Sending ByteStream Failed", state);
}

} // namespace

std::string IO_Dashboard::FailureDetail(const std::string& error)
{
    const size_t dash = error.find('-');
    return SLib::STR_TrimSpaces(dash == std::string::npos ? error : error.substr(dash + 1));
}

void IO_Dashboard::LogFailure(const std::string& text, const std::string& error)
{
    LogBoth(text);
    if (error.empty())
        return;
    const std::string detail = FailureDetail(error);
    if (detail.empty())
        return;
    LogManager::Project <<= "  --> " + detail;
    LogManager::Global <<= "  --> " + detail;
}

int64_t IO_Dashboard::GetTransferRange(const MiniFrad& frad, int64_t start, uint64_t limit)
{
    int64_t end = frad.NbRows;
    uint64_t size = RangeBytes(frad, start, end);
    while (size > limit) {
        const double estimate = static_cast<double>(limit) / static_cast<double>(size) * 0.8 *
                                static_cast<double>(end - start);
        const int64_t n = static_cast<int64_t>(estimate);
        end = start + n;
        size = RangeBytes(frad, start, end);
        if (n <= 9)
            break;
    }
    return std::max(end, start + 1);
}

void IO_Dashboard::UploadToServerUDF(const std::string& sheetName, const std::string& dbAlias,
                                     const std::string& dbName, std::string tableName)
{
    Blocks::SheetManager* sheets = Blocks::SMGR();
    Blocks::DataSConfig* config = sheets ? sheets->GetDSheetP(sheetName) : nullptr;
    if (!config) {
        const std::string text = "Cannot find dataframe " + sheetName + " for upload";
        PublishStatus(text, 0xFFFFD9);
        LogBoth(text);
        return;
    }
    if (tableName.empty())
        tableName = sheetName;
    auto state = std::make_shared<DataUDF>();
    state->StartTime = std::chrono::system_clock::now();
    state->Frad.Load(config, sheets->DataFolder().string(), true);
    state->Frad.Name = tableName;
    if (!state->Frad.Initialised || state->Frad.NbRows <= 0 || state->Frad.NbCols <= 0) {
        const std::string text = "Dataframe " + sheetName + " has no data to upload";
        PublishStatus(text, 0xFFFFD9);
        LogBoth(text);
        return;
    }
    state->StartRow = 0;
    state->EndRow = GetTransferRange(state->Frad, 0);
    state->DBAlias = dbAlias;
    state->DBName = dbName;
    state->TableName = tableName;
    state->SheetName = sheetName;
    LogBoth("Uploading " + sheetName + " to " + dbAlias + "/" + dbName + "/" + tableName);
    // The progress lines go to the project's and the global log; no page is
    // opened for them, since the caller may be a page the log page would cover.
    SendPiece(state, true);
}

void IO_Dashboard::SuccessCallbackUDF(ByteStream&, std::shared_ptr<void> data)
{
    auto state = std::static_pointer_cast<DataUDF>(data);
    if (!state)
        return;
    LogBoth("  In Progress: " + state->TableName + " Rows: " + std::to_string(state->StartRow) + " to " +
            std::to_string(state->EndRow));
    if (state->EndRow < state->Frad.NbRows) {
        state->StartRow = state->EndRow;
        state->EndRow = GetTransferRange(state->Frad, state->StartRow);
        SendPiece(state, false);
        return;
    }
    PublishStatus("Finished uploading " + state->TableName, 0x29DDAB);
    LogBoth("Finished uploading " + state->TableName + " to " + state->DBAlias + "/" + state->DBName + " in " +
            ElapsedSeconds(state->StartTime) + " s");
}

void IO_Dashboard::FailureCallbackUDF(std::string error, std::shared_ptr<void> data)
{
    auto state = std::static_pointer_cast<DataUDF>(data);
    if (!state || state->Failed.exchange(true))
        return;
    LogFailure("Failed to upload " + state->TableName, error);
    PublishStatus("Failed to upload " + state->TableName, 0xFF0000);
}
