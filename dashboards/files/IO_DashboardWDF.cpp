// Copying a data sheet, as the user sees it, into a server table: the sheet
// is written as one byte stream into a ".bstr" file of the project's
// temporary folder (media codes rewritten to server paths, their files
// listed as assets), which is sent in "WDF" chunks of at most
// TransferMaxSize bytes, one acknowledged at a time.
#include "dashboards/files/IO_Dashboard.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/user_AppDataIO.h"
#include "core/system/FreeMemory.h"
#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "dataframe/graph/DF_Graph.h"
#include "formula/parse/Coordinate.h"
#include "formula/eval/DashEval.h"
#include "media/MediaCodes.h"
#include "media/MediaIngester.h"
#include "client/ServerConnect.h"
#include "sheets/project/SheetManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kImageType = 7;
constexpr int32_t kFileType = 11;

std::string CellText(const MiniFrad& frame, int64_t column, int64_t row)
{
    uint16_t length = 0;
    const char* bytes = frame.GetCMintPtr(row, column, length);
    return bytes ? std::string(bytes, length) : std::string();
}

std::string AfterLastSeparator(const std::string& path)
{
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string LowerExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

void RemoveStream(const std::string& path)
{
    std::error_code error;
    if (!path.empty())
        fs::remove(path, error);
}

// A "WDF" request for bytes [Start, Start + Size) of the stream file: its
// records but the data, and the layout of the whole request with the data
// last, as the peer reads it.
struct ChunkRequest {
    ByteStream head;
    ByteStream::PreAllocateList layout;
    uint64_t size = 0;
};

ChunkRequest LayOutChunk(const IO_Dashboard::DataWDF& state, const std::string& msid, uint64_t total)
{
    ChunkRequest chunk;
    chunk.head = ServerConnect::InitBStream("WDF", msid);
    chunk.head.AddString("DBAlias", state.DBAlias);
    chunk.head.AddString("DBName", state.DBName);
    chunk.head.AddString("TableName", state.TableName);
    chunk.head.AddUInt64("Start", state.Start);
    chunk.head.AddUInt64("TotalSize", total);
    for (uint64_t i = 0; i < chunk.head.GetRecordCount(); ++i) {
        const ByteStreamBuffer* record = chunk.head.GetRecord(i);
        chunk.layout.emplace_back(std::string(record->GetKey()), record->GetType(), record->GetValueSize());
    }
    chunk.layout.emplace_back("Data", dt_buffer, state.Size);
    chunk.size = ByteStream::GetPreAllocateSize(chunk.layout);
    return chunk;
}

// Lays the request out at `at` (chunk.size bytes) and reads its data from
// the stream file straight into its place.
bool FillChunk(const ChunkRequest& chunk, const IO_Dashboard::DataWDF& state, std::ifstream& in, char* at)
{
    ByteStream request;
    if (!request.PreAllocate(chunk.layout, at, chunk.size))
        return false;
    for (uint64_t i = 0; i < chunk.head.GetRecordCount(); ++i) {
        const ByteStreamBuffer* from = chunk.head.GetRecord(i);
        ByteStreamBuffer* to = request.GetRecord(i);
        if (!to || to->GetValueSize() != from->GetValueSize())
            return false;
        std::memcpy(to->GetValue(), from->GetValue(), from->GetValueSize());
    }
    const ByteStreamBuffer* data = request.GetRecord("Data");
    if (!data || data->GetValueSize() != state.Size)
        return false;
    in.seekg(static_cast<std::streamoff>(state.Start));
    return static_cast<bool>(in.read(data->GetValue(), static_cast<std::streamsize>(state.Size)));
}

// The file that holds exactly the bytes [data, data + size) of a table,
// mapped whole; empty for bytes in memory.
std::string MappedWhole(const AppCore::FileEngine& file, const char* data, uint64_t size)
{
    return file.GetData() == data && data && file.GetFileSize() == size ? file.GetPath() : std::string();
}

// Puts size bytes at `at` of the open file out: copied by the kernel from
// the file source when there is one (its pages never pass through the
// process), else, or for what that copy could not do, written from bytes.
bool PutBytes(int out, uint64_t at, const char* bytes, uint64_t size, const std::string& source)
{
    if (!source.empty()) {
        const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (in >= 0) {
            off_t from = 0;
            off_t to = static_cast<off_t>(at);
            while (size > 0) {
                const ssize_t n = ::copy_file_range(in, &from, out, &to, size, 0);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                bytes += n;
                at += static_cast<uint64_t>(n);
                size -= static_cast<uint64_t>(n);
            }
            ::close(in);
        }
    }
    while (size > 0) {
        const ssize_t n = ::pwrite(out, bytes, std::min<uint64_t>(size, uint64_t(1) << 30), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        at += static_cast<uint64_t>(n);
        size -= static_cast<uint64_t>(n);
    }
    return true;
}

// Writes the table's stream file: its small records laid out through the
// file's mapping, its cells and texts put in place from the table's files
// (or memory). The mapped way would hold every page of the file, and of the
// table read for it, in the process until the file is closed.
// The system's reason of the call that just failed: errno read at once, as
// the clean-up after a failure may set it again; an input/output error when
// the call left none.
int FailureCode()
{
    return errno != 0 ? errno : EIO;
}

// Writes the frame's stream file; 0, or the system's reason it could not.
int WriteStreamFile(const MiniFrad& frame, const std::string& table, const std::string& path)
{
    uint64_t cellsAt = 0, textsAt = 0;
    {
        ByteStream stream;
        errno = 0;
        if (!stream.PreAllocate(frame.PreAllocateInfo(table), path))
            return FailureCode();
        frame.AddColumnsToByteStream(stream, table);
        const ByteStreamBuffer* first = stream.GetRecord(uint64_t{0});
        const ByteStreamBuffer* cells = stream.GetRecord("cTile");
        const ByteStreamBuffer* texts = stream.GetRecord("cMint");
        if (!first || !cells || !texts || cells->GetValueSize() != frame.cTileSize ||
            texts->GetValueSize() != frame.cMintSize)
            return EINVAL;
        // The area starts where the table of positions does, before the first record.
        const char* area = first->GetData() - (16 + 8 * stream.GetRecordCount());
        cellsAt = static_cast<uint64_t>(cells->GetValue() - area);
        textsAt = static_cast<uint64_t>(texts->GetValue() - area);
    }
    const int out = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0)
        return FailureCode();
    errno = 0;
    const bool written =
        PutBytes(out, cellsAt, frame.cTile, frame.cTileSize, MappedWhole(frame.cTileFile, frame.cTile, frame.cTileSize)) &&
        PutBytes(out, textsAt, frame.cMint, frame.cMintSize, MappedWhole(frame.cMintFile, frame.cMint, frame.cMintSize));
    const int writeCode = written ? 0 : FailureCode();
    errno = 0;
    const bool closed = ::close(out) == 0;
    if (writeCode != 0)
        return writeCode;
    return closed ? 0 : FailureCode();
}

// What the upload says when its stream could not be written, with the system's reason.
std::string StreamFailure(const std::string& table, int code)
{
    return "Failed to upload " + table + "  --> Unable to create ByteStream: " + std::strerror(code);
}

uint64_t FileSize(const std::string& path)
{
    std::error_code error;
    const uint64_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

} // namespace

std::string ElapsedSeconds(std::chrono::system_clock::time_point start)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f",
                  std::chrono::duration<double>(std::chrono::system_clock::now() - start).count());
    return text;
}

