// Server tables written as live sheets' stored tables, and new cross-linked
// sheets made from another sheet's columns.
#include "dataframe/graph/DF_Connect.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>
#include <system_error>

#include "core/system/FileEngine.h"
#include "core/system/ch_FileSystem.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ByteStream.h"
#include "data/values/IO_Tools.h"
#include "data/frames/MiniFrad.h"
#include "dataframe/columns/DF_GenerateCopy.h"
#include "dataframe/graph/DF_Pipeline.h"
#include "dataframe/graph/DF_PipelineSeams.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/EngineHost.h"

namespace fs = std::filesystem;

namespace ImplDF {

TableReplyLimits& ReplyLimits()
{
    static TableReplyLimits limits;
    return limits;
}

} // namespace ImplDF

namespace {

bool ConnectMappedFiles() { return Blocks::Engine().MappedFiles(); }

// A new file of size zero bytes (at least one), made without touching its
// pages.
bool ConnectZeroFile(const fs::path& path, uint64_t size)
{
    AppCore::FileEngine file(ConnectMappedFiles());
    if (!file.NewFile(path.string(), std::max<uint64_t>(size, 1)))
        return false;
    file.ClearAll();
    return true;
}

// A new file holding exactly the reply's bytes (one zero byte for none),
// written from the message in bounded pieces: a mapping of the new file
// would count every page written against the program while the whole reply
// is still held. The file appears whole at path or not at all.
bool ConnectWriteFile(const fs::path& path, const char* bytes, uint64_t size)
{
    FSAtomicFileWriter writer;
    bool ok = writer.Open(path);
    if (ok && size == 0)
        ok = writer.Write(std::string_view("\0", 1));
    const uint64_t piece = std::max<uint64_t>(ImplDF::ReplyLimits().WritePiece, 1);
    for (uint64_t done = 0; ok && done < size; done += piece)
        ok = writer.Write(std::string_view(bytes + done, static_cast<size_t>(std::min(piece, size - done))));
    if (ok && writer.Commit())
        return true;
    Report::Error(PrintfText("DF_GetTable - Failed to write %s: %s", path.string().c_str(), writer.Error().c_str()));
    return false;
}

std::string ConnectLabel(int64_t position)
{
    const std::string letters = IO_Tools::GetA1ColumnName(position + 1);
    return letters + ":" + letters;
}

// Posted from a main-thread job inside a frame: the frame after it must
// come without input, or the sheet shows its new table only once the
// pointer moves.
void ConnectSendMessage(std::vector<std::string> args)
{
    if (TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{"TUI", "DF_Reconnect", std::move(args)});
    Blocks::Engine().QueueForwardFrames(1);
}

// A reply's table written beside the sheet's files, waiting for the main
// thread to put it in place.
struct ConnectStagedTable {
    fs::path tile, mint;
    std::vector<std::pair<fs::path, std::string>> thumbs; // staged file, final name
    MiniFrad table;
    std::string alias, database, tableName;

