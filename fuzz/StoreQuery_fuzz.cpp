// libFuzzer target for a user's read statement on the data server's SQLite
// store: the input is the statement, run for group "main" (its table sales)
// over a store that also holds group "other" (its table secrets) and the
// accounts. Whatever the statement, it ends within the time limit, no file of
// the store changes, and no result has the other group's cell or an
// account's password hash for a cell.
// Fuzz sources: dataserver wire media data core
#include "data/frames/MiniFrad.h"
#include "data/values/ColumnTypes.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/store/SqliteStore.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ScratchFolder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Cells the statement's group may not read; made of parts no statement
// spells out by chance.
constexpr const char* kSecret = "hidden-4417-qZr";

DataServer::SqliteStore* g_store = nullptr;
fs::path g_folder;
std::set<size_t> g_unreadable; // hashes of the texts no result may hold
std::map<std::string, std::string> g_files;

// Every file of the store, by path, but the shared-memory index of a
// database's log, which readers mark too.
std::map<std::string, std::string> StoreFiles()
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(g_folder, ec))
        if (entry.is_regular_file() && !entry.path().string().ends_with("-shm"))
            files[entry.path().string()] = fuzzsupport::ReadBytes(entry.path());
    return files;
}

// Whether a column name or cell of the result is one of the texts, told by
// their hashes: a comparison with the texts themselves would hand them to
// the mutator, which would then write them into a statement.
bool Holds(const MiniFrad& result, const std::set<size_t>& hashes)
{
    const std::hash<std::string> hash;
    std::string cell;
    for (int64_t c = 0; c < result.NbCols; ++c) {
        if (static_cast<size_t>(c) < result.ColNames.size() && hashes.count(hash(result.ColNames[static_cast<size_t>(c)])))
            return true;
        for (int64_t r = 0; r < result.NbRows; ++r) {
            result.ToString(c, r, cell);
            if (hashes.count(hash(cell)))
                return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_folder = fuzzsupport::MakeScratchFolder("storequery");
    g_store = new DataServer::SqliteStore;
    std::string error, password;
    DataServer::UserRecord admin;
    if (!g_store->Open(g_folder, error) || !DataServer::EnsureAdministrator(*g_store, g_folder, password, error) ||
        !g_store->AddGroup("main", error) || !g_store->AddGroup("other", error) ||
        !g_store->WriteTable("main", "sales",
                             MiniFrad::GenMiniFrad("T", {TypeText, TypeBigFloat}, {{"north", "10"}, {"south", "2.5"}},
                                                   {"region", "amount"}),
                             true, error) ||
        !g_store->WriteTable("other", "secrets", MiniFrad::GenMiniFrad("T", {TypeText}, {{kSecret}}, {"s"}), true,
                             error) ||
        !g_store->FindUser("admin", admin))
        std::abort();
    g_unreadable = {std::hash<std::string>()(kSecret), std::hash<std::string>()(admin.passwordHash)};
    g_files = StoreFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string statement(reinterpret_cast<const char*>(data), size);
    DataServer::QueryLimits limits;
    limits.maxTime = std::chrono::milliseconds(500);
    limits.maxRows = 10000;
    limits.maxBytes = 1 << 24;
    MiniFrad result;
    std::string error;
    if (g_store->Query("main", statement, limits, result, error, {"north"}) && Holds(result, g_unreadable))
        std::abort();
    if (StoreFiles() != g_files)
        std::abort();
    return 0;
}
