// libFuzzer target for importing a delimited text: the reader detects and
// indexes it, the diagnostic types its columns and plans the sections, and the
// converter writes the stored dataframe twice, on the diagnostic's plan and
// as one section; both must write the same files. The stored reader must then
// open what was written (every file has at least one byte), count the rows
// the configuration states and read each of them whole, as the in-memory
// table loaded from the same files reads them. The first byte chooses the
// header row, the delimiter handling and the section count.
// Fuzz sources: import interaction media dataframe server client wire formula sheets app ui gpu data core
#include "fuzz/FuzzSupport.h"
#include "import/csv/IO_Csv.h"
#include "import/convert/SheetConverter.h"
#include "import/csv/SheetDiagnostic.h"
#include "sheets/tiles/DataSConfig.h"
#include "tests/import/csv/CsvFixtures.h"
#include "fuzz/ScratchFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path g_csvRoot;

// One section over the whole text, skipping the rows the diagnostic flagged.
Blocks::SheetThreadPlan CsvFuzzSinglePlan(const Blocks::SheetImportData& record, uint64_t size)
{
    Blocks::SheetThreadPlan plan = Blocks::SheetThreadPlan::Single(record.NbRows, size);
    plan.SkipCounts.assign(1, 0);
    plan.KeepCounts.assign(1, 0);
    for (uint64_t r = 0; r < record.NbRows; ++r)
        if (record.Flag(r) & Blocks::RowSkipped)
            ++plan.SkipCounts[0];
    return plan;
}

struct CsvFuzzRun {
    Blocks::SheetConverter converter;
    Blocks::DataSConfig config{"t", ""};
    fs::path folder;
    int result = 0;
};

// Each run gets its own copy of the diagnosed record, as each import would.
void CsvFuzzConvert(CsvFuzzRun& run, const Blocks::SheetImportData& diagnosed, Blocks::SheetThreadPlan plan,
                    const IO_Csv& csv, const std::vector<unsigned char>& text)
{
    std::error_code ec;
    fs::remove_all(run.folder, ec);
    fs::create_directories(run.folder, ec);
    Blocks::SheetImportData record(diagnosed.Name);
    record.NbCols = diagnosed.NbCols;
    record.NbRows = diagnosed.NbRows;
    record.ColNames = diagnosed.ColNames;
    record.ColTypes = diagnosed.ColTypes;
    record.ColSizes = diagnosed.ColSizes;
    record.ColDatetimeSpecs = diagnosed.ColDatetimeSpecs;
    record.HeaderRow = diagnosed.HeaderRow;
    record.RowFlags.Resize(diagnosed.RowFlags.size);
    std::copy(diagnosed.RowFlags.data, diagnosed.RowFlags.data + diagnosed.RowFlags.size, record.RowFlags.data);
    record.SheetName = "t";
    record.Folder = run.folder.string();
    run.result = run.converter.MakeDataSheet(record, csv.m_lineStarts.data(), csv.m_newlineType, &plan,
                                             csv.m_delimiter, csv.m_quote, text.data(), text.size());
    if (run.result == 1 && run.converter.Completed() && !run.converter.WriteConfig(run.config))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    g_csvRoot = fs::temp_directory_path() / ("tarvo_fuzz_csv_" + std::to_string(::getpid()));
    fuzzsupport::RemoveAtExit(g_csvRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size < 2 || size > 1 << 15)
        return 0;
    const unsigned char control = data[0];
    const bool header = control & 1;
    std::vector<unsigned char> text(data + 1, data + size);

    IO_Csv csv;
    if (control & 0x10)
        csv.UseDelimiter(";,\t|"[(control >> 2) & 3]);
    if (!csv.Load1_Preview(reinterpret_cast<const char*>(text.data()), text.size()))
        return 0;
    if (!csv.m_fullyLoaded)
        csv.Load2_Full();

    Blocks::SheetImportData record("Fuzz");
    csvtest::FillRecord(record, csv, header);
    Blocks::SheetDiagnostic diagnostic;
    diagnostic.SmallContent = 0;
    diagnostic.SectionCount = 1 + ((control >> 5) & 7);
    if (diagnostic.RunDiagnostic(record, csv.m_lineStarts.data(), csv.m_newlineType, csv.m_delimiter, csv.m_quote,
                                 text.data(), text.size()) != 1)
        return 0;

    CsvFuzzRun planned, single;
    planned.folder = g_csvRoot / "planned";
    single.folder = g_csvRoot / "single";
    CsvFuzzConvert(planned, record, diagnostic.ThreadPlan, csv, text);
    CsvFuzzConvert(single, record, CsvFuzzSinglePlan(record, text.size()), csv, text);
    if (planned.result != single.result || planned.converter.Completed() != single.converter.Completed())
        std::abort();
    if (planned.result != 1 || !planned.converter.Completed())
        return 0;

    // Sections change how the work is shared, never what is written.
    for (const char* extension : {".cTile", ".cMint", ".cSort", ".cFilt"}) {
        const std::string bytes = fuzzsupport::ReadBytes(planned.folder / ("t" + std::string(extension)));
        if (bytes.empty() || bytes != fuzzsupport::ReadBytes(single.folder / ("t" + std::string(extension))))
            std::abort();
    }
    if (planned.config.NbRows != single.config.NbRows || planned.config.NbCols != single.config.NbCols ||
        planned.config.ColTypes != single.config.ColTypes || planned.config.ColSizes != single.config.ColSizes)
        std::abort();

    // What was written opens, and every row reads whole.
    if (!fuzzsupport::StoredTableOpens(planned.config, planned.folder))
        std::abort();
    return 0;
}
