// The readers of the data server's list replies: its dashboards by group
// ("GDL") and its connections' tables ("GTL"), read from whatever bytes the
// server sent into lists the pages show.
#include "data/values/ByteStream.h"
#include "pages/server/DashGroupList.h"
#include "pages/server/GetServerDataPage.h"
#include "pages/server/ServerRequest.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace Blocks {

DashGroups ReadDashGroups(const ByteStream& reply)
{
    DashGroups out;
    std::vector<int32_t> lookup;
    reply.GetStringVector("DashList", out.dashboards);
    reply.GetStringVector("GroupList", out.groups);
    reply.GetInt32Vector("GroupLookup", lookup);
    // GroupLookup holds two numbers, first and count, for each group, so a name without a full
    // pair is dropped: three names with five numbers leave two groups.
    out.groups.resize(std::min(out.groups.size(), lookup.size() / 2));
    const int64_t size = static_cast<int64_t>(out.dashboards.size());
    for (size_t i = 0; i < out.groups.size(); ++i) {
        // Both ends of a range are held inside the dashboard list, and the end is summed in 64
        // bits so that it cannot overflow. With 5 dashboards the pair (2, 9) becomes first 2,
        // count 3. The pair (-1, 3) becomes first 0, count 2, because the end is taken from the
        // raw start.
        const int64_t first = std::clamp<int64_t>(lookup[2 * i], 0, size);
        const int64_t count = std::clamp<int64_t>(int64_t(lookup[2 * i]) + lookup[2 * i + 1], first, size) - first;
        out.groupFirst.push_back(static_cast<int>(first));
        out.groupCount.push_back(static_cast<int>(count));
    }
    return out;
}

std::vector<ServerTableConnection> ReadServerTables(const ByteStream& reply)
{
    std::vector<ByteStream> streams;
    std::vector<ServerTableConnection> out;
    reply.GetStreamVector("Connections", streams);
    for (const ByteStream& stream : streams) {
        ServerTableConnection connection;
        std::vector<std::string> databases;
        stream.GetString("DBAlias", connection.alias);
        stream.GetStringVector("DBList", databases);
        if (connection.alias.empty())
            continue;
        for (const std::string& database : databases) {
            std::vector<std::string> tables;
            // The database's name doubles as the record key of its table list.
            if (!database.empty() && stream.GetStringVector(database, tables))
                connection.databases.emplace_back(database, std::move(tables));
        }
        out.push_back(std::move(connection));
    }
    return out;
}

std::vector<std::string> FlattenServerTables(const ByteStream& reply)
{
    std::vector<std::string> front, back;
    for (const ServerTableConnection& connection : ReadServerTables(reply))
        for (const auto& [database, tables] : connection.databases) {
            std::vector<std::string> group{connection.alias + "/" + database};
            group.insert(group.end(), tables.begin(), tables.end());
            group.emplace_back("|");
            // Groups of the one preferred alias are inserted at the beginning, so its databases
            // come out in the reverse of the reply's order; the groups of other aliases keep
            // theirs and follow.
            std::vector<std::string>& side = connection.alias == "Tarvo" ? front : back;
            side.insert(connection.alias == "Tarvo" ? side.begin() : side.end(), group.begin(), group.end());
        }
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

} // namespace Blocks