    void Discard() const
    {
        std::error_code ec;
        fs::remove(tile, ec);
        fs::remove(mint, ec);
        for (const auto& thumb : thumbs)
            fs::remove(thumb.first, ec);
    }
};

// On the main thread: the sheet's readers are closed first (unlink), the
// files and the record are replaced while nothing reads them (write), and
// the panes open the new table afterwards (relink).
void ConnectInstallTable(const std::string& sheetName, ConnectStagedTable& staged, bool writeSteps)
{
    Blocks::DataSConfig* config = Blocks::Engine().DataSheet(sheetName);
    if (!config) {
        staged.Discard();
        return;
    }
    ImplDF::Links().CloseSheetTable(sheetName);
    ImplDF::Links().UnlinkCharts();
    ImplDF::DisconnectAndDeleteDF(sheetName);
    const fs::path data = ImplDF::EvalGraph::DataFolder();
    const fs::path tile = data / (sheetName + ".cTile");
    const fs::path mint = data / (sheetName + ".cMint");
    if (!FSMoveFile(staged.tile, tile) || !FSMoveFile(staged.mint, mint)) {
        Report::Error(PrintfText("DF_GetTable - Failed to create new file: %s", tile.string().c_str()));
        staged.Discard();
        return;
    }
    staged.table.WriteToConfig(config);
    config->RowHeight = 20.0;
    config->ColumnWidths.resize(config->NbCols, 150.0);
    config->CarryOverLast();

    const uint64_t sortBytes = static_cast<uint64_t>(staged.table.NbRows) * 4;
    const fs::path sideFiles[] = {data / (sheetName + ".cSort"), data / "temp" / (sheetName + ".cSort"),
                                  data / (sheetName + ".cFilt")};
    const uint64_t sideSizes[] = {sortBytes, sortBytes, 1};
    for (int i = 0; i < 3; ++i) {
        if (!ConnectZeroFile(sideFiles[i], sideSizes[i])) {
            Report::Error(PrintfText("DF_GetTable - Failed to create new file: %s", sideFiles[i].string().c_str()));
            staged.Discard();
            return;
        }
    }
    for (const auto& [path, name] : staged.thumbs)
        if (!FSMoveFile(path, data / name))
            Report::Error(PrintfText("DF_GetTable - Failed to create new file: %s", (data / name).string().c_str()));

    std::vector<std::string> args = {sheetName, "SyncFromConfig"};
    if (writeSteps) {
        // Texts from the server are escaped: a name can never end the call
        // or start another line of step text.
        ImplDF::UpdateEditor(sheetName,
                             ImplDF::MakeFunctionString("CONNECT", {ImplDF::QuoteStepText(staged.alias),
                                                                    ImplDF::QuoteStepText(staged.database)}),
                             'w', 0);
        ImplDF::UpdateEditor(sheetName,
                             ImplDF::MakeFunctionString("GETTABLE", {ImplDF::QuoteStepText(staged.tableName)}), 'a',
                             0);
        args.push_back("LoadDFE");
    }
    // After the close job the disconnect queued.
    ImplDF::PostMain([sheetName, args] {
        ConnectSendMessage(ImplDF::TableReplacedReconnect(sheetName, args));
        Blocks::Engine().SaveProjectSoon();
        ImplDF::Links().SetEvalDirtyByName(sheetName, false);
    });
}

} // namespace

bool DF_GetTable(const std::string& sheetName, ByteStream& reply, bool writeSteps)
{
    Blocks::DataSConfig* config = Blocks::Engine().DataSheet(sheetName);
    if (!config)
        return false;

    // Everything the reply states is checked before the sheet loses its
    // table: the layout against the bytes that carry it, and the sizes
    // against the limits.
    // A reply without the table's records would load as an empty table.
    bool complete = true;
    for (const char* key : {"NbCols", "NbRows", "ColNames", "ColTypes", "ColSizes", "cTile", "cMint"})
        complete = complete && reply.HasRecord(key);
    MiniFrad table;
    if (!complete || !table.Load(&reply, true)) {
        Report::Warning(PrintfText("DF_GetTable - The reply's table does not read: %s", sheetName.c_str()));
        return false;
    }
    const ImplDF::TableReplyLimits& limits = ImplDF::ReplyLimits();
    if (table.cTileSize > limits.TableBytes || table.cMintSize > limits.TableBytes - table.cTileSize ||
        static_cast<uint64_t>(table.NbRows) > UINT32_MAX) {
        Report::Warning(PrintfText("DF_GetTable - The reply's table is larger than allowed: %s", sheetName.c_str()));
        return false;
    }
    std::vector<const char*> thumbs;
    std::vector<uint64_t> thumbSizes;
    reply.GetBufferVector("Thumbs", thumbs, thumbSizes);
    if (thumbs.size() != thumbSizes.size() || thumbs.size() > limits.Thumbnails) {
        Report::Warning(PrintfText("DF_GetTable - The reply has too many thumbnails: %s", sheetName.c_str()));
        return false;
    }
    for (uint64_t size : thumbSizes) {
        if (size > limits.ThumbnailBytes) {
            Report::Warning(PrintfText("DF_GetTable - The reply's thumbnail is larger than allowed: %s", sheetName.c_str()));
            return false;
        }
    }

    // The new files are written beside the old ones first, so a failed
    // write leaves the previous table. Everything the sheet's panes read
    // (its files and its record) changes later, on the main thread, where
    // no pane reads meanwhile.
    const fs::path temp = ImplDF::EvalGraph::TempFolder();
    std::error_code ec;
    fs::create_directories(temp, ec);
    auto staged = std::make_shared<ConnectStagedTable>();
    staged->tile = temp / (sheetName + "~reply.cTile");
    staged->mint = temp / (sheetName + "~reply.cMint");
    for (const auto& [path, bytes, size] :
         {std::tuple{staged->tile, static_cast<const char*>(table.cTile), table.cTileSize},
          std::tuple{staged->mint, static_cast<const char*>(table.cMint), table.cMintSize}}) {
        if (!ConnectWriteFile(path, bytes, size)) {
            staged->Discard();
            return false;
        }
    }
    for (size_t i = 0; i < thumbs.size(); ++i) {
        if (thumbSizes[i] == 0)
            continue;
        const fs::path path = temp / (sheetName + "~reply_" + std::to_string(i) + "s.png");
        if (!ConnectWriteFile(path, thumbs[i], thumbSizes[i])) {
            staged->Discard();
            return false;
        }
        staged->thumbs.emplace_back(path, sheetName + "_" + std::to_string(i) + "s.png");
    }
    // The description only: the cells are in the staged files now.
    table.cTile = nullptr;
    table.cMint = nullptr;
    staged->table = std::move(table);
    if (writeSteps) {
        reply.GetString("DBAlias", staged->alias);
        reply.GetString("DBName", staged->database);
        reply.GetString("TableName", staged->tableName);
    }
    if (ImplDF::PostMain([sheetName, staged, writeSteps] { ConnectInstallTable(sheetName, *staged, writeSteps); }))
        return true;
    staged->Discard();
    return false;
}

