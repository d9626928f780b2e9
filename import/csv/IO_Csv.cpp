// The delimited text reader: format detection, the load plan, the preview and
// the full load of the row-start table.
#include "import/csv/IO_Csv.h"

#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/FileEngine.h"
#include "core/system/FreeMemory.h"
#include "core/system/LogManager.h"
#include "core/system/UsableCpus.h"
#include "core/basics/StringLib.h"
#include "import/csv/CsvScan.h"
#include "import/csv/ImportNotices.h"
#include "import/csv/ImportSections.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

namespace {

// The full load's sections when none are asked for: up to this many a
// thread, none below this many bytes.
constexpr int kSectionsPerThread = 4;
constexpr double kSmallestSharedSection = 4.0 * 1024 * 1024;

constexpr std::array<unsigned char, 4> kCandidates = {'\t', ';', ',', '|'};

// The bytes at a file's start looked at for a NUL byte, which no text holds.
constexpr uint64_t kTextCheckBytes = 65536;

// The encoding a file's byte-order mark names when it is not UTF-8, else
// null. The reader takes text byte by byte: two- and four-byte units would
// come out as their bytes, a NUL between every letter.
const char* WideEncodingOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char b[6] = {};
    in.read(reinterpret_cast<char*>(b), sizeof b);
    const uint64_t n = static_cast<uint64_t>(in.gcount());
    const uint64_t mark = AppCore::ByteOrderMarkLength(b, n);
    if (mark == 0 || mark == 3)
        return nullptr;
    if (mark == 4)
        return "UTF-32";
    return "UTF-16";
}

// The newline form from the counts; ties favour LF, then CR.
int ChooseForm(uint64_t lf, uint64_t cr, uint64_t crlf)
{
    int form = cr > lf ? CsvText::FormCR : CsvText::FormLF;
    const uint64_t chosen = form == CsvText::FormCR ? cr : lf;
    return crlf > chosen ? CsvText::FormCRLF : form;
}

} // namespace

IO_Csv::IO_Csv() = default;

IO_Csv::~IO_Csv()
{
    m_file.ClearAll();
    m_view.Close();
}

void IO_Csv::Clear()
{
    m_previewPending = true;
    m_fullyLoaded = false;
    m_nbColumns = 0;
    m_nbRows = 0;
    m_file.ClearAll();
    m_view.Close();
    m_content = nullptr;
    m_contentMapped = false;
    m_inSize = 0;
    m_nbThreads = 1;
    m_clockStart = 0;
    m_elapsed = 0;
    m_sectionBounds.clear();
    m_newlineType = 0;
    m_avgLineLength = 0;
    m_detectBytes = 1048576;
    m_detectLines = 20;
    m_previewLines = 350;
    m_quickViewChars = 0;
    m_inQuotes = false;
    m_lineStarts.clear();
    m_autoDelimiter = true;
    m_delimiter = ',';
    m_quote = '"';
    m_classes = CsvText::bm_table;
    m_path.clear();
    m_message.clear();
    m_openRowDelims = 0;
    m_strayBreaks = 0;
    m_firstStray = 0;
}

std::string IO_Csv::StrayBreaksNotice() const
{
    if (m_strayBreaks == 0 || m_inSize == 0)
        return {};
    // The row the first one falls in: the last row start at or before it.
    const auto after = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), m_firstStray);
    const uint64_t row = after == m_lineStarts.begin() ? 1 : static_cast<uint64_t>(after - m_lineStarts.begin());
    const bool loneCr = m_content[m_firstStray] == '\r';
    const std::string count = std::to_string(m_strayBreaks);
    return count + (m_strayBreaks == 1 ? " line end" : " line ends") + " of another kind than the file's (" +
           m_newlineText + "), the first a lone " + (loneCr ? "CR" : "LF") + " in row " + std::to_string(row) +
           ", " + (m_strayBreaks == 1 ? "ends" : "end") + " no row: the lines on either side are read as one row.";
}

