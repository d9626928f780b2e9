// Shared pieces of the converter and export tests: a conversion of a text
// straight from its row index (types and sizes chosen by the test), the full
// road through the reader and the diagnostic, and a reader of the result.
#pragma once

#include "tests/import/csv/CsvFixtures.h"
#include "support/TestEnv.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/IO_Frad.h"
#include "import/convert/SheetConverter.h"
#include "import/csv/SheetDiagnostic.h"
#include "sheets/tiles/DataSConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace convtest {

// Whether the file system of folder takes writes past the page cache.
inline bool TakesDirectWrites(const std::filesystem::path& folder)
{
    const std::string path = (folder / "direct.probe").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_DIRECT | O_CLOEXEC, 0666);
    if (fd >= 0)
        ::close(fd);
    ::unlink(path.c_str());
    return fd >= 0;
}

using Rows = std::vector<std::vector<std::string>>;

// One conversion with everything it points at kept alive.
struct Conversion {
    std::string text;
    csvtest::Index index;
    std::unique_ptr<Blocks::SheetImportData> record = std::make_unique<Blocks::SheetImportData>("Test");
    Blocks::SheetThreadPlan plan;
    Blocks::SheetConverter converter;
    Blocks::DataSConfig config{"t", ""};
    std::filesystem::path folder;
    int result = -1;

    std::string File(const char* extension) const { return tarvo::test::ReadFile(folder / ("t" + std::string(extension))); }
};

// Sections over the row index with their skip counts taken from the flags.
inline Blocks::SheetThreadPlan PlanFor(int sections, const Blocks::SheetImportData& record,
                                       const std::vector<uint64_t>& starts, uint64_t size, int form)
{
    Blocks::SheetThreadPlan plan = sections == 1 ? Blocks::SheetThreadPlan::Single(starts.size(), size)
                                                 : Blocks::SheetThreadPlan::Split(sections, starts.size(),
                                                                                  starts.data(), size, form);
    plan.SkipCounts.assign(plan.NbThreads, 0);
    plan.KeepCounts.assign(plan.NbThreads, 0);
    for (uint64_t r = 0; r < starts.size(); ++r)
        if (record.Flag(r) & Blocks::RowSkipped)
            ++plan.SkipCounts[std::max(0, plan.SectionOf(r))];
    return plan;
}

struct Options {
    unsigned char delimiter = ',';
    int form = CsvText::FormLF;
    int sections = 1;
    bool header = false;
    std::vector<uint64_t> dropped; // lines flagged dropped
    std::vector<IO_Datetimes::DateTimeSpec> dates;
    std::string sourcePath; // the imported file's path, against which media cells resolve
    bool measureFirst = false; // the converter's separate measuring pass
    uint64_t holdLimit = 0;    // the most text the converter may hold (0: its own)
    // The plan's text bytes per section and column, as the diagnostic
    // measures them (none: the plan has none).
    std::vector<std::vector<uint64_t>> textBytes;
    std::filesystem::path folder; // where the files go (none: a scratch folder)
    uint64_t directFrom = 0;      // the least file size written past the cache (0: the converter's own)
    uint64_t largeFrom = 0;       // the least file size the free memory decides for (0: the converter's own)
    uint64_t freeBytes = 0;       // the free memory that decides (0: the machine's)
};

// Converts text held in memory with the given column types and sizes (0
// takes the type's width). The empty line after a final line break is
// flagged dropped, as the diagnostic does.
inline std::unique_ptr<Conversion> Convert(const std::string& text, const std::vector<int32_t>& types,
                                           std::vector<int32_t> sizes = {}, const Options& options = {})
{
    auto c = std::make_unique<Conversion>();
    c->text = text;
    c->folder = options.folder.empty() ? tarvo::test::ScratchDir("convert") : options.folder;
    c->index = csvtest::ReferenceIndex(c->text, options.delimiter, '"', options.form);
    Blocks::SheetImportData& record = *c->record;
    record.SheetName = "t";
    record.FilePath = options.sourcePath;
    record.Folder = c->folder.string();
    record.NbCols = types.size();
    record.NbRows = c->index.starts.size();
    record.ColTypes = types;
    sizes.resize(types.size(), 0);
    for (size_t i = 0; i < types.size(); ++i)
        if (sizes[i] == 0)
            sizes[i] = IsColumnTypeId(types[i]) ? column_types_lookup[types[i]].Width : 0;
    record.ColSizes = sizes;
    for (size_t i = 0; i < types.size(); ++i)
        record.ColNames.push_back("c" + std::to_string(i));
    record.ColDatetimeSpecs = options.dates;
    record.RowFlags.Resize(record.NbRows);
    std::fill(record.RowFlags.data, record.RowFlags.data + record.RowFlags.size, 0);
    if (options.header)
        record.RowFlags.data[0] = Blocks::RowHeader;
    for (uint64_t line : options.dropped)
        record.RowFlags.data[line] |= Blocks::RowDropped;
    if (!c->index.starts.empty() && c->index.starts.back() == c->text.size() && record.NbRows > 1)
        record.RowFlags.data[record.NbRows - 1] |= Blocks::RowDropped;
    c->plan = PlanFor(options.sections, record, c->index.starts, c->text.size(), options.form);
    c->plan.TextBytes = options.textBytes;
    c->converter.MeasureFirst = options.measureFirst;
    c->converter.HoldLimit = options.holdLimit;
    c->converter.DirectFrom = options.directFrom;
    c->converter.LargeFrom = options.largeFrom;
    c->converter.FreeBytes = options.freeBytes;
    c->result = c->converter.MakeDataSheet(record, c->index.starts.data(), options.form, &c->plan,
                                           options.delimiter, '"',
                                           reinterpret_cast<const unsigned char*>(c->text.data()), c->text.size());
    if (c->result == 1)
        c->converter.WriteConfig(c->config);
    return c;
}