namespace {
std::mutex g_uploadedLock;
TableUploadedHook g_uploaded;
} // namespace

void SetTableUploadedHook(TableUploadedHook hook)
{
    std::lock_guard<std::mutex> hold(g_uploadedLock);
    g_uploaded = std::move(hook);
}

void TableUploaded(const std::string& alias, const std::string& database, const std::string& table)
{
    TableUploadedHook hook;
    {
        std::lock_guard<std::mutex> hold(g_uploadedLock);
        hook = g_uploaded;
    }
    if (hook)
        hook(alias, database, table);
}

void PostDoneMessage(AppCore::AppMessage message, std::vector<std::string> args)
{
    if (message.Target.empty() && message.Command.empty() && message.Args.empty())
        return;
    message.Args = std::move(args);
    if (TPOOL)
        TPOOL->AddMsg(std::move(message));
}

namespace {

// The piece about to be sent, of all the pieces, on the status strip and to
// the one who asked (as "PROGRESS", before its final "OK" or "FAIL").
void PostProgress(const IO_Dashboard::DataWDF& state, uint64_t total)
{
    const uint64_t step = IO_Dashboard::TransferMaxSize;
    const uint64_t pieces = std::max<uint64_t>(1, (total + step - 1) / step);
    const uint64_t piece = std::min(pieces, state.Start / step + 1);
    const std::string text = "Uploading " + state.TableName + ": piece " + std::to_string(piece) + " of " +
                             std::to_string(pieces);
    PublishStatus(text, 0x7FCDBB);
    PostDoneMessage(state.DoneMessage, {"PROGRESS", state.SheetName, text});
}

// Sends the piece [Start, Start + Size) of the stream file, its bytes read
// straight into the message that goes out; the text of what failed, empty
// when it went. `failed` prefixes a failure to read the stream file.
std::string SendChunk(const std::shared_ptr<IO_Dashboard::DataWDF>& state, const std::string& msid, uint64_t total,
                      const std::string& failed)
{
    const ChunkRequest chunk = LayOutChunk(*state, msid, total);
    std::ifstream in(state->StreamPath, std::ios::binary);
    if (!in)
        return failed + state->TableName + "  --> Unable to find ByteStream";
    const std::string refusal = MemoryRefusal("send the next piece of " + state->TableName, chunk.size);
    if (!refusal.empty())
        return refusal;
    if (!SERVER)
        return "Sending ByteStream Failed";
    SERVER->AddSuccessCallback(msid, &IO_Dashboard::SuccessCallbackWDF, state);
    SERVER->AddFailureCallback(msid, &IO_Dashboard::FailureCallbackWDF, state);
    SERVER->AddEndCallback(msid, &IO_Dashboard::EndedCallbackWDF, state);
    PostProgress(*state, total);
    if (!SERVER->SendInPlace(chunk.size, [&](char* at) { return FillChunk(chunk, *state, in, at); }, msid))
        return "Sending ByteStream Failed";
    return {};
}

} // namespace