void IO_Csv::UseDelimiter(char delimiter)
{
    const auto byte = static_cast<unsigned char>(delimiter);
    // A line-break or NUL byte cannot separate fields.
    if (byte == 0 || byte == '\n' || byte == '\r')
        return;
    m_delimiter = byte;
    m_autoDelimiter = false;
}

void IO_Csv::GetSystemDetails() { DebugTrace("--- IO_Csv::GetSystemDetails: "); }

bool IO_Csv::Load1_Preview(const char* data, unsigned long size)
{
    m_content = reinterpret_cast<const unsigned char*>(data);
    m_contentMapped = false;
    m_inSize = size;
    return Load1_Preview(std::string());
}

bool IO_Csv::Load1_Preview(std::string path)
{
    m_previewPending = true;
    m_fullyLoaded = false;
    m_message.clear();
    if (!path.empty()) {
        m_file.ClearAll();
        m_view.Close();
        const bool mapped = Blocks::ImportUsesMemoryMap();
        m_file.SetEngine(mapped);
        if (mapped ? !m_view.Open(path) : !m_file.OpenFile(path, "r")) {
            Report::Error(PrintfText("IO_Csv - Failed to open csv: %s", path.c_str()));
            std::error_code error;
            const bool empty = std::filesystem::is_regular_file(path, error) &&
                               std::filesystem::file_size(path, error) == 0 && !error;
            const std::string why = mapped ? m_view.Error() : std::string();
            m_message = empty          ? "The file is empty: " + path
                        : why.empty() ? "Cannot open the file: " + path
                                      : "Cannot open the file (" + why + "): " + path;
            return false;
        }
        if (const char* encoding = WideEncodingOf(path)) {
            Report::Warning(PrintfText("IO_Csv - Not UTF-8 text (%s): %s", encoding, path.c_str()));
            m_message = std::string("The file is ") + encoding +
                        " text, which cannot be imported: save it as UTF-8 and import it again: " + path;
            m_file.ClearAll();
            m_view.Close();
            return false;
        }
        m_content = mapped ? m_view.Data() : reinterpret_cast<const unsigned char*>(m_file.GetData());
        m_contentMapped = mapped;
        m_inSize = mapped ? m_view.Size() : m_file.GetFileSize();
        m_path = path;
    } else {
        m_path.clear();
        // The size is checked before the first byte is read: an empty buffer
        // has no first byte.
        if (!m_content || (m_inSize > 0 && m_content[0] == 0)) {
            Report::Error("Cannot run IO_Csv because there is no input content.");
            m_message = "There is no text to import.";
            return false;
        }
    }
    if (m_inSize == 0) {
        Report::Error("Cannot run IO_Csv because input content has zero size.");
        m_message = path.empty() ? "There is no text to import." : "The file is empty: " + path;
        return false;
    }
    // Delimited text holds no NUL byte: a file that does near its start is
    // a picture, an archive or another program's file given a text name.
    if (!path.empty() && std::memchr(m_content, 0, std::min<uint64_t>(m_inSize, kTextCheckBytes)) != nullptr) {
        Report::Warning(PrintfText("IO_Csv - Not text (a NUL byte in its first %llu bytes): %s",
                                   static_cast<unsigned long long>(kTextCheckBytes), path.c_str()));
        m_message = "The file is not text (it holds NUL bytes), which cannot be imported: " + path;
        m_file.ClearAll();
        m_view.Close();
        m_content = nullptr;
        m_inSize = 0;
        m_path.clear();
        return false;
    }
    GetSystemDetails();
    if (m_inSize > m_smallContent) {
        GetLoadPlan();
        GetColumnCount();
        LoadPreviewRows();
        if (m_fullyLoaded)
            FinishQuoteCheck();
    } else {
        SingleThreadLoad();
    }
    m_previewPending = false;
    return true;
}

void IO_Csv::SetNewlineText()
{
    static const char* const texts[] = {"\\n", "\\r", "\\r\\n"};
    m_newlineText = texts[std::clamp(m_newlineType, 0, 2)];
}