void DF_CrossLink(const std::string& target, const std::string& source, std::vector<int64_t> columns,
                  std::string groupOperation, int32_t groupColumn, bool displayOrder)
{
    if (target == source)
        return;
    Blocks::DataSConfig* to = Blocks::Engine().DataSheet(target);
    Blocks::DataSConfig* from = Blocks::Engine().DataSheet(source);
    if (!to || !from)
        return;
    const int64_t n = static_cast<int64_t>(from->NbCols);
    if (columns.empty())
        for (int64_t c = 0; c < n; ++c)
            columns.push_back(c);
    const std::vector<int> order = from->GetFilledColOrder();
    std::vector<std::string> labels = {ImplDF::QuoteStepText(source)};
    std::vector<int64_t> stored;
    for (int64_t c : columns) {
        // A position outside the source has no column to copy or to name.
        if (c < 0 || c >= n || (displayOrder && c >= static_cast<int64_t>(order.size())))
            continue;
        labels.push_back(ConnectLabel(c));
        stored.push_back(displayOrder ? order[c] : c);
    }

    // The copy prints its own line when a file fails; the step text and the
    // follow-up work come all the same.
    Blocks::DFCopyFromCols(from, to, std::vector<long>(stored.begin(), stored.end()), 0, 0,
                           static_cast<unsigned long>(from->NbRows));

    std::string code = ImplDF::MakeFunctionString("CROSSLINK", labels);
    static const std::pair<const char*, const char*> groups[] = {
        {"Group Sum", "GROUPSUM"}, {"Group Average", "GROUPAVERAGE"}, {"Group Count", "GROUPCOUNT"}};
    for (const auto& [text, step] : groups) {
        if (groupOperation == text) {
            code += std::string(step) + "(" + ConnectLabel(groupColumn) + ")";
        }
    }
    ImplDF::UpdateEditor(target, code, 'w', 0);

    ConnectSendMessage(ImplDF::TableReplacedReconnect(target, {target, "SyncFromConfig", "LoadDFE"}));
    ImplDF::PostMain([] { Blocks::Engine().SaveProjectSoon(); });
    if (!groupOperation.empty())
        ImplDF::PostMain([target] { ImplDF::Links().EvalNodeByName(target); });
    ImplDF::PostMain([target] { ImplDF::Links().SetEvalDirtyByName(target, false); });
}
