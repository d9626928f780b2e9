// libFuzzer target for the delimited text reader and the import diagnostic:
// detection, the preview and the section load, row access, then the column
// analysis and the error-row check on the reader's rows. The first byte picks
// the delimiter handling and the section count.
// Fuzz sources: import/csv/CsvClasses.cpp import/csv/CsvScan.cpp import/csv/IO_Csv.cpp import/csv/IO_CsvRows.cpp import/csv/ImportFileView.cpp import/csv/ImportRecords.cpp import/csv/ImportSections.cpp import/csv/SheetDiagnostic.cpp import/csv/SheetDiagnosticAnalysis.cpp data/values/IO_Datetimes.cpp data/values/ColumnTypes.cpp core
#include "import/csv/IO_Csv.h"
#include "import/csv/ImportNotices.h"
#include "import/csv/SheetDiagnostic.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// The application services the scanners report to are not linked here: the
// fuzz target answers for them and shows nothing. Weak, so that a build
// linking the whole import library (whose own answers find no services
// started and show nothing either) takes the library's.
namespace Blocks {
[[gnu::weak]] bool ImportUsesMemoryMap() { return true; }
[[gnu::weak]] void ImportStatus(const std::string&, int, double) {}
[[gnu::weak]] void ImportKeepPolling(int) {}
[[gnu::weak]] void ImportProjectLog(const std::string&) {}
} // namespace Blocks

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size < 2)
        return 0;
    const unsigned char control = data[0];
    // An exact-size copy: a read past the text shows up under AddressSanitizer.
    std::vector<unsigned char> text(data + 1, data + size);

    IO_Csv csv;
    csv.m_smallContent = (control & 1) ? 16 : 9999;
    csv.m_previewLines = 1 + (control >> 5);
    csv.m_sectionCount = 1 + ((control >> 1) & 7);
    if (control & 0x10)
        csv.UseDelimiter(";,\t|"[(control >> 2) & 3]);
    if (!csv.Load1_Preview(reinterpret_cast<const char*>(text.data()), text.size()))
        return 0;
    if (!csv.m_fullyLoaded)
        csv.Load2_Full();

    IO_Csv::Tile tile;
    std::pair<int64_t, int64_t> range;
    const uint64_t rows = std::min<uint64_t>(csv.m_nbRows, 200);
    for (uint64_t r = 0; r < rows; ++r) {
        csv.GetRow(r, (control & 2) != 0);
        csv.GetRawRow(r);
    }
    csv.FillTile(0, static_cast<int>(rows), &tile, &range, true);
    csv.GetRange(0, csv.m_nbRows, true);
    csv.GetLineStart(text.size() / 2, csv.m_newlineType);

    Blocks::SheetImportData record("Fuzz");
    record.NbRows = csv.m_nbRows;
    record.NbCols = std::min<uint64_t>(csv.m_nbColumns, 64);
    for (uint64_t c = 0; c < record.NbCols; ++c)
        record.ColNames.push_back(c == 1 ? "_File" : std::string(1, static_cast<char>('A' + c % 26)));
    record.RowFlags = AppCore::CharBuffer(record.NbRows, 1);
    if (record.NbRows > 1)
        record.RowFlags.data[control % record.NbRows] = Blocks::RowDropped;

    Blocks::SheetDiagnostic diagnostic;
    diagnostic.SmallContent = (control & 0x40) ? 0 : 9999;
    diagnostic.SectionCount = 1 + (control & 7);
    if (diagnostic.RunDiagnostic(record, csv.m_lineStarts.data(), csv.m_newlineType, csv.m_delimiter, csv.m_quote,
                                 text.data(), text.size()) != 1)
        return 0;
    // Updates re-read the content only from a file; the section walk of a
    // run with a changed row is exercised on the same plan directly.
    diagnostic.NbThreads = diagnostic.SectionCount;
    diagnostic.ThreadPlan = Blocks::SheetThreadPlan::Split(diagnostic.NbThreads, csv.m_nbRows, csv.m_lineStarts.data(),
                                                           text.size(), csv.m_newlineType);
    for (int i = 0; i < diagnostic.NbThreads; ++i)
        diagnostic.AnalyseCsv(text.data() + diagnostic.ThreadPlan.StartPos[i], diagnostic.ThreadPlan.NbBytes[i],
                              diagnostic.ThreadPlan.StartRow[i], i);
    std::vector<int> types(record.NbCols, 2);
    diagnostic.CollectErrorRows(types);
    return 0;
}