void IO_Csv::ChooseQuote()
{
    if (!m_path.empty())
        m_quote = std::filesystem::path(m_path).extension().string() == ".csv" ? '"' : 0;
    else
        m_quote = m_delimiter == ',' ? '"' : 0;
    if (m_quote == m_delimiter)
        m_quote = 0;
}

void IO_Csv::GetNewlineAndDelimType(const unsigned char* data, unsigned long window, unsigned long lines,
                                    unsigned long size)
{
    DebugTrace("Checking for Newline and Delimiter");
    std::vector<std::array<uint32_t, 4>> closed;
    std::array<uint32_t, 4> line{};
    uint64_t n = 0, lf = 0, cr = 0, crlf = 0;
    // 64-bit: a window with fewer than two line breaks runs on to the end of
    // a file that may be larger than 2 GB.
    uint64_t p = 0;
    while (p < size) {
        const unsigned char c = data[p];
        bool lineEnd = false;
        if (c == '\n') {
            ++n;
            ++lf;
            lineEnd = true;
        } else if (c == '\r') {
            ++n;
            if (p + 1 < size && data[p + 1] == '\n') {
                ++crlf;
                ++p;
            } else {
                ++cr;
            }
            lineEnd = true;
        } else {
            for (size_t k = 0; k < kCandidates.size(); ++k)
                line[k] += c == kCandidates[k];
        }
        if (lineEnd) {
            closed.push_back(line);
            line = {};
        }
        if (n == lines)
            break;
        ++p;
        // The window's last byte is read too: when the window is the whole
        // text, it is the line break that closes the last line.
        if (p >= window && n > 1)
            break;
    }
    DebugTrace("    nlCount: " + std::to_string(n));
    // The text's last line, when no line break ends it, is a line too.
    if (p >= size && line != std::array<uint32_t, 4>{})
        closed.push_back(line);
    std::array<uint64_t, 4> diff{};
    for (size_t i = 1; i < closed.size(); ++i)
        for (size_t k = 0; k < kCandidates.size(); ++k)
            diff[k] += closed[i][k] == 0 || closed[i][k] != closed[i - 1][k];
    // A candidate found on no line has the largest diff count there is, so it
    // can only tie: the tie goes to a candidate the text holds (a ragged comma
    // file of a few lines is not one column split by tabs).
    std::array<bool, 4> present{};
    for (const auto& counts : closed)
        for (size_t k = 0; k < kCandidates.size(); ++k)
            present[k] = present[k] || counts[k] > 0;
    size_t best = 0;
    for (size_t k = 0; k < kCandidates.size(); ++k) {
        DebugTrace("    Dlm: " + std::to_string(static_cast<int>(kCandidates[k])) + ", Diff Count: " + std::to_string(diff[k]));
        if (diff[k] < diff[best] || (diff[k] == diff[best] && present[k] && !present[best]))
            best = k;
    }
    // One line has nothing to compare with: the candidate it holds most of
    // (the first in order on a tie) splits it.
    if (closed.size() == 1)
        for (size_t k = 0; k < kCandidates.size(); ++k)
            if (closed[0][k] > closed[0][best])
                best = k;
    DebugTrace("    Best delimiter: " + std::to_string(static_cast<int>(kCandidates[best])));
    m_delimiter = kCandidates[best];
    m_avgLineLength = n > 0 ? p / n : p;
    m_newlineType = ChooseForm(lf, cr, crlf);
    SetNewlineText();
    ChooseQuote();
}

void IO_Csv::GetNewlineType(const unsigned char* data, unsigned long window, unsigned long lines)
{
    if (window <= 1) {
        m_avgLineLength = 1;
        m_newlineType = CsvText::FormLF;
    } else {
        uint64_t n = 0, lf = 0, cr = 0, crlf = 0, p = 0;
        bool bySample = false;
        while (p + 1 < window) {
            const unsigned char c = data[p];
            if (c == '\n') {
                ++n;
                ++lf;
            } else if (c == '\r') {
                ++n;
                if (p + 1 < m_inSize && data[p + 1] == '\n') {
                    ++crlf;
                    ++p;
                } else {
                    ++cr;
                }
            }
            if (n == lines && n > 0) {
                bySample = true;
                break;
            }
            ++p;
        }
        m_newlineType = ChooseForm(lf, cr, crlf);
        if (bySample)
            m_avgLineLength = p / n;
        else
            m_avgLineLength = n > 0 ? static_cast<uint32_t>(window / n) : window;
    }
    SetNewlineText();
    ChooseQuote();
}