std::string IO_Dashboard::GetFileName(const std::string& path)
{
    const size_t at = path.rfind('/');
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string IO_Dashboard::ServerFolder(const std::string& text)
{
    static const std::string kDefault = "/_default/";
    std::string t = text;
    if (t.empty())
        return kDefault;
    if (t.size() == 1 && (t[0] == '\\' || t[0] == '/' || t[0] == '.' || t[0] == '\0'))
        return kDefault;
    if (t.size() >= 2 && (t[0] == '.' || t[0] == '/' || t[0] == '\\'))
        t.erase(0, 1);
    std::string out = "/";
    for (char c : t) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\') {
            // A separator right after the leading one adds no empty folder.
            if (out.back() != '/')
                out += '/';
        }
        else if (c == ' ')
            out += '_';
        else if (u < 128 && (std::isalnum(u) || c == '_'))
            out += c;
        else
            return kDefault;
    }
    if (out.back() != '/')
        out += '/';
    return out;
}

namespace {

// The sheet as it is shown, and what its media columns send as assets.
struct UploadCopy {
    const DASHEVAL::DashEval::EvalFrad& view;
    int64_t columns = 0, rows = 0;
    std::string sheet, sourceFolder;
    bool liveFound = false;
    IO_Dashboard::DataADF& assets;
    uint64_t textBytes = 0;

    int64_t Source(int64_t column) const { return view.MapCol(column); }
    int64_t Row(int64_t row) const { return view.MapRow(row); }
    int32_t Type(int64_t column) const
    {
        const int64_t s = Source(column);
        return s >= 0 && s < static_cast<int64_t>(view.frame.ColTypes.size()) ? view.frame.ColTypes[s] : 0;
    }

