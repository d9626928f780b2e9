// The CSV export: header, row mapping, parallel formatting and the copy of
// the parts into a temporary file that replaces the target once complete.
#include "import/convert/IO_Export.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/FileEngine.h"
#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "core/system/ch_Tools.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/IO_Frad.h"
#include "import/csv/ImportSections.h"
#include "import/convert/SheetConverterSeams.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

namespace {

bool NeedsQuotes(const std::string& text) { return text.find_first_of(",\"\r\n") != std::string::npos; }

} // namespace

void IO_Export::AppendQuoted(std::string& out, const std::string& text)
{
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

std::string IO_Export::WriteToString(IO_Frad& frad, unsigned long begin, unsigned long end)
{
    std::string out;
    if (end <= begin || m_nbCols == 0)
        return out;
    out.reserve((end - begin) * m_nbCols * 20);
    for (unsigned long r = begin; r < end; ++r) {
        const uint64_t row = GetRow(r);
        for (uint64_t i = 0; i < m_nbCols; ++i) {
            const std::string text = frad.ParseDF(row, static_cast<uint64_t>(m_cols[i]));
            if (m_textCols[i])
                AppendQuoted(out, text);
            else
                out += text;
            out += ',';
        }
        out.back() = '\n';
    }
    return out;
}

bool IO_Export::ExportFrad(IO_Frad& frad, std::string path, std::vector<int> columns)
{
    LastError.clear();
    m_nbParts = 0;
    m_cols = std::move(columns);
    if (m_cols.empty())
        for (uint64_t c = 0; c < frad.NbCols; ++c)
            m_cols.push_back(static_cast<int>(c));
    for (int c : m_cols) {
        if (c < 0 || static_cast<uint64_t>(c) >= frad.NbCols || static_cast<size_t>(c) >= frad.ColTypes.size()) {
            LastError = "Export failed: column " + std::to_string(c) + " is not a column of the dataframe";
            Report::Warning(LastError);
            return false;
        }
    }
    m_nbCols = m_cols.size();
    m_textCols.assign(m_nbCols, false);
    std::string header;
    for (uint64_t i = 0; i < m_nbCols; ++i) {
        const size_t c = static_cast<size_t>(m_cols[i]);
        const std::string name = c < frad.ColNames.size() ? frad.ColNames[c] : std::string();
        // A name is written as it is unless it would split the header.
        if (NeedsQuotes(name))
            AppendQuoted(header, name);
        else
            header += name;
        header += ',';
        m_textCols[i] = ColumnBaseTypeOf(frad.ColTypes[c]) == BaseText;
    }
    if (!header.empty())
        header.back() = '\n';

    m_filtRows = reinterpret_cast<const uint32_t*>(frad.FilterFile.GetData());
    m_sortRows = reinterpret_cast<const uint32_t*>(frad.SortFile.GetData());
    m_nbRows = m_nbCols > 0 ? frad.GetNbRows() : 0;
    // The data sheet's own mapping, which checks every index entry against
    // its file; a broken entry reads a row past the table (cells "ERROR").
    GetRow = [&frad](unsigned long position) {
        int64_t row = static_cast<int64_t>(position);
        if (!frad.ConvertCoord(row, 0))
            return static_cast<unsigned int>(frad.NbRows);
        return static_cast<unsigned int>(row);
    };

    std::vector<std::string> parts;
    if (m_nbRows <= PartRows) {
        DebugTrace("    running export on single thread");
        parts.push_back(WriteToString(frad, 0, m_nbRows));
    } else {
        // With no idle worker the export still runs, as one part.
        const uint32_t idle = TPOOL ? TPOOL->GetNbThreadsFree() : 0;
        const std::vector<uint64_t> bounds = AppCore::Tools::SplitRange(0, m_nbRows, std::max<uint32_t>(1, idle), PartRows);
        const int k = static_cast<int>(bounds.size() - 1);
        DebugTrace("    running export on nbThreads:" + std::to_string(k));
        parts.resize(static_cast<size_t>(k));
        Blocks::RunSections(k, [&](int j) { parts[j] = WriteToString(frad, bounds[j], bounds[j + 1]); });
    }
    m_nbParts = static_cast<uint32_t>(parts.size());

    std::vector<uint64_t> offsets(parts.size() + 1, header.size());
    for (size_t j = 0; j < parts.size(); ++j)
        offsets[j + 1] = offsets[j] + parts[j].size();
    const uint64_t total = offsets.back();

    // Written beside the target and renamed over it only when complete.
    const std::string partial = path + ".partial";
    AppCore::FileEngine file(true);
    const auto fail = [&](const std::string& what) {
        file.ClearAll();
        std::error_code error;
        std::filesystem::remove(partial, error);
        LastError = what;
        return false;
    };
    if (total == 0) {
        // Nothing to write (no columns): an empty file.
        std::FILE* empty = std::fopen(partial.c_str(), "wb");
        if (!empty || std::fclose(empty) != 0) {
            Report::Error(PrintfText("Failed to create new file: %s", path.c_str()));
            return fail("Export failed: cannot create " + path);
        }
    } else {
        if (!file.NewFile(partial, total)) {
            Report::Error(PrintfText("Failed to create new file: %s", path.c_str()));
            return fail("Export failed: cannot create " + path);
        }
        char* view = file.GetData();
        std::memcpy(view, header.data(), header.size());
        Blocks::RunSections(static_cast<int>(parts.size()), [&](int j) {
            std::memcpy(view + offsets[j], parts[j].data(), parts[j].size());
        });
        if (!file.FlushView())
            return fail("Export failed: cannot write " + path);
        file.ClearAll();
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error)
        return fail("Export failed: cannot write " + path + ": " + error.message());
    return true;
}

void IO_Export::ExportDfToCsv(std::string sheetName, std::string path)
{
    ExportSeams::SheetLink link;
    if (!ExportSeams::FindSheet(sheetName, link) || !link.Frad)
        return;
    bool ok = false;
    std::string message;
    try {
        IO_Export exporter;
        ok = exporter.ExportFrad(*link.Frad, path, link.ColumnOrder);
        message = exporter.LastError;
    } catch (const std::exception& e) {
        message = std::string("Export failed: ") + e.what();
    }
    // The pane leaves its busy state on the main thread whatever happened.
    const auto done = [sheetName, ok, message] { ExportSeams::ExportDone(sheetName, ok, message); };
    if (TPOOL)
        TPOOL->PushMainJob(done);
    else
        done();
}
