// libFuzzer target for the program's readers of the data server's list
// replies: the input is one reply as a peer's bytes, read as the dashboard
// list ("GDL") the publish and browse pages show and as the table list
// ("GTL") of the get-data and upload pages. Whatever the bytes, every
// group's run of dashboards lies inside the list, every connection kept has
// an alias and every database kept a name, and the flat list of tables the
// page draws holds each database's name, its tables and a closing "|".
// Fuzz sources: pages/server/ServerListReplies.cpp data core
#include "data/values/ByteStream.h"
#include "pages/server/DashGroupList.h"
#include "pages/server/GetServerDataPage.h"
#include "pages/server/ServerRequest.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

volatile size_t g_sink = 0;

void CheckDashGroups(const ByteStream& reply)
{
    const Blocks::DashGroups list = Blocks::ReadDashGroups(reply);
    if (list.groupFirst.size() != list.groups.size() || list.groupCount.size() != list.groups.size())
        std::abort();
    for (size_t i = 0; i < list.groups.size(); ++i) {
        const int first = list.groupFirst[i];
        const int count = list.groupCount[i];
        if (first < 0 || count < 0 || size_t(first) + size_t(count) > list.dashboards.size())
            std::abort();
        // The page lists the run's names.
        for (int d = first; d < first + count; ++d)
            g_sink = g_sink + list.dashboards[size_t(d)].size();
    }
}

void CheckTables(const ByteStream& reply)
{
    size_t expected = 0;
    for (const Blocks::ServerTableConnection& connection : Blocks::ReadServerTables(reply)) {
        if (connection.alias.empty())
            std::abort();
        for (const auto& [database, tables] : connection.databases) {
            if (database.empty())
                std::abort();
            expected += tables.size() + 2;
        }
    }
    const std::vector<std::string> flat = Blocks::FlattenServerTables(reply);
    if (flat.size() != expected || (!flat.empty() && flat.back() != "|"))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const bool view : {true, false}) {
        ByteStream reply(view);
        if (!reply.LoadStream(bytes.data(), bytes.size()))
            return 0;
        CheckDashGroups(reply);
        CheckTables(reply);
    }
    return 0;
}