    std::string WithSourceFolder(const std::string& path) const
    {
        std::error_code error;
        if (!sourceFolder.empty() && !path.empty() && path[0] == '/' && !fs::exists(path, error))
            return sourceFolder + path;
        return path;
    }

    // Lists the assets of one media column and adds its rewritten codes'
    // bytes to the text area.
    void Discover(int64_t column)
    {
        const MiniFrad& frame = view.frame;
        const int64_t source = Source(column);
        const bool image = Type(column) == kImageType;
        IO_Dashboard::DataADF::UploadDetails detail;
        detail.Column = static_cast<int32_t>(column);
        detail.Kind = image ? 'I' : 'A';
        detail.First = detail.End = static_cast<int64_t>(assets.LocalPaths.size());
        const auto root = DataGraph() ? DataGraph()->GetRootParent(sheet, source) : std::pair<int32_t, int64_t>{-1, -1};

        int64_t folderColumn = -1;
        if (source >= 0 && static_cast<size_t>(source) < frame.ColFormat.size()) {
            Blocks::Coordinate reference;
            reference.Set(frame.ColFormat[static_cast<size_t>(source)].Reference);
            if ((reference.sheet.empty() || reference.sheet == sheet) && reference.col0 >= 0 && reference.col0 < columns)
                folderColumn = Source(reference.col0);
        }
        for (int64_t r = 0; r < rows; ++r) {
            const int64_t row = Row(r);
            const std::string code = CellText(frame, source, row);
            const std::string folder =
                folderColumn >= 0 ? IO_Dashboard::ServerFolder(CellText(frame, folderColumn, row)) : "/_default/";
            std::string local, server;
            if (image) {
                if (code.size() <= static_cast<size_t>(Blocks::kImageCodeHeaderSize))
                    continue;
                local = code.substr(Blocks::kImageCodeHeaderSize);
                if (!local.empty() && local.back() == Blocks::kMediaCodeSeparator)
                    local.pop_back();
                server = folder + AfterLastSeparator(local);
                local = WithSourceFolder(local);
                textBytes += server.size() + 50;
            } else {
                if (code.empty() || code[0] == '|')
                    continue;
                Blocks::FileCodeData file;
                file.Set(code);
                const std::string path = WithSourceFolder(file.path);
                if (!file.previewPath.empty()) {
                    local = path + "|P:" + WithSourceFolder(file.previewPath);
                    server = folder + IO_Dashboard::GetFileName(file.path) + "|P:" + folder +
                             IO_Dashboard::GetFileName(file.previewPath) + Blocks::MediaIngester::DefaultThumbCode;
                } else {
                    local = path;
                    server = folder + IO_Dashboard::GetFileName(file.path);
                    const std::string extension = LowerExtension(file.path);
                    if (extension == "jpg" || extension == "jpeg" || extension == "png" || extension == "hdr")
                        server += Blocks::MediaIngester::DefaultThumbCode;
                }
                textBytes += server.size();
            }
            assets.LocalPaths.push_back(std::move(local));
            assets.ServerPaths.push_back(std::move(server));
        }
        const int64_t n = static_cast<int64_t>(assets.LocalPaths.size());
        if (n == detail.First)
            return;
        detail.End = n;
        if (liveFound && root.first >= 0)
            detail.SourceColumn = static_cast<int32_t>(root.second);
        assets.Details.push_back(detail);
    }

