// The delimited text reader: format detection, the preview and small loads,
// the multi-section load against a plain pass, and row access.
#include "CsvFixtures.h"
#include "import/csv/CsvScan.h"
#include "import/csv/ImportSections.h"
#include "support/FreeMemoryScope.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "support/TestPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace {

using csvtest::ReferenceIndex;

struct DetectCase {
    const char* name;
    std::string text;
    const char* extension; // nullptr: text in memory
    unsigned char delimiter;
    int form;
    unsigned char quote;
    uint64_t rows;
    uint64_t columns;
};

class DetectTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectTest, FindsNewlineDelimiterQuoteAndRows)
{
    const DetectCase& c = GetParam();
    IO_Csv csv;
    bool ok;
    if (c.extension) {
        const auto path = tarvo::test::WriteFile(tarvo::test::ScratchDir("csv") / (std::string("in") + c.extension), c.text);
        ok = csv.Load1_Preview(path.string());
    } else {
        ok = csv.Load1_Preview(c.text.data(), c.text.size());
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(csv.m_delimiter, c.delimiter);
    EXPECT_EQ(csv.m_newlineType, c.form);
    EXPECT_EQ(csv.m_quote, c.quote);
    EXPECT_TRUE(csv.m_fullyLoaded);
    EXPECT_FALSE(csv.m_previewPending);
    EXPECT_EQ(csv.m_nbRows, c.rows);
    EXPECT_EQ(csv.m_nbColumns, c.columns);
    const auto reference = ReferenceIndex(c.text, c.delimiter, c.quote, c.form);
    EXPECT_EQ(csv.m_lineStarts, reference.starts);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DetectTest,
    ::testing::Values(
        DetectCase{"CommaLF", "a,b\n1,2\n", ".csv", ',', 0, '"', 3, 2},
        DetectCase{"CommaCRLF", "a,b,c\r\n1,2,3\r\n4,5,6", ".csv", ',', 2, '"', 3, 3},
        DetectCase{"CommaCR", "a,b\r1,2\r3,4\r", ".csv", ',', 1, '"', 4, 2},
        DetectCase{"Tab", "a\tb\tc\n1\t2\t3\n4\t5\t6\n", ".tsv", '\t', 0, 0, 4, 3},
        DetectCase{"Semicolon", "a;b\n1;2\n3;4\n", ".txt", ';', 0, 0, 4, 2},
        DetectCase{"Bar", "a|b|c\n1|2|3\n", ".txt", '|', 0, 0, 3, 3},
        DetectCase{"SemicolonWinsTieWithComma", "a,b;c\n1,2;3\n4,5;6\n", ".txt", ';', 0, 0, 4, 2},
        DetectCase{"HeaderWiderThanRows", "a,b,c\n1,2\n3,4\n5,6\n", ".csv", ',', 0, '"', 5, 3},
        DetectCase{"QuotedNewlinesStayInTheRow", "a,b\n\"x,\ny\",2\n\"p,\r\nq\",3\n", ".csv", ',', 0, '"', 4, 2},
        DetectCase{"QuotedDelimitersCountForDetectionOnly", "a,b\n\"1,5\",2\n\"3,5\",4\n\"6,5\",7\n", ".csv", ',', 0, '"', 5, 2},
        DetectCase{"UpperCaseCsvHasNoQuote", "a,b,c\n\"x,y\",2\n1,2,3\n", ".CSV", ',', 0, 0, 4, 3},
        DetectCase{"MemoryCommaQuotes", "a,b,c\n\"x,y\",2\n1,2,3\n", nullptr, ',', 0, '"', 4, 3},
        DetectCase{"MemoryTabDoesNot", "a\tb\n\"x\ty\"\t2\n", nullptr, '\t', 0, 0, 3, 3},
        DetectCase{"TenLFAndTenCRIsLF", std::string(10, '\n') + std::string(10, '\r'), nullptr, '\t', 0, 0, 11, 1},
        DetectCase{"TwentyCRLF", [] { std::string s; for (int i = 0; i < 20; ++i) s += "1,2\r\n"; return s; }(),
                   nullptr, ',', 2, '"', 21, 2},
        DetectCase{"NoNewlineSplitsAtTheFirstOfTiedCandidates", "a,b;c|d", nullptr, ';', 0, 0, 1, 2},
        DetectCase{"OnlyAHeader", "name,value", ".csv", ',', 0, '"', 1, 2},
        DetectCase{"OneLineWithItsLineBreak", "a,b,c\n", ".csv", ',', 0, '"', 2, 3},
        DetectCase{"OneTabLine", "a\tb;c\td", ".tsv", '\t', 0, 0, 1, 3},
        DetectCase{"OneLineMostlySemicolons", "1,5;2,5;3", nullptr, ';', 0, 0, 1, 3},
        DetectCase{"LoneCRInsideCRLFRowIsContent", "a,b\r\nx\ry,2\r\n3,4\r\n", ".csv", ',', 2, '"', 4, 2},
        // The line break that ends the text closes the last line of the sample.
        DetectCase{"LastLineBreakClosesTheLastLine",
                   "id,name,note,amount\n1,\"Smith, John\",\"He said \"\"hi\"\"\",10.5\n2,\"Multi\nline\",plain,20\n"
                   "3,\xC3\x85sa,\"\xE2\x9C\x93 \xE6\x97\xA5\",-3.25\n4,,empty name,\n",
                   ".csv", ',', 0, '"', 6, 4},
        DetectCase{"RaggedRowsTieGoesToTheCandidateTheTextHolds", "a,b,c\n1,2\n3,4,5\n", ".csv", ',', 0, '"', 4, 3},
        DetectCase{"RaggedSemicolonsInMemory", "a;b\n1;2;3\n", nullptr, ';', 0, 0, 3, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IO_Csv, TracesDiffCountsAndFindsTheAverageLineLength)
{
    const auto path = tarvo::test::WriteFile(tarvo::test::ScratchDir("csv") / "in.csv", "a,b\n1,2\n");
    IO_Csv csv;
    tarvo::test::StdoutCapture out;
    std::string text;
    {
        tarvo::test::DebugTraceCapture traces;
        ASSERT_TRUE(csv.Load1_Preview(path.string()));
        text = traces.Text();
    }
    EXPECT_EQ(out.Text(), "") << "a clean load prints nothing";
    EXPECT_NE(text.find("Dlm: 9, Diff Count: 1"), std::string::npos);
    EXPECT_NE(text.find("Dlm: 59, Diff Count: 1"), std::string::npos);
    EXPECT_NE(text.find("Dlm: 44, Diff Count: 0"), std::string::npos);
    EXPECT_NE(text.find("Dlm: 124, Diff Count: 1"), std::string::npos);
    EXPECT_EQ(csv.m_lineStarts, (std::vector<uint64_t>{0, 4, 8}));
    EXPECT_EQ(csv.m_avgLineLength, 4u);
    EXPECT_EQ(csv.m_newlineText, "\\n");
}

TEST(IO_Csv, SkipsAByteOrderMark)
{
    const auto path = tarvo::test::WriteFile(tarvo::test::ScratchDir("csv") / "bom.csv", "\xEF\xBB\xBFx,y\n1,2\n");
    IO_Csv csv;
    ASSERT_TRUE(csv.Load1_Preview(path.string()));
    EXPECT_EQ(csv.m_inSize, 8u);
    EXPECT_EQ(csv.GetRow(0, false), (std::vector<std::string>{"x", "y"}));
}

TEST(IO_Csv, RefusesMissingEmptyAndContentlessInput)
{
    const auto dir = tarvo::test::ScratchDir("csv");
    struct Case {
        const char* name;
        std::function<bool(IO_Csv&)> load;
        const char* printed;
        const char* message;
    };
    const std::string empty = tarvo::test::WriteFile(dir / "empty.csv", "").string();
    const std::string bomOnly = tarvo::test::WriteFile(dir / "bom.csv", "\xEF\xBB\xBF").string();
    const char nul[] = {0, 'a'};
    const std::string utf16le = tarvo::test::WriteFile(dir / "le.csv", std::string("\xFF\xFE" "a\0,\0b\0\n\0", 10)).string();
    const std::string utf16be = tarvo::test::WriteFile(dir / "be.csv", std::string("\xFE\xFF" "\0a\0,\0b\0\n", 10)).string();
    const std::string utf32 = tarvo::test::WriteFile(dir / "32.csv", std::string("\xFF\xFE\0\0" "a\0\0\0\n\0\0\0", 12)).string();
    const std::string folder = (dir / "folder.csv").string();
    std::filesystem::create_directories(folder);
    const std::string picture =
        tarvo::test::WriteFile(dir / "photo.csv", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)).string();
    const std::string late =
        tarvo::test::WriteFile(dir / "late.csv", std::string(60000, 'a') + std::string(1, '\0') + "b\n").string();
    const Case cases[] = {
        {"missing", [&](IO_Csv& c) { return c.Load1_Preview((dir / "none.csv").string()); }, "IO_Csv - Failed to open csv",
         "Cannot open the file (No such file or directory): "},
        {"a folder", [&](IO_Csv& c) { return c.Load1_Preview(folder); }, "IO_Csv - Failed to open csv",
         "Cannot open the file (not a regular file): "},
        {"a picture", [&](IO_Csv& c) { return c.Load1_Preview(picture); }, "Not text", "The file is not text"},
        {"a NUL after some text", [&](IO_Csv& c) { return c.Load1_Preview(late); }, "Not text", "not text"},
        {"empty file", [&](IO_Csv& c) { return c.Load1_Preview(empty); }, "zero size", "The file is empty"},
        {"only a BOM", [&](IO_Csv& c) { return c.Load1_Preview(bomOnly); }, "zero size", "The file is empty"},
        {"null content", [](IO_Csv& c) { return c.Load1_Preview(nullptr, 0); }, "no input content", "no text"},
        {"zero size", [](IO_Csv& c) { return c.Load1_Preview("abc", 0); }, "zero size", "no text"},
        {"starts with NUL", [&](IO_Csv& c) { return c.Load1_Preview(nul, 2); }, "no input content", "no text"},
        {"UTF-16 little-endian", [&](IO_Csv& c) { return c.Load1_Preview(utf16le); }, "Not UTF-8", "UTF-16 text"},
        {"UTF-16 big-endian", [&](IO_Csv& c) { return c.Load1_Preview(utf16be); }, "Not UTF-8", "UTF-16 text"},
        {"UTF-32", [&](IO_Csv& c) { return c.Load1_Preview(utf32); }, "Not UTF-8", "UTF-32 text"},
    };
    for (const Case& c : cases) {
        IO_Csv csv;
        tarvo::test::StdoutCapture out;
        EXPECT_FALSE(c.load(csv)) << c.name;
        EXPECT_NE(out.Text().find(c.printed), std::string::npos) << c.name;
        EXPECT_NE(csv.Message().find(c.message), std::string::npos) << c.name << ": " << csv.Message();
        EXPECT_TRUE(csv.m_previewPending) << c.name;
    }
}

// Only the start of a file is looked at for a NUL byte: one far into it is
// read as a byte of a cell.
TEST(IO_Csv, ANulByteFarIntoAFileIsReadAsText)
{
    const auto dir = tarvo::test::ScratchDir("csvnul");
    std::string text = "a,b\n";
    while (text.size() < 70000)
        text += "1,2\n";
    text += std::string("3,") + '\0' + "\n";
    IO_Csv csv;
    ASSERT_TRUE(csv.Load1_Preview(tarvo::test::WriteFile(dir / "tail.csv", text).string())) << csv.Message();
}

TEST(IO_Csv, AnUnclosedQuoteKeepsEveryByteAndSaysSo)
{
    const std::string text = "a,b\n1,2\n\"open,3\n4,5\n";
    IO_Csv csv;
    ASSERT_TRUE(csv.Load1_Preview(text.data(), text.size()));
    ASSERT_EQ(csv.m_nbRows, 3u);
    EXPECT_NE(csv.Message().find("never closes"), std::string::npos);
    EXPECT_EQ(csv.GetRawRow(2), "\"open,3\n4,5\n");
    EXPECT_EQ(csv.GetRow(2, false)[0], "open,3\n4,5\n");
}

TEST(IO_Csv, NineThousandNineHundredNinetyNineBytesLoadInOneStep)
{
    for (const uint64_t size : {9999u, 10000u}) {
        std::string text;
        while (text.size() < size)
            text += "12,34,5678\n";
        text.resize(size);
        IO_Csv csv;
        ASSERT_TRUE(csv.Load1_Preview(text.data(), text.size()));
        if (size == 9999) {
            EXPECT_TRUE(csv.m_fullyLoaded);
            EXPECT_TRUE(csv.m_sectionBounds.empty());
        } else {
            EXPECT_FALSE(csv.m_fullyLoaded);
            ASSERT_FALSE(csv.m_sectionBounds.empty());
            EXPECT_EQ(csv.m_sectionBounds.back(), size);
            csv.Load2_Full();
            EXPECT_TRUE(csv.m_fullyLoaded);
        }
        const auto reference = ReferenceIndex(text, ',', '"', 0);
        EXPECT_EQ(csv.m_lineStarts, reference.starts) << size;
        EXPECT_EQ(csv.m_nbColumns, 3u);
    }
}

// A file whose row index does not fit in the free memory is refused with
// the sizes, its preview kept; with the memory back the same load indexes
// every row. On one thread as on several.
TEST(IO_Csv, AnIndexBeyondTheFreeMemoryIsRefusedAndThePreviewKept)
{
    std::string text;
    while (text.size() < 40000)
        text += "12,34,5678\n";
    const auto reference = ReferenceIndex(text, ',', '"', 0);
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        IO_Csv csv;
        csv.m_indexThreads = threads;
        ASSERT_TRUE(csv.Load1_Preview(text.data(), text.size()));
        ASSERT_FALSE(csv.m_fullyLoaded);
        const std::vector<uint64_t> preview = csv.m_lineStarts;
        ASSERT_LT(preview.size(), reference.starts.size());
        {
            tarvo::test::FreeMemoryScope small(4096);
            csv.Load2_Full();
        }
        EXPECT_FALSE(csv.m_fullyLoaded);
        EXPECT_EQ(csv.m_lineStarts, preview);
        EXPECT_EQ(csv.m_nbRows, preview.size());
        const std::string said = "Not enough memory to index the " + std::to_string(reference.starts.size()) +
                                 " rows of the file: needs 1 MB, 0 MB free";
        EXPECT_EQ(csv.Message(), said);

        csv.Load2_Full();
        EXPECT_TRUE(csv.m_fullyLoaded);
        EXPECT_EQ(csv.m_lineStarts, reference.starts);
    }
}

TEST(IO_Csv, DetectionLooksPastTheWindowForASecondNewline)
{
    const std::string half(550000, 'x');
    const std::string text = "a;b\n" + half + ";" + half + "\n1;2\n";
    IO_Csv csv;
    ASSERT_TRUE(csv.Load1_Preview(text.data(), text.size()));
    EXPECT_EQ(csv.m_delimiter, ';');
    // The sample ended on the second line break, far past the window.
    EXPECT_EQ(csv.m_avgLineLength, (text.find('\n', 4) + 1) / 2);
}

struct SectionCase {
    const char* name;
    const char* newline;
    int form;
    int sections;
    int threads = 0; // the index's threads; 1 takes the sections in turn
    // Free memory for the table alone, not for the sections' own lists
    // beside it: the sections' rows are counted first.
    bool shortOfMemory = false;
};

class SectionLoadTest : public ::testing::TestWithParam<SectionCase> {};

// A few MB of mixed rows, whose quoted fields hold line breaks, split into
// many sections so that section starts fall inside quoted fields: the merged
// index equals one plain pass and the one-step load, whether the sections
// are read once side by side, counted first and then indexed side by side,
// or indexed in turn on one thread.
TEST_P(SectionLoadTest, EqualsTheSingleThreadedIndex)
{
    // A pool for the multi-section loads, as the application has one.
    tarvo::test::PoolScope pool(4);
    const SectionCase& c = GetParam();
    const std::string text = csvtest::MixedCsv(3u << 20, c.newline);
    const auto reference = ReferenceIndex(text, ',', '"', c.form);

    IO_Csv csv;
    csv.m_sectionCount = c.sections;
    csv.m_indexThreads = c.threads == 0 ? 4 : c.threads;
    ASSERT_TRUE(csv.Load1_Preview(text.data(), text.size()));
    ASSERT_FALSE(csv.m_fullyLoaded);
    EXPECT_EQ(csv.m_newlineType, c.form);
    {
        std::optional<tarvo::test::FreeMemoryScope> memory;
        if (c.shortOfMemory)
            memory.emplace(reference.starts.size() * sizeof(uint64_t));
        csv.Load2_Full();
    }
    EXPECT_TRUE(csv.Message().empty()) << csv.Message();
    EXPECT_EQ(csv.m_nbThreads, c.sections);
    EXPECT_EQ(csv.m_lineStarts, reference.starts);
    EXPECT_FALSE(csv.m_inQuotes);
    EXPECT_EQ(csv.m_nbRows, reference.starts.size());
    EXPECT_EQ(csv.m_nbColumns, reference.columns);
    EXPECT_EQ(csv.StrayBreaks(), 0u) << "line breaks inside quoted fields are the field's";

    IO_Csv single;
    single.m_smallContent = text.size();
    ASSERT_TRUE(single.Load1_Preview(text.data(), text.size()));
    EXPECT_TRUE(single.m_fullyLoaded);
    EXPECT_EQ(single.m_lineStarts, csv.m_lineStarts);
    EXPECT_EQ(single.m_nbColumns, csv.m_nbColumns);
}

INSTANTIATE_TEST_SUITE_P(Sections, SectionLoadTest,
                         ::testing::Values(SectionCase{"LF_1", "\n", 0, 1}, SectionCase{"LF_3", "\n", 0, 3},
                                           SectionCase{"LF_17", "\n", 0, 17}, SectionCase{"CRLF_8", "\r\n", 2, 8},
                                           SectionCase{"CR_5", "\r", 1, 5},
                                           SectionCase{"LF_17_Counted", "\n", 0, 17, 0, true},
                                           SectionCase{"CRLF_8_Counted", "\r\n", 2, 8, 0, true},
                                           SectionCase{"CR_5_Counted", "\r", 1, 5, 0, true},
                                           SectionCase{"LF_17_InTurn", "\n", 0, 17, 1},
                                           SectionCase{"CRLF_8_InTurn", "\r\n", 2, 8, 1},
                                           SectionCase{"CR_5_InTurn", "\r", 1, 5, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sections indexed in turn are given room by the preview's row length: rows
// far shorter further on outgrow it, and a section's rows then go where
// they belong all the same; an unclosed quote runs to the end as one row.
TEST(IO_Csv, SectionsIndexedInTurnOutgrowTheRoomThePreviewGave)
{
    tarvo::test::PoolScope pool(4);
    for (const bool unclosed : {false, true}) {
        SCOPED_TRACE(unclosed ? "unclosed quote" : "closed quotes");
        std::string text = "a,b\n";
        for (int i = 0; i < 3000; ++i)
            text += std::to_string(i) + "," + std::string(300, 'w') + "\n";
        for (int i = 0; i < 200000; ++i)
            text += i % 1000 == 7 ? "\"x\ny\",2\n" : "1,2\n";
        if (unclosed)
            text += "\"open,\n3,4\n";
        const auto reference = ReferenceIndex(text, ',', '"', 0);
        IO_Csv csv;
        csv.m_sectionCount = 6;
        csv.m_indexThreads = 1;
        ASSERT_TRUE(csv.Load1_Preview(text.data(), text.size()));
        ASSERT_FALSE(csv.m_fullyLoaded);
        csv.Load2_Full();
        EXPECT_EQ(csv.m_lineStarts, reference.starts);
        EXPECT_EQ(csv.m_nbColumns, reference.columns);
        EXPECT_EQ(csv.m_inQuotes, unclosed);

        IO_Csv counted;
        counted.m_sectionCount = 6;
        counted.m_indexThreads = 4;
        ASSERT_TRUE(counted.Load1_Preview(text.data(), text.size()));
        counted.Load2_Full();
        EXPECT_EQ(counted.m_lineStarts, csv.m_lineStarts);
        EXPECT_EQ(counted.m_inQuotes, csv.m_inQuotes);
        EXPECT_EQ(counted.Message(), csv.Message());
    }
}

TEST(IO_Csv, ARowLongerThanASectionLeavesAnEmptySection)
{
    // A pool for the multi-section loads, as the application has one.
    tarvo::test::PoolScope pool(4);
    std::string text = "a,b\n";
    for (int i = 0; i < 400; ++i)
        text += "1,2\n";
    text += "\"" + std::string(40000, 'q') + "\n" + std::string(40000, 'r') + "\",9,9\n";
    for (int i = 0; i < 400; ++i)
        text += "3,4\n";
    IO_Csv csv;
    csv.m_sectionCount = 8;
    ASSERT_TRUE(csv.Load1_Preview(text.data(), text.size()));
    csv.Load2_Full();
    bool equalStarts = false;
    for (size_t i = 1; i < csv.m_sectionBounds.size(); ++i)
        equalStarts |= csv.m_sectionBounds[i] == csv.m_sectionBounds[i - 1];
    EXPECT_TRUE(equalStarts);
    const auto reference = ReferenceIndex(text, ',', '"', 0);
    EXPECT_EQ(csv.m_lineStarts, reference.starts);
    EXPECT_EQ(csv.m_nbColumns, 3u); // the long row counted whole, not in pieces
}

// A 200 MB generated file, mapped and indexed in sections on the pool, against the same file indexed in one pass. Sections of this size show
// what the small texts above cannot: row lists that grow over many pages and
// section starts far from their rows. The file is deleted at the end.
TEST(IO_Csv, ALargeFileIndexedInSectionsEqualsTheOnePassIndex)
{
    // A pool for the multi-section loads, as the application has one.
    tarvo::test::PoolScope pool(4);
    struct RemoveAtEnd {
        std::filesystem::path folder;
        ~RemoveAtEnd()
        {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        }
    } scratch{tarvo::test::ScratchDir("csv200")};
    const auto path = scratch.folder / "large.csv";
    const std::string block = csvtest::MixedCsv(4u << 20, "\n", 13);
    const std::string body = block.substr(block.find('\n') + 1);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        // Repeats of the rows, each with another first id.
        for (uint64_t written = block.size(), k = 0; written < (200ull << 20); written += body.size() + 4, ++k) {
            const std::string id = std::to_string(1000 + k % 9000);
            out.write(id.data(), 4);
            out.write(body.data(), static_cast<std::streamsize>(body.size()));
        }
        ASSERT_TRUE(out.good());
    }

    // Quoted line breaks on nearly every line leave detection a tie; the
    // comma is fixed as the import pane lets the user fix it.
    IO_Csv sections;
    sections.UseDelimiter(',');
    sections.m_sectionCount = 7;
    ASSERT_TRUE(sections.Load1_Preview(path.string()));
    ASSERT_FALSE(sections.m_fullyLoaded);
    sections.Load2_Full();
    EXPECT_EQ(sections.m_nbThreads, 7);
    EXPECT_GT(sections.m_nbRows, 2'000'000u);

    IO_Csv single;
    single.UseDelimiter(',');
    single.m_smallContent = ~0ull;
    ASSERT_TRUE(single.Load1_Preview(path.string()));
    ASSERT_TRUE(single.m_fullyLoaded);
    EXPECT_EQ(single.m_nbThreads, 1);
    EXPECT_TRUE(single.m_lineStarts == sections.m_lineStarts) << single.m_nbRows << " rows against "
                                                               << sections.m_nbRows;
    EXPECT_EQ(single.m_nbColumns, sections.m_nbColumns);
    EXPECT_EQ(single.m_nbColumns, 4u);
}

// The preview is indexed on the window's thread: rows of half a megabyte
// would make 350 of them 175 MB, so it takes kPreviewMostBytes and the row
// that crosses it, and leaves the rest to the full load, which indexes every
// row as one pass does.
TEST(IO_Csv, ThePreviewOfLongRowsIsBoundedAndTheFullLoadReadsTheRest)
{
    tarvo::test::PoolScope pool(4);
    std::string text = "a,b\n";
    for (int row = 0; row < 24; ++row)
        text += std::to_string(row) + "," + std::string(512u << 10, static_cast<char>('a' + row % 26)) + "\n";
    IO_Csv csv;
    csv.UseDelimiter(',');
    ASSERT_TRUE(csv.Load1_Preview(text.data(), text.size()));
    EXPECT_FALSE(csv.m_fullyLoaded) << "not all of it on the caller's thread";
    const uint64_t row = (512u << 10) + 4;
    EXPECT_LT(csv.m_quickViewChars, IO_Csv::kPreviewMostBytes + row);
    ASSERT_FALSE(csv.m_lineStarts.empty());
    EXPECT_LT(csv.m_lineStarts.back(), IO_Csv::kPreviewMostBytes + row);
    EXPECT_LT(csv.m_nbRows, 12u);
    csv.Load2_Full();
    EXPECT_TRUE(csv.m_fullyLoaded);
    EXPECT_EQ(csv.m_lineStarts, csvtest::ReferenceIndex(text, ',', '"', 0).starts);
    EXPECT_EQ(csv.m_nbColumns, 2u);
}

// A full load asked to stop (as the import pane asks when it closes or takes
// another source, while the load runs on a worker) ends with the preview's
// rows and says so, whichever way the sections are read; the same load with
// the ask in place but never made reads every row.
TEST(IO_Csv, AFullLoadAskedToStopKeepsThePreviewAndSaysSo)
{
    tarvo::test::PoolScope pool(4);
    const std::string text = csvtest::MixedCsv(32u << 20, "\n", 5);
    struct Case {
        const char* what;
        int indexThreads;
    };
    for (const Case& c : {Case{"sections side by side", 0}, Case{"sections in turn", 1}}) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> stop{false};
        const auto preview = [&](IO_Csv& csv) {
            csv.UseDelimiter(',');
            csv.m_sectionCount = 9;
            csv.m_indexThreads = c.indexThreads;
            csv.m_stop = &stop;
            ASSERT_TRUE(csv.Load1_Preview(text.data(), text.size()));
            ASSERT_FALSE(csv.m_fullyLoaded);
        };
        IO_Csv stopped;
        preview(stopped);
        const std::vector<uint64_t> previewRows = stopped.m_lineStarts;
        auto load = std::async(std::launch::async, [&] { stopped.Load2_Full(); });
        stop = true;
        ASSERT_EQ(load.wait_for(tarvo::test::kHangBound), std::future_status::ready);
        EXPECT_FALSE(stopped.m_fullyLoaded);
        EXPECT_EQ(stopped.Message(), IO_Csv::kLoadStopped);
        EXPECT_EQ(stopped.m_nbRows, previewRows.size());
        EXPECT_TRUE(stopped.m_lineStarts == previewRows) << "the preview's rows stay as they were";

        stop = false;
        IO_Csv whole;
        preview(whole);
        whole.Load2_Full();
        EXPECT_TRUE(whole.m_fullyLoaded);
        EXPECT_EQ(whole.Message(), "");
        EXPECT_EQ(whole.m_lineStarts, csvtest::ReferenceIndex(text, ',', '"', 0).starts);
    }
}

struct ScanCase {
    const char* name;
    std::string text;
    int form;
    unsigned char quote;
};

// Texts of a few 64-byte blocks whose line breaks, quotes and CR LF pairs
// fall on and beside the blocks' edges.
const std::vector<ScanCase>& ScanCases()
{
    static const std::vector<ScanCase> cases = {
        {"QuotedLineBreaks", "id,t\n1,\"a\nb\"\n2,\"c,\n\n\"\"d\"\n" + std::string(50, 'x') + ",\"\n\"\n3,z\n", CsvText::FormLF, '"'},
        {"CrLfAcrossBlocks", std::string(62, 'a') + "\r\n" + std::string(63, 'b') + "\r\n\"q\r\nr\",s\r\n1,2", CsvText::FormCRLF, '"'},
        {"LoneCrInCrLfText", "a\rb,c\r\n" + std::string(70, 'd') + ",\r\r\n\r\ne,f\r\n", CsvText::FormCRLF, '"'},
        {"CrLines", "a,b\r\"c\rd\",e\r" + std::string(64, 'f') + "\rg,h", CsvText::FormCR, '"'},
        {"NoFinalLineBreak", "a,b,c\n1,2,3\n" + std::string(90, 'v') + ",w", CsvText::FormLF, '"'},
        {"UnclosedQuote", "a,b\n1,\"open\n" + std::string(80, 'o') + "\n,x\n", CsvText::FormLF, '"'},
        {"WithoutQuoting", "a,\"b\n\"c,d\n" + std::string(70, 'e') + "\n\n", CsvText::FormLF, 0},
        {"EmptyLines", "a,b\n\n\n1,2\n\n" + std::string(70, 'g') + ",\"\n\n\"\n\n\n", CsvText::FormLF, '"'},
        {"ShorterThanASection", "a,b\n1,\"2\n3\"", CsvText::FormLF, '"'},
    };
    return cases;
}

class SectionScanTest : public ::testing::TestWithParam<ScanCase> {};

// Every stretch of the text, in either quote state it may start in: the
// first pass counts the rows the scan finds, and the scan into a table of
// exactly that room writes the rows and counts the list scan keeps.
TEST_P(SectionScanTest, CountsAndTheScanIntoATableAgreeWithTheListScan)
{
    const ScanCase& c = GetParam();
    const auto* data = reinterpret_cast<const uint8_t*>(c.text.data());
    const CsvText::ScanInput in{data, c.text.size(), c.quote, ',', c.form};
    for (uint64_t begin = 0; begin <= c.text.size(); ++begin) {
        for (uint64_t end = begin; end <= c.text.size(); ++end) {
            const CsvText::SectionCounts counts = CsvText::CountSection(in, begin, end);
            const IO_Csv::ThreadSectionResult both = CsvText::ScanSection(in, begin, end);
            ASSERT_EQ(counts.quoteParity, both.quoteParity) << begin << ".." << end;
            ASSERT_EQ(counts.rowsIfUnquoted, both.startsIfUnquoted.size()) << begin << ".." << end;
            ASSERT_EQ(counts.rowsIfQuoted, both.startsIfQuoted.size()) << begin << ".." << end;
            for (const CsvText::QuoteStart start : {CsvText::QuoteStart::Outside, CsvText::QuoteStart::Inside}) {
                const bool inside = start == CsvText::QuoteStart::Inside;
                const std::vector<uint64_t>& expected = inside ? both.startsIfQuoted : both.startsIfUnquoted;
                std::vector<uint64_t> table(expected.size() + 1, ~0ull);
                uint64_t written = 0;
                const IO_Csv::ThreadSectionResult r =
                    CsvText::ScanSectionInto(in, begin, end, start, table.data(), expected.size(), written);
                ASSERT_EQ(written, expected.size()) << begin << ".." << end;
                EXPECT_EQ(table.back(), ~0ull) << "wrote past its room at " << begin << ".." << end;
                table.pop_back();
                ASSERT_EQ(table, expected) << begin << ".." << end;
                EXPECT_TRUE(r.startsIfQuoted.empty() && r.startsIfUnquoted.empty());
                EXPECT_EQ(r.quoteParity, both.quoteParity);
                EXPECT_EQ(inside ? r.maxFieldsIfQuoted : r.maxFieldsIfUnquoted,
                          inside ? both.maxFieldsIfQuoted : both.maxFieldsIfUnquoted);
                EXPECT_EQ(inside ? r.rowEndIfQuoted : r.rowEndIfUnquoted,
                          inside ? both.rowEndIfQuoted : both.rowEndIfUnquoted);
                EXPECT_EQ(inside ? r.headDelimsIfQuoted : r.headDelimsIfUnquoted,
                          inside ? both.headDelimsIfQuoted : both.headDelimsIfUnquoted);
                EXPECT_EQ(inside ? r.tailDelimsIfQuoted : r.tailDelimsIfUnquoted,
                          inside ? both.tailDelimsIfQuoted : both.tailDelimsIfUnquoted);
            }
        }
    }
}

// A table with less room than the stretch has rows is filled to its room
// and told how many rows there were; nothing past it is written.
TEST_P(SectionScanTest, ATableTooSmallIsFilledToItsRoomOnly)
{
    const ScanCase& c = GetParam();
    const auto* data = reinterpret_cast<const uint8_t*>(c.text.data());
    const CsvText::ScanInput in{data, c.text.size(), c.quote, ',', c.form};
    const IO_Csv::ThreadSectionResult whole = CsvText::ScanSection(in, 0, c.text.size(), CsvText::QuoteStart::Outside);
    ASSERT_GE(whole.startsIfUnquoted.size(), 1u);
    const uint64_t room = whole.startsIfUnquoted.size() - 1;
    std::vector<uint64_t> table(room + 1, ~0ull);
    uint64_t written = 0;
    CsvText::ScanSectionInto(in, 0, c.text.size(), CsvText::QuoteStart::Outside, table.data(), room, written);
    EXPECT_EQ(written, whole.startsIfUnquoted.size());
    EXPECT_EQ(table.back(), ~0ull);
    table.pop_back();
    EXPECT_TRUE(std::equal(table.begin(), table.end(), whole.startsIfUnquoted.begin()));
    // No table at all still counts the rows.
    CsvText::ScanSectionInto(in, 0, c.text.size(), CsvText::QuoteStart::Outside, nullptr, 0, written);
    EXPECT_EQ(written, whole.startsIfUnquoted.size());
}

// The reader's load in many sections, each as small as the text allows, so
// that sections start inside quoted fields and between the two bytes of a
// CR LF: the same row starts, columns and closing-quote notice as one plain
// pass over the text.
// Read once side by side, or, with memory free for the table alone,
// counted first.
TEST_P(SectionScanTest, TheSectionedLoadEqualsOnePlainPass)
{
    tarvo::test::PoolScope pool(4);
    const ScanCase& c = GetParam();
    for (const bool shortOfMemory : {false, true}) {
        for (const int sections : {2, 3, 5, 9}) {
            SCOPED_TRACE(std::to_string(sections) + (shortOfMemory ? " sections counted first" : " sections"));
            IO_Csv csv;
            csv.UseDelimiter(',');
            csv.m_smallContent = 0;
            csv.m_previewLines = 1;
            csv.m_sectionCount = sections;
            csv.m_indexThreads = 4;
            ASSERT_TRUE(csv.Load1_Preview(c.text.data(), c.text.size()));
            ASSERT_EQ(csv.m_newlineType, c.form);
            // Text in memory split at commas is read with the double quote.
            const auto reference = ReferenceIndex(c.text, ',', csv.m_quote, c.form);
            ASSERT_FALSE(csv.m_fullyLoaded);
            {
                std::optional<tarvo::test::FreeMemoryScope> memory;
                if (shortOfMemory)
                    memory.emplace(reference.starts.size() * sizeof(uint64_t));
                csv.Load2_Full();
            }
            EXPECT_EQ(csv.m_lineStarts, reference.starts);
            EXPECT_EQ(csv.m_nbRows, reference.starts.size());
            EXPECT_EQ(csv.m_nbColumns, reference.columns);
            EXPECT_EQ(!csv.Message().empty(), reference.endsInQuotes) << csv.Message();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, SectionScanTest, ::testing::ValuesIn(ScanCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IO_Csv, SectionsRunWithoutAPoolAndOnABusyOne)
{
    std::vector<int> seen(9, 0);
    Blocks::RunSections(9, [&](int i) { seen[i] += 1; });
    EXPECT_EQ(seen, std::vector<int>(9, 1));
    EXPECT_GE(Blocks::DefaultSectionCount(), 1);

    // A pool job that waits for its sections while every worker is that job.
    tarvo::test::PoolScope pool(1);
    auto job = pool.Pool().PushJob([] {
        std::vector<int> inner(5, 0);
        Blocks::RunSections(5, [&](int i) { inner[i] = i; });
        return inner[4];
    });
    ASSERT_EQ(job.wait_for(tarvo::test::kHangBound), std::future_status::ready);
    EXPECT_EQ(job.get(), 4);
    EXPECT_THROW(Blocks::RunSections(3, [](int i) { if (i == 1) throw std::runtime_error("x"); }),
                 std::runtime_error);
}

struct RowCase {
    const char* name;
    std::string text;
    std::vector<std::string> cells;
};

class RowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowTest, CutsTheFirstRowIntoCells)
{
    const RowCase& c = GetParam();
    // A second row; the column count is fixed at 2.
    const std::string text = c.text + "\nx,y\n";
    IO_Csv csv;
    csv.UseDelimiter(',');
    ASSERT_TRUE(csv.Load1_Preview(text.data(), text.size()));
    csv.m_nbColumns = 2;
    EXPECT_EQ(csv.GetRow(0, false), c.cells);
    IO_Csv::Tile tile;
    std::pair<int64_t, int64_t> range{-1, -1};
    csv.FillTile(0, 1, &tile, &range, false);
    ASSERT_EQ(tile.size(), 1u);
    EXPECT_EQ(tile[0], c.cells);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, RowTest,
    ::testing::Values(RowCase{"DoubledQuoteIsAQuote", "\"a\"\"b\",2", {"a\"b", "2"}},
                      RowCase{"QuoteInsideUnquotedFieldKeepsDelimiter", "ab\"c,d\"e,2", {"ab\"c,d\"e", "2"}},
                      RowCase{"QuotesAroundAField", "\"abc\",2", {"abc", "2"}},
                      RowCase{"ExtraFieldsDropped", "1,2,3", {"1", "2"}},
                      RowCase{"MissingFieldsEmpty", "1", {"1", ""}},
                      RowCase{"Latin1NoBreakSpace", "a\xA0" "b,2", {"a b", "2"}},
                      RowCase{"Utf8NoBreakSpace", "a\xC2\xA0" "b,2", {"a b", "2"}},
                      RowCase{"Utf8LetterKept", "\xC3\xA0,2", {"\xC3\xA0", "2"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IO_Csv, TilesShowLineBreaksInsideQuotesOnRequest)
{
    const std::string text = "a,b\n\"x\ny\",2\n3,4";
    IO_Csv csv;
    csv.UseDelimiter(',');
    ASSERT_TRUE(csv.Load1_Preview(text.data(), text.size()));
    ASSERT_EQ(csv.m_nbRows, 3u);
    IO_Csv::Tile tile;
    std::pair<int64_t, int64_t> range{-1, -1};
    csv.FillTile(1, 5, &tile, &range, true);
    ASSERT_EQ(tile.size(), 2u);
    EXPECT_EQ(tile[0][0], "x\\ny");
    EXPECT_EQ(tile[1], (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(range, (std::pair<int64_t, int64_t>{1, 3}));
    EXPECT_EQ(csv.GetRow(1, false)[0], "x\ny");

    csv.FillTile(3, 5, &tile, &range, true);
    EXPECT_EQ(tile.size(), 2u);
    EXPECT_EQ(range, (std::pair<int64_t, int64_t>{1, 3}));
    csv.FillTile(0, 0, &tile, &range, true);
    EXPECT_EQ(tile.size(), 2u);
    EXPECT_EQ(range, (std::pair<int64_t, int64_t>{0, 0}));
}

TEST(IO_Csv, RawRowsRangesAndLineStarts)
{
    const std::string text = "a,b\r\n1,2\r\n3,4\r\n";
    IO_Csv csv;
    ASSERT_TRUE(csv.Load1_Preview(text.data(), text.size()));
    ASSERT_EQ(csv.m_nbRows, 4u);
    EXPECT_EQ(csv.GetRawRow(1), "1,2\r\n");
    EXPECT_EQ(csv.GetRawRow(3), "");
    EXPECT_EQ(csv.GetRow(3, false), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(csv.GetRange(0, 1, true), (std::pair<uint64_t, uint64_t>{0, 8}));
    EXPECT_EQ(csv.GetRange(0, 1, false), (std::pair<uint64_t, uint64_t>{0, 10}));
    EXPECT_EQ(csv.GetRange(1, 3, true), (std::pair<uint64_t, uint64_t>{5, text.size()}));
    EXPECT_EQ(csv.GetRange(4, 4, true), (std::pair<uint64_t, uint64_t>{0, 0}));
    EXPECT_EQ(csv.GetLineStart(1, 2), 5u);
    EXPECT_EQ(csv.GetLineStart(text.size(), 2), 0u);
    EXPECT_EQ(csv.GetLineStart(12, 2), 15u);
}

TEST(IO_Csv, ClearForgetsTheLoadAndAFixedDelimiterIsKept)
{
    const std::string text = "a;b,c\n1;2,3\n";
    IO_Csv csv;
    csv.UseDelimiter(',');
    ASSERT_TRUE(csv.Load1_Preview(text.data(), text.size()));
    EXPECT_EQ(csv.m_delimiter, ',');
    EXPECT_EQ(csv.m_nbColumns, 2u);
    csv.Clear();
    EXPECT_TRUE(csv.m_previewPending);
    EXPECT_TRUE(csv.m_lineStarts.empty());
    EXPECT_EQ(csv.m_content, nullptr);
    EXPECT_TRUE(csv.m_autoDelimiter);
    ASSERT_TRUE(csv.Load1_Preview(text.data(), text.size()));
    EXPECT_EQ(csv.m_delimiter, ';');
}

} // namespace

namespace {

// A lone CR between two lines of a file of CR LF lines (the file),
// a lone LF, a CR inside quotes and a CR LF inside quotes: the lone ones
// outside quotes end no row and are told, the quoted ones are their field's.
TEST(IO_Csv, LineEndsOfAnotherKindAreToldAndTheRowsTheyJoinKeepEveryByte)
{
    const std::string text = "Region,Amount,Note\r\nNorth,1,a\r\nSouth,2\rEast,3\r\nWest,4,\"x\ry\"\r\n"
                             "Mid,5,\"p\r\nq\"\nLast,6,z\r\n";
    IO_Csv csv;
    ASSERT_TRUE(csv.Load1_Preview(text.data(), text.size()));
    ASSERT_TRUE(csv.m_fullyLoaded);
    EXPECT_EQ(csv.m_newlineType, CsvText::FormCRLF);
    EXPECT_EQ(csv.StrayBreaks(), 2u);
    EXPECT_EQ(csv.FirstStrayBreak(), text.find("2\rEast") + 1);
    EXPECT_EQ(csv.StrayBreaksNotice(),
              "2 line ends of another kind than the file's (\\r\\n), the first a lone CR in row 3, end no row: the "
              "lines on either side are read as one row.");
    // Nothing is lost: the joined row holds both lines (every row is cut
    // into the five cells of the widest, the row the lone LF joined).
    EXPECT_EQ(csv.m_nbColumns, 5u);
    EXPECT_EQ(csv.GetRow(2, false), (std::vector<std::string>{"South", "2\rEast", "3", "", ""}));
    EXPECT_EQ(csv.GetRow(3, false), (std::vector<std::string>{"West", "4", "x\ry", "", ""}));

    const std::string plain = "a,b\r\n1,2\r\n3,\"4\r5\"\r\n";
    IO_Csv clean;
    ASSERT_TRUE(clean.Load1_Preview(plain.data(), plain.size()));
    EXPECT_EQ(clean.StrayBreaks(), 0u);
    EXPECT_EQ(clean.StrayBreaksNotice(), "");
}

struct StrayCase {
    const char* name;
    const char* newline;
    int form;
    char stray; // what the last byte of a row's line end becomes
    int sections;
    int threads = 0;
    bool shortOfMemory = false;
};

class StrayBreaksTest : public ::testing::TestWithParam<StrayCase> {};

// Line ends of another kind in the preview, in the middle and near the end
// of a text of several sections: the sections count every one once, as the
// one-step load does.
TEST_P(StrayBreaksTest, EverySectionCountsItsOwn)
{
    tarvo::test::PoolScope pool(4);
    const StrayCase& c = GetParam();
    std::string text = csvtest::MixedCsv(3u << 20, c.newline);
    const auto reference = ReferenceIndex(text, ',', '"', c.form);
    const size_t rows = reference.starts.size();
    ASSERT_GT(rows, 1000u);
    std::vector<uint64_t> at;
    for (const size_t row : {size_t(100), rows / 2, rows - 10}) {
        text[size_t(reference.starts[row]) - 1] = c.stray;
        at.push_back(reference.starts[row] - (c.form == CsvText::FormCRLF ? 2 : 1));
    }
    IO_Csv csv;
    csv.m_sectionCount = c.sections;
    csv.m_indexThreads = c.threads == 0 ? 4 : c.threads;
    ASSERT_TRUE(csv.Load1_Preview(text.data(), text.size()));
    ASSERT_FALSE(csv.m_fullyLoaded);
    {
        std::optional<tarvo::test::FreeMemoryScope> memory;
        if (c.shortOfMemory)
            memory.emplace(reference.starts.size() * sizeof(uint64_t));
        csv.Load2_Full();
    }
    ASSERT_TRUE(csv.m_fullyLoaded) << csv.Message();
    EXPECT_EQ(csv.StrayBreaks(), 3u);
    EXPECT_EQ(csv.FirstStrayBreak(), at[0]);
    EXPECT_EQ(csv.m_nbRows, rows - 3) << "each joins two rows";

    IO_Csv single;
    single.m_smallContent = text.size();
    ASSERT_TRUE(single.Load1_Preview(text.data(), text.size()));
    EXPECT_EQ(single.StrayBreaks(), 3u);
    EXPECT_EQ(single.FirstStrayBreak(), at[0]);
}

INSTANTIATE_TEST_SUITE_P(Forms, StrayBreaksTest,
                         ::testing::Values(StrayCase{"LoneCrInLf", "\n", CsvText::FormLF, '\r', 5},
                                           StrayCase{"LoneCrInCrLf", "\r\n", CsvText::FormCRLF, 'x', 8},
                                           StrayCase{"LoneLfInCr", "\r", CsvText::FormCR, '\n', 3},
                                           StrayCase{"LoneCrInCrLfCounted", "\r\n", CsvText::FormCRLF, 'x', 8, 0, true},
                                           StrayCase{"LoneCrInLfInTurn", "\n", CsvText::FormLF, '\r', 5, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
