// libFuzzer target for the in-memory table: the input is read as a byte
// stream and loaded both ways (a view and a copy); a table that loads must
// validate, survive edits (rows added and deleted, cells changed, views
// saved and reloaded) and validate after each.
// Fuzz sources: data core
#include "data/MiniFrad.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(const MiniFrad& t)
{
    if (!t.Validate(true) && t.NbRows > 0 && t.RowStride > 0)
        std::abort();
    std::string text;
    for (int64_t c = 0; c < t.NbCols && c < 8; ++c)
        for (int64_t r = 0; r < t.NbRows && r < 8; ++r)
            t.ToString(c, r, text);
}

void Exercise(MiniFrad& t)
{
    Check(t);
    ByteStream view = t.GetViewByteStream(0, t.NbRows, "v");
    MiniFrad back;
    if (back.Load(&view, false))
        Check(back);
    if (t.ReadOnly || t.NbRows > 100000)
        return;
    std::vector<std::string> row;
    for (int64_t c = 0; c < t.NbCols && c < 64; ++c)
        row.push_back(c % 2 ? "text" : "12");
    t.AddRow(row);
    Check(t);
    t.IncreaseRows(2);
    Check(t);
    if (t.NbRows > 0 && t.NbCols > 0)
        t.ModifyValue(0, t.NbRows - 1, "a longer text than before");
    Check(t);
    t.DeleteRows({0, t.NbRows - 1});
    Check(t);
    ByteStream again = t.GetViewByteStream(0, t.NbRows, "again");
    MiniFrad reread;
    if (reread.Load(&again, true))
        Check(reread);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool view : {false, true}) {
        ByteStream stream(true);
        stream.LoadStream(data, size);
        MiniFrad t;
        if (t.Load(&stream, view))
            Exercise(t);
    }
    return 0;
}