void IO_Csv::DetectFormat()
{
    const uint64_t window = std::min(m_inSize, m_detectBytes);
    if (m_autoDelimiter)
        GetNewlineAndDelimType(m_content, window, m_detectLines, m_inSize);
    else
        GetNewlineType(m_content, window, m_detectLines);
    if (m_quote == m_delimiter)
        m_quote = 0;
    CsvText::MoveDelimiterClasses(m_classes, ',', m_delimiter);
}

void IO_Csv::GetColumnCount()
{
    const uint64_t window = std::min(m_inSize, m_detectBytes);
    bool inQuotes = false;
    uint64_t delims = 0, best = 0;
    for (uint64_t p = 0; p < window; ++p) {
        const unsigned char c = m_content[p];
        if (m_quote && c == m_quote) {
            inQuotes = !inQuotes;
        } else if (!inQuotes) {
            if (c == m_delimiter) {
                ++delims;
            } else if (c == '\n' || c == '\r') {
                best = std::max(best, delims + 1);
                delims = 0;
            }
        }
    }
    m_nbColumns = best;
    DebugTrace("IO_Csv::GetColumnCount     NbColumns: " + std::to_string(m_nbColumns));
}

void IO_Csv::GetLoadPlan()
{
    DebugTrace("   InSize: " + std::to_string(m_inSize));
    m_sectionBounds.clear();
    DetectFormat();
    // The preview is indexed on the caller's thread (the window's): rows of
    // a megabyte each would make its lines hundreds of megabytes.
    const uint64_t previewSize = std::min(m_previewLines * m_avgLineLength, kPreviewMostBytes);
    m_quickViewChars = std::min(previewSize, m_inSize);
    if (previewSize >= m_inSize) {
        m_fullyLoaded = true;
        return;
    }
    const double charSpan = static_cast<double>(m_inSize - m_quickViewChars);
    // At least one section, whatever the machine reports. Unasked, a large
    // content is cut into several sections a thread, taken by whichever
    // thread is free: as many sections as threads end as late as the slowest
    // thread (or the one that takes two), while a thread held up by other
    // work holds up only a small section.
    m_nbThreads = m_sectionCount;
    if (m_nbThreads <= 0) {
        const int threads = Blocks::DefaultSectionCount();
        const auto bySize = static_cast<int>(std::min<double>(charSpan / kSmallestSharedSection, threads * kSectionsPerThread));
        m_nbThreads = std::max(threads, bySize);
    }
    const auto threadSpan = static_cast<uint64_t>(std::llround(charSpan / m_nbThreads));
    DebugTrace("   QuickViewChars: " + std::to_string(m_quickViewChars));
    DebugTrace("   charSpan: " + SLib::STR_FromNum(charSpan) + ", NbThreads: " + std::to_string(m_nbThreads));
    DebugTrace("   threadSpan: " + std::to_string(threadSpan));
    const CsvText::ScanInput in{m_content, m_inSize, m_quote, m_delimiter, m_newlineType};
    for (int k = 0; k < m_nbThreads; ++k) {
        const uint64_t target = m_quickViewChars + static_cast<uint64_t>(k) * threadSpan;
        if (target >= m_inSize)
            break;
        const uint64_t start = CsvText::NextRowStart(in, target);
        if (start == 0)
            break;
        m_sectionBounds.push_back(start);
    }
    m_sectionBounds.push_back(m_inSize);
    m_quickViewChars = m_sectionBounds.front();
    const int sections = static_cast<int>(m_sectionBounds.size()) - 1;
    if (m_nbThreads != sections) {
        m_nbThreads = sections;
        DebugTrace("IO_Csv::GetLoadPlan     Updating NbThreads to " + std::to_string(m_nbThreads) + "...");
    }
}

