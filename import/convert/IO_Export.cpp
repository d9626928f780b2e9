// The CSV export: header, row mapping, and the rows formatted in parallel
// slices of bounded size that are written in order into a temporary file,
// which replaces the target once complete.
#include "import/convert/IO_Export.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "core/system/ch_Tools.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/IO_Frad.h"
#include "import/csv/ImportSections.h"
#include "import/convert/SheetConverterSeams.h"

#include <algorithm>
#include <cerrno>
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
    AppendRows(frad, begin, end, out);
    return out;
}

void IO_Export::AppendRows(IO_Frad& frad, unsigned long begin, unsigned long end, std::string& out)
{
    if (m_nbCols == 0)
        return;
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

    // Written beside the target and renamed over it only when complete.
    const std::string partial = path + ".partial";
    errno = 0;
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out) {
        const int code = errno;
        Report::Error(PrintfText("Failed to create new file: %s", path.c_str()));
        LastError = "Export failed: cannot create " + path + (code ? std::string(": ") + std::strerror(code) : "");
        return false;
    }
    const auto fail = [&](const std::string& what) {
        if (out)
            std::fclose(out);
        out = nullptr;
        std::error_code error;
        std::filesystem::remove(partial, error);
        LastError = what;
        return false;
    };
    const auto writeFailed = [&path] {
        const int code = errno;
        return "Export failed: cannot write " + path + (code ? std::string(": ") + std::strerror(code) : "");
    };
    const auto put = [&](const std::string& text) {
        errno = 0;
        return text.empty() || std::fwrite(text.data(), 1, text.size(), out) == text.size();
    };
    if (!put(header))
        return fail(writeFailed());

    // The rows go out in rounds: each round formats one slice per lane at
    // once, then writes the slices in row order, so the text held at any time
    // stays near PieceBytes whatever the size of the table.
    uint32_t lanes = 1;
    if (m_nbRows <= PartRows) {
        DebugTrace("    running export on single thread");
    } else {
        // With no idle worker the export still runs, on one lane.
        const uint32_t idle = TPOOL ? TPOOL->GetNbThreadsFree() : 0;
        lanes = static_cast<uint32_t>(
            AppCore::Tools::SplitRange(0, m_nbRows, std::max<uint32_t>(1, idle), PartRows).size() - 1);
        DebugTrace("    running export on nbThreads:" + std::to_string(lanes));
    }
    m_nbParts = lanes;
    m_peakHeld = 0;
    const uint64_t budget = std::max<uint64_t>(1, PieceBytes);
    // Before anything is formatted a cell is guessed at 20 bytes; later
    // slices are sized from the bytes per row of the rows written so far.
    uint64_t sliceRows = std::max<uint64_t>(1, budget / (lanes * std::max<uint64_t>(1, m_nbCols) * 20));
    uint64_t writtenBytes = 0;
    std::vector<std::string> slices(lanes);
    try {
        for (uint64_t next = 0; next < m_nbRows;) {
            const uint64_t roundRows = std::min<uint64_t>(m_nbRows - next, sliceRows * lanes);
            const std::vector<uint64_t> bounds = AppCore::Tools::SplitRange(next, roundRows, lanes);
            const int count = static_cast<int>(bounds.size() - 1);
            // A slice keeps its buffer from round to round: after the first
            // rounds it is about the size a slice needs.
            Blocks::RunSections(count, [&](int j) {
                slices[j].clear();
                AppendRows(frad, bounds[j], bounds[j + 1], slices[j]);
            });
            uint64_t held = 0;
            for (const std::string& slice : slices)
                held += slice.capacity();
            m_peakHeld = std::max(m_peakHeld, held);
            for (int j = 0; j < count; ++j) {
                if (!put(slices[j]))
                    return fail(writeFailed());
                writtenBytes += slices[j].size();
            }
            next += roundRows;
            const double rowBytes = std::max(1.0, static_cast<double>(writtenBytes) / static_cast<double>(next));
            sliceRows = std::max<uint64_t>(1, static_cast<uint64_t>(static_cast<double>(budget) / (rowBytes * lanes)));
        }
    } catch (...) {
        fail("Export failed: cannot write " + path);
        throw;
    }
    errno = 0;
    const bool flushed = std::fflush(out) == 0;
    const std::string flushError = flushed ? std::string() : writeFailed();
    errno = 0;
    const bool closed = std::fclose(out) == 0;
    out = nullptr;
    if (!flushed || !closed)
        return fail(flushed ? writeFailed() : flushError);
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