    // Writes the shown rows and columns into a table linked to the stream file.
    // Writes the stream file; 0, or the system's reason it could not.
    int Write(const std::string& table, const std::string& path)
    {
        const MiniFrad& frame = view.frame;
        MiniFrad copy;
        copy.Name = table;
        copy.NbCols = columns;
        copy.NbRows = rows;
        for (int64_t c = 0; c < columns; ++c) {
            const size_t s = static_cast<size_t>(Source(c));
            copy.ColNames.push_back(s < frame.ColNames.size() ? frame.ColNames[s] : std::string());
            copy.ColTypes.push_back(s < frame.ColTypes.size() ? frame.ColTypes[s] : 0);
            copy.ColSizes.push_back(s < frame.ColSizes.size() ? frame.ColSizes[s] : 0);
            copy.ColFormat.push_back(s < frame.ColFormat.size() ? frame.ColFormat[s] : ColumnFormat());
        }
        copy.SyncMetadata();
        textBytes = 0;
        for (int64_t c = 0; c < columns; ++c) {
            const int32_t type = Type(c);
            if (type == kImageType || type == kFileType)
                Discover(c);
            else if (ColumnBaseTypeOf(type) == BaseText)
                for (int64_t r = 0; r < rows; ++r) {
                    uint16_t length = 0;
                    if (frame.GetCMintPtr(Row(r), Source(c), length))
                        textBytes += length;
                }
        }
        copy.cTileSize = static_cast<uint64_t>(rows * copy.RowStride);
        copy.cMintSize = textBytes;
        ByteStream stream;
        errno = 0;
        if (!stream.PreAllocate(copy.PreAllocateInfo(""), path))
            return FailureCode();
        if (!copy.LinkToByteStream(stream, ""))
            return EINVAL;

        Blocks::ImageCodeData zero;
        zero.sheetIndex = 0;
        char header[Blocks::kImageCodeHeaderSize];
        zero.WriteMetadata(header);
        uint64_t offset = 0;
        size_t asset = 0;
        for (int64_t c = 0; c < columns; ++c) {
            const int64_t source = Source(c);
            const int32_t type = Type(c);
            const bool text = ColumnBaseTypeOf(type) == BaseText;
            for (int64_t r = 0; r < rows; ++r) {
                const int64_t row = Row(r);
                if (!text) {
                    std::memcpy(copy.GetCTilePtr(r, c), frame.GetCTilePtr(row, source), static_cast<size_t>(copy.ColStride[c]));
                    continue;
                }
                std::string value = CellText(frame, source, row);
                if (type == kImageType) {
                    if (value.size() <= static_cast<size_t>(Blocks::kImageCodeHeaderSize))
                        value.clear();
                    else
                        value = std::string(header, sizeof header) + assets.ServerPaths[asset++] +
                                Blocks::kMediaCodeSeparator;
                } else if (type == kFileType) {
                    if (value.empty() || value[0] == '|')
                        value.clear();
                    else
                        value = assets.ServerPaths[asset++];
                }
                const uint16_t length = static_cast<uint16_t>(std::min<size_t>(value.size(), MiniFrad::MaxTextLength));
                std::memcpy(copy.GetCTilePtr(r, c, 0), &offset, sizeof offset);
                std::memcpy(copy.GetCTilePtr(r, c, 1), &length, sizeof length);
                std::memcpy(copy.cMint + offset, value.data(), length);
                offset += length;
            }
        }
        return 0;
    }
};

} // namespace