CsvText::ScanInput IO_Csv::ScanOf() const
{
    return {m_content, m_inSize, m_quote, m_delimiter, m_newlineType, m_avgLineLength, m_contentMapped, m_stop};
}

void IO_Csv::ScanWhole(uint64_t end)
{
    const CsvText::ScanInput in = ScanOf();
    ThreadSectionResult r = CsvText::ScanSection(in, 0, end, CsvText::QuoteStart::Outside);
    m_lineStarts.clear();
    CsvText::ReserveRows(m_lineStarts, r.startsIfUnquoted.size() + 1);
    m_lineStarts.push_back(0);
    m_lineStarts.insert(m_lineStarts.end(), r.startsIfUnquoted.begin(), r.startsIfUnquoted.end());
    m_inQuotes = r.quoteParity;
    m_strayBreaks = r.strayBreaksIfUnquoted;
    m_firstStray = r.firstStrayIfUnquoted;
    uint64_t columns = r.maxFieldsIfUnquoted;
    if (r.rowEndIfUnquoted)
        columns = std::max(columns, r.headDelimsIfUnquoted + 1);
    m_openRowDelims = r.rowEndIfUnquoted ? r.tailDelimsIfUnquoted : r.headDelimsIfUnquoted;
    // The row still open where the scan ends (a part of it in a preview).
    columns = std::max(columns, m_openRowDelims + 1);
    m_nbColumns = std::max(m_nbColumns, columns);
}

void IO_Csv::LoadPreviewRows()
{
    ScanWhole(m_quickViewChars);
    m_nbRows = m_lineStarts.size();
    DebugTrace("IO_Csv::LoadPreviewRows     Total Number of Rows: " + std::to_string(m_nbRows));
}

void IO_Csv::SingleThreadLoad()
{
    DetectFormat();
    GetColumnCount();
    ScanWhole(m_inSize);
    m_fullyLoaded = true;
    m_nbRows = m_lineStarts.size();
    DebugTrace("IO_Csv::SingleThreadLoad   NbRows: " + std::to_string(m_nbRows));
    FinishQuoteCheck();
}

void IO_Csv::FinishQuoteCheck()
{
    if (!m_inQuotes || m_lineStarts.empty())
        return;
    // Nothing is dropped: the unclosed field runs to the end as one last row,
    // and the user is told why that row is long.
    const uint64_t from = m_lineStarts.back();
    m_message = "The last quoted field never closes: the text from byte " + std::to_string(from) +
                " to the end is read as one row.";
    Report::Warning(PrintfText("IO_Csv - %s", m_message.c_str()));
}

void IO_Csv::Load2_Full()
{
    const uint64_t preview = m_lineStarts.size();
    RunThreads();
    if (!Blocks::StopAsked(m_stop))
        return;
    // What a stopped scan wrote past the preview's rows is partial.
    m_lineStarts.resize(std::min<uint64_t>(preview, m_lineStarts.size()));
    m_nbRows = m_lineStarts.size();
    m_fullyLoaded = false;
    m_message = kLoadStopped;
}

const char* const IO_Csv::kLoadStopped = "The load was stopped";

