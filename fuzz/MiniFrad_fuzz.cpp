// libFuzzer target for the in-memory table: the input is read as a byte
// stream and loaded both ways (a view and a copy); a table that loads must
// validate, survive edits (rows added and deleted, cells changed, every
// column deleted) and, after each, validate and have a stream form that
// loads again both ways.
// Fuzz sources: data core
#include "data/frames/MiniFrad.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(const MiniFrad& t)
{
    if (!t.Validate(true))
        std::abort();
    std::string text;
    for (int64_t c = 0; c < t.NbCols && c < 8; ++c)
        for (int64_t r = 0; r < t.NbRows && r < 8; ++r)
            t.ToString(c, r, text);
}

// Every edit leaves a table whose stream form loads, both ways, with its rows.
void CheckStreamForm(const MiniFrad& t)
{
    Check(t);
    for (bool view : {false, true}) {
        ByteStream stream = t.GetViewByteStream(0, t.NbRows, "v");
        MiniFrad back;
        if (!back.Load(&stream, view) || back.NbRows != t.NbRows || back.NbCols != t.NbCols)
            std::abort();
        Check(back);
    }
}

void Exercise(MiniFrad& t)
{
    CheckStreamForm(t);
    if (t.ReadOnly || t.NbRows > 100000)
        return;
    std::vector<std::string> row;
    for (int64_t c = 0; c < t.NbCols && c < 64; ++c)
        row.push_back(c % 2 ? "text" : "12");
    t.AddRow(row);
    CheckStreamForm(t);
    t.IncreaseRows(2);
    CheckStreamForm(t);
    if (t.NbRows > 0 && t.NbCols > 0)
        t.ModifyValue(0, t.NbRows - 1, "a longer text than before");
    CheckStreamForm(t);
    t.DeleteRows({0, t.NbRows - 1});
    CheckStreamForm(t);
    // Without its columns the table keeps no rows (none can be added).
    std::vector<int64_t> columns;
    for (int64_t c = 0; c < t.NbCols; ++c)
        columns.push_back(c);
    t.DeleteColumns(columns);
    CheckStreamForm(t);
    t.AddRow(row);
    CheckStreamForm(t);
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
