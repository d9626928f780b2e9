// The import pane's diagnostic of a file the reader has indexed, for the
// benchmarks that convert delimited text.
#pragma once

#include <future>
#include <string>

#include "import/csv/IO_Csv.h"
#include "import/csv/ImportRecords.h"
#include "import/csv/SheetDiagnostic.h"

// Describes the indexed file in record (first row a header) and diagnoses it
// as the import pane does, waiting for the end; false when the diagnostic did
// not start.
inline bool DiagnoseIndexedCsv(IO_Csv& csv, const std::string& path, Blocks::SheetImportData& record,
                               Blocks::SheetDiagnostic& diagnostic)
{
    record.FilePath = path;
    record.NbRows = csv.m_nbRows;
    record.NbCols = csv.m_nbColumns;
    record.ColNames = csv.GetRow(0, false);
    record.RowFlags = AppCore::CharBuffer(record.NbRows, 1);
    record.RowFlags.data[0] = Blocks::RowHeader;
    std::promise<void> done;
    diagnostic.Callback = [&done] { done.set_value(); };
    const int started =
        diagnostic.RunDiagnostic(record, csv.m_lineStarts.data(), csv.m_newlineType, csv.m_delimiter, csv.m_quote);
    if (started == 0)
        return false;
    done.get_future().wait();
    if (started == 2)
        diagnostic.Job.get();
    return true;
}