void IO_Csv::RunThreads()
{
    DebugTrace("--- IO_Csv::RunThreads:       Start");
    auto wallStart = std::chrono::steady_clock::now();
    const int sections = std::max(0, static_cast<int>(m_sectionBounds.size()) - 1);
    m_nbThreads = std::min(m_nbThreads, sections);
    const auto bound = [this](size_t i) { return m_sectionBounds[i]; };
    const CsvText::ScanInput in = ScanOf();
    const size_t n = static_cast<size_t>(m_nbThreads);
    const int threads = m_indexThreads > 0 ? m_indexThreads : static_cast<int>(UsableCpus());
    if (threads <= 1 && n > 0 && ScanSectionsInTurn(in)) {
        m_elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        return;
    }
    if (n > 0 && ScanSectionsOnce(in)) {
        m_elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        return;
    }
    // Short of memory for the lists: a first pass counts each section's
    // rows, so that the scan writes straight into one exact table.
    std::vector<CsvText::SectionCounts> counts(n);
    Blocks::RunSections(m_nbThreads, [&](int i) {
        const auto k = static_cast<size_t>(i);
        counts[k] = CsvText::CountSection(in, bound(k), bound(k + 1));
    });
    if (Blocks::StopAsked(m_stop))
        return;
    m_sectionStarts.assign(n, CsvText::QuoteStart::Outside);
    std::vector<uint64_t> places(n + 1, m_lineStarts.size());
    for (size_t i = 0, quoted = m_inQuotes ? 1 : 0; i < n; quoted ^= counts[i].quoteParity ? 1 : 0, ++i) {
        m_sectionStarts[i] = quoted ? CsvText::QuoteStart::Inside : CsvText::QuoteStart::Outside;
        places[i + 1] = places[i] + (quoted ? counts[i].rowsIfQuoted : counts[i].rowsIfUnquoted);
    }

    // One exact allocation after the preview's rows.
    const uint64_t total = places[n];
    m_message.clear();
    if (total > m_lineStarts.capacity()) {
        const std::string refusal = MemoryRefusal(
            "index the " + std::to_string(total) + " rows of the file", (total - m_lineStarts.capacity()) * sizeof(uint64_t));
        if (!refusal.empty()) {
            // The preview's rows stay as they were: the import can be left, the rest untouched.
            m_message = refusal;
            return;
        }
    }
    GrowTable(places);
    std::vector<ThreadSectionResult> results(n);
    std::vector<char> fits(n, 0);
    Blocks::RunSections(m_nbThreads, [&](int i) {
        const auto k = static_cast<size_t>(i);
        const uint64_t room = places[k + 1] - places[k];
        uint64_t written = 0;
        results[k] = CsvText::ScanSectionInto(in, bound(k), bound(k + 1), m_sectionStarts[k],
                                              m_lineStarts.data() + places[k], room, written);
        fits[k] = written == room ? 1 : 0;
    });
    m_elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    DebugTrace("    Time to Run Threads " + SLib::STR_FromNum(m_elapsed));
    if (Blocks::StopAsked(m_stop))
        return;
    if (!std::all_of(fits.begin(), fits.end(), [](char f) { return f != 0; })) {
        IndexChangedContent();
        return;
    }
    MergeSections(results);
}

void IO_Csv::IndexChangedContent()
{
    // The content changed between the passes (a file rewritten while it
    // is mapped): one pass over all of it gives the rows it holds now.
    Report::Warning("IO_Csv - The content changed while it was indexed; indexing it again in one pass");
    m_lineStarts.clear();
    ScanWhole(m_inSize);
    m_fullyLoaded = true;
    m_nbRows = m_lineStarts.size();
    FinishQuoteCheck();
}

void IO_Csv::GrowTable(const std::vector<uint64_t>& places)
{
    m_lineStarts.reserve(places.back());
    Blocks::RunSections(static_cast<int>(places.size()) - 1, [&](int i) {
        const auto k = static_cast<size_t>(i);
        CsvText::PrefaultForWrite(m_lineStarts.data() + places[k], (places[k + 1] - places[k]) * sizeof(uint64_t));
    });
    m_lineStarts.resize(places.back());
}

