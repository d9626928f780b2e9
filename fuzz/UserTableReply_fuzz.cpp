// libFuzzer target for the user-table pane's reading of the data server's
// "GUT" reply: the input is the reply as a peer's bytes. A reply that is
// refused leaves what the pane holds as it was; one that is taken gives a
// table whose every cell reads as the pane's grid reads it (its text, and
// the password column's stored bytes).
// Fuzz sources: panes/chrome/DashAdminReply.cpp wire data core
#include "data/values/ByteStream.h"
#include "panes/chrome/DashAdminReply.h"

#include <cstdlib>
#include <string>

namespace {

volatile size_t g_sink = 0;

// The column the pane shows as a mask, reading only whether it is stored.
constexpr int64_t kPasswordColumn = 5;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ByteStream reply(size % 2 == 0);
    if (!reply.LoadStream(bytes.data(), bytes.size()))
        return 0;
    AppCore::UserTableReply read;
    read.nonce = 7;
    if (!AppCore::ReadUserTableReply(reply, read)) {
        if (read.keyed || read.nonce != 7 || read.table.NbCols != 0 || read.table.NbRows != 0)
            std::abort();
        return 0;
    }
    const MiniFrad& table = read.table;
    if (table.NbCols < 0 || table.NbRows < 0 || table.ColNames.size() != size_t(table.NbCols))
        std::abort();
    // A table of the reply's size has at most this many cells worth reading.
    if (table.NbCols * table.NbRows > 1 << 16)
        return 0;
    std::string text;
    for (int64_t c = 0; c < table.NbCols; ++c)
        for (int64_t r = 0; r < table.NbRows; ++r) {
            if (table.ToString(c, r, text))
                g_sink = g_sink + text.size();
            uint16_t length = 0;
            if (c == kPasswordColumn)
                if (const char* stored = table.GetCMintPtr(r, c, length); stored && length > 0)
                    g_sink = g_sink + static_cast<unsigned char>(stored[length - 1]);
        }
    return 0;
}