namespace {

// What the upload of one sheet needs once it leaves the main thread: a copy
// of the sheet's configuration (the sheet may change meanwhile), and what
// the data graph knows of a live source, read on the main thread.
struct UploadJob {
    Blocks::DataSConfig config;
    std::string dbAlias, dbName, tableName, folder;
    AppCore::AppMessage doneMessage;
    bool liveFound = false;
    std::string sourceAlias, sourceDB, sourceSQL;
};

// Writes the sheet into its byte stream and sends the first chunk. Runs on
// a worker: a table of a million rows takes seconds to write, during which
// the window keeps drawing and shows that the upload is being prepared.
void RunUpload(const UploadJob& job)
{
    Blocks::DataSConfig config = job.config;
    const std::string& tableName = job.tableName;
    const AppCore::AppMessage& doneMessage = job.doneMessage;
    auto state = std::make_shared<IO_Dashboard::DataWDF>();
    auto assets = std::make_shared<IO_Dashboard::DataADF>();
    state->StartTime = assets->StartTime = std::chrono::system_clock::now();
    state->DBAlias = job.dbAlias;
    state->DBName = job.dbName;
    state->TableName = tableName;
    state->SheetName = config.Name;
    state->DoneMessage = doneMessage;
    const auto fail = [&](const std::string& text) {
        if (state->Failed.exchange(true))
            return;
        LogBoth(text);
        RemoveStream(state->StreamPath);
        PostDoneMessage(doneMessage, {"FAIL", config.Name, text});
    };

    DASHEVAL::DashEval::EvalFrad view(&config, job.folder);
    UploadCopy upload{view, view.columnCount, view.visibleRows, config.Name, {}, false, *assets};
    bool media = false;
    for (int64_t c = 0; c < upload.columns; ++c)
        media = media || upload.Type(c) == kImageType || upload.Type(c) == kFileType;
    if (media) {
        const std::string& source = config.SourcePath;
        if (source.rfind("|Server", 0) != 0 && source.rfind("|Join", 0) != 0 && source.rfind("|Crosslink", 0) != 0) {
            std::string parent = fs::path(source).parent_path().string();
            std::replace(parent.begin(), parent.end(), '\\', '/');
            upload.sourceFolder = parent;
        } else if (job.liveFound) {
            upload.liveFound = true;
            assets->SourceAlias = job.sourceAlias;
            assets->SourceDB = job.sourceDB;
            assets->SourceSQL = job.sourceSQL;
        }
    }

    const std::string msid = ServerConnect::GenerateMSID("WDF");
    fs::path temp = AppCore::ADIO ? AppCore::ADIO->ProjectTempFolder : fs::path();
    if (temp.empty())
        temp = fs::temp_directory_path();
    std::error_code error;
    fs::create_directories(temp, error);
    state->StreamPath = (temp / (msid + ".bstr")).string();

    const bool plain = config.ColOrder.empty() && view.RowCount() == 0 && !media;
    const int written = plain ? WriteStreamFile(view.frame, tableName, state->StreamPath)
                              : upload.Write(tableName, state->StreamPath);
    if (written != 0) {
        fail(StreamFailure(tableName, written));
        return;
    }

    const uint64_t total = FileSize(state->StreamPath);
    if (total == 0) {
        fail("Failed to upload " + tableName + "  --> Unable to find ByteStream");
        return;
    }
    state->Start = 0;
    state->Size = std::min<uint64_t>(total, IO_Dashboard::TransferMaxSize);
    if (!assets->Details.empty()) {
        assets->DBAlias = job.dbAlias;
        assets->DBName = job.dbName;
        assets->TableName = tableName;
        assets->SheetName = config.Name;
        assets->DoneMessage = doneMessage;
        state->Assets = assets;
    }
    std::string entry = "Uploading " + config.Name + " to " + job.dbAlias + "/" + job.dbName + "/" + tableName +
                        ", Total File Size: " + std::to_string(total);
    if (!assets->Details.empty())
        entry += ", Nb of Assets: " + std::to_string(assets->LocalPaths.size());
    LogBoth(entry);

    const std::string failure = SendChunk(state, msid, total, "Failed to upload ");
    if (!failure.empty())
        fail(failure);
}

} // namespace

void IO_Dashboard::UploadToServerWDF(Blocks::DataSConfig* config, const std::string& dbAlias,
                                     const std::string& dbName, std::string tableName, std::string folder,
                                     AppCore::AppMessage doneMessage)
{
    if (!config) {
        PostDoneMessage(doneMessage, {"FAIL", "No config"});
        return;
    }
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (tableName.empty())
        tableName = config->Name;
    if (folder.empty() && sheets)
        folder = sheets->DataFolder().string();
    auto job = std::make_shared<UploadJob>();
    job->config = *config;
    job->dbAlias = dbAlias;
    job->dbName = dbName;
    job->tableName = tableName;
    job->folder = folder;
    job->doneMessage = doneMessage;
    // The data graph belongs to the main thread: a live source's query is
    // read here, for the media files the worker may look up.
    if (config->IsAnyLive())
        if (GlobalGraph* graph = DataGraph()) {
            const int32_t live = graph->GetLiveParent(config->Name);
            if (live >= 0)
                job->liveFound = graph->GetDBInfo(live, job->sourceAlias, job->sourceDB, job->sourceSQL);
        }
    const std::string preparing = "Preparing " + tableName + " for the upload...";
    PublishStatus(preparing, 0x7FCDBB);
    PostDoneMessage(doneMessage, {"PROGRESS", config->Name, preparing});
    if (TPOOL) {
        (void)TPOOL->PushJob([job] { RunUpload(*job); });
        return;
    }
    RunUpload(*job);
}