// The lines after the header a record flags dropped: what a conversion of
// the same text given its types is told to leave out.
inline std::vector<uint64_t> DroppedLines(const Blocks::SheetImportData& record)
{
    std::vector<uint64_t> dropped;
    for (uint64_t r = 1; r < record.NbRows; ++r)
        if (record.Flag(r) & Blocks::RowDropped)
            dropped.push_back(r);
    return dropped;
}

// Every visible row of the converted dataframe as cell texts.
inline Rows ReadBack(const Blocks::DataSConfig& config, const std::filesystem::path& folder)
{
    IO_Frad frad(folder.string(), true, 20);
    frad.Connect(&config);
    Rows rows;
    if (!frad.IsConnected())
        return rows;
    for (uint64_t r = 0; r < frad.GetNbRows(); ++r)
        rows.push_back(frad.GetRowString(r));
    return rows;
}

inline Rows ReadBack(const Conversion& c) { return ReadBack(c.config, c.folder); }

// The full road of a file: the reader's detection and row index, the
// diagnostic's types and flags (header row given), then the converter.
struct FileImport {
    IO_Csv csv;
    Blocks::SheetImportData record{"Test"};
    Blocks::SheetDiagnostic diagnostic;
    Blocks::SheetConverter converter;
    Blocks::DataSConfig config{"t", ""};
    std::filesystem::path folder;
    int result = -1;
};

// With more than one section, the diagnostic and the converter run in
// sections on the pool, which the caller installs; both are waited for.
// pieces: the diagnostic's pieces per section (0: its own count); edit
// changes the diagnostic's plan before the converter takes it; prepare
// changes the record (its row flags, say) before the diagnostic runs.
// The same road for a file already at path, the stored files going to folder.
inline std::unique_ptr<FileImport> ImportPath(const std::string& path, const std::filesystem::path& folder,
                                              bool header = true, bool measureFirst = false, int sections = 1,
                                              int pieces = 0,
                                              const std::function<void(Blocks::SheetThreadPlan&)>& edit = {},
                                              const std::function<void(Blocks::SheetImportData&)>& prepare = {})
{
    auto f = std::make_unique<FileImport>();
    f->folder = folder;
    if (!f->csv.Load1_Preview(path))
        return f;
    if (!f->csv.m_fullyLoaded)
        f->csv.Load2_Full();
    csvtest::FillRecord(f->record, f->csv, header);
    f->record.FilePath = path;
    f->record.SheetName = "t";
    f->record.Folder = f->folder.string();
    if (prepare)
        prepare(f->record);
    f->diagnostic.SectionCount = sections;
    f->diagnostic.PiecesPerSection = pieces;
    if (sections > 1)
        f->diagnostic.SmallContent = 0;
    const int diagnosed = f->diagnostic.RunDiagnostic(f->record, f->csv.m_lineStarts.data(), f->csv.m_newlineType,
                                                      f->csv.m_delimiter, f->csv.m_quote);
    if (diagnosed == 2)
        f->diagnostic.Job.wait();
    else if (diagnosed != 1)
        return f;
    if (edit)
        edit(f->diagnostic.ThreadPlan);
    f->converter.MeasureFirst = measureFirst;
    std::promise<void> converted;
    f->converter.Callback = [&converted] { converted.set_value(); };
    f->result = f->converter.MakeDataSheet(f->record, f->csv.m_lineStarts.data(), f->csv.m_newlineType,
                                           &f->diagnostic.ThreadPlan, f->csv.m_delimiter, f->csv.m_quote);
    // Waited for, a run on the pool is one that has ended, as a run here is.
    if (f->result == 2) {
        converted.get_future().wait();
        f->result = 1;
    }
    f->converter.Callback = [] {};
    if (f->result == 1)
        f->converter.WriteConfig(f->config);
    return f;
}

inline std::unique_ptr<FileImport> ImportFile(const std::string& text, bool header = true, bool measureFirst = false,
                                              int sections = 1, int pieces = 0,
                                              const std::function<void(Blocks::SheetThreadPlan&)>& edit = {},
                                              const std::function<void(Blocks::SheetImportData&)>& prepare = {})
{
    const std::filesystem::path folder = tarvo::test::ScratchDir("import");
    const std::string path = tarvo::test::WriteFile(folder / "in.csv", text).string();
    return ImportPath(path, folder, header, measureFirst, sections, pieces, edit, prepare);
}

} // namespace convtest
