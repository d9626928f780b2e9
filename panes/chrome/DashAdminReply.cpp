// The user-table pane's reading of a "GUT" reply, apart from the pane so
// that whatever bytes the server sends can be tried on it alone.
#include "panes/chrome/DashAdminReply.h"

#include "data/values/ByteStream.h"
#include "wire/ServerSecrets.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace AppCore {

bool ReadUserTableReply(const ByteStream& reply, UserTableReply& out)
{
    ByteStream nested;
    if (!reply.GetStream("U", nested))
        return false;
    MiniFrad table;
    if (!table.Load(&nested, false) || !table.Validate(true))
        return false;
    if (table.NbRows > 0 && !table.DeleteRows({table.NbRows - 1}))
        return false;
    UserTableReply read;
    read.table = std::move(table);

    int32_t status = 0;
    std::string stamp;
    uint64_t length = 0;
    const char* m = reply.GetBufferPtr("M", length);
    if (reply.GetInt32("S", status) && reply.GetString("T", stamp) && m && length >= 8 + read.key.size()) {
        std::vector<unsigned char> plain(length);
        if (ServerSecrets::Crypt(status, stamp, m, plain.data(), length)) {
            read.keyed = true;
            for (int i = 0; i < 8; ++i)
                read.nonce |= uint64_t(plain[size_t(i)]) << (8 * i);
            std::memcpy(read.key.data(), plain.data() + 8, read.key.size());
        }
    }
    out = std::move(read);
    return true;
}

} // namespace AppCore