void IO_Dashboard::SuccessCallbackWDF(ByteStream& reply, std::shared_ptr<void> data)
{
    auto state = std::static_pointer_cast<DataWDF>(data);
    if (!state)
        return;
    LogBoth("  In Progress: " + state->TableName + " Bytes: " + std::to_string(state->Start) + " to " +
            std::to_string(state->Start + state->Size));
    const auto fail = [&](const std::string& text) {
        LogBoth(text);
        RemoveStream(state->StreamPath);
        PostDoneMessage(state->DoneMessage, {"FAIL", state->SheetName, text});
    };
    const uint64_t total = FileSize(state->StreamPath);
    if (total == 0) {
        fail("Failed to finish upload " + state->TableName + "  --> Unable to find ByteStream");
        return;
    }
    const uint64_t next = state->Start + state->Size;
    if (next < total) {
        state->Start = next;
        state->Size = std::min<uint64_t>(TransferMaxSize, total - next);
        const std::string failure = SendChunk(state, ServerConnect::GenerateMSID("WDF"), total, "Failed to finish upload ");
        if (!failure.empty())
            fail(failure);
        return;
    }
    PublishStatus("FINISHED UPLOADING - " + state->TableName, 0x29DDAB);
    LogBoth("FINISHED UPLOADING - " + state->TableName + " to " + state->DBAlias + "/" + state->DBName + " in " +
            ElapsedSeconds(state->StartTime) + " s");
    RemoveStream(state->StreamPath);
    if (state->Assets && !state->Assets->LocalPaths.empty()) {
        state->Assets->StartTime = std::chrono::system_clock::now();
        SuccessCallbackADF(reply, state->Assets);
    } else {
        TableUploaded(state->DBAlias, state->DBName, state->TableName);
        PostDoneMessage(state->DoneMessage,
                        {"OK", state->SheetName, state->DBAlias + "/" + state->DBName + "/" + state->TableName});
    }
}

namespace {

// Ends the transfer as failed, once: the logs, the status strip and the
// answer to the one who asked, given the failure text.
void EndFailed(const std::shared_ptr<IO_Dashboard::DataWDF>& state, const std::string& error,
               const std::function<std::string(const std::string&)>& answer)
{
    if (!state || state->Failed.exchange(true))
        return;
    const std::string text = "Failed to upload " + state->TableName;
    IO_Dashboard::LogFailure(text, error);
    RemoveStream(state->StreamPath);
    PublishStatus(text, 0xFF0000);
    PostDoneMessage(state->DoneMessage, {"FAIL", state->SheetName, answer(text)});
}

} // namespace

void IO_Dashboard::FailureCallbackWDF(std::string error, std::shared_ptr<void> data)
{
    // The answer names the server's own reason: the one who asked (the
    // guided import) shows it where the status strip is covered.
    const std::string reason = FailureDetail(error);
    EndFailed(std::static_pointer_cast<DataWDF>(data), error, [&](const std::string& text) {
        return reason.empty() ? text : text + ": the server refused it (" + reason + ")";
    });
}

void IO_Dashboard::EndedCallbackWDF(std::string error, std::shared_ptr<void> data)
{
    auto state = std::static_pointer_cast<DataWDF>(data);
    // The last piece unanswered: the server stores the table as that piece
    // arrives, and may have done so just before the connection ended.
    const uint64_t total = state ? FileSize(state->StreamPath) : 0;
    if (state && total > 0 && state->Start + state->Size >= total) {
        if (state->Failed.exchange(true))
            return;
        const std::string text = OutcomeUnknownStatus(state->TableName);
        LogFailure(text, error);
        RemoveStream(state->StreamPath);
        PublishStatus(text, 0xFFA500);
        PostDoneMessage(state->DoneMessage, {"FAIL", state->SheetName, text + kOutcomeUnknownText});
        return;
    }
    // The pieces acknowledged are stored; the table is not whole.
    EndFailed(state, error, [](const std::string& text) { return text + kConnectionEndedText; });
}
