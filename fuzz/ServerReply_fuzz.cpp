// libFuzzer target for a data server's table reply: the input is the reply as
// a peer's bytes, handed to the live sheet "Live" of a scratch project. A
// reply that is refused must leave the sheet's files and configuration as
// they were; one that is taken must leave a sheet whose files hold the
// reply's cells and which opens through the stored reader and the in-memory
// table with the reply's rows.
// Fuzz sources: dataframe server client wire formula sheets app ui gpu data core
#include "data/values/ByteStream.h"
#include "data/frames/MiniFrad.h"
#include "dataframe/graph/DF_Connect.h"
#include "dataframe/graph/DF_Pipeline.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fuzzsupport::ScratchProject* g_replyWorld = nullptr;

// Every file of the sheet in the data folder and its temp folder, by name.
std::map<std::string, std::string> ReplyFuzzLiveFiles(const fs::path& data)
{
    std::map<std::string, std::string> files;
    for (const fs::path& folder : {data, data / "temp"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file() && entry.path().filename().string().rfind("Live", 0) == 0)
                files[entry.path().string()] = fuzzsupport::ReadBytes(entry.path());
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_replyWorld = new fuzzsupport::ScratchProject("reply");
    // The live sheet starts with a stored table of its own.
    Blocks::SheetManager& sheets = *g_replyWorld->sheets;
    sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Server", ""}, "Live", -1);
    MiniFrad table = MiniFrad::GenMiniFrad("Live", {TypeInt, TypeText}, {{"1", "a"}, {"2", "bb"}}, {"n", "s"});
    MiniFrad stored = table.GenerateCopy("Live", sheets.DataFolder().string());
    ImplDF::ReconnectDF("Live", &stored, "");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    Blocks::SheetManager& sheets = *g_replyWorld->sheets;
    Blocks::DataSConfig* config = sheets.GetDSheetP("Live");
    if (!config)
        std::abort();
    const fs::path folder = sheets.DataFolder();
    const std::map<std::string, std::string> before = ReplyFuzzLiveFiles(folder);
    const uint64_t rowsBefore = config->NbRows;
    const std::vector<std::string> namesBefore = config->ColNames;
    const std::vector<int> typesBefore = config->ColTypes;

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ByteStream reply(true);
    if (!reply.LoadStream(bytes.data(), bytes.size()))
        return 0;
    MiniFrad sent;
    const bool loads = sent.Load(&reply, true);
    if (!DF_GetTable("Live", reply, size % 2 == 0)) {
        // Refused: the previous table stays whole.
        if (ReplyFuzzLiveFiles(folder) != before || config->NbRows != rowsBefore || config->ColNames != namesBefore ||
            config->ColTypes != typesBefore)
            std::abort();
        return 0;
    }
    // Taken: the reply was a table, the sheet's files hold its bytes (one
    // zero byte for none), and the sheet opens. Cells are not compared as
    // text: the sheet keeps its columns' display formats across replies. A
    // table of no columns is taken as an empty sheet, which the stored
    // reader never connects to: there is nothing to open.
    if (!loads || config->NbRows != static_cast<uint64_t>(sent.NbRows) ||
        config->NbCols != static_cast<uint64_t>(sent.NbCols) ||
        (config->NbCols > 0 && !fuzzsupport::StoredTableOpens(*config, folder)))
        std::abort();
    const auto fileOf = [](const char* bytes, uint64_t count) {
        return count ? std::string(bytes, count) : std::string(1, '\0');
    };
    if (fuzzsupport::ReadBytes(folder / "Live.cTile") != fileOf(sent.cTile, sent.cTileSize) ||
        fuzzsupport::ReadBytes(folder / "Live.cMint") != fileOf(sent.cMint, sent.cMintSize))
        std::abort();
    return 0;
}