bool IO_Csv::ScanSectionsOnce(const CsvText::ScanInput& in)
{
    // Each section is read once, straight into a slot of the table with
    // room for an eighth more rows than the preview's row length expects,
    // as though it started outside quotes: it starts after a line break,
    // which nearly always ends a row. The parity of the quotes before it
    // then gives its true quote state, the few sections that start inside a
    // quoted field are scanned again in that state, and the slots are
    // closed up in order. A section with more rows than its room leaves the
    // work to the passes that count the rows first.
    const size_t n = static_cast<size_t>(m_nbThreads);
    const uint64_t rowLength = std::max<uint64_t>(m_avgLineLength, 1);
    const uint64_t preview = m_lineStarts.size();
    std::vector<uint64_t> slots(n + 1, preview);
    for (size_t k = 0; k < n; ++k) {
        const uint64_t bytes = m_sectionBounds[k + 1] - std::min(m_sectionBounds[k], m_sectionBounds[k + 1]);
        slots[k + 1] = slots[k] + bytes / rowLength + bytes / rowLength / 8 + 16;
    }
    const uint64_t room = slots[n];
    if (room > m_lineStarts.capacity() && (room - m_lineStarts.capacity()) * sizeof(uint64_t) > FreeMemory())
        return false;
    m_message.clear();
    GrowTable(slots);
    std::vector<ThreadSectionResult> results(n);
    std::vector<uint64_t> written(n, 0);
    const auto scan = [&](size_t k, CsvText::QuoteStart start) {
        results[k] = CsvText::ScanSectionInto(in, m_sectionBounds[k], m_sectionBounds[k + 1], start,
                                              m_lineStarts.data() + slots[k], slots[k + 1] - slots[k], written[k]);
    };
    Blocks::RunSections(m_nbThreads, [&](int i) { scan(static_cast<size_t>(i), CsvText::QuoteStart::Outside); });
    if (Blocks::StopAsked(m_stop))
        return true;
    m_sectionStarts.assign(n, CsvText::QuoteStart::Outside);
    std::vector<size_t> quotedStarts;
    for (size_t k = 0, quoted = m_inQuotes ? 1 : 0; k < n; quoted ^= results[k].quoteParity ? 1 : 0, ++k) {
        if (quoted) {
            m_sectionStarts[k] = CsvText::QuoteStart::Inside;
            quotedStarts.push_back(k);
        }
    }
    Blocks::RunSections(static_cast<int>(quotedStarts.size()),
                        [&](int i) { scan(quotedStarts[static_cast<size_t>(i)], CsvText::QuoteStart::Inside); });
    if (Blocks::StopAsked(m_stop))
        return true;
    for (size_t k = 0; k < n; ++k) {
        if (written[k] > slots[k + 1] - slots[k]) {
            m_lineStarts.resize(preview);
            return false;
        }
    }
    // Each section moves down to where the rows before it end, after the
    // one before it has moved: a section that overlaps its own new place
    // moves on this thread, one that does not in pieces side by side.
    constexpr uint64_t kPiece = 1u << 16;
    uint64_t* table = m_lineStarts.data();
    uint64_t place = preview;
    for (size_t k = 0; k < n; ++k) {
        const uint64_t from = slots[k], count = written[k];
        if (from - place >= count) {
            Blocks::RunSections(static_cast<int>((count + kPiece - 1) / kPiece), [&](int i) {
                const uint64_t at = static_cast<uint64_t>(i) * kPiece;
                std::memcpy(table + place + at, table + from + at, std::min(kPiece, count - at) * sizeof(uint64_t));
            });
        } else if (from != place) {
            std::memmove(table + place, table + from, count * sizeof(uint64_t));
        }
        place += count;
    }
    // The room left over holds nothing: its pages go back to the system.
    CsvText::GiveBackUnused(table + place, (room - place) * sizeof(uint64_t));
    m_lineStarts.resize(place);
    MergeSections(results);
    return true;
}

bool IO_Csv::ScanSectionsInTurn(const CsvText::ScanInput& in)
{
    // One thread takes the sections in turn: each one's quote state follows
    // from those before it and its rows go where theirs ended, so no pass
    // counts them first. A section gets room for an eighth more rows than
    // its bytes hold at the preview's row length; one that holds more is
    // scanned again into room of the count that scan found.
    const size_t n = m_sectionBounds.size() - 1;
    const uint64_t rowLength = std::max<uint64_t>(m_avgLineLength, 16);
    const auto roomFor = [rowLength](uint64_t bytes) { return bytes / rowLength + bytes / rowLength / 8 + 16; };
    const uint64_t expected = m_lineStarts.size() + roomFor(m_inSize - std::min(m_inSize, m_sectionBounds.front()));
    // Room that may not fit is left to the passes that count the rows
    // first: they ask for the exact room, and say so when it does not fit.
    if (expected > m_lineStarts.capacity() && (expected - m_lineStarts.capacity()) * sizeof(uint64_t) > FreeMemory())
        return false;
    m_message.clear();
    m_lineStarts.reserve(expected);
    m_sectionStarts.assign(n, CsvText::QuoteStart::Outside);
    std::vector<ThreadSectionResult> results(n);
    bool quoted = m_inQuotes;
    for (size_t k = 0; k < n; ++k) {
        const uint64_t begin = m_sectionBounds[k];
        const uint64_t end = std::max(begin, m_sectionBounds[k + 1]);
        m_sectionStarts[k] = quoted ? CsvText::QuoteStart::Inside : CsvText::QuoteStart::Outside;
        const uint64_t at = m_lineStarts.size();
        uint64_t room = roomFor(end - begin);
        uint64_t written = 0;
        for (int attempt = 0;; ++attempt) {
            m_lineStarts.resize(at + room);
            results[k] = CsvText::ScanSectionInto(in, begin, end, m_sectionStarts[k], m_lineStarts.data() + at, room,
                                                  written);
            if (written <= room)
                break;
            if (attempt > 0) {
                IndexChangedContent();
                return true;
            }
            room = written;
        }
        m_lineStarts.resize(at + written);
        quoted = results[k].quoteParity ? !quoted : quoted;
    }
    if (Blocks::StopAsked(m_stop))
        return true;
    MergeSections(results);
    return true;
}

void IO_Csv::MergeSections(const std::vector<ThreadSectionResult>& results)
{
    uint64_t carry = m_openRowDelims;
    uint64_t columns = m_nbColumns;
    for (size_t i = 0; i < results.size(); ++i) {
        const ThreadSectionResult& r = results[i];
        const bool quoted = m_sectionStarts[i] == CsvText::QuoteStart::Inside;
        const bool rowEnd = quoted ? r.rowEndIfQuoted : r.rowEndIfUnquoted;
        const uint64_t head = quoted ? r.headDelimsIfQuoted : r.headDelimsIfUnquoted;
        if (rowEnd) {
            columns = std::max({columns, carry + head + 1, quoted ? r.maxFieldsIfQuoted : r.maxFieldsIfUnquoted});
            carry = quoted ? r.tailDelimsIfQuoted : r.tailDelimsIfUnquoted;
        } else {
            carry += head;
        }
        const uint64_t stray = quoted ? r.strayBreaksIfQuoted : r.strayBreaksIfUnquoted;
        if (stray > 0 && m_strayBreaks == 0)
            m_firstStray = quoted ? r.firstStrayIfQuoted : r.firstStrayIfUnquoted;
        m_strayBreaks += stray;
        m_inQuotes = r.quoteParity ? !quoted : quoted;
    }
    m_nbColumns = std::max(columns, carry + 1);
    m_openRowDelims = carry;
    m_fullyLoaded = true;
    m_nbRows = m_lineStarts.size();
    DebugTrace("    Total Number of Rows: " + std::to_string(m_nbRows));
    FinishQuoteCheck();
}

IO_Csv::ThreadSectionResult IO_Csv::RunThreadSection(int section, char newlineByte, int width)
{
    const CsvText::ScanInput in = ScanOf();
    const auto s = static_cast<size_t>(section);
    return CsvText::ScanSection(in, m_sectionBounds[s], m_sectionBounds[s + 1],
                                s < m_sectionStarts.size() ? m_sectionStarts[s] : CsvText::QuoteStart::Unknown);
}

void IO_Csv::GetEndCondition() { m_nbRows = m_lineStarts.size(); }
